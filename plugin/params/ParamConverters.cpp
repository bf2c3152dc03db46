// Parameter value converters: breakpoint curves, piecewise-linear forms, step maps, power forms.
#include "ParamConverters.h"

#include "ParamCurves.h"

#include <cmath>
#include <cstddef>

namespace quorx::params
{
namespace
{

// Input of the closed forms: NaN -> 0, then clamped to 0..1, so no segment extrapolates.
inline float Unit(float x)
{
    // The comparison is negated because x >= 0.0f is false for NaN, so NaN leaves here with the
    // negatives; a plain x < 0.0f would let it through.
    if (!(x >= 0.0f))
        return 0.0f;
    return x > 1.0f ? 1.0f : x;
}

// Linear interpolation over an evenly spread row for 0 <= x < 1.
template <std::size_t P> inline float Interpolate(const curves::Row<P>& row, float x)
{
    // P points enclose P - 1 intervals, so k may be at most P - 2: the blend below also reads
    // row[k + 1], and operator[] does not check bounds.
    constexpr int n = static_cast<int>(P) - 1;
    const float t = x * static_cast<float>(n);
    int k = static_cast<int>(t);
    if (k > n - 1) // rounding of x * n can never pass the last interval
        k = n - 1;
    const float f = t - static_cast<float>(k);
    // With kVolGen and x = 0.6, t is 2.4, k is 2 and f is 0.4, giving 0.6 * 0.5 + 0.4 * 1.0 = 0.7.
    return (1.0f - f) * row[k] + f * row[k + 1];
}

// Settles both ends and NaN before calling Interpolate, whose cast to int is undefined for NaN and
// infinities. The ends return the stored points themselves, without rounding.
template <std::size_t P> inline float Breakpoint(const curves::Row<P>& row, float x)
{
    if (x >= 1.0f)
        return row[P - 1];
    if (!(x >= 0.0f)) // below 0, -inf and NaN
        return row[0];
    return Interpolate(row, x);
}

// Step j - 1 covers (j - 1) / 16 up to but not including j / 16. The bounds are exact in binary,
// so 0.5 first passes the test at j = 9 and takes steps[8].
inline long Step16(const std::array<long, 16>& steps, float x)
{
    if (!(x >= 0.0f))
        return steps[0];
    for (int j = 1; j < 16; ++j)
        if (x < 0.0625f * static_cast<float>(j))
            return steps[j - 1];
    return steps[15];
}

} // namespace

float ParamToVolGen(float x)
{
    return Breakpoint(curves::kVolGen, x);
}
float ParamToAmountPwm(float x)
{
    return Breakpoint(curves::kAmountPwm, x);
}
float ParamToLfoSpeed(float x)
{
    return Breakpoint(curves::kLfoSpeed, x);
}
float ParamToWidth(float x)
{
    return Breakpoint(curves::kWidth, x);
}
float ParamToVibAmount(float x)
{
    return Breakpoint(curves::kVibAmount, x);
}
float ParamToFreqVib(float x)
{
    return Breakpoint(curves::kFreqVib, x);
}
float ParamToVolVcf(float x)
{
    return Breakpoint(curves::kVolVcf, x);
}
float ParamToVolVca(float x)
{
    return Breakpoint(curves::kVolVca, x);
}
float ParamToVolSinus(float x)
{
    return Breakpoint(curves::kVolSinus, x);
}
float ParamToVolNoise(float x)
{
    return Breakpoint(curves::kVolNoise, x);
}
float ParamToAttaqueLevel(float x)
{
    return Breakpoint(curves::kAttaqueLevel, x);
}
float ParamToInitialLevel(float x)
{
    return Breakpoint(curves::kInitialLevel, x);
}
float ParamToFreqRing(float x)
{
    return Breakpoint(curves::kFreqRing, x);
}
float ParamToFreq(float x)
{
    return Breakpoint(curves::kFreq, x);
}
float ParamToMilliSecPort(float x)
{
    return Breakpoint(curves::kMilliSecPort, x);
}
float ParamToMilliSecDecay(float x)
{
    return Breakpoint(curves::kMilliSecDecay, x);
}
float ParamToMilliSecSustain(float x)
{
    return Breakpoint(curves::kMilliSecSustain, x);
}
float ParamToMilliSecAttaque(float x)
{
    return Breakpoint(curves::kMilliSecAttaque, x);
}
float ParamToMilliSecAttRing(float x)
{
    return Breakpoint(curves::kMilliSecAttRing, x);
}
float ParamToMilliSecDecRing(float x)
{
    return Breakpoint(curves::kMilliSecDecRing, x);
}
float ParamToMilliSecRelease(float x)
{
    return Breakpoint(curves::kMilliSecRelease, x);
}
// The sign changes at the centre: 0.5 lands on point 5, which is 0, with positive slopes below it
// and negative ones above.
float ParamToBrillance(float x)
{
    return Breakpoint(curves::kBrillance, x);
}

float ParamToResonnance(float x)
{
    if (x >= 1.0f)
        return curves::kResonnance.back() * curves::kResonnanceScale; // 10.614
    if (!(x >= 0.0f))
        return 0.0f;
    return Interpolate(curves::kResonnance, x) * curves::kResonnanceScale;
}

float ParamToGainModul(float x, long)
{
    const auto& p = curves::kGainModul;
    // NaN needs its own test: it would fail the three comparisons below and reach the cast to int.
    if (std::isnan(x))
        return 0.0f; // a corrupt amount must not become full-scale modulation
    if (x >= 1.0f)
        return p[63];
    if (x <= -1.0f)
        return -p[63];
    // Amounts from 0 up run through the whole row: 0 reads p[0] = -1, and 0.5 falls halfway
    // between p[31] = -0.002 and p[32] = 0.002, which gives 0.
    if (x >= 0.0f)
        return Interpolate(p, x);
    // Negative amounts read the table at -63 x and negate it.
    const float t = -63.0f * x;
    int k = static_cast<int>(t);
    if (k > 62)
        k = 62;
    const float f = t - static_cast<float>(k);
    // For x = -0.25, t is 15.75, so the blend of p[15] = -0.12 and p[16] = -0.09 is -0.0975 and
    // the result 0.0975.
    return -((1.0f - f) * p[k] + f * p[k + 1]);
}

// The segments meet at 100, 1000 and 5000 ms (x = 0.1, 0.2, 0.7); changing one slope means
// refitting the offsets after it.
float ParamToMilliSecDelai(float x)
{
    x = Unit(x);
    if (x < 0.1f)
        return 1000.0f * x;
    if (x < 0.2f)
        return 9000.0f * x - 800.0f;
    if (x < 0.7f)
        return 8000.0f * x - 600.0f;
    return 16666.666f * x - 6666.66602f;
}

// The 0.2 offset keeps the shortest delay above 0, and the slope of 998 makes up for it so that
// both segments reach 100 ms at 0.1.
float ParamToMilliSecDelaiSte(float x)
{
    x = Unit(x);
    if (x < 0.1f)
        return 998.0f * x + 0.2f;
    if (x < 0.5f)
        return 1000.0f * x;
    if (x < 0.8f)
        return 5000.0f * x - 2000.0f;
    return 15000.001f * x - 10000.001f;
}

float ParamToMilliSecDelaiChor(float x)
{
    x = Unit(x);
    if (x < 0.3f)
        return 3.33333325f * x;
    if (x < 0.5f)
        return 20.0000019f * x - 5.00000095f;
    if (x < 0.8f)
        return 49.9999962f * x - 19.9999981f;
    return 50.0000038f * x - 20.0000038f;
}

float ParamToLowFreq(float x)
{
    x = Unit(x);
    if (x < 0.1f)
        return 0.1875f * x + 0.00625f;
    if (x < 0.2f)
        return 0.75f * x - 0.0500000045f;
    if (x < 0.3f)
        return 8.99999905f * x - 1.69999981f;
    return 27.1428585f * x - 7.14285755f;
}

// The tiny offset keeps the frequency above 0 at x = 0.
float ParamToLowFreqChor(float x)
{
    x = Unit(x);
    if (x < 0.01f)
        return 9.99999046f * x + 0.0000001f;
    if (x < 0.1f)
        return 1.11111104f * x + 0.088888891f;
    if (x < 0.3f)
        return 3.99999976f * x - 0.199999973f;
    return 5.71428585f * x - 0.714285851f;
}

float ParamToFineTune(float x)
{
    // Five segments that do not join exactly (at c = 42: 1.002424 below, 1.002636 above); kept as tuned.
    const float c = 63.0f * Unit(x);
    if (c < 2.0f)
        return 0.00295799994f * c + 0.970000029f;
    if (c < 21.0f)
        return 0.00112699997f * c + 0.973999977f;
    if (c < 42.0f)
        return 0.000295800011f * c + 0.99000001f;
    if (c < 61.0f)
        return 0.00115799997f * c + 0.953999996f;
    return 0.00295799994f * c + 0.846000016f;
}

namespace
{
// Upper half of the LFO fine tune: through (0,1) (0.1,1.5) (0.2,4) (0.3,16) (0.5,32).
inline float FineTuneLfoHalf(float d)
{
    if (d < 0.1f)
        return 5.0f * d + 1.0f;
    if (d < 0.2f)
        return 25.0f * d - 1.0f;
    if (d < 0.3f)
        return 119.999992f * d - 19.9999981f;
    return 80.0000076f * d - 8.00000381f;
}
} // namespace

// Points equally far from the centre give reciprocal factors: 0.7 gives about 4 and 0.3 about 1/4.
// The centre takes the second return with d = 0 and gives exactly 1; the half curve never falls
// below 1, so the division cannot meet 0.
float ParamToFineTuneLfo(float x)
{
    x = Unit(x);
    if (x > 0.5f)
        return FineTuneLfoHalf(x - 0.5f);
    return 1.0f / FineTuneLfoHalf(0.5f - x);
}

// The centre is 0 dB; the segments meet at -20, 0 and 6 dB (x = 0.2, 0.5, 0.8).
float ParamTodB60_24(float x)
{
    x = Unit(x);
    if (x < 0.2f)
        return 200.0f * x - 60.0f;
    if (x < 0.5f)
        return 66.6666641f * x - 33.3333321f;
    if (x < 0.8f)
        return 20.0f * x - 10.0f;
    return 90.0000076f * x - 66.0000076f;
}

// The bottom is a finite -150 dB, not minus infinity.
float ParamTodB150_0(float x)
{
    x = Unit(x);
    if (x < 0.05f)
        return 1400.0f * x - 150.0f;
    if (x < 0.2f)
        return 333.333313f * x - 96.6666641f;
    if (x < 0.75f)
        return 36.363636f * x - 37.272728f;
    return 40.0f * x - 40.0f;
}

// Snaps to the whole slopes 1 to 4 within 0.05 of each centre: 0.46 gives 2, while 0.44 gives
// 1.76. There is no such window at 0.
float ParamToPenteFreq(float x)
{
    x = Unit(x);
    constexpr double kCentres[4] = {0.25, 0.5, 0.75, 1.0};
    for (int i = 0; i < 4; ++i)
    {
        const double d = static_cast<double>(x) - kCentres[i];
        if (d > -0.05 && d < 0.05)
            return static_cast<float>(i + 1);
    }
    return 4.0f * x;
}

// The cast truncates towards zero, so 0 semitones covers twice the width of the other inner steps,
// and 36 needs the very top of the range.
long ParamToTransposeMulti(float x)
{
    return static_cast<long>(72.0f * Unit(x) - 36.0f);
}

// Adding 0.5 before truncation rounds to the nearest key. Values from 127.5 / 128 up give 128, so
// callers must expect 129 different results.
long ParamToNote(float x)
{
    return static_cast<long>(128.0f * Unit(x) + 0.5f);
}

long ParamToSyncLfo(float x)
{
    return Step16(curves::kSyncLfo, x);
}

long ParamToSyncArp(float x)
{
    return Step16(curves::kSyncArp, x);
}

// In double the product is exact, so a value just under a step boundary is not rounded over it.
long ParamToAccord(float x)
{
    return static_cast<long>(24.0 * static_cast<double>(Unit(x)) - 12.0);
}

float ParamTodBVolMulti(float x)
{
    constexpr float kInv68 = 0.0147058824f; // nearest float to 1/68
    const float c = 63.0f * Unit(x);
    // Above c = 45 the gain follows a dB line, ending at -0.024 dB (0.997241) for c = 63. The
    // linear form below it reaches a true 0, which a dB form cannot.
    if (c > 45.0f)
    {
        const float g = static_cast<float>(68.0 * std::pow(10.0, (0.845 * c - 53.259) * 0.05));
        return g * kInv68;
    }
    return c * 0.22f * kInv68;
}

// Computes 14^(4x) - 1; the subtraction makes x = 0 give 0 ms, and 0.5 gives 195 ms.
float ParamToMilliSec(float x)
{
    return static_cast<float>(std::pow(14.0, 4.0 * static_cast<double>(Unit(x)))) - 1.0f;
}

} // namespace quorx::params
