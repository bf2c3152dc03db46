// The amplifier bank and the expression stage driven directly: level glide, the 10^(3d)
// modulation gain, silence for a negative amplitude, the expression floor and the wah peak.
#include "SourceBloc.h"
#include "Allocations.h"
#include "ExpWha.h"
#include "Vca.h"
#include "Vecteur.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int64_t kB = 44;
constexpr int64_t kG = 9;
// A slot other than 0 exposes code that ignores the slot index.
constexpr int64_t kSlot = 11;
constexpr double kPi = 3.141592653589793;

using Source = enginetest::SourceBloc;
using enginetest::Nom;

// One amplifier bank at the engine's geometry: slot kSlot sounding, its audio input bound to a
// constant, its output taken.
struct Banc
{
    std::unique_ptr<CVca> v = std::make_unique<CVca>();
    // The same record serves all messages and keeps its old values, so a helper sets the slot and
    // its own field before sending.
    ParamVca p;
    Source audio;
    const float* out = nullptr;
    // Note-start flags indexed by slot, as many as p.slotCount.
    uint8_t departs[32] = {};

    // A constructor cannot use ASSERT, which returns, so a failed Init is reported with EXPECT and
    // construction goes on. Passing chgtFreq as false leaves out the rate change, and level
    // changes then take effect without a glide.
    explicit Banc(float fs = 44100.0f, float entree = 0.5f, bool chgtFreq = true) : audio(entree)
    {
        p.slotCount = 32;
        p.blockLength = kB;
        p.guardLength = kG;
        EXPECT_EQ(v->Init(&p, CVca::kIdBanque, 44100), 0);
        if (chgtFreq)
            v->ChgtFreq(fs);
        v->SetAdrBufferInput(CVca::kEntreeAudio, &audio.desc, kSlot);
        // Taking the output also registers a user of the slot. Without one the bank counts as off
        // and does not render.
        out = v->GetAdrOutput(2, kSlot)->data;
        Etat(kEtatSonne);
    }
    void Etat(int64_t e)
    {
        p.slot = kSlot;
        p.slotState = e;
        v->Parametrage(&p, CVca::kCodeEtat);
    }
    void Niveau(float n)
    {
        p.slot = kSlot;
        p.level = n;
        v->Parametrage(&p, CVca::kCodeNiveau);
    }
    // One block; `depart` raises the slot's note-start flag for it.
    std::vector<float> Rend(bool depart = false)
    {
        // The flag is lowered again after the block. Left up, it would make later blocks jump to
        // their gain, and no glide could be measured.
        departs[kSlot] = depart ? 1 : 0;
        v->GestionVca(departs);
        departs[kSlot] = 0;
        // Returns a copy, because the next block overwrites the memory behind out.
        return std::vector<float>(out, out + kB);
    }
    // Callers write Rend(int64_t{200}): a plain int converts equally well to bool and to int64_t,
    // so Rend(200) would be ambiguous.
    void Rend(int64_t blocs)
    {
        for (int64_t b = 0; b < blocs; ++b)
            v->GestionVca(departs);
    }
};
} // namespace

// --- The modulation gain 10^(3d), d the sum of the modulation inputs.

namespace
{
struct CaseModulation
{
    const char* what;
    int64_t kind;                          // 0: nothing bound
    std::vector<float> valeurs;            // one source each (several: cords of kind 3)
    float quantite5, quantite7, quantite8; // message values of codes 104 and 103
    // Expected factor 10^(3d) on the audio input, once the glide has settled.
    float gain;
};

// The rows yielding 10 reach d = 1/3 by different routes: 1/6 + 1/6 for two cords, 1 * (4/3) / 4
// for amount 5, and 2/3 * 0.5 for amount 7. The amount-8 row gives d = -0.5 * 2/3 = -1/3, hence
// 0.1.
const CaseModulation kCasModulation[] = {
    {"no modulation multiplies by 1", 0, {}, 0, 0, 0, 1.0f},
    {"direct input 1/3 multiplies by 10", CVca::kEntreeGainDirect, {1.0f / 3.0f}, 0, 0, 0, 10.0f},
    {"direct input -1 multiplies by 0.001", CVca::kEntreeGainDirect, {-1.0f}, 0, 0, 0, 0.001f},
    {"gain cords add", CVca::kEntreeGains, {1.0f / 6.0f, 1.0f / 6.0f}, 0, 0, 0, 10.0f},
    {"amount-5 input counts a quarter of its message",
     CVca::kEntreeQuantite5,
     {1.0f},
     4.0f / 3.0f,
     0,
     0,
     10.0f},
    {"amount-7 input times amount 7", CVca::kEntreeQuantite7, {2.0f / 3.0f}, 0, 0.5f, 0, 10.0f},
    {"amount-8 input times amount 8", CVca::kEntreeQuantite8, {-0.5f}, 0, 0, 2.0f / 3.0f, 0.1f},
    {"amount 7 without a source adds nothing", 0, {}, 0, 5.0f, 0, 1.0f},
};

class VcaModulation : public ::testing::TestWithParam<CaseModulation>
{
};
} // namespace

