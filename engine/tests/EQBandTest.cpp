// EQBand: parameter limits, the glide towards its targets, and measured responses.
#include "EQBand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr float kT = 1.0f / 44100.0f;

EQBand BandeReglee(int32_t type, float freq, float q)
{
    EQBand b;
    b.Initialize(kT);
    b.SetFreq(freq);
    b.SetQ(q);
    b.SetType(type);
    std::vector<float> zero(44, 0.0f), sortie(44);
    for (int i = 0; i < 400; ++i) // settle the glide
        b.Process(zero.data(), zero.data(), sortie.data(), sortie.data(), 44);
    return b;
}
} // namespace

TEST(EQBand, BandwidthAndFrequencyAreLimited)
{
    const struct
    {
        float q, qStored, f, fStored;
    } cases[] = {{0.5f, 0.7f, 5.0f, 10.0f}, {5.0f, 4.0f, 30000.0f, 20000.0f}, {1.0f, 1.0f, 440.0f, 440.0f}};
    for (const auto& c : cases)
    {
        EQBand b;
        b.SetQ(c.q);
        b.SetFreq(c.f);
        EXPECT_EQ(b.GetQCible(), c.qStored);
        EXPECT_EQ(b.GetFreqCible(), c.fStored);
    }
}

TEST(EQBand, CutoffGlidesTenPercentOfTheDistancePerCall)
{
    EQBand b;
    b.Initialize(kT);
    b.SetFreq(10.0f);
    b.SetQ(1.0f);
    b.SetType(EQBand::kHighPass);
    std::vector<float> x(44, 0.0f), y(44);
    double attendu = 1000.0;
    for (int appel = 1; appel <= 60; ++appel)
    {
        b.Process(x.data(), y.data(), 44);
        attendu = attendu + (10.0 - attendu) * 0.1;
        ASSERT_NEAR(b.GetFreq(), attendu, 1e-3 * attendu) << "call " << appel;
    }
}

TEST(EQBand, SettledHighPassRemovesAConstantAndLowPassKeepsIt)
{
    const struct
    {
        const char* what;
        int32_t type;
        float freq;
        float expected;
    } cases[] = {{"10 Hz high-pass", EQBand::kHighPass, 10.0f, 0.0f},
                 {"5 kHz low-pass", EQBand::kLowPass, 5000.0f, 0.3f}};
    for (const auto& c : cases)
    {
        EQBand b = BandeReglee(c.type, c.freq, 1.0f);
        std::vector<float> x(44, 0.3f), y(44);
        for (int i = 0; i < 2000; ++i) // about 2 s
            b.Process(x.data(), x.data(), y.data(), y.data(), 44);
        for (float v : y)
            EXPECT_NEAR(v, c.expected, 1e-5f) << c.what;
    }
}

TEST(EQBand, FreshBandPassesSignalThrough)
{
    EQBand b;
    b.Initialize(kT); // 1000 Hz peaking band at 0 dB
    std::vector<float> x(44), y(44);
    for (int k = 0; k < 44; ++k)
        x[k] = std::sin(0.3f * static_cast<float>(k));
    b.Process(x.data(), y.data(), 44);
    for (int k = 0; k < 44; ++k)
        EXPECT_NEAR(y[k], x[k], 1e-5f) << k;
}

TEST(EQBand, ZeroInputGivesOnlyTheDitherFloor)
{
    EQBand b = BandeReglee(EQBand::kLowPass, 1000.0f, 1.0f);
    std::vector<float> x(44, 0.0f), y(44);
    float max = 0.0f;
    for (int i = 0; i < 100; ++i)
    {
        b.Process(x.data(), y.data(), 44);
        for (float v : y)
            max = std::max(max, std::fabs(v));
    }
    EXPECT_GT(max, 0.0f);
    EXPECT_LT(max, 1e-19f);
}

