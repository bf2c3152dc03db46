// The filter bank driven directly: cutoff limits and the 256^m law, glides, taps, resonance and
// stability, measured on rendered blocks.
#include "SourceBloc.h"
#include "Allocations.h"
#include "Filtrage.h"
#include "TablesMoteur.h"
#include "Vecteur.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int64_t kB = 44;
constexpr int64_t kG = 9;
constexpr int64_t kSlot = 3;
constexpr double kPi = 3.141592653589793;
constexpr int64_t kPasseBas = CFiltrage::kPasseBas;
constexpr int64_t kPasseHaut = CFiltrage::kPasseHaut;

using Source = enginetest::SourceBloc;
using enginetest::Nom;

using Signal = std::function<float(int64_t)>; // sample n -> value

Signal Sinus(double f, double fs, double a = 0.01)
{
    return [=](int64_t n)
    { return static_cast<float>(a * std::sin(2.0 * kPi * f * static_cast<double>(n) / fs)); };
}

// Reproducible noise in [-a, a].
Signal Bruit(float a)
{
    auto etat = std::make_shared<uint32_t>(12345u);
    return [=](int64_t)
    {
        *etat = *etat * 1664525u + 1013904223u;
        return a * (static_cast<float>(*etat >> 8) / 8388608.0f - 1.0f);
    };
}

// One filter bank at the engine's geometry with one sounding slot fed by a test source.
struct Banc
{
    std::unique_ptr<CFiltrage> f = std::make_unique<CFiltrage>();
    ParamFiltrage p;
    Source audio;
    const BufferAudio* sortie = nullptr;
    float fs;
    int64_t n = 0; // samples rendered

    explicit Banc(float rate = 44100.0f, int64_t type = kPasseBas, float coupure = 1000.0f,
                  float resonance = 0.0f, bool pente24 = false)
        : fs(rate)
    {
        p.slotCount = 32;
        p.blockLength = kB;
        p.guardLength = kG;
        EXPECT_EQ(f->Init(&p, 2, 44100), 0);
        f->ChgtFreq(rate); // built at 44100 Hz and moved, as the engine does
        sortie = f->GetAdrOutput(kSlot);
        f->SetAdrBufferInput(&audio.desc, kSlot);
        Regle(type, coupure, resonance);
        Pente(pente24);
        Etat(kEtatSonne);
    }
    void Regle(int64_t type, float coupure, float resonance)
    {
        p.slot = kSlot;
        p.type = type;
        p.cutoff = coupure;
        p.resonance = resonance;
        f->Parametrage(&p, CFiltrage::kCodeReglage);
    }
    void Pente(bool pente24)
    {
        p.slot = kSlot;
        p.type = pente24 ? 1 : 0;
        f->Parametrage(&p, CFiltrage::kCodePoles);
    }
    void Etat(int64_t e)
    {
        p.slot = kSlot;
        p.slotState = e;
        f->Parametrage(&p, CFiltrage::kCodeEtat);
    }
    // Renders `blocs` blocks of the signal and returns the output.
    std::vector<float> Rend(int64_t blocs, const Signal& entree)
    {
        std::vector<float> y;
        for (int64_t b = 0; b < blocs; ++b)
        {
            for (int64_t k = 0; k < kB; ++k)
                audio.desc.data[k] = entree(n + k);
            n += kB;
            f->Filtrage();
            y.insert(y.end(), sortie->data, sortie->data + kB);
        }
        return y;
    }
};

// A constant modulation source.
struct Constante
{
    Source s;
    explicit Constante(float v) { s.Pose(v); }
    const BufferAudio* d() const { return &s.desc; }
};

float Crete(const std::vector<float>& v, size_t debut = 0)
{
    float m = 0.0f;
    for (size_t i = debut; i < v.size(); ++i)
        m = std::max(m, std::fabs(v[i]));
    return m;
}

// A test name from a case description.
double Rms(const std::vector<float>& v, size_t debut, size_t fin)
{
    double e = 0.0;
    for (size_t i = debut; i < fin; ++i)
        e += static_cast<double>(v[i]) * v[i];
    return std::sqrt(e / static_cast<double>(fin - debut));
}

