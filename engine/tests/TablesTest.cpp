// Engine tables, the key-frequency table, the logistic generator and the denormal guard.
#include "MoteurTest.h"
#include "QuorTestAccess.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace
{
// Relative tolerance, turned absolute by multiplying with the expected value. It is about eight
// float steps at 1.0.
constexpr float kRel = 1e-6f;

struct CaseTable
{
    const char* what;
    int64_t index;
    float expected;
    float tolerance; // absolute
};

class TablesMoteur : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so the tests may dereference q without
        // checking it again.
        q = NouveauMoteur();
        ASSERT_NE(q, nullptr);
    }
    std::unique_ptr<CQuor> q;
};
} // namespace

static_assert(sTableMidi[69] == 440.0f, "key 69 is exactly 440 Hz");

TEST_F(TablesMoteur, PitchRatioTableIsEqualTemperedAroundIndex120)
{
    const float* t = CQuorTestAccess::TableRatio(*q);
    ASSERT_NE(t, nullptr);
    // Entry i holds 2^((i - 120) / 12): index 127 gives 2^(7/12) = 1.4983 and index 0 gives 2^-10.
    // The tolerances scale with the value, as the table spans twenty octaves.
    const CaseTable cases[] = {
        {"centre", 120, 1.0f, 0.0f},
        {"octave up", 132, 2.0f, 2.0f * kRel},
        {"octave down", 108, 0.5f, 0.5f * kRel},
        {"fifth up", 127, 1.4983071f, 1.5f * kRel},
        {"first entry", 0, 0.0009765625f, 0.001f * kRel},
        {"last entry", 240, 1024.0f, 1024.0f * kRel},
    };
    for (const CaseTable& c : cases)
        EXPECT_NEAR(t[c.index], c.expected, c.tolerance) << c.what;
    for (int64_t j = 1; j < kTailleTableRatio; ++j)
        EXPECT_GT(t[j], t[j - 1]) << j;
}

TEST_F(TablesMoteur, ColouredSineCarriesHarmonicsTwoThreeAndFiveAndWraps)
{
    const float* t = CQuorTestAccess::TableSinus(*q);
    ASSERT_NE(t, nullptr);
    // sin x + 0.013867 sin 2x + 0.005203 sin 3x + 0.0015 sin 5x
    const CaseTable cases[] = {
        {"zero phase", 0, 0.0f, 1e-7f},
        {"eighth turn", 1024, 0.70710678f + 0.013867f + 0.005203f * 0.70710678f - 0.0015f * 0.70710678f,
         2e-6f},
        {"quarter turn", 2048, 1.0f - 0.005203f + 0.0015f, 2e-6f},
        {"half turn", 4096, 0.0f, 2e-6f},
        {"three quarters", 6144, -1.0f + 0.005203f - 0.0015f, 2e-6f},
    };
    // A quarter turn at 2048 puts a full turn at 8192. At 1024, x is pi/4, so sin 2x = 1, sin 3x =
    // 0.7071 and sin 5x = -0.7071, hence the signs in that row.
    for (const CaseTable& c : cases)
        EXPECT_NEAR(t[c.index], c.expected, c.tolerance) << c.what;
    EXPECT_EQ(t[kTailleSinus], t[0]) << "wrap point";
    // The oscillators and the global LFO read this same table.
    EXPECT_EQ(CQuorTestAccess::Osc(*q, 0).GetAdrSinus(), t);
    EXPECT_EQ(CQuorTestAccess::Osc(*q, 0).GetTailleSinus(), kTailleSinus);
    EXPECT_EQ(CQuorTestAccess::Lfo(*q).GetAdrTableSinus(), t);
}

TEST(TablesConstruites, TangentAndPowerTablesCoverTheirRanges)
{
    std::vector<float> tan(kTailleTangente), pw(kTaillePuissance);
    RemplitTangente(tan.data());
    RemplitPuissance(pw.data());
    EXPECT_EQ(tan[0], 0.0f);
    EXPECT_NEAR(tan[4096], 1.0f, 1e-6f);
    // Near the pole the slope is about 5216 squared, 2.7e7, so an angle rounded by 1e-7 already
    // moves the result by almost 3.
    EXPECT_NEAR(tan[8191], 5216.4f, 3.0f); // tan(8191/8192 * pi/2): the range stops short of pi/2
    // Entry i holds 256^(6i/8192 - 3). Index 2048 gives 256^-1.5 = 2^-12 and index 4096 gives 1.
    const CaseTable puissance[] = {
        {"range start 256^-3", 0, 5.9604645e-8f, 1e-14f},
        {"256^-1.5", 2048, 0.000244140625f, 1e-10f},
        {"256^0", 4096, 1.0f, 1e-6f},
        {"256^1.5", 6144, 4096.0f, 4096.0f * kRel},
        {"last entry 256^(3 - 6/8192)", 8191, 16709215.0f, 16709215.0f * kRel},
    };
    for (const CaseTable& c : puissance)
        EXPECT_NEAR(pw[c.index], c.expected, c.tolerance) << c.what;
    // ASSERT stops at the first entry that fails to grow, where EXPECT could print thousands of
    // lines.
    for (int64_t j = 1; j < kTaillePuissance; ++j)
        ASSERT_GT(pw[j], pw[j - 1]) << j;
}

