// A slot's note: gate record, short notes, keyboard scaling, velocity, touch pitch, portamento and
// glissando, measured on the engine's signals, the slot pitch and the rendered output.
#include "Allocations.h"
#include "NotesCommun.h"

#include <cmath>

namespace
{
class Notes : public MoteurNotes
{
  protected:
    // Zone 0 on position 0 alone: every note plays on slot 0.
    void UneVoix()
    {
        Zone(0, 16, 0, 127, 1);
        Positions(0, {0});
    }
    // Line I follows the key with a saw at its pitch, dry to the master pair, with audible
    // envelopes (attack 1 ms, release 20 ms).
    void VoixAudible()
    {
        for (int64_t pos = 0; pos < kNbrPositions; ++pos)
        {
            p.position = pos;
            p.fixedPitch = 0;
            p.waveA = 1;
            p.waveB = 0;
            p.waveC = 0;
            p.semitones = 0;
            p.oscOption = 0;
            Envoie(kMsgOscWave1);
            Envoie(kMsgOscWave2);
            p.width = 0.5f;
            p.amount = 0.0f;
            Envoie(kMsgOscShape1);
            Envoie(kMsgOscShape2);
            p.factor = 1.0f;
            Envoie(kMsgPitchFactorsCD1);
            Envoie(kMsgPitchFactorsCD2);
            p.selector = 0;
            Envoie(kMsgEffectsSend);
            p.amount = 1.0f; // line I only: one saw, one rising zero crossing per period
            Envoie(kMsgBalance);
        }
        Enveloppes(1.0f, 50.0f, 20.0f, 0.0f, 1.0f, 0.8f);
    }
    float Glisse0() { return CQuorTestAccess::NoteGlisse(*q)[0]; }
    float Freq0() { return CQuorTestAccess::FreqVoie(*q)[0]; }

    // Frequency of a rendered stretch from its rising zero crossings, Hz.
    static double Frequence(const std::vector<float>& x, size_t debut)
    {
        return FrequencePassages(x, debut, x.size(), 44100.0);
    }
};
} // namespace

TEST_F(Notes, GateRecordFollowsTheNotesStartAndEnd)
{
    UneVoix();
    EntreeOn(60, 100);
    EXPECT_EQ(Touche(0), 60);
    EXPECT_EQ(GateOn(0), 1);
    EXPECT_EQ(Mot(0, kGateRetrigger), 0) << "a slot at rest starts without a retrigger";
    EXPECT_EQ(Mot(0, kGateLegato), 0);
    EXPECT_EQ(CQuorTestAccess::DrapeauxVca(*q)[0], 1) << "the amplifiers see the note start";
    EXPECT_FLOAT_EQ(CQuorTestAccess::VelociteVoie(*q)[0], 100.0f / 127.0f);
    EXPECT_FLOAT_EQ(CQuorTestAccess::FreqNote(*q)[0], sTableMidi[60]);
    const BufferAudio* vel = q->GetAdrOutput(CQuor::kSignalVelocite, 0);
    for (int64_t i = -vel->guard; i < vel->length; ++i)
        EXPECT_FLOAT_EQ(vel->data[i], 100.0f / 127.0f) << "the whole velocity buffer, guard included: " << i;

    Blocs(3);
    EXPECT_EQ(GateOn(0), 1);
    EXPECT_EQ(CQuorTestAccess::DrapeauxVca(*q)[0], 0) << "cleared after the block";
    EntreeOff(60);
    EXPECT_EQ(Touche(0), -60) << "a released slot remembers its key";
    EXPECT_EQ(GateOn(0), 0);
    EXPECT_EQ(Mot(0, kGateReleased), 1);
    Blocs();
    EXPECT_EQ(Mot(0, kGateReleased), 0) << "the block's end clears the released word";

    // A new note on a slot whose gate fell in this same block is a retrigger.
    EntreeOn(62);
    Blocs(3);
    EntreeOff(62);
    EntreeOn(64);
    EXPECT_EQ(Mot(0, kGateRetrigger), 1);
}

