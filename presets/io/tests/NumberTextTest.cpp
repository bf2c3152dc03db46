// Tests of the locale-independent number text: the same digits as printf's "C" locale, bounded parsing.
#include "NumberText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cstdio>
#include <cstring>

// Compares whole strings with printf's output, so digits, rounding, sign and exponent width all
// have to agree.
TEST(NumberText, ExponentFormMatchesPrintf)
{
    // The reference text comes from printf, whose decimal separator follows the process locale;
    // another locale could put a comma in the expected string.
    std::setlocale(LC_ALL, "C");
    // 9.9999999 rounds up into the next power of ten, 1.000000e+01, and 7e100 needs a three-digit
    // exponent.
    const double values[] = {0.0,   0.5,       -0.5,    1.0,      0.001, 123456.789,
                             1e-30, 9.9999999, FLT_MAX, -FLT_MIN, 7e100};
    for (double v : values)
    {
        char expected[64], got[64];
        std::snprintf(expected, sizeof expected, "%e", v);
        EXPECT_EQ(NumberText::FormatExponent(v, got, sizeof got), int(std::strlen(expected)));
        EXPECT_STREQ(got, expected);
    }
    // The text 5.000000e-01 needs 13 bytes with its terminator. A short buffer gives -1 and an
    // empty string, not cut digits.
    char tiny[5];
    EXPECT_EQ(NumberText::FormatExponent(0.5, tiny, sizeof tiny), -1);
    EXPECT_STREQ(tiny, "");
}

// At least two digits, zero-padded, with the sign not counted: 5 becomes 05, -3 becomes -03 and
// 123 stays as it is.
TEST(NumberText, CountFormMatchesPrintf)
{
    for (long long v : {0LL, 5LL, 12LL, 123LL, -3LL, -123LL, 9223372036854775807LL})
    {
        char expected[32], got[32];
        std::snprintf(expected, sizeof expected, "%.2lld", v);
        EXPECT_EQ(NumberText::FormatCount(v, got, sizeof got), int(std::strlen(expected)));
        EXPECT_STREQ(got, expected);
    }
    // Even a single-digit count needs three bytes, two digits and the terminator.
    char small[2];
    EXPECT_EQ(NumberText::FormatCount(5, small, sizeof small), -1);
}

// Out-of-range numbers still count as parsed and are clamped to the nearer bound; failure means
// that no digit was found. Leading spaces and trailing text are accepted.
TEST(NumberText, IntegersSaturateAtTheBounds)
{
    struct Case
    {
        const char* text;
        bool parsed;
        int64_t value;
    } cases[] = {
        {"42", true, 42},
        {"  -42xyz", true, -42},
        {"+7", true, 7},
        {"2147483648", true, 2147483647},
        {"-2147483649", true, -2147483648LL},
        {"99999999999999999999999999", true, 2147483647},
        {"-", false, 0},
        {"x1", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        int64_t value = 0;
        EXPECT_EQ(NumberText::ParseLeadingInteger(c.text, std::strlen(c.text), INT32_MIN, INT32_MAX, &value),
                  c.parsed);
        EXPECT_EQ(value, c.value);
    }
    // The length bounds the text: digits after it do not count.
    int64_t value = 0;
    // Only the first two characters are visible to the parser, so the result is 12.
    EXPECT_TRUE(NumberText::ParseLeadingInteger("12345", 2, INT64_MIN, INT64_MAX, &value));
    EXPECT_EQ(value, 12);
}

// Parsing takes the longest valid decimal prefix: 1e gives 1 because its exponent has no digits,
// and 0x10 gives 0 because it stops at the x. Overflow clamps to FLT_MAX, never infinity.
TEST(NumberText, FloatsAreDecimalAndFinite)
{
    struct Case
    {
        const char* text;
        bool parsed;
        float value;
    } cases[] = {
        {"0.75", true, 0.75f},      {"5.000000e-01", true, 0.5f}, {"-1E3", true, -1000.0f},
        {"1e", true, 1.0f},         {"2.", true, 2.0f},           {"1e+999", true, FLT_MAX},
        {"-1e999", true, -FLT_MAX}, {"1e-999", true, 0.0f},       {"0x10", true, 0.0f},
        {"inf", false, 0.0f},       {"nan", false, 0.0f},         {".", false, 0.0f},
        {"-.", false, 0.0f},        {"e5", false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        float value = 0.0f;
        EXPECT_EQ(NumberText::ParseLeadingFloat(c.text, std::strlen(c.text), &value), c.parsed);
        EXPECT_EQ(value, c.value);
    }
    float value = 0.0f;
    // Four characters leave 0.25, which a float holds exactly, so exact comparison works.
    EXPECT_TRUE(NumberText::ParseLeadingFloat("0.25999", 4, &value));
    EXPECT_EQ(value, 0.25f);
}
