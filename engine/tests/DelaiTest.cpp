// The delay line (read-outs, reads kept inside the line) and the stereo delay (times, limits,
// taps, feedback, echo signs, read-position glide), measured on rendered impulses and ramps.
#include "Allocations.h"
#include "Delai.h"
#include "GestionFifo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int64_t kB = 44;

// At 1000 Hz a delay of k samples is k ms exactly.
constexpr float kFsMs = 1000.0f;
float Ms(int64_t echantillons)
{
    return static_cast<float>(echantillons);
}

ParamDelaiSte Reglage(float ms, float feedback, float mix)
{
    ParamDelaiSte p;
    p.time = ms;
    p.feedback = feedback;
    p.mix = mix;
    p.tempo = 120.0f;
    return p;
}

// A delay at `fs` with its own input and output pair, rendered in engine blocks.
struct Banc
{
    std::unique_ptr<CDelai> d = std::make_unique<CDelai>();
    float fs;
    std::vector<float> l, r, sl, sr;

    explicit Banc(float rate) : fs(rate)
    {
        d->Init(44100);
        d->ChgtFreq(fs);
    }
    void Regle(ParamDelaiSte p) { d->Parametrage(&p, CDelai::kCodeReglage); }

    // Renders the inputs (left = right unless `droite` is given) block by block, in place.
    void Rend(const std::vector<float>& entree, const std::vector<float>* droite = nullptr)
    {
        l = entree;
        r = droite != nullptr ? *droite : entree;
        sl.assign(l.size(), 0.0f);
        sr.assign(l.size(), 0.0f);
        for (size_t k = 0; k < l.size(); k += kB)
        {
            const int64_t n = std::min<int64_t>(kB, static_cast<int64_t>(l.size() - k));
            d->TraitementStereo(&l[k], &r[k], &sl[k], &sr[k], n);
        }
    }
    int64_t Echantillons(float ms) const { return static_cast<int64_t>(std::lround(ms * fs / 1000.0f)); }
};

std::vector<float> Impulsion(size_t taille, size_t ou)
{
    std::vector<float> v(taille, 0.0f);
    v[ou] = 1.0f;
    return v;
}

// Centre of |y| and sum of y in [debut, fin).
struct Echo
{
    double centre = 0.0;
    double somme = 0.0;
};
Echo Mesure(const std::vector<float>& y, int64_t debut, int64_t fin)
{
    double m = 0.0, a = 0.0, s = 0.0;
    for (int64_t n = std::max<int64_t>(debut, 0); n < std::min<int64_t>(fin, static_cast<int64_t>(y.size()));
         ++n)
    {
        m += static_cast<double>(n) * std::fabs(y[static_cast<size_t>(n)]);
        a += std::fabs(y[static_cast<size_t>(n)]);
        s += y[static_cast<size_t>(n)];
    }
    return {a > 0.0 ? m / a : -1.0, s};
}

bool Fini(const std::vector<float>& v)
{
    for (float x : v)
        if (!std::isfinite(x))
            return false;
    return true;
}
} // namespace

// ---------------------------------------------------------------- delay line

TEST(GestionFifo, ReadOutsAtAWholeNumberOfSamples)
{
    CGestionFifo l;
    ASSERT_EQ(l.Init(kFsMs, 100.0f), 0);
    EXPECT_EQ(l.GetCapacite(), 9600);
    EXPECT_EQ(l.GetMode(), CGestionFifo::kLectureSpline);
    for (int k = 1; k <= 100; ++k)
        l.EntreeFifo(static_cast<float>(k)); // newest is 100
    const struct
    {
        const char* what;
        float got;
        float expected;
    } cases[] = {
        {"truncate, 0 back", l.SortieFifoTronc(0.0f), 100.0f},
        {"truncate, 10 back", l.SortieFifoTronc(Ms(10)), 90.0f},
        {"linear, 10 back", l.SortieFifoLineaire(Ms(10)), 90.0f},
        {"linear, 10.25 back", l.SortieFifoLineaire(10.25f), 89.75f},
        {"FIR is the linear read-out", l.SortieFifoFIR(10.25f), 89.75f},
        {"spline is minus the mean of two samples", l.SortieFifoSpline(Ms(10)), -(90.0f + 89.0f) / 2.0f},
        // On a ramp the inverted spline reads half a sample further back than its position.
        {"spline on a ramp, 10.25 back", l.SortieFifoSpline(10.25f), -(90.0f - 0.75f)},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.got, c.expected) << c.what;
}