// Small-signal response of the ladder: four stages S = g (0.769 + 0.231 z^-1) / (1 - (1 - g) z^-1),
// feedback 0.52 k times the slope of the feedback table's first cell, one sample late.
double Reponse(double fs, double fc, double q, bool passeHaut, bool pente24, double f)
{
    const double w = 6.2831855 * fc / fs;
    const double g = w * (0.9892 - 0.4342 * w + 0.1381 * w * w - 0.0202 * w * w * w);
    const double k = q / 5.8 + (passeHaut ? 1.0 : 0.0);
    const double pente = 1.33 * 7.5 * std::tanh(0.1);
    const std::complex<double> zi = std::polar(1.0, -2.0 * kPi * f / fs);
    const std::complex<double> s = g * (0.769230783 + 0.230769232 * zi) / (1.0 - (1.0 - g) * zi);
    const std::complex<double> x0 = 1.0 / (1.0 + 0.52 * k * pente * zi * std::pow(s, 4));
    const std::complex<double> bas = std::pow(s, pente24 ? 4 : 2);
    return std::abs((passeHaut ? 1.0 - bas : bas) * x0);
}

// Gain of a sine of frequency fs/11 (whole periods in 4 blocks) over blocks [b, b + 4).
double GainSonde(const std::vector<float>& y, int64_t b, double a = 0.01)
{
    return Rms(y, static_cast<size_t>(b * kB), static_cast<size_t>((b + 4) * kB)) * std::sqrt(2.0) / a;
}
} // namespace

// --- Frequency response: taps, high-pass as input minus low-pass, resonance through k.

namespace
{
struct CaseReponse
{
    const char* what;
    float fs;
    int64_t type;
    bool pente24;
    float coupure;
    float resonance; // message value: Q0 = resonance + 0.707
    double q;        // Q the filter must use
    double sonde;    // probe frequency as a multiple of the cutoff
};

const CaseReponse kCasReponse[] = {
    {"12 dB low-pass below the cutoff", 44100, kPasseBas, false, 1000, 0, 0.707, 0.5},
    {"12 dB low-pass at the cutoff", 44100, kPasseBas, false, 1000, 0, 0.707, 1},
    {"12 dB low-pass above the cutoff", 44100, kPasseBas, false, 1000, 0, 0.707, 4},
    {"24 dB low-pass at the cutoff", 48000, kPasseBas, true, 800, 0, 0.707 * 2.8, 1},
    {"24 dB low-pass above the cutoff", 48000, kPasseBas, true, 800, 0, 0.707 * 2.8, 3},
    {"12 dB high-pass below the cutoff", 44100, kPasseHaut, false, 2000, 0, 0.707, 0.25},
    {"12 dB high-pass above the cutoff", 96000, kPasseHaut, false, 2000, 0, 0.707, 2},
    {"24 dB high-pass below the cutoff", 96000, kPasseHaut, true, 1500, 0, 0.707 * 2.8, 0.5},
    {"24 dB high-pass at the cutoff", 22050, kPasseHaut, true, 1500, 0, 0.707 * 2.8, 1},
    {"resonant 12 dB low-pass at the cutoff", 44100, kPasseBas, false, 1500, 2.0f, 2.707, 1},
    {"resonant 24 dB low-pass at the cutoff", 192000, kPasseBas, true, 3000, 1.0f, 1.707 * 2.8, 1},
    {"resonant 12 dB high-pass at the cutoff", 48000, kPasseHaut, false, 1000, 3.0f, 3.707, 1},
    {"resonance message below 0 is held at Q 0.707", 44100, kPasseBas, false, 1000, -3.0f, 0.707, 1},
};

class FiltreReponse : public ::testing::TestWithParam<CaseReponse>
{
};
} // namespace

TEST_P(FiltreReponse, SteadySineGainMatchesTheLadderModel)
{
    const CaseReponse& c = GetParam();
    const double f = c.sonde * c.coupure;
    Banc b(c.fs, c.type, c.coupure, c.resonance, c.pente24);
    const std::vector<float> y = b.Rend(400, Sinus(f, c.fs));
    const size_t n = y.size();
    // A whole number of probe periods is not needed over 200 blocks: the error stays below 0.3 %.
    const double mesure = Rms(y, n / 2, n) * std::sqrt(2.0) / 0.01;
    const double attendu = Reponse(c.fs, c.coupure, c.q, c.type != kPasseBas, c.pente24, f);
    EXPECT_NEAR(mesure / attendu, 1.0, 0.005) << c.what << ": gain " << mesure << ", model " << attendu;
}

INSTANTIATE_TEST_SUITE_P(Filtre, FiltreReponse, ::testing::ValuesIn(kCasReponse),
                         [](const auto& info) { return Nom(info.param.what); });

