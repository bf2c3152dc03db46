// CQuor life cycle, sample rates, control signals, the note ring and the ring bus.
#include "Allocations.h"
#include "MoteurTest.h"
#include "QuorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Checks the engine from outside and inside: tests send ParamQuor records through Parametrage,
// render with Synthese or Tire, then compare the output and the state exposed by CQuorTestAccess.
// The fixture gives each of its tests a freshly initialised engine at the default rate, so ring
// indices, gates and smoothed values start from their Init state. The MoteurInit and MoteurTaux
// tests build their own engines instead, because they vary the rate, make allocations fail, or
// stop and restart the engine. Queued notes stay in the ring until a block is rendered, so the
// ring tests look at entries before the first Synthese or Tire.
class Moteur : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        q = NouveauMoteur();
        ASSERT_NE(q, nullptr);
    }
    std::unique_ptr<CQuor> q;
};

// Fills in a note record without sending it; the caller passes it to Parametrage with kMsgNote. A
// negative note is allowed here, since -1 with the note-off selector means all notes off.
ParamQuor Note(int64_t selector, int64_t note, int64_t velocity, int64_t channel = 0)
{
    ParamQuor p;
    p.selector = selector;
    p.note = note;
    p.velocity = velocity;
    p.channel = channel;
    return p;
}

// Measures how many allocations a successful start makes, which gives the failure test its loop
// bound. The rate and count must match the ones used there, otherwise the loop would stop short or
// run past the last allocation. The difference is taken before Fin so that stopping the engine
// adds nothing to it.
int64_t AllocationsInit()
{
    const int64_t avant = allocations::Total();
    CQuor q;
    ParamQuor p;
    p.sampleRate = 44100.0f;
    p.count = 2;
    EXPECT_EQ(q.Init(&p), 0);
    const int64_t n = allocations::Total() - avant;
    q.Fin();
    return n;
}
} // namespace

TEST_F(Moteur, AfterInitTheEngineRunsWithEverySlotSilent)
{
    EXPECT_TRUE(q->IsRunning());
    EXPECT_EQ(q->TestFifoSortie(), 0);
    EXPECT_EQ(q->NoteRingFree(), 63);
    for (int64_t s = 0; s < kNbrVoies; ++s)
        EXPECT_EQ(CQuorTestAccess::EtatVoie(*q, s), kEtatMuet) << s;
    for (long p = 0; p < 8; ++p)
        EXPECT_EQ(q->GetCarteActive(p), 0);
    // 200 ms is 8820 samples, and 8820 / 44 = 200.45, which is kept as 200 whole blocks.
    EXPECT_EQ(CQuorTestAccess::SeuilAccord(*q), 200) << "blocks in 200 ms at 44100 Hz";
}

// Samples one output from each kind of bank, plus a per-voice and a shared control signal. Banks
// are connected through these descriptors, so a source with another block length or guard would
// not fit its readers. The guard samples lie just before data.
TEST_F(Moteur, EveryBankUsesTheOscillatorsBlockAndGuard)
{
    EXPECT_EQ(CQuorTestAccess::Bloc(*q), 44);
    EXPECT_EQ(CQuorTestAccess::Garde(*q), 9);
    const BufferAudio* descripteurs[] = {
        CQuorTestAccess::Osc(*q, 1).GetAdrOutput(6, 3),      CQuorTestAccess::Filtre(*q, 2).GetAdrOutput(3),
        CQuorTestAccess::Env(*q, 0).GetAdrOutput(3),         CQuorTestAccess::Vca(*q, 1).GetAdrOutput(2, 3),
        CQuorTestAccess::Mixe(*q).GetAdrOutput(2, 3),        CQuorTestAccess::Matrice(*q).GetAdrOutput(9, 3),
        CQuorTestAccess::LfoPoly(*q, 0).GetAdrOutput(73, 3), CQuorTestAccess::Lfo(*q).GetAdrOutput(73),
        q->GetAdrOutput(CQuor::kSignalVelocite, 3),          q->GetAdrOutput(CQuor::kSignalMolette, 0),
    };
    for (const BufferAudio* d : descripteurs)
    {
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->length, 44);
        EXPECT_EQ(d->guard, 9);
    }
}