TEST_P(VcaModulation, SettledGainIsTenToTheThreeD)
{
    const CaseModulation& c = GetParam();
    Banc b;
    // Held by pointer so that the address of a source's desc stays fixed while the vector grows.
    std::vector<std::unique_ptr<Source>> sources;
    for (size_t i = 0; i < c.valeurs.size(); ++i)
    {
        sources.push_back(std::make_unique<Source>(c.valeurs[i]));
        // The last argument numbers the cord, so the second gain cord gets its own place beside
        // the first and the two values add.
        ASSERT_EQ(b.v->SetAdrModulation(c.kind, &sources.back()->desc, kSlot, static_cast<int64_t>(i)), 0);
    }
    b.p.amount5 = c.quantite5;
    b.v->Parametrage(&b.p, CVca::kCodeQuantite5);
    b.p.slot = kSlot;
    b.p.amount7 = c.quantite7;
    b.p.amount8 = c.quantite8;
    b.v->Parametrage(&b.p, CVca::kCodeQuantites);
    b.Rend(true);
    // 200 blocks are 8800 samples, about 40 time constants of 5 ms, so a change the note start did
    // not take over has settled too.
    b.Rend(int64_t{200});
    const std::vector<float> y = b.Rend();
    // Dividing by the expected value makes the tolerance relative, equally strict for a gain of
    // 0.001 and of 10.
    for (float s : y)
        ASSERT_NEAR(s / (0.5f * c.gain), 1.0f, 1e-5f) << c.what;
}

// Test names must be unique and free of spaces and punctuation, so the description goes through
// Nom first.
INSTANTIATE_TEST_SUITE_P(Vca, VcaModulation, ::testing::ValuesIn(kCasModulation),
                         [](const auto& info) { return Nom(info.param.what); });

TEST(VcaGain, NoteStartJumpsToTheGainOtherwiseItGlidesWithFiveMilliseconds)
{
    for (const float fs : {44100.0f, 96000.0f})
    {
        Source d(1.0f / 3.0f);
        Banc saute(fs), glisse(fs);
        for (Banc* b : {&saute, &glisse})
            b->v->SetAdrModulation(CVca::kEntreeGainDirect, &d.desc, kSlot, 0);
        // The input 0.5 times 10^(3 * 1/3) = 10 gives 5.
        EXPECT_NEAR(saute.Rend(true)[0], 5.0f, 1e-4f) << "the first sample already has the gain";

        // From the gain after Init (0) toward 10: 63 % after 5 ms.
        std::vector<float> y;
        for (int64_t i = 0; i < static_cast<int64_t>(0.02f * fs / kB); ++i)
        {
            const std::vector<float> bloc = glisse.Rend();
            y.insert(y.end(), bloc.begin(), bloc.end());
        }
        const size_t n5 = static_cast<size_t>(std::lround(0.005 * fs));
        // The first sample already contains one step of the glide, so n5 steps are reached at
        // index n5 - 1. At 96 kHz that is 480 steps, index 479.
        EXPECT_NEAR(y[n5 - 1] / 5.0f, 1.0 - std::exp(-1.0), 0.003) << fs;
        // One step of a 5 ms glide toward 5 is about 0.023 at 44.1 kHz. A value near 5 would mean
        // a jump without a note start.
        EXPECT_LT(y[0], 0.1f) << fs;
    }
}