TEST(FiltreReponse, LowPassTapsFallTwelveAndTwentyFourDecibelsPerOctave)
{
    for (const bool pente24 : {false, true})
    {
        const float fs = 192000.0f;
        Banc a(fs, kPasseBas, 500.0f, 0.0f, pente24);
        Banc b(fs, kPasseBas, 500.0f, 0.0f, pente24);
        const std::vector<float> y4 = a.Rend(300, Sinus(4000.0, fs, 0.1));
        const std::vector<float> y8 = b.Rend(300, Sinus(8000.0, fs, 0.1));
        const size_t n = y4.size();
        const double pente = 20.0 * std::log10(Rms(y8, n / 2, n) / Rms(y4, n / 2, n));
        EXPECT_NEAR(pente, pente24 ? -24.0 : -12.0, 1.0) << (pente24 ? "24 dB tap" : "12 dB tap");
    }
}

TEST(FiltreReponse, HighPassIsTheInputMinusTheLowPassTap)
{
    // Far above the cutoff the low-pass tap is all but silent, so the output is the input itself,
    // sample for sample (no phase shift); a constant input is taken away entirely.
    for (const bool pente24 : {false, true})
    {
        Banc b(44100.0f, kPasseHaut, 110.0f, 0.0f, pente24);
        const Signal s = Sinus(9000.0, 44100.0, 0.5);
        const std::vector<float> y = b.Rend(100, s);
        double ecart = 0.0;
        for (size_t i = y.size() / 2; i < y.size(); ++i)
            ecart = std::max(ecart, std::fabs(static_cast<double>(y[i]) - s(static_cast<int64_t>(i))));
        EXPECT_LT(ecart, 0.5 * 0.03) << (pente24 ? "24 dB" : "12 dB");

        Banc dc(44100.0f, kPasseHaut, 1000.0f, 0.0f, pente24);
        const std::vector<float> yd = dc.Rend(400, [](int64_t) { return 0.5f; });
        EXPECT_LT(std::fabs(yd.back()), 1e-4f) << (pente24 ? "24 dB" : "12 dB");
    }
}

// --- Cutoff: the 110..12600 Hz limits and the 256^m modulation law.

namespace
{
// Which cutoff-modulation route a case drives, and with what.
struct Routage
{
    int64_t kind = 0; // 0: none
    float valeur = 0.0f;
    int64_t cordons = 1;     // for kind 20
    float quantite18 = 0.0f; // code 5
    float quantite19 = 0.0f; // code 5
    float fm = 0.0f;         // code 6
    float profondeur = 0.0f; // code 6
    float valeur18 = 0.0f;   // a second source on kind 18 (with kind 16)
};

struct CaseCoupure
{
    const char* what;
    float coupure;
    Routage routage;
    float reference; // the unmodulated cutoff it must sound like
    bool identique;  // bit for bit (both land on a limit) or within the table's precision
};

const CaseCoupure kCasCoupure[] = {
    {"20000 Hz is processed at 12600 Hz", 20000, {}, 12600, true},
    {"50 Hz is processed at 110 Hz", 50, {}, 110, true},
    {"m = -1 lowers 5000 Hz by 8 octaves, held at 110 Hz", 5000, {22, -1.0f}, 110, true},
    {"m = 2 raises 1000 Hz far above, held at 12600 Hz", 1000, {22, 2.0f}, 12600, true},
    {"direct input 0.125 raises one octave", 1000, {22, 0.125f}, 2000, false},
    {"direct input -0.125 lowers one octave", 2000, {22, -0.125f}, 1000, false},
    {"direct input 0.25 raises two octaves", 800, {22, 0.25f}, 3200, false},
    {"two cutoff cords add up", 1000, {20, 0.0625f, 2}, 2000, false},
    {"cutoff offset input", 1000, {17, 0.125f}, 2000, false},
    {"amount-19 input times its amount", 1000, {19, 0.5f, 1, 0.0f, 0.25f}, 2000, false},
    {"FM-depth input times amount 18", 1000, {18, 0.25f, 1, 0.5f}, 2000, false},
    {"FM input: half the source times the FM amount", 1000, {16, 0.25f, 1, 0, 0, 1.0f}, 2000, false},
    {"FM input scaled by the FM-depth input", 1000, {16, 0.5f, 1, 0.25f, 0, 0.0f, 1.0f, 0.25f}, 2000, false},
};

class FiltreCoupure : public ::testing::TestWithParam<CaseCoupure>
{
};
} // namespace

