// The voice mixer driven directly: gain glide, cords and limits, chained channels, clearing.
#include "SourceBloc.h"
#include "Allocations.h"
#include "SuperMixe.h"
#include "Vecteur.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// kB and kG repeat the values of kBlocSource and kGardeSource. Banc gives these to the mixer while
// its inputs are built from the header's pair, so the two pairs must change together.
constexpr int64_t kB = 44;
constexpr int64_t kG = 9;
constexpr int64_t kSlot = 6;
constexpr int64_t kCanaux = CSuperMixe::kNbrCanaux;

using Source = enginetest::SourceBloc;
using enginetest::Nom;

// A mixer at the engine's geometry with one sounding slot.
struct Banc
{
    std::unique_ptr<CSuperMixe> m = std::make_unique<CSuperMixe>();
    ParamSuperMixe p;
    // One input per channel, shared by the slots: calling Canal on the same channel for a second
    // slot rewrites the constant the first slot reads.
    Source entree[kCanaux];

    // The same p serves Init and later Parametrage calls, so a field keeps its last value until a
    // helper writes it again. Init answers 0 on success. The slot is set sounding last because a
    // silent slot is skipped when rendering.
    explicit Banc(float fs = 44100.0f)
    {
        p.slotCount = 32;
        p.blockLength = kB;
        p.guardLength = kG;
        EXPECT_EQ(m->Init(&p, CSuperMixe::kIdBanque, 44100), 0);
        m->ChgtFreq(fs);
        Etat(kEtatSonne);
    }
    void Etat(int64_t e, int64_t slot = kSlot)
    {
        p.slot = slot;
        p.slotState = e;
        m->Parametrage(&p, CSuperMixe::kCodeEtat);
    }
    void Gain(int64_t canal, float g, int64_t slot = kSlot)
    {
        p.slot = slot;
        p.channel = canal;
        p.gain = g;
        m->Parametrage(&p, CSuperMixe::kCodeGain);
    }
    // No slot is written here: the mode belongs to the channel, as GetMode's single argument
    // shows.
    void Mode(int64_t canal, int64_t mode)
    {
        p.channel = canal;
        p.mode = mode;
        m->Parametrage(&p, CSuperMixe::kCodeMode);
    }
    // Binds channel c's input to a constant and takes its output (one user).
    const float* Canal(int64_t c, float v, int64_t slot = kSlot)
    {
        entree[c].Pose(v);
        m->SetAdrBufferInput(c, &entree[c].desc, slot);
        // GetAdrOutput counts one more user of the output and LibereAdrOutput takes one away. The
        // tests go on reading through this pointer after a release to see what the mixer left in
        // the buffer.
        return m->GetAdrOutput(c, slot)->data;
    }
    void Rend(int64_t blocs)
    {
        for (int64_t b = 0; b < blocs; ++b)
            m->GestionSuperMixe();
    }
};
} // namespace

// --- Gains: a 30 ms glide toward gain + a quarter of the cords, held inside 0..1 or the level sent.

TEST(MixeGain, StepFromZeroToOneGlidesWithThirtyMilliseconds)
{
    for (const float fs : {44100.0f, 48000.0f, 96000.0f})
    {
        Banc b(fs);
        const float* out = b.Canal(0, 1.0f);
        b.Gain(0, 0.0f);
        // 0.6 s is twenty time constants of 30 ms, 601 blocks at 44.1 kHz. The exact comparison
        // with 0 that follows holds because the glide ends on its target instead of creeping
        // toward it.
        b.Rend(static_cast<int64_t>(0.6f * fs / kB)); // settled at 0
        ASSERT_EQ(out[kB - 1], 0.0f);
        b.Gain(0, 1.0f);
        std::vector<float> y;
        for (int64_t i = 0; i < static_cast<int64_t>(0.2f * fs / kB); ++i)
        {
            b.Rend(1);
            y.insert(y.end(), out, out + kB);
        }
        // With an input of 1 the output is the gain itself, so an exponential glide must read 1 -
        // 1/e = 0.632 after one time constant and 0.950 after three.
        const struct
        {
            double ms, attendu;
        } points[] = {{30.0, 1.0 - std::exp(-1.0)}, {90.0, 1.0 - std::exp(-3.0)}};
        for (const auto& pt : points)
        {
            // 30 ms at 44.1 kHz is 1323 samples, so the value is read at index 1322, once that
            // many samples have glided.
            const size_t n = static_cast<size_t>(std::lround(pt.ms * fs / 1000.0));
            EXPECT_NEAR(y[n - 1], pt.attendu, 0.003) << fs << " Hz, " << pt.ms << " ms";
        }
    }
}