TEST(EQBand, SetTypeAloneChangesNothingOnASettledBand)
{
    EQBand b = BandeReglee(EQBand::kLowPass, 1000.0f, 1.0f);
    b.SetType(EQBand::kHighPass);
    std::vector<float> x(44, 0.5f), y(44);
    for (int i = 0; i < 200; ++i)
        b.Process(x.data(), y.data(), 44);
    EXPECT_NEAR(y[43], 0.5f, 1e-4f) << "still the low-pass response";
}

namespace
{
// Gain in dB of a settled band at `probe` Hz (0: a constant), from the RMS of one second of
// output after one second of settling.
double GainMesure(EQBand& b, float fs, float probe)
{
    const int64_t n = static_cast<int64_t>(fs);
    std::vector<float> x(44), y(44);
    double e = 0.0, s = 0.0;
    int64_t k = 0;
    for (int64_t bloc = 0; bloc < 2 * n / 44; ++bloc)
    {
        for (int64_t i = 0; i < 44; ++i, ++k)
            x[i] = probe > 0.0f
                       ? 0.5f * static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * probe * k / fs))
                       : 0.5f;
        b.Process(x.data(), x.data(), y.data(), y.data(), 44);
        if (k < n)
            continue;
        for (int64_t i = 0; i < 44; ++i)
        {
            e += static_cast<double>(x[i]) * x[i];
            s += static_cast<double>(y[i]) * y[i];
        }
    }
    return 10.0 * std::log10(s / e);
}

EQBand BandeGain(float fs, int32_t type, float freq, float q, float gainDb)
{
    EQBand b;
    b.Initialize(1.0f / fs);
    b.SetFreq(freq);
    b.SetQ(q);
    b.SetGainDb(gainDb);
    b.SetType(type);
    std::vector<float> zero(44, 0.0f), sortie(44);
    for (int i = 0; i < 400; ++i)
        b.Process(zero.data(), zero.data(), sortie.data(), sortie.data(), 44);
    return b;
}
} // namespace

// The responses the cookbook promises: a peaking band has its gain at f0, a low shelf its gain
// at DC (a high shelf none there, its gain towards Nyquist), a band-pass 0 dB at its peak.
TEST(EQBand, ResponsesMatchTheCookbook)
{
    constexpr double kTolDb = 0.05;
    const struct
    {
        const char* what;
        int32_t type;
        float freq, q, gainDb, probe;
        double expectedDb;
        double tolDb;
    } cases[] = {
        {"peaking +6 dB at f0", EQBand::kPeaking, 1000.0f, 1.0f, 6.0f, 1000.0f, 6.0, kTolDb},
        {"peaking -12 dB at f0", EQBand::kPeaking, 3000.0f, 2.0f, -12.0f, 3000.0f, -12.0, kTolDb},
        {"peaking far from f0", EQBand::kPeaking, 3000.0f, 0.7f, 9.0f, 30.0f, 0.0, 0.1},
        {"low shelf +6 dB at DC", EQBand::kLowShelf, 300.0f, 1.0f, 6.0f, 0.0f, 6.0, kTolDb},
        {"low shelf -10 dB at DC", EQBand::kLowShelf, 300.0f, 1.0f, -10.0f, 0.0f, -10.0, kTolDb},
        {"high shelf at DC", EQBand::kHighShelf, 1000.0f, 1.0f, 8.0f, 0.0f, 0.0, kTolDb},
        {"high shelf towards Nyquist", EQBand::kHighShelf, 1000.0f, 1.0f, 8.0f, 18000.0f, 8.0, 0.1},
        {"band-pass 0 dB at its peak", EQBand::kBandPass, 2000.0f, 1.0f, 0.0f, 2000.0f, 0.0, kTolDb},
        // 1 / sqrt(1 + Q^2 (1/8 - 8)^2) with Q = 1 / (2 sinh(ln 2 / 2)) for one octave.
        {"band-pass three octaves below", EQBand::kBandPass, 2000.0f, 1.0f, 0.0f, 250.0f, -20.97, 0.2},
        {"low-pass at DC", EQBand::kLowPass, 2000.0f, 1.0f, 0.0f, 0.0f, 0.0, kTolDb},
    };
    for (const auto& c : cases)
    {
        EQBand b = BandeGain(44100.0f, c.type, c.freq, c.q, c.gainDb);
        EXPECT_NEAR(GainMesure(b, 44100.0f, c.probe), c.expectedDb, c.tolDb) << c.what;
    }
}