TEST(GestionFifo, ModeFollowsCode2AndAllPassKeepsItsState)
{
    CGestionFifo l;
    ASSERT_EQ(l.Init(kFsMs, 10.0f), 0);
    for (int k = 0; k < 5000; ++k) // wraps the line several times
        l.EntreeFifo(1.0f);
    const struct
    {
        int64_t mode;
        float expected;
    } cases[] = {{CGestionFifo::kLectureTronc, 1.0f},
                 {CGestionFifo::kLectureSpline, -1.0f},
                 {CGestionFifo::kLectureLineaire, 1.0f},
                 {3, 1.0f}, // any other mode reads linearly
                 {99, 1.0f}};
    for (const auto& c : cases)
    {
        ParamGestionFifo p;
        p.mode = c.mode;
        l.Parametrage(&p, CGestionFifo::kCodeMode);
        EXPECT_EQ(l.GetMode(), c.mode);
        EXPECT_FLOAT_EQ(l.SortieFifo(2.5f), c.expected) << c.mode;
    }
    // All-pass at f = 0.5 on ones: y = (1 - y') * 0.5 + 1 settles at 1.
    ParamGestionFifo p;
    p.mode = CGestionFifo::kLecturePasseTout;
    l.Parametrage(&p, CGestionFifo::kCodeMode);
    EXPECT_FLOAT_EQ(l.SortieFifo(2.5f), 1.5f);
    EXPECT_FLOAT_EQ(l.SortieFifo(2.5f), 0.75f);
    for (int k = 0; k < 60; ++k)
        l.SortieFifo(2.5f);
    EXPECT_NEAR(l.SortieFifo(2.5f), 1.0f, 1e-6f);
    l.Parametrage(&p, 7); // other codes change nothing
    EXPECT_EQ(l.GetMode(), CGestionFifo::kLecturePasseTout);
    l.ReInitFifo();
    p.mode = CGestionFifo::kLectureTronc;
    l.Parametrage(&p, CGestionFifo::kCodeMode);
    EXPECT_EQ(l.SortieFifo(1.0f), 0.0f) << "ReInitFifo zeroes the line";
}

// Whatever the write position and however far back a read asks, every read-out uses only the
// N newest samples: a ramp tells which samples were read.
TEST(GestionFifo, ReadsUseOnlyTheNewestSamplesOfTheLine)
{
    CGestionFifo l;
    ASSERT_EQ(l.Init(kFsMs, 1.0f), 0); // N = 96
    const int64_t n = l.GetCapacite();
    ASSERT_EQ(n, 96);
    int64_t ecrits = 0;
    for (const int64_t total : {1, 2, 3, 95, 96, 97, 191, 192, 193, 250, 383, 384, 385})
    {
        while (ecrits < total)
            l.EntreeFifo(static_cast<float>(++ecrits)); // newest = ecrits
        const float neuf = static_cast<float>(ecrits);
        // Held three samples short of the line: k = N - 3 at most.
        const float k = static_cast<float>(n - 3);
        for (const float ms : {Ms(n - 3), Ms(n - 2), Ms(n), 1e6f, INFINITY})
        {
            SCOPED_TRACE(::testing::Message() << "written " << total << ", read " << ms << " ms back");
            const float tronc = l.SortieFifoTronc(ms);
            const float spline = l.SortieFifoSpline(ms);
            if (total >= n)
            {
                EXPECT_EQ(tronc, neuf - k);
                EXPECT_EQ(spline, -(2.0f * neuf - 2.0f * k - 1.0f) / 2.0f);
            }
            else
            {
                // Fewer than N written: what is that far back is still the cleared line.
                EXPECT_GE(tronc, 0.0f);
                EXPECT_LE(tronc, neuf);
            }
        }
        EXPECT_EQ(l.SortieFifoLineaire(-5.0f), neuf) << "a negative delay reads the newest sample";
        EXPECT_EQ(l.SortieFifoTronc(NAN), neuf);
    }
}

