// The whole engine driven as the instrument drives it: keys played at their pitch with the
// envelope shaping them, no allocation while rendering
// with everything on, a clean tail (finite, no subnormals) long after loud notes, and the same
// samples whether the banks render their slots one by one or side by side.
#include "Allocations.h"
#include "MoteurComplet.h"
#include "QuorTestAccess.h"
#include "Vecteur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// Fills one host block of `n` samples as the instrument does, calling until it is complete.
int64_t BlocHote(CQuor& q, Sorties& s, int64_t n)
{
    int64_t fait = 0;
    while (fait < n)
        fait += Tire(q, s, fait, n - fait);
    return fait;
}

// Peak of each window of `w` samples.
std::vector<float> Cretes(const std::vector<float>& x, size_t w)
{
    std::vector<float> c;
    for (size_t i = 0; i + w <= x.size(); i += w)
        c.push_back(MaxAbs(x, i, i + w));
    return c;
}

struct Note
{
    const char* what;
    float fs;
    int64_t key;
    double hz;
    int64_t position;
};

const Note kNotes[] = {
    {"A4 at 44.1 kHz", 44100.0f, 69, 440.0, 0},
    {"middle C at 44.1 kHz", 44100.0f, 60, 261.62, 5},
    {"A4 at 96 kHz", 96000.0f, 69, 440.0, 7},
    {"middle C at 96 kHz", 96000.0f, 60, 261.62, 2},
};

// Averaged over half a second the per-block jitter of the oscillator is far below this.
constexpr double kTolerancePitch = 0.1; // Hz
} // namespace

// The smallest message set (zone with a position, waveforms, pitch factors at unity) plays a key
// at its pitch, the amplitude envelope rising on the note on and falling after the note off. In
// the ten-output build, output 2 + p carries position p alone, before pan; the stereo build
// leaves outputs 2..9 alone.
TEST(MoteurComplet, AKeyPlaysAtItsPitchShapedByTheEnvelope)
{
    for (const Note& c : kNotes)
    {
        auto q = NouveauMoteur(c.fs);
        ASSERT_NE(q, nullptr);
        ReglageMoteur r(*q);
        r.Zone0({c.position});
        r.VoixMinimale(c.position, 1.0f, 0); // line I only, dry
        r.Enveloppes(c.position, 40.0f, 100.0f, 150.0f, 0.0f, 1.0f, 0.6f);

        const size_t fs = static_cast<size_t>(c.fs);
        r.On(c.key);
        const auto tenue = Rend(*q, static_cast<int64_t>(fs)); // one second held
        r.Off(c.key);
        const auto relache = Rend(*q, static_cast<int64_t>(fs));
        const std::vector<float>& g = tenue[0];

        ASSERT_TRUE(ToutFini(g)) << c.what;
        EXPECT_NEAR(FrequencePassages(g, fs / 4, 3 * fs / 4, c.fs), c.hz, kTolerancePitch) << c.what;
        EXPECT_NEAR(FrequencePassages(tenue[1], fs / 4, 3 * fs / 4, c.fs), c.hz, kTolerancePitch)
            << c.what << ", right";

        // Attack: 10 ms windows grow over the first 40 ms; the sustain holds after the decay.
        const std::vector<float> a = Cretes(g, fs / 100);
        const float sustain = MaxAbs(g, fs / 2, fs);
        EXPECT_GT(sustain, 0.05f) << c.what;
        EXPECT_LT(a[0], 0.7f * a[3]) << c.what << ": starts low";
        EXPECT_LT(a[1], a[3]) << c.what;
        EXPECT_GT(MaxAbs(g, 0, fs / 10), 1.2f * sustain)
            << c.what << ": the attack peak stands above the sustain";
        EXPECT_NEAR(MaxAbs(g, fs / 2, 3 * fs / 4), MaxAbs(g, 3 * fs / 4, fs), 0.02f * sustain) << c.what;

        // Release: 20 ms windows only fall, and the note has died away after one second.
        const std::vector<float> d = Cretes(relache[0], fs / 50);
        for (size_t i = 1; i < d.size() / 2; ++i)
            EXPECT_LE(d[i], d[i - 1] * 1.02f + 1e-6f) << c.what << ", window " << i;
        EXPECT_LT(d[2], 0.8f * sustain) << c.what << ": falls after the note off";
        EXPECT_LT(d.back(), 1e-3f * sustain) << c.what;

        if constexpr (kMultiSortie)
        {
            const std::vector<float>& voix = tenue[2 + c.position];
            EXPECT_NEAR(FrequencePassages(voix, fs / 4, 3 * fs / 4, c.fs), c.hz, kTolerancePitch) << c.what;
            // Panned at 0.5 on the master, whole on the voice output.
            float ecart = 0.0f;
            for (size_t i = fs / 4; i < fs; ++i)
                ecart = std::max(ecart, std::fabs(g[i] - 0.5f * voix[i]));
            EXPECT_LT(ecart, 1e-4f) << c.what;
            for (int64_t p = 0; p < kNbrPositions; ++p)
            {
                if (p != c.position)
                {
                    EXPECT_EQ(MaxAbs(tenue[2 + p]), 0.0f) << c.what << ": output " << 2 + p;
                }
            }
        }
        else
        {
            for (int64_t o = 2; o < kSortiesMax; ++o)
                EXPECT_EQ(MaxAbs(tenue[o]), 0.0f) << c.what << ": output " << o;
        }
    }
}

