// Utf8Text: the check that bytes read from a file are UTF-8 before they become a toolkit String.
#pragma once

#include <cstddef>

// The toolkit's String takes its UTF-8 on trust: a stray lead or continuation byte makes it
// measure and copy different lengths and run off its buffer. Bytes from outside are checked first.
namespace Utf8Text
{
// True when data[0..size) is well-formed UTF-8: no stray continuation byte, no sequence cut short,
// no overlong form, no surrogate and nothing above U+10FFFF. A zero byte counts as a character.
inline bool IsValid(const char* data, size_t size)
{
    if (data == nullptr)
        return size == 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    size_t i = 0;
    while (i < size)
    {
        const unsigned lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        size_t extra;
        unsigned low = 0x80, high = 0xBF; // the allowed range of the first continuation byte
        if (lead >= 0xC2 && lead <= 0xDF)
            extra = 1;
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            extra = 2;
            if (lead == 0xE0)
                low = 0xA0; // overlong below U+0800
            else if (lead == 0xED)
                high = 0x9F; // surrogates
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            extra = 3;
            if (lead == 0xF0)
                low = 0x90; // overlong below U+10000
            else if (lead == 0xF4)
                high = 0x8F; // above U+10FFFF
        }
        else
            return false; // a continuation byte, C0, C1 or F5..FF in lead position
        if (size - i <= extra)
            return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (size_t k = 2; k <= extra; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

// The length of data[0..size) without a sequence cut short at its end (a line held only up to a
// bound may end inside a character). The bytes before it are not checked.
inline size_t WithoutCutEnd(const char* data, size_t size)
{
    if (data == nullptr)
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    // A character is at most four bytes: look back over up to three continuation bytes for its lead.
    size_t back = 0;
    while (back < 3 && back < size && (bytes[size - 1 - back] & 0xC0) == 0x80)
        ++back;
    if (back == size)
        return size;
    const unsigned lead = bytes[size - 1 - back];
    const size_t needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return needed > back + 1 ? size - 1 - back : size;
}
} // namespace Utf8Text