// Slots 4 and 5 are compared to tell per-voice signals from shared ones: a per-voice signal has a
// descriptor for each slot, while a shared one such as the wheel returns the same pointer for
// both. The variant does not decide this, as pitch bend has variant 1 and is still per voice.
TEST_F(Moteur, ControlSignalDescriptors)
{
    const struct
    {
        CQuor::TypeSignal type;
        uint64_t variant;
        int64_t elementKind;
        bool parVoie;
    } cases[] = {
        {CQuor::kSignalGate, 0, kElementGate, true},
        {CQuor::kSignalVelocite, 0, kElementFloat, true},
        {CQuor::kSignalPression, 0, kElementFloat, true},
        {CQuor::kSignalPositionTouche, 0, kElementFloat, true},
        {CQuor::kSignalBrillance, 0, kElementFloat, true},
        {CQuor::kSignalNiveau, 0, kElementFloat, true},
        {CQuor::kSignalPitchBend, 1, kElementFloat, true},
        {CQuor::kSignalMolette, 1, kElementFloat, false},
        {CQuor::kSignalExpression, 1, kElementFloat, false},
        {CQuor::kSignalPressionMax, 1, kElementFloat, false},
    };
    for (const auto& c : cases)
    {
        const BufferAudio* a = q->GetAdrOutput(c.type, 4);
        const BufferAudio* b = q->GetAdrOutput(c.type, 5);
        ASSERT_NE(a, nullptr) << c.type;
        EXPECT_EQ(a->kind, 1u) << c.type;
        EXPECT_EQ(a->variant, c.variant) << c.type;
        EXPECT_EQ(a->elementKind, c.elementKind) << c.type;
        // Gate descriptors carry the gate pointer and leave data null; float descriptors do the
        // reverse. A reader must therefore look at elementKind before choosing the pointer.
        EXPECT_EQ(c.elementKind == kElementGate, a->gate != nullptr) << c.type;
        EXPECT_EQ(c.elementKind == kElementGate, a->data == nullptr) << c.type;
        EXPECT_EQ(c.parVoie, a != b) << c.type;
    }
    EXPECT_EQ(q->GetAdrOutput(2, 0), nullptr) << "no signal of type 2";
    q->Fin();
    EXPECT_EQ(q->GetAdrOutput(CQuor::kSignalGate, 0), nullptr) << "none while stopped";
}

TEST_F(Moteur, InitLeavesTheMixerDefaultsAndTheOutputTaps)
{
    const float gains[6] = {1, 0, 1, 0, 1, 1};
    const int64_t modes[6] = {0, 1, 0, 1, 0, 1};
    CSuperMixe& m = CQuorTestAccess::Mixe(*q);
    for (int64_t c = 0; c < 6; ++c)
    {
        EXPECT_EQ(m.GetMode(c), modes[c]) << c;
        for (int64_t s = 0; s < kNbrVoies; ++s)
            ASSERT_EQ(m.GetGain(c, s), gains[c]) << c << " " << s;
    }
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        // Pointers are compared, not samples: the output stage has to read the amplifier's own
        // block in place. If a bank's buffers move, these taps have to be set again.
        EXPECT_EQ(CQuorTestAccess::SortieVca(*q, 0, s), CQuorTestAccess::Vca(*q, 0).GetAdrOutput(2, s)->data);
        EXPECT_EQ(CQuorTestAccess::SortieVca(*q, 1, s), CQuorTestAccess::Vca(*q, 1).GetAdrOutput(2, s)->data);
    }
}