TEST_P(FiltreCoupure, ModulatedCutoffSoundsLikeItsReference)
{
    const CaseCoupure& c = GetParam();
    const Routage& r = c.routage;
    Banc mod(44100.0f, kPasseBas, c.coupure, 0.5f);
    Constante src(r.valeur);
    Constante src18(r.valeur18);
    mod.p.slot = kSlot;
    mod.p.amount18 = r.quantite18;
    mod.p.amount19 = r.quantite19;
    mod.f->Parametrage(&mod.p, CFiltrage::kCodeQuantites);
    mod.p.fmAmount = r.fm;
    mod.p.fmDepthAmount = r.profondeur;
    mod.f->Parametrage(&mod.p, CFiltrage::kCodeFm);
    for (int64_t i = 0; r.kind != 0 && i < r.cordons; ++i)
        ASSERT_EQ(mod.f->SetAdrBufferModulation(r.kind, src.d(), kSlot, 30 + i), 0);
    if (r.valeur18 != 0.0f)
    {
        ASSERT_EQ(mod.f->SetAdrBufferModulation(CFiltrage::kEntreeFmDepth, src18.d(), kSlot, 40), 0);
    }

    Banc ref(44100.0f, kPasseBas, c.reference, 0.5f);
    Banc sans(44100.0f, kPasseBas, c.coupure, 0.5f);
    const std::vector<float> ym = mod.Rend(40, Bruit(0.3f));
    const std::vector<float> yr = ref.Rend(40, Bruit(0.3f));
    const std::vector<float> ys = sans.Rend(40, Bruit(0.3f));
    double ecart = 0.0, ecartSans = 0.0;
    for (size_t i = 0; i < ym.size(); ++i)
    {
        ecart = std::max(ecart, std::fabs(static_cast<double>(ym[i]) - yr[i]));
        ecartSans = std::max(ecartSans, std::fabs(static_cast<double>(ys[i]) - yr[i]));
    }
    if (c.identique)
    {
        EXPECT_EQ(ecart, 0.0) << c.what;
    }
    else
    {
        EXPECT_LT(ecart, 1e-4) << c.what;
    }
    if (r.kind != 0)
    {
        EXPECT_GT(ecartSans, 1e-2) << c.what << ": the unmodulated cutoff must sound different";
    }
}

INSTANTIATE_TEST_SUITE_P(Filtre, FiltreCoupure, ::testing::ValuesIn(kCasCoupure),
                         [](const auto& info) { return Nom(info.param.what); });

TEST(FiltreCoupure, CutoffJustInsideTheLimitsIsNotHeld)
{
    Banc a(44100.0f, kPasseBas, 12000.0f), b(44100.0f, kPasseBas, 12600.0f);
    Banc c(44100.0f, kPasseBas, 150.0f), d(44100.0f, kPasseBas, 110.0f);
    const std::vector<float> ya = a.Rend(20, Bruit(0.3f)), yb = b.Rend(20, Bruit(0.3f));
    const std::vector<float> yc = c.Rend(20, Bruit(0.3f)), yd = d.Rend(20, Bruit(0.3f));
    EXPECT_NE(ya, yb);
    EXPECT_NE(yc, yd);
}

TEST(FiltreCoupure, PowerTableFollowsTheLaw)
{
    CFiltrage f;
    ParamFiltrage p;
    p.slotCount = 32;
    p.blockLength = kB;
    p.guardLength = kG;
    ASSERT_EQ(f.Init(&p, 2, 44100), 0);
    const struct
    {
        float x, attendu;
    } cas[] = {{0.0f, 1.0f},
               {0.125f, 2.0f},
               {-0.125f, 0.5f},
               {1.0f, 256.0f},
               {-1.0f, 1.0f / 256.0f},
               {2.999f, std::pow(256.0f, 2.999f)},
               {5.0f, std::pow(256.0f, 3.0f - 6.0f / 8192.0f)},
               {-7.0f, std::pow(256.0f, -3.0f)},
               {NAN, std::pow(256.0f, -3.0f)}};
    for (const auto& c : cas)
        EXPECT_NEAR(f.Puissance256(c.x) / c.attendu, 1.0f, 2e-5f) << c.x;
}

// --- Glides: the cutoff moves 5 % of the way per block, the bank's offset with 50 ms.

TEST(FiltreGlissement, CutoffStepGlidesFivePercentPerBlockAtAnyRate)
{
    for (const float fs : {44100.0f, 96000.0f})
    {
        Banc b(fs, kPasseBas, 1000.0f);
        const double sonde = fs / 11.0;
        b.Rend(60, Sinus(sonde, fs)); // settled at 1000 Hz
        b.Regle(kPasseBas, 2000.0f, 0.0f);
        const std::vector<float> y = b.Rend(200, Sinus(sonde, fs));
        // Blocks [n - 2, n + 2), with the coefficient ramp inside each block, sound like the cutoff
        // after n glide steps: 2000 - 1000 * 0.95^n.
        for (const int64_t n : {10, 45, 150})
        {
            const double fc = 2000.0 - 1000.0 * std::pow(0.95, static_cast<double>(n));
            const double attendu = Reponse(fs, fc, 0.707, false, false, sonde);
            EXPECT_NEAR(GainSonde(y, n - 2) / attendu, 1.0, 0.01)
                << fs << " Hz, block " << n << " (" << fc << " Hz)";
        }
    }
}

