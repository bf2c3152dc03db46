// Patch cords: input capacities, the default patch, binding and freeing cords, and the users the
// banks count for them.
#include "MoteurTest.h"
#include "NotesCommun.h"
#include "QuorTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{
// The default patch, as (source, inputs) rows laid for positions 0..7; the global LFO's rate
// input is patched for position 0 only.
struct Rangee
{
    int64_t source;
    std::vector<int64_t> inputs;
};
const std::vector<Rangee> kPatchDefaut = {
    {0, {57}},           {3, {64}},           {22, {78, 79, 80, 81}}, {12, {16, 32}},
    {13, {58}},          {14, {24, 40}},      {15, {65}},             {25, {19, 27, 35, 43}},
    {24, {20, 28, 36, 44}}, {25, {61, 68}},  {24, {62, 69}},         {31, {0, 8}},
    {26, {1, 9}},        {25, {3, 11}},       {31, {15, 23, 31, 39}}, {20, {21, 29, 37, 45}},
    {31, {59, 66}},      {21, {60, 67}},      {5, {7}},
};

// Source of each input in the default patch of position p, -1 for none.
int64_t SourceDefaut(int64_t input, int64_t p)
{
    if (input == 71)
        return p == 0 ? 28 : -1;
    for (const Rangee& r : kPatchDefaut)
        for (int64_t i : r.inputs)
            if (i == input)
                return r.source;
    return -1;
}

// Every count of users and bound inputs that the banks keep, with a name for each.
std::map<std::string, int64_t> Compteurs(CQuor& q)
{
    std::map<std::string, int64_t> c;
    for (int i = 0; i < 2; ++i)
    {
        c["oscillator " + std::to_string(i)] = CQuorTestAccess::Osc(q, i).GetNbrUsers();
        c["amplifier " + std::to_string(i)] = CQuorTestAccess::Vca(q, i).GetNbrUsers();
        c["amplifier inputs " + std::to_string(i)] = CQuorTestAccess::Vca(q, i).GetNbrEntrees();
        for (int64_t s = 0; s < kNbrVoies; ++s)
            c["voice LFO " + std::to_string(i) + " slot " + std::to_string(s)] =
                CQuorTestAccess::LfoPoly(q, i).GetNbrUsers(s);
    }
    for (int i = 0; i < 4; ++i)
    {
        c["filter " + std::to_string(i)] = CQuorTestAccess::Filtre(q, i).GetNbrUsers();
        c["envelope " + std::to_string(i)] = CQuorTestAccess::Env(q, i).GetNbrUsers();
    }
    for (int64_t k = 0; k < CSuperMixe::kNbrCanaux; ++k)
        c["mixer " + std::to_string(k)] = CQuorTestAccess::Mixe(q).GetNbrUsers(k);
    for (int64_t k = 0; k < CMatrice::kNbrCanaux; ++k)
        c["matrix " + std::to_string(k)] = CQuorTestAccess::Matrice(q).GetNbrUsers(k);
    c["global LFO"] = CQuorTestAccess::Lfo(q).GetNbrUsers();
    return c;
}

std::vector<int64_t> Ligne(CQuor& q, int64_t input, int64_t p)
{
    const int64_t* r = q.RetourneConnectionEntree(input, p);
    return r == nullptr ? std::vector<int64_t>{} : std::vector<int64_t>(r, r + 6);
}

std::vector<int64_t> Cordons(std::vector<int64_t> sources)
{
    sources.resize(6, -1);
    return sources;
}

class Connexions : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        q = NouveauMoteur();
        ASSERT_NE(q, nullptr);
    }
    std::unique_ptr<CQuor> q;
};
} // namespace