// Repeats the start with allocation 0, then 1, and so on up to the last one failing, so each
// partly built state is met once. After each failure the engine must report 1, stay stopped, give
// zeros, accept further calls and release what it had obtained.
TEST(MoteurInit, EveryFailedAllocationEndsInitWithOneAndLeavesASilentStoppedEngine)
{
    const int64_t total = AllocationsInit();
    // Keeps the loop from passing on nothing: with a total of zero no failure would be tried.
    ASSERT_GT(total, 40);
    for (int64_t k = 0; k < total; ++k)
    {
        // Read before the engine exists and compared after the inner scope closes, so the engine,
        // the record and the output buffers are all gone by then.
        const int64_t vivantes = allocations::Vivantes();
        {
            auto q = std::make_unique<CQuor>();
            ParamQuor p;
            p.sampleRate = 44100.0f;
            p.count = 2;
            // Armed after the engine object is built, so the countdown starts with Init's own
            // allocations.
            allocations::EchecApres(k);
            const long rc = q->Init(&p);
            // Disarmed before the assertions and the output buffers, which may allocate themselves
            // and would otherwise meet the failure.
            allocations::EchecApres(-1);
            ASSERT_EQ(rc, 1) << "allocation " << k;
            ASSERT_FALSE(q->IsRunning()) << k;

            // The 3.0f start value makes the zero check meaningful: a call that returned without
            // writing would leave it in place.
            Sorties s(100, 3.0f);
            int64_t n = 100, e = 1;
            q->SortieEchantillons(s.ptr, 0, &n, &e);
            ASSERT_EQ(n, 100);
            for (float v : s.buf[0])
                ASSERT_EQ(v, 0.0f) << k;
            q->PanicReStart();
            q->Parametrage(&p, kMsgSampleRate);
            EXPECT_EQ(q->GetCarteActive(0), 0);
            // The second Fin runs on an engine that has already been stopped, and the destructor
            // follows it.
            q->Fin();
            q->Fin();
        }
        ASSERT_EQ(allocations::Vivantes(), vivantes) << "leak after a failure at allocation " << k;
    }
}

TEST(MoteurInit, RejectsARecordItCannotRunWith)
{
    // NaN needs its own case because it compares false with everything, so a test such as fs <= 0
    // alone would let it through.
    const float taux[] = {0.0f, -44100.0f, std::nanf(""), INFINITY};
    for (float fs : taux)
    {
        CQuor q;
        ParamQuor p;
        p.sampleRate = fs;
        p.count = 2;
        EXPECT_EQ(q.Init(&p), 1) << fs;
        EXPECT_FALSE(q.IsRunning());
    }
    CQuor q;
    EXPECT_EQ(q.Init(nullptr), 1);
}

TEST(MoteurInit, FinTwiceThenInitAgain)
{
    auto q = NouveauMoteur();
    ASSERT_NE(q, nullptr);
    Sorties s(44);
    Tire(*q, s, 0, 44);
    q->Fin();
    EXPECT_FALSE(q->IsRunning());
    q->Fin();
    ParamQuor p;
    p.sampleRate = 44100.0f;
    p.count = 2;
    ASSERT_EQ(q->Init(&p), 0);
    EXPECT_TRUE(q->IsRunning());
    EXPECT_EQ(Tire(*q, s, 0, 44), 44);
    EXPECT_TRUE(ToutFini(s.buf[0]));
}

// No Fin here on purpose: leaving the scope has to free everything through the destructor alone.
TEST(MoteurInit, DestructionReleasesEverythingEvenWithoutFin)
{
    const int64_t vivantes = allocations::Vivantes();
    {
        auto q = NouveauMoteur();
        ASSERT_NE(q, nullptr);
        Sorties s(44);
        Tire(*q, s, 0, 44);
    }
    EXPECT_EQ(allocations::Vivantes(), vivantes);
}

TEST(MoteurInit, EffectsBandIsReadyWithoutARateMessage)
{
    CQuor q;
    ParamQuor p;
    p.sampleRate = 44100.0f;
    p.count = 2;
    ASSERT_EQ(q.Init(&p), 0); // no code 2 follows
    Sorties s(4400);
    // Tire may return fewer samples than requested, so the loop goes on from the offset reached
    // until all 4400, or 100 blocks of 44, are there.
    int64_t fait = 0;
    while (fait < 4400)
        fait += Tire(q, s, fait, 4400 - fait);
    EXPECT_TRUE(ToutFini(s.buf[0]));
    EXPECT_TRUE(ToutFini(s.buf[1]));
}