TEST(VcaGain, ExtremeOrNonFiniteModulationKeepsTheOutputFinite)
{
    // An input of 12 asks for 1e36, still within float range, while 50 asks for 1e150, which is
    // not. The non-finite values must not reach the output either.
    for (const float d : {50.0f, -50.0f, 12.0f, INFINITY, -INFINITY, NAN})
    {
        Banc b;
        Source s(d);
        b.v->SetAdrModulation(CVca::kEntreeGainDirect, &s.desc, kSlot, 0);
        b.Rend(true);
        // The further blocks show whether a bad value stays in the smoothed gain, where a NaN
        // would never decay.
        b.Rend(int64_t{50});
        for (float v : b.Rend())
            ASSERT_TRUE(std::isfinite(v)) << d;
    }
}

// --- Amplitude and level.

TEST(VcaAmplitude, NegativeAmplitudeSilencesTheSampleInsteadOfInvertingIt)
{
    // With a negative input, an amplitude that was merely multiplied in would give a positive
    // sample, so an inversion is easy to see.
    Banc b(44100.0f, -0.8f);
    Source amplitude;
    // Seven values shift against groups of two, four or eight samples, so a value does not keep
    // the same place in a group. -0.0001 tests the threshold just below zero.
    const float motif[] = {0.5f, -0.1f, 1.0f, -1.0f, 0.0f, 0.25f, -0.0001f};
    for (int64_t k = 0; k < kB; ++k)
        amplitude.desc.data[k] = motif[k % 7];
    b.v->SetAdrModulation(CVca::kEntreeAmplitude, &amplitude.desc, kSlot, 0);
    const std::vector<float> y = b.Rend(true);
    for (int64_t k = 0; k < kB; ++k)
    {
        const float a = motif[k % 7];
        // An amplitude of 0 gives -0.0 here, which compares equal to 0.
        ASSERT_FLOAT_EQ(y[k], a < 0.0f ? 0.0f : a * -0.8f) << "sample " << k;
    }
}

TEST(VcaNiveau, LevelGlidesOncePerBlockWithFiveMilliseconds)
{
    for (const float fs : {44100.0f, 48000.0f, 96000.0f})
    {
        Banc b(fs, 1.0f);
        // The note start comes before the level change, so the glide measured below runs from 1 to
        // 0.5 with the modulation gain already at 1.
        b.Rend(true);
        b.Niveau(0.5f);
        std::vector<std::vector<float>> blocs;
        for (int64_t i = 0; i < 40; ++i)
            blocs.push_back(b.Rend());
        for (const int64_t n : {1, 5, 20})
        {
            // The level moves once per block by the factor exp(-44 / (0.005 fs)). At 44.1 kHz that
            // is 0.819, so the first block after the change holds 0.5 + 0.5 * 0.819 = 0.910.
            const double attendu = 0.5 + 0.5 * std::exp(-static_cast<double>(n * kB) / (0.005 * fs));
            EXPECT_NEAR(blocs[n - 1][0], attendu, 1e-4) << fs << " Hz, block " << n;
            EXPECT_EQ(blocs[n - 1][0], blocs[n - 1][kB - 1]) << "one level per block";
        }
    }
}

TEST(VcaNiveau, BeforeTheFirstRateChangeTheLevelFollowsAtOnce)
{
    Banc b(44100.0f, 1.0f, false);
    b.Rend(true);
    b.Niveau(0.25f);
    // Compared exactly: without a rate change the new level applies in full from the next block,
    // although Init was already given 44100.
    EXPECT_EQ(b.Rend()[0], 0.25f);
}

TEST(VcaNiveau, LevelStepToZeroEndsAtExactlyZeroWithoutDenormals)
{
    Banc b(44100.0f, 1.0f);
    b.Rend(true);
    b.Niveau(0.0f);
    bool zero = false;
    // A pure exponential would enter the subnormal range after about 440 blocks, so 2000 leave
    // ample time, and the level has to be set to 0 before it gets there. The loop ends at the
    // first silent block.
    for (int64_t i = 0; i < 2000 && !zero; ++i)
    {
        const std::vector<float> y = b.Rend();
        for (float v : y)
            ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL) << "block " << i;
        zero = y[0] == 0.0f;
    }
    EXPECT_TRUE(zero);
    // The stored level must be 0 as well, not just the product heard at the output.
    EXPECT_EQ(b.v->GetNiveau(kSlot), 0.0f);
}

TEST(VcaNiveau, NonFiniteLevelIsIgnored)
{
    Banc b(44100.0f, 1.0f);
    b.Rend(true);
    b.Niveau(0.5f);
    // The target stays at the last finite level, 0.5, and the glide goes on toward it.
    b.Niveau(NAN);
    b.Niveau(INFINITY);
    b.Rend(int64_t{100});
    EXPECT_NEAR(b.Rend()[0], 0.5f, 1e-6f);
}