TEST(ConnexionsCapacite, EveryInputHoldsSixCordsOrOne)
{
    const std::vector<int64_t> six = {2,  5,  6,  10, 13, 14, 17, 18, 25, 26, 33, 34, 41,
                                      42, 53, 54, 55, 56, 63, 70, 72, 73, 74, 75};
    for (int64_t i = 0; i < CQuor::kNbrEntrees; ++i)
    {
        const bool sixCordons = (i >= 82 && i <= 101) || std::find(six.begin(), six.end(), i) != six.end();
        EXPECT_EQ(CQuor::GetMaxEntree(i), sixCordons ? 6 : 1) << i;
    }
    for (int64_t i : {-1, -100, 112, 1000})
        EXPECT_EQ(CQuor::GetMaxEntree(i), 0) << i;
}

TEST_F(Connexions, DefaultPatchFillsExactlyItsRows)
{
    for (int64_t i = 0; i < CQuor::kNbrEntrees; ++i)
        for (int64_t p = 0; p < kNbrPositions; ++p)
        {
            const int64_t s = SourceDefaut(i, p);
            ASSERT_EQ(Ligne(*q, i, p), Cordons(s < 0 ? std::vector<int64_t>{} : std::vector<int64_t>{s}))
                << "input " << i << " position " << p;
        }
    for (int64_t p = 0; p < kNbrPositions; ++p)
        EXPECT_EQ(Ligne(*q, 57, p), Cordons({0})) << "oscillator I into amplifier I, position " << p;
}

TEST_F(Connexions, DefaultPatchBindsTheBanks)
{
    // Users: per position, each cord takes one output per slot of its source's bank.
    const auto c = Compteurs(*q);
    EXPECT_EQ(c.at("oscillator 0"), 32) << "main output into amplifier I";
    EXPECT_EQ(c.at("oscillator 1"), 64) << "main output into amplifier II and sync into oscillator I";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c.at("envelope " + std::to_string(i)), i % 2 == 0 ? 64 : 32) << i;
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(c.at("amplifier " + std::to_string(i)), 32) << "the engine's output taps";
        EXPECT_EQ(c.at("amplifier inputs " + std::to_string(i)), 32) << "an oscillator in every slot";
    }
    EXPECT_EQ(c.at("global LFO"), 8 * 4 * 8) << "eight inputs, eight positions, four slots";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c.at("filter " + std::to_string(i)), 0);
    for (int64_t s = 0; s < kNbrVoies; ++s)
        EXPECT_EQ(c.at("voice LFO 0 slot " + std::to_string(s)), 0);
}

TEST_F(Connexions, FullSingleInputRefusesASecondCordUntilFreed)
{
    EXPECT_EQ(q->ValideConnection(31, 0, 3), 1) << "input 0 already holds the global LFO";
    q->LibereConnectionEntree(0, -1, 3);
    EXPECT_EQ(Ligne(*q, 0, 3), Cordons({}));
    EXPECT_EQ(Ligne(*q, 0, 4), Cordons({31})) << "other positions keep their cord";
    const int64_t lfo = CQuorTestAccess::Lfo(*q).GetNbrUsers();
    EXPECT_EQ(q->ValideConnection(26, 0, 3), 0);
    EXPECT_EQ(Ligne(*q, 0, 3), Cordons({26}));
    EXPECT_EQ(CQuorTestAccess::Lfo(*q).GetNbrUsers(), lfo) << "pitch bend is no LFO user";
}

TEST_F(Connexions, DisconnectingASourceEverywhereTouchesOnlyItsPosition)
{
    const int64_t avant = CQuorTestAccess::Env(*q, 0).GetNbrUsers();
    EXPECT_EQ(q->ValideConnection(12, -1, 0), 0);
    for (int64_t i : {16, 32})
    {
        EXPECT_EQ(Ligne(*q, i, 0), Cordons({})) << i;
        EXPECT_EQ(Ligne(*q, i, 1), Cordons({12})) << i;
    }
    EXPECT_EQ(CQuorTestAccess::Env(*q, 0).GetNbrUsers(), avant - 8) << "two inputs, four slots";
    EXPECT_EQ(q->ValideConnection(12, -1, 0), 0) << "nothing left to free";
    EXPECT_EQ(CQuorTestAccess::Env(*q, 0).GetNbrUsers(), avant - 8);
}

