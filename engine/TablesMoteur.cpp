// Builders of the engine's lookup tables.
#include "TablesMoteur.h"

#include <cmath>

namespace
{
// The ratio of one semitone: twelve of them multiplied give 2, an octave.
const double kR = std::pow(2.0, 1.0 / 12.0);
const double k2Pi = 6.283185307179586;
} // namespace

// Index kCentreTableRatio is offset 0, so table[120] is 1, table[132] is 2 and table[0] is 2^-10.
void RemplitTableRatio(float* table)
{
    for (int64_t j = 0; j < kTailleTableRatio; ++j)
        table[j] = static_cast<float>(std::pow(kR, static_cast<double>(j - kCentreTableRatio)));
}

// A sine with a little of harmonics 2, 3 and 5: the fundamental in single precision, each harmonic
// computed in double, converted to float, scaled and added in single precision.
void RemplitSinusColore(float* table)
{
    const double n = static_cast<double>(kTailleSinus);
    for (int64_t j = 0; j < kTailleSinus; ++j)
    {
        const double jd = static_cast<double>(j);
        float v = static_cast<float>(std::sin(static_cast<double>(k2PiF * static_cast<float>(j) / 8192.0f)));
        v += 0.013867f * static_cast<float>(std::sin(2.0 * k2Pi * jd / n));
        v += 0.005203f * static_cast<float>(std::sin(3.0 * k2Pi * jd / n));
        v += 0.0015f * static_cast<float>(std::sin(5.0 * k2Pi * jd / n));
        table[j] = v;
    }
    // The extra entry repeats the first, so a reader that interpolates from point 8191 to the next
    // needs no index wrap.
    table[kTailleSinus] = table[0];
}

void RemplitTangente(float* table)
{
    // The last index is 8191, one step short of pi/2, so the largest entry stays finite at about
    // 5215.
    for (int64_t j = 0; j < kTailleTangente; ++j)
        table[j] = static_cast<float>(
            std::tan(static_cast<double>(static_cast<float>(j) * (kTangenteFin / 8192.0f))));
}

void RemplitPuissance(float* table)
{
    // The exponent runs from -3 in steps of 6/8192: entry 0 is 256^-3, entry 4096 is 1, and the
    // last falls just short of 256^3.
    for (int64_t j = 0; j < kTaillePuissance; ++j)
        table[j] = static_cast<float>(std::pow(256.0, -3.0 + 6.0 * static_cast<double>(j) / 8192.0));
}

void RemplitDemiTons(float* table)
{
    // The loop variable is the semitone offset itself, so the index is shifted by 36: table[0] is
    // 1/8 and table[36] is 1.
    for (int64_t j = kDemiTonMin; j <= kDemiTonMax; ++j)
        table[j - kDemiTonMin] = static_cast<float>(std::pow(kR, static_cast<double>(j)));
}

void RemplitSinusPur(float* table, int64_t points)
{
    for (int64_t j = 0; j < points; ++j)
        table[j] = static_cast<float>(std::sin(k2Pi * static_cast<double>(j) / static_cast<double>(points)));
    // The wrap point lands at index points, so the caller's array must hold points + 1 floats.
    table[points] = table[0];
}