TEST(MoteurTaux, EveryHostRateRendersFiniteAudioThatSettles)
{
    const float taux[] = {22050.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f};
    for (float fs : taux)
    {
        auto q = NouveauMoteur(fs);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->GetSampleRate(), fs);
        // The block duration is in milliseconds: 44 / 44.1 is about 0.998 ms at 44100 Hz, and 44 /
        // 192 about 0.229 ms at 192000 Hz. The block length stays the same and its duration
        // changes with the rate.
        EXPECT_NEAR(CQuorTestAccess::DureeBloc(*q), 44.0f / (fs / 1000.0f), 1e-4f);
        EXPECT_EQ(CQuorTestAccess::Bloc(*q), 44) << fs;
        EXPECT_EQ(CQuorTestAccess::Garde(*q), 9) << fs;
        const int64_t total = static_cast<int64_t>(fs); // one second
        // The request sizes mix values below, above and unrelated to 44, so host blocks and engine
        // blocks do not line up.
        const Sorties s = TireTout(*q, total, {512, 1, 33, 4096, 8192});
        for (int64_t o = 0; o < 2 + CQuor::kNbrSortiesVoix; ++o)
        {
            ASSERT_TRUE(ToutFini(s.buf[o])) << fs << " output " << o;
            for (float v : s.buf[o])
                ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL) << fs;
        }
        // Looks at the last 4410 samples only, since the start still carries the ring bus bias
        // that the high-pass has to remove.
        EXPECT_LT(MaxAbs(s.buf[0], static_cast<size_t>(total) - 4410), 1e-6f) << fs;
        Sorties u(200);
        const int64_t reste = q->TestFifoSortie();
        // A request longer than what is queued gets the leftover samples plus one new block, so
        // the returned count reveals the block length. With 38 samples left over, for example, it
        // would be 82.
        EXPECT_EQ(Tire(*q, u, 0, 200), reste + 44) << "B stays 44 at " << fs;
        EXPECT_EQ(q->GetAdrOutput(CQuor::kSignalPression, 0)->guard, 9);
    }
}

TEST_F(Moteur, RateMessageComputesTheSmoothingCoefficients)
{
    ParamQuor p;
    p.sampleRate = 96000.0f;
    q->Parametrage(&p, kMsgSampleRate);
    const struct
    {
        int which;
        double ms;
    } cases[] = {{0, 0.8}, {1, 0.02}, {2, 3.0}, {3, 3.0}, {4, 10.0}};
    // One-pole coefficient for a time constant in ms, where 96 is the number of samples per ms at
    // 96 kHz. For 0.02 ms that is 1.92 samples and a coefficient of about 0.406; for 0.8 ms it is
    // 76.8 samples and about 0.013.
    for (const auto& c : cases)
        EXPECT_NEAR(CQuorTestAccess::Coef(*q, c.which), 1.0 - std::exp(-1.0 / (c.ms * 96.0)), 1e-7) << c.ms;
}

TEST_F(Moteur, RateMessageIgnoresRatesTheEngineCannotRunAt)
{
    // 1e-30 made the LFO phase wrap loop forever; 1e38 and up left a flushed-to-zero period that
    // the effects filters divided by.
    const float taux[] = {0.0f, -1.0f, std::nanf(""), INFINITY, 1e-30f, 1e-6f, 999.0f, 1.0001e6f, 1e38f, 3.4e38f};
    for (float fs : taux)
    {
        ParamQuor p;
        p.sampleRate = fs;
        // The return value is 0 even for a refused rate, so a caller learns of the refusal only by
        // asking for the rate, which keeps its previous value.
        EXPECT_EQ(q->Parametrage(&p, kMsgSampleRate), 0);
        EXPECT_EQ(q->GetSampleRate(), 44100.0f);
    }
    const Sorties s = TireTout(*q, 1000, {100});
    EXPECT_TRUE(ToutFini(s.buf[0]));
}

TEST_F(Moteur, TheLowestAndHighestRatesRenderFiniteSamples)
{
    // Both limits are themselves accepted; the rate is checked first so that the render is not
    // done at the old one.
    for (float fs : {kFsMin, kFsMax})
    {
        ParamQuor p;
        p.sampleRate = fs;
        q->Parametrage(&p, kMsgSampleRate);
        ASSERT_EQ(q->GetSampleRate(), fs);
        const Sorties s = TireTout(*q, 4000, {100});
        EXPECT_TRUE(ToutFini(s.buf[0])) << fs;
    }
}

// Goes up and back down, so neither a higher nor a lower rate may resize a buffer: the storage
// from Init has to serve both.
TEST_F(Moteur, RateChangeAllocatesNothing)
{
    const int64_t avant = allocations::Total();
    ParamQuor p;
    p.sampleRate = 96000.0f;
    q->Parametrage(&p, kMsgSampleRate);
    p.sampleRate = 44100.0f;
    q->Parametrage(&p, kMsgSampleRate);
    EXPECT_EQ(allocations::Total(), avant);
}

