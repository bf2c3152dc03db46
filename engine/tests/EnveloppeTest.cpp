// Envelope bank: segment timing measured on the rendered output, the gate and retrigger rules,
// the short-segment modes, modulation, rest and inactivity, and a render that stays finite and
// allocation-free.
#include "Adsr.h"

#include "Allocations.h"
#include "Vecteur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int64_t kB = 44;
constexpr int64_t kG = 9;
constexpr long kFs = 44100;
constexpr double kK = 44.1; // samples per ms
constexpr int64_t kSlot = 5;
constexpr float kEps = 1e-3f;
constexpr int64_t kTolEch = 1; // samples: float and double rounding at the end test

// 1 - exp(-1 / (ms * k)): one-pole step for a time constant of `ms`.
float Coef(double ms)
{
    return static_cast<float>(1.0 - std::exp(-1.0 / (ms * kK)));
}

// Steps a one-pole curve from v0 towards `cible` needs to pass `seuil`.
int64_t Pas(float c, double v0, double cible, double seuil)
{
    const double r = (cible - seuil) / (cible - v0);
    if (c >= 1.0f || r >= 1.0)
        return 1;
    return static_cast<int64_t>(std::floor(std::log(r) / std::log(1.0 - static_cast<double>(c)))) + 1;
}

// One envelope bank as the engine builds it, with a gate record of our own on slot kSlot.
struct Banc
{
    CAdsr e;
    ParamAdsr p;
    int64_t memGate[kG + kB] = {};
    BufferAudio gate;
    const BufferAudio* sortie = nullptr;
    std::vector<float> rendu; // every block rendered so far

    explicit Banc(int64_t mode)
    {
        p.slotCount = 32;
        p.blockLength = kB;
        p.guardLength = kG;
        p.shortSegmentMode = mode;
        EXPECT_EQ(e.Init(&p, CAdsr::kIdBanque, kFs), 0);
        sortie = e.GetAdrOutput(kSlot);
        gate.elementKind = kElementGate;
        gate.gate = memGate + kG;
        e.SetAdrBufferTrigg(CAdsr::kEntreeGate, &gate, kSlot);
    }

    void Regle(float ta, float td, float tr, float il, float al, float s)
    {
        p.slot = kSlot;
        p.attackTime = ta;
        p.decayTime = td;
        p.releaseTime = tr;
        p.initialLevel = il;
        p.attackLevel = al;
        p.sustainLevel = s;
        e.Parametrage(&p, CAdsr::kCodeReglage);
    }

    void Gate(int64_t g, int64_t retrigger = 0)
    {
        gate.gate[kGateOn] = g;
        gate.gate[kGateRetrigger] = retrigger;
    }

    // Renders n blocks; answers the index in `rendu` of the first of them.
    int64_t Blocs(int64_t n)
    {
        const int64_t debut = static_cast<int64_t>(rendu.size());
        for (int64_t b = 0; b < n; ++b)
        {
            e.GestionAdsr();
            gate.gate[kGateRetrigger] = 0; // the engine clears it after every block
            rendu.insert(rendu.end(), sortie->data, sortie->data + kB);
        }
        return debut;
    }

    // First index from `debut` on where the output equals v exactly; -1 when none.
    int64_t Premier(float v, int64_t debut) const
    {
        for (size_t i = static_cast<size_t>(debut); i < rendu.size(); ++i)
            if (rendu[i] == v)
                return static_cast<int64_t>(i);
        return -1;
    }

    int64_t Etat() const { return e.SortieEtat(kSlot); }
};
} // namespace

