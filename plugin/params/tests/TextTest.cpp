// Bounded writing: tiny capacities never overflow and always terminate; numbers format like printf.
#include "ParamDisplay.h"
#include "ParamNames.h"
#include "ParamText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace quorx::params;

namespace
{

// Answers 0.5 for any id and ignores its context, so a null context will do. With it, 517 takes
// its tremolo name and the text of id 0 is a tempo, not a frequency.
float ReadHalf(const void*, int)
{
    return 0.5f;
}
const ProgramValues kHalf{ReadHalf, nullptr};

using Writer = std::function<char*(char*, std::size_t)>;

struct CapacityCase
{
    const char* what;
    Writer write;
};

} // namespace

// The text from a large buffer is the reference. Each writer then runs with capacities from 0 to
// two past the text length, which covers the exact fit, length + 1, and one spare byte.
TEST(Text, TinyCapacitiesNeverOverflowAndAlwaysTerminate)
{
    const CapacityCase cases[] = {
        {"short name 0", [](char* t, std::size_t n) { return GetParameterName(0, t, n); }},
        {"short name 497", [](char* t, std::size_t n) { return GetParameterName(497, t, n); }},
        {"short name 549", [](char* t, std::size_t n) { return GetParameterName(549, t, n); }},
        {"label", [](char* t, std::size_t n) { return GetParameterLabel(3, t, n); }},
        {"host display", [](char* t, std::size_t n) { return GetParameterDisplay(3, t, n); }},
        {"long name 2031", [](char* t, std::size_t n) { return ParamName(2031, kHalf, t, n); }},
        {"long name 517", [](char* t, std::size_t n) { return ParamName(517, kHalf, t, n); }},
        {"long name 61", [](char* t, std::size_t n) { return ParamName(61, kHalf, t, n); }},
        {"display 522", [](char* t, std::size_t n) { return ParamToValue(522, kHalf, t, n); }},
        {"display 2081", [](char* t, std::size_t n) { return ParamToValue(2081, kHalf, t, n); }},
        {"display 2090", [](char* t, std::size_t n) { return ParamToValue(2090, kHalf, t, n); }},
        {"display 1020", [](char* t, std::size_t n) { return ParamToValue(1020, kHalf, t, n); }},
        {"display 0", [](char* t, std::size_t n) { return ParamToValue(0, kHalf, t, n); }},
    };
    constexpr std::size_t kGuard = 16;
    for (const auto& c : cases)
    {
        char full[kTextCapacity];
        c.write(full, sizeof full);
        const std::string expected = full;
        for (std::size_t capacity = 0; capacity <= expected.size() + 2; ++capacity)
        {
            // The # bytes past the stated capacity belong to the allocation, so an overrun of up
            // to 16 bytes shows as a changed byte instead of damaging the heap.
            std::vector<char> buffer(capacity + kGuard, '#');
            char* result = c.write(buffer.data(), capacity);
            EXPECT_EQ(result, buffer.data()) << c.what;
            for (std::size_t i = capacity; i < buffer.size(); ++i)
                ASSERT_EQ(buffer[i], '#')
                    << c.what << ": byte " << i << " written with capacity " << capacity;
            // With no byte at all there can be no terminator, and capacity - 1 below would wrap
            // around.
            if (capacity == 0)
                continue;
            // strnlen stops at capacity and returns it when it finds no terminator; the ASSERT
            // then keeps the std::string below from reading on.
            const std::size_t length = strnlen(buffer.data(), capacity);
            ASSERT_LT(length, capacity) << c.what << ": not terminated with capacity " << capacity;
            // A cut text is a prefix one shorter than the capacity: s1lf1Sp with capacity 4 must
            // give s1l.
            EXPECT_EQ(std::string(buffer.data()), expected.substr(0, capacity - 1)) << c.what;
        }
    }
    // A missing buffer is left alone.
    EXPECT_EQ(GetParameterName(0, nullptr, 8), nullptr);
    EXPECT_EQ(ParamToValue(3, kHalf, nullptr, 64), nullptr);
}

TEST(Text, NumbersFormatLikePrintfInTheCLocale)
{
    struct Case
    {
        double value;
        int decimals;
    };
    // Many values sit where rounding is delicate. 0.125 and 0.375 are exact ties in binary and go
    // to the even digit, 0.12 and 0.38, while 2.675 is stored slightly below its decimal form and
    // gives 2.67. Negative zero and -0.00004 keep their minus sign, as in printf.
    const Case cases[] = {
        {0.0, 2},        {-0.0, 2},      {2.5, 2},        {0.125, 2},  {0.375, 2},    {-6.74484, 2},
        {1.0784, 4},     {-0.02274, 4},  {0.99931771, 4}, {3000.0, 2}, {0.000625, 2}, {1e30, 4},
        {-1e300, 2},     {5.0e-7, 4},    {-0.00004, 4},   {9.995, 2},  {0.00005, 4},  {38415.0, 0},
        {12345.6789, 1}, {0.1 + 0.2, 2}, {2.675, 2},      {1.005, 2},  {-13.3328, 2}, {7.0049, 2},
    };
    for (const auto& c : cases)
    {
        char ours[512];
        TextWriter(ours, sizeof ours).Fixed(c.value, c.decimals);
        char theirs[512];
        std::snprintf(theirs, sizeof theirs, "%.*f", c.decimals, c.value);
        EXPECT_STREQ(ours, theirs) << c.value << " with " << c.decimals << " decimals";
    }
    struct IntCase
    {
        long long value;
        bool withSign;
        int minDigits;
        // Has to say the same as withSign and minDigits: the plus flag for a sign, .2 for two
        // digits, so 1 gives 01 and 123 stays 123.
        const char* format;
    };
    // The smallest long long is included because its negation does not fit the type, so a writer
    // that simply flips the sign would overflow.
    const IntCase ints[] = {
        {0, false, 1, "%lld"},
        {-12, false, 1, "%lld"},
        {36, true, 1, "%+lld"},
        {0, true, 1, "%+lld"},
        {-36, true, 1, "%+lld"},
        {1, false, 2, "%.2lld"},
        {24, false, 2, "%.2lld"},
        {123, false, 2, "%.2lld"},
        {std::numeric_limits<long long>::min(), false, 1, "%lld"},
    };
    for (const auto& c : ints)
    {
        char ours[64];
        TextWriter(ours, sizeof ours).Int(c.value, c.withSign, c.minDigits);
        char theirs[64];
        std::snprintf(theirs, sizeof theirs, c.format, c.value);
        EXPECT_STREQ(ours, theirs) << c.value;
    }
}