TEST_F(Moteur, SilentRingBusReachesTheEffectsBusAsTheClipperBiasThenTheHighPassRemovesIt)
{
    // What the clipper gives for a zero input: tanh(0.2) is about 0.19738, so the constant is
    // about -0.00262.
    const float biais = std::tanh(0.2f) - 0.2f; // about -0.0026
    Sorties bloc(44);
    Tire(*q, bloc, 0, 44);
    // What the down-sampler hands to the effects bus once it has settled on the constant.
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR(CQuorTestAccess::SortieBusAnneau(*q, c), biais, 2e-6f) << "channel " << c;
    // The high-pass lets the onset of the constant through before removing it, hence a negative
    // first sample.
    EXPECT_LT(bloc.buf[0][0], 0.0f);
    EXPECT_EQ(bloc.buf[0][10], bloc.buf[1][10]) << "both channels see the same bias";
    // A 10 Hz corner has a time constant near 16 ms, about 700 samples, so by sample 40000 the
    // step has long died away.
    const Sorties s = TireTout(*q, 44100, {44});
    EXPECT_LT(MaxAbs(s.buf[0], 40000), 1e-6f) << "removed by the 10 Hz high-pass";
    EXPECT_LT(MaxAbs(s.buf[1], 40000), 1e-6f);
}

TEST_F(Moteur, GetCarteActiveCountsHeldGatesOverTheActiveCards)
{
    // Sets the gates directly, without notes. A slot is 8 * card + position, so position 2 holds
    // slots 2, 10, 18 and 26.
    for (int64_t c = 0; c < kNbrCartes; ++c)
        CQuorTestAccess::Gate(*q, 2 + 8 * c)[kGateOn] = 1;
    const struct
    {
        int64_t cartes;
        long position;
        int64_t expected;
    } cases[] = {{1, 2, 1}, {2, 2, 2}, {4, 2, 4}, {0, 2, 0}, {4, 3, 0}, {4, -1, 0}, {4, 8, 0}, {7, 2, 4}};
    // The count covers active cards only, so two cards give slots 2 and 10. Seven cards must count
    // like four, as there are no slots beyond those, and positions outside 0..7 give 0.
    for (const auto& c : cases)
    {
        CQuorTestAccess::NbrCartes(*q, c.cartes);
        EXPECT_EQ(q->GetCarteActive(c.position), c.expected) << c.cartes << " cards, position " << c.position;
    }
    // This takes a slot number, not a position: slot 10 is position 2 of the second card.
    EXPECT_EQ(q->GetToucheEnfoncee(10), 1);
    EXPECT_EQ(q->GetToucheEnfoncee(11), 0);
    q->Fin();
    EXPECT_EQ(q->GetCarteActive(2), 0);
    EXPECT_EQ(q->GetToucheEnfoncee(10), 0);
}

// An entry holds the key with its sign as the on/off mark. Keys are clamped to 21..127 and
// velocities to 0..126, and a note off is stored negated. The lower clamp matters for the sign: a
// single note off is at most -21 and cannot be mistaken for -1, which stands for all notes.
TEST_F(Moteur, NoteMessagesAreStoredInTheRingAsTheZonesExpectThem)
{
    const struct
    {
        const char* what;
        ParamQuor message;
        int64_t key, velocity;
    } cases[] = {
        {"note on", Note(kNoteOnSelector, 60, 100), 60, 100},
        {"low key", Note(kNoteOnSelector, 10, 64), 21, 64},
        {"high key", Note(kNoteOnSelector, 200, 64), 127, 64},
        {"velocity 127", Note(kNoteOnSelector, 60, 127), 60, 126},
        {"negative velocity", Note(kNoteOnSelector, 60, -5), 60, 0},
        {"note off", Note(kNoteOffSelector, 60, 33), -60, 33},
        {"all notes off", Note(kNoteOffSelector, -1, 0), -1, 0},
        {"other selector is a note off", Note(0, 64, 1), -64, 1},
        {"note off of a negative key stays a note off", Note(kNoteOffSelector, -5, 0), -21, 0},
    };
    for (const auto& c : cases)
    {
        ParamQuor m = c.message;
        m.channel = 3;
        // The write index is taken before sending, because storing the message moves it on.
        const int64_t i = CQuorTestAccess::AnneauEcriture(*q);
        q->Parametrage(&m, kMsgNote);
        EXPECT_EQ(CQuorTestAccess::AnneauTouche(*q, i), c.key) << c.what;
        EXPECT_EQ(CQuorTestAccess::AnneauVelocite(*q, i), c.velocity) << c.what;
        EXPECT_EQ(CQuorTestAccess::AnneauCanal(*q, i), 3) << c.what;
    }
}