// From rest a gate gives one block at the initial level; the attack then aims at 1.05 x the
// attack level and stops at it once within epsilon.
TEST(Enveloppe, AttackReachesItsLevelWhenTheOnePoleCurvePredicts)
{
    const struct
    {
        const char* what;
        int64_t mode;
        float ta, il, al;
        float coef; // expected step per sample
    } cases[] = {
        {"10 ms", 1, 10.0f, 0.0f, 1.0f, Coef(10.0)},
        {"10 ms, 1 ms mode", 2, 10.0f, 0.0f, 1.0f, Coef(10.0)},
        {"100 ms from a raised initial level", 1, 100.0f, 0.2f, 0.8f, Coef(100.0)},
        {"1 ms", 1, 1.0f, 0.0f, 0.5f, Coef(1.0)},
        {"0.5 ms is immediate", 1, 0.5f, 0.0f, 1.0f, 1.0f},
        {"0.5 ms in the 1 ms mode", 2, 0.5f, 0.1f, 1.0f, Coef(1.0)},
    };
    for (const auto& c : cases)
    {
        Banc b(c.mode);
        b.Regle(c.ta, 500.0f, 100.0f, c.il, c.al, 0.3f);
        b.Blocs(1); // settle at rest on the initial level
        b.Gate(1);
        const int64_t debut = b.Blocs(1);
        for (int64_t i = 0; i < kB; ++i)
            ASSERT_EQ(b.rendu[debut + i], c.il) << c.what << ": the gate block holds the initial level";
        EXPECT_EQ(b.Etat(), CAdsr::kEtatAttaque) << c.what;
        b.Blocs(400);
        const int64_t attendu = debut + kB + Pas(c.coef, c.il, 1.05 * c.al, c.al - kEps) - 1;
        const int64_t mesure = b.Premier(c.al, debut + kB);
        EXPECT_NEAR(mesure, attendu, kTolEch) << c.what;
        EXPECT_GT(b.rendu[debut + kB], c.il) << c.what << ": the attack starts with the next block";
    }
}

// A slow decay step (below epsilon) holds the attack level to the end of the attack's block; the
// decay then runs from the next block towards 0.2 x the attack level below the sustain level.
TEST(Enveloppe, DecayReachesTheSustainLevelWhenTheOnePoleCurvePredicts)
{
    const struct
    {
        const char* what;
        int64_t mode;
        float td, al, s;
    } cases[] = {
        {"20 ms", 1, 20.0f, 1.0f, 0.5f},
        {"100 ms", 2, 100.0f, 1.0f, 0.2f},
        {"300 ms, low attack level", 1, 300.0f, 0.6f, 0.5f},
    };
    for (const auto& c : cases)
    {
        Banc b(c.mode);
        b.Regle(0.5f, c.td, 100.0f, 0.0f, c.al, c.s);
        b.Blocs(1);
        b.Gate(1);
        const int64_t debut = b.Blocs(8);
        // The attack (immediate, or a 1 ms time constant) ends in some block; the decay step is
        // below epsilon, so that block ends on the attack level and the decay starts after it.
        const int64_t fin = b.Premier(c.al, debut);
        ASSERT_GE(fin, debut) << c.what;
        const int64_t suivant = (fin / kB + 1) * kB;
        EXPECT_EQ(b.rendu[suivant - 1], c.al) << c.what << ": held to the end of the attack block";
        b.Blocs(500);
        const int64_t attendu = suivant + Pas(Coef(c.td), c.al, c.s - 0.2 * c.al, c.s + kEps) - 1;
        EXPECT_NEAR(b.Premier(c.s, suivant), attendu, kTolEch) << c.what;
        EXPECT_EQ(b.rendu.back(), c.s) << c.what;
        EXPECT_EQ(b.Etat(), CAdsr::kEtatSustain) << c.what;
    }
}

// The release time constant is half the release time, never below 2 ms; the release aims 0.2 x
// the attack level below the initial level and stops on it.
TEST(Enveloppe, ReleaseReturnsToTheInitialLevelWhenTheOnePoleCurvePredicts)
{
    const struct
    {
        const char* what;
        float tr, il;
        double constanteMs;
    } cases[] = {
        {"100 ms: 50 ms time constant", 100.0f, 0.0f, 50.0},
        {"2 ms counts as 4 ms", 2.0f, 0.0f, 2.0},
        {"0 ms counts as 4 ms", 0.0f, 0.1f, 2.0},
        {"1 s to a raised initial level", 1000.0f, 0.25f, 500.0},
    };
    for (const auto& c : cases)
    {
        Banc b(1);
        b.Regle(0.5f, 1.0f, c.tr, c.il, 1.0f, 0.6f);
        b.Blocs(1);
        b.Gate(1);
        b.Blocs(4);
        ASSERT_EQ(b.Etat(), CAdsr::kEtatSustain) << c.what;
        b.Gate(0);
        const int64_t debut = b.Blocs(1);
        EXPECT_LT(b.rendu[debut], 0.6f) << c.what << ": the release starts in the gate's block";
        b.Blocs(1000);
        const int64_t attendu = debut + Pas(Coef(c.constanteMs), 0.6, c.il - 0.2, c.il + kEps) - 1;
        EXPECT_NEAR(b.Premier(c.il, debut), attendu, kTolEch) << c.what;
        EXPECT_EQ(b.rendu.back(), c.il) << c.what;
        EXPECT_EQ(b.Etat(), CAdsr::kEtatRelache) << c.what;
    }
}