// A negative source with a negative input would match every free entry of the table and unbind
// cords that were never bound; amplifier I would lose the count of its audio inputs and stop.
TEST_F(Connexions, NegativeSourceIsRefusedBeforeAnything)
{
    const auto avant = Compteurs(*q);
    for (int64_t p = 0; p < kNbrPositions; ++p)
        for (int64_t input : {-1, 0, 2, 57, 111})
            EXPECT_EQ(q->ValideConnection(-1, input, p), 1) << input;
    EXPECT_EQ(Compteurs(*q), avant);
    EXPECT_EQ(CQuorTestAccess::Vca(*q, 0).OnOff(), 1);
    for (int64_t i = 0; i < CQuor::kNbrEntrees; ++i)
        for (int64_t p = 0; p < kNbrPositions; ++p)
        {
            const int64_t s = SourceDefaut(i, p);
            ASSERT_EQ(Ligne(*q, i, p), Cordons(s < 0 ? std::vector<int64_t>{} : std::vector<int64_t>{s})) << i;
        }
}

TEST_F(Connexions, PositionsOutsideZeroToSevenAreRefused)
{
    const auto avant = Compteurs(*q);
    for (int64_t p : {-1, 8, 31, 100})
    {
        EXPECT_EQ(q->ValideConnection(12, 2, p), 1) << p;
        EXPECT_EQ(q->ValideConnection(12, -1, p), 1) << p;
        q->LibereConnectionEntree(57, -1, p);
        q->LibereConnectionEntree(57, 0, p);
        EXPECT_EQ(q->RetourneConnectionEntree(57, p), nullptr) << p;
    }
    EXPECT_EQ(Compteurs(*q), avant);
    EXPECT_EQ(q->RetourneConnectionEntree(112, 0), nullptr);
    EXPECT_EQ(q->RetourneConnectionEntree(-1, 0), nullptr);
    EXPECT_EQ(q->ValideConnection(12, 112, 0), 1) << "no such input";
}

TEST_F(Connexions, SixCordInputTakesSixThenRefusesAndFreesBySource)
{
    const int64_t p = 5;
    const int64_t envE1 = CQuorTestAccess::Env(*q, 0).GetNbrUsers();
    for (int64_t s : {12, 12, 24, 26, 29, 31})
        EXPECT_EQ(q->ValideConnection(s, 17, p), 0) << s;
    EXPECT_EQ(Ligne(*q, 17, p), Cordons({12, 12, 24, 26, 29, 31}));
    EXPECT_EQ(q->ValideConnection(13, 17, p), 1) << "a seventh cord";
    EXPECT_EQ(CQuorTestAccess::Env(*q, 0).GetNbrUsers(), envE1 + 8) << "bound twice, counted twice";

    q->LibereConnectionEntree(17, 12, p); // both cords of E1, and only those
    EXPECT_EQ(Ligne(*q, 17, p), Cordons({-1, -1, 24, 26, 29, 31}));
    EXPECT_EQ(CQuorTestAccess::Env(*q, 0).GetNbrUsers(), envE1);
    EXPECT_EQ(q->ValideConnection(13, 17, p), 0);
    EXPECT_EQ(Ligne(*q, 17, p), Cordons({13, -1, 24, 26, 29, 31})) << "the first free cord";
    EXPECT_EQ(CQuorTestAccess::LfoPoly(*q, 0).GetNbrUsers(p + 8), 1);
    q->LibereConnectionEntree(17, -1, p);
    EXPECT_EQ(Ligne(*q, 17, p), Cordons({}));
    EXPECT_EQ(CQuorTestAccess::LfoPoly(*q, 0).GetNbrUsers(p + 8), 0);
    EXPECT_EQ(CQuorTestAccess::LfoPoly(*q, 0).OnOff(p + 8), 0) << "its last reader is gone";
}

