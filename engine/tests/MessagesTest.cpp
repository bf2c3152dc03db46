// Engine control messages: every code reaches its value or its bank through the one ParamQuor
// record, with the clamps, the values written back, the values derived per card and slot, and
// nothing at all for the codes that do not exist.
#include "MoteurTest.h"
#include "QuorTestAccess.h"

#include "Allocations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using A = CQuorTestAccess;

// The 68 codes that exist. A new code must be added here and to the count checked in
// CodesOutsideTheTableDoNothing; EveryCodeAllocatesNothing also walks this list.
constexpr long kCodes[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  16, 17,  18,  19,  20,  21,  22,  23,
                           24, 25, 32, 33, 34, 35, 36, 37, 38, 39, 40,  41,  48,  49,  50,  51,  52,
                           53, 55, 56, 57, 64, 65, 66, 67, 68, 69, 70,  71,  72,  73,  80,  81,  82,
                           83, 85, 86, 87, 88, 89, 96, 97, 98, 99, 100, 101, 102, 103, 104, 113, 114};

// A record whose every field holds something a code must not pick up unless it names it.
ParamQuor Bruit()
{
    // Fields not assigned below keep the defaults of the record. A test overwrites the few fields
    // its code names and sends the noise in the others.
    ParamQuor p;
    p.sampleRate = 44100.0f;
    p.count = 3;
    p.selector = 1;
    p.note = 77;
    p.velocity = 55;
    p.channel = 4;
    for (int i = 0; i < 6; ++i)
        p.envelope[i] = 10.0f + static_cast<float>(i);
    p.position = 2;
    p.fixedPitch = 1;
    p.width = 0.3f;
    p.factor = 1.01f;
    p.semitones = 5;
    p.waveA = 1;
    p.waveB = 0;
    p.waveC = 1;
    p.oscOption = 1;
    p.resonance = 0.4f;
    p.cutoff = 900.0f;
    p.option = 1;
    p.bend = 0.25f;
    p.controller = 0.6f;
    p.pressure = 0.7f;
    p.glideTime = 3.0f;
    p.which = 1;
    p.amount = 0.45f;
    p.pan = 0.35f;
    p.valueA = 0.11f;
    p.valueB = 0.22f;
    p.valueC = 0.33f;
    p.valueD = 0.44f;
    p.rate = 2.5f;
    p.waveform = 1;
    p.tempoSync = 1;
    p.tempo = 130.0f;
    p.division = 2;
    p.zone = 1;
    p.zoneChannel = 16;
    p.zoneLowKey = 0;
    p.zoneHighKey = 127;
    p.zoneMode = 1;
    p.arpOn = 0;
    p.arpHold = 0;
    p.periodMs = 250.0f;
    p.arpOctaves = 1;
    p.arpRepeats = 1;
    p.mode = 0;
    return p;
}

// Slots of voice position p, card by card.
std::vector<int64_t> Voies(int64_t p)
{
    // The bound is applied to each slot, not to the position. Position 3 gives 3, 11, 19, 27,
    // always in card order, which the pan and detune tests depend on.
    std::vector<int64_t> v;
    for (int64_t k = 0; k < 4; ++k)
        v.push_back(BorneVoie(p + 8 * k));
    return v;
}

// Computed in double and rounded once at the end: 12 gives 2 and -36 gives 0.125.
float DemiTon(int64_t j)
{
    return static_cast<float>(std::pow(std::pow(2.0, 1.0 / 12.0), static_cast<double>(j)));
}

// Each test starts with a fresh engine. Tests that loop over cases often replace q themselves, so
// that one case can't lean on what the last one left.
class Messages : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        q = NouveauMoteur();
        ASSERT_NE(q, nullptr);
    }
    // The record is taken by reference because some codes write a value back into it, and the
    // tests look at it afterwards.
    long Envoie(ParamQuor& p, long code) { return q->Parametrage(&p, code); }
    std::unique_ptr<CQuor> q;
};
} // namespace

// Note keys are clamped to 21..127 before a note off is negated, so no key can come back out of
// the ring as "all notes off" (-1) or as a note on.
TEST_F(Messages, NoteKeysAreClampedBeforeANoteOffIsNegated)
{
    // Only -1 means all notes off and it skips the clamp. Any other key is clamped first and
    // negated after: 200 becomes 127, then -127. Key 0 has to become 21 first, as negating 0 could
    // not mark a note off. Velocities stop at 126.
    const struct
    {
        const char* what;
        int64_t selector, note, velocity;
        int64_t key, vel;
    } cases[] = {
        {"note off of key 1", kNoteOffSelector, 1, 40, -21, 40},
        {"note off of key 0", kNoteOffSelector, 0, 40, -21, 40},
        {"note off of key 200", kNoteOffSelector, 200, 3, -127, 3},
        {"note off of key -30", kNoteOffSelector, -30, 0, -21, 0},
        {"all notes off", kNoteOffSelector, -1, 9, -1, 9},
        {"note on of key 1", kNoteOnSelector, 1, 300, 21, 126},
        {"note on of key 60", kNoteOnSelector, 60, 64, 60, 64},
    };
    for (const auto& c : cases)
    {
        ParamQuor p = Bruit();
        p.selector = c.selector;
        p.note = c.note;
        p.velocity = c.velocity;
        // The write index is read before the message goes out, because it names the ring entry the
        // message is about to fill.
        const int64_t i = A::AnneauEcriture(*q);
        EXPECT_EQ(Envoie(p, kMsgNote), 0);
        EXPECT_EQ(A::AnneauTouche(*q, i), c.key) << c.what;
        EXPECT_EQ(A::AnneauVelocite(*q, i), c.vel) << c.what;
        EXPECT_EQ(A::AnneauCanal(*q, i), 4) << c.what;
    }
}

// A message that carries a position reaches the four slots of that position, one per card,
// clamped to 0..31, whatever the card count.
TEST_F(Messages, PositionMessagesReachTheFourCardsOfThePosition)
{
    // Each slot is clamped after the card offset is added. Position -3 means -3, 5, 13, 21 and
    // gives 0, 5, 13, 21; clamping the position first would give 0, 8, 16, 24. Position 12 reaches
    // 36 on the last card, held to 31, and 1000000 puts all four cards on slot 31.
    const struct
    {
        int64_t position;
        std::vector<int64_t> slots;
    } cases[] = {
        {0, {0, 8, 16, 24}},    {7, {7, 15, 23, 31}}, {-3, {0, 5, 13, 21}},
        {12, {12, 20, 28, 31}}, {1000000, {31}},
    };
    for (const auto& c : cases)
    {
        q = NouveauMoteur();
        ParamQuor p = Bruit();
        // With a single card in use the message must still write four slots, so a later rise of
        // the card count finds them set.
        p.count = 1;
        Envoie(p, kMsgCardCount);
        p.position = c.position;
        for (long code : {kMsgFilter1, kMsgFilter4})
        {
            // The cutoff depends on the code, so each filter shows which message it took: 126 for
            // the first and 129 for the fourth.
            p.cutoff = 123.0f + static_cast<float>(code);
            p.resonance = 0.9f;
            Envoie(p, code);
        }
        for (int64_t s = 0; s < 32; ++s)
        {
            const bool touche = std::find(c.slots.begin(), c.slots.end(), s) != c.slots.end();
            // 10 and 1000 are the starting cutoffs of F1 and F4, so every slot outside the list
            // must still hold them.
            EXPECT_EQ(A::Coupure(*q)[0][s], touche ? 126.0f : 10.0f)
                << "position " << c.position << ", slot " << s;
            EXPECT_EQ(A::Coupure(*q)[3][s], touche ? 129.0f : 1000.0f)
                << "position " << c.position << ", slot " << s;
            EXPECT_EQ(A::Resonance(*q)[3][s], touche ? 0.9f : 0.707f);
            EXPECT_EQ(A::Coupure(*q)[1][s], 10.0f) << "F2 untouched";
        }
    }
}