// Everything on (both lines through every stage, LFOs, matrix, ring bus, chorus, delay, wah and
// expression, four cards): notes, controllers and blocks of every host size allocate nothing.
TEST(MoteurComplet, RenderingWithEverythingOnAllocatesNothing)
{
    auto q = NouveauMoteur();
    ASSERT_NE(q, nullptr);
    ReglageMoteur r(*q);
    r.Complet(4);
    Sorties s(8192);
    const int64_t tailles[] = {1, 44, 100, 512, 8192};
    const int64_t avant = allocations::Total();
    int64_t rendus = 0;
    for (int64_t k = 0; k < 32; ++k)
        r.On(30 + 2 * k, 20 + 3 * k);
    for (int64_t i = 0; i < 200; ++i)
    {
        rendus += BlocHote(*q, s, tailles[i % 5]);
        if (i == 60)
        {
            r.p.controller = 0.8f;
            r.Envoie(kMsgWheel);
            r.p.bend = -0.6f;
            r.Envoie(kMsgPitchBend);
            r.p.note = -1;
            r.p.pressure = 0.7f;
            r.Envoie(kMsgPressure);
        }
        if (i == 120)
            for (int64_t k = 0; k < 32; k += 2)
                r.Off(30 + 2 * k);
    }
    r.Off(-1);
    for (int64_t i = 0; i < 50; ++i)
        rendus += BlocHote(*q, s, 8192);
    EXPECT_EQ(allocations::Total() - avant, 0);
    EXPECT_GT(rendus, 44100);
}

// Loud notes at high resonance with every effect on, then 30 s of silence: every output sample
// stays finite and none is subnormal (the engine's guards, not the FPU's flush mode, keep them out).
TEST(MoteurComplet, ThirtySecondsOfSilenceAfterLoudNotesStayFiniteWithoutSubnormals)
{
    auto q = NouveauMoteur();
    ASSERT_NE(q, nullptr);
    ReglageMoteur r(*q);
    r.Complet(4);
    for (int64_t pos = 0; pos < kNbrPositions; ++pos)
    {
        r.p.position = pos;
        r.p.cutoff = 900.0f;
        r.p.resonance = 12.0f;
        r.Envoie(kMsgFilter3);
        r.Envoie(kMsgFilter4);
        r.p.amount = 1.0f;
        r.Envoie(kMsgVcaLevel1);
        r.Envoie(kMsgVcaLevel2);
        r.Envoie(kMsgLevel);
    }
    r.p.amount = 0.95f; // long delay feedback
    r.p.valueA = 0.5f;
    r.p.periodMs = 450.0f;
    r.p.option = 1;
    r.Envoie(kMsgDelay);
    for (int64_t k = 0; k < 32; ++k)
        r.On(28 + 3 * k, 126);

    const int64_t fs = 44100;
    int64_t nonFinis = 0, subnormaux = 0;
    float crete = 0.0f;
    Sorties s(4096);
    auto tire = [&](int64_t n, bool compte)
    {
        for (int64_t fait = 0; fait < n;)
        {
            const int64_t k = Tire(*q, s, 0, std::min<int64_t>(4096, n - fait));
            for (int64_t o = 0; o < kSortiesMax; ++o)
                for (int64_t i = 0; i < k; ++i)
                {
                    const float x = s.buf[o][static_cast<size_t>(i)];
                    nonFinis += std::isfinite(x) ? 0 : 1;
                    subnormaux += compte && std::fpclassify(x) == FP_SUBNORMAL ? 1 : 0;
                    crete = std::max(crete, std::fabs(x));
                }
            fait += k;
        }
    };
    tire(2 * fs, false);
    EXPECT_GT(crete, 0.1f) << "the notes are loud";
    r.Off(-1);
    tire(30 * fs, true);
    EXPECT_EQ(nonFinis, 0);
    EXPECT_EQ(subnormaux, 0);
    for (int64_t s2 = 0; s2 < kNbrVoies; ++s2)
        EXPECT_EQ(CQuorTestAccess::EtatVoie(*q, s2), kEtatMuet) << s2;
}