TEST_F(Connexions, SourcesWithoutADescriptorAreRecordedButBindNothing)
{
    for (int64_t s : {11, 42, 500})
    {
        const auto avant = Compteurs(*q);
        EXPECT_EQ(q->ValideConnection(s, 2, 1), 0) << s;
        EXPECT_EQ(Ligne(*q, 2, 1), Cordons({s}));
        EXPECT_EQ(Compteurs(*q), avant) << s;
        q->LibereConnectionEntree(2, s, 1);
        EXPECT_EQ(Ligne(*q, 2, 1), Cordons({}));
        EXPECT_EQ(Compteurs(*q), avant) << s;
    }
    // Into amplifier I's audio input, which counts its inputs: freeing source 11 must not take
    // away a count it never gave.
    q->LibereConnectionEntree(57, -1, 0);
    const int64_t entrees = CQuorTestAccess::Vca(*q, 0).GetNbrEntrees();
    EXPECT_EQ(q->ValideConnection(11, 57, 0), 0);
    q->LibereConnectionEntree(57, 11, 0);
    EXPECT_EQ(CQuorTestAccess::Vca(*q, 0).GetNbrEntrees(), entrees);
}

// Every source into every input, bound and freed again, leaves every count where it was; so do
// freeing the whole patch and laying the default patch again by hand.
TEST_F(Connexions, BindAndFreeRoundTripsRestoreEveryCount)
{
    const auto base = Compteurs(*q);
    for (int64_t s = -1; s <= CQuor::kNbrSources + 1; ++s)
        for (int64_t i = -1; i <= CQuor::kNbrEntrees; ++i)
        {
            const int64_t p = (s + i + 16) % kNbrPositions;
            const auto rangee = Ligne(*q, i, p);
            const int64_t rc = q->ValideConnection(s, i, p);
            if (rc == 0 && i >= 0)
                q->LibereConnectionEntree(i, s, p);
            ASSERT_EQ(Ligne(*q, i, p), rangee) << "source " << s << " input " << i;
            if (i < 0 && s >= 0)
            {
                // Disconnecting a source everywhere: lay its default cords of that position again.
                for (int64_t k = 0; k < CQuor::kNbrEntrees; ++k)
                {
                    if (SourceDefaut(k, p) == s)
                    {
                        ASSERT_EQ(q->ValideConnection(s, k, p), 0);
                    }
                }
            }
            ASSERT_EQ(Compteurs(*q), base) << "source " << s << " input " << i << " position " << p;
        }

    for (int64_t p = 0; p < kNbrPositions; ++p)
        for (int64_t i = 0; i < CQuor::kNbrEntrees; ++i)
            q->LibereConnectionEntree(i, -1, p);
    for (const auto& [nom, n] : Compteurs(*q))
    {
        const bool tap = nom == "amplifier 0" || nom == "amplifier 1";
        EXPECT_EQ(n, tap ? 32 : 0) << nom << ": only the engine's output taps are left";
    }
    for (const Rangee& r : kPatchDefaut)
        for (int64_t i : r.inputs)
            for (int64_t p = 0; p < kNbrPositions; ++p)
                ASSERT_EQ(q->ValideConnection(r.source, i, p), 0);
    ASSERT_EQ(q->ValideConnection(28, 71, 0), 0);
    EXPECT_EQ(Compteurs(*q), base);
}

