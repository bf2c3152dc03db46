// NumberText: locale-independent number parsing and formatting for the preset files.
#include "NumberText.h"

#include <cfloat>
#include <charconv>
#include <cstring>
#include <system_error>

namespace NumberText
{
namespace
{
// Reads and writes numbers as text in bounded buffers. The two parsers walk the bytes by hand:
// skip blanks, take a sign, measure the digits, and only then convert and clamp, writing *out on
// success alone. The two formatters lean on std::to_chars and leave an empty string when the text
// does not fit. No state is kept between calls, so they may run in any order.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

bool ParseLeadingInteger(const char* text, size_t length, int64_t minValue, int64_t maxValue, int64_t* out)
{
    if (text == nullptr || out == nullptr)
        return false;
    size_t i = 0;
    while (i < length && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i >= length || !isDigit(text[i]))
        return false;

    // Accumulate the magnitude, stopping once it passes every int64 bound: the rest saturates.
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1u : uint64_t(INT64_MAX);
    uint64_t magnitude = 0;
    bool saturated = false;
    // Digits are added only while the result stays within limit. For a positive number,
    // 922337203685477580 followed by 7 gives exactly INT64_MAX, while a following 8 makes (limit -
    // 8) / 10 one smaller than the magnitude and saturates. Once set, saturated stays set, so
    // later digits cannot undo it.
    for (; i < length && isDigit(text[i]); ++i)
    {
        const uint64_t digit = uint64_t(text[i] - '0');
        if (saturated || magnitude > (limit - digit) / 10u)
            saturated = true;
        else
            magnitude = magnitude * 10u + digit;
    }
    // A magnitude of 2^63 has no positive int64_t form, so INT64_MIN is chosen directly instead of
    // by negation. The caller's range is applied last: "300" with bounds 0 and 255 gives 255 and
    // still answers true.
    int64_t value;
    if (saturated)
        value = negative ? INT64_MIN : INT64_MAX;
    else if (negative)
        value = magnitude == uint64_t(INT64_MAX) + 1u ? INT64_MIN : -int64_t(magnitude);
    else
        value = int64_t(magnitude);
    *out = value < minValue ? minValue : (value > maxValue ? maxValue : value);
    return true;
}

bool ParseLeadingFloat(const char* text, size_t length, float* out)
{
    if (text == nullptr || out == nullptr)
        return false;
    size_t i = 0;
    while (i < length && isBlank(text[i]))
        ++i;
    // The sign is taken here because std::from_chars refuses a leading plus. It is put back at the
    // very end, so the clamping below only deals with magnitudes.
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';

    // Find the extent of the decimal form by hand, so that only decimal syntax is accepted.
    const size_t mantissaBegin = i;
    size_t intDigits = 0;
    while (i < length && isDigit(text[i]))
        ++i, ++intDigits;
    size_t fracDigits = 0;
    // A point counts only with a digit on at least one side: "5." and ".5" are numbers, "." alone
    // is not.
    if (i < length && text[i] == '.')
    {
        size_t j = i + 1;
        while (j < length && isDigit(text[j]))
            ++j, ++fracDigits;
        if (intDigits > 0 || fracDigits > 0)
            i = j;
    }
    if (intDigits == 0 && fracDigits == 0)
        return false;
    const size_t mantissaEnd = i;
    long exponent = 0;
    // i moves past the exponent only when a digit follows, so "12e" and "12e+" are read as 12.
    if (i < length && (text[i] == 'e' || text[i] == 'E'))
    {
        size_t j = i + 1;
        bool expNegative = false;
        if (j < length && (text[j] == '-' || text[j] == '+'))
            expNegative = text[j++] == '-';
        if (j < length && isDigit(text[j]))
        {
            // The cap keeps exponent at 999999 or less, so it cannot overflow. It only serves the
            // range decision below; from_chars reads the exponent from the text itself.
            for (; j < length && isDigit(text[j]); ++j)
                if (exponent < 100000)
                    exponent = exponent * 10 + (text[j] - '0');
            if (expNegative)
                exponent = -exponent;
            i = j;
        }
    }

    float value = 0.0f;
    const auto result = std::from_chars(text + mantissaBegin, text + i, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
    {
        // Decide between overflow and underflow from the position of the first significant digit.
        long firstSignificant = 0; // power of ten of the leading non-zero digit
        bool anyNonZero = false;
        // For "0.001e50" the position starts at 0 and reaches -3 at the digit 1; -3 + 50 is
        // positive, so the value becomes FLT_MAX. For "1e-60" the sum is -60 and the value becomes
        // 0.
        long position = long(intDigits) - 1;
        for (size_t k = mantissaBegin; k < mantissaEnd; ++k)
        {
            if (text[k] == '.')
                continue;
            if (text[k] != '0')
            {
                firstSignificant = position;
                anyNonZero = true;
                break;
            }
            --position;
        }
        value = (anyNonZero && firstSignificant + exponent > 0) ? FLT_MAX : 0.0f;
    }
    else if (result.ec != std::errc())
    {
        return false;
    }
    if (!(value <= FLT_MAX))
        value = FLT_MAX; // from_chars never gives NaN for decimal text; this catches infinity
    *out = negative ? -value : value;
    return true;
}

int FormatExponent(double value, char* out, int capacity)
{
    if (out == nullptr || capacity <= 0)
        return -1;
    // One byte is held back for the terminator: 1.5 gives the 12 characters "1.500000e+00" and
    // needs a capacity of 13.
    const auto result = std::to_chars(out, out + capacity - 1, value, std::chars_format::scientific, 6);
    if (result.ec != std::errc())
    {
        out[0] = '\0';
        return -1;
    }
    *result.ptr = '\0';
    return int(result.ptr - out);
}

int FormatCount(int64_t value, char* out, int capacity)
{
    if (out == nullptr || capacity <= 0)
        return -1;
    // A uint64_t has at most 20 digits, so this conversion cannot run out of room.
    char digits[24];
    // Negating in unsigned arithmetic also covers INT64_MIN, whose signed negation would overflow.
    const uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    const auto result = std::to_chars(digits, digits + sizeof digits, magnitude);
    const int count = int(result.ptr - digits);
    const int padded = count < 2 ? 2 : count;
    const int length = padded + (value < 0 ? 1 : 0);
    // The full length is known before anything is written: -3 has one digit, is padded to two and
    // takes a sign, so "-03" needs four bytes with its terminator.
    if (length + 1 > capacity)
    {
        out[0] = '\0';
        return -1;
    }
    char* p = out;
    if (value < 0)
        *p++ = '-';
    for (int k = count; k < padded; ++k)
        *p++ = '0';
    std::memcpy(p, digits, size_t(count));
    p[count] = '\0';
    return length;
}
} // namespace NumberText