namespace
{
struct CaseCible
{
    const char* what;
    float gain;
    std::vector<float> cordons;
    float attendu; // gain heard once settled
};

// The upper limit is the larger of 1 and the gain sent, itself capped at 2.56. Gain 0.9 with a
// cord at 1 gives 0.9 + 0.25 = 1.15, held at 1; gain 2 with the same cord gives 2.25, held at 2;
// gain 2 with a cord at -1 gives 1.75, which passes unchanged.
const CaseCible kCasCible[] = {
    {"gain alone", 0.7f, {}, 0.7f},
    {"gain 0.5 and a cord at 1", 0.5f, {1.0f}, 0.75f},
    {"two cords add", 0.2f, {0.4f, 0.4f}, 0.4f},
    {"six cords add", 0.0f, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, 0.15f},
    {"gain 0.9 and a cord at 1 is held at unity", 0.9f, {1.0f}, 1.0f},
    {"a negative sum is held at 0", 0.5f, {-4.0f}, 0.0f},
    {"sine level 2.56 is heard at 2.56", 2.56f, {}, 2.56f},
    {"a cord does not lift a level above unity further", 2.0f, {1.0f}, 2.0f},
    {"a cord lowers a level above unity", 2.0f, {-1.0f}, 1.75f},
    {"a level beyond full scale is held at 2.56", 5.0f, {}, 2.56f},
    {"a negative level is held at 0", -1.0f, {}, 0.0f},
};

class MixeCible : public ::testing::TestWithParam<CaseCible>
{
};
} // namespace

TEST_P(MixeCible, SettledOutputIsTheInputTimesTheHeldTarget)
{
    const CaseCible& c = GetParam();
    for (const float fs : {44100.0f, 192000.0f})
    {
        Banc b(fs);
        const float* out = b.Canal(0, 0.8f);
        // The mixer is given the address of each source's descriptor. Separate allocations keep
        // those addresses fixed when the vector grows.
        std::vector<std::unique_ptr<Source>> sources;
        for (size_t i = 0; i < c.cordons.size(); ++i)
        {
            sources.push_back(std::make_unique<Source>(c.cordons[i]));
            ASSERT_EQ(b.m->SetAdrBufferModulation(0, &sources.back()->desc, kSlot, static_cast<int64_t>(i)),
                      0);
        }
        b.Gain(0, c.gain);
        b.Rend(static_cast<int64_t>(fs / kB)); // 1 s
        // Settled means exactly at the target, at any rate and above unity too.
        EXPECT_FLOAT_EQ(b.m->GetGainApplique(0, kSlot), c.attendu) << c.what << ", " << fs << " Hz";
        for (int64_t k = 0; k < kB; ++k)
            ASSERT_NEAR(out[k], 0.8f * c.attendu, 1e-6f) << c.what << ", " << fs << " Hz, sample " << k;
    }
}

// Test names accept only letters, digits and underscores, and must differ within the suite, so two
// descriptions must not become the same once Nom has replaced their other characters.
INSTANTIATE_TEST_SUITE_P(Mixe, MixeCible, ::testing::ValuesIn(kCasCible),
                         [](const auto& info) { return Nom(info.param.what); });