TEST(FiltreGlissement, SlotStartJumpsToTheTarget)
{
    const float fs = 44100.0f;
    const double sonde = fs / 11.0;
    Banc b(fs, kPasseBas, 3000.0f); // the cutoff after Init is 200 Hz
    std::vector<float> y = b.Rend(12, Sinus(sonde, fs));
    const double a3000 = Reponse(fs, 3000.0, 0.707, false, false, sonde);
    EXPECT_NEAR(GainSonde(y, 8) / a3000, 1.0, 0.01);

    // Silent, a new target, sounding again: the first block starts at the new target.
    b.Etat(kEtatMuet);
    b.Rend(3, Sinus(sonde, fs));
    b.Regle(kPasseBas, 1200.0f, 0.0f);
    b.Etat(kEtatSonne);
    y = b.Rend(12, Sinus(sonde, fs));
    EXPECT_NEAR(GainSonde(y, 8) / Reponse(fs, 1200.0, 0.707, false, false, sonde), 1.0, 0.01);
}

// The bank keeps a slot's coefficient while nothing it is made from moves: a new sample rate under
// held settings must still reach the next block.
TEST(FiltreGlissement, RateChangeUnderHeldSettingsTakesEffectAtTheNextBlock)
{
    Banc b(44100.0f, kPasseBas, 1000.0f);
    const Signal sonde = Sinus(44100.0 / 11.0, 44100.0); // a period of 11 samples at either rate
    std::vector<float> y = b.Rend(60, sonde);
    EXPECT_NEAR(GainSonde(y, 50) / Reponse(44100.0, 1000.0, 0.707, false, false, 44100.0 / 11.0), 1.0, 0.01);
    b.f->ChgtFreq(22050.0f);
    y = b.Rend(20, sonde);
    EXPECT_NEAR(GainSonde(y, 12) / Reponse(22050.0, 1000.0, 0.707, false, false, 22050.0 / 11.0), 1.0, 0.01);
}

TEST(FiltreGlissement, CutoffOffsetFollowsItsTargetWithFiftyMilliseconds)
{
    for (const float fs : {44100.0f, 96000.0f})
    {
        Banc b(fs, kPasseBas, 1000.0f);
        const double sonde = fs / 11.0;
        b.Rend(20, Sinus(sonde, fs));
        b.p.cutoffOffsetTarget = 0.125f; // one octave, with nothing bound to the offset input
        b.p.resonance = 0.0f;
        b.f->Parametrage(&b.p, CFiltrage::kCodeDecalage);
        const int64_t blocs50ms = static_cast<int64_t>(0.05 * fs / kB);
        const std::vector<float> y = b.Rend(12 * blocs50ms, Sinus(sonde, fs));
        const struct
        {
            int64_t bloc;
            double fraction; // of the offset reached
        } points[] = {{blocs50ms, 1.0 - std::exp(-1.0)}, {11 * blocs50ms, 1.0}};
        for (const auto& pt : points)
        {
            const double fc = 1000.0 * std::pow(2.0, pt.fraction);
            const double attendu = Reponse(fs, fc, 0.707, false, false, sonde);
            EXPECT_NEAR(GainSonde(y, pt.bloc - 2) / attendu, 1.0, 0.01) << fs << " Hz, block " << pt.bloc;
        }
    }
}

// --- Resonance: Q from the message, the bank's base and the cords, held at 0.707..50.

TEST(FiltreResonance, ResonanceSumsAreHeldAtTheirLimits)
{
    // Cords beyond either limit sound exactly like the limit itself.
    const struct
    {
        const char* what;
        bool pente24;
        float base;
        float cordon;
        float resonanceEgale; // message resonance of the unmodulated twin
    } cas[] = {
        {"cords pushing Q above 50", false, 0.0f, 10.0f, 100.0f},
        {"cords pushing Q below 0.707", false, 0.0f, -3.0f, 0.0f},
        {"base pushing Q above 50 in the 24 dB mode", true, 400.0f, 0.0f, 100.0f},
    };
    for (const auto& c : cas)
    {
        Banc mod(44100.0f, kPasseBas, 900.0f, 0.5f, c.pente24);
        Constante src(c.cordon);
        mod.f->SetAdrBufferModulation(CFiltrage::kEntreeResonances, src.d(), kSlot, 7);
        mod.p.cutoffOffsetTarget = 0.0f;
        mod.p.resonance = c.base;
        mod.f->Parametrage(&mod.p, CFiltrage::kCodeDecalage);
        Banc ref(44100.0f, kPasseBas, 900.0f, c.resonanceEgale, c.pente24);
        EXPECT_EQ(mod.Rend(30, Bruit(0.4f)), ref.Rend(30, Bruit(0.4f))) << c.what;
    }
}

