// The ring modulator: carrier frequency and sweep, transparency at mix 0, envelope times, the
// base-rate re-sampling operations and their 66-tap filter, measured on rendered audio.
#include "Allocations.h"
#include "RingMod.h"
#include "RingModFiltre.h"
#include "TablesMoteur.h"
#include "Vecteur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <complex>
#include <memory>
#include <vector>

namespace
{
constexpr int64_t kB = 44;

const float* TableColoree()
{
    static std::vector<float> t = []
    {
        std::vector<float> v(kTailleSinus + 1);
        RemplitSinusColore(v.data());
        return v;
    }();
    return t.data();
}

struct Banc
{
    std::unique_ptr<CRingMod> r = std::make_unique<CRingMod>();
    ParamRingMod p;
    float fs;
    std::vector<float> g = std::vector<float>(2 * kB), d = std::vector<float>(2 * kB);

    explicit Banc(float rate) : fs(rate)
    {
        p.sampleRate = 44100.0f;
        p.blockLength = kB;
        p.carrierTable = const_cast<float*>(TableColoree());
        p.tableLength = kTailleSinus;
        EXPECT_EQ(r->Init(&p), 0);
        r->ChgtFreq(fs);
    }
    void Regle(float frequency, float mix, float attack, float decay, float depth)
    {
        p.frequency = frequency;
        p.mix = mix;
        p.attack = attack;
        p.decay = decay;
        p.depth = depth;
        r->Parametrage(&p, CRingMod::kCodeReglage);
    }
    // One engine block of the doubled-rate pair filled with `v`; leaves the products in g, d.
    void Bloc(float v = 1.0f)
    {
        std::fill(g.begin(), g.end(), v);
        std::fill(d.begin(), d.end(), v);
        r->TraitementSurech(g.data(), d.data(), nullptr, nullptr, kB);
    }
    // The carrier over `blocs` blocks (the product with a constant 1).
    std::vector<float> Porteuse(int blocs)
    {
        std::vector<float> v;
        for (int i = 0; i < blocs; ++i)
        {
            Bloc();
            v.insert(v.end(), g.begin(), g.end());
        }
        return v;
    }
};

// Frequency of a signal at rate `fs` from upward crossings of its mean, with hysteresis.
double Frequence(const std::vector<float>& v, double fs)
{
    double moyenne = 0.0, haut = -1e9, bas = 1e9;
    for (float x : v)
    {
        moyenne += x;
        haut = std::max<double>(haut, x);
        bas = std::min<double>(bas, x);
    }
    moyenne /= static_cast<double>(v.size());
    const double seuil = 0.1 * (haut - bas);
    bool dessous = false;
    int64_t premiere = -1, derniere = -1, n = 0;
    for (size_t i = 0; i < v.size(); ++i)
    {
        if (v[i] < moyenne - seuil)
            dessous = true;
        else if (dessous && v[i] > moyenne + seuil)
        {
            dessous = false;
            if (premiere < 0)
                premiere = static_cast<int64_t>(i);
            else
                ++n;
            derniere = static_cast<int64_t>(i);
        }
    }
    return n > 0 ? static_cast<double>(n) * fs / static_cast<double>(derniere - premiere) : 0.0;
}
} // namespace