// With the sustain flag the release uses the offset O of code 55: from the stored release time
// when code 55 computes it (no 4 ms floor), from the floored time when code 54 does.
TEST(Enveloppe, SustainReleaseAddsTheOffsetToTheReleaseTime)
{
    const struct
    {
        const char* what;
        bool reglageApres; // code 54 after code 55
        double constanteMs;
    } cases[] = {
        {"code 55 after code 54: 2 + 200 ms", false, 101.0},
        {"code 54 after code 55: 4 + 200 ms", true, 102.0},
    };
    for (const auto& c : cases)
    {
        Banc b(1);
        b.Regle(0.5f, 1.0f, 2.0f, 0.0f, 1.0f, 0.5f);
        b.p.releaseTime = 200.0f;
        b.e.Parametrage(&b.p, CAdsr::kCodeReleaseSustain);
        if (c.reglageApres)
            b.Regle(0.5f, 1.0f, 2.0f, 0.0f, 1.0f, 0.5f);
        EXPECT_FLOAT_EQ(b.e.GetCoefReleaseSustain(kSlot), Coef(c.constanteMs)) << c.what;
        b.e.SustainOn(1);
        b.Blocs(1);
        b.Gate(1);
        b.Blocs(4);
        b.Gate(0);
        const int64_t debut = b.Blocs(600);
        const int64_t attendu = debut + Pas(Coef(c.constanteMs), 0.5, -0.2, kEps) - 1;
        EXPECT_NEAR(b.Premier(0.0f, debut), attendu, kTolEch) << c.what;
    }
}

// A 0.5 ms decay is a 1 ms time constant in both modes; sustain follows the sustain level down
// at the decay rate and up at once.
TEST(Enveloppe, SustainFollowsItsLevelDownAtTheDecayRateAndUpAtOnce)
{
    for (int64_t mode : {1, 2})
    {
        Banc b(mode);
        b.Regle(0.5f, 0.5f, 100.0f, 0.0f, 1.0f, 0.8f);
        b.Blocs(1);
        b.Gate(1);
        b.Blocs(8);
        ASSERT_EQ(b.rendu.back(), 0.8f);
        b.Regle(0.5f, 0.5f, 100.0f, 0.0f, 1.0f, 0.3f);
        const int64_t debut = b.Blocs(4);
        const int64_t attendu = debut + Pas(Coef(1.0), 0.8, 0.3 - 0.2, 0.3 + kEps) - 1;
        EXPECT_NEAR(b.Premier(0.3f, debut), attendu, kTolEch) << "mode " << mode;
        b.Regle(0.5f, 0.5f, 100.0f, 0.0f, 1.0f, 0.7f);
        const int64_t haut = b.Blocs(1);
        EXPECT_EQ(b.rendu[haut], 0.7f) << "mode " << mode << ": a rise is taken at the next sample";
        EXPECT_EQ(b.Etat(), CAdsr::kEtatSustain);
    }
}

// A gate while the envelope is away from its initial level starts the attack in the same block,
// from where the envelope is; so does a retrigger with the gate held.
TEST(Enveloppe, RetriggerStartsTheAttackFromTheCurrentValue)
{
    const struct
    {
        const char* what;
        bool pendantRelease;
    } cases[] = {{"gate again during the release", true}, {"retrigger flag with the gate held", false}};
    for (const auto& c : cases)
    {
        Banc b(1);
        b.Regle(20.0f, 50.0f, 400.0f, 0.0f, 1.0f, 0.5f);
        b.Blocs(1);
        b.Gate(1);
        b.Blocs(300);
        ASSERT_EQ(b.Etat(), CAdsr::kEtatSustain) << c.what;
        if (c.pendantRelease)
        {
            b.Gate(0);
            b.Blocs(3);
            b.Gate(1);
        }
        else
        {
            b.Gate(1, 1);
        }
        const float v0 = b.rendu.back();
        const int64_t debut = b.Blocs(100);
        EXPECT_GT(b.rendu[debut], v0) << c.what << ": rises in the gate's own block";
        const int64_t attendu = debut + Pas(Coef(20.0), v0, 1.05, 1.0 - kEps) - 1;
        EXPECT_NEAR(b.Premier(1.0f, debut), attendu, kTolEch) << c.what;
    }
}