// The band never accepts a frequency at or above half the sample rate, where the design's
// sin(w0) reaches 0; at 44.1 kHz and above the 20 kHz limit is the one that holds.
TEST(EQBand, FrequencyStaysBelowNyquist)
{
    const struct
    {
        float fs, set, stored;
    } cases[] = {
        {44100.0f, 30000.0f, 20000.0f},
        {48000.0f, 23000.0f, 20000.0f},
        {22050.0f, 20000.0f, 0.49f * 22050.0f},
        {22050.0f, 5000.0f, 5000.0f},
        {22050.0f, 5.0f, 10.0f},
    };
    for (const auto& c : cases)
    {
        EQBand b;
        b.Initialize(1.0f / c.fs);
        b.SetFreq(c.set);
        EXPECT_NEAR(b.GetFreqCible(), c.stored, 0.01f) << c.fs << " Hz, " << c.set;
        EXPECT_LT(b.GetFreqCible(), 0.5f * c.fs);
    }

    // Asked for 20 kHz at 22.05 kHz, every response type stays stable on loud noise.
    for (int32_t type : {0, 1, 2, 4, 5, 6})
        for (float q : {0.7f, 4.0f})
        {
            EQBand b = BandeGain(22050.0f, type, 20000.0f, q, 12.0f);
            uint32_t lcg = 1;
            std::vector<float> x(44), y(44);
            float max = 0.0f;
            for (int bloc = 0; bloc < 1000; ++bloc)
            {
                for (float& v : x)
                {
                    lcg = lcg * 1664525u + 1013904223u;
                    v = static_cast<float>(lcg) / 4294967296.0f - 0.5f;
                }
                b.Process(x.data(), y.data(), 44);
                for (float v : y)
                    max = std::max(max, std::fabs(v));
            }
            EXPECT_TRUE(std::isfinite(max)) << "type " << type << ", bandwidth " << q;
            EXPECT_LT(max, 20.0f) << "type " << type << ", bandwidth " << q;
        }
}

TEST(EQBand, ValuesThatAreNotNumbersKeepThePreviousTargets)
{
    EQBand b;
    b.Initialize(1.0f / 44100.0f);
    b.SetFreq(500.0f);
    b.SetQ(2.0f);
    b.SetGainDb(3.0f);
    b.SetFreq(NAN);
    b.SetQ(NAN);
    b.SetGainDb(NAN);
    EXPECT_EQ(b.GetFreqCible(), 500.0f);
    EXPECT_EQ(b.GetQCible(), 2.0f);
    std::vector<float> x(44, 0.25f), y(44);
    for (int i = 0; i < 100; ++i)
        b.Process(x.data(), y.data(), 44);
    EXPECT_TRUE(std::isfinite(y[43]));
    EXPECT_NEAR(b.GetGainDb(), 3.0f, 0.01f);
}