// The gate reaches a voice LFO's retrigger input: a rising gate restarts its cycle, so a rising
// saw reads one block's step (2 f dt) right after the note starts.
TEST_F(Connexions, GateCordRetriggersTheVoiceLfo)
{
    const int64_t p = 6;
    CLfoPoly& lfo = CQuorTestAccess::LfoPoly(*q, 1);
    ASSERT_EQ(q->ValideConnection(30, 103, p), 0); // LFO 2 into matrix input 1: the LFO runs
    ASSERT_EQ(q->ValideConnection(22, 77, p), 0);
    ParamQuor msg;
    msg.position = p;
    msg.which = 1;
    msg.rate = 2.0f;
    msg.waveform = kLfoScieMontante;
    msg.tempo = 120.0f;
    msg.division = 1;
    q->Parametrage(&msg, kMsgLfoPoly);
    const BufferAudio* sortie = lfo.GetAdrOutput(CLfoPoly::kSortieValeur, p);
    for (int i = 0; i < 37; ++i)
        q->Synthese();
    const double pas = 2.0 * 2.0 * 44.0 / 44100.0;
    ASSERT_GT(std::fabs(sortie->data[0] - pas), 1e-3) << "somewhere in its cycle before the gate";
    CQuorTestAccess::Gate(*q, p)[kGateOn] = 1;
    q->Synthese();
    EXPECT_NEAR(sortie->data[0], pas, 1e-6);
    q->Synthese();
    EXPECT_NEAR(sortie->data[0], 2.0 * pas, 1e-6) << "and runs on while the gate is held";

    q->LibereConnectionEntree(77, 22, p);
    CQuorTestAccess::Gate(*q, p)[kGateOn] = 0;
    q->Synthese();
    CQuorTestAccess::Gate(*q, p)[kGateOn] = 1;
    q->Synthese();
    EXPECT_GT(std::fabs(sortie->data[0] - pas), 1e-3) << "freed: the gate no longer restarts it";
}

TEST(ConnexionsArret, StoppedEngineConnectsNothing)
{
    CQuor q;
    EXPECT_EQ(q.ValideConnection(0, 57, 0), 1);
    q.LibereConnectionEntree(57, -1, 0);
    ParamQuor p;
    p.sampleRate = 44100.0f;
    p.count = 2;
    ASSERT_EQ(q.Init(&p), 0);
    q.Fin();
    EXPECT_EQ(q.ValideConnection(0, 2, 0), 1);
    EXPECT_EQ(q.ValideConnection(0, -1, 0), 1);
    q.LibereConnectionEntree(57, -1, 0);
}

// --- Notes through the patch

namespace
{
// Position 0 in zone 0 plays a saw on line I, dry; the filter envelopes stay at 0 so that the
// filters keep their cutoffs: high-pass F1 at its lowest, low-pass F3 at 6 kHz.
class ChaineNotes : public MoteurNotes
{
  protected:
    void Prepare()
    {
        Zone(0, 16, 0, 127, 1);
        Positions(0, {0});
        p.position = 0;
        p.fixedPitch = 0;
        p.waveA = 1;
        p.waveB = p.waveC = 0;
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
        p.amount = 1.0f;
        Envoie(kMsgBalance);
        p.resonance = 0.707f;
        p.cutoff = 20.0f;
        Envoie(kMsgFilter1);
        p.cutoff = 6000.0f;
        Envoie(kMsgFilter3);
        for (int64_t e = 0; e < 4; ++e)
        {
            const bool filtre = e == 0 || e == 2;
            const float v[6] = {1.0f, 50.0f, 20.0f, 0.0f, filtre ? 0.0f : 1.0f, filtre ? 0.0f : 0.8f};
            p.which = e;
            std::copy(v, v + 6, p.envelope);
            Envoie(kMsgEnvelope);
        }
    }
    void Patch(int64_t s, int64_t i) { ASSERT_EQ(q->ValideConnection(s, i, 0), 0) << s << " into " << i; }
    void Libere(int64_t i, int64_t s) { q->LibereConnectionEntree(i, s, 0); }

    // Rising zero crossings of a stretch, in Hz.
    static double Frequence(const std::vector<float>& x, size_t debut)
    {
        return FrequencePassages(x, debut, x.size(), 44100.0);
    }
};
} // namespace