// --- Activity and clearing.

TEST(VcaEtat, BankRendersOnlyWithInputsAndUsersAndClearsOnceWhenStopped)
{
    Banc b(44100.0f, 1.0f);
    b.Rend(true);
    ASSERT_GT(b.out[0], 0.0f);
    b.v->LibereAdrOutput(2, kSlot);
    EXPECT_EQ(b.v->OnOff(), 0);
    // The release itself leaves the clearing to the next render call.
    b.Rend(int64_t{1});
    // Starts at -kG because the guard samples in front of the block must be cleared too.
    for (int64_t k = -kG; k < kB; ++k)
        ASSERT_EQ(b.out[k], 0.0f) << k;
    // Writes a mark into the bank's own block. A bank that cleared on every call while stopped
    // would erase it.
    const_cast<float*>(b.out)[2] = 4.0f;
    b.Rend(int64_t{1});
    EXPECT_EQ(b.out[2], 4.0f) << "cleared once";

    b.v->GetAdrOutput(2, kSlot);
    EXPECT_EQ(b.v->OnOff(), 1);
    // The output has a user again here, so the missing input alone turns the bank off.
    b.v->LibereAdrInput(CVca::kEntreeAudio, kSlot);
    EXPECT_EQ(b.v->OnOff(), 0) << "no input left";
}

TEST(VcaEtat, SilentSlotIsClearedAndSkippedAndAnUnboundInputGivesZeros)
{
    Banc b(44100.0f, 1.0f);
    b.Rend(true);
    b.Etat(kEtatMuet);
    // No block has been rendered since the state message, so the message itself must clear the
    // slot, guard samples included.
    for (int64_t k = -kG; k < kB; ++k)
        ASSERT_EQ(b.out[k], 0.0f) << k;
    b.Rend(int64_t{1});
    EXPECT_EQ(b.out[0], 0.0f);

    Banc c(44100.0f, 1.0f);
    Source autre(1.0f);
    c.v->SetAdrBufferInput(CVca::kEntreeAudio, &autre.desc, 3); // keeps the bank active
    c.v->LibereAdrInput(CVca::kEntreeAudio, kSlot);
    // Slot kSlot still sounds and its output is still taken, so the bank runs it and must write
    // zeros rather than read a missing input.
    const std::vector<float> y = c.Rend(true);
    for (float v : y)
        ASSERT_EQ(v, 0.0f);
}

// A slot whose gain follows another slot's output of the bank reads that slot's new block, as
// when every slot runs on its own, also when the cord is bound after blocks that ran side by side.
TEST(VcaEtat, SlotReadingAnotherSlotOfItsBankSeesItsNewBlockOnceTheCordIsBound)
{
    constexpr int64_t kLecteur = kSlot + 2;
    const auto rend = [](int largeur)
    {
        // The forced width is a global setting. It is set before the bank is built and put back to
        // 0 before returning, so later tests do not inherit it.
        LargeurVecteursImposee() = largeur;
        Banc b(44100.0f, 0.25f);
        b.v->SetAdrBufferInput(CVca::kEntreeAudio, &b.audio.desc, kLecteur);
        const float* lu = b.v->GetAdrOutput(2, kLecteur)->data;
        b.p.slot = kLecteur;
        b.p.slotState = kEtatSonne;
        b.v->Parametrage(&b.p, CVca::kCodeEtat);
        std::vector<float> y;
        for (int64_t bloc = 0; bloc < 6; ++bloc)
        {
            // Two blocks are rendered with independent slots first, so a grouping chosen then has
            // to be given up once the reader depends on the other slot.
            if (bloc == 2)
                b.v->SetAdrModulation(CVca::kEntreeGainDirect, b.v->GetAdrOutput(2, kSlot), kLecteur, 0);
            b.Niveau(bloc % 2 == 0 ? 1.0f : 0.25f); // the source slot's block changes every block
            b.Rend(int64_t{1});
            y.insert(y.end(), lu, lu + kB);
        }
        LargeurVecteursImposee() = 0;
        return y;
    };
    const std::vector<float> seul = rend(1);
    // Makes sure the reader's output really changes over time. If it were constant, a block read
    // one step late would go unnoticed and the comparisons below would prove nothing.
    EXPECT_NE(seul[5 * kB], seul[3 * kB]);
    // Compared exactly, so rendering side by side must give the same floats as rendering slot by
    // slot.
    EXPECT_EQ(rend(0), seul);
    EXPECT_EQ(rend(4), seul);
}

