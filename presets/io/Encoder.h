// Encoder: hides a value's bit pattern as four integers in the single-patch files.
#pragma once

#include <cstdint>

class Encoder
{
  public:
    // Byte k of the value (least significant first) is written as q = b * kMultiplier[k] + kAddend[k].
    static constexpr int kMultiplier[4] = {7, 3, 11, 5};
    static constexpr int kOffset[4] = {13, 29, 17, 41}; // addend = multiplier * offset
    static constexpr int kAddend[4] = {7 * 13, 3 * 29, 11 * 17, 5 * 41};

    // The per-voice parameters (local indices 0..61 of a voice block) written scrambled.
    static constexpr int kScrambledCount = 15;
    static constexpr int kScrambledIndices[kScrambledCount] = {2,  4,  5,  6,  7,  12, 13, 17,
                                                               26, 28, 29, 30, 31, 36, 41};
    static constexpr bool isScrambledIndex(long localIndex)
    {
        for (int index : kScrambledIndices)
            if (index == localIndex)
                return true;
        return false;
    }

    // The single instance, created on the first call and never deleted.
    static Encoder* getInstance();

    void encodeFloat(float value, int& q1, int& q2, int& q3, int& q4) const;
    // Rebuilds the exact bit pattern. A quadruple that no value encodes to (a byte outside 0..255,
    // or a number that is not on its multiplier's grid) is refused: false, value untouched.
    bool decodeFloat(int q1, int q2, int q3, int q4, float& value) const;
    void encodeInt(int value, int& q1, int& q2, int& q3, int& q4) const;
    bool decodeInt(int q1, int q2, int q3, int q4, int& value) const;

  private:
    Encoder() = default;
    static void encodeBits(uint32_t bits, int& q1, int& q2, int& q3, int& q4);
    static bool decodeBits(int q1, int q2, int q3, int q4, uint32_t& bits);
};