// A note whose on and off arrive in the same block keeps its gate for two blocks, long enough for
// an envelope at rest to start its attack, and is heard; a longer note ends when it is released.
TEST_F(Notes, ANoteOnAndOffInOneBlockIsStillHeard)
{
    VoixAudible();
    UneVoix();
    On(69);
    Off(69);
    CAdsr& e2 = CQuorTestAccess::Env(*q, 1);
    const BufferAudio* env = e2.GetAdrOutput(0);
    std::vector<int64_t> gates;
    float crete = 0.0f;
    std::vector<float> sortie;
    for (int b = 0; b < 6; ++b)
    {
        const std::vector<float> bloc = Blocs();
        sortie.insert(sortie.end(), bloc.begin(), bloc.end());
        gates.push_back(q->GetToucheEnfoncee(0));
        for (int64_t i = 0; i < env->length; ++i)
            crete = std::max(crete, env->data[i]);
    }
    EXPECT_EQ(gates, (std::vector<int64_t>{1, 1, 0, 0, 0, 0}));
    EXPECT_GT(crete, 0.5f) << "the amplitude envelope attacked";
    EXPECT_GT(MaxAbs(sortie), 1e-3f) << "the note is heard";
    EXPECT_TRUE(ToutFini(sortie));
    const std::vector<float> ensuite = Blocs(200);
    EXPECT_LT(MaxAbs(ensuite, ensuite.size() - 441), 1e-5f) << "and it ends";

    // Released four blocks after its start, a note's gate falls in the block of the note off.
    On(69);
    Blocs(4);
    Off(69);
    Blocs();
    EXPECT_EQ(q->GetToucheEnfoncee(0), 0);
}

TEST_F(Notes, KeyboardScalingFollowsTheKeyAndTheSlopes)
{
    UneVoix();
    // Slopes 2 (v - 0.5): brilliance low -1, high 1; level low 0.5, high -0.5.
    p.valueA = 0.0f;
    p.valueB = 1.0f;
    p.valueC = 0.75f;
    p.valueD = 0.25f;
    Envoie(kMsgKeyboardScaling);
    const struct
    {
        int64_t key;
        float suivi, brillance, niveau;
    } cas[] = {
        {21, -1.0f, -43.0f / 64.0f, 43.0f * 0.5f / 64.0f}, // key follow clamped
        {63, -1.0f / 32.0f, -1.0f / 64.0f, 0.5f / 64.0f},  {64, 0.0f, 0.0f, 0.0f},
        {100, 1.0f, 36.0f / 64.0f, -18.0f / 64.0f},        {127, 1.0f, 63.0f / 64.0f, -31.5f / 64.0f},
    };
    for (const auto& c : cas)
    {
        EntreeOn(c.key);
        EXPECT_FLOAT_EQ(q->GetAdrOutput(CQuor::kSignalPositionTouche, 0)->data[0], c.suivi) << c.key;
        EXPECT_FLOAT_EQ(q->GetAdrOutput(CQuor::kSignalBrillance, 0)->data[0], c.brillance) << c.key;
        EXPECT_FLOAT_EQ(q->GetAdrOutput(CQuor::kSignalNiveau, 0)->data[0], c.niveau) << c.key;
        EXPECT_FLOAT_EQ(CQuorTestAccess::ClavierVoie(*q, 0)[0], c.suivi);
        Blocs(3);
        EntreeOff(c.key);
        Blocs(3);
    }
}

// Clearing a slot's keyboard scaling zeroes its values and the first samples of their signals,
// and its velocity for a block.
TEST_F(Notes, InitSuivitClavierClearsTheSlotsScaling)
{
    UneVoix();
    p.valueA = p.valueB = p.valueC = p.valueD = 1.0f;
    Envoie(kMsgKeyboardScaling);
    EntreeOn(100, 90);
    ASSERT_NE(q->GetAdrOutput(CQuor::kSignalBrillance, 0)->data[0], 0.0f);
    CQuorTestAccess::InitSuivitClavier(*q, 0);
    for (int which : {0, 1, 2})
        EXPECT_EQ(CQuorTestAccess::ClavierVoie(*q, which)[0], 0.0f);
    for (int64_t type : {CQuor::kSignalPositionTouche, CQuor::kSignalBrillance, CQuor::kSignalNiveau})
        EXPECT_EQ(q->GetAdrOutput(type, 0)->data[0], 0.0f) << type;
    const BufferAudio* vel = q->GetAdrOutput(CQuor::kSignalVelocite, 0);
    for (int64_t i = 0; i < vel->length; ++i)
        EXPECT_EQ(vel->data[i], 0.0f);
}