TEST(GestionFifo, InitReportsAFailedAllocationAndBadArguments)
{
    const int64_t avant = allocations::Vivantes();
    {
        CGestionFifo l;
        allocations::EchecApres(0);
        EXPECT_EQ(l.Init(48000.0f, 1000.0f), 1) << "the line could not be allocated";
        allocations::EchecApres(-1);
        EXPECT_FALSE(l.Pret());
        // A line without a buffer reads silence and ignores writes.
        l.EntreeFifo(1.0f);
        EXPECT_EQ(l.SortieFifo(1.0f), 0.0f);
        EXPECT_EQ(l.SortieFifoPasseTout(1.0f), 0.0f);
        EXPECT_EQ(l.Init(0.0f, 1000.0f), 1);
        EXPECT_EQ(l.Init(48000.0f, 0.0f), 1);
        EXPECT_EQ(l.Init(48000.0f, NAN), 1);
        EXPECT_EQ(l.Init(48000.0f, 1e12f), 1);
        EXPECT_EQ(l.Init(48000.0f, 1000.0f), 0);
        EXPECT_EQ(l.GetCapacite(), 96000);
        l.Fin();
        l.Fin();
        EXPECT_EQ(l.AllocationFifo(), 0) << "allocates again after Fin";
        EXPECT_TRUE(l.Pret());
    }
    EXPECT_EQ(allocations::Vivantes(), avant);
}

// ---------------------------------------------------------------- stereo delay