// Per-slot values of the position's four slots, and the global values.
TEST_F(Messages, ValuesReachTheirSlotsAndTheEngine)
{
    // Each case changes its own field of the noise record, sends one code and reads one value
    // back. Integer settings are cast to float so that a single reader type serves them all.
    const struct
    {
        const char* what;
        long code;
        std::function<void(ParamQuor&)> remplit;
        std::function<float(CQuor&, int64_t)> lit; // value of slot s
        float expected;
    } cases[] = {
        {"level", kMsgLevel, [](ParamQuor& p) { p.amount = 0.8f; },
         [](CQuor& e, int64_t s) { return A::NiveauVoie(e)[s]; }, 0.8f},
        {"balance", kMsgBalance, [](ParamQuor& p) { p.amount = 0.1f; },
         [](CQuor& e, int64_t s) { return A::Balance(e)[s]; }, 0.1f},
        {"portamento switch", kMsgPortamentoSwitch, [](ParamQuor& p) { p.selector = 0; },
         [](CQuor& e, int64_t s) { return static_cast<float>(A::Portamento(e)[s]); }, 0.0f},
        {"ring send", kMsgRingSend, [](ParamQuor& p) { p.selector = 0; },
         [](CQuor& e, int64_t s) { return static_cast<float>(A::EnvoiAnneau(e)[s]); }, 0.0f},
        {"effects send", kMsgEffectsSend, [](ParamQuor& p) { p.selector = 0; },
         [](CQuor& e, int64_t s) { return static_cast<float>(A::EnvoiEffets(e)[s]); }, 0.0f},
        {"pulse width I", kMsgOscShape1, [](ParamQuor& p) { p.width = 0.4f; },
         [](CQuor& e, int64_t s) { return A::Largeur(e)[0][s]; }, 0.4f},
        {"pulse width II", kMsgOscShape2, [](ParamQuor& p) { p.width = 0.6f; },
         [](CQuor& e, int64_t s) { return A::Largeur(e)[1][s]; }, 0.6f},
        {"fixed pitch I", kMsgOscWave1, [](ParamQuor& p) { p.fixedPitch = 0; },
         [](CQuor& e, int64_t s) { return static_cast<float>(A::HauteurFixe(e)[0][s]); }, 0.0f},
        {"oscillator I option", kMsgOscWave1, [](ParamQuor& p) { p.oscOption = 2; },
         [](CQuor& e, int64_t s) { return static_cast<float>(A::OptionOscI(e)[s]); }, 2.0f},
        {"fixed pitch II", kMsgOscWave2, [](ParamQuor& p) { p.fixedPitch = 0; },
         [](CQuor& e, int64_t s) { return static_cast<float>(A::HauteurFixe(e)[1][s]); }, 0.0f},
        {"matrix amount", kMsgMatrixAmount,
         [](ParamQuor& p)
         {
             p.which = 4;
             p.amount = 0.3f;
         },
         [](CQuor& e, int64_t s) { return A::Matrice(e).GetQuantiteCible(4, s); }, 0.3f},
        {"mixer gain", kMsgMixerGain,
         [](ParamQuor& p)
         {
             p.which = 5;
             p.amount = 0.25f;
         },
         [](CQuor& e, int64_t s) { return A::Mixe(e).GetGain(5, s); }, 0.25f},
    };
    for (const auto& c : cases)
    {
        q = NouveauMoteur();
        ParamQuor p = Bruit();
        p.position = 3;
        c.remplit(p);
        Envoie(p, c.code);
        for (int64_t s : Voies(3))
            EXPECT_EQ(c.lit(*q, s), c.expected) << c.what << ", slot " << s;
        // Slot 4 belongs to position 4, which got no message. An expected value must therefore
        // differ from the engine's starting value, or this check fails.
        EXPECT_NE(c.lit(*q, 4), c.expected) << c.what << ": another position keeps its value";
    }

    // The keyboard scaling slopes map 0..1 onto -1..1 as 2v - 1, so 0.75 gives 0.5 and 0.5 gives
    // 0. A glide of 0 or less gives coefficient 1, which reaches the target in one step. A glide
    // of 10 gives 1 - exp(-1 / 4.41), about 0.203.
    const struct
    {
        const char* what;
        long code;
        std::function<void(ParamQuor&)> remplit;
        std::function<float(CQuor&)> lit;
        float expected;
    } globales[] = {
        {"master volume", kMsgMasterVolume, [](ParamQuor& p) { p.amount = 0.7f; },
         [](CQuor& e) { return A::VolumeGeneral(e); }, 0.7f},
        {"wheel", kMsgWheel, [](ParamQuor& p) { p.controller = 0.9f; },
         [](CQuor& e) { return A::CibleMolette(e); }, 0.9f},
        {"pitch bend", kMsgPitchBend, [](ParamQuor& p) { p.bend = -0.5f; },
         [](CQuor& e) { return A::CibleBendValeur(e); }, -0.5f},
        {"expression", kMsgExpression, [](ParamQuor& p) { p.controller = 0.2f; },
         [](CQuor& e) { return A::CibleExpression(e); }, 0.2f},
        {"expression stage", kMsgExpressionMode, [](ParamQuor& p) { p.selector = 1; },
         [](CQuor& e) { return static_cast<float>(A::ExpressionActive(e)); }, 1.0f},
        {"wah switch", kMsgExpressionMode, [](ParamQuor& p) { p.mode = 1; },
         [](CQuor& e) { return static_cast<float>(A::Wha(e)); }, 1.0f},
        {"keyboard scaling: brilliance low", kMsgKeyboardScaling, [](ParamQuor& p) { p.valueA = 1.0f; },
         [](CQuor& e) { return A::Pentes(e)[0]; }, 1.0f},
        {"keyboard scaling: brilliance high", kMsgKeyboardScaling, [](ParamQuor& p) { p.valueB = 0.0f; },
         [](CQuor& e) { return A::Pentes(e)[1]; }, -1.0f},
        {"keyboard scaling: level low", kMsgKeyboardScaling, [](ParamQuor& p) { p.valueC = 0.75f; },
         [](CQuor& e) { return A::Pentes(e)[2]; }, 0.5f},
        {"keyboard scaling: level high", kMsgKeyboardScaling, [](ParamQuor& p) { p.valueD = 0.5f; },
         [](CQuor& e) { return A::Pentes(e)[3]; }, 0.0f},
        {"glide off: coefficient", kMsgGlide, [](ParamQuor& p) { p.glideTime = 0.0f; },
         [](CQuor& e) { return A::CoefGlisse(e); }, 1.0f},
        {"glide off: divisor", kMsgGlide, [](ParamQuor& p) { p.glideTime = 0.0f; },
         [](CQuor& e) { return A::DiviseurGlisse(e); }, 1.0f},
        {"glide 10: coefficient", kMsgGlide, [](ParamQuor& p) { p.glideTime = 10.0f; },
         [](CQuor& e) { return A::CoefGlisse(e); },
         static_cast<float>(1.0 - std::exp(-1.0 / (10.0 * 44.1 * 0.01)))},
        {"glide 10: divisor", kMsgGlide, [](ParamQuor& p) { p.glideTime = 10.0f; },
         [](CQuor& e) { return A::DiviseurGlisse(e); }, 200.0f},
        {"negative glide is no glide", kMsgGlide, [](ParamQuor& p) { p.glideTime = -4.0f; },
         [](CQuor& e) { return A::CoefGlisse(e); }, 1.0f},
        {"touch pitch depth", kMsgGlide, [](ParamQuor& p) { p.valueA = 0.6f; },
         [](CQuor& e) { return A::ProfondeurToucher(e); }, 0.6f},
        {"glissando", kMsgGlide, [](ParamQuor& p) { p.option = 1; },
         [](CQuor& e) { return static_cast<float>(A::Glissando(e)); }, 1.0f},
        {"wheel plus pressure", kMsgBendRange, [](ParamQuor& p) { p.option = 1; },
         [](CQuor& e) { return static_cast<float>(A::MolettePlusPression(e)); }, 1.0f},
    };
    for (const auto& c : globales)
    {
        q = NouveauMoteur();
        ParamQuor p = Bruit();
        c.remplit(p);
        Envoie(p, c.code);
        // A few units in the last place are allowed here, since some expected values are worked
        // out again in double.
        EXPECT_FLOAT_EQ(c.lit(*q), c.expected) << c.what;
    }
}