// Touch pitch: a note starts (2^(1/12))^-(depth x velocity) below its pitch and rises to it.
TEST_F(Notes, TouchPitchStartsBelowThePitchAndRisesToIt)
{
    UneVoix();
    const struct
    {
        float profondeur;
        int64_t velocite;
    } cas[] = {{0.0f, 100}, {1.0f, 126}, {1.5f, 64}, {0.5f, 1}};
    for (const auto& c : cas)
    {
        Glisse(0.0f, c.profondeur);
        On(69, c.velocite);
        Blocs();
        const double v = static_cast<double>(c.velocite) / 127.0;
        const double facteur = std::pow(std::pow(2.0, 1.0 / 12.0), -(c.profondeur * v));
        EXPECT_NEAR(Freq0(), 440.0 * facteur, 1e-3) << c.profondeur << " " << c.velocite;
        EXPECT_NEAR(CQuorTestAccess::CoefToucher(*q)[0], 1.0 - std::exp(-1.0 / ((30.0 * v + 0.5) * 44.1)),
                    1e-6);
        float avant = Freq0();
        int blocs = 0;
        while (Freq0() != 440.0f && blocs < 1000)
        {
            Blocs();
            ++blocs;
            EXPECT_GE(Freq0(), avant) << "rises";
            EXPECT_LE(Freq0(), 440.0f);
            avant = Freq0();
        }
        EXPECT_EQ(Freq0(), 440.0f) << "and reaches the pitch";
        Off(69);
        Blocs(3);
    }
}

// Portamento with glide time t covers 127 / (20 t) keys per block, from the slot's last key.
TEST_F(Notes, PortamentoMovesTheStatedKeysPerBlock)
{
    UneVoix();
    for (float t : {10.0f, 50.0f, 2.0f})
    {
        Glisse(t);
        On(48);
        Blocs(300);
        ASSERT_FLOAT_EQ(Glisse0(), 48.0f);
        Off(48);
        Blocs(3);
        On(72);
        const float pas = 127.0f / (20.0f * t);
        const int nMax = static_cast<int>(std::ceil(24.0f / pas)) + 3;
        for (int n = 1; n <= nMax; ++n)
        {
            Blocs();
            const float attendu = std::min(48.0f + static_cast<float>(n) * pas, 72.0f);
            ASSERT_NEAR(Glisse0(), attendu, 1e-4f * static_cast<float>(n)) << "t " << t << ", block " << n;
            const int64_t i = static_cast<int64_t>(Glisse0());
            const float f = Glisse0() - static_cast<float>(i);
            const float cible =
                sTableMidi[i] + f * (sTableMidi[std::min<int64_t>(i + 1, 127)] - sTableMidi[i]);
            ASSERT_NEAR(Freq0(), cible, 1e-5f * cible) << "between the two nearest keys";
        }
        EXPECT_EQ(Freq0(), sTableMidi[72]);
        Off(72);
        Blocs(3);
    }
}

// Glissando: the same glide, heard in semitone steps.
TEST_F(Notes, GlissandoStepsThroughSemitones)
{
    UneVoix();
    Glisse(20.0f, 0.0f, 1);
    On(60);
    Blocs(100);
    Off(60);
    Blocs(3);
    On(67);
    std::vector<float> vues;
    for (int n = 0; n < 60; ++n)
    {
        Blocs();
        ASSERT_EQ(Freq0(), sTableMidi[static_cast<int64_t>(Glisse0())]);
        if (vues.empty() || vues.back() != Freq0())
            vues.push_back(Freq0());
    }
    std::vector<float> attendu;
    for (int64_t k = 60; k <= 67; ++k)
        attendu.push_back(sTableMidi[k]);
    EXPECT_EQ(vues, attendu) << "every semitone, in order";
}