// Once 63 entries wait, a further note is dropped and counted, and the unread ones stay as they
// were. Equal read and write indices mean an empty ring, so a full one must keep them apart.
TEST_F(Moteur, NoteRingHolds63UnreadEntriesAndNeverOverwritesThem)
{
    for (int64_t i = 0; i < 63; ++i)
    {
        EXPECT_EQ(q->NoteRingFree(), 63 - i);
        ParamQuor m = Note(kNoteOnSelector, 30 + i, 90);
        q->Parametrage(&m, kMsgNote);
    }
    EXPECT_EQ(q->NoteRingFree(), 0);
    ParamQuor plus = Note(kNoteOnSelector, 100, 90);
    q->Parametrage(&plus, kMsgNote);
    EXPECT_EQ(q->NoteRingDropped(), 1);
    EXPECT_EQ(q->NoteRingFree(), 0);
    for (int64_t i = 0; i < 63; ++i)
        ASSERT_EQ(CQuorTestAccess::AnneauTouche(*q, i), 30 + i) << "unread entry " << i << " kept";

    // A full ring still lets an all-notes-off through, in place of the newest entry.
    ParamQuor tout = Note(kNoteOffSelector, -1, 0);
    // Entry 62 held key 92 and becomes -1, while entry 61 keeps key 91. The replaced note counts
    // as dropped, which takes the counter from 1 to 2.
    q->Parametrage(&tout, kMsgNote);
    EXPECT_EQ(CQuorTestAccess::AnneauTouche(*q, 62), -1);
    EXPECT_EQ(CQuorTestAccess::AnneauTouche(*q, 61), 91);
    EXPECT_EQ(q->NoteRingDropped(), 2);

    Sorties s(44);
    Tire(*q, s, 0, 44);
    EXPECT_EQ(q->NoteRingFree(), 63) << "every block drains the ring";
    EXPECT_EQ(CQuorTestAccess::AnneauLecture(*q), CQuorTestAccess::AnneauEcriture(*q));
}

TEST_F(Moteur, RingIsDrainedOnlyWhileRunningAndWrapsAround)
{
    Sorties s(44);
    // Five rounds of 40 messages make 200 entries, more than three times what the ring holds, so
    // the indices wrap several times. Each round leaves 63 - 40 = 23 free before the block drains
    // it.
    for (int tour = 0; tour < 5; ++tour)
    {
        for (int i = 0; i < 40; ++i)
        {
            ParamQuor m = Note(i % 2 ? kNoteOffSelector : kNoteOnSelector, 60, 90);
            q->Parametrage(&m, kMsgNote);
        }
        EXPECT_EQ(q->NoteRingFree(), 23);
        Tire(*q, s, 0, 44);
        EXPECT_EQ(q->NoteRingFree(), 63);
    }
    q->Fin();
    ParamQuor m = Note(kNoteOnSelector, 60, 90);
    // A stopped engine still stores the message; only the draining waits for a running one.
    q->Parametrage(&m, kMsgNote);
    q->Synthese();
    EXPECT_EQ(q->NoteRingFree(), 62) << "a stopped engine renders and drains nothing";
}

// Panic does not silence anything at once: it puts the all-notes-off entry in the ring, to be
// taken up by the next rendered block.
TEST_F(Moteur, PanicQueuesAllNotesOff)
{
    const int64_t i = CQuorTestAccess::AnneauEcriture(*q);
    q->PanicReStart();
    EXPECT_EQ(CQuorTestAccess::AnneauTouche(*q, i), -1);
    EXPECT_EQ(q->NoteRingFree(), 62);
}