// Codes 7 and 8 clamp the pulse width and write it back; code 96 writes back the tempo it takes
// for 0. Nothing else in the record changes, whatever the code.
TEST_F(Messages, OnlyThePulseWidthAndTheTempoAreWrittenBack)
{
    // The range is 0 to 0.99, both ends included, and an undefined width counts as 0 rather than
    // passing through a comparison unchanged.
    const struct
    {
        float width, stored;
    } largeurs[] = {{1.0f, 0.99f}, {-0.2f, 0.0f}, {0.5f, 0.5f}, {0.99f, 0.99f}, {NAN, 0.0f}};
    for (long code : {kMsgOscShape1, kMsgOscShape2})
        for (const auto& c : largeurs)
        {
            ParamQuor p = Bruit();
            p.width = c.width;
            Envoie(p, code);
            EXPECT_EQ(p.width, c.stored) << "code " << code << ", width " << c.width;
            EXPECT_EQ(A::Largeur(*q)[code == kMsgOscShape1 ? 0 : 1][2], c.stored);
        }

    ParamQuor arp = Bruit();
    arp.tempoSync = 1;
    arp.tempo = 0.0f;
    Envoie(arp, kMsgArpeggiator);
    EXPECT_EQ(arp.tempo, 120.0f);

    // The range also takes in codes that do not exist, which must leave the record alone as well.
    for (long code = -2; code < 130; ++code)
    {
        ParamQuor p = Bruit();
        // A tempo of 0 and a width of 1.5 are both values that would be corrected, so a code that
        // wrongly wrote either one back would show.
        p.tempo = 0.0f;
        p.width = 1.5f;
        // The records are compared byte by byte further down. Plain assignment need not copy
        // padding bytes, so the expected record is made with memcpy and then patched.
        ParamQuor attendu;
        std::memcpy(static_cast<void*>(&attendu), &p, sizeof p); // padding included
        if (code == kMsgOscShape1 || code == kMsgOscShape2)
            attendu.width = 0.99f;
        if (code == kMsgArpeggiator)
            attendu.tempo = 120.0f;
        EXPECT_EQ(Envoie(p, code), 0) << code;
        EXPECT_EQ(std::memcmp(&p, &attendu, sizeof p), 0) << "code " << code << " changed the record";
    }
}

// Codes that do not exist leave the whole engine as it was.
TEST_F(Messages, CodesOutsideTheTableDoNothing)
{
    Sorties s(44);
    // One block is rendered before the snapshot, so the comparison starts from an engine that has
    // already run.
    Tire(*q, s, 0, 44);
    std::vector<unsigned char> avant(sizeof(CQuor));
    // The snapshot covers the bytes of the CQuor object itself. Memory that it reaches through a
    // pointer is not compared.
    std::memcpy(avant.data(), static_cast<const void*>(q.get()), sizeof(CQuor));
    for (long code : {54L, 84L, 0L,  200L, -1L, -105L, 10L, 15L,  26L,  31L,  42L,
                      47L, 58L, 63L, 74L,  79L, 90L,   95L, 105L, 112L, 115L, 1000000L})
    {
        ParamQuor p = Bruit();
        EXPECT_EQ(Envoie(p, code), 0) << code;
        // The snapshot is never renewed, so once a code has changed the engine every later code
        // fails as well; the first one reported is the cause.
        EXPECT_EQ(std::memcmp(avant.data(), static_cast<const void*>(q.get()), sizeof(CQuor)), 0)
            << "code " << code << " changed the engine";
    }
    // The sweep counts each entry of kCodes that lies in -300..299, so a lost entry or an entry
    // given twice both move the total away from 68.
    int64_t n = 0;
    for (long code = -300; code < 300; ++code)
        n += std::count(std::begin(kCodes), std::end(kCodes), code);
    EXPECT_EQ(n, 68);
}