TEST_F(TablesMoteur, SemitoneTableHoldsRatiosFromMinus36ToPlus71)
{
    const float* t = CQuorTestAccess::TableDemiTons(*q);
    const struct
    {
        int64_t semitones;
        float ratio;
    } cases[] = {{0, 1.0f}, {12, 2.0f}, {-12, 0.5f}, {-36, 0.125f}, {7, 1.4983071f}, {71, 60.407956f}};
    // Subtracting kDemiTonMin turns a signed semitone count into a table index.
    for (const auto& c : cases)
        EXPECT_NEAR(t[c.semitones - kDemiTonMin], c.ratio, c.ratio * kRel) << c.semitones;
}

TEST(TableMidi, KeyFrequenciesAreTruncatedToTwoDecimalsWithFourRoundedKeys)
{
    for (int64_t k = 0; k < 21; ++k)
        EXPECT_EQ(sTableMidi[k], 0.0f) << k;
    // Key 60 is 261.6256 Hz and is stored cut to 261.62. Keys 108, 110, 115 and 120 are the
    // rounded ones: 4186.009 is stored as 4186.01, where cutting would give 4186.00.
    const struct
    {
        int64_t key;
        float hz;
    } cases[] = {
        {21, 27.5f},     {60, 261.62f},   {69, 440.0f},    {71, 493.88f},   {127, 12543.85f},
        {108, 4186.01f}, {110, 4698.64f}, {115, 6271.93f}, {120, 8372.02f}, {81, 880.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sTableMidi[c.key], c.hz) << c.key;
    // The check starts at 22 because keys 0 to 20 all hold 0 and would fail a strict comparison.
    for (int64_t k = 22; k < 128; ++k)
        EXPECT_GT(sTableMidi[k], sTableMidi[k - 1]) << k;
    EXPECT_EQ(kFrequenceFixe, sTableMidi[60]);
}

TEST(Logistique, StartedAtOneTenthNeverReturnsZeroOrOne)
{
    // Zero is a fixed point of 4x(1 - x), and 1 maps onto it, so a sequence reaching either value
    // would stay at 0 for good.
    CLogistique g;
    g.Init(0.1, 0.9999999);
    for (int i = 0; i < 1000000; ++i)
    {
        const double x = g.Suivant();
        ASSERT_GT(x, 0.0) << i;
        ASSERT_LT(x, 1.0) << i;
    }
}

TEST(Logistique, ExactZeroAndOneAreReplaced)
{
    CLogistique g;
    g.Init(0.5, 1.0); // 4 * 0.5 * 0.5 = 1
    // The first call returns the successor of the seed, not the seed itself. The replacement also
    // lets the sequence go on: 0.999999 leads to about 4e-6.
    EXPECT_EQ(g.Suivant(), 0.999999);
    g.Init(1.0, 1.0); // 4 * 1 * 0 = 0
    EXPECT_EQ(g.Suivant(), 1e-6);
}

TEST_F(TablesMoteur, EngineGeneratorStartsAtOneTenth)
{
    EXPECT_EQ(CQuorTestAccess::Aleatoire(*q), 0.1);
}

TEST(AntiDenormal, FlushesTinyValuesAndKeepsOthers)
{
    // Half a step of the guard is about 3e-33, so 2e-33 rounds to 0 although it is a normal float,
    // and so does FLT_MIN.
    const struct
    {
        const char* what;
        float in;
        float out;
    } cases[] = {
        {"subnormal", 1e-39f, 0.0f},
        {"negative subnormal", -1e-39f, 0.0f},
        {"smallest normal", FLT_MIN, 0.0f},
        {"-1e-33", -1e-33f, 0.0f},
        {"2e-33", 2e-33f, 0.0f},
        {"half", 0.5f, 0.5f},
        {"minus a quarter", -0.25f, -0.25f},
        {"one", 1.0f, 1.0f},
        {"zero", 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        volatile float in = c.in; // keep the compiler from seeing the operand
        const float r = AntiDenormal(in);
        EXPECT_EQ(r, c.out) << c.what;
        EXPECT_NE(std::fpclassify(r), FP_SUBNORMAL) << c.what;
    }
    // Above the guard's resolution (steps of about 6e-33 around 1e-25) values survive.
    volatile float petit = 1e-20f;
    EXPECT_NEAR(AntiDenormal(petit), 1e-20f, 1e-26f);
    // Rounding to steps of 6e-33 can cost 0.3 % here, so the tolerance spans about three steps.
    volatile float trente = 1e-30f;
    EXPECT_NEAR(AntiDenormal(trente), 1e-30f, 2e-32f);
}

TEST(AntiDenormal, DecayingSmoothingNeverBecomesSubnormal)
{
    const double coefs[] = {0.02, 0.8, 3.0, 10.0};
    for (double ms : coefs)
    {
        float y = 1.0f;
        const float c = CoefLissage(ms, 44100.0);
        // With a time constant of 10 ms, 441 samples, an unguarded decay from 1 would enter the
        // subnormal range after about 38500 steps, well inside this loop.
        for (int i = 0; i < 2000000; ++i)
        {
            y = PasLissage(y, 0.0f, c);
            ASSERT_NE(std::fpclassify(y), FP_SUBNORMAL) << ms << " ms, step " << i;
        }
        EXPECT_LT(std::fabs(y), 1e-29f) << ms << " ms";
    }
}