// The quick release (after FinRelease in the release) has a 10 ms time constant; FinRelease in
// any other state changes nothing.
TEST(Enveloppe, QuickReleaseHasATenMillisecondTimeConstant)
{
    Banc b(1);
    b.Regle(0.5f, 1.0f, 2000.0f, 0.0f, 1.0f, 0.5f);
    b.Blocs(1);
    b.Gate(1);
    b.Blocs(4);
    b.e.FinRelease(kSlot);
    EXPECT_EQ(b.Etat(), CAdsr::kEtatSustain) << "FinRelease in sustain changes nothing";
    b.Gate(0);
    b.Blocs(1);
    b.e.FinRelease(kSlot);
    EXPECT_EQ(b.Etat(), CAdsr::kEtatReleaseRapide);
    const float v0 = b.rendu.back();
    const int64_t debut = b.Blocs(100);
    const int64_t attendu = debut + Pas(Coef(10.0), v0, -0.2, kEps) - 1;
    EXPECT_NEAR(b.Premier(0.0f, debut), attendu, kTolEch);
    EXPECT_EQ(b.Etat(), CAdsr::kEtatRelache);
}

// Modulation is read from the first sample of each bound source once per block.
TEST(Enveloppe, ModulationScalesLevelsAndTimes)
{
    float memSource[kG + kB] = {};
    BufferAudio source;
    source.data = memSource + kG;
    source.guard = kG;
    source.length = kB;

    const struct
    {
        const char* what;
        int64_t mode;
        int64_t kind;
        float m;
        float goal;           // level the attack reaches
        float premierAttaque; // first attack sample (from 0), or -1 when not checked
        double releaseMs;     // time constant of the release, or 0 when not checked
    } cases[] = {
        {"attack level x 10^0.6", 1, CAdsr::kEntreeNiveauAttaque, 0.5f,
         static_cast<float>(0.5 * std::pow(10.0, 0.6)), -1.0f, 0.0},
        {"bound but 0 leaves it", 1, CAdsr::kEntreeNiveauAttaque, 0.0f, 0.5f, -1.0f, 0.0},
        {"attack time below 0.01 ms: coefficient 0.01", 1, CAdsr::kEntreeTempsAttaque, -0.1f, 0.5f,
         0.01f * 1.05f * 0.5f, 0.0},
        {"attack time below 0.01 ms in the 1 ms mode", 2, CAdsr::kEntreeTempsAttaque, -0.1f, 0.5f,
         Coef(1.0) * 1.05f * 0.5f, 0.0},
        {"release time: the full modulated time", 1, CAdsr::kEntreeTempsRelease, 0.1f, 0.5f, -1.0f, 150.0},
    };
    for (const auto& c : cases)
    {
        Banc b(c.mode);
        b.Regle(40.0f, 1.0f, 100.0f, 0.0f, 0.5f, 0.5f);
        ASSERT_EQ(b.e.SetAdrModulation(c.kind, &source, kSlot, 7), 0);
        memSource[kG] = c.m;
        memSource[kG + 1] = 100.0f; // only the first sample counts
        b.Blocs(1);
        b.Gate(1);
        const int64_t debut = b.Blocs(200);
        if (c.premierAttaque >= 0.0f)
        {
            EXPECT_NEAR(b.rendu[debut + kB], c.premierAttaque, 1e-6f) << c.what;
        }
        float haut = 0.0f;
        for (float v : b.rendu)
            haut = std::max(haut, v);
        EXPECT_NEAR(haut, c.goal, 1e-5f * c.goal) << c.what << ": the attack's goal";
        if (c.releaseMs > 0.0)
        {
            b.Gate(0);
            const int64_t rel = b.Blocs(600);
            const int64_t attendu = rel + Pas(Coef(c.releaseMs), 0.5, -0.1, kEps) - 1;
            EXPECT_NEAR(b.Premier(0.0f, rel), attendu, kTolEch) << c.what;
        }
    }
}