// The line pitch ratio of a slot is always the product of its five factors, the slot's pitch
// spread and the master tune; every code that changes one of them rebuilds it.
TEST_F(Messages, PitchRatiosFollowEveryFactor)
{
    // Each case changes one factor of one line. Semitone counts are held to -36..71: -100 gives a
    // ratio of 0.125, the same as -36.
    const struct
    {
        const char* what;
        long code;
        int line, factor; // factor index A..E = 0..4
        std::function<void(ParamQuor&)> remplit;
        float expected;
    } cases[] = {
        {"B of line I from the semitone table", kMsgOscShape1, 0, 1, [](ParamQuor& p) { p.semitones = 12; },
         2.0f},
        {"B of line II", kMsgOscShape2, 1, 1, [](ParamQuor& p) { p.semitones = -12; }, 0.5f},
        {"semitones below the table", kMsgOscShape1, 0, 1, [](ParamQuor& p) { p.semitones = -100; },
         DemiTon(-36)},
        {"semitones above the table", kMsgOscShape2, 1, 1, [](ParamQuor& p) { p.semitones = 500; },
         DemiTon(71)},
        {"A of line I (code 9)", kMsgPitchFactorA1, 0, 0, [](ParamQuor& p) { p.factor = 1.5f; }, 1.5f},
        {"A of line II", kMsgPitchFactorA2, 1, 0, [](ParamQuor& p) { p.factor = 0.75f; }, 0.75f},
        {"E of line I", kMsgOscWave1, 0, 4, [](ParamQuor& p) { p.semitones = 7; }, DemiTon(7)},
        {"E of line II", kMsgOscWave2, 1, 4, [](ParamQuor& p) { p.semitones = 24; }, 4.0f},
        {"C of line I", kMsgPitchFactorsCD1, 0, 2, [](ParamQuor& p) { p.factor = 1.02f; }, 1.02f},
        {"D of line I", kMsgPitchFactorsCD1, 0, 3, [](ParamQuor& p) { p.semitones = 3; }, DemiTon(3)},
        {"C of line II", kMsgPitchFactorsCD2, 1, 2, [](ParamQuor& p) { p.factor = 0.98f; }, 0.98f},
        {"D of line II", kMsgPitchFactorsCD2, 1, 3, [](ParamQuor& p) { p.semitones = -5; }, DemiTon(-5)},
    };
    for (const auto& c : cases)
    {
        q = NouveauMoteur();
        ParamQuor tune = Bruit();
        // The master tune goes out first, so the rebuild caused by the next message has to take it
        // up again; a product without it would be 1 percent low.
        tune.factor = 1.01f;
        Envoie(tune, kMsgMasterTune);
        ParamQuor p = Bruit();
        p.position = 6;
        c.remplit(p);
        Envoie(p, c.code);
        for (int64_t s : Voies(6))
        {
            // The tolerance is relative, one millionth of the expected factor, because the ratios
            // run from 0.125 to about 60.
            const auto& f = A::Facteur(*q)[c.line];
            EXPECT_NEAR(f[c.factor][s], c.expected, 1e-6f * c.expected) << c.what << ", slot " << s;
            // Both lines are checked although the message touched one: the ratio of the other must
            // still match its own factors.
            for (int l = 0; l < 2; ++l)
            {
                // The product is compared exactly, and float multiplication rounds at each step,
                // so the order A, B, C, D, E, spread, tune has to match the engine's. Reordering
                // it could change the last bit.
                const auto& g = A::Facteur(*q)[l];
                const float produit =
                    g[0][s] * g[1][s] * g[2][s] * g[3][s] * g[4][s] * A::EcartPitch(*q)[s] * 1.01f;
                EXPECT_EQ(A::Ratio(*q)[l][s], produit) << c.what << ", line " << l << ", slot " << s;
            }
        }
        // Slot 5 is on a position that got no message. Factors A, C and E start at 1, B and D at
        // 0.4.
        EXPECT_EQ(A::Facteur(*q)[c.line][c.factor][5],
                  c.factor == 0 || c.factor == 2 || c.factor == 4 ? 1.0f : 0.4f)
            << c.what << ": other positions keep their factor";
    }

    // Master tune reaches every slot of both lines at once, sounding or not.
    q = NouveauMoteur();
    ParamQuor p = Bruit();
    p.factor = 2.0f;
    Envoie(p, kMsgMasterTune);
    // No note is playing and no position was sent, yet all 32 slots must change: 0.4 * 0.4 * 2 =
    // 0.32.
    for (int64_t s = 0; s < 32; ++s)
        for (int l = 0; l < 2; ++l)
            EXPECT_FLOAT_EQ(A::Ratio(*q)[l][s], 1.0f * 0.4f * 1.0f * 0.4f * 1.0f * 2.0f) << s;
}

// Pan: the four cards of a position are offset by +0.02, +0.01, 0 and -0.01 and held to 0..1.
TEST_F(Messages, PanIsOffsetPerCard)
{
    // The stored value runs opposite to the one sent: it is 1 - pan plus the card's offset. Pan
    // 0.25 gives 0.75 + 0.02 = 0.77 on the first card. At pan 0 the first card would reach 1.02
    // and is held at 1.
    const struct
    {
        float pan;
        float expected[4];
    } cases[] = {
        {0.5f, {0.52f, 0.51f, 0.50f, 0.49f}},
        {0.0f, {1.0f, 1.0f, 1.0f, 0.99f}},
        {1.0f, {0.02f, 0.01f, 0.0f, 0.0f}},
        {0.25f, {0.77f, 0.76f, 0.75f, 0.74f}},
    };
    for (const auto& c : cases)
    {
        ParamQuor p = Bruit();
        p.position = 5;
        p.pan = c.pan;
        Envoie(p, kMsgPan);
        // Voies lists the slots in card order, so index k picks the slot and the expected offset
        // of the same card.
        const auto voies = Voies(5);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(A::PanVoie(*q)[voies[k]], c.expected[k], 1e-6f) << "pan " << c.pan << ", card " << k;
    }
}

// Detune spread: each slot of the position draws the next logistic value x; pitch spread
// 1 + v(0.1 s/32 + 0.01 x), filter spread 1 + v(0.3 s/32 + 0.2 x); the oscillators get 0.1 v + 0.002.
TEST_F(Messages, DetuneSpreadDrawsOneRandomValuePerSlot)
{
    for (float v : {0.0f, 1.0f, 0.37f})
    {
        q = NouveauMoteur();
        // A copy of the engine's generator, taken before the message, which yields the same values
        // as the engine as long as both draw equally often and in the same order.
        CLogistique temoin = A::LogistiqueMoteur(*q);
        ParamQuor p = Bruit();
        p.position = 7;
        p.factor = v;
        Envoie(p, kMsgDetuneSpread);
        // The order of the slots matters: 7 takes the first draw, then 15, 23 and 31.
        for (int64_t s : Voies(7))
        {
            const double x = temoin.Suivant();
            // Worked out in double and rounded once, so that it can be compared exactly. Doing it
            // in float could differ in the last bit.
            const float pitch = static_cast<float>(1.0 + v * (0.1 * s / 32.0 + 0.01 * x));
            const float filtre = static_cast<float>(1.0 + v * (0.3 * s / 32.0 + 0.2 * x));
            EXPECT_EQ(A::EcartPitch(*q)[s], pitch) << "v " << v << ", slot " << s;
            EXPECT_EQ(A::EcartFiltre(*q)[s], filtre) << "v " << v << ", slot " << s;
            // With no spread the ratio is exactly 1 whatever x is, but the draw still takes place,
            // as the generator check after the loop requires.
            if (v == 0.0f)
            {
                EXPECT_EQ(pitch, 1.0f);
            }
            const auto& f = A::Facteur(*q)[1];
            EXPECT_EQ(A::Ratio(*q)[1][s], f[0][s] * f[1][s] * f[2][s] * f[3][s] * f[4][s] * pitch * 1.0f);
        }
        if (v == 1.0f)
        {
            // On slot 31 the fixed part is 0.1 * 31 / 32 = 0.096875 and the random part adds at
            // most 0.01.
            EXPECT_GE(A::EcartPitch(*q)[31], 1.096875f);
            EXPECT_LE(A::EcartPitch(*q)[31], 1.106875f);
        }
        // The generators only agree if the engine drew four times, no more and no less.
        EXPECT_EQ(A::LogistiqueMoteur(*q).x, temoin.x) << "four draws, one per slot";
        EXPECT_FLOAT_EQ(A::RecordOsc(*q).code6ValueA, 0.01f);
        EXPECT_FLOAT_EQ(A::RecordOsc(*q).code6ValueB, 0.1f * v + 0.002f);
        // One record serves the four slots in turn, so it is left on the last one, 31.
        EXPECT_EQ(A::RecordOsc(*q).slot, 31);
        EXPECT_EQ(A::EcartPitch(*q)[6], 1.0f) << "another position is left alone";
    }
}

