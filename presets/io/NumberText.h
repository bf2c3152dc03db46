// NumberText: locale-independent number parsing and formatting for the preset files.
#pragma once

#include <cstddef>
#include <cstdint>

// Hosts may switch the process to a comma-decimal locale; nothing here reads the locale.
namespace NumberText
{
// Parses the longest leading decimal integer of text[0..length): leading blanks, then an optional
// sign, then digits. Values beyond [minValue, maxValue] saturate at the bound.
// Returns false (and leaves *out alone) when no digit follows the blanks and the sign.
bool ParseLeadingInteger(const char* text, size_t length, int64_t minValue, int64_t maxValue, int64_t* out);

// Parses the longest leading decimal floating-point number of text[0..length): optional sign,
// digits with an optional "." and fraction, optional exponent. "." is always the decimal point.
// Only decimal forms count ("inf", "nan" and hexadecimal are not numbers); the result is always
// finite: magnitudes beyond the float range saturate at +-FLT_MAX, tiny ones become +-0.
// Returns false (and leaves *out alone) when the text does not start with a number.
bool ParseLeadingFloat(const char* text, size_t length, float* out);

// The text of printf's "%e" (six digits after the point, at least two exponent digits),
// terminated; returns its length, or -1 when it does not fit in capacity bytes.
int FormatExponent(double value, char* out, int capacity);

// The text of printf's "%.2d" (at least two digits, a leading minus for negatives), terminated;
// returns its length, or -1 when it does not fit in capacity bytes.
int FormatCount(int64_t value, char* out, int capacity);
} // namespace NumberText
