// Encoder: hides a value's bit pattern as four integers in the single-patch files.
#include "Encoder.h"

#include <cstring>

Encoder* Encoder::getInstance()
{
    // Stateless and trivially destructible: living until the process ends costs nothing.
    static Encoder instance;
    return &instance;
}

// 1.0f has the bits 0x3F800000, so its bytes from the least significant are 0, 0, 128 and 63. They
// become 91, 87, 1595 and 520.
void Encoder::encodeBits(uint32_t bits, int& q1, int& q2, int& q3, int& q4)
{
    int* const q[4] = {&q1, &q2, &q3, &q4};
    for (int k = 0; k < 4; ++k)
    {
        const int byte = int((bits >> (8 * k)) & 0xFFu);
        *q[k] = byte * kMultiplier[k] + kAddend[k];
    }
}

bool Encoder::decodeBits(int q1, int q2, int q3, int q4, uint32_t& bits)
{
    const int q[4] = {q1, q2, q3, q4};
    uint32_t result = 0;
    for (int k = 0; k < 4; ++k)
    {
        // The addend is a multiple of the multiplier, so every encoded number divides evenly. For
        // q1, 91 gives 91 / 7 - 13 = 0, while 92 leaves a remainder and is refused.
        if (q[k] % kMultiplier[k] != 0)
            return false;
        const int byte = q[k] / kMultiplier[k] - kOffset[k];
        if (byte < 0 || byte > 255)
            return false;
        result |= uint32_t(byte) << (8 * k);
    }
    // The output is assigned only after all four bytes passed, so a refusal at the last one leaves
    // it unchanged.
    bits = result;
    return true;
}

void Encoder::encodeFloat(float value, int& q1, int& q2, int& q3, int& q4) const
{
    uint32_t bits;
    // Copying the bytes, not converting the number, preserves negative zero and NaN patterns.
    std::memcpy(&bits, &value, sizeof bits);
    encodeBits(bits, q1, q2, q3, q4);
}

bool Encoder::decodeFloat(int q1, int q2, int q3, int q4, float& value) const
{
    uint32_t bits;
    if (!decodeBits(q1, q2, q3, q4, bits))
        return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

void Encoder::encodeInt(int value, int& q1, int& q2, int& q3, int& q4) const
{
    // Conversion to unsigned is defined for negative values: -1 becomes four bytes of 255.
    encodeBits(uint32_t(value), q1, q2, q3, q4);
}

bool Encoder::decodeInt(int q1, int q2, int q3, int q4, int& value) const
{
    uint32_t bits;
    if (!decodeBits(q1, q2, q3, q4, bits))
        return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}