// Coefficients follow the glide until frequency and bandwidth are within 0.01 Hz and 0.001 of
// their targets: a type change just before that call still takes effect, just after it no longer.
TEST(EQBand, RecomputationStopsAtTheGlideThresholds)
{
    // Calls after which frequency and bandwidth are both within their thresholds.
    float f = 1000.0f, q = 0.5f;
    int dernier = 0;
    for (int appel = 1; appel < 1000; ++appel)
    {
        f += (10.0f - f) * 0.1f;
        q += (1.0f - q) * 0.1f;
        if (std::fabs(10.0f - f) >= 0.01f || std::fabs(1.0f - q) >= 0.001f)
            dernier = appel;
    }
    ASSERT_GT(dernier, 10);

    const struct
    {
        const char* what;
        int appelsAvant; // calls as a high-pass before the switch to low-pass
        float expected;  // settled response to a constant 0.3
    } cases[] = {
        {"switch before the last recomputing call", dernier - 1, 0.3f},
        {"switch after it", dernier, 0.0f},
    };
    for (const auto& c : cases)
    {
        EQBand b;
        b.Initialize(1.0f / 44100.0f);
        b.SetFreq(10.0f);
        b.SetQ(1.0f);
        b.SetType(EQBand::kHighPass);
        std::vector<float> x(44, 0.0f), y(44);
        for (int i = 0; i < c.appelsAvant; ++i)
            b.Process(x.data(), y.data(), 44);
        b.SetType(EQBand::kLowPass);
        std::fill(x.begin(), x.end(), 0.3f);
        for (int i = 0; i < 20000; ++i)
            b.Process(x.data(), y.data(), 44);
        // A 10 Hz low-pass in single precision passes a constant within about 2 %.
        EXPECT_NEAR(y[43], c.expected, 0.02f) << c.what;
    }
}

// A settled band gives the same samples, bit for bit, whatever lengths the calls cut the signal
// into: alone, added into a buffer, and two bands run side by side in place. The signal is near
// the dither's size, so a dither value out of its place shows too.
TEST(EQBand, ScaledRunsDoNotDependOnTheCallLengths)
{
    constexpr int64_t kN = 300;
    const struct
    {
        const char* what;
        std::vector<int64_t> longueurs; // call lengths, taken in turn
    } cases[] = {
        {"one sample per call", {1}},
        {"whole groups of four", {4, 8}},
        {"short odd lengths", {1, 2, 3, 5, 6, 7, 9}},
        {"one group and a remainder", {5, 3, 4, 7}},
        {"long calls", {63, 65, 130}},
    };
    std::vector<float> x(kN), z(kN);
    for (int64_t i = 0; i < kN; ++i)
    {
        x[i] = 3e-20f * static_cast<float>(std::sin(0.37 * static_cast<double>(i))) + 1e-20f;
        z[i] = 2e-20f * static_cast<float>(std::cos(0.11 * static_cast<double>(i)));
    }
    const EQBand a0 = BandeReglee(EQBand::kLowPass, 9000.0f, 1.0f);
    const EQBand b0 = BandeReglee(EQBand::kBandPass, 2000.0f, 2.0f);

    // One call over the whole signal is the reference.
    std::vector<float> refA(kN), refB(kN), refAjout(z);
    {
        EQBand a = a0, b = b0, c = a0;
        a.ProcessScaled(x.data(), 0.7f, refA.data(), false, kN);
        b.ProcessScaled(z.data(), 0.3f, refB.data(), false, kN);
        c.ProcessScaled(x.data(), 0.7f, refAjout.data(), true, kN);
    }
    for (const auto& c : cases)
    {
        EQBand seul = a0, ajout = a0, pa = a0, pb = b0;
        std::vector<float> ySeul(kN), yAjout(z), pA(x), pB(z);
        int64_t k = 0;
        for (int64_t debut = 0; debut < kN; ++k)
        {
            const int64_t l = std::min(c.longueurs[k % c.longueurs.size()], kN - debut);
            seul.ProcessScaled(x.data() + debut, 0.7f, ySeul.data() + debut, false, l);
            ajout.ProcessScaled(x.data() + debut, 0.7f, yAjout.data() + debut, true, l);
            EQBand::ProcessScaledPaire(pa, pA.data() + debut, 0.7f, pA.data() + debut, pb, pB.data() + debut,
                                       0.3f, pB.data() + debut, l);
            debut += l;
        }
        for (int64_t i = 0; i < kN; ++i)
        {
            ASSERT_EQ(ySeul[i], refA[i]) << c.what << ", alone, sample " << i;
            ASSERT_EQ(yAjout[i], refAjout[i]) << c.what << ", added, sample " << i;
            ASSERT_EQ(pA[i], refA[i]) << c.what << ", first of a pair, sample " << i;
            ASSERT_EQ(pB[i], refB[i]) << c.what << ", second of a pair, sample " << i;
        }
    }
}
