// Pitch and level of rendered audio, for tests that play the built plug-in: the tuning a fresh
// instance plays with and the measures of the signal it renders.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace quorxtest::pitch
{
constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;

// The tuning a fresh instance plays with, relative to equal temperament at A 440: the position's
// fine tune and the master tune at their centre (0.99931771 each), line II's detune at its centre
// (0.99931771 more), then the per-slot detune spread of the oscillators (1 + 0.5 (0.1 s / 32 +
// 0.01 x), x in 0..1, s the slot 0..7) and the oscillators' jitter of +-0.3 Hz.
constexpr double kCentre = 0.99931771;
inline double LowestTuning()
{
    return kCentre * kCentre * kCentre;
}
inline double HighestTuning(int slot)
{
    return kCentre * kCentre * (1.0 + 0.5 * (0.1 * slot / 32.0 + 0.01));
}
constexpr double kJitterHz = 0.3;
// The global LFO's vibrato of a fresh instance: 2.5 Hz; pitch is averaged over whole periods of it.
constexpr double kVibratoPeriod = 0.4;

using Signal = std::vector<float>;

inline double Rms(const Signal& x, size_t begin, size_t end)
{
    double sum = 0.0;
    for (size_t i = begin; i < end && i < x.size(); ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return end > begin ? std::sqrt(sum / static_cast<double>(end - begin)) : 0.0;
}

inline float Peak(const Signal& x, size_t begin, size_t end)
{
    float peak = 0.0f;
    for (size_t i = begin; i < end && i < x.size(); ++i)
        peak = std::max(peak, std::fabs(x[i]));
    return peak;
}

// The strongest component between lo and hi Hz (1 Hz steps, Hann window over the range).
inline double StrongestFrequency(const Signal& x, size_t begin, size_t end, double lo, double hi)
{
    const size_t n = end - begin;
    double best = lo, bestPower = -1.0;
    for (double f = lo; f <= hi; f += 1.0)
    {
        const double w = 2.0 * kPi * f / kRate;
        const double coeff = 2.0 * std::cos(w);
        double s1 = 0.0, s2 = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            const double window = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / static_cast<double>(n));
            const double s = window * x[begin + i] + coeff * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
        if (power > bestPower)
        {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

// The mean frequency of the component near `nominal` over [begin, end): the signal is shifted
// down by `nominal`, low-passed by two moving averages one nominal period long (which remove the
// harmonics), and the slope of the phase that remains is the offset from `nominal`.
inline double MeanFrequency(const Signal& x, size_t begin, size_t end, double nominal)
{
    const size_t n = end - begin;
    const size_t length = static_cast<size_t>(std::lround(kRate / nominal));
    std::vector<std::complex<double>> y(n);
    for (size_t i = 0; i < n; ++i)
        y[i] = static_cast<double>(x[begin + i]) * std::polar(1.0, -2.0 * kPi * nominal * static_cast<double>(i) / kRate);
    for (int pass = 0; pass < 2; ++pass)
    {
        std::vector<std::complex<double>> smoothed(n);
        std::complex<double> sum = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            sum += y[i];
            if (i >= length)
                sum -= y[i - length];
            smoothed[i] = sum / static_cast<double>(length);
        }
        y.swap(smoothed);
    }
    const size_t first = 2 * length;
    double phase = 0.0, previous = std::arg(y[first]);
    for (size_t i = first + 1; i < n; ++i)
    {
        const double now = std::arg(y[i]);
        double step = now - previous;
        while (step > kPi)
            step -= 2.0 * kPi;
        while (step < -kPi)
            step += 2.0 * kPi;
        phase += step;
        previous = now;
    }
    const double seconds = static_cast<double>(n - 1 - first) / kRate;
    return nominal + phase / (2.0 * kPi * seconds);
}

} // namespace quorxtest::pitch