namespace
{
struct Largeur
{
    const char* what;
    float fs;
    int64_t voix;
    bool croise; // banks that read each other's outputs, from halfway on a noise level too
    bool muet;   // line II of half the positions without a waveform (its filters run on silence), the
                 // global LFO on both noise levels
};

// Everything on, notes starting and ending, controllers and the expression pedal moving; every
// output sample of the whole run.
std::vector<float> RenduComplet(const Largeur& c, int largeur)
{
    LargeurVecteursImposee() = largeur;
    std::vector<float> tout;
    auto q = NouveauMoteur(c.fs);
    if (q == nullptr)
        return tout;
    ReglageMoteur r(*q);
    r.Complet((c.voix + kNbrPositions - 1) / kNbrPositions);
    if (c.croise)
    {
        for (int64_t pos = 0; pos < kNbrPositions; ++pos)
        {
            q->ValideConnection(6, 25, pos);  // F1 output -> F2 cutoff
            q->ValideConnection(8, 42, pos);  // F3 output -> F4 resonance
            q->ValideConnection(9, 41, pos);  // F4 output -> its own cutoff
            q->ValideConnection(10, 63, pos); // amplifier I output -> its own gain
            q->ValideConnection(10, 70, pos); // amplifier I output -> amplifier II gain
        }
    }
    if (c.muet)
    {
        for (int64_t pos = 0; pos < kNbrPositions; ++pos)
        {
            q->ValideConnection(31, 6, pos);  // global LFO -> oscillator I noise level
            q->ValideConnection(31, 14, pos); // global LFO -> oscillator II noise level
        }
        for (int64_t pos = 0; pos < kNbrPositions; pos += 2)
        {
            r.p.position = pos;
            r.p.fixedPitch = 0;
            r.p.semitones = 0;
            r.p.waveA = r.p.waveB = r.p.waveC = 0;
            r.Envoie(kMsgOscWave2);
            r.p.width = 0.4f;
            r.p.amount = 0.0f;
            r.Envoie(kMsgOscShape2);
        }
    }
    // Besides the outputs, every filter's and amplifier's block: the filters' tiny dither shows
    // there where a silent input carries it.
    std::vector<const BufferAudio*> internes;
    for (int i = 0; i < 4; ++i)
        for (int64_t v = 0; v < kNbrVoies; ++v)
            internes.push_back(CQuorTestAccess::Filtre(*q, i).GetAdrOutput(v));
    for (int i = 0; i < 2; ++i)
        for (int64_t v = 0; v < kNbrVoies; ++v)
            internes.push_back(CQuorTestAccess::Vca(*q, i).GetAdrOutput(2, v));
    Sorties s(64);
    for (int64_t k = 0; k < c.voix; ++k)
        r.On(30 + 3 * k, 40 + 2 * k);
    const int64_t blocs = static_cast<int64_t>(c.fs) / 64;
    for (int64_t b = 0; b < blocs; ++b)
    {
        if (b == blocs / 3)
            for (int64_t k = 0; k < c.voix; k += 2)
                r.Off(30 + 3 * k);
        if (b % 40 == 20)
        {
            r.p.controller = static_cast<float>(b % 7) / 7.0f;
            r.Envoie(kMsgExpression);
            r.p.bend = static_cast<float>(b % 5) / 5.0f - 0.4f;
            r.Envoie(kMsgPitchBend);
        }
        if (b == blocs / 2)
            for (int64_t k = 0; k < c.voix; k += 3)
                r.On(31 + 3 * k, 100);
        // Halfway on, a bank's output sets the other bank's noise level: the noise goes back to
        // being filtered slot by slot as the banks render.
        if (c.croise && b == blocs / 2)
            for (int64_t pos = 0; pos < kNbrPositions; ++pos)
                q->ValideConnection(0, 14, pos); // oscillator I output -> oscillator II noise level
        const int64_t n = BlocHote(*q, s, 64);
        for (int64_t o = 0; o < kSortiesMax; ++o)
            tout.insert(tout.end(), s.buf[o].begin(), s.buf[o].begin() + n);
        for (const BufferAudio* d : internes)
            tout.insert(tout.end(), d->data - d->guard, d->data + d->length);
    }
    LargeurVecteursImposee() = 0;
    return tout;
}

bool MemesBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}
} // namespace

// The banks that render their sounding slots side by side (four or eight lanes), and the
// oscillators writing runs of samples at once, give every output sample bit for bit as when
// each slot renders on its own, sample by sample.
TEST(MoteurComplet, SlotsSideBySideRenderTheSameSamplesAsOneByOne)
{
    const Largeur cas[] = {
        {"one slot at 44.1 kHz", 44100.0f, 1, false, false},
        {"13 slots at 44.1 kHz, filters on silence", 44100.0f, 13, false, true},
        {"32 slots at 44.1 kHz", 44100.0f, 32, false, false},
        {"32 slots at 96 kHz, filters on silence", 96000.0f, 32, false, true},
        {"21 slots, banks reading each other", 48000.0f, 21, true, false},
    };
    for (const Largeur& c : cas)
    {
        const std::vector<float> seul = RenduComplet(c, 1);
        ASSERT_FALSE(seul.empty()) << c.what;
        ASSERT_TRUE(ToutFini(seul)) << c.what;
        EXPECT_GT(MaxAbs(seul), 1e-3f) << c.what;
        EXPECT_TRUE(MemesBits(seul, RenduComplet(c, 4))) << c.what << ": four lanes";
        EXPECT_TRUE(MemesBits(seul, RenduComplet(c, 8)))
            << c.what << ": eight lanes where the processor has them";
        EXPECT_TRUE(MemesBits(seul, RenduComplet(c, 0))) << c.what << ": the processor's widest lanes";
    }
}
