// The chorus (settings, tap delays, stereo matrix, dry share, in-place processing) and the table
// sine LFO that drives it, measured on rendered impulses and steady signals.
#include "Allocations.h"
#include "Chorus.h"
#include "LfoSin.h"
#include "TablesMoteur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int64_t kB = 44;

// Builds the table on the first call and returns the same pointer from then on; the vector is
// never resized, so the pointer stays valid. The first call allocates, so a test that counts
// allocations has to make it before it starts counting.
const float* TableColoree()
{
    static std::vector<float> t = []
    {
        // One element more than the length reported in the records, for the closing sample.
        std::vector<float> v(kTailleSinus + 1);
        RemplitSinusColore(v.data());
        return v;
    }();
    return t.data();
}

// A chorus with its record and the last rendered output. Init runs at 44100 and ChgtFreq then sets
// the rate under test, so a bench at 96000 also covers the rate change.
struct Banc
{
    std::unique_ptr<CChorus> c = std::make_unique<CChorus>();
    ParamChorus p;
    float fs;
    std::vector<float> sl, sr;

    explicit Banc(float rate) : fs(rate)
    {
        p.sampleRate = 44100.0f;
        p.blockLength = kB;
        // The record's field is not const although the table is shared between tests; a write
        // through it would reach all of them.
        p.table = const_cast<float*>(TableColoree());
        p.tableLength = kTailleSinus;
        // Not an ASSERT, since the fatal macros cannot be used in a constructor.
        EXPECT_EQ(c->Init(&p), 0);
        c->ChgtFreq(fs);
    }
    void Regle(int64_t type, float rate, float depth)
    {
        p.type = type;
        p.rate = rate;
        p.depth = depth;
        p.spareValue = 25.0f;
        c->Parametrage(&p, CChorus::kCodeReglage);
    }
    // The same signal on both inputs, rendered in place in engine blocks.
    void Rend(const std::vector<float>& entree)
    {
        sl = entree;
        sr = entree;
        // The last call takes what remains: 44100 samples make 1002 blocks of 44 and a final one
        // of 12.
        for (size_t k = 0; k < sl.size(); k += kB)
            c->TraitementReplace(&sl[k], &sr[k], &sl[k], &sr[k], std::min<int64_t>(kB, sl.size() - k));
    }
};

// Time in ms of the extreme of y in [debut, fin) (the minimum when `minimum`), from `origine`.
double Extreme(const std::vector<float>& y, size_t debut, size_t fin, size_t origine, float fs, bool minimum)
{
    // The strict comparison keeps the earliest of equal samples. An empty window yields debut
    // itself.
    size_t best = debut;
    for (size_t n = debut; n < fin; ++n)
        if (minimum ? y[n] < y[best] : y[n] > y[best])
            best = n;
    // Converted before subtracting, because an extreme ahead of origine would wrap around in
    // size_t. At 44100 Hz a distance of 441 samples gives 10 ms.
    return (static_cast<double>(best) - static_cast<double>(origine)) * 1000.0 / fs;
}
} // namespace

// ---------------------------------------------------------------- table sine LFO

TEST(LfoSin, PowerReadOutsAndMinimumFrequency)
{
    CLfoSin lfo;
    ParamLfoSin p;
    p.sampleRate = 44100.0f;
    p.interval = 1;
    ASSERT_EQ(lfo.Init(&p, 0), 0);
    // The read-out follows 4 to the power v: -1 gives 0.25, 0.5 gives 2 and 1 gives 4. Below -1 it
    // is held at 0.25, and a value that is not a number reads the same.
    const struct
    {
        float v;
        float expected;
    } cases[] = {{-1.0f, 0.25f}, {0.0f, 1.0f}, {0.5f, 2.0f}, {1.0f, 4.0f}, {-3.0f, 0.25f}, {NAN, 0.25f}};
    for (const auto& c : cases)
        EXPECT_NEAR(lfo.SortiePuissance(c.v), c.expected, 1e-3f * c.expected) << c.v;
    EXPECT_NEAR(lfo.SortiePuissance(5.0f), 4.0f, 1e-3f) << "held at the table end";
    EXPECT_EQ(lfo.GetFrequence(), 0.1f) << "after Init";
    for (const float f : {0.0f, -3.0f, NAN})
    {
        p.frequency = f;
        lfo.Parametrage(&p, CLfoSin::kCodeFrequence);
        EXPECT_EQ(lfo.GetFrequence(), 1e-6f) << f;
    }
    // The record now asks for 5 Hz, but the frequency stays at the floor of 1e-6 reached in the
    // loop: a new value counts only with its own code.
    p.frequency = 5.0f;
    lfo.Parametrage(&p, 7); // other codes change nothing
    EXPECT_EQ(lfo.GetFrequence(), 1e-6f);
}