TEST(FiltreResonance, BaseAndCordsAddTwentyTimesTheirSumToQ)
{
    // Q = Q0 + 20 m_q; in the 24 dB mode the bank's base counts a quarter.
    const struct
    {
        const char* what;
        bool pente24;
        float base, cordon;
        double q;
    } cas[] = {
        {"cord 0.05", false, 0.0f, 0.05f, 1.707},
        {"base 0.05", false, 0.05f, 0.0f, 1.707},
        {"base 0.2 in the 24 dB mode", true, 0.2f, 0.0f, 1.707 * 2.8},
        {"base and cord", false, 0.03f, 0.02f, 1.707},
    };
    for (const auto& c : cas)
    {
        const float fs = 48000.0f;
        Banc b(fs, kPasseBas, 1000.0f, 0.0f, c.pente24);
        Constante src(c.cordon);
        if (c.cordon != 0.0f)
            b.f->SetAdrBufferModulation(CFiltrage::kEntreeResonances, src.d(), kSlot, 7);
        b.p.cutoffOffsetTarget = 0.0f;
        b.p.resonance = c.base;
        b.f->Parametrage(&b.p, CFiltrage::kCodeDecalage);
        const std::vector<float> y = b.Rend(300, Sinus(1000.0, fs));
        const double mesure = Rms(y, y.size() / 2, y.size()) * std::sqrt(2.0) / 0.01;
        EXPECT_NEAR(mesure / Reponse(fs, 1000.0, c.q, false, c.pente24, 1000.0), 1.0, 0.005) << c.what;
    }
}

// --- Stability: no NaN, no runaway and no denormal at any setting and rate.

TEST(FiltreStabilite, EveryCutoffResonanceAndRateStaysFiniteAndBounded)
{
    const float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};
    const float coupures[] = {-100.0f, 0.0f, 1.0f, 110.0f, 1000.0f, 11025.0f, 12600.0f, 1e9f, INFINITY, NAN};
    const float resonances[] = {-10.0f, 0.0f, 1.0f, 10.0f, 49.3f, 1e6f, INFINITY, NAN};
    const float modulations[] = {0.0f, -10.0f, 10.0f, NAN};
    int64_t rendus = 0;
    for (const float fs : rates)
        for (const int64_t type : {kPasseBas, kPasseHaut, int64_t{4}})
            for (const bool pente24 : {false, true})
                for (const float fc : coupures)
                    for (const float r : resonances)
                    {
                        const float m = modulations[rendus % 4];
                        Banc b(fs, type, 1000.0f, 0.0f, pente24);
                        b.Regle(type, fc, r); // before the first block: the slot starts there
                        Constante src(m);
                        b.f->SetAdrBufferModulation(CFiltrage::kEntreeCoupures, src.d(), kSlot, 1);
                        b.f->SetAdrBufferModulation(CFiltrage::kEntreeResonances, src.d(), kSlot, 1);
                        const std::vector<float> y = b.Rend(24, Bruit(10.0f));
                        for (float v : y)
                            ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 200.0f)
                                << fs << " Hz, type " << type << ", 24 dB " << pente24 << ", cutoff " << fc
                                << ", resonance " << r << ", modulation " << m << ": " << v;
                        ++rendus;
                    }
    EXPECT_EQ(rendus, 5 * 3 * 2 * 10 * 8);
}

TEST(FiltreStabilite, SilenceAfterSoundLeavesNoDenormal)
{
    for (const int64_t type : {kPasseBas, kPasseHaut})
        for (const bool pente24 : {false, true})
        {
            Banc b(44100.0f, type, 5000.0f, 8.0f, pente24);
            b.Rend(20, Bruit(1.0f));
            const std::vector<float> y = b.Rend(4000, [](int64_t) { return 0.0f; });
            for (float v : y)
                ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL) << type << " " << pente24;
            EXPECT_LT(Crete(y, y.size() - kB), 1e-20f) << "only the dither is left";
        }
}

TEST(FiltreStabilite, NonFiniteInputDoesNotLockTheLadder)
{
    Banc b(44100.0f, kPasseBas, 1000.0f, 2.0f);
    b.Rend(5, Bruit(0.5f));
    b.Rend(1, [](int64_t n) { return n % 7 == 0 ? NAN : 0.1f; });
    const std::vector<float> y = b.Rend(10, Bruit(0.5f));
    for (float v : y)
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_GT(Crete(y), 0.01f);
}