// Bend range: off is -1, else the nearest whole number of bend x 24 semitones.
TEST_F(Messages, BendRangeIsAWholeNumberOfSemitones)
{
    // Off is -1 because 0 is a valid range. 0.52 * 24 = 12.48 goes to 12, while 0.53 * 24 = 12.72
    // goes to 13. An undefined bend counts as 0.
    const struct
    {
        int64_t selector;
        float bend;
        float expected;
    } cases[] = {
        {0, 0.5f, -1.0f},  {1, 0.5f, 12.0f}, {1, 1.0f, 24.0f}, {1, 0.52f, 12.0f},
        {1, 0.53f, 13.0f}, {1, 0.01f, 0.0f}, {1, 0.0f, 0.0f},  {1, NAN, 0.0f},
    };
    for (const auto& c : cases)
    {
        ParamQuor p = Bruit();
        p.selector = c.selector;
        p.bend = c.bend;
        Envoie(p, kMsgBendRange);
        EXPECT_EQ(A::RecordOsc(*q).bendRange, c.expected) << c.selector << ", " << c.bend;
    }
}

// The card count is held to 1..4: with no card a note would have no slot to play on.
TEST_F(Messages, CardCountIsHeldToOneToFour)
{
    // Zero and every negative count, down to the smallest 64-bit value, end at one card; anything
    // above 4 ends at four.
    const struct
    {
        int64_t count, expected;
    } cases[] = {{7, 4}, {4, 4}, {3, 3}, {1, 1}, {0, 1}, {-1, 1}, {INT64_MIN, 1}};
    for (const auto& c : cases)
    {
        ParamQuor p = Bruit();
        p.count = c.count;
        Envoie(p, kMsgCardCount);
        EXPECT_EQ(A::NbrCartesValeur(*q), c.expected) << c.count;
    }

    // Notes played after a count of 0 render finite audio.
    ParamQuor p = Bruit();
    p.count = 0;
    Envoie(p, kMsgCardCount);
    // Eight different keys, as many as one card has slots.
    for (int64_t k = 40; k < 48; ++k)
    {
        ParamQuor n = Bruit();
        n.selector = kNoteOnSelector;
        n.note = k;
        n.velocity = 100;
        n.channel = 0;
        Envoie(n, kMsgNote);
    }
    // 880 samples in blocks of 44, enough for the notes waiting in the ring to be taken up and
    // rendered.
    Sorties s = TireTout(*q, 44 * 20, {44});
    EXPECT_TRUE(ToutFini(s.buf[0]));
}

// Arpeggiator step period: unsynced at least 4 ms; synced 60000 / (n tempo) or -n 60000 / tempo,
// a tempo of 0 counting as 120.
TEST_F(Messages, ArpeggiatorPeriodsAndSettings)
{
    // A tempo of 0 counts as 120, so two steps per beat give 60000 / (2 * 120) = 250 ms. A
    // negative division means beats per step: -2 at 120 gives 1000 ms. The 4 ms floor holds for
    // synced periods too, which is why tempo -60 ends at 4 and not at -1000. Division 0 gives an
    // infinite period, which no elapsed time can reach.
    const struct
    {
        const char* what;
        int64_t sync;
        float periodMs, tempo;
        int64_t division;
        float expected;
    } cases[] = {
        {"unsynced 1 ms", 0, 1.0f, 100.0f, 2, 4.0f},
        {"unsynced 250 ms", 0, 250.0f, 100.0f, 2, 250.0f},
        {"synced, tempo 0, 2 per beat", 1, 1.0f, 0.0f, 2, 250.0f},
        {"synced 100 bpm, 4 per beat", 1, 1.0f, 100.0f, 4, 150.0f},
        {"synced 120 bpm, one per 2 beats", 1, 1.0f, 120.0f, -2, 1000.0f},
        {"synced, division 0 never steps", 1, 1.0f, 120.0f, 0, INFINITY},
        {"unsynced, undefined time", 0, NAN, 120.0f, 1, 4.0f},
        {"synced, negative tempo", 1, 1.0f, -60.0f, 1, 4.0f},
    };
    for (const auto& c : cases)
    {
        ParamQuor p = Bruit();
        p.arpOn = 1;
        p.tempoSync = c.sync;
        p.periodMs = c.periodMs;
        p.tempo = c.tempo;
        p.division = c.division;
        // These settings are the same in every case, so they must come through whatever the period
        // calculation does.
        p.arpOctaves = 3;
        p.arpRepeats = 2;
        p.mode = 4;
        Envoie(p, kMsgArpeggiator);
        EXPECT_FLOAT_EQ(A::ArpPeriode(*q), c.expected) << c.what;
        EXPECT_EQ(A::ArpActif(*q), 1);
        EXPECT_EQ(A::ArpOctaves(*q), 3);
        EXPECT_EQ(A::ArpRepetitions(*q), 2);
        EXPECT_EQ(A::ArpMotif(*q), 4);
    }
}

