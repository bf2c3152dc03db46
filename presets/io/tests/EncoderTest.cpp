// Tests of the value scrambler: exact round trips and refusal of quadruples no value encodes to.
#include "Encoder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>

namespace
{
// Goes through memcpy so that tests compare bits: with == on floats, 0.0f equals -0.0f and a NaN
// differs from itself.
uint32_t bitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The inverse of bitsOf. It builds values that no literal spells, such as a NaN with chosen
// payload bits.
float floatOf(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Encodes and decodes one bit pattern; answers whether it came back exactly.
bool roundTrips(uint32_t bits)
{
    const Encoder* encoder = Encoder::getInstance();
    int q1, q2, q3, q4;
    encoder->encodeFloat(floatOf(bits), q1, q2, q3, q4);
    float back = 0;
    // The && makes a refused quadruple count as a failed round trip before back is looked at.
    return encoder->decodeFloat(q1, q2, q3, q4, back) && bitsOf(back) == bits;
}
} // namespace

TEST(Encoder, SpecialValuesRoundTripBitForBit)
{
    const float values[] = {0.0f,
                            -0.0f,
                            0.5f,
                            -0.5f,
                            1.0f,
                            -1.0f,
                            FLT_MIN,
                            -FLT_MIN,
                            std::numeric_limits<float>::denorm_min(),
                            FLT_MAX,
                            -FLT_MAX,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    for (float v : values)
        EXPECT_TRUE(roundTrips(bitsOf(v))) << v;
    // The first three are NaNs that differ in sign, quiet bit and payload, so a decoder that
    // collapsed them into one NaN would fail here.
    const uint32_t patterns[] = {0x7F800001u, 0x7FC00123u, 0xFFFFFFFFu,
                                 0x80000001u, 0x00000001u, 0x01010101u};
    for (uint32_t bits : patterns)
        EXPECT_TRUE(roundTrips(bits)) << std::hex << bits;
}

TEST(Encoder, SweepOfBitPatternsRoundTrips)
{
    // Every pattern whose low 16 bits are 0 or all ones, and a prime stride through the rest.
    int failures = 0;
    // The high half holds the sign, the exponent and the top seven mantissa bits, so both kinds of
    // low half meet every combination of these.
    for (uint32_t high = 0; high < 0x10000u; ++high)
    {
        failures += roundTrips(high << 16) ? 0 : 1;
        failures += roundTrips((high << 16) | 0xFFFFu) ? 0 : 1;
    }
    // The counter has 64 bits because a 32-bit one would wrap before exceeding 0xFFFFFFFF and the
    // loop would not end.
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 4099)
        failures += roundTrips(uint32_t(bits)) ? 0 : 1;
    EXPECT_EQ(failures, 0);
}

TEST(Encoder, EncodedNumbersHideEachByteOnItsGrid)
{
    const Encoder* encoder = Encoder::getInstance();
    int q[4];
    encoder->encodeFloat(floatOf(0xFF00A501u), q[0], q[1], q[2], q[3]);
    // Least significant byte first: slot 0 carries 0x01 and slot 3 carries 0xFF. The four bytes
    // differ, so swapped slots would show.
    const int bytes[4] = {0x01, 0xA5, 0x00, 0xFF};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(q[k], bytes[k] * Encoder::kMultiplier[k] + Encoder::kAddend[k]);
        // With this relation an encoded number equals multiplier * (byte + offset), and byte 0
        // encodes to the addend itself.
        EXPECT_EQ(Encoder::kAddend[k], Encoder::kMultiplier[k] * Encoder::kOffset[k]);
        EXPECT_GT(Encoder::kMultiplier[k], 1);
    }
}

TEST(Encoder, QuadruplesNoValueEncodesToAreRefused)
{
    const Encoder* encoder = Encoder::getInstance();
    int q[4];
    // A valid quadruple is the base. Every case replaces one slot, so a refusal can be traced to
    // that slot.
    encoder->encodeFloat(0.5f, q[0], q[1], q[2], q[3]);
    struct Case
    {
        const char* what;
        int slot;
        // Addend minus multiplier would stand for byte -1, and 256 multipliers plus the addend for
        // byte 256. Addend plus 1 falls between the numbers for bytes 0 and 1, since multipliers
        // exceed 1.
        int value;
    } cases[] = {
        {"byte below 0", 0, Encoder::kAddend[0] - Encoder::kMultiplier[0]},
        {"byte above 255", 1, 256 * Encoder::kMultiplier[1] + Encoder::kAddend[1]},
        {"off the multiplier's grid", 2, Encoder::kAddend[2] + 1},
        {"negative", 3, -Encoder::kMultiplier[3]},
        {"most negative int", 0, INT_MIN},
        {"largest int", 3, INT_MAX},
        {"zero", 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        int bad[4] = {q[0], q[1], q[2], q[3]};
        bad[c.slot] = c.value;
        // The 42 shows that a refused decode leaves the caller's variable untouched.
        float value = 42.0f;
        EXPECT_FALSE(encoder->decodeFloat(bad[0], bad[1], bad[2], bad[3], value));
        EXPECT_EQ(value, 42.0f);
        int integer = 42;
        EXPECT_FALSE(encoder->decodeInt(bad[0], bad[1], bad[2], bad[3], integer));
        EXPECT_EQ(integer, 42);
    }
}

TEST(Encoder, IntegersRoundTrip)
{
    const Encoder* encoder = Encoder::getInstance();
    for (int v : {0, 1, -1, 258, INT_MIN, INT_MAX, 0x7F00FF01})
    {
        int q1, q2, q3, q4, back = 0;
        encoder->encodeInt(v, q1, q2, q3, q4);
        EXPECT_TRUE(encoder->decodeInt(q1, q2, q3, q4, back));
        EXPECT_EQ(back, v);
    }
}

TEST(Encoder, OneInstanceAndAFixedScrambledSet)
{
    EXPECT_EQ(Encoder::getInstance(), Encoder::getInstance());
    std::set<int> indices(std::begin(Encoder::kScrambledIndices), std::end(Encoder::kScrambledIndices));
    EXPECT_EQ(indices.size(), 15u);
    for (int index : indices)
    {
        EXPECT_GE(index, 0);
        EXPECT_LT(index, 52);
        EXPECT_TRUE(Encoder::isScrambledIndex(index));
    }
    // The 15 indices above already answer true, so a total of 15 leaves no room for another member
    // below 62.
    int members = 0;
    for (long i = 0; i < 62; ++i)
        members += Encoder::isScrambledIndex(i) ? 1 : 0;
    EXPECT_EQ(members, 15);
}