TEST(VcaEtat, RenderAllocatesNothing)
{
    Banc b(48000.0f, 0.3f);
    Source amplitude(0.7f), mod(0.1f);
    b.v->SetAdrModulation(CVca::kEntreeAmplitude, &amplitude.desc, kSlot, 0);
    b.v->SetAdrModulation(CVca::kEntreeGains, &mod.desc, kSlot, 4);
    b.v->SetAdrModulation(CVca::kEntreeGainDirect, &mod.desc, kSlot, 5);
    b.Rend(true);
    // Counted after the first block, so setup is left out. The overload taking a block count
    // returns no vector, which would itself allocate and spoil the count.
    const int64_t avant = allocations::Total();
    b.Rend(int64_t{200});
    EXPECT_EQ(allocations::Total(), avant);
}

// --- Expression stage.

namespace
{
std::vector<float> SinusBloc(double f, double fs, int64_t n0, int64_t n, double a)
{
    std::vector<float> v(static_cast<size_t>(n));
    // The phase comes from the absolute sample number n0 + k, so consecutive blocks join without a
    // jump.
    for (int64_t k = 0; k < n; ++k)
        v[static_cast<size_t>(k)] =
            static_cast<float>(a * std::sin(2.0 * kPi * f * static_cast<double>(n0 + k) / fs));
    return v;
}

// Gain of a sine through the stage, blocks processed in place as the engine does, measured over
// the second half of 0.5 s.
double GainSinus(CExpWha& e, long mode, float v, double f, double fs, int64_t slot = kSlot)
{
    // At 44.1 kHz this makes 501 blocks, measured from block 250 on, after the filter's start-up
    // has died away. The stage keeps its state afterwards, so a second call on the same object
    // continues from it.
    const int64_t blocs = static_cast<int64_t>(0.5 * fs / kB);
    double eIn = 0.0, eOut = 0.0;
    for (int64_t b = 0; b < blocs; ++b)
    {
        std::vector<float> x = SinusBloc(f, fs, b * kB, kB, 0.1);
        // Kept because the stage overwrites x in place.
        const std::vector<float> in = x;
        e.Traitement(mode, slot, x.data(), x.data(), kB, v);
        if (b >= blocs / 2)
            for (int64_t k = 0; k < kB; ++k)
            {
                eIn += static_cast<double>(in[k]) * in[k];
                eOut += static_cast<double>(x[k]) * x[k];
            }
    }
    // The root of the energy ratio is the amplitude ratio. Both sums cover the same samples.
    return std::sqrt(eOut / eIn);
}
} // namespace

TEST(Expression, GainSpansFromAFloorOfMinus36DecibelsToUnity)
{
    const struct
    {
        float v;
        float gain;
    } cas[] = {{0.0f, 0.015845f},
               {0.25f, 0.984151f * 0.25f + 0.015845f},
               {0.5f, 0.984151f * 0.5f + 0.015845f},
               {1.0f, 1.0f}};
    for (const auto& c : cas)
    {
        CExpWha e;
        ASSERT_EQ(e.Init(44100), 0);
        std::vector<float> x(kB, 0.4f);
        e.Traitement(CExpWha::kModeExpression, kSlot, x.data(), x.data(), kB, c.v);
        // The first block lets the gain glide to its target. The input is then filled again, since
        // the stage worked in place, and the second block is measured.
        x.assign(kB, 0.4f);
        e.Traitement(CExpWha::kModeExpression, kSlot, x.data(), x.data(), kB, c.v);
        for (float s : x)
            ASSERT_FLOAT_EQ(s, 0.4f * c.gain) << c.v;
    }
    EXPECT_NEAR(20.0 * std::log10(0.015845), -36.0, 0.01);
}

TEST(Expression, UnityPassesTheSignalUnchangedEvenIntoAnotherBlock)
{
    CExpWha e;
    ASSERT_EQ(e.Init(48000), 0);
    const std::vector<float> in = SinusBloc(440.0, 48000.0, 0, kB, 0.7);
    // Filled with -5 so that a sample the stage did not write would show.
    std::vector<float> out(kB, -5.0f);
    e.Traitement(CExpWha::kModeExpression, kSlot, in.data(), out.data(), kB, 1.0f);
    // Exact equality requires a fresh stage to start at unity, with no glide in the first samples.
    EXPECT_EQ(out, in);
}

