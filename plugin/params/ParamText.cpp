// Bounded, locale-independent text writer for parameter names and display texts.
#include "ParamText.h"

#include <charconv>
#include <cmath>

namespace quorx::params
{

// Appends text and numbers to a caller's buffer, keeping it terminated after each call. Fixed and
// Int build their characters themselves and pass them to Append, which does the bounds checks and
// records a cut in truncated_. A null buffer is given capacity 0, so nothing is ever written
// through it.
TextWriter::TextWriter(char* text, std::size_t capacity) : text_(text), capacity_(text ? capacity : 0)
{
    if (capacity_ > 0)
        text_[0] = '\0';
}

TextWriter& TextWriter::Append(char c)
{
    // One byte stays reserved for the terminator. Adding to size_, not subtracting from capacity_,
    // keeps a capacity of 0 from wrapping round.
    if (size_ + 1 < capacity_)
    {
        text_[size_++] = c;
        text_[size_] = '\0';
    }
    else
        truncated_ = true;
    return *this;
}

TextWriter& TextWriter::Append(const char* s)
{
    if (!s)
        return *this;
    for (; *s; ++s)
    {
        if (size_ + 1 >= capacity_)
        {
            truncated_ = true;
            break;
        }
        text_[size_++] = *s;
    }
    if (capacity_ > 0)
        text_[size_] = '\0';
    return *this;
}

TextWriter& TextWriter::Fixed(double value, int decimals)
{
    if (std::isnan(value))
        return Append(std::signbit(value) ? "-nan" : "nan");
    if (std::isinf(value))
        return Append(value < 0 ? "-inf" : "inf");
    // Largest double in fixed notation: 309 digits, sign, point and the decimals.
    char digits[400];
    if (decimals < 0)
        decimals = 0;
    if (decimals > 40)
        decimals = 40;
    // One byte of the array is held back because to_chars writes no terminator.
    const auto r =
        std::to_chars(digits, digits + sizeof digits - 1, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return Append("?");
    *r.ptr = '\0';
    return Append(digits);
}

TextWriter& TextWriter::Int(long long value, bool withSign, int minDigits)
{
    // Magnitude as unsigned so that the smallest long long has a defined negation.
    unsigned long long magnitude =
        value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    char digits[24];
    int n = 0;
    do
    {
        // Digits come out lowest first, so the last loop emits them backwards.
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        Append('-');
    else if (withSign)
        Append('+');
    // Padding counts digits only, not the sign: 2 with minDigits 2 gives "02".
    for (int pad = n; pad < minDigits && pad < 24; ++pad)
        Append('0');
    while (n > 0)
        Append(digits[--n]);
    return *this;
}

} // namespace quorx::params
