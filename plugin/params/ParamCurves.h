// Constant breakpoint rows of the parameter value converters (read only, audio-thread safe).
#pragma once

#include <array>
#include <cstddef>

namespace quorx::params::curves
{

// A row of N + 1 points spread evenly over 0..1; point k belongs to input k / N.
template <std::size_t P> using Row = std::array<float, P>;

// Points are 0.25 apart, so unity gain sits at x = 0.75 and the last quarter alone climbs to 3. In
// any row here, a missing value would silently become a trailing 0, and a changed point count
// moves the input of every inner point.
inline constexpr Row<5> kVolGen{0.0f, 0.25f, 0.5f, 1.0f, 3.0f};
inline constexpr Row<6> kAmountPwm{0.0f, 0.08f, 0.36f, 0.5f, 0.82f, 1.0f};
inline constexpr Row<6> kLfoSpeed{0.0125f, 0.25f, 1.0f, 4.0f, 25.0f, 50.0f}; // Hz
inline constexpr Row<6> kWidth{0.48f, 0.46f, 0.38f, 0.3f, 0.2f, 0.1f};       // pulse-width fraction
inline constexpr Row<6> kVibAmount{0.0f, 0.005f, 0.025f, 0.1f, 0.5f, 1.0f};
// Equal to kLfoSpeed up to x = 0.8; only the last point differs.
inline constexpr Row<6> kFreqVib{0.0125f, 0.25f, 1.0f, 4.0f, 25.0f, 60.0f}; // Hz
inline constexpr Row<11> kVolVcf{0.0f, 0.035f, 0.14f, 0.27f, 0.37f, 0.46f, 0.56f, 0.67f, 0.78f, 0.93f, 1.0f};
inline constexpr Row<11> kVolVca{0.0f,  0.01f, 0.035f, 0.07f, 0.168f, 0.275f,
                                 0.42f, 0.57f, 0.75f,  0.96f, 1.0f};
// Unity gain falls between points, at about x = 0.48.
inline constexpr Row<11> kVolSinus{0.0f,  0.035f, 0.2f,  0.61f, 0.84f, 1.04f,
                                   1.32f, 1.54f,  1.86f, 2.22f, 2.56f};
inline constexpr Row<11> kVolNoise{0.0f, 0.07f, 0.35f, 0.57f, 0.8f, 1.0f, 1.26f, 1.5f, 1.82f, 2.0f, 2.24f};
inline constexpr Row<11> kAttaqueLevel{0.0f, 0.02f, 0.03f, 0.05f, 0.1f, 0.2f, 0.3f, 0.5f, 0.6f, 0.8f, 1.0f};
// Evenly spaced values, so this row amounts to x / 2.
inline constexpr Row<11> kInitialLevel{0.0f, 0.05f, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.35f, 0.4f, 0.45f, 0.5f};
inline constexpr Row<11> kResonnance{0.0f, 0.02f, 0.05f, 0.1f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 4.0f, 6.0f};
// Multiplies the interpolated kResonnance value, so the top is 6 * 1.769 = 10.614; changing either
// one shifts the documented range.
inline constexpr float kResonnanceScale = 1.769f;
inline constexpr Row<11> kFreqRing{0.05f,  1.0f,   10.0f,  20.0f,   50.0f,  100.0f,
                                   200.0f, 300.0f, 800.0f, 2000.0f, 6000.0f};
// The steps widen towards the top, yet each interval is still interpolated linearly in Hz: x =
// 0.95 gives 13100, midway between 6200 and 20000.
inline constexpr Row<11> kFreq{20.0f,  35.0f,   40.0f,   60.0f,   150.0f,  350.0f,
                               500.0f, 1200.0f, 2600.0f, 6200.0f, 20000.0f};
inline constexpr Row<11> kMilliSecPort{0.0f,   10.0f,   20.0f,   50.0f,   100.0f,  200.0f,
                                       500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f};
// Starts at 4 rather than 0, so the converter never returns a zero decay time.
inline constexpr Row<11> kMilliSecDecay{4.0f,   10.0f,  30.0f,   50.0f,   100.0f,  200.0f,
                                        400.0f, 800.0f, 1000.0f, 5000.0f, 20000.0f};
inline constexpr Row<11> kMilliSecSustain{0.0f,    20.0f,   50.0f,   100.0f,   200.0f,  500.0f,
                                          1000.0f, 2000.0f, 5000.0f, 10000.0f, 50000.0f};
inline constexpr Row<11> kMilliSecAttaque{0.0f,   1.0f,   5.0f,   10.0f,   20.0f,   50.0f,
                                          100.0f, 200.0f, 500.0f, 5000.0f, 20000.0f};
inline constexpr Row<11> kMilliSecAttRing{0.0f,  0.5f,  1.0f,  5.0f,   10.0f, 20.0f,
                                          30.0f, 50.0f, 70.0f, 100.0f, 500.0f};
// Holds the same values as kMilliSecAttRing but is a separate row, so a change to one does not
// carry over to the other.
inline constexpr Row<11> kMilliSecDecRing{0.0f,  0.5f,  1.0f,  5.0f,   10.0f, 20.0f,
                                          30.0f, 50.0f, 70.0f, 100.0f, 500.0f};
inline constexpr Row<11> kMilliSecRelease{10.0f,   20.0f,   50.0f,   100.0f,   300.0f,  500.0f,
                                          1000.0f, 2000.0f, 5000.0f, 10000.0f, 30000.0f};
// Antisymmetric about point 5: point 10 - k is the negative of point k, and the centre is exactly
// 0.
inline constexpr Row<11> kBrillance{1.0f, 0.5f, 0.3f, 0.1f, 0.05f, 0.0f, -0.05f, -0.1f, -0.3f, -0.5f, -1.0f};

// Gain-modulation table: 64 points over 0..1, odd-symmetric (point 63 - i = -point i), no point at 0.
inline constexpr std::array<float, 32> kGainModulUpper{
    0.002f, 0.003f, 0.004f, 0.005f, 0.006f, 0.007f, 0.008f, 0.009f, 0.02f, 0.03f, 0.04f,
    0.05f,  0.06f,  0.07f,  0.08f,  0.09f,  0.12f,  0.13f,  0.14f,  0.15f, 0.16f, 0.17f,
    0.18f,  0.19f,  0.2f,   0.3f,   0.4f,   0.5f,   0.6f,   0.7f,   0.8f,  1.0f};

// Mirrors the upper half outwards from the middle: i = 0 fills points 32 and 31 with 0.002 and
// -0.002, i = 31 fills points 63 and 0 with 1 and -1. Being constexpr, it lets the static_assert
// below test the result at compile time.
constexpr Row<64> MakeGainModul()
{
    Row<64> row{};
    for (std::size_t i = 0; i < 32; ++i)
    {
        row[32 + i] = kGainModulUpper[i];
        row[31 - i] = -kGainModulUpper[i];
    }
    return row;
}
inline constexpr Row<64> kGainModul = MakeGainModul();
// Pins both ends and the point just below the middle, which catches a shifted or reversed mirror.
static_assert(kGainModul[0] == -1.0f && kGainModul[31] == -0.002f && kGainModul[63] == 1.0f);

// Tempo divisions of the sixteen equal steps (n > 0: n steps per beat, n < 0: one step per -n beats).
inline constexpr std::array<long, 16> kSyncLfo{-8, -7, -6, -5, -4, -3, -2, 1, 2, 3, 4, 5, 6, 7, 8, 9};
// Runs from fast to slow, the reverse of kSyncLfo. Neither row holds 0 or -1, since 1 already
// means one step per beat; both have that 1 at index 7, for x from 0.4375 up to 0.5.
inline constexpr std::array<long, 16> kSyncArp{8, 7, 6, 5, 4, 3, 2, 1, -2, -3, -4, -5, -6, -7, -8, -9};

} // namespace quorx::params::curves