TEST(Expression, GainFollowsTheControlWithinAFewSamples)
{
    for (const float fs : {22050.0f, 44100.0f, 192000.0f})
    {
        CExpWha e;
        ASSERT_EQ(e.Init(static_cast<long>(fs)), 0);
        // With a constant input of 1 the output is the gain itself.
        std::vector<float> x(kB, 1.0f);
        e.Traitement(CExpWha::kModeExpression, kSlot, x.data(), x.data(), kB, 0.0f);
        EXPECT_GT(x[0], 0.015845f) << "glides, does not jump";
        EXPECT_NEAR(x[8], 0.015845f, 0.01f * 0.015845f) << fs;
        for (float s : x)
            ASSERT_NE(std::fpclassify(s), FP_SUBNORMAL);
        // GetGain is 0 while the output rests at 0.015845, so it reads the gliding part before the
        // floor is added.
        EXPECT_EQ(e.GetGain(), 0.0f) << "a gain below 1e-8 ends at 0";
    }
}

// --- Wah: a peaking filter, centre 250 * 8^v Hz, gain 10^((6v + 30)/20), Q v + 2, output x 0.063.

TEST(Wah, GainAtTheCentreIsThePeakTimesPoint063)
{
    const struct
    {
        float v;
    } cas[] = {{0.25f}, {0.5f}, {1.0f}};
    for (const float fs : {44100.0f, 96000.0f})
        for (const auto& c : cas)
        {
            CExpWha e;
            ASSERT_EQ(e.Init(static_cast<long>(fs)), 0);
            // For v = 0.5 the centre is 707.1 Hz and the peak 10^(33/20) = 44.67, so the expected
            // gain is 44.67 * 0.063 = 2.81.
            const double centre = 250.0 * std::pow(8.0, c.v);
            const double pic = std::pow(10.0, (6.0 * c.v + 30.0) / 20.0);
            EXPECT_NEAR(GainSinus(e, CExpWha::kModeWha, c.v, centre, fs) / (pic * 0.063), 1.0, 0.01)
                << fs << " Hz, v " << c.v;
            // Off the centre the gain is lower on both sides.
            CExpWha bas, haut;
            // Fresh stages, so that ringing from the measurement at the centre does not count
            // here.
            bas.Init(static_cast<long>(fs));
            haut.Init(static_cast<long>(fs));
            EXPECT_LT(GainSinus(bas, CExpWha::kModeWha, c.v, centre / 2.0, fs), 0.6 * pic * 0.063);
            EXPECT_LT(GainSinus(haut, CExpWha::kModeWha, c.v, centre * 2.0, fs), 0.6 * pic * 0.063);
        }
}

TEST(Wah, ConstantPassesAtPoint063)
{
    CExpWha e;
    ASSERT_EQ(e.Init(44100), 0);
    std::vector<float> x;
    for (int64_t b = 0; b < 400; ++b)
    {
        x.assign(kB, 0.5f);
        e.Traitement(CExpWha::kModeWha, kSlot, x.data(), x.data(), kB, 0.5f);
    }
    // A peaking filter leaves a constant unchanged, so the output factor 0.063 is what remains.
    EXPECT_NEAR(x[kB - 1], 0.063f * 0.5f, 1e-5f);
}

TEST(Wah, AtZeroAfterInitItPassesAtPoint063AndLaterKeepsTheLastBand)
{
    const float fs = 44100.0f;
    CExpWha e;
    ASSERT_EQ(e.Init(44100), 0);
    // No band has been set yet, so even the frequency that is the centre for v = 0.5 passes
    // without a peak.
    EXPECT_NEAR(GainSinus(e, CExpWha::kModeWha, 0.0f, 707.1, fs), 0.063, 1e-4);
    // Run for its effect on the stage: it sets the band for v = 0.5. The measured gain is not
    // needed.
    GainSinus(e, CExpWha::kModeWha, 0.5f, 707.1, fs);
    EXPECT_NEAR(GainSinus(e, CExpWha::kModeWha, 0.0f, 707.1, fs) / (std::pow(10.0, 33.0 / 20.0) * 0.063), 1.0,
                0.01)
        << "v back at 0 keeps the band of v = 0.5";
}