// The carrier runs at half the ring frequency (the base frequency), up to 12 kHz at the top of
// the sweep; the loop at twice the rate advances the phase by the base rate.
TEST(RingMod, CarrierRunsAtHalfTheRingFrequency)
{
    const struct
    {
        const char* what;
        float fs;
        float frequency, attack, depth;
        double expectedHz;
    } cases[] = {
        {"200 Hz", 44100.0f, 200.0f, 0.0f, 0.0f, 100.0},
        {"1 kHz", 44100.0f, 1000.0f, 0.0f, 0.0f, 500.0},
        {"4 kHz at 96 kHz", 96000.0f, 4000.0f, 0.0f, 0.0f, 2000.0},
        {"top of the sweep, held at 12 kHz", 44100.0f, 6000.0f, 0.0f, 1.0f, 12000.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Banc b(c.fs);
        b.Regle(c.frequency, 1.0f, c.attack, 500.0f, c.depth);
        b.r->Parametrage(&b.p, CRingMod::kCodeDeclenche);
        b.Porteuse(300); // the carrier glides from 880 Hz at construction
        const std::vector<float> v = b.Porteuse(400);
        EXPECT_NEAR(Frequence(v, 2.0 * c.fs), c.expectedHz, 0.005 * c.expectedHz);
    }
}

TEST(RingMod, SweepFactorIsTheFirstPowerOfTwoAboveTheTop)
{
    const struct
    {
        float frequency;
        float base, q;
    } cases[] = {
        {6000.0f, 3000.0f, 8.0f}, // 4 * 3000 = 12000 is not above
        {0.05f, 0.025f, 524288.0f}, {100.0f, 50.0f, 256.0f}, {24000.0f, 12000.0f, 2.0f},
        {30000.0f, 15000.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, // no sweep: the search must not run on
        {-10.0f, 0.0f, 1.0f},       {NAN, 0.0f, 1.0f},       {1e-30f, 5e-31f, std::ldexp(1.0f, 115)},
    };
    for (const auto& c : cases)
    {
        Banc b(44100.0f);
        EXPECT_EQ(b.r->GetFacteurBalayage(), 16.0f) << "after Init";
        b.Regle(c.frequency, 1.0f, 0.0f, 0.0f, 1.0f);
        EXPECT_FLOAT_EQ(b.r->GetFrequenceBase(), c.base) << c.frequency;
        EXPECT_FLOAT_EQ(b.r->GetFacteurBalayage(), c.q) << c.frequency;
        b.r->Parametrage(&b.p, CRingMod::kCodeDeclenche);
        b.Bloc();
        EXPECT_LE(b.r->GetFrequence(), 12000.0f);
        EXPECT_GE(b.r->GetFrequence(), 0.0f);
    }
}

// At mix 0, once the carrier mix has settled, the ring bus passes unchanged; at mix 1 it does
// not.
TEST(RingMod, MixZeroIsTransparent)
{
    for (const float fs : {44100.0f, 192000.0f})
    {
        SCOPED_TRACE(fs);
        Banc b(fs);
        b.Regle(440.0f, 0.0f, 5.0f, 100.0f, 0.7f);
        b.r->Parametrage(&b.p, CRingMod::kCodeDeclenche);
        for (int i = 0; i < 400; ++i)
            b.Bloc(0.5f);
        EXPECT_EQ(b.r->GetMix(), 0.0f);
        float ecart = 0.0f;
        for (int i = 0; i < 50; ++i)
        {
            std::vector<float> in(2 * kB);
            for (int64_t j = 0; j < 2 * kB; ++j)
                in[j] = std::sin(0.01f * static_cast<float>(i * 2 * kB + j));
            b.g = in;
            b.d = in;
            b.r->TraitementSurech(b.g.data(), b.d.data(), nullptr, nullptr, kB);
            for (int64_t j = 0; j < 2 * kB; ++j)
                ecart = std::max({ecart, std::fabs(b.g[j] - in[j]), std::fabs(b.d[j] - in[j])});
        }
        EXPECT_LT(ecart, 1e-5f);

        b.Regle(440.0f, 1.0f, 5.0f, 100.0f, 0.7f);
        for (int i = 0; i < 400; ++i)
            b.Bloc();
        const std::vector<float> v = b.Porteuse(50);
        const auto [bas, haut] = std::minmax_element(v.begin(), v.end());
        // Full ring modulation: 1.96 tanh(0.5 sin + 0.3) + 0.02 swings about -0.37..1.32.
        EXPECT_NEAR(*bas, 1.96f * std::tanh(-0.2f) + 0.02f, 0.03f);
        EXPECT_NEAR(*haut, 1.96f * std::tanh(0.8f) + 0.02f, 0.03f);
    }
}

// The carrier's shape is computed without libm calls: over the phases a block reaches, and at
// phases past the fast range or not finite, it is libm's tanh(0.5 sin + 0.3) within float
// rounding, and every lane width makes the same bits.
TEST(RingMod, CarrierShapeIsLibmWithinRounding)
{
    constexpr float kArrondi = 1.2e-7f; // two float steps at the shape's largest values
    std::vector<float> phi;
    for (int64_t k = 0; k < 200000; ++k) // -2 pi .. about 1000 rad
        phi.push_back(-6.2831855f + 0.005f * static_cast<float>(k));
    for (const float bord : {0.0f, -0.0f, 1.5707964f, -3.1415927f, 1048575.9f, 1048576.0f, -1048576.0f, 3.0e7f,
                             1e30f, INFINITY, -INFINITY, NAN})
        phi.push_back(bord);
    const int avant = LargeurVecteursImposee();
    std::vector<float> premiere;
    for (const int largeur : {1, 4, 0})
    {
        SCOPED_TRACE(largeur);
        LargeurVecteursImposee() = largeur;
        std::vector<float> forme(phi.size());
        CRingMod::Formes(phi.data(), forme.data(), static_cast<int64_t>(phi.size()));
        float ecart = 0.0f;
        for (size_t j = 0; j < phi.size(); ++j)
        {
            const float libm = static_cast<float>(std::tanh(static_cast<double>(0.5f * std::sin(phi[j]) + 0.3f)));
            if (std::isnan(libm))
                EXPECT_TRUE(std::isnan(forme[j])) << phi[j];
            else
                ecart = std::max(ecart, std::fabs(forme[j] - libm));
        }
        EXPECT_LE(ecart, kArrondi);
        if (premiere.empty())
            premiere = forme;
        else
            EXPECT_EQ(std::memcmp(premiere.data(), forme.data(), forme.size() * sizeof(float)), 0);
    }
    LargeurVecteursImposee() = avant;
}

// The envelope moves once per block with block coefficients: the attack time constant and the
// decay slope (0.03125 of level per decay time, for times well above a block) are the
// milliseconds set, at any rate; the release has a 10 ms time constant.
TEST(RingMod, EnvelopeTimesAreTheTimesSet)
{
    const struct
    {
        float fs;
        float attack, decay;
    } cases[] = {{44100.0f, 10.0f, 10.0f},
                 {44100.0f, 100.0f, 50.0f},
                 {96000.0f, 10.0f, 10.0f},
                 {48000.0f, 250.0f, 5.0f},
                 {22050.0f, 30.0f, 20.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.fs << " Hz, attack " << c.attack << ", decay " << c.decay);
        Banc b(c.fs);
        b.Regle(100.0f, 1.0f, c.attack, c.decay, 1.0f);
        b.r->Parametrage(&b.p, CRingMod::kCodeDeclenche);
        const double msParBloc = 1000.0 * kB / c.fs;
        // Attack: the level rises towards 1.1 and passes 1.1 (1 - 1/e) after one time constant.
        int blocs = 0;
        while (b.r->GetNiveau() < 1.1f * (1.0f - std::exp(-1.0f)) && blocs < 100000)
        {
            b.Bloc();
            ++blocs;
        }
        EXPECT_NEAR(blocs * msParBloc, c.attack, msParBloc + 0.02 * c.attack) << "attack";
        while (b.r->GetNiveau() <= 0.99f && blocs < 100000)
        {
            b.Bloc();
            ++blocs;
        }
        b.Bloc(); // the phase turns to decay after the block that passed 0.99
        // Decay: linear, a one-pole block coefficient for the decay time scaled by 0.03125,
        // plus a fixed 0.00005 per block.
        const float depuis = b.r->GetNiveau();
        int decay = 0;
        while (b.r->GetNiveau() > depuis - 0.25f && decay < 100000)
        {
            b.Bloc();
            ++decay;
        }
        const double parBloc = 0.03125 * (1.0 - std::exp(-msParBloc / c.decay)) + 0.00005;
        const double attendu = 0.25 / parBloc * msParBloc;
        EXPECT_NEAR(decay * msParBloc, attendu, msParBloc + 0.01 * attendu) << "decay";
        while (b.r->GetNiveau() > 0.01f && decay < 1000000)
        {
            b.Bloc();
            ++decay;
        }
        for (int i = 0; i < 100; ++i)
            b.Bloc();
        EXPECT_EQ(b.r->GetNiveau(), 0.01f) << "held at 0.01 while the note is held";
        // Release: a 10 ms time constant.
        b.r->Parametrage(&b.p, CRingMod::kCodeRelache);
        const float l0 = b.r->GetNiveau();
        int rel = 0;
        while (b.r->GetNiveau() > l0 * std::exp(-1.0f) && rel < 100000)
        {
            b.Bloc();
            ++rel;
        }
        EXPECT_NEAR(rel * msParBloc, 10.0, msParBloc + 0.2) << "release";
        for (int i = 0; i < 2000; ++i)
            b.Bloc();
        EXPECT_EQ(b.r->GetNiveau(), 0.0f);
    }
}

TEST(RingMod, EnvelopeEdges)
{
    {
        // Attack 0: the first block jumps to 1 and already takes one decay step; decay 0 is
        // taken as 0.01 ms, the steepest slope.
        Banc b(44100.0f);
        b.Regle(100.0f, 1.0f, 0.0f, 0.0f, 1.0f);
        b.r->Parametrage(&b.p, CRingMod::kCodeDeclenche);
        b.Bloc();
        EXPECT_FLOAT_EQ(b.r->GetNiveau(), 1.0f - (0.03125f + 0.00005f));
        b.Bloc();
        EXPECT_FLOAT_EQ(b.r->GetNiveau(), 1.0f - 2.0f * (0.03125f + 0.00005f));
        // Code 35 while running changes nothing; after 36 the next 35 starts from the level reached.
        b.r->Parametrage(&b.p, CRingMod::kCodeDeclenche);
        b.Bloc();
        EXPECT_LT(b.r->GetNiveau(), 1.0f - 2.5f * 0.03125f);
        b.r->Parametrage(&b.p, CRingMod::kCodeRelache);
        EXPECT_EQ(b.r->EnvelopeEnCours(), 0);
        for (int i = 0; i < 5; ++i)
            b.Bloc();
        const float reste = b.r->GetNiveau();
        EXPECT_GT(reste, 0.1f);
        b.r->Parametrage(&b.p, CRingMod::kCodeDeclenche);
        EXPECT_EQ(b.r->EnvelopeEnCours(), 1);
        b.Bloc();
        EXPECT_FLOAT_EQ(b.r->GetNiveau(), 1.0f - (0.03125f + 0.00005f)) << "attack 0 jumps again";
    }
    {
        // n = 0 touches no buffer; other codes do nothing.
        Banc b(44100.0f);
        b.r->TraitementSurech(nullptr, nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(b.r->Parametrage(&b.p, 99), 0);
        EXPECT_EQ(b.r->EnvelopeEnCours(), 0);
    }
}

// A rate change moves the envelope coefficients with it: the attack keeps its milliseconds.
TEST(RingMod, RateChangeKeepsTheEnvelopeTimes)
{
    Banc b(44100.0f);
    b.Regle(100.0f, 1.0f, 20.0f, 10.0f, 1.0f);
    b.r->ChgtFreq(96000.0f);
    b.r->Parametrage(&b.p, CRingMod::kCodeDeclenche);
    int blocs = 0;
    while (b.r->GetNiveau() < 1.1f * (1.0f - std::exp(-1.0f)) && blocs < 10000)
    {
        b.Bloc();
        ++blocs;
    }
    const double msParBloc = 1000.0 * kB / 96000.0;
    EXPECT_NEAR(blocs * msParBloc, 20.0, msParBloc + 0.4);
}

TEST(RingMod, FilterTapsAndBands)
{
    const double* h = sFiltreRingMod;
    double somme = 0.0, pair = 0.0, impair = 0.0;
    for (int64_t k = 0; k < kTapsRingMod; ++k)
    {
        EXPECT_EQ(h[k], h[kTapsRingMod - 1 - k]) << "symmetric, tap " << k;
        somme += h[k];
        (k % 2 == 0 ? pair : impair) += h[k];
    }
    EXPECT_NEAR(somme, 1.0063234527635552, 1e-12);
    EXPECT_NEAR(pair, 0.5031617263817776, 1e-12);
    EXPECT_NEAR(impair, 0.5031617263817776, 1e-12);
    const struct
    {
        int k;
        double expected;
    } taps[] = {{32, 0.404464895440028},
                {31, 0.185831745443371},
                {30, -0.0374637061816171},
                {29, -0.0882307071001242},
                {0, -0.000404385841527682}};
    for (const auto& t : taps)
        EXPECT_NEAR(h[t.k], t.expected, 2e-7) << "tap " << t.k;
    auto gainDb = [h](double f)
    {
        std::complex<double> s = 0.0;
        for (int64_t k = 0; k < kTapsRingMod; ++k)
            s += h[k] * std::polar(1.0, -2.0 * M_PI * f * static_cast<double>(k));
        return 20.0 * std::log10(std::abs(s));
    };
    double pireBande = 0.0, pireArret = -1e9;
    for (int i = 0; i <= 1000; ++i)
        pireBande = std::max(pireBande, std::fabs(gainDb(0.199 * i / 1000.0)));
    for (int i = 0; i <= 2000; ++i)
        pireArret = std::max(pireArret, gainDb(0.25 + 0.25 * i / 2000.0 - 1e-9));
    EXPECT_LT(pireBande, 0.06) << "passband ripple, dB";
    EXPECT_LT(pireArret, -78.0) << "stopband from the base Nyquist frequency, dB";
}

// The base-rate operations: up-sampling then down-sampling passes a passband tone with the
// filter's gain (its sum, twice) and its delay; the buffers wrap without a seam.
TEST(RingMod, BaseRateResampling)
{
    Banc b(44100.0f);
    const int64_t n = 3000; // the 512-float buffers wrap many times
    std::vector<float> in(n), out(n), out4(n);
    for (int64_t k = 0; k < n; ++k)
        in[k] = std::sin(2.0f * static_cast<float>(M_PI) * 1000.0f * static_cast<float>(k) / 44100.0f);
    float deux[2], quatre[4];
    for (int64_t k = 0; k < n; ++k)
    {
        b.r->SurEchantillonnage2(in[k], deux);
        out[k] = b.r->SousEchantillonnage2(deux);
    }
    Banc c(44100.0f);
    for (int64_t k = 0; k < n; ++k)
    {
        c.r->SurEchantillonnage4(in[k], quatre);
        out4[k] = c.r->SousEchantillonnage2(quatre);
    }
    EXPECT_EQ(out, out4) << "the looped form gives the same two samples";
    // The cascade delays by 32.5 + 32.5 doubled-rate samples, 32.5 base samples, and has the
    // filter's gain twice.
    std::complex<double> h1 = 0.0;
    for (int64_t k = 0; k < kTapsRingMod; ++k)
        h1 += sFiltreRingMod[k] * std::polar(1.0, -2.0 * M_PI * (1000.0 / 88200.0) * static_cast<double>(k));
    const double gain = std::norm(h1);
    EXPECT_NEAR(gain, 1.0, 0.015) << "within the passband ripple, twice";
    double erreur = 0.0;
    for (int64_t k = 200; k < n; ++k)
    {
        const double t = (static_cast<double>(k) - 32.5) / 44100.0;
        erreur = std::max(erreur, std::fabs(out[k] - gain * std::sin(2.0 * M_PI * 1000.0 * t)));
    }
    EXPECT_LT(erreur, 1e-4);
    // An impulse up-sampled gives twice the taps, the odd ones first.
    Banc i(44100.0f);
    for (int64_t k = 0; k < 700; ++k)
        i.r->SurEchantillonnage2(0.0f, deux);
    i.r->SurEchantillonnage2(1.0f, deux);
    EXPECT_FLOAT_EQ(deux[0], 0.0f);
    EXPECT_FLOAT_EQ(deux[1], static_cast<float>(2.0 * sFiltreRingMod[0]));
    for (int64_t k = 1; k < 33; ++k)
    {
        i.r->SurEchantillonnage2(0.0f, deux);
        EXPECT_FLOAT_EQ(deux[0], static_cast<float>(2.0 * sFiltreRingMod[2 * k - 1])) << k;
        EXPECT_FLOAT_EQ(deux[1], static_cast<float>(2.0 * sFiltreRingMod[2 * k])) << k;
    }
    i.r->ReInit();
    i.r->SurEchantillonnage2(0.0f, deux);
    EXPECT_EQ(deux[0], 0.0f) << "ReInit clears the buffers";
}

// The one-channel and stereo base-rate operations at mix 0 pass a tone; at mix 1 they modulate.
TEST(RingMod, BaseRateOperationsAtMixZeroAndOne)
{
    auto rms = [](const std::vector<float>& v, size_t debut)
    {
        double s = 0.0;
        for (size_t k = debut; k < v.size(); ++k)
            s += static_cast<double>(v[k]) * v[k];
        return std::sqrt(s / static_cast<double>(v.size() - debut));
    };
    for (const float mix : {0.0f, 1.0f})
    {
        SCOPED_TRACE(mix);
        Banc b(44100.0f);
        b.Regle(200.0f, mix, 0.0f, 0.0f, 0.0f);
        const int64_t n = 1000 * kB;
        std::vector<float> in(n), mono(n), gl(n), gr(n);
        for (int64_t k = 0; k < n; ++k)
            in[k] = std::sin(2.0f * static_cast<float>(M_PI) * 1000.0f * static_cast<float>(k) / 44100.0f);
        for (int64_t k = 0; k < n; k += kB)
        {
            b.r->Traitement(&in[k], &mono[k], kB);
            b.r->Traitement(&in[k], &in[k], &gl[k], &gr[k], kB);
        }
        const size_t debut = n / 2; // the carrier mix has settled
        const double entree = rms(in, debut);
        if (mix == 0.0f)
        {
            EXPECT_NEAR(rms(mono, debut) / entree, 1.0, 0.015) << "within the ripple of the filter, twice";
            EXPECT_NEAR(rms(gl, debut) / entree, 1.0, 0.02);
            EXPECT_EQ(gl, gr);
        }
        else
        {
            // A sine times a sine carrier: the tone's energy moves to its two side bands.
            EXPECT_LT(rms(mono, debut) / entree, 0.85);
            EXPECT_TRUE(std::all_of(gl.begin(), gl.end(), [](float x) { return std::isfinite(x); }));
        }
    }
}

TEST(RingMod, ExtremeSettingsStayFiniteAndProcessingAllocatesNothing)
{
    const struct
    {
        float frequency, mix, attack, decay, depth;
    } cases[] = {{6000.0f, 1.0f, 0.0f, 0.0f, 1.0f},   {NAN, NAN, NAN, NAN, NAN},
                 {-5.0f, -1.0f, -5.0f, -5.0f, -1.0f}, {INFINITY, 2.0f, INFINITY, INFINITY, INFINITY},
                 {0.05f, 0.5f, 500.0f, 500.0f, 1.0f}, {1e-30f, 1.0f, 0.0f, 0.0f, 1e6f}};
    Banc b(192000.0f);
    std::vector<float> l(2 * kB), r(2 * kB), s(kB);
    const int64_t avant = allocations::Total();
    bool fini = true;
    for (const auto& c : cases)
    {
        b.Regle(c.frequency, c.mix, c.attack, c.decay, c.depth);
        for (int blk = 0; blk < 300; ++blk)
        {
            b.r->Parametrage(&b.p, blk % 50 < 30 ? CRingMod::kCodeDeclenche : CRingMod::kCodeRelache);
            for (int64_t k = 0; k < 2 * kB; ++k)
                l[k] = r[k] = std::sin(0.1f * static_cast<float>(k + blk));
            b.r->TraitementSurech(l.data(), r.data(), nullptr, nullptr, kB);
            b.r->Traitement(l.data(), r.data(), l.data(), r.data(), kB);
            b.r->Traitement(l.data(), s.data(), kB);
            for (int64_t k = 0; k < 2 * kB; ++k)
                fini = fini && std::isfinite(l[k]) && std::isfinite(r[k]);
            for (float x : s)
                fini = fini && std::isfinite(x);
            fini = fini && std::isfinite(b.r->GetFrequence());
        }
    }
    EXPECT_EQ(allocations::Total(), avant);
    EXPECT_TRUE(fini);
}

TEST(RingMod, InitReportsAFailedAllocationAndFreesTheOtherBuffer)
{
    const int64_t avant = allocations::Vivantes();
    for (int64_t echec = 0; echec < 2; ++echec)
    {
        CRingMod r;
        ParamRingMod p;
        p.sampleRate = 44100.0f;
        p.blockLength = kB;
        allocations::EchecApres(echec);
        EXPECT_EQ(r.Init(&p), 1) << echec;
        allocations::EchecApres(-1);
        EXPECT_EQ(allocations::Vivantes(), avant);
        float s = 0.5f;
        r.Traitement(&s, &s, 1); // without buffers the one-channel operation passes the signal
        EXPECT_EQ(s, 0.5f);
    }
    CRingMod r;
    ParamRingMod p;
    p.sampleRate = 44100.0f;
    p.blockLength = 0;
    EXPECT_EQ(r.Init(&p), 1) << "no block length";
    p.blockLength = kB;
    EXPECT_EQ(r.Init(&p), 0);
    r.Fin();
    r.Fin();
    EXPECT_EQ(allocations::Vivantes(), avant);
}
