// EQBand: parameter limits, the glide towards its targets, and measured responses.
#include "EQBand.h"

#include <gtest/gtest.h>

#include <cmath>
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