TEST(Wah, ModeTwoFiltersTheExpressionsResultOtherModesDoNothing)
{
    const float fs = 48000.0f;
    CExpWha e;
    ASSERT_EQ(e.Init(48000), 0);
    // Peak 44.67 times 0.063 times the expression gain 0.508 gives about 1.43.
    const double attendu = std::pow(10.0, 33.0 / 20.0) * 0.063 * (0.984151 * 0.5 + 0.015845);
    EXPECT_NEAR(GainSinus(e, CExpWha::kModeExpressionWha, 0.5f, 250.0 * std::sqrt(8.0), fs) / attendu, 1.0,
                0.01);

    CExpWha f;
    ASSERT_EQ(f.Init(48000), 0);
    EXPECT_NEAR(GainSinus(f, CExpWha::kModeExpression, 0.5f, 707.1, fs), 0.984151 * 0.5 + 0.015845, 1e-5);

    // Into a separate output block the wah still filters the expression's result.
    CExpWha place, separe;
    ASSERT_EQ(place.Init(48000), 0);
    ASSERT_EQ(separe.Init(48000), 0);
    for (int64_t b = 0; b < 20; ++b)
    {
        std::vector<float> x = SinusBloc(600.0, fs, b * kB, kB, 0.3);
        const std::vector<float> in = x;
        std::vector<float> out(kB, 0.0f);
        place.Traitement(CExpWha::kModeExpressionWha, kSlot, x.data(), x.data(), kB, 0.3f);
        // With separate blocks the wah has to read the expression's output, not in. Filtering in
        // directly would lose the expression gain and differ from the in-place result.
        separe.Traitement(CExpWha::kModeExpressionWha, kSlot, in.data(), out.data(), kB, 0.3f);
        ASSERT_EQ(out, x) << "block " << b;
    }

    for (const long mode : {-1L, 3L, 7L})
    {
        std::vector<float> x(kB, 0.3f);
        // This stage has already filtered a sine, so its memory is not empty, and an unknown mode
        // must still leave the block untouched.
        e.Traitement(mode, kSlot, x.data(), x.data(), kB, 0.5f);
        for (float s : x)
            ASSERT_EQ(s, 0.3f) << mode;
    }
}

TEST(Wah, EachSlotKeepsItsOwnMemory)
{
    const float fs = 44100.0f;
    CExpWha seul, deux;
    ASSERT_EQ(seul.Init(44100), 0);
    ASSERT_EQ(deux.Init(44100), 0);
    for (int64_t b = 0; b < 200; ++b)
    {
        std::vector<float> a = SinusBloc(700.0, fs, b * kB, kB, 0.2);
        std::vector<float> a2 = a;
        std::vector<float> silence(kB, 0.0f);
        seul.Traitement(CExpWha::kModeWha, 1, a.data(), a.data(), kB, 0.5f);
        deux.Traitement(CExpWha::kModeWha, 1, a2.data(), a2.data(), kB, 0.5f);
        // Silence in slot 2 runs between the blocks of slot 1. Shared memory would let slot 1 ring
        // into the silence and disturb its own next block.
        deux.Traitement(CExpWha::kModeWha, 2, silence.data(), silence.data(), kB, 0.5f);
        ASSERT_EQ(a, a2) << "block " << b;
        for (float s : silence)
            ASSERT_EQ(s, 0.0f) << "block " << b;
    }
}

TEST(Wah, OutOfRangeControlOrRateStaysFinite)
{
    for (const float fs : {22050.0f, 44100.0f, 96000.0f, 192000.0f})
        for (const float v : {-5.0f, -2.0f, 0.0f, 1.0f, 2.0f, 1e9f, INFINITY, NAN})
        {
            CExpWha e;
            ASSERT_EQ(e.Init(static_cast<long>(fs)), 0);
            for (int64_t b = 0; b < 50; ++b)
            {
                std::vector<float> x = SinusBloc(1000.0, fs, b * kB, kB, 1.0);
                e.Traitement(CExpWha::kModeExpressionWha, kSlot, x.data(), x.data(), kB, v);
                // At v = 1 the nominal peak is 10^(36/20) * 0.063, about 3.98, for a sine of
                // amplitude 1. The bound of 10 leaves room for that and catches an output that
                // grows from block to block.
                for (float s : x)
                    ASSERT_TRUE(std::isfinite(s) && std::fabs(s) < 10.0f) << fs << " Hz, v " << v;
            }
        }
}