// Sends each code of the range with a record filled only for a note, so handlers see default
// values in their other fields. The counter is compared once at the end, and the occasional
// Synthese puts draining the ring and rendering under the same rule.
TEST_F(Moteur, MessagesAllocateNothing)
{
    const int64_t avant = allocations::Total();
    for (int i = 0; i < 1000; ++i)
    {
        ParamQuor m = Note(i % 2 ? kNoteOffSelector : kNoteOnSelector, 40 + i % 50, 90);
        q->Parametrage(&m, kMsgNote);
        for (long code = 3; code <= 114; ++code)
            if (code != kMsgSampleRate)
                q->Parametrage(&m, code);
        if (i % 60 == 0)
            q->Synthese();
    }
    EXPECT_EQ(allocations::Total(), avant);
}

TEST_F(Moteur, ConnectionOperationsRefuseWhatTheyCannotBind)
{
    const struct
    {
        int64_t input, capacity;
    } capacites[] = {{0, 1},  {2, 6},  {6, 6},  {7, 1},  {22, 1},  {53, 6},  {57, 1},  {63, 6},  {70, 6},
                     {71, 1}, {72, 6}, {81, 1}, {82, 6}, {101, 6}, {102, 1}, {111, 1}, {112, 0}, {-1, 0}};
    // Inputs take one source or up to six, and numbers outside 0..111 have a capacity of 0.
    for (const auto& c : capacites)
        EXPECT_EQ(CQuor::GetMaxEntree(c.input), c.capacity) << c.input;
    EXPECT_EQ(q->ValideConnection(-1, 57, 0), 1) << "negative source";
    EXPECT_EQ(q->ValideConnection(0, 112, 0), 1) << "no such input";
    // An input of -1 means all inputs of that source, so it succeeds where a source of -1 is
    // refused.
    EXPECT_EQ(q->ValideConnection(12, -1, 0), 0) << "disconnecting a source everywhere";
    // The arguments here are input, then source, the reverse of ValideConnection. A source of -1
    // empties the whole row for that position.
    q->LibereConnectionEntree(57, -1, 3);
    const int64_t* row = q->RetourneConnectionEntree(57, 3);
    ASSERT_NE(row, nullptr);
    // The row has six places even though input 57 accepts one source; -1 marks an empty place.
    for (int64_t k = 0; k < 6; ++k)
        EXPECT_EQ(row[k], -1);
    EXPECT_EQ(q->RetourneConnectionEntree(112, 0), nullptr);
    EXPECT_EQ(q->RetourneConnectionEntree(0, -1), nullptr);
    q->Fin();
    EXPECT_EQ(q->ValideConnection(0, 57, 0), 1) << "stopped";
}

TEST_F(Moteur, VoiceFifosExistOnlyInTheTenOutputBuild)
{
    EXPECT_EQ(CQuor::kNbrSortiesVoix, kMultiSortie ? 8 : 0);
    for (int64_t p = 0; p < kNbrPositions; ++p)
        EXPECT_EQ(CQuorTestAccess::FifoVoix(*q, p) != nullptr, kMultiSortie) << p;
}

// The distance to the target picks the coefficient anew at each step. From 0 to 1 the distance is
// 1, so the fast one applies and the bend reaches about 0.678 at 44100 Hz. The remaining 0.322 is
// within 0.5, so the next step takes the slow one, about 0.028, and ends near 0.687.
TEST_F(Moteur, PitchBendFollowsLargeJumpsFastAndSmallOnesSmoothly)
{
    const float rapide = CQuorTestAccess::Coef(*q, 1); // 0.02 ms
    const float lent = CQuorTestAccess::Coef(*q, 0);   // 0.8 ms
    CQuorTestAccess::CibleBend(*q, 1.0f);
    q->Synthese();
    EXPECT_NEAR(CQuorTestAccess::Bend(*q), rapide, 1e-6f) << "a jump above 0.5 takes the 0.02 ms coefficient";
    const float avant = CQuorTestAccess::Bend(*q);
    // Precondition of the second half: if the first step left more than 0.5, the next would be
    // fast as well and the slow branch would go untested.
    ASSERT_LE(1.0f - avant, 0.5f);
    q->Synthese();
    EXPECT_NEAR(CQuorTestAccess::Bend(*q), avant + (1.0f - avant) * lent, 1e-6f) << "within 0.5: 0.8 ms";
}