// Switching the arpeggiator, or releasing hold while it runs, drops the notes waiting in the
// ring and empties every zone's memory; other arpeggiator messages keep them.
TEST_F(Messages, ArpeggiatorSwitchesDropWaitingNotes)
{
    // What counts is the change between two messages, not the new state alone: hold going from 1
    // to 0 empties the memories only if the arpeggiator stays on.
    const struct
    {
        const char* what;
        int64_t onAvant, holdAvant, on, hold;
        bool vide;
    } cases[] = {
        {"switched on", 0, 0, 1, 0, true},
        {"switched off", 1, 0, 0, 0, true},
        {"hold released while running", 1, 1, 1, 0, true},
        {"hold set while running", 1, 0, 1, 1, false},
        {"hold released while off", 0, 1, 0, 0, false},
        {"nothing switched", 1, 1, 1, 1, false},
    };
    for (const auto& c : cases)
    {
        q = NouveauMoteur();
        ParamQuor p = Bruit();
        p.tempoSync = 0;
        p.arpOn = c.onAvant;
        p.arpHold = c.holdAvant;
        // This message sets the state before the change and may itself be a switch that empties
        // everything, so the zones and the ring are filled after it.
        Envoie(p, kMsgArpeggiator);
        for (auto& z : A::Zones(*q))
        {
            z.arpNbr = 2;
            z.arpTriees[0] = 60;
            z.arpTriees[1] = 64;
        }
        ParamQuor n = Bruit();
        n.selector = kNoteOnSelector;
        n.note = 60;
        // Two notes wait in the ring and no block is rendered, so nothing but the next message can
        // remove them.
        Envoie(n, kMsgNote);
        Envoie(n, kMsgNote);
        p.arpOn = c.on;
        p.arpHold = c.hold;
        Envoie(p, kMsgArpeggiator);
        // An empty ring has 63 free entries; the two waiting notes leave 61.
        EXPECT_EQ(q->NoteRingFree(), c.vide ? 63 : 61) << c.what;
        for (auto& z : A::Zones(*q))
        {
            EXPECT_EQ(z.arpNbr, c.vide ? 0 : 2) << c.what;
            EXPECT_EQ(z.arpTriees[0], c.vide ? -1 : 60) << c.what;
        }
        EXPECT_EQ(A::ArpTenue(*q), c.hold);
        if (c.vide)
        {
            // The engine is new, so the first note went into entry 0. Emptying the ring must also
            // wipe the entry to -1, not just move the indices.
            EXPECT_EQ(A::AnneauTouche(*q, 0), -1) << c.what;
        }
    }
}