TEST(MixeGain, SineLevelShownIsTheLevelHeard)
{
    // The sine stage: channel 1 chained into channel 0, its level sent up to 2.56 (+8.2 dB).
    const struct
    {
        float niveau;
    } niveaux[] = {{0.61f}, {1.0f}, {1.54f}, {2.22f}, {2.56f}};
    for (const auto& n : niveaux)
    {
        Banc b;
        // Channel 0 gets a silent input, so its output holds just what channel 1 adds, and its
        // user keeps the chain running. Dividing by channel 1's input of 0.25 leaves the level:
        // 2.22 gives 0.555 / 0.25, or 6.93 dB.
        const float* out = b.Canal(0, 0.0f);
        b.Mode(1, 1);
        b.entree[1].Pose(0.25f);
        b.m->SetAdrBufferInput(1, &b.entree[1].desc, kSlot);
        b.Gain(1, n.niveau);
        b.Rend(1000);
        const double db = 20.0 * std::log10(out[kB - 1] / 0.25);
        EXPECT_NEAR(db, 20.0 * std::log10(n.niveau), 0.01) << n.niveau;
    }
}

TEST(MixeGain, NonFiniteGainIsIgnored)
{
    Banc b;
    const float* out = b.Canal(0, 1.0f);
    b.Gain(0, 0.5f);
    b.Gain(0, NAN);
    b.Gain(0, INFINITY);
    b.Rend(1000);
    EXPECT_NEAR(out[0], 0.5f, 1e-5f);
    // The NaN cord pulls the gain toward 0 for three blocks. Coming back to 0.5 once it is
    // released shows that no NaN stayed in the glide's state, where it would have lasted for good.
    Source nan(NAN);
    b.m->SetAdrBufferModulation(0, &nan.desc, kSlot, 3);
    b.Rend(3);
    for (int64_t k = 0; k < kB; ++k)
        ASSERT_TRUE(std::isfinite(out[k])) << "a NaN cord holds the target at 0";
    b.m->LibereAdrMod(0, kSlot, 3);
    b.Rend(1000);
    EXPECT_NEAR(out[0], 0.5f, 1e-5f);
}

// --- Chains: a chained channel is also summed into the stand-alone channel before it.

TEST(MixeChaine, GroupsOfChannelsSumIntoTheirStandAloneChannel)
{
    Banc b;
    // Channels 0 and 2 stand alone, 1 and 3 chain; only 0 and 2 have users.
    const float* out0 = b.Canal(0, 0.1f);
    const float* out2 = b.Canal(2, 0.3f);
    const float* out1 = b.Canal(1, 0.2f);
    const float* out3 = b.Canal(3, 0.4f);
    // Dropping the users Canal took leaves channels 1 and 3 running through their chains alone.
    b.m->LibereAdrOutput(1, kSlot);
    b.m->LibereAdrOutput(3, kSlot);
    b.Mode(1, 1);
    b.Mode(3, 1);
    const float g[4] = {1.0f, 0.5f, 0.25f, 2.0f};
    for (int64_t c = 0; c < 4; ++c)
        b.Gain(c, g[c]);
    b.Rend(1000);
    EXPECT_NEAR(out0[0], 1.0f * 0.1f + 0.5f * 0.2f, 1e-6f);
    EXPECT_NEAR(out1[0], 0.5f * 0.2f, 1e-6f);
    // The chained part carries its own gain and not that of the channel it joins: 0.075 + 0.8 =
    // 0.875, where applying channel 2's 0.25 to the sum would give 0.275.
    EXPECT_NEAR(out2[0], 0.25f * 0.3f + 2.0f * 0.4f, 1e-6f);
    EXPECT_NEAR(out3[0], 2.0f * 0.4f, 1e-6f);
}

TEST(MixeChaine, ChainedChannelRunsOnlyWhileTheChannelBeforeItHasUsers)
{
    Banc b;
    // The input is bound by hand because Canal would also take channel 0's output and give it a
    // user.
    b.entree[0].Pose(0.1f);
    b.m->SetAdrBufferInput(0, &b.entree[0].desc, kSlot);
    const float* out1 = b.Canal(1, 0.2f);
    b.m->LibereAdrOutput(1, kSlot);
    b.Mode(1, 1);
    b.Rend(10);
    EXPECT_EQ(out1[0], 0.0f) << "nothing takes channel 0 or 1";

    // One user on channel 0 is enough to run both channels at the next block. No gain was sent, so
    // the exact 0.1 + 0.2 after a single block also shows that gains start at 1, with no glide.
    const float* out0 = b.m->GetAdrOutput(0, kSlot)->data;
    b.Rend(1);
    EXPECT_FLOAT_EQ(out1[0], 0.2f);
    EXPECT_FLOAT_EQ(out0[0], 0.3f);
}