// At rest the whole buffer, guard included, follows the initial level; code 53 sends a slot back
// to rest; the last user letting go clears every buffer and state once.
TEST(Enveloppe, RestAndInactivityWriteTheWholeBuffer)
{
    Banc b(1);
    b.Regle(0.5f, 1.0f, 100.0f, 0.3f, 1.0f, 0.7f);
    b.Blocs(1);
    for (int64_t i = -kG; i < kB; ++i)
        ASSERT_EQ(b.sortie->data[i], 0.3f) << i;

    b.Gate(1);
    b.Blocs(4);
    ASSERT_EQ(b.rendu.back(), 0.7f);
    for (int64_t i = -kG; i < 0; ++i)
        EXPECT_EQ(b.sortie->data[i], b.rendu[b.rendu.size() - kB - kG + (i + kG)]) << "guard " << i;

    b.p.slot = kSlot;
    b.e.Parametrage(&b.p, CAdsr::kCodeRepos);
    b.Blocs(1);
    for (int64_t i = -kG; i < kB; ++i)
        ASSERT_EQ(b.sortie->data[i], 0.3f) << "code 53: " << i;
    EXPECT_EQ(b.Etat(), CAdsr::kEtatRepos);

    b.e.NoteOn(kSlot);
    b.Blocs(2);
    b.e.LibereAdrOutput(kSlot);
    b.Blocs(1);
    for (int64_t i = -kG; i < kB; ++i)
        ASSERT_EQ(b.sortie->data[i], 0.0f) << "inactive: " << i;
    for (int64_t s = 0; s < 32; ++s)
        EXPECT_EQ(b.e.SortieEtat(s), CAdsr::kEtatRepos);
    b.e.GetAdrOutput(kSlot);
    b.Blocs(1);
    EXPECT_EQ(b.sortie->data[-kG], 0.3f) << "used again: the idle slot refills its level";
}

// A held level left standing for blocks on end still moves the guard like any block (its last
// sample flushed to 0 below 1e-20) and follows the next change at once: a new sustain level, the
// gate going off, a cord moving the level the release holds.
TEST(Enveloppe, HeldLevelKeepsItsGuardAndFollowsTheNextChange)
{
    float memSource[kG + kB] = {};
    BufferAudio source;
    source.data = memSource + kG;
    source.guard = kG;
    source.length = kB;

    enum Changement
    {
        kSustain,
        kGateOff,
        kCordon,
    };
    const struct
    {
        const char* what;
        float sustain;
        Changement changement;
    } cases[] = {
        {"new sustain level", 0.7f, kSustain},
        {"gate off, then a cord on the initial level", 0.7f, kGateOff},
        {"a tiny sustain level", 1e-25f, kSustain},
    };
    for (const auto& c : cases)
    {
        Banc b(1);
        b.Regle(0.5f, 0.5f, 4.0f, 0.3f, 1.0f, c.sustain);
        ASSERT_EQ(b.e.SetAdrModulation(CAdsr::kEntreeNiveauInitial, &source, kSlot, 3), 0);
        std::vector<float> avant(kB);
        const auto bloc = [&](const char* quand)
        {
            std::copy(b.sortie->data, b.sortie->data + kB, avant.begin());
            b.Blocs(1);
            for (int64_t i = 0; i < kG; ++i)
            {
                const float queue = avant[kB - kG + i];
                const float attendu = i == kG - 1 && std::fabs(queue) < 1e-20f ? 0.0f : queue;
                ASSERT_EQ(b.sortie->data[i - kG], attendu) << c.what << ", " << quand << ": guard " << i;
            }
        };
        b.Gate(1);
        for (int64_t n = 0; n < 12; ++n)
            bloc("held");
        ASSERT_EQ(b.rendu.back(), c.sustain) << c.what;
        ASSERT_EQ(b.Etat(), CAdsr::kEtatSustain) << c.what;
        if (c.changement == kSustain)
        {
            b.Regle(0.5f, 0.5f, 4.0f, 0.3f, 1.0f, c.sustain * 0.5f);
            bloc("after the change");
            EXPECT_LT(b.sortie->data[0], c.sustain) << c.what;
            for (int64_t n = 0; n < 12; ++n)
                bloc("held again");
            EXPECT_EQ(b.rendu.back(), c.sustain * 0.5f) << c.what;
        }
        else
        {
            b.Gate(0);
            for (int64_t n = 0; n < 12; ++n)
                bloc("released");
            ASSERT_EQ(b.rendu.back(), 0.3f) << c.what;
            ASSERT_EQ(b.Etat(), CAdsr::kEtatRelache) << c.what;
            memSource[kG] = 0.5f;
            bloc("cord moved");
            const float niveau = b.sortie->data[0];
            EXPECT_GT(niveau, 0.3f) << c.what;
            for (int64_t n = 0; n < 4; ++n)
                bloc("cord held");
            EXPECT_EQ(b.rendu.back(), niveau) << c.what;
            memSource[kG] = 0.0f;
            bloc("cord back");
            EXPECT_LT(b.sortie->data[0], niveau) << c.what;
            for (int64_t n = 0; n < 12; ++n)
                bloc("back at rest");
            EXPECT_EQ(b.rendu.back(), 0.3f) << c.what;
        }
    }
}