// Line I as the instrument rewires it when its stages are switched in: oscillator straight into
// the amplifier (the default patch), through the high-pass and low-pass filters, and through both
// filters and the mixer's sine stage. Every chain sounds at the key's pitch.
TEST_F(ChaineNotes, ANoteSoundsAtItsPitchThroughEveryStageOfTheLine)
{
    const char* chaines[] = {"oscillator, amplifier", "oscillator, filters, amplifier",
                             "oscillator, filters, mixer, amplifier"};
    Prepare();
    for (int c = 0; c < 3; ++c)
    {
        if (c == 1)
        {
            Libere(57, 0); // high-pass in
            Patch(6, 57);
            Patch(0, 22);
            Libere(57, 6); // low-pass in
            Patch(8, 57);
            Patch(6, 38);
        }
        if (c == 2)
        {
            Libere(57, 8); // sine stage in
            Patch(8, 47);
            Patch(16, 57);
            Patch(1, 48);
        }
        for (int64_t key : {57, 69, 81})
        {
            On(key);
            const std::vector<float> x = Blocs(200);
            EXPECT_GT(MaxAbs(x, 2000), 0.05f) << chaines[c] << ", key " << key << " sounds";
            EXPECT_NEAR(Frequence(x, 2000), static_cast<double>(sTableMidi[key]), 0.01 * sTableMidi[key])
                << chaines[c] << ", key " << key;
            Off(key);
            Blocs(50);
        }
    }
}

// A voice LFO, retriggered by the note's gate, through matrix channel 0 into oscillator I's pitch
// cords: a 1 Hz square (0 or 1) at amount 0.5 gives 24 * 0.5 = 12 semitones for the first half
// second of the note, then the key's own pitch.
TEST_F(ChaineNotes, VoiceLfoThroughTheMatrixMovesThePitch)
{
    Prepare();
    p.position = 0;
    p.which = 0;
    p.rate = 1.0f;
    p.waveform = kLfoCarre;
    p.tempoSync = 0;
    p.tempo = 120.0f;
    p.division = 1;
    Envoie(kMsgLfoPoly);
    p.which = 0;
    p.amount = 0.5f;
    Envoie(kMsgMatrixAmount);
    Patch(22, 76);
    Patch(29, 102);
    Patch(32, 2);
    Blocs(30);
    On(57);
    const std::vector<float> x = Blocs(1002);
    const auto fenetre = [&](double a, double b)
    {
        return Frequence(std::vector<float>(x.begin() + static_cast<long>(a * 44100.0),
                                            x.begin() + static_cast<long>(b * 44100.0)),
                         0);
    };
    EXPECT_NEAR(fenetre(0.05, 0.45), 440.0, 4.4) << "an octave up while the square is high";
    EXPECT_NEAR(fenetre(0.55, 0.95), 220.0, 2.2) << "the key's pitch in the second half";
}

// The global LFO reaches both oscillators' FM inputs through the default patch: a 1 Hz square at
// FM amount 1 adds 12 semitones half of the time.
TEST_F(ChaineNotes, GlobalLfoMovesThePitchThroughTheDefaultPatch)
{
    Prepare();
    p.rate = 1.0f;
    p.waveform = kLfoCarre;
    Envoie(kMsgLfoGlobal);
    p.valueA = 1.0f;
    p.valueB = 0.0f;
    Envoie(kMsgOscFm1);
    On(57);
    const std::vector<float> x = Blocs(2005); // 20 windows of 0.1 s
    int64_t bas = 0, haut = 0, ailleurs = 0;
    for (int64_t w = 0; w < 20; ++w)
    {
        const double f = Frequence(std::vector<float>(x.begin() + w * 4410, x.begin() + (w + 1) * 4410), 0);
        if (std::fabs(f - 220.0) < 2.2)
            ++bas;
        else if (std::fabs(f - 440.0) < 4.4)
            ++haut;
        else
            ++ailleurs;
    }
    EXPECT_GE(bas, 6) << haut << " " << ailleurs;
    EXPECT_GE(haut, 6) << bas << " " << ailleurs;
    EXPECT_LE(ailleurs, 6) << "the note's start and the windows across a change of the square";
}