// Zone settings and the assignment of voice positions to zones.
TEST_F(Messages, ZonesTakeTheirSettingsAndPositions)
{
    ParamQuor p = Bruit();
    p.zone = 9; // clamped to the last zone
    p.zoneChannel = 5;
    p.zoneLowKey = 30;
    p.zoneHighKey = 70;
    p.zoneMode = 3;
    // For this code the selector is the zone's own arpeggiator switch.
    p.selector = 1;
    Envoie(p, kMsgZone);
    // A reference to the engine's zones, so the checks below see each later message without
    // fetching them again.
    auto& zones = A::Zones(*q);
    EXPECT_EQ(zones[3].canal, 5);
    EXPECT_EQ(zones[3].toucheBasse, 30);
    EXPECT_EQ(zones[3].toucheHaute, 70);
    EXPECT_EQ(zones[3].mode, 3);
    EXPECT_EQ(zones[3].arpege, 1);
    EXPECT_EQ(zones[0].canal, 16) << "zone 0 untouched";

    // The zone arpeggiator switched off empties the zone's memory.
    zones[3].arpNbr = 1;
    // The memory is filled by hand, with no notes played, so that the switch has something to
    // empty.
    zones[3].arpTriees[0] = 50;
    zones[3].arpVelJouees[0] = 90;
    p.selector = 0;
    Envoie(p, kMsgZone);
    EXPECT_EQ(zones[3].arpNbr, 0);
    EXPECT_EQ(zones[3].arpTriees[0], -1);
    EXPECT_EQ(zones[3].arpVelJouees[0], -1);

    // A position is in one zone at most, so every message first takes it out of its old one. The
    // first four leave zone 1 with 2, 5 and 7; then 12, clamped to 7, pulls 7 over to zone 2. A
    // negative zone is clamped to 0, but a zone of 4 or more is not clamped to 3: it means none.
    const struct
    {
        int64_t position, zone;
    } envois[] = {{5, 1}, {2, 1}, {7, 1}, {5, 1}, {12, 2}, {-4, 2}, {2, -3}, {7, 4}};
    for (const auto& e : envois)
    {
        ParamQuor m = Bruit();
        m.position = e.position;
        m.zone = e.zone;
        Envoie(m, kMsgZonePosition);
    }
    // Position 5 sent twice to zone 1 stays once; 12 lands on 7, -4 on 0; 2 moves to zone 0 for a
    // negative zone; 7 leaves every zone for zone 4.
    const std::vector<int64_t> attendu[4] = {{2}, {5}, {0}, {}};
    for (int z = 0; z < 4; ++z)
    {
        ASSERT_EQ(zones[z].nbrPositions, static_cast<int64_t>(attendu[z].size())) << "zone " << z;
        for (size_t i = 0; i < attendu[z].size(); ++i)
            EXPECT_EQ(zones[z].positions[i], attendu[z][i]) << "zone " << z;
        // Entries past the count must read -1, so nothing of a removed position stays behind it.
        for (size_t i = attendu[z].size(); i < 8; ++i)
            EXPECT_EQ(zones[z].positions[i], -1) << "zone " << z;
    }

    // Lists stay sorted.
    for (int64_t pos : {6, 1, 4, 3})
    {
        ParamQuor m = Bruit();
        m.position = pos;
        m.zone = 2;
        Envoie(m, kMsgZonePosition);
    }
    // Zone 2 already held position 0; the others were sent as 6, 1, 4, 3 and must be inserted in
    // place, not appended.
    const int64_t trie[] = {0, 1, 3, 4, 6};
    ASSERT_EQ(zones[2].nbrPositions, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(zones[2].positions[i], trie[i]);
}

// Aftertouch reaches sounding slots: those holding the key, or all of them for channel pressure.
TEST_F(Messages, PressureReachesTheSoundingSlotsOfItsKey)
{
    // Slot 2 holds key 60 but is silent, so it must be skipped both by key pressure on 60 and by
    // channel pressure, which is sent as note -1.
    const struct
    {
        const char* what;
        int64_t note;
        bool attendus[4]; // slots 0..3: sounding on 60, sounding on 62, silent on 60, sounding on 60
    } cases[] = {
        {"poly pressure of key 60", 60, {true, false, false, true}},
        {"channel pressure", -1, {true, true, false, true}},
        {"a key no slot holds", 70, {false, false, false, false}},
    };
    for (const auto& c : cases)
    {
        q = NouveauMoteur();
        const int64_t touches[4] = {60, 62, 60, 60};
        const int64_t etats[4] = {kEtatSonne, kEtatSonne, kEtatMuet, kEtatSonne};
        for (int s = 0; s < 4; ++s)
        {
            // Keys and states are written directly, which gives the exact mix of sounding and
            // silent slots without playing notes.
            A::ToucheVoie(*q)[s] = touches[s];
            A::EtatsVoies(*q)[s] = etats[s];
        }
        ParamQuor p = Bruit();
        p.note = c.note;
        p.pressure = 0.66f;
        Envoie(p, kMsgPressure);
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(A::PressionVoie(*q)[s], c.attendus[s] ? 0.66f : 0.0f) << c.what << ", slot " << s;
    }
}

// Code 56 recomputes the keyboard scaling of every slot that holds a key.
TEST_F(Messages, KeyboardScalingIsRecomputedForHeldKeys)
{
    // A held key is positive, and the same key negated marks a slot whose note was released.
    A::ToucheVoie(*q)[4] = 96;
    A::ToucheVoie(*q)[5] = -96; // released: left alone
    ParamQuor p = Bruit();
    p.valueB = 1.0f; // brilliance high slope 1
    p.valueD = 0.0f; // level high slope -1
    Envoie(p, kMsgKeyboardScaling);
    // 1 and 0 are sent and become slopes of 1 and -1, so the same key gives brilliance and level
    // of equal size and opposite sign.
    EXPECT_FLOAT_EQ(q->GetAdrOutput(CQuor::kSignalBrillance, 4)->data[0], 0.5f);
    EXPECT_FLOAT_EQ(q->GetAdrOutput(CQuor::kSignalNiveau, 4)->data[0], -0.5f);
    EXPECT_FLOAT_EQ(q->GetAdrOutput(CQuor::kSignalBrillance, 5)->data[0], 0.0f);
}

// Module codes carry exactly the fields the code names into the bank's record; fields a code
// does not name keep what the previous message left.
TEST_F(Messages, BankRecordsGetTheirFieldsAndKeepTheOthers)
{
    ParamQuor p = Bruit();
    p.rate = 3.0f;
    p.waveform = 66;
    Envoie(p, kMsgLfoGlobal);
    // A rate that the depth message must not pick up: the record has to keep 3.
    p.rate = 9.0f;
    p.valueA = 0.8f;
    Envoie(p, kMsgLfoGlobalDepth);
    EXPECT_EQ(A::RecordLfo(*q).rate, 3.0f) << "code 64 leaves the rate of code 57";
    EXPECT_EQ(A::RecordLfo(*q).waveform, 66);
    EXPECT_EQ(A::RecordLfo(*q).depth, 0.8f);

    // The record is reset to noise for each module, but the engine is not replaced, so its bank
    // records carry on from one group to the next.
    p = Bruit();
    p.which = 5; // clamped to LFO 2
    p.position = 1;
    p.rate = 4.0f;
    p.waveform = 67;
    p.tempoSync = 1;
    p.tempo = 90.0f;
    p.division = -3;
    Envoie(p, kMsgLfoPoly);
    const auto& lp = A::RecordLfoPoly(*q);
    // Position 1 covers slots 1, 9, 17 and 25. The bank has one record that is sent once per slot,
    // so the last slot remains in it.
    EXPECT_EQ(lp.slot, 25);
    EXPECT_EQ(lp.rate, 4.0f);
    EXPECT_EQ(lp.waveform, 67);
    EXPECT_EQ(lp.tempoSync, 1);
    EXPECT_EQ(lp.tempo, 90.0f);
    EXPECT_EQ(lp.division, -3);

    p = Bruit();
    p.rate = 150.0f;
    p.valueA = 0.6f;
    p.envelope[0] = 12.0f;
    p.envelope[1] = 34.0f;
    // The depth comes from entry 4 of the envelope array, not from the entry after attack and
    // decay.
    p.envelope[4] = 0.7f;
    p.option = 1;
    Envoie(p, kMsgRingMod);
    const auto& rm = A::RecordRingMod(*q);
    EXPECT_EQ(rm.frequency, 150.0f);
    EXPECT_EQ(rm.mix, 0.6f);
    EXPECT_EQ(rm.attack, 12.0f);
    EXPECT_EQ(rm.decay, 34.0f);
    EXPECT_EQ(rm.depth, 0.7f);
    EXPECT_EQ(A::RingModActif(*q), 1);

    p = Bruit();
    p.tempoSync = 0;
    p.tempo = 100.0f;
    p.division = 4;
    p.periodMs = 375.0f;
    p.amount = 0.4f;
    p.valueA = 0.3f;
    p.option = 1;
    Envoie(p, kMsgDelay);
    const auto& d = A::RecordDelai(*q);
    // Without tempo sync the time is the period as sent. Tempo and division are stored all the
    // same.
    EXPECT_EQ(d.time, 375.0f);
    EXPECT_EQ(d.feedback, 0.4f);
    EXPECT_EQ(d.mix, 0.3f);
    EXPECT_EQ(d.division, 4);
    EXPECT_EQ(d.tempo, 100.0f);
    EXPECT_EQ(d.tempoSync, 0);
    EXPECT_EQ(A::DelaiActif(*q), 1);

    p = Bruit();
    p.valueA = -0.2f;
    p.valueB = 0.9f;
    Envoie(p, kMsgFilterOffset);
    EXPECT_EQ(A::RecordFiltre(*q).cutoffOffsetTarget, -0.2f);
    EXPECT_EQ(A::RecordFiltre(*q).resonance, 0.9f);

    p = Bruit();
    p.position = 0;
    // The order is crossed: value A goes to amount 8 and value B to amount 7. The filter amounts
    // below do the same with 19 and 18.
    p.valueA = 0.15f;
    p.valueB = 0.25f;
    Envoie(p, kMsgVcaAmounts2);
    EXPECT_EQ(A::RecordVca(*q).amount8, 0.15f);
    EXPECT_EQ(A::RecordVca(*q).amount7, 0.25f);
    EXPECT_EQ(A::RecordVca(*q).slot, 24);
    p.valueA = 0.5f;
    Envoie(p, kMsgVcaAmount5First);
    EXPECT_EQ(A::RecordVca(*q).amount5, 0.5f);
    EXPECT_EQ(A::RecordVca(*q).amount7, 0.25f) << "code 41 keeps amounts 7 and 8";
    p.amount = 0.9f;
    Envoie(p, kMsgVcaLevel1);
    EXPECT_EQ(A::RecordVca(*q).level, 0.9f);

    p = Bruit();
    p.position = 3;
    p.valueA = 0.31f;
    p.valueB = 0.42f;
    Envoie(p, kMsgFilterAmounts3);
    EXPECT_EQ(A::RecordFiltre(*q).amount19, 0.31f);
    EXPECT_EQ(A::RecordFiltre(*q).amount18, 0.42f);
    EXPECT_EQ(A::RecordFiltre(*q).slot, 27);
    // The same two values sent under another code land in the FM fields, so the code alone decides
    // what value A and value B mean.
    Envoie(p, kMsgFilterFm2);
    EXPECT_EQ(A::RecordFiltre(*q).fmAmount, 0.31f);
    EXPECT_EQ(A::RecordFiltre(*q).fmDepthAmount, 0.42f);
    p.option = 1;
    Envoie(p, kMsgPoles2);
    EXPECT_EQ(A::RecordFiltre(*q).type, 1);

    p = Bruit();
    p.position = 4;
    // The three switches stand for saw, square and triangle in that order. The middle one is off,
    // so a swap with either neighbour would show.
    p.waveA = 1;
    p.waveB = 0;
    p.waveC = 1;
    Envoie(p, kMsgOscWave2);
    EXPECT_EQ(A::RecordOsc(*q).sawOn, 1);
    EXPECT_EQ(A::RecordOsc(*q).squareOn, 0);
    EXPECT_EQ(A::RecordOsc(*q).triangleOn, 1);
    // In an oscillator shape message the amount is the noise level; the pulse width has its own
    // field.
    p.amount = 0.2f;
    Envoie(p, kMsgOscShape1);
    EXPECT_EQ(A::RecordOsc(*q).noiseLevel, 0.2f);
    EXPECT_EQ(A::RecordOsc(*q).slot, 28);
    p.valueA = 0.35f;
    Envoie(p, kMsgPwmDepth2);
    EXPECT_EQ(A::RecordOsc(*q).pwmDepth, 0.35f);
    p.valueB = 0.45f;
    Envoie(p, kMsgOscFm1);
    EXPECT_EQ(A::RecordOsc(*q).fmAmount, 0.35f);
    EXPECT_EQ(A::RecordOsc(*q).fmDepthAmount, 0.45f);
}

// Chorus: type 0 keeps the chorus on even with the switch off.
TEST_F(Messages, ChorusTypeZeroStaysActive)
{
    // The chorus is active when the switch is on or the type is 0, so only switch 0 with type 1
    // turns it off.
    const struct
    {
        int64_t option, waveform, active;
    } cases[] = {{0, 0, 1}, {0, 1, 0}, {1, 1, 1}, {1, 0, 1}};
    for (const auto& c : cases)
    {
        ParamQuor p = Bruit();
        p.option = c.option;
        p.waveform = c.waveform;
        p.rate = 0.7f;
        p.valueA = 0.6f;
        Envoie(p, kMsgChorus);
        EXPECT_EQ(A::ChorusActif(*q), c.active) << c.option << " " << c.waveform;
        EXPECT_EQ(A::RecordChorus(*q).type, c.waveform);
        EXPECT_EQ(A::RecordChorus(*q).rate, 0.7f);
        EXPECT_EQ(A::RecordChorus(*q).depth, 0.6f);
        EXPECT_EQ(A::RecordChorus(*q).spareValue, 25.0f);
    }
}

// Envelope messages: `which` chooses E1..E4 (negative E1, larger E4); the six values reach the
// position's slots; the sustain messages set the pedal flag and the release offset of all four.
TEST_F(Messages, EnvelopeAndSustainMessages)
{
    // Numbers outside 0..3 go to the nearest envelope: 7 to E4 and -2 to E1.
    const struct
    {
        int64_t which;
        int bank;
    } cases[] = {{0, 0}, {2, 2}, {7, 3}, {-2, 0}};
    for (const auto& c : cases)
    {
        q = NouveauMoteur();
        ParamQuor p = Bruit();
        p.position = 2;
        p.which = c.which;
        // The order is attack, decay and release times in ms, then initial, attack and sustain
        // levels.
        const float v[6] = {20.0f, 30.0f, 100.0f, 0.1f, 0.9f, 0.5f};
        std::copy(v, v + 6, p.envelope);
        Envoie(p, kMsgEnvelope);
        // All four banks are read, since the three that were not chosen must keep their starting
        // coefficient of 1.
        for (int e = 0; e < 4; ++e)
            for (int64_t s : Voies(2))
            {
                // At 44.1 samples per ms, an attack of 20 ms has a time constant of 882 samples.
                // The release uses half of its time, so 100 ms appears below as 50.
                const float attendu =
                    e == c.bank ? static_cast<float>(1.0 - std::exp(-1.0 / (20.0 * 44.1))) : 1.0f;
                EXPECT_FLOAT_EQ(A::Env(*q, e).GetCoefAttaqueReglee(s), attendu)
                    << "which " << c.which << ", E" << e + 1;
                EXPECT_FLOAT_EQ(A::Env(*q, e).GetCoefReleaseReglee(s),
                                e == c.bank ? static_cast<float>(1.0 - std::exp(-1.0 / (50.0 * 44.1)))
                                            : 1.0f);
            }
        EXPECT_EQ(A::Env(*q, c.bank).GetCoefAttaqueReglee(3), 1.0f) << "another position";
        const auto& r = A::RecordAdsr(*q);
        EXPECT_EQ(r.initialLevel, 0.1f);
        EXPECT_EQ(r.attackLevel, 0.9f);
        EXPECT_EQ(r.sustainLevel, 0.5f);
    }

    // The flag is 1 when the pedal is down or the function is disabled, so only an enabled
    // function with the pedal up gives 0.
    const struct
    {
        const char* what;
        int64_t pedale, enable;
        int64_t sustain; // flag every envelope bank ends with
    } pedales[] = {
        {"enabled, pedal down", 1, 1, 1},
        {"enabled, pedal up", 0, 1, 0},
        {"disabled: the offset always applies", 0, 0, 1},
        {"disabled, pedal down", 1, 0, 1},
    };
    for (const auto& c : pedales)
    {
        q = NouveauMoteur();
        ParamQuor p = Bruit();
        p.selector = 1; // pedal portamento
        p.option = c.enable;
        p.mode = 1;
        p.envelope[2] = 200.0f;
        Envoie(p, kMsgSustainSettings);
        // The selector changes meaning with the code: in the settings message it was the
        // portamento pedal, here it is the sustain pedal itself.
        p.selector = c.pedale;
        Envoie(p, kMsgSustainPedal);
        for (int e = 0; e < 4; ++e)
        {
            EXPECT_EQ(A::Env(*q, e).GetSustain(), c.sustain) << c.what << ", E" << e + 1;
            EXPECT_EQ(A::Env(*q, e).GetReleaseSustain(), 200.0f);
            // The offset of 200 enters as 201 ms, halved like an ordinary release: 201 * 44.1 / 2
            // is about 4432 samples.
            EXPECT_FLOAT_EQ(A::Env(*q, e).GetCoefReleaseSustain(9),
                            static_cast<float>(1.0 - std::exp(-1.0 / (201.0 * 44.1 / 2.0))));
        }
        EXPECT_EQ(A::PedaleSustain(*q), c.pedale);
        EXPECT_EQ(A::SustainActif(*q), c.enable);
        // The portamento flag came from the settings message and must outlive the pedal message,
        // which used the same field.
        EXPECT_EQ(A::PedalePortamento(*q), 1);
        EXPECT_EQ(A::ModeSustain(*q), 1);
    }
}

// Every code with any record allocates nothing, even the ones that rebuild or flush.
TEST_F(Messages, EveryCodeAllocatesNothing)
{
    // The output buffers are created before the count is read, so their memory is not charged to
    // the messages.
    Sorties s(44);
    const int64_t avant = allocations::Total();
    for (int tour = 0; tour < 50; ++tour)
        for (long code : kCodes)
        {
            ParamQuor p = Bruit();
            // Positions run from 0 to 8 and the module number from -1 to 3, so values just outside
            // the range are sent too.
            p.position = tour % 9;
            p.which = tour % 5 - 1;
            // The switch alternates from one round to the next, so each round takes the path that
            // empties the ring and the zone memories.
            p.arpOn = tour % 2;
            p.selector = tour % 3 == 0 ? kNoteOnSelector : tour % 3;
            p.sampleRate = tour % 2 ? 44100.0f : 48000.0f;
            if (code == kMsgSampleRate)
                continue; // a rate change may resize the delay lines

            q->Parametrage(&p, code);
            // Rendering after some of the codes, such as 7 and 56, mixes blocks in with the
            // messages and lets queued notes be played.
            if (code % 7 == 0)
                Tire(*q, s, 0, 44);
        }
    EXPECT_EQ(allocations::Total(), avant);
}