TEST(MixeChaine, ChannelZeroIsAlwaysStandAlone)
{
    Banc b;
    b.Mode(0, 1);
    EXPECT_EQ(b.m->GetMode(0), 0);
    b.Mode(-3, 1);
    for (int64_t c = 0; c < kCanaux; ++c)
        EXPECT_EQ(b.m->GetMode(c), 0) << "a negative channel is ignored";
    b.Mode(40, 1);
    EXPECT_EQ(b.m->GetMode(15), 1) << "a channel above 15 means 15";
}

TEST(MixeChaine, ChainedChannelWithoutStandAloneBeforeItNeverDoublesItself)
{
    Banc b;
    b.Mode(1, 1);
    const float* out1 = b.Canal(1, 0.5f);
    b.Rend(2);
    // Released: the next block clears it once and leaves every slot's bus on its own buffer.
    b.m->LibereAdrOutput(1, kSlot);
    b.Rend(1);
    ASSERT_EQ(out1[0], 0.0f);
    // The user is taken back but the returned descriptor is not needed, as out1 still points at
    // the same buffer. If the channel then added into its own output, the last check would read
    // 1.0 instead of 0.5.
    b.m->GetAdrOutput(1, kSlot);
    b.Rend(1000);
    EXPECT_FLOAT_EQ(out1[0], 0.5f);
}

// --- Clearing and the output descriptor.

TEST(MixeEtat, SlotGoingSilentClearsThatSlotOnEveryChannel)
{
    Banc b;
    const float* out[kCanaux];
    const float* autre[kCanaux];
    b.Etat(kEtatSonne, 7);
    for (int64_t c = 0; c < kCanaux; ++c)
    {
        out[c] = b.Canal(c, 0.1f * static_cast<float>(c + 1));
        autre[c] = b.Canal(c, 0.1f * static_cast<float>(c + 1), 7);
    }
    b.Rend(3);
    // The clearing happens inside this call: no block is rendered before the checks, which also
    // cover the nine guard samples ahead of the block.
    b.Etat(kEtatMuet);
    for (int64_t c = 0; c < kCanaux; ++c)
    {
        for (int64_t k = -kG; k < kB; ++k)
            ASSERT_EQ(out[c][k], 0.0f) << "channel " << c << ", element " << k;
        EXPECT_NE(autre[c][0], 0.0f) << "slot 7 keeps its output on channel " << c;
    }
    b.Rend(2);
    EXPECT_EQ(out[0][0], 0.0f) << "a silent slot is skipped";
}

TEST(MixeEtat, ChannelLeftWithoutUsersIsClearedOnceAtTheNextBlock)
{
    Banc b;
    const float* out = b.Canal(4, 0.6f);
    b.Rend(2);
    ASSERT_GT(out[0], 0.0f);
    b.m->LibereAdrOutput(4, kSlot);
    b.m->LibereAdrOutput(4, kSlot); // never below 0
    b.Rend(1);
    for (int64_t k = -kG; k < kB; ++k)
        ASSERT_EQ(out[k], 0.0f) << k;
    // A marker written into the idle buffer: a second clearing would wipe it.
    const_cast<float*>(out)[3] = 9.0f;
    b.Rend(1);
    EXPECT_EQ(out[3], 9.0f) << "cleared once, not every block";
}

TEST(MixeEtat, ChannelWithoutInputGivesSilenceAndOutputTakesTheInputKind)
{
    Banc b;
    const float* out = b.Canal(0, 0.6f);
    BufferAudio* d = b.m->GetAdrOutput(0, kSlot);
    // The kind changes after the input was bound, so the output can follow it only if the mixer
    // reads it while rendering.
    b.entree[0].desc.kind = 1;
    b.Rend(1);
    EXPECT_EQ(d->kind, 1u);
    EXPECT_GT(out[0], 0.0f);
    b.m->LibereAdrInput(0, kSlot);
    b.Rend(1);
    for (int64_t k = 0; k < kB; ++k)
        ASSERT_EQ(out[k], 0.0f);
}