// A slot whose level cord reads another slot's output of the bank sees that slot's new block, as
// when every slot runs on its own, while that slot decays (the cord is bound after blocks that ran
// side by side).
TEST(Enveloppe, SlotReadingAnotherSlotOfItsBankSeesItsNewBlock)
{
    constexpr int64_t kLecteur = kSlot + 1;
    const auto rend = [](int largeur)
    {
        LargeurVecteursImposee() = largeur;
        Banc b(1);
        b.Regle(1.0f, 300.0f, 300.0f, 0.5f, 1.0f, 0.2f);
        b.p.slot = kLecteur;
        b.e.Parametrage(&b.p, CAdsr::kCodeReglage);
        const BufferAudio* lu = b.e.GetAdrOutput(kLecteur);
        b.Gate(1);
        std::vector<float> y;
        for (int64_t bloc = 0; bloc < 12; ++bloc)
        {
            if (bloc == 3)
                b.e.SetAdrModulation(CAdsr::kEntreeNiveauInitial, b.sortie, kLecteur, 0);
            b.Blocs(1);
            y.insert(y.end(), lu->data, lu->data + kB);
        }
        EXPECT_EQ(b.Etat(), CAdsr::kEtatDecay);
        LargeurVecteursImposee() = 0;
        return y;
    };
    const std::vector<float> seul = rend(1);
    EXPECT_NE(seul[11 * kB], seul[4 * kB]);
    EXPECT_EQ(rend(0), seul);
    EXPECT_EQ(rend(4), seul);
}

// Hostile parameters and modulation never produce a value that is not finite, and rendering
// allocates nothing.
TEST(Enveloppe, RenderStaysFiniteAndAllocatesNothing)
{
    const float temps[] = {0.0f, -5.0f, 1e-30f, 1e30f, INFINITY, -INFINITY, NAN, 0.5f, 3.0f};
    const float niveaux[] = {0.0f, 1.0f, -1.0f, 3.0f, NAN, INFINITY};
    float memSource[kG + kB] = {};
    BufferAudio source;
    source.data = memSource + kG;
    Banc b(2);
    for (int64_t kind = CAdsr::kEntreeNiveauInitial; kind <= CAdsr::kEntreeTempsRelease; ++kind)
        ASSERT_EQ(b.e.SetAdrModulation(kind, &source, kSlot, kind), 0);
    b.rendu.reserve(3 * kB);
    const int64_t avant = allocations::Total();
    int64_t n = 0;
    for (float t : temps)
        for (float niveau : niveaux)
        {
            ++n;
            b.Regle(t, temps[n % 9], temps[(n + 4) % 9], niveaux[n % 6], niveau, niveaux[(n + 1) % 6]);
            b.p.releaseTime = temps[(n + 2) % 9];
            b.e.Parametrage(&b.p, CAdsr::kCodeReleaseSustain);
            b.e.SustainOn(n % 2);
            memSource[kG] = temps[(n + 5) % 9];
            b.Gate(n % 2, n % 5 == 0);
            b.rendu.clear();
            b.Blocs(3);
            for (float v : b.rendu)
                ASSERT_TRUE(std::isfinite(v)) << "time " << t << ", level " << niveau;
        }
    EXPECT_EQ(allocations::Total(), avant);
}