// --- Protocol around the render.

TEST(FiltreProtocole, SlotGoingSilentClearsItsWholeBufferAndInactiveBankClearsOnce)
{
    Banc b(44100.0f, kPasseBas, 3000.0f);
    b.Rend(3, Bruit(0.5f));
    float* d = b.sortie->data;
    EXPECT_GT(Crete(std::vector<float>(d - kG, d + kB)), 0.0f);
    b.Etat(kEtatMuet);
    for (int64_t k = -kG; k < kB; ++k)
        ASSERT_EQ(d[k], 0.0f) << k;

    b.Etat(kEtatSonne);
    b.Rend(3, Bruit(0.5f));
    b.f->LibereAdrOutput(kSlot);
    EXPECT_EQ(b.f->OnOff(), 0);
    b.f->Filtrage();
    for (int64_t k = -kG; k < kB; ++k)
        ASSERT_EQ(d[k], 0.0f) << k;
    d[5] = 1.0f;
    b.f->Filtrage(); // cleared once only
    EXPECT_EQ(d[5], 1.0f);
}

TEST(FiltreProtocole, SoundingSlotWithoutInputHandsOnSilenceNotAStaleBlock)
{
    Banc b(44100.0f, kPasseBas, 3000.0f);
    b.Rend(3, Bruit(0.5f));
    b.f->LibereAdrInput(CFiltrage::kEntreeAudio, kSlot, 0);
    b.f->Filtrage();
    EXPECT_EQ(Crete(std::vector<float>(b.sortie->data, b.sortie->data + kB)), 0.0f);
}

TEST(FiltreProtocole, LentEngineTablesSoundLikeTheBanksOwn)
{
    std::vector<float> tangente(kTailleTangente), puissance(kTaillePuissance);
    RemplitTangente(tangente.data());
    RemplitPuissance(puissance.data());
    Banc propre(44100.0f, kPasseBas, 700.0f, 1.0f);
    Banc pret(44100.0f, kPasseBas, 700.0f, 1.0f);
    pret.p.tangentTable = tangente.data();
    pret.p.tangentTableSize = kTailleTangente;
    pret.p.tangentStart = kTangenteDebut;
    pret.p.tangentEnd = kTangenteFin;
    pret.p.powerTable = puissance.data();
    pret.p.powerTableSize = kTaillePuissance;
    pret.p.powerStart = kPuissanceDebut;
    pret.p.powerEnd = kPuissanceFin;
    ASSERT_EQ(pret.f->Init(&pret.p, 2, 44100), 0);
    pret.sortie = pret.f->GetAdrOutput(kSlot);
    pret.f->SetAdrBufferInput(&pret.audio.desc, kSlot);
    pret.Regle(kPasseBas, 700.0f, 1.0f);
    pret.Etat(kEtatSonne);
    Constante m(0.2f);
    for (Banc* b : {&propre, &pret})
        b->f->SetAdrBufferModulation(CFiltrage::kEntreeCoupureDirecte, m.d(), kSlot, 0);
    EXPECT_EQ(propre.Rend(20, Bruit(0.5f)), pret.Rend(20, Bruit(0.5f)));
}

// A slot whose cutoff follows another slot's output of the bank reads that slot's new block, as
// when every slot runs on its own, also when the cord is bound after blocks that ran side by side.
TEST(FiltreProtocole, SlotReadingAnotherSlotOfItsBankSeesItsNewBlockOnceTheCordIsBound)
{
    constexpr int64_t kLecteur = kSlot + 2;
    const auto rend = [](int largeur)
    {
        LargeurVecteursImposee() = largeur;
        Banc b(44100.0f, kPasseBas, 3000.0f, 1.0f);
        const BufferAudio* lecteur = b.f->GetAdrOutput(kLecteur);
        b.f->SetAdrBufferInput(&b.audio.desc, kLecteur);
        b.p.slot = kLecteur;
        b.p.type = kPasseBas;
        b.p.cutoff = 500.0f;
        b.p.resonance = 0.0f;
        b.f->Parametrage(&b.p, CFiltrage::kCodeReglage);
        b.p.slotState = kEtatSonne;
        b.f->Parametrage(&b.p, CFiltrage::kCodeEtat);
        const Signal bruit = Bruit(0.5f);
        std::vector<float> y;
        for (int64_t bloc = 0; bloc < 6; ++bloc)
        {
            if (bloc == 2)
                b.f->SetAdrBufferModulation(CFiltrage::kEntreeCoupureDirecte, b.sortie, kLecteur, 0);
            b.Rend(1, bruit);
            y.insert(y.end(), lecteur->data, lecteur->data + kB);
        }
        LargeurVecteursImposee() = 0;
        return y;
    };
    const std::vector<float> seul = rend(1);
    EXPECT_GT(Crete(seul), 0.0f);
    EXPECT_EQ(rend(0), seul);
    EXPECT_EQ(rend(4), seul);
}