// A slot that reads another slot's output of the mixer (by its input or a gain cord, or on the
// bus a chained channel adds into) reads that output as it stands when every slot runs on its
// own, while the other slot's gain glides and its own does not.
TEST(MixeEtat, SlotReadingAnOutputOfTheMixerSeesItAsInTheSlotBySlotOrder)
{
    constexpr int64_t kLecteur = kSlot + 1;
    enum Lecture
    {
        kEntree,
        kCordon,
        kBus
    };
    struct Cas
    {
        const char* what;
        Lecture lecture;
    };
    const Cas cas[] = {
        {"input from a slot of its channel", kEntree},
        {"gain cord from a slot of its channel", kCordon},
        {"input from the bus its chained channel adds into", kBus},
    };
    const auto rend = [](Lecture lecture, int largeur)
    {
        // This setting lives outside Banc and outlasts it, so it is put back to 0 before
        // returning; otherwise later tests would run at the forced width.
        LargeurVecteursImposee() = largeur;
        Banc b;
        b.Canal(0, 0.5f);
        b.Etat(kEtatSonne, kLecteur);
        const BufferAudio* source = b.m->GetAdrOutput(0, kSlot);
        int64_t canalLecteur = 0;
        int64_t canalGlisse = 0;
        if (lecture == kBus)
        {
            b.Mode(1, 1);
            b.Canal(1, 0.25f); // channel 1 adds into channel 0's output of the slot
            canalLecteur = canalGlisse = 1;
        }
        if (lecture == kCordon)
        {
            // The reader keeps the constant 0.5, the same value as before since both slots share
            // entree[0], and takes slot 6's output as a cord. With that output at 0.5 its target
            // is 0.5 + 0.5 / 4 = 0.625.
            b.Canal(0, 0.5f, kLecteur);
            b.m->SetAdrBufferModulation(0, source, kLecteur, 0);
        }
        else
        {
            b.m->SetAdrBufferInput(canalLecteur, source, kLecteur);
        }
        const float* lu = b.m->GetAdrOutput(canalLecteur, kLecteur)->data;
        b.Gain(canalGlisse, 1.0f);
        b.Gain(0, 1.0f);
        b.Gain(canalLecteur, 0.5f, kLecteur);
        b.Rend(600); // every gain settled
        std::vector<float> y;
        for (int64_t bloc = 0; bloc < 4; ++bloc)
        {
            // The target flips at each block, so slot 6 is gliding in all four captured blocks and
            // a reader that saw the wrong block's samples would give different values.
            b.Gain(canalGlisse, bloc % 2 == 0 ? 0.25f : 1.0f);
            b.Rend(1);
            y.insert(y.end(), lu, lu + kB);
        }
        LargeurVecteursImposee() = 0;
        return y;
    };
    for (const Cas& c : cas)
    {
        SCOPED_TRACE(c.what);
        const std::vector<float> seul = rend(c.lecture, 1);
        // Guards against an empty comparison: the first samples of blocks 0 and 1 must differ,
        // which proves the glide reaches the reader. The equalities below are then exact, sample
        // for sample, against width 1.
        EXPECT_NE(seul[kB], seul[0]);
        EXPECT_EQ(rend(c.lecture, 0), seul);
        EXPECT_EQ(rend(c.lecture, 4), seul);
    }
}

TEST(MixeEtat, RenderAllocatesNothing)
{
    Banc b;
    Source mod(0.3f);
    for (int64_t c = 0; c < 6; ++c)
    {
        b.Canal(c, 0.2f);
        b.Mode(c, c % 2);
        b.m->SetAdrBufferModulation(c, &mod.desc, kSlot, 1);
        b.Gain(c, 0.1f * static_cast<float>(c));
    }
    // Setup and the first block stay out of the count. The 200 counted blocks last about 0.2 s, so
    // they cover gains still gliding from 1, cords and chained channels.
    b.Rend(1);
    const int64_t avant = allocations::Total();
    b.Rend(200);
    EXPECT_EQ(allocations::Total(), avant);
}