TEST(LfoSin, PeriodFollowsFrequencyRateAndTable)
{
    const struct
    {
        const char* what;
        float fs;
        float hz;
        bool tableColoree;
    } cases[] = {{"own sine, 1 Hz at 1 kHz", 1000.0f, 1.0f, false},
                 {"own sine, 3 Hz at 48 kHz", 48000.0f, 3.0f, false},
                 {"lent table, 2 Hz at 44.1 kHz", 44100.0f, 2.0f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CLfoSin lfo;
        ParamLfoSin p;
        p.sampleRate = 44100.0f;
        p.interval = 1;
        if (c.tableColoree)
        {
            p.table = const_cast<float*>(TableColoree());
            p.tableLength = kTailleSinus;
        }
        ASSERT_EQ(lfo.Init(&p, 0), 0);
        lfo.ChgtFreq(c.fs);
        p.frequency = c.hz;
        lfo.Parametrage(&p, CLfoSin::kCodeFrequence);
        const int64_t periode = static_cast<int64_t>(std::lround(c.fs / c.hz));
        // The extremes start outside the sine's range so that the first sample replaces them. With
        // prec at 0 the start of the first period is not counted as an upward crossing.
        float quart = 0.0f, trois = 0.0f, haut = -2.0f, bas = 2.0f, prec = 0.0f;
        int64_t montees = 0;
        // Stops an eighth of a period short of four, at 3875 samples for a period of 1000. The
        // crossings after periods 1, 2 and 3 are counted, while the fourth, which rounding could
        // move to either side of the end, is left out.
        for (int64_t i = 1; i <= 4 * periode - periode / 8; ++i)
        {
            const float v = lfo.GestionLfo();
            if (i == periode / 4)
                quart = v;
            if (i == 3 * periode / 4)
                trois = v;
            haut = std::max(haut, v);
            bas = std::min(bas, v);
            montees += (prec < 0.0f && v >= 0.0f) ? 1 : 0;
            prec = v;
        }
        EXPECT_EQ(montees, 3) << "one upward crossing per period after the first";
        // The lent table may rise above 1 by up to 0.0139, so its quarter points are compared with
        // the extremes measured instead of with 1 and -1.
        const float crete = c.tableColoree ? 1.0f + 0.0139f : 1.0f;
        EXPECT_NEAR(quart, c.tableColoree ? haut : 1.0f, 2e-2f);
        EXPECT_NEAR(trois, c.tableColoree ? bas : -1.0f, 2e-2f);
        EXPECT_LE(haut, crete + 1e-3f);
        EXPECT_GE(bas, -crete - 1e-3f);
    }
}

TEST(LfoSin, InitReportsAFailedAllocation)
{
    const int64_t avant = allocations::Vivantes();
    // The argument of EchecApres is the number of allocations that still succeed before one fails;
    // -1 switches the failures off.
    for (int64_t echec = 0; echec < 2; ++echec) // own sine table, then the power table
    {
        CLfoSin lfo;
        ParamLfoSin p;
        p.sampleRate = 44100.0f;
        allocations::EchecApres(echec);
        EXPECT_EQ(lfo.Init(&p, 0), 1) << echec;
        allocations::EchecApres(-1);
        EXPECT_EQ(lfo.GestionLfo(), 0.0f);
        // Checked while lfo still exists, so Init itself must have freed the sine table and not
        // left it to the destructor.
        EXPECT_EQ(allocations::Vivantes(), avant) << "what was allocated is freed";
    }
}

// ---------------------------------------------------------------- chorus

TEST(Chorus, SettingsOfCode25)
{
    // Type 1 divides the rate by 10 and type 0 adds 2; LFO 2 then runs at 0.11 of LFO 1, so a rate
    // of 3 gives 0.3 and 0.033, or 5 and 0.55. For type 0 the depth is scaled before it is
    // limited: 2 times 0.85 is 1.7, held at 1, where the other order would give 0.85.
    const struct
    {
        const char* what;
        int64_t type;
        float rate, depth;
        float lfo1, lfo2, target;
    } cases[] = {
        {"type 1 slows the rate tenfold", 1, 3.0f, 0.5f, 0.3f, 0.033f, 0.5f},
        {"type 0 adds 2 Hz and takes 0.85 of the depth", 0, 3.0f, 0.5f, 5.0f, 0.55f, 0.425f},
        {"depth held at 1", 1, 1.0f, 2.0f, 0.1f, 0.011f, 1.0f},
        {"depth held at 1, type 0", 0, 0.0f, 2.0f, 2.0f, 0.22f, 1.0f},
        {"rate 0, type 1: the slowest LFO", 1, 0.0f, 0.3f, 1e-6f, 1e-6f, 0.3f},
        {"depth not a number", 1, 1.0f, NAN, 0.1f, 0.011f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Banc b(44100.0f);
        EXPECT_FLOAT_EQ(b.c->GetVitesseLfo(0), 0.015f) << "after Init";
        EXPECT_FLOAT_EQ(b.c->GetVitesseLfo(1), 0.015f);
        EXPECT_FLOAT_EQ(b.c->GetProfondeurCible(), 1.0f);
        // The depth in use starts apart from its target and glides there while rendering.
        EXPECT_FLOAT_EQ(b.c->GetProfondeur(), 0.5f);
        b.Regle(c.type, c.rate, c.depth);
        EXPECT_EQ(b.c->GetType(), c.type);
        EXPECT_FLOAT_EQ(b.c->GetVitesseLfo(0), c.lfo1);
        EXPECT_FLOAT_EQ(b.c->GetVitesseLfo(1), c.lfo2);
        EXPECT_FLOAT_EQ(b.c->GetProfondeurCible(), c.target);
    }
}

// With the depth at 0 both taps sit in the middle of their ranges: line 1 5.3 ms back (inverted
// by the spline read-out), line 2, fed by line 1's tap, 3.2 ms further (upright again). Both
// channels get the same mix then, plus 0.6 of the input.
TEST(Chorus, TapDelaysAtRestAndDryShare)
{
    for (const float fs : {44100.0f, 96000.0f})
    {
        SCOPED_TRACE(fs);
        Banc b(fs);
        b.Regle(1, 0.0f, 0.0f);
        const size_t depart = static_cast<size_t>(3.0f * fs); // the depth has glided to ~0
        std::vector<float> in(depart + static_cast<size_t>(0.02f * fs), 0.0f);
        in[depart] = 1.0f;
        b.Rend(in);
        EXPECT_NEAR(b.sl[depart], 0.6f, 1e-3f) << "dry share";
        const size_t a = depart + static_cast<size_t>(0.004f * fs);
        const size_t m = depart + static_cast<size_t>(0.007f * fs);
        const size_t z = depart + static_cast<size_t>(0.012f * fs);
        EXPECT_NEAR(Extreme(b.sl, a, m, depart, fs, true), 1.065 * 2 + 3.17, 0.1) << "line 1 tap";
        EXPECT_NEAR(Extreme(b.sl, m, z, depart, fs, false), 1.065 * 2 + 3.17 + 1.685 + 0.7575 * 2, 0.15)
            << "line 2 tap";
        float ecart = 0.0f;
        for (size_t n = depart; n < b.sl.size(); ++n)
            ecart = std::max(ecart, std::fabs(b.sl[n] - b.sr[n]));
        EXPECT_LT(ecart, 1e-4f) << "no modulation, no stereo difference";
    }
    // The input band-pass takes DC out of the taps: only the dry share remains.
    Banc b(44100.0f);
    b.Rend(std::vector<float>(44100, 1.0f));
    EXPECT_NEAR(b.sl.back(), 0.6f, 1e-3f);
    EXPECT_NEAR(b.sr.back(), 0.6f, 1e-3f);
}

// Under full modulation the line 1 tap sweeps within about 3.17..7.43 ms and the line 2 tap adds
// 1.685..4.715 ms; the LFOs cross-weight the taps, so left and right differ, while their sum
// carries no LFO weight: L + R = 2 (t1 + t2) + 1.2 x.
TEST(Chorus, ModulatedTapsStayInRangeAndTheMatrixSpreadsThem)
{
    const float fs = 44100.0f;
    Banc b(fs);
    b.Regle(0, 1.0f, 1.0f); // LFO 1 at 3 Hz, LFO 2 at 0.33 Hz, depth 0.85
    // The longest path is 7.43 + 4.715 = 12.145 ms, so with 25 ms between impulses both taps
    // arrive before the next one. The 120 impulses last 3 s, about nine periods of LFO 1 and one
    // of LFO 2.
    const size_t pas = static_cast<size_t>(0.025f * fs);
    const size_t depart = static_cast<size_t>(1.0f * fs);
    const int impulsions = 120;
    std::vector<float> in(depart + pas * impulsions, 0.0f);
    for (int i = 0; i < impulsions; ++i)
        in[depart + pas * i] = 1.0f;
    b.Rend(in);
    double t1Min = 1e9, t1Max = -1e9;
    float ecart = 0.0f;
    for (int i = 0; i < impulsions; ++i)
    {
        const size_t o = depart + pas * i;
        // The line 1 tap is the deepest trough of the sum channel.
        std::vector<float> somme(b.sl.begin() + o, b.sl.begin() + o + pas);
        for (size_t n = 0; n < somme.size(); ++n)
            somme[n] += b.sr[o + n];
        const double t1 =
            Extreme(somme, static_cast<size_t>(0.0025f * fs), static_cast<size_t>(0.0085f * fs), 0, fs, true);
        t1Min = std::min(t1Min, t1);
        t1Max = std::max(t1Max, t1);
        // Skips the first sample, which carries the dry impulse.
        for (size_t n = o + 1; n < o + pas; ++n)
            ecart = std::max(ecart, std::fabs(b.sl[n] - b.sr[n]));
    }
    EXPECT_GE(t1Min, 3.17 - 0.1);
    EXPECT_LE(t1Max, 7.43 + 0.2);
    EXPECT_GT(t1Max - t1Min, 2.0) << "the tap really sweeps";
    EXPECT_GT(ecart, 1e-2f) << "the LFOs spread the taps between left and right";
}

TEST(Chorus, InPlaceEqualsSeparateBuffersAndOneInputVariantRuns)
{
    // Two benches with equal settings, because a chorus keeps its delay lines and LFO phases
    // between calls: one object could not render the same signal twice from the same state.
    Banc a(48000.0f), b(48000.0f);
    a.Regle(0, 2.0f, 0.7f);
    b.Regle(0, 2.0f, 0.7f);
    std::vector<float> l(4400), r(4400);
    for (size_t n = 0; n < l.size(); ++n)
    {
        l[n] = std::sin(0.05f * static_cast<float>(n));
        r[n] = 0.5f * std::cos(0.013f * static_cast<float>(n));
    }
    std::vector<float> il = l, ir = r, ol(l.size()), orr(l.size());
    for (size_t k = 0; k < l.size(); k += kB)
    {
        a.c->TraitementReplace(&il[k], &ir[k], &il[k], &ir[k], kB);
        b.c->TraitementReplace(&l[k], &r[k], &ol[k], &orr[k], kB);
    }
    EXPECT_EQ(il, ol);
    EXPECT_EQ(ir, orr);

    // One input: the taps are turned upright again, and the dry share is 0.8.
    Banc m(44100.0f);
    m.Regle(1, 0.0f, 0.0f);
    const size_t depart = 3 * 44100;
    std::vector<float> in(depart + 1000, 0.0f), sl(in.size()), sr(in.size());
    in[depart] = 1.0f;
    for (size_t k = 0; k < in.size(); k += kB)
        m.c->Traitement(&in[k], &sl[k], &sr[k], std::min<int64_t>(kB, in.size() - k));
    EXPECT_NEAR(sl[depart], 0.8f, 1e-3f);
    // The expected 3.3 ms is about 146 samples at 44100 Hz, inside the window of 100 to 250. The
    // search is for the maximum here, since this variant returns the tap upright.
    EXPECT_NEAR(Extreme(sl, depart + 100, depart + 250, depart, 44100.0f, false), 0.52 * 1.5 + 2.52, 0.1);
}

TEST(Chorus, ExtremeSettingsStayFiniteAndProcessingAllocatesNothing)
{
    const struct
    {
        int64_t type;
        float rate, depth;
    } cases[] = {{0, 1e6f, 1.0f}, {1, NAN, NAN}, {0, -50.0f, -5.0f}, {1, INFINITY, 1.0f}, {0, 0.0f, 1e30f}};
    Banc b(192000.0f);
    std::vector<float> l(kB), r(kB);
    uint32_t g = 3;
    // Read after the bench and both vectors exist, because building them allocates.
    const int64_t avant = allocations::Total();
    // One flag gathers the results, so no test macro runs inside the loop whose allocations are
    // being counted.
    bool fini = true;
    for (const auto& c : cases)
    {
        b.Regle(c.type, c.rate, c.depth);
        for (int blk = 0; blk < 500; ++blk)
        {
            for (int64_t k = 0; k < kB; ++k)
            {
                // The shift leaves 24 bits, which a float holds exactly; dividing by 2 to the 23rd
                // and subtracting 1 maps them to the range from -1 up to, but not including, 1.
                // The product wraps in 32 bits, as unsigned arithmetic defines.
                l[k] = static_cast<float>((g = g * 1664525u + 1013904223u) >> 8) / 8388608.0f - 1.0f;
                r[k] = 0.5f * l[k];
            }
            b.c->TraitementReplace(l.data(), r.data(), l.data(), r.data(), kB);
            // Feeds the output of the first call back in, with the left buffer serving as input
            // and output at once.
            b.c->Traitement(l.data(), l.data(), r.data(), kB);
            for (int64_t k = 0; k < kB; ++k)
                fini = fini && std::isfinite(l[k]) && std::isfinite(r[k]);
        }
    }
    EXPECT_EQ(allocations::Total(), avant);
    EXPECT_TRUE(fini);
}

TEST(Chorus, InitReportsAFailedAllocationAndFreesWhatItHad)
{
    TableColoree(); // built once, before counting
    const int64_t avant = allocations::Vivantes();
    int64_t echec = 0;
    // Lets one more allocation succeed on each round until Init works, so the final value of echec
    // is the number of allocations Init makes.
    for (;; ++echec)
    {
        auto c = std::make_unique<CChorus>();
        ParamChorus p;
        p.sampleRate = 44100.0f;
        p.table = const_cast<float*>(TableColoree());
        p.tableLength = kTailleSinus;
        // Taken after the chorus object was created, so that only what Init allocates is compared.
        const int64_t base = allocations::Vivantes();
        allocations::EchecApres(echec);
        const long r = c->Init(&p);
        // Must come before the checks and the vectors below, whose own allocations could otherwise
        // be made to fail.
        allocations::EchecApres(-1);
        if (r == 0)
            break;
        EXPECT_EQ(allocations::Vivantes(), base) << "allocation " << echec << " failed";
        // Without its lines the chorus passes the signal.
        std::vector<float> l(kB, 0.25f), rr(kB, -0.25f);
        c->TraitementReplace(l.data(), rr.data(), l.data(), rr.data(), kB);
        EXPECT_EQ(l[0], 0.25f);
        // Ends the loop if Init keeps failing whatever the number of allocations allowed.
        ASSERT_LT(echec, 10);
    }
    EXPECT_EQ(echec, 4) << "two lines and two LFO power tables";
    // The break has already destroyed the chorus whose Init succeeded, so this also covers what
    // the destructor frees.
    EXPECT_EQ(allocations::Vivantes(), avant);
}