// The glide into key 127 interpolates up to the last entry and never reads past the table.
TEST_F(Notes, AGlideIntoTheTopKeyStaysInsideTheKeyTable)
{
    UneVoix();
    Glisse(10.0f);
    On(120);
    Blocs(300);
    Off(120);
    Blocs(3);
    On(127);
    for (int n = 0; n < 20; ++n)
    {
        Blocs();
        ASSERT_TRUE(std::isfinite(Freq0()));
        ASSERT_GE(Freq0(), sTableMidi[120]);
        ASSERT_LE(Freq0(), sTableMidi[127]);
    }
    EXPECT_EQ(Freq0(), 12543.85f);
}

// Portamento needs the slot's switch and either a glide time (pedal mode off) or the pedal.
TEST_F(Notes, PortamentoSwitchAndPedalDecideWhetherTheSlotGlides)
{
    UneVoix();
    const struct
    {
        const char* what;
        int64_t interrupteur; // code 71
        int64_t pedalePortamento;
        int64_t pedale; // code 98
        bool glisse;
    } cas[] = {
        {"switch on, glide time", 1, 0, 0, true},
        {"switch off", 0, 0, 0, false},
        {"pedal portamento, pedal up", 1, 1, 0, false},
        {"pedal portamento, pedal down", 1, 1, 1, true},
    };
    for (const auto& c : cas)
    {
        SetUp();
        UneVoix();
        Glisse(10.0f);
        p.position = 0;
        p.selector = c.interrupteur;
        Envoie(kMsgPortamentoSwitch);
        p.selector = c.pedalePortamento;
        p.option = 0;
        p.mode = 0;
        Envoie(kMsgSustainSettings);
        p.selector = c.pedale;
        Envoie(kMsgSustainPedal);
        On(48);
        Blocs(300);
        Off(48);
        Blocs(3);
        On(60);
        Blocs();
        if (c.glisse)
        {
            EXPECT_LT(Freq0(), sTableMidi[49]) << c.what;
        }
        else
        {
            EXPECT_EQ(Freq0(), sTableMidi[60]) << c.what;
        }
    }
}

// Keys outside 21..127 play as the nearest of them; a note off is clamped the same way.
TEST_F(Notes, KeysOutsideTheTablePlayAsItsEnds)
{
    UneVoix();
    On(10);
    Blocs();
    EXPECT_EQ(Touche(0), 21);
    Off(5);
    Blocs(3);
    EXPECT_EQ(GateOn(0), 0) << "a note off for key 5 releases key 21";
    On(200);
    Blocs();
    EXPECT_EQ(Touche(0), 127);
    EXPECT_EQ(CQuorTestAccess::FreqNote(*q)[0], 12543.85f);
}

// The rendered pitch follows the key.
TEST_F(Notes, TheRenderedPitchFollowsTheKey)
{
    VoixAudible();
    UneVoix();
    for (int64_t key : {57, 69, 81})
    {
        On(key);
        const std::vector<float> x = Blocs(200);
        EXPECT_NEAR(Frequence(x, 2000), static_cast<double>(sTableMidi[key]), 0.01 * sTableMidi[key]) << key;
        Off(key);
        Blocs(50);
    }
}

// Draining notes, assigning slots, the arpeggiator and the glide allocate nothing.
TEST_F(Notes, NoteHandlingAllocatesNothing)
{
    Zone(0, 16, 0, 63, 1);
    Zone(1, 16, 64, 127, 7, 1);
    Positions(0, {0, 1, 2});
    Positions(1, {3, 4, 5, 6, 7});
    Cartes(4);
    Arpegiateur(1, 0, 10.0f, 3, 2, 3);
    Glisse(5.0f, 1.0f, 0);
    Sorties s(kB);
    const int64_t avant = allocations::Total();
    for (int64_t b = 0; b < 300; ++b)
    {
        const int64_t key = 30 + (b * 7) % 90;
        On(key, 20 + b % 100);
        if (b % 3 == 0)
            Off(30 + ((b - 9) * 7) % 90);
        if (b == 150)
            ToutOff();
        Tire(*q, s, 0, kB);
    }
    EXPECT_EQ(allocations::Total() - avant, 0);
}
