// Bounded, locale-independent text writer for parameter names and display texts.
#pragma once

#include <cstddef>

namespace quorx::params
{

// Writes into a caller's buffer of `capacity` bytes: never past it, always terminated (capacity > 0),
// cut silently when full. Numbers are formatted with '.' as the decimal point whatever the process
// locale is, with the rounding of printf's "%.Nf".
class TextWriter
{
  public:
    TextWriter(char* text, std::size_t capacity);

    TextWriter& Append(const char* s);
    TextWriter& Append(char c);
    // "%.<decimals>f" of value.
    TextWriter& Fixed(double value, int decimals);
    // "%d"; withSign gives "%+d"; minDigits gives "%.<minDigits>d".
    TextWriter& Int(long long value, bool withSign = false, int minDigits = 1);

    char* text() const { return text_; }
    std::size_t size() const { return size_; }
    bool truncated() const { return truncated_; }

  private:
    char* text_;
    std::size_t capacity_;
    std::size_t size_ = 0;
    bool truncated_ = false;
};

} // namespace quorx::params