TEST(Delai, TempoSyncedTimes)
{
    const struct
    {
        const char* what;
        int64_t division;
        float tempo;
        float fs;
        float expectedMs;
    } cases[] = {
        {"1/4 beat at 120", 4, 120.0f, 44100.0f, 125.0f},
        {"1 beat at 120", 1, 120.0f, 44100.0f, 500.0f},
        {"2 beats at 120", -2, 120.0f, 44100.0f, 1000.0f},
        {"1/8 beat at 120", 8, 120.0f, 48000.0f, 62.5f},
        {"9 beats at 60, held at 5001 ms below 48 kHz", -9, 60.0f, 44100.0f, 5001.0f},
        {"9 beats at 60 at 48 kHz", -9, 60.0f, 48000.0f, 9000.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Banc b(c.fs);
        ParamDelaiSte p = Reglage(333.0f, 0.0f, 1.0f);
        p.tempoSync = 1;
        p.division = c.division;
        p.tempo = c.tempo;
        b.Regle(p);
        EXPECT_FLOAT_EQ(b.d->GetTempsDemande(), c.expectedMs);
        // The read position glides there from 0; then an impulse comes back after the time.
        const size_t depart = static_cast<size_t>(2.0f * c.fs);
        const int64_t attendu = b.Echantillons(c.expectedMs);
        b.Rend(Impulsion(depart + static_cast<size_t>(attendu) + 200, depart));
        const Echo e = Mesure(b.sl, static_cast<int64_t>(depart) + attendu - 20,
                              static_cast<int64_t>(depart) + attendu + 20);
        EXPECT_NEAR((e.centre - static_cast<double>(depart)) * 1000.0 / c.fs, c.expectedMs, 0.1);
    }
    // Sync off, or a tempo of 0, leaves the time in ms.
    Banc b(44100.0f);
    ParamDelaiSte p = Reglage(333.0f, 0.0f, 1.0f);
    p.division = 4;
    b.Regle(p);
    EXPECT_FLOAT_EQ(b.d->GetTempsDemande(), 333.0f);
    p.tempoSync = 1;
    p.tempo = 0.0f;
    b.Regle(p);
    EXPECT_FLOAT_EQ(b.d->GetTempsDemande(), 333.0f);
}

// The longest time: 5001 ms below 48 kHz; from 48 kHz on what the line holds at the rate, less
// the three samples the spline needs, so even the longest read stays inside the line (the ASan
// build checks the reads).
TEST(Delai, LongestTimeAtEachRate)
{
    const struct
    {
        float fs;
        float expectedMs;
    } cases[] = {
        {22050.0f, 5001.0f},           {44100.0f, 5001.0f},           {47999.0f, 5001.0f},
        {48000.0f, 480093.0f / 48.0f}, {96000.0f, 480093.0f / 96.0f}, {192000.0f, 480093.0f / 192.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fs);
        Banc b(c.fs);
        b.Regle(Reglage(1e9f, 0.0f, 1.0f));
        EXPECT_FLOAT_EQ(b.d->GetTempsDemande(), c.expectedMs);
        if (c.fs < 48000.0f)
            continue;
        // At the limit the echo comes back as the line is about to overwrite it.
        const int64_t attendu = b.Echantillons(c.expectedMs);
        const size_t depart = static_cast<size_t>(0.5f * c.fs);
        b.Rend(Impulsion(depart + static_cast<size_t>(attendu) + 100, depart));
        EXPECT_TRUE(Fini(b.sl));
        const Echo e = Mesure(b.sl, static_cast<int64_t>(depart) + attendu - 20,
                              static_cast<int64_t>(depart) + attendu + 20);
        EXPECT_NEAR(e.somme, -1.0, 1e-4) << "the whole echo, nothing lost to the line's end";
        EXPECT_NEAR((e.centre - static_cast<double>(depart)) * 1000.0 / c.fs, c.expectedMs, 0.1);
    }
}

TEST(Delai, RightTapReadsAtHalfTheTime)
{
    Banc b(44100.0f);
    b.Regle(Reglage(200.0f, 0.0f, 1.0f));
    const size_t depart = 44100;
    b.Rend(Impulsion(depart + 44100, depart));
    const int64_t t = b.Echantillons(200.0f);
    const Echo gauche =
        Mesure(b.sl, static_cast<int64_t>(depart) + t - 20, static_cast<int64_t>(depart) + t + 20);
    const Echo droite =
        Mesure(b.sr, static_cast<int64_t>(depart) + t / 2 - 20, static_cast<int64_t>(depart) + t / 2 + 20);
    EXPECT_NEAR((gauche.centre - depart) / 44.1, 200.0, 0.1);
    EXPECT_NEAR((droite.centre - depart) / 44.1, 100.0, 0.1);
    EXPECT_NEAR(gauche.somme, -1.0, 1e-5);
    EXPECT_NEAR(droite.somme, -1.0, 1e-5);
    EXPECT_NEAR(Mesure(b.sr, depart + t - 20, depart + t + 20).somme, 0.0, 1e-6)
        << "the right tap does not feed back, and the left tap's echo does not reach the right";
}

// Echo k carries feedback^(k-1) with the sign (-1)^k: the spline read-out inverts at each pass,
// so the first echo is inverted against the dry signal. Feedback is held at 0.99.
TEST(Delai, EchoSignsAndFeedbackCap)
{
    const struct
    {
        float feedback;
        float expected;
    } cases[] = {{0.5f, 0.5f}, {0.9f, 0.9f}, {0.99f, 0.99f}, {1.0f, 0.99f}, {3.0f, 0.99f}, {-2.0f, -0.99f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.feedback);
        Banc b(44100.0f);
        b.Regle(Reglage(50.0f, c.feedback, 1.0f));
        EXPECT_FLOAT_EQ(b.d->GetFeedbackCible(), c.expected);
        const size_t depart = 44100;
        const int64_t t = b.Echantillons(50.0f);
        b.Rend(Impulsion(depart + 5 * static_cast<size_t>(t) + 100, depart));
        double attendu = -1.0;
        for (int k = 1; k <= 5; ++k)
        {
            const int64_t centre = static_cast<int64_t>(depart) + k * t;
            const Echo e = Mesure(b.sl, centre - 20, centre + 20);
            EXPECT_NEAR(e.somme, attendu, 1e-4) << "echo " << k;
            attendu *= -static_cast<double>(c.expected);
        }
    }
}

TEST(Delai, MixIsEqualPowerBetweenDryAndWet)
{
    const struct
    {
        float mix;
        float dry, wet;
    } cases[] = {{0.0f, 1.0f, 0.0f},  {0.5f, std::sqrt(0.5f), std::sqrt(0.5f)},
                 {1.0f, 0.0f, 1.0f},  {1.5f, 0.0f, 1.0f},
                 {-1.0f, 1.0f, 0.0f}, {NAN, 1.0f, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mix);
        Banc b(44100.0f);
        b.Regle(Reglage(20.0f, 0.5f, c.mix));
        const size_t depart = 22050;
        b.Rend(Impulsion(depart + 2000, depart));
        EXPECT_FLOAT_EQ(b.sl[depart], c.dry);
        EXPECT_FLOAT_EQ(b.sr[depart], c.dry);
        const int64_t t = b.Echantillons(20.0f);
        EXPECT_NEAR(Mesure(b.sl, depart + t - 10, depart + t + 10).somme, -c.wet, 1e-5);
        EXPECT_NEAR(Mesure(b.sr, depart + t / 2 - 10, depart + t / 2 + 10).somme, -c.wet, 1e-5);
    }
    // Mix 0 passes the input exactly while the line keeps running.
    Banc b(44100.0f);
    b.Regle(Reglage(20.0f, 0.5f, 0.0f));
    std::vector<float> bruit(5000);
    uint32_t g = 1;
    for (float& x : bruit)
        x = static_cast<float>((g = g * 1664525u + 1013904223u) >> 8) / 16777216.0f - 0.5f;
    b.Rend(bruit);
    EXPECT_EQ(b.sl, bruit);
    EXPECT_EQ(b.sr, bruit);
}

// A new time plays one block from the B taps (close to the input here), then the read position
// glides from the old time to the new one by 0.0005 of the distance per sample. On a ramp the
// output tells the read position sample by sample.
TEST(Delai, ReadPositionGlidesToANewTime)
{
    Banc b(44100.0f);
    const double pente = 1e-5;
    const double t0 = 100.0, t1 = 150.0; // ms
    b.Regle(Reglage(static_cast<float>(t0), 0.0f, 1.0f));
    const size_t changement = 500 * kB; // the change lands on a block boundary
    const size_t total = changement + 20000;
    std::vector<float> rampe(total);
    for (size_t n = 0; n < total; ++n)
        rampe[n] = static_cast<float>(pente * static_cast<double>(n));
    b.l = rampe;
    b.r = rampe;
    b.sl.assign(total, 0.0f);
    b.sr.assign(total, 0.0f);
    auto rend = [&](size_t debut, size_t fin)
    {
        for (size_t k = debut; k < fin; k += kB)
            b.d->TraitementStereo(&b.l[k], &b.r[k], &b.sl[k], &b.sr[k], std::min<int64_t>(kB, fin - k));
    };
    auto lectureMs = [&](const std::vector<float>& y, size_t n)
    {
        // out[n] = -ramp(n - 1.5 - d): the newest sample is the previous one, and the inverted
        // spline reads half a sample behind its position.
        return (static_cast<double>(n) - 1.5 + static_cast<double>(y[n]) / pente) / 44.1;
    };
    // The first glide, from 0 at construction, has settled by the change.
    rend(0, changement);
    EXPECT_NEAR(lectureMs(b.sl, changement - 1), t0, 0.01);
    EXPECT_NEAR(lectureMs(b.sr, changement - 1), 0.5 * t0, 0.01);
    b.Regle(Reglage(static_cast<float>(t1), 0.0f, 1.0f));
    rend(changement, total);
    for (size_t n = changement; n < changement + kB; ++n)
        EXPECT_LT(lectureMs(b.sl, n), 10.0) << "the B taps read close to the input, sample " << n;
    const size_t debut = changement + kB;
    for (const size_t apres : {size_t{1}, size_t{500}, size_t{2000}, size_t{6000}, size_t{15000}})
    {
        const size_t n = debut + apres - 1;
        // After `apres` glide steps from wherever the A taps stood.
        const double attendu = t1 + (lectureMs(b.sl, debut - kB - 1) - t1) * std::pow(0.9995, apres);
        EXPECT_NEAR(lectureMs(b.sl, n), attendu, 0.05) << apres << " samples after the crossfade";
        EXPECT_NEAR(lectureMs(b.sr, n), 0.5 * attendu, 0.05) << "right tap, " << apres;
    }
}

TEST(Delai, ExtremeSettingsStayFiniteAndProcessingAllocatesNothing)
{
    const ParamDelaiSte cases[] = {
        Reglage(NAN, NAN, NAN),     Reglage(INFINITY, 1e30f, 1.0f), Reglage(-5.0f, -5.0f, 0.5f),
        Reglage(0.0f, 0.99f, 1.0f), Reglage(5000.0f, 1.0f, 1.0f),   Reglage(0.2f, 1.0f, 0.3f),
    };
    Banc b(96000.0f);
    CDelai mono; // a second delay: fed from its own input, not from the first one's output
    ASSERT_EQ(mono.Init(96000), 0);
    std::vector<float> l(kB), r(kB), m(kB), ml(kB), mr(kB);
    uint32_t g = 7;
    const int64_t avant = allocations::Total();
    bool fini = true;
    for (const auto& c : cases)
    {
        for (const int64_t division : {int64_t{0}, int64_t{4}, int64_t{-9}})
        {
            ParamDelaiSte p = c;
            p.tempoSync = 1;
            p.division = division;
            for (const float tempo : {120.0f, -60.0f, NAN})
            {
                p.tempo = tempo;
                b.d->Parametrage(&p, CDelai::kCodeReglage);
                for (int blk = 0; blk < 200; ++blk)
                {
                    for (int64_t k = 0; k < kB; ++k)
                    {
                        l[k] = static_cast<float>((g = g * 1664525u + 1013904223u) >> 8) / 8388608.0f - 1.0f;
                        r[k] = -l[k];
                        m[k] = 0.5f * l[k];
                    }
                    b.d->TraitementStereo(l.data(), r.data(), l.data(), r.data(), kB);
                    mono.Parametrage(&p, CDelai::kCodeReglage);
                    mono.TraitementMono(m.data(), ml.data(), mr.data(), kB);
                    for (int64_t k = 0; k < kB; ++k)
                        fini = fini && std::isfinite(l[k]) && std::isfinite(r[k]) && std::fabs(l[k]) < 1e4f &&
                               std::isfinite(ml[k]) && std::isfinite(mr[k]) && std::fabs(ml[k]) < 1e4f;
                }
                EXPECT_GE(b.d->GetTempsDemande(), 0.0f);
                EXPECT_LE(b.d->GetTempsDemande(), b.d->GetTempsMax());
            }
        }
    }
    EXPECT_EQ(allocations::Total(), avant);
    EXPECT_TRUE(fini);
}

TEST(Delai, MonoVariantFeedsTheInputAndUsesItAsDry)
{
    Banc b(44100.0f);
    b.Regle(Reglage(20.0f, 0.5f, 0.5f));
    const size_t depart = 22050;
    std::vector<float> in = Impulsion(depart + 3000, depart);
    std::vector<float> sl(in.size()), sr(in.size());
    for (size_t k = 0; k < in.size(); k += kB)
        b.d->TraitementMono(&in[k], &sl[k], &sr[k], std::min<int64_t>(kB, in.size() - k));
    const int64_t t = b.Echantillons(20.0f);
    const float g = std::sqrt(0.5f);
    EXPECT_FLOAT_EQ(sl[depart], g);
    EXPECT_FLOAT_EQ(sr[depart], g);
    // The whole input enters the line, not half of a sum.
    EXPECT_NEAR(Mesure(sl, depart + t - 10, depart + t + 10).somme, -g, 1e-5);
    EXPECT_NEAR(Mesure(sl, depart + 2 * t - 10, depart + 2 * t + 10).somme, 0.5 * g, 1e-5);
    EXPECT_NEAR(Mesure(sr, depart + t / 2 - 10, depart + t / 2 + 10).somme, -g, 1e-5);
}

TEST(Delai, InitReportsAFailedAllocationAndReInitClearsTheLine)
{
    const int64_t avant = allocations::Vivantes();
    {
        auto d = std::make_unique<CDelai>();
        allocations::EchecApres(0);
        EXPECT_EQ(d->Init(44100), 1);
        allocations::EchecApres(-1);
        // Without its line the delay passes the signal.
        std::vector<float> l(kB, 0.25f), r(kB, -0.25f);
        d->TraitementStereo(l.data(), r.data(), l.data(), r.data(), kB);
        EXPECT_EQ(l[0], 0.25f);
        EXPECT_EQ(d->Init(0), 1);
        ASSERT_EQ(d->Init(44100), 0);

        // Feedback 1 (held at 0.99) rings on; ReInitDelai silences it at once.
        ParamDelaiSte p = Reglage(10.0f, 1.0f, 1.0f);
        d->Parametrage(&p, CDelai::kCodeReglage);
        std::vector<float> bloc(kB, 0.0f), sl(kB), sr(kB);
        bloc[0] = 1.0f;
        for (int i = 0; i < 100; ++i)
        {
            d->TraitementStereo(bloc.data(), bloc.data(), sl.data(), sr.data(), kB);
            bloc[0] = 0.0f;
        }
        float energie = 0.0f;
        for (int i = 0; i < 20; ++i)
        {
            d->TraitementStereo(bloc.data(), bloc.data(), sl.data(), sr.data(), kB);
            for (float x : sl)
                energie += x * x;
        }
        EXPECT_GT(energie, 0.0f);
        d->ReInitDelai();
        for (int i = 0; i < 20; ++i)
        {
            d->TraitementStereo(bloc.data(), bloc.data(), sl.data(), sr.data(), kB);
            for (float x : sl)
                EXPECT_EQ(x, 0.0f);
        }
        d->Fin();
        d->Fin();
    }
    EXPECT_EQ(allocations::Vivantes(), avant);
}