// Slots side by side, each at its own level: quiet lanes beside lanes whose feedback reads the
// saturation table up to its last cell, in the same vectors, give the samples of the slots
// rendered one by one.
TEST(FiltreProtocole, SlotsSideBySideAtEveryLevelRenderTheSamplesOfOneByOne)
{
    struct Cas
    {
        const char* what;
        float niveaux[4]; // input level of the slots, in turn
        float resonance;
        bool trous = false; // slots 1, 5, 9, ... silent (slot 1 until block 15): not in a row
    };
    const Cas cas[] = {
        {"quiet slots", {0.01f, 0.1f, 0.3f, 0.05f}, 2.0f},
        {"quiet and loud slots mixed", {0.05f, 4.0f, 0.2f, 40.0f}, 8.0f},
        {"every slot past the table's end", {20.0f, 60.0f, 35.0f, 100.0f}, 30.0f},
        {"sounding slots with silent ones between them", {0.05f, 4.0f, 0.2f, 40.0f}, 8.0f, true},
    };
    constexpr int64_t kSlots = 19; // not a whole number of vectors
    for (const Cas& c : cas)
    {
        const auto rend = [&c](int largeur)
        {
            LargeurVecteursImposee() = largeur;
            CFiltrage f;
            ParamFiltrage p;
            p.slotCount = 32;
            p.blockLength = kB;
            p.guardLength = kG;
            EXPECT_EQ(f.Init(&p, 2, 44100), 0);
            std::vector<std::unique_ptr<Source>> entrees;
            std::vector<const BufferAudio*> sorties;
            std::vector<Signal> bruits;
            for (int64_t s = 0; s < kSlots; ++s)
            {
                entrees.push_back(std::make_unique<Source>());
                sorties.push_back(f.GetAdrOutput(s));
                f.SetAdrBufferInput(&entrees.back()->desc, s);
                bruits.push_back(Bruit(c.niveaux[s % 4]));
                p.slot = s;
                p.type = s % 3 == 0 ? kPasseHaut : kPasseBas;
                p.cutoff = 200.0f + 700.0f * static_cast<float>(s);
                p.resonance = c.resonance;
                f.Parametrage(&p, CFiltrage::kCodeReglage);
                p.type = s % 2;
                f.Parametrage(&p, CFiltrage::kCodePoles);
                p.slotState = c.trous && s % 4 == 1 ? kEtatMuet : kEtatSonne;
                f.Parametrage(&p, CFiltrage::kCodeEtat);
            }
            std::vector<float> y;
            for (int64_t bloc = 0; bloc < 30; ++bloc)
            {
                if (c.trous && bloc == 15) // slot 1 joins: the later slots move to other lanes
                {
                    p.slot = 1;
                    p.slotState = kEtatSonne;
                    f.Parametrage(&p, CFiltrage::kCodeEtat);
                }
                for (int64_t s = 0; s < kSlots; ++s)
                    for (int64_t k = 0; k < kB; ++k)
                        entrees[s]->desc.data[k] = bruits[s](bloc * kB + k);
                f.Filtrage();
                for (const BufferAudio* d : sorties)
                    y.insert(y.end(), d->data, d->data + kB);
            }
            LargeurVecteursImposee() = 0;
            return y;
        };
        const std::vector<float> seul = rend(1);
        EXPECT_GT(Crete(seul), 0.0f) << c.what;
        for (const int largeur : {4, 8, 0})
            EXPECT_TRUE(rend(largeur) == seul) << c.what << ", " << largeur << " lanes";
    }
}

TEST(FiltreProtocole, RenderAllocatesNothing)
{
    Banc b(48000.0f, kPasseHaut, 2000.0f, 3.0f, true);
    Constante m(0.1f);
    b.f->SetAdrBufferModulation(CFiltrage::kEntreeCoupures, m.d(), kSlot, 2);
    b.f->SetAdrBufferModulation(CFiltrage::kEntreeFm, m.d(), kSlot, 3);
    b.Rend(2, Bruit(0.5f));
    const int64_t avant = allocations::Total();
    for (int64_t i = 0; i < 200; ++i)
        b.f->Filtrage();
    EXPECT_EQ(allocations::Total(), avant);
}
