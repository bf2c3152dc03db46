// The oscillator bank: step tables, pitch and width, waveforms measured from rendered blocks,
// hard sync, noise, aliasing and long silences.
#include "Allocations.h"
#include "EQBand.h"
#include "MoteurTest.h"
#include "Oscillateur.h"
#include "QuorTestAccess.h"
#include "TablesMoteur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace
{
constexpr int64_t kB = 44;
constexpr double kPi = 3.141592653589793;

// A bank driven as the engine drives it: code 3 for every sounding slot before every block.
class Banc
{
  public:
    explicit Banc(float fs = 44100.0f, long numero = 1, bool tablesMoteur = true)
        : ratio(kTailleTableRatio), sinus(kTailleSinus + 1)
    {
        RemplitTableRatio(ratio.data());
        RemplitSinusColore(sinus.data());
        p.slotCount = kNbrVoies;
        if (tablesMoteur)
        {
            p.sineTable = sinus.data();
            p.sineTableSize = kTailleSinus;
            p.pitchRatioTable = ratio.data();
            p.pitchRatioTableLength = kTailleTableRatio;
        }
        // Built at 44100 Hz and moved to the rate, as the engine does.
        rc = o.Init(&p, 44100, numero);
        if (fs != 44100.0f)
            o.ChgtFreq(fs);
        this->fs = fs;
    }

    void Formes(int64_t slot, bool scie, bool carre, bool triangle)
    {
        p.slot = slot;
        p.sawOn = scie;
        p.squareOn = carre;
        p.triangleOn = triangle;
        o.Parametrage(&p, COscillateur::kCodeFormes);
    }
    void Joue(int64_t slot, float hz, float largeur = 0.5f, int64_t synchro = 0)
    {
        freq[slot] = hz;
        largeurs[slot] = largeur;
        modes[slot] = synchro;
        sonne[slot] = true;
    }
    void Tait(int64_t slot) { sonne[slot] = false; }
    void Bruit(int64_t slot, float niveau)
    {
        p.slot = slot;
        p.noiseLevel = niveau;
        o.Parametrage(&p, COscillateur::kCodeBruit);
    }
    void Code(long code) { o.Parametrage(&p, code); }

    void Bloc()
    {
        for (int64_t s = 0; s < kNbrVoies; ++s)
        {
            p.slot = s;
            p.slotState = sonne[s] ? kEtatSonne : kEtatMuet;
            p.frequency = freq[s];
            p.pulseWidth = largeurs[s];
            p.syncMode = modes[s];
            o.Parametrage(&p, COscillateur::kCodeEtat);
        }
        o.Synthese();
    }

    // n blocks of one output of one slot (taken, and kept, on first use).
    std::vector<float> Rend(int64_t slot, int64_t blocs, int64_t sortie = COscillateur::kSortiePrincipale)
    {
        const BufferAudio* b = Prend(slot, sortie);
        std::vector<float> x;
        x.reserve(static_cast<size_t>(blocs * kB));
        for (int64_t k = 0; k < blocs; ++k)
        {
            Bloc();
            x.insert(x.end(), b->data, b->data + kB);
        }
        return x;
    }
    std::vector<int64_t> RendSynchro(int64_t slot, int64_t blocs)
    {
        const BufferAudio* b = Prend(slot, COscillateur::kSortieSynchro);
        std::vector<int64_t> x;
        for (int64_t k = 0; k < blocs; ++k)
        {
            Bloc();
            x.insert(x.end(), b->gate, b->gate + kB);
        }
        return x;
    }
    const BufferAudio* Prend(int64_t slot, int64_t sortie)
    {
        const int64_t i = sortie - COscillateur::kSortiePrincipale;
        if (pris[i][slot] == nullptr)
            pris[i][slot] = o.GetAdrOutput(sortie, slot);
        return pris[i][slot];
    }
    int64_t BlocsPour(double secondes) const { return static_cast<int64_t>(secondes * fs / kB) + 1; }

    COscillateur o;
    ParamOscillateur p;
    std::vector<float> ratio, sinus;
    long rc = -1;
    float fs = 44100.0f;
    float freq[kNbrVoies] = {};
    float largeurs[kNbrVoies] = {};
    int64_t modes[kNbrVoies] = {};
    bool sonne[kNbrVoies] = {};
    const BufferAudio* pris[3][kNbrVoies] = {};
};

// --- Measurements.

// Complex amplitude of x at f Hz over [debut, debut + n), Hann-windowed (a unit sine gives 1).
std::complex<double> Composante(const std::vector<float>& x, size_t debut, size_t n, double f, double fs)
{
    std::complex<double> s = 0.0;
    double somme = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double w =
            0.5 - 0.5 * std::cos(2.0 * kPi * (static_cast<double>(i) + 0.5) / static_cast<double>(n));
        const double t = static_cast<double>(debut + i);
        s += w * static_cast<double>(x[debut + i]) * std::polar(1.0, -2.0 * kPi * f * t / fs);
        somme += w;
    }
    return 2.0 * s / somme;
}

// Frequency of the fundamental near f0 (within a few Hz), from the phase advance of the
// component between windows: first 0.3 s apart, then across the whole stretch.
double Frequence(const std::vector<float>& x, size_t debut, double f0, double fs)
{
    const size_t n = static_cast<size_t>(fs * 0.1);
    auto phase = [&](size_t a) { return std::arg(Composante(x, a, n, f0, fs)) / (2.0 * kPi); };
    auto tours = [](double d) { return d - std::round(d); };
    const double a = phase(debut);
    const size_t proche = debut + static_cast<size_t>(fs * 0.3);
    const double f1 = f0 + tours(phase(proche) - a) / 0.3;
    const size_t fin = x.size() - n;
    const double dt = static_cast<double>(fin - debut) / fs;
    const double prevu = (f1 - f0) * dt;
    double d = phase(fin) - a;
    d += std::round(prevu - d);
    return f0 + d / dt;
}

// In-place radix-2 FFT.
void Fft(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const std::complex<double> wl = std::polar(1.0, -2.0 * kPi / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w = 1.0;
            for (size_t k = 0; k < len / 2; ++k)
            {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

// Power spectrum of 2^bits samples from debut, Blackman-Harris windowed; bin b is b fs / 2^bits Hz.
std::vector<double> Spectre(const std::vector<float>& x, size_t debut, int bits)
{
    const size_t n = size_t(1) << bits;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i)
    {
        const double u = 2.0 * kPi * static_cast<double>(i) / static_cast<double>(n);
        const double w =
            0.35875 - 0.48829 * std::cos(u) + 0.14128 * std::cos(2 * u) - 0.01168 * std::cos(3 * u);
        a[i] = w * static_cast<double>(x[debut + i]);
    }
    Fft(a);
    std::vector<double> p(n / 2);
    for (size_t i = 0; i < n / 2; ++i)
        p[i] = std::norm(a[i]);
    return p;
}

double Rms(const std::vector<float>& x, size_t debut, size_t fin)
{
    double s = 0.0;
    for (size_t i = debut; i < fin; ++i)
        s += static_cast<double>(x[i]) * static_cast<double>(x[i]);
    return std::sqrt(s / static_cast<double>(fin - debut));
}

double Moyenne(const std::vector<float>& x, size_t debut, size_t fin)
{
    double s = 0.0;
    for (size_t i = debut; i < fin; ++i)
        s += static_cast<double>(x[i]);
    return s / static_cast<double>(fin - debut);
}

double Db(double rapport)
{
    return 10.0 * std::log10(rapport);
}

// The rate a slot generates at a frequency: fs os / P with P = round(fs os / f).
double FrequenceQuantifiee(double fs, double os, double f)
{
    return fs * os / std::trunc(fs * os / f + 0.5);
}
} // namespace

namespace
{
// Largest component outside +-40 Hz of the harmonics of f (which that much covers, jitter and
// all), between lo and hi Hz, relative to the fundamental, in dB. Power is summed over +-9 bins.
double PireRepliement(const std::vector<float>& x, size_t debut, double f, double fs, double lo, double hi)
{
    const int bits = 16;
    const std::vector<double> p = Spectre(x, debut, bits);
    const double bin = fs / static_cast<double>(size_t(1) << bits);
    const int64_t n = static_cast<int64_t>(p.size());
    std::vector<double> s(p.size(), 0.0);
    for (int64_t i = 0; i < n; ++i)
        for (int64_t k = std::max<int64_t>(0, i - 9); k <= std::min<int64_t>(n - 1, i + 9); ++k)
            s[static_cast<size_t>(i)] += p[static_cast<size_t>(k)];
    std::vector<bool> harmonique(p.size(), false);
    for (int64_t k = 1; static_cast<double>(k) * f < fs / 2.0; ++k)
        for (int64_t i = static_cast<int64_t>((static_cast<double>(k) * f - 40.0) / bin);
             i <= static_cast<int64_t>((static_cast<double>(k) * f + 40.0) / bin); ++i)
            if (i >= 0 && i < n)
                harmonique[static_cast<size_t>(i)] = true;
    const double fondamentale = s[static_cast<size_t>(std::lround(f / bin))];
    double pire = 0.0;
    for (int64_t i = static_cast<int64_t>(lo / bin); i < std::min<int64_t>(n, static_cast<int64_t>(hi / bin));
         ++i)
        if (!harmonique[static_cast<size_t>(i)])
            pire = std::max(pire, s[static_cast<size_t>(i)]);
    return Db(pire / fondamentale);
}

// Share of the power (DC excluded) that lies within +-15 Hz of the harmonics of f.
double PartHarmonique(const std::vector<float>& x, size_t debut, double f, double fs)
{
    const int bits = 15;
    const std::vector<double> p = Spectre(x, debut, bits);
    const double bin = fs / static_cast<double>(size_t(1) << bits);
    double total = 0.0, dedans = 0.0;
    for (size_t i = static_cast<size_t>(20.0 / bin); i < p.size(); ++i)
    {
        const double hz = static_cast<double>(i) * bin;
        const double k = std::round(hz / f);
        total += p[i];
        if (k >= 1.0 && std::fabs(hz - k * f) <= 15.0)
            dedans += p[i];
    }
    return dedans / total;
}

// Fraction of samples below zero.
double PartNegative(const std::vector<float>& x, size_t debut, size_t fin)
{
    size_t n = 0;
    for (size_t i = debut; i < fin; ++i)
        n += x[i] < 0.0f ? 1 : 0;
    return static_cast<double>(n) / static_cast<double>(fin - debut);
}

// A constant modulation source: one float block with its guard.
struct Source
{
    float donnees[9 + kB] = {};
    BufferAudio desc;
    explicit Source(float v = 0.0f)
    {
        desc.data = donnees + 9;
        desc.guard = 9;
        desc.length = kB;
        Regle(v);
    }
    void Regle(float v)
    {
        for (float& d : donnees)
            d = v;
    }
};

bool Subnormal(float x)
{
    return x != 0.0f && std::fabs(x) < FLT_MIN;
}
} // namespace

// --- Step tables.

namespace
{
struct CaseJeu
{
    float fs;
    int64_t os;
    int64_t longueur;
    float finCarre, finScie;     // last entries
    float creteCarre, creteScie; // maxima
};
// The 48 and 96 kHz saw ends are our choice (the square ends and every maximum are given).
const CaseJeu kJeux[] = {
    {44100.0f, 512, 16384, 1.001560f, 1.001747f, 1.0121f, 1.2494f},
    {48000.0f, 1024, 34950, 1.01551f, 1.001747f, 1.024f, 1.272f},
    {96000.0f, 2048, 40400, 1.01188f, 1.001747f, 1.014f, 1.249f},
};
} // namespace

TEST(Echelons, EachRateSetHasItsLengthEndsAndMaxima)
{
    for (const CaseJeu& c : kJeux)
    {
        const JeuEchelons& j = EchelonsPourFrequence(c.fs);
        ASSERT_EQ(j.os, c.os);
        ASSERT_EQ(j.longueur, c.longueur);
        const int64_t L = j.longueur;
        const float* tables[2] = {j.carre, j.scie};
        const float fins[2] = {c.finCarre, c.finScie};
        const float cretes[2] = {c.creteCarre, c.creteScie};
        for (int t = 0; t < 2; ++t)
        {
            const float* T = tables[t];
            SCOPED_TRACE(::testing::Message() << c.fs << (t == 0 ? " square" : " saw"));
            EXPECT_LT(T[0], 0.0f) << "starts just below 0";
            for (int64_t i = 0; i < 16; ++i)
                EXPECT_LT(std::fabs(T[i]), 1e-6f) << i;
            EXPECT_NEAR(T[L - 1], fins[t], 1e-6f);
            EXPECT_NEAR(*std::max_element(T, T + L), cretes[t], 1e-6f);
            // One crossing of 0.5, within a sample of the centre, and no symmetry about it.
            int64_t passages = 0, ou = 0;
            for (int64_t i = 0; i + 1 < L; ++i)
                if (T[i] < 0.5f && T[i + 1] >= 0.5f)
                {
                    ++passages;
                    ou = i;
                }
            EXPECT_EQ(passages, 1);
            EXPECT_LT(std::abs(ou - L / 2), j.os);
            EXPECT_GT(std::fabs(T[L / 2 + j.os] + T[L / 2 - j.os] - 1.0f), 0.05f);
        }
        EXPECT_GT(*std::max_element(j.scie, j.scie + L), *std::max_element(j.carre, j.carre + L) + 0.2f)
            << "the saw table is the brighter one";
    }
    // The bank picks the set of its rate, and keeps the guard it was built with.
    for (float fs : {22050.0f, 44100.0f, 48000.0f, 88200.0f, 192000.0f})
    {
        Banc b(fs);
        ASSERT_EQ(b.rc, 0);
        EXPECT_EQ(b.o.Echelons().os, fs <= 44100.0f ? 512 : (fs <= 48000.0f ? 1024 : 2048)) << fs;
        EXPECT_EQ(b.o.GetNbrEchGarde(), 9);
    }
}

TEST(Echelons, The44100PairHasItsStatedShape)
{
    const JeuEchelons& j = EchelonsPourFrequence(44100.0f);
    const struct
    {
        int64_t index;
        float carre, scie;
    } entrees[] = {{0, -0.000000013f, -0.000000019f},
                   {7680, -0.041284f, -0.065054f},
                   {8192, 0.169739f, 0.251415f},
                   {8704, 0.785696f, 1.126200f},
                   {16383, 1.001560f, 1.001747f}};
    for (const auto& e : entrees)
    {
        EXPECT_NEAR(j.carre[e.index], e.carre, e.index == 0 ? 1e-9f : 5e-7f) << e.index;
        EXPECT_NEAR(j.scie[e.index], e.scie, e.index == 0 ? 1e-9f : 5e-7f) << e.index;
    }
    const struct
    {
        const char* what;
        const float* T;
        int64_t creux, crete, demi;
        float valeurCreux, valeurCrete;
    } formes[] = {{"square", j.carre, 7768, 10147, 8458, -0.047f, 1.0121f},
                  {"saw", j.scie, 7780, 8939, 8330, -0.077f, 1.2494f}};
    for (const auto& f : formes)
    {
        const float* T = f.T;
        const int64_t L = j.longueur;
        EXPECT_EQ(std::min_element(T, T + L) - T, f.creux) << f.what;
        EXPECT_NEAR(T[f.creux], f.valeurCreux, 1e-6f) << f.what;
        EXPECT_EQ(std::max_element(T, T + L) - T, f.crete) << f.what;
        EXPECT_NEAR(T[f.crete], f.valeurCrete, 1e-6f) << f.what;
        EXPECT_LT(T[f.demi], 0.5f) << f.what;
        EXPECT_GE(T[f.demi + 1], 0.5f) << f.what;
    }
    // Steepest point of the square, from slopes over an eighth of a sample either side (closer
    // neighbours differ by less than their float rounding there).
    int64_t raide = 64;
    for (int64_t i = 64; i + 64 < j.longueur; ++i)
        if (j.carre[i + 64] - j.carre[i - 64] > j.carre[raide + 64] - j.carre[raide - 64])
            raide = i;
    EXPECT_NEAR(static_cast<double>(raide), 8417.0, 1.0);
}

// The kernel (the table's slope) carries next to nothing above 0.62 of the rate: what a partial
// up there folds into the audible band is what aliasing is made of.
TEST(Echelons, KernelsAreBandLimited)
{
    for (const CaseJeu& c : kJeux)
    {
        const JeuEchelons& j = EchelonsPourFrequence(c.fs);
        for (const float* T : {j.carre, j.scie})
        {
            auto reponse = [&](double f)
            {
                std::complex<double> s = 0.0;
                const std::complex<double> pas = std::polar(1.0, -2.0 * kPi * f / static_cast<double>(j.os));
                std::complex<double> r = 1.0;
                for (int64_t n = 1; n < j.longueur; ++n, r *= pas)
                    s += static_cast<double>(T[n] - T[n - 1]) * r;
                return std::abs(s);
            };
            const double dc = reponse(0.0);
            double pire = 0.0;
            for (double f = 0.62; f <= 3.0; f += 0.0137)
                pire = std::max(pire, reponse(f) / dc);
            EXPECT_LT(20.0 * std::log10(pire), -50.0) << c.fs << (T == j.carre ? " square" : " saw");
        }
    }
}

// --- Pitch and width.

// The generated rate is fs os / P. Mid-range keys move with the +-0.3 Hz per-block jitter (and
// the period's small per-edge shortfall below 1.5 kHz); high keys sit on one period whatever the
// jitter, so their quantised rate shows to the millihertz.
TEST(OscillateurHauteur, GeneratedFrequencyIsQuantisedToThePeriodGrid)
{
    const struct
    {
        float fs, f;
        double attendu, tolerance;
    } cas[] = {
        {44100.0f, 440.0f, 440.0031, 0.02},       // P = 51316
        {44100.0f, 12543.85f, 12544.0000, 0.002}, // P = 1800
        {48000.0f, 440.0f, 440.0004, 0.02},       // P = 111709
        {48000.0f, 10000.0f, 10000.4069, 0.002},  // P = 4915
        {96000.0f, 440.0f, 440.0004, 0.02},       // P = 446836
        {96000.0f, 17000.0f, 17000.2594, 0.002},  // P = 11565
    };
    for (const auto& c : cas)
    {
        Banc b(c.fs);
        b.Formes(0, true, false, false);
        b.Joue(0, c.f);
        const std::vector<float> x = b.Rend(0, b.BlocsPour(4.0));
        EXPECT_NEAR(Frequence(x, static_cast<size_t>(c.fs * 0.1), c.f, c.fs), c.attendu, c.tolerance)
            << c.fs << " Hz rate, " << c.f << " Hz";
        EXPECT_NEAR(c.attendu, FrequenceQuantifiee(c.fs, static_cast<double>(b.o.Echelons().os), c.f), 1e-4);
    }
}

TEST(OscillateurHauteur, PitchRatioIsATableLookupHeldToItsRange)
{
    Banc b;
    const float r = 1.0594631f; // 2^(1/12)
    const struct
    {
        float demiTons, attendu;
    } cas[] = {
        {0.0f, 1.0f},
        {12.0f, 2.0f},
        {-12.0f, 0.5f},
        {-0.5f, 0.5f * (1.0f / r + 1.0f)}, // between the entries for -1 and 0
        {-12.5f, 0.25f * (1.0f / r + 1.0f)}, // between -13 and -12
        {-0.0f, 1.0f},
        {120.0f, 1024.0f},
        {-120.0f, 1.0f / 1024.0f},
        {130.0f, 1024.0f}, // beyond the table: held at its ends
        {-500.0f, 1.0f / 1024.0f},
        {NAN, 1.0f},
    };
    for (const auto& c : cas)
        EXPECT_NEAR(b.o.PuissanceRacineDeux(c.demiTons), c.attendu, 2e-6f * c.attendu) << c.demiTons;
}

// What each modulation input does to the frequency of a 440 Hz slot, read after one block.
TEST(OscillateurHauteur, ModulationInputsMoveThePitch)
{
    const struct
    {
        const char* what;
        int64_t entree;
        float valeur;
        float fm, fmDepth, bend; // bank values (code 8, code 13)
        float attendu;
    } cas[] = {
        {"pitch cord, 0.5 of 24 semitones", COscillateur::kEntreePitch, 0.5f, 0, 0, 24, 880.0f},
        {"FM input, amount 0.5", COscillateur::kEntreeFm, 1.0f, 0.5f, 0, 24, 440.0f * 1.4142135f},
        {"bend +0.5 over 2 semitones", COscillateur::kEntreeBend, 0.5f, 0, 0, 2, 440.0f * 1.0594631f},
        {"bend range 0 multiplies by 1 + s", COscillateur::kEntreeBend, 0.5f, 0, 0, 0, 660.0f},
        {"bend range below 0: no effect", COscillateur::kEntreeBend, 0.5f, 0, 0, -1, 440.0f},
        {"pitch far down: 0.001 Hz", COscillateur::kEntreePitch, -5.0f, 0, 0, 24, 440.0f / 1024.0f},
        {"pitch far up: 20 kHz", COscillateur::kEntreePitch, 5.0f, 0, 0, 24, 20000.0f},
    };
    for (const auto& c : cas)
    {
        Banc b;
        Source s(c.valeur);
        b.p.fmAmount = c.fm;
        b.p.fmDepthAmount = c.fmDepth;
        b.Code(COscillateur::kCodeFm);
        b.p.bendRange = c.bend;
        b.Code(COscillateur::kCodeBend);
        ASSERT_EQ(b.o.SetAdrBufferModulation(c.entree, &s.desc, 0, 3), 0);
        b.Formes(0, true, false, false);
        b.Joue(0, 440.0f);
        b.Rend(0, 1);
        EXPECT_NEAR(b.o.FrequenceVoie(0), c.attendu, 0.3f * c.attendu / 440.0f + 1e-3f) << c.what;
    }
    // The FM depth input scales the FM amount: (d * depth amount + amount) * s * 12 semitones.
    Banc b;
    Source fm(1.0f), d(0.5f);
    b.p.fmAmount = 0.25f;
    b.p.fmDepthAmount = 1.5f;
    b.Code(COscillateur::kCodeFm);
    b.o.SetAdrBufferModulation(COscillateur::kEntreeFm, &fm.desc, 0, 1);
    b.o.SetAdrBufferModulation(COscillateur::kEntreeFmDepth, &d.desc, 0, 2);
    b.Formes(0, true, false, false);
    b.Joue(0, 440.0f);
    b.Rend(0, 1);
    EXPECT_NEAR(b.o.FrequenceVoie(0), 880.0f, 0.6f) << "(0.5 * 1.5 + 0.25) * 12 = 12 semitones";
    // And the octave is heard.
    const std::vector<float> x = b.Rend(0, b.BlocsPour(1.0));
    EXPECT_NEAR(Frequence(x, 4410, 880.0, 44100.0), 880.0, 0.05);
}

// A pitch sum far beyond the ratio table's 241 entries is held at its end instead of reading
// past it: six cords at 1 ask for 144 semitones, the slot plays 120 (x 1024).
TEST(OscillateurHauteur, PitchSumBeyondTheRatioTableIsHeldAtItsEnd)
{
    Banc b;
    Source s(1.0f);
    for (int64_t c = 0; c < 6; ++c)
        ASSERT_EQ(b.o.SetAdrBufferModulation(COscillateur::kEntreePitch, &s.desc, 0, c), 0);
    b.Formes(0, true, true, false);
    b.Joue(0, 15.0f);
    const std::vector<float> haut = b.Rend(0, 20);
    EXPECT_NEAR(b.o.FrequenceVoie(0), 15.0f * 1024.0f, 0.3f * 1024.0f);
    EXPECT_TRUE(ToutFini(haut));
    s.Regle(-1.0f);
    b.Joue(0, 1000.0f);
    b.Rend(0, 2);
    EXPECT_NEAR(b.o.FrequenceVoie(0), 1000.0f / 1024.0f, 0.3f / 1024.0f);
}

TEST(OscillateurHauteur, WidthIsHeldToItsLimits)
{
    const struct
    {
        float largeur;
        bool triangle;
        float attendu;
    } cas[] = {{0.995f, false, 0.98f}, {0.995f, true, 0.8f}, {0.0f, false, 0.02f},
               {-1.0f, true, 0.2f},    {0.3f, false, 0.3f},  {NAN, false, 0.02f}};
    for (const auto& c : cas)
    {
        Banc b;
        b.Formes(0, false, true, c.triangle);
        b.Joue(0, 200.0f, c.largeur);
        const std::vector<float> x = b.Rend(0, b.BlocsPour(0.5));
        EXPECT_FLOAT_EQ(b.o.LargeurVoie(0), c.attendu)
            << c.largeur << (c.triangle ? " with" : " without") << " the triangle";
        if (!c.triangle)
        {
            EXPECT_NEAR(PartNegative(x, 2205, x.size()), c.attendu, 0.01) << "the square's low part";
        }
    }
    // Width modulation: target = base + 0.48 * (input * depth + cords), gliding with 0.4 ms.
    Banc b;
    Source pwm(0.5f), cordon(0.25f);
    b.p.slot = 0;
    b.p.pwmDepth = 0.5f;
    b.Code(COscillateur::kCodeProfondeurPwm);
    b.o.SetAdrBufferModulation(COscillateur::kEntreeLargeur, &pwm.desc, 0, 1);
    b.o.SetAdrBufferModulation(COscillateur::kEntreeLargeurs, &cordon.desc, 0, 2);
    b.Formes(0, false, true, false);
    b.Joue(0, 200.0f, 0.3f);
    const std::vector<float> x = b.Rend(0, b.BlocsPour(0.5));
    EXPECT_FLOAT_EQ(b.o.LargeurVoie(0), 0.3f + 0.48f * (0.25f + 0.25f));
    EXPECT_NEAR(PartNegative(x, 2205, x.size()), 0.54, 0.01);
}

// --- Waveforms.

// The main output carries minus the saw phase: a ramp rising from -0.5 to 0.5 over each period,
// falling at the wrap.
TEST(OscillateurFormes, SawRisesAcrossEachPeriodAndFallsAtTheWrap)
{
    for (float fs : {44100.0f, 96000.0f})
    {
        Banc b(fs);
        b.Formes(0, true, false, false);
        const float f = fs / 147.0f; // a whole number of samples per period
        b.Joue(0, f);
        const std::vector<float> x = b.Rend(0, b.BlocsPour(0.5));
        const size_t debut = static_cast<size_t>(fs * 0.1);
        EXPECT_NEAR(Rms(x, debut, debut + 147 * 100), 1.0 / std::sqrt(12.0), 0.005) << fs;
        EXPECT_NEAR(Moyenne(x, debut, debut + 147 * 100), 0.0, 0.005) << fs;
        // Away from the edges the ramp climbs 1 / 147 per sample; the wrap is the one big fall.
        size_t montees = 0, chutes = 0, milieu = 0;
        for (size_t i = debut + 1; i < debut + 147 * 50; ++i)
        {
            const float d = x[i] - x[i - 1];
            chutes += d < -0.5f ? 1 : 0;
            if (std::fabs(x[i]) < 0.3f && std::fabs(x[i - 1]) < 0.3f)
            {
                ++milieu;
                montees += std::fabs(d - 1.0f / 147.0f) < 1e-3f ? 1 : 0;
            }
        }
        EXPECT_EQ(chutes, 50u) << fs;
        EXPECT_EQ(montees, milieu) << fs;
        EXPECT_GT(milieu, 50u * 70u) << fs;
    }
}

// The square is minus the square level: low (-0.5) for the width's share of each period from
// the wrap, high (+0.5) for the rest.
TEST(OscillateurFormes, SquareIsLowForTheWidthAndHighForTheRest)
{
    for (float largeur : {0.1f, 0.25f, 0.5f, 0.75f})
    {
        Banc b;
        b.Formes(0, true, true, false);
        b.Joue(0, 44100.0f / 400.0f, largeur);
        const std::vector<float> scieCarre = b.Rend(0, b.BlocsPour(0.5));
        Banc c;
        c.Formes(0, false, true, false);
        c.Joue(0, 44100.0f / 400.0f, largeur);
        const std::vector<float> x = c.Rend(0, c.BlocsPour(0.5));
        const size_t debut = 4410, fin = debut + 400 * 20;
        EXPECT_NEAR(PartNegative(x, debut, fin), largeur, 0.005) << largeur;
        EXPECT_NEAR(Moyenne(x, debut, fin), 0.5 - largeur, 0.005) << largeur;
        // Plateaus, away from the edges, at -0.5 and +0.5.
        for (size_t i = debut; i < fin; ++i)
        {
            if (std::fabs(std::fabs(x[i]) - 0.5f) > 0.02f)
            {
                ASSERT_TRUE(std::fabs(x[i] - x[i - 8]) > 0.1f || std::fabs(x[i] - x[i + 8]) > 0.1f)
                    << "only near an edge, sample " << i;
            }
        }
        // Relative to the saw (the sum minus the square): the square is low right after the wrap,
        // while the saw climbs from -0.5 to -0.5 + width.
        double scie = 0.0, n = 0.0;
        for (size_t i = debut; i < fin; ++i)
            if (x[i] < 0.0f)
            {
                scie += scieCarre[i] - x[i];
                n += 1.0;
            }
        EXPECT_NEAR(scie / n, -0.5 + largeur / 2.0, 0.01) << largeur;
    }
}

// The triangle integrates the band-limited pulse: peak-to-peak 1, no DC, and silent for the
// first 4 Q - 1 samples of a fresh start (while the integrator has no history yet).
TEST(OscillateurFormes, TriangleSpansOneWithoutDcAfterItsStartSilence)
{
    const struct
    {
        float fs;
        size_t silence;
    } cas[] = {{44100.0f, 31}, {48000.0f, 31}, {96000.0f, 15}};
    for (const auto& c : cas)
        for (float largeur : {0.5f, 0.3f})
        {
            Banc b(c.fs);
            b.Formes(0, false, false, true);
            b.Joue(0, 440.0f, largeur);
            const std::vector<float> x = b.Rend(0, b.BlocsPour(1.0));
            for (size_t i = 0; i < c.silence; ++i)
                ASSERT_EQ(x[i], 0.0f) << c.fs << " sample " << i;
            EXPECT_NE(x[c.silence], 0.0f) << c.fs;
            const size_t debut = static_cast<size_t>(c.fs * 0.5);
            const auto [lo, hi] = std::minmax_element(x.begin() + static_cast<long>(debut), x.end());
            EXPECT_NEAR(*hi - *lo, 1.0f, 0.02f) << c.fs << " width " << largeur;
            EXPECT_NEAR(Moyenne(x, debut, x.size()), 0.0, 0.005) << c.fs;
            if (largeur == 0.5f) // a symmetric triangle: fundamental 4 / pi^2, third harmonic 1/9 of it
            {
                const double h1 = std::abs(Composante(x, debut, x.size() - debut, 440.0, c.fs));
                const double h3 = std::abs(Composante(x, debut, x.size() - debut, 1320.0, c.fs));
                EXPECT_NEAR(h1, 4.0 / (kPi * kPi), 0.01) << c.fs;
                EXPECT_NEAR(h3 / h1, 1.0 / 9.0, 0.005) << c.fs;
            }
        }
}

// The sine output reads the engine's coloured table: harmonics 2, 3 and 5 at 0.013867,
// 0.005203 and 0.0015 of the fundamental. Without the engine's table the bank's own is pure.
TEST(OscillateurFormes, SineOutputCarriesTheColouredTablesHarmonics)
{
    for (bool moteur : {true, false})
    {
        Banc b(44100.0f, 1, moteur);
        b.Joue(0, 1000.0f);
        const std::vector<float> x = b.Rend(0, b.BlocsPour(1.5), COscillateur::kSortieSinus);
        const size_t debut = 22050, n = x.size() - debut;
        const double h1 = std::abs(Composante(x, debut, n, 1000.0, 44100.0));
        EXPECT_NEAR(h1, 1.0, 0.002);
        const struct
        {
            int k;
            double niveau;
        } harmoniques[] = {{2, 0.013867}, {3, 0.005203}, {4, 0.0}, {5, 0.0015}};
        for (const auto& h : harmoniques)
        {
            const double a = std::abs(Composante(x, debut, n, 1000.0 * h.k, 44100.0)) / h1;
            if (moteur && h.niveau > 0.0)
                EXPECT_NEAR(20.0 * std::log10(a), 20.0 * std::log10(h.niveau), 0.3) << "harmonic " << h.k;
            else
                EXPECT_LT(a, 1e-4) << "harmonic " << h.k << (moteur ? "" : " of the pure sine");
        }
    }
}

// A new user of the sine output hears it fade in from 0 (50 ms); the main output is untouched
// by it, and a waveform switched off fades out with the same time constant, then stops.
TEST(OscillateurFormes, SineFadesInAndWaveformsFadeWithTheirSwitches)
{
    Banc b;
    b.Formes(0, false, true, false);
    b.Joue(0, 1000.0f);
    const std::vector<float> sinus = b.Rend(0, b.BlocsPour(0.3), COscillateur::kSortieSinus);
    EXPECT_LT(MaxAbs(sinus, 0, 44), 0.05f) << "the first block starts from silence";
    const float debut = MaxAbs(sinus, 2205 - 44, 2205 + 44); // around 50 ms: 1 - 1/e of full level
    EXPECT_NEAR(debut, 0.63f, 0.05f);
    EXPECT_NEAR(MaxAbs(sinus, 11025), 1.0f, 0.02f);

    // The square off: it decays with the 50 ms coefficient until within 0.01, then is silent.
    b.Formes(0, false, false, false);
    const std::vector<float> x = b.Rend(0, b.BlocsPour(0.5));
    EXPECT_NEAR(MaxAbs(x, 2205 - 44, 2205 + 44), 0.5f * 0.37f, 0.03f);
    const std::vector<float> apres = b.Rend(0, b.BlocsPour(0.2));
    EXPECT_EQ(MaxAbs(apres), 0.0f) << "after the fade and the denormal guard's tiny noise, silence";
    // And on again: it fades in.
    b.Formes(0, false, true, false);
    const std::vector<float> retour = b.Rend(0, b.BlocsPour(0.3));
    EXPECT_LT(MaxAbs(retour, 0, 44), 0.05f);
    EXPECT_NEAR(MaxAbs(retour, 2205 - 44, 2205 + 44), 0.5f * 0.63f, 0.04f);
    EXPECT_NEAR(MaxAbs(retour, 11025), 0.5f, 0.05f);
}

// The main output is the triangle, minus the square, minus the saw, added place by place in that
// order, each at its own level: while some levels fade out and the others hold, it is bit for bit
// the sum of each waveform rendered alone with the same switches.
TEST(OscillateurFormes, MainOutputSumsItsWaveformsEachAtItsOwnLevel)
{
    struct Cas
    {
        const char* quoi;
        bool depart[3];   // saw, square, triangle at the start
        int64_t coupe[3]; // block at which each is switched off (-1: never)
    };
    const Cas cas[] = {
        {"square fades, saw holds", {true, true, false}, {-1, 20, -1}},
        {"saw fades, triangle and square hold", {true, true, true}, {30, -1, -1}},
        {"square, then saw fade over the triangle", {true, true, true}, {45, 10, -1}},
    };
    constexpr int64_t kBlocs = 400;
    for (const Cas& c : cas)
    {
        // Each waveform alone, then all of them together, with the same messages at the same blocks.
        const auto rend = [&c](const bool* avec)
        {
            Banc b;
            bool formes[3];
            for (int i = 0; i < 3; ++i)
                formes[i] = c.depart[i] && avec[i];
            b.Formes(0, formes[0], formes[1], formes[2]);
            b.Joue(0, 330.0f);
            std::vector<float> x;
            for (int64_t k = 0; k < kBlocs; ++k)
            {
                bool change = false;
                for (int i = 0; i < 3; ++i)
                    if (c.coupe[i] == k && formes[i])
                        formes[i] = false, change = true;
                if (change)
                    b.Formes(0, formes[0], formes[1], formes[2]);
                const std::vector<float> bloc = b.Rend(0, 1);
                x.insert(x.end(), bloc.begin(), bloc.end());
            }
            return x;
        };
        const bool tous[3] = {true, true, true};
        const std::vector<float> ensemble = rend(tous);
        std::vector<std::vector<float>> seules;
        for (int i : {2, 1, 0}) // triangle, square, saw: the order they are summed in
        {
            if (!c.depart[i])
                continue;
            bool une[3] = {false, false, false};
            une[i] = true;
            seules.push_back(rend(une));
        }
        for (int64_t k = 0; k < kBlocs; ++k)
        {
            for (int64_t j = k * kB; j < (k + 1) * kB; ++j)
            {
                // A waveform faded out leaves its render to the tiny denormal guard, then silence:
                // it no longer takes part in the sum.
                bool premier = true;
                float attendu = 0.0f;
                for (const std::vector<float>& x : seules)
                {
                    if (MaxAbs(x, static_cast<size_t>(k * kB), static_cast<size_t>((k + 1) * kB)) < 1e-15f)
                        continue;
                    attendu = premier ? x[static_cast<size_t>(j)] : attendu + x[static_cast<size_t>(j)];
                    premier = false;
                }
                ASSERT_EQ(ensemble[static_cast<size_t>(j)], attendu) << c.quoi << ", place " << j;
            }
        }
    }
}

// The noise: a chaotic sequence of variance level^2 / 2 through the bank's 9 kHz low-pass; its
// cords scale the level by 10^(1.2 m).
TEST(OscillateurFormes, NoiseLevelFollowsItsMessageAndCords)
{
    // The filter the bank uses, settled, gives the expected power gain from its impulse response.
    EQBand filtre;
    filtre.Initialize(1.0f / 44100.0f);
    filtre.SetType(EQBand::kLowPass);
    filtre.SetFreq(9000.0f);
    filtre.SetQ(0.5f);
    std::vector<float> zero(kB, 0.0f), y(kB);
    for (int i = 0; i < 300; ++i)
        filtre.Process(zero.data(), y.data(), kB);
    double gain = 0.0;
    std::vector<float> impulsion(4096, 0.0f);
    impulsion[0] = 1.0f;
    filtre.Process(impulsion.data(), impulsion.data(), 4096);
    for (float h : impulsion)
        gain += static_cast<double>(h) * static_cast<double>(h);

    const struct
    {
        float niveau, cordon;
        double attendu;
    } cas[] = {{1.0f, 0.0f, std::sqrt(0.5 * gain)},
               {0.25f, 0.0f, 0.25 * std::sqrt(0.5 * gain)},
               {0.25f, 0.5f, 0.25 * std::pow(10.0, 0.6) * std::sqrt(0.5 * gain)},
               {0.25f, -0.5f, 0.25 * std::pow(10.0, -0.6) * std::sqrt(0.5 * gain)}};
    for (const auto& c : cas)
    {
        Banc b;
        Source s(c.cordon);
        if (c.cordon != 0.0f)
            b.o.SetAdrBufferModulation(COscillateur::kEntreeBruit, &s.desc, 0, 7);
        b.Bruit(0, c.niveau);
        b.Joue(0, 440.0f);
        const std::vector<float> x = b.Rend(0, b.BlocsPour(3.0));
        EXPECT_NEAR(Rms(x, 22050, x.size()) / c.attendu, 1.0, 0.03) << c.niveau << " " << c.cordon;
        EXPECT_NEAR(Moyenne(x, 22050, x.size()), 0.0, 0.01 * c.attendu);
    }
}

// --- Hard sync.

namespace
{
// Bank I's slot 0 (the slave, sync mode `mode`) reads bank II's slot 0 (the master) as the
// engine wires them; blocks run in the engine's order, bank I first.
std::vector<float> RendSynchro(float fMaitre, float fEsclave, int64_t mode, bool triangle, bool maitreSonne,
                               float secondes)
{
    Banc esclave(44100.0f, 1), maitre(44100.0f, 2);
    maitre.Formes(0, true, false, false);
    if (maitreSonne)
        maitre.Joue(0, fMaitre);
    esclave.Formes(0, true, false, triangle);
    esclave.Joue(0, fEsclave, 0.5f, mode);
    const BufferAudio* flux = maitre.Prend(0, COscillateur::kSortieSynchro);
    EXPECT_EQ(esclave.o.SetAdrBufferModulation(COscillateur::kEntreeSynchro, flux, 0, 4), 0);
    const BufferAudio* sortie = esclave.Prend(0, COscillateur::kSortiePrincipale);
    std::vector<float> x;
    for (int64_t k = 0; k < esclave.BlocsPour(secondes); ++k)
    {
        esclave.Bloc();
        maitre.Bloc();
        x.insert(x.end(), sortie->data, sortie->data + kB);
    }
    return x;
}
} // namespace

TEST(OscillateurSynchro, SlaveFollowsTheMasterPeriodOnlyWhileItsTriangleIsOff)
{
    const double fm = FrequenceQuantifiee(44100.0, 512.0, 300.0);
    const double fe = FrequenceQuantifiee(44100.0, 512.0, 470.0);
    const std::vector<float> synchro = RendSynchro(300.0f, 470.0f, 1, false, true, 1.5f);
    EXPECT_GT(PartHarmonique(synchro, 11025, fm, 44100.0), 0.97) << "a synced saw repeats with the master";
    EXPECT_LT(PartHarmonique(synchro, 11025, fe, 44100.0), 0.2);
    EXPECT_TRUE(ToutFini(synchro));

    const std::vector<float> triangle = RendSynchro(300.0f, 470.0f, 1, true, true, 1.5f);
    EXPECT_GT(PartHarmonique(triangle, 11025, fe, 44100.0), 0.97) << "with the triangle on, no sync";

    const std::vector<float> sans = RendSynchro(300.0f, 470.0f, 0, false, true, 1.5f);
    EXPECT_GT(PartHarmonique(sans, 11025, fe, 44100.0), 0.97) << "sync mode 0";

    const std::vector<float> muet = RendSynchro(300.0f, 470.0f, 1, false, false, 1.5f);
    EXPECT_GT(PartHarmonique(muet, 11025, fe, 44100.0), 0.97) << "a silent master streams -300000";
}

// Late sync (mode 2) takes a master wrap only in the last quarter of the slave's period: a
// master at three times the slave's rate wraps at a third and two thirds in (ignored) and near
// the slave's own wrap.
TEST(OscillateurSynchro, LateSyncIgnoresWrapsEarlyInTheSlavePeriod)
{
    const double fm = FrequenceQuantifiee(44100.0, 512.0, 330.0);
    const std::vector<float> tot = RendSynchro(330.0f, 100.0f, 1, false, true, 1.5f);
    EXPECT_GT(PartHarmonique(tot, 11025, fm, 44100.0), 0.97) << "mode 1 restarts at every master wrap";
    const std::vector<float> tard = RendSynchro(330.0f, 100.0f, 2, false, true, 1.5f);
    EXPECT_LT(PartHarmonique(tard, 11025, fm, 44100.0), 0.5);
    EXPECT_GT(PartHarmonique(tard, 11025, fm / 3.0, 44100.0), 0.97)
        << "mode 2 restarts once per three master periods, near its own wrap";
}
// Ten seconds of sync (jittered periods on both sides) leave every slave period equal to its
// master period: the sync step keeps landing on the master's wrap.
TEST(OscillateurSynchro, SyncedPeriodsStayEqualOverLongStretches)
{
    const double fm = FrequenceQuantifiee(44100.0, 512.0, 330.0);
    const std::vector<float> x = RendSynchro(330.0f, 100.0f, 1, false, true, 10.0f);
    EXPECT_GT(PartHarmonique(x, x.size() - 44100, fm, 44100.0), 0.99);
    EXPECT_LT(PartHarmonique(x, x.size() - 44100, fm / 2.0, 44100.0) -
                  PartHarmonique(x, x.size() - 44100, fm, 44100.0),
              0.005)
        << "nothing between the master's harmonics (a step placed late every other period would put it "
           "there)";
}

// --- Faults mended and long runs.

// The square ring accumulates (each sample adds its level, each edge its residual), so it must
// be cleared behind the read position on every block it is written, not only after the square
// stops: ten seconds in, the plateaus are still at +-0.5.
TEST(OscillateurRobustesse, SquareRingStaysCleanWhileTheSquarePlays)
{
    Banc b;
    b.Formes(0, false, true, false);
    b.Joue(0, 200.0f, 0.5f);
    b.Rend(0, b.BlocsPour(10.0));
    const std::vector<float> x = b.Rend(0, b.BlocsPour(0.2));
    EXPECT_NEAR(Rms(x, 0, x.size()), 0.5, 0.01);
    EXPECT_NEAR(Moyenne(x, 0, x.size()), 0.0, 0.01);
    EXPECT_LT(MaxAbs(x), 0.56f);
    // Off for a while and on again: the ring comes back clean.
    b.Formes(0, false, false, false);
    b.Rend(0, b.BlocsPour(0.5));
    b.Formes(0, false, true, false);
    const std::vector<float> y = b.Rend(0, b.BlocsPour(1.0));
    EXPECT_NEAR(Rms(y, 22050, y.size()), 0.5, 0.01);
    EXPECT_NEAR(Moyenne(y, 22050, y.size()), 0.0, 0.01);
}

namespace
{
// Counter stream samples that neither follow their predecessor by about os nor start a period.
// (A width edge re-reads the count from the phase, which the jitter may have moved by a few
// dozen units; a restart lands anywhere in the period.)
int64_t Ruptures(const std::vector<int64_t>& c, size_t debut, int64_t os)
{
    int64_t n = 0;
    for (size_t i = debut + 1; i < c.size(); ++i)
        if (std::abs(c[i] - c[i - 1] - os) > 1000 && !(c[i] < 2 * os && c[i - 1] > c[i]))
            ++n;
    return n;
}
} // namespace

// Switching the triangle on restarts the slot at a new random phase, from the read position.
// The rings it rewrites must not keep what they held there: the saw stays a single saw.
// Switching the square on does not restart the slot.
TEST(OscillateurRobustesse, SwitchingTheTriangleOnRestartsTheSlotCleanly)
{
    Banc b;
    b.Formes(0, true, false, false);
    b.Joue(0, 300.0f);
    b.Prend(0, COscillateur::kSortiePrincipale);
    b.RendSynchro(0, b.BlocsPour(0.5));
    b.Formes(0, true, true, false);
    const std::vector<int64_t> carre = b.RendSynchro(0, 20);
    EXPECT_EQ(Ruptures(carre, 0, 512), 0) << "the square joins the running period";

    const BufferAudio* sortie = b.Prend(0, COscillateur::kSortiePrincipale);
    b.Formes(0, true, false, false);
    b.RendSynchro(0, b.BlocsPour(0.2));
    const int64_t avant = b.Prend(0, COscillateur::kSortieSynchro)->gate[kB - 1];
    b.Formes(0, true, false, true);
    std::vector<float> x;
    std::vector<int64_t> c = {avant};
    for (int k = 0; k < 4; ++k)
    {
        const std::vector<int64_t> bloc = b.RendSynchro(0, 1);
        c.insert(c.end(), bloc.begin(), bloc.end());
        x.insert(x.end(), sortie->data, sortie->data + kB);
    }
    EXPECT_EQ(Ruptures(c, 0, 512), 1) << "one restart, at the block where the triangle came on";
    EXPECT_LT(MaxAbs(x), 0.8f) << "one saw (with its overshoot), not the old and the new one summed";
}

// Thirty seconds of sounding-but-silent slots, and of stopped ones, after a busy note: every
// output stays finite, nothing is left in the range of denormal numbers, and the main output
// ends at exact silence.
TEST(OscillateurRobustesse, ThirtySecondsOfSilenceStayFiniteAndNormal)
{
    for (bool arrete : {false, true})
    {
        Banc b;
        Source lfo(0.3f);
        b.o.SetAdrBufferModulation(COscillateur::kEntreeLargeur, &lfo.desc, 0, 1);
        b.o.SetAdrBufferModulation(COscillateur::kEntreePitch, &lfo.desc, 0, 2);
        b.Formes(0, true, true, true);
        b.Bruit(0, 0.3f);
        b.Joue(0, 55.0f, 0.4f);
        const BufferAudio* principale = b.Prend(0, COscillateur::kSortiePrincipale);
        const BufferAudio* sinus = b.Prend(0, COscillateur::kSortieSinus);
        b.Rend(0, b.BlocsPour(1.0));
        lfo.Regle(0.0f);
        if (arrete)
            b.Tait(0);
        else
        {
            b.Formes(0, false, false, false);
            b.Bruit(0, 0.0f);
        }
        int64_t nonFinis = 0, denormaux = 0;
        float dernier = 1.0f;
        for (int64_t k = 0; k < b.BlocsPour(30.0); ++k)
        {
            b.Bloc();
            for (const BufferAudio* d : {principale, sinus})
                for (int64_t i = -d->guard; i < d->length; ++i)
                {
                    nonFinis += std::isfinite(d->data[i]) ? 0 : 1;
                    denormaux += Subnormal(d->data[i]) ? 1 : 0;
                }
            dernier = MaxAbs(std::vector<float>(principale->data, principale->data + kB));
        }
        EXPECT_EQ(nonFinis, 0) << (arrete ? "stopped" : "sounding");
        EXPECT_EQ(denormaux, 0) << (arrete ? "stopped" : "sounding");
        EXPECT_EQ(dernier, 0.0f);
        // And it plays again, in tune.
        b.Formes(0, true, false, false);
        b.Bruit(0, 0.0f);
        b.Joue(0, 440.0f);
        const std::vector<float> x = b.Rend(0, b.BlocsPour(1.0));
        EXPECT_NEAR(Frequence(x, 4410, 440.0, 44100.0), 440.0, 0.05);
        EXPECT_NEAR(Rms(x, 4410, x.size()), 1.0 / std::sqrt(12.0), 0.01);
    }
}

TEST(OscillateurRobustesse, RenderDoesNotAllocate)
{
    Banc maitre(44100.0f, 2), b;
    Source s(0.2f);
    for (int64_t slot = 0; slot < kNbrVoies; ++slot)
    {
        b.Formes(slot, slot % 3 == 0, slot % 3 != 2, slot % 4 == 0);
        b.Bruit(slot, slot % 5 == 0 ? 0.2f : 0.0f);
        b.Joue(slot, 30.0f + 300.0f * static_cast<float>(slot), 0.3f, slot % 4 == 1 ? 1 : 0);
        b.o.SetAdrBufferModulation(COscillateur::kEntreePitch, &s.desc, slot, 1);
        b.o.SetAdrBufferModulation(COscillateur::kEntreeSynchro,
                                   maitre.Prend(slot, COscillateur::kSortieSynchro), slot, 2);
        maitre.Formes(slot, true, false, false);
        maitre.Joue(slot, 200.0f);
        for (int64_t sortie : {6, 7, 8})
            b.Prend(slot, sortie);
    }
    b.Bloc();
    maitre.Bloc();
    const int64_t avant = allocations::Total();
    for (int64_t k = 0; k < 200; ++k)
    {
        b.Bloc();
        maitre.Bloc();
    }
    b.o.ChgtFreq(48000.0f);
    b.Bloc();
    EXPECT_EQ(allocations::Total() - avant, 0);
}

// A rate change moves the playing slots to the new rate's tables and period grid.
TEST(OscillateurRobustesse, RateChangeMovesPlayingSlotsToTheNewRate)
{
    Banc b;
    b.Formes(0, true, false, false);
    b.Joue(0, 17000.0f);
    b.Rend(0, b.BlocsPour(0.2));
    b.o.ChgtFreq(96000.0f);
    b.fs = 96000.0f;
    EXPECT_EQ(b.o.GetNbrEchGarde(), 9) << "the guard stays";
    EXPECT_EQ(b.o.Echelons().os, 2048);
    const std::vector<float> x = b.Rend(0, b.BlocsPour(3.0));
    EXPECT_TRUE(ToutFini(x));
    EXPECT_NEAR(Frequence(x, 9600, 17000.0, 96000.0), 17000.2594, 0.002);
    EXPECT_LT(MaxAbs(x), 0.8f);
}

TEST(OscillateurRobustesse, InitFailsCleanlyWhenMemoryIsShort)
{
    for (int64_t n = 0; n < 8; ++n)
    {
        const int64_t vivantes = allocations::Vivantes();
        {
            COscillateur o;
            ParamOscillateur p;
            allocations::EchecApres(n);
            const long rc = o.Init(&p, 44100, 1);
            allocations::EchecApres(-1);
            if (rc != 0)
            {
                EXPECT_EQ(rc, 1);
                o.Synthese(); // nothing to render from
                EXPECT_EQ(o.GetAdrOutput(6, 0)->data, nullptr);
            }
        }
        EXPECT_EQ(allocations::Vivantes(), vivantes) << n;
    }
}

// --- Aliasing.

// Our target, at 44.1 kHz: a saw or a square anywhere from 3 to 8 kHz keeps every aliased
// component that folds below 16 kHz at least 60 dB under its fundamental. Above 16 kHz sit the
// partials folded from just past Nyquist, which the bright step tables let through more: there
// the bound is 20 dB. The frequencies are on the bank's own period grid (fs os / P), where the
// per-block jitter cannot move P; elsewhere it hops between neighbouring periods, and the
// phase-noise skirts that makes around each harmonic would hide the aliases being measured.
TEST(OscillateurRepliement, SawAndSquareAt3To8kHzKeepTheirAliasesDown)
{
    for (int64_t P : {7526, 6100, 5500, 4900, 4260, 4032, 3600, 3370, 3051, 2823})
    {
        const double f = 22579200.0 / static_cast<double>(P);
        for (int forme = 0; forme < 2; ++forme)
        {
            Banc b;
            b.Formes(0, forme == 0, forme == 1, false);
            b.Joue(0, static_cast<float>(f), 0.5f);
            const std::vector<float> x = b.Rend(0, b.BlocsPour(2.0));
            const char* nom = forme == 0 ? "saw " : "square ";
            EXPECT_LT(PireRepliement(x, 8820, f, 44100.0, 20.0, 16000.0), -60.0) << nom << f;
            EXPECT_LT(PireRepliement(x, 8820, f, 44100.0, 16000.0, 22050.0), -20.0) << nom << f;
        }
    }
}

// --- Through the engine.

// A key played on the engine reaches bank I through the block render's code 3: the slot's saw
// runs at the key's frequency on the period grid, and the slot is reset once the note has ended.
TEST(OscillateurMoteur, APlayedKeyDrivesBankIAndItsEndResetsTheSlot)
{
    std::unique_ptr<CQuor> q = NouveauMoteur();
    ASSERT_NE(q, nullptr);
    ParamQuor p;
    p.zone = 0;
    p.zoneChannel = 16;
    p.zoneLowKey = 0;
    p.zoneHighKey = 127;
    p.zoneMode = 1;
    q->Parametrage(&p, kMsgZone);
    p.position = 0;
    q->Parametrage(&p, kMsgZonePosition);
    p.waveA = 1; // saw only, line I follows the key
    p.semitones = 0;
    q->Parametrage(&p, kMsgOscWave1);
    p.width = 0.5f;
    q->Parametrage(&p, kMsgOscShape1);
    p.factor = 1.0f;
    q->Parametrage(&p, kMsgPitchFactorsCD1);
    const float enveloppe[6] = {1.0f, 50.0f, 20.0f, 0.0f, 1.0f, 0.8f};
    for (int64_t e = 0; e < 4; ++e)
    {
        p.which = e;
        for (int i = 0; i < 6; ++i)
            p.envelope[i] = enveloppe[i];
        q->Parametrage(&p, kMsgEnvelope);
    }
    const BufferAudio* sortie = CQuorTestAccess::Osc(*q, 0).GetAdrOutput(COscillateur::kSortiePrincipale, 0);
    p.selector = kNoteOnSelector;
    p.note = 69;
    p.velocity = 100;
    p.channel = 0;
    q->Parametrage(&p, kMsgNote);

    Sorties s(kB);
    std::vector<float> x;
    for (int64_t k = 0; k < 44100 / kB; ++k)
    {
        ASSERT_EQ(Tire(*q, s, 0, kB), kB);
        x.insert(x.end(), sortie->data, sortie->data + kB);
    }
    EXPECT_NEAR(Frequence(x, 4410, 440.0, 44100.0), 440.0031 / 0.99999, 0.02);
    EXPECT_NEAR(Rms(x, 4410, x.size()), 1.0 / std::sqrt(12.0), 0.005);

    p.selector = kNoteOffSelector;
    q->Parametrage(&p, kMsgNote);
    for (int64_t k = 0; k < 100; ++k)
        ASSERT_EQ(Tire(*q, s, 0, kB), kB);
    EXPECT_EQ(MaxAbs(std::vector<float>(sortie->data - sortie->guard, sortie->data + kB)), 0.0f)
        << "the ended slot's buffer, guard included, is back to silence";
}

// Blocks generated edge by edge give what the sample loop gives, within rounding: every output of
// slots from 30 Hz to beyond 8 kHz (where several edges wait at once), with each set of waveforms,
// a narrow width, pitch and width moving every block, at three rates. The period counts and the
// sine are exact, the main output within a few float steps. With the width moving the glide's
// closed form rounds the width differently now and then, which at 8.5 kHz (a period of five
// samples) can move an edge by a table step and the triangle's scale with it.
TEST(OscillateurFronts, EdgeByEdgeBlocksGiveWhatTheSampleLoopGives)
{
    struct Cas
    {
        const char* quoi;
        float fs;
        bool scie, carre, triangle;
        float largeur;
        bool hauteur, largeurBouge; // pitch, width move every block
        float ecartHaut;            // at 8.5 kHz: largest difference of the main output...
        double partHaut;            // ... and the share of samples more than 1e-5 apart
    };
    const Cas cas[] = {
        {"saw and square", 44100.0f, true, true, false, 0.5f, false, false, 2e-5f, 0.0},
        {"every waveform", 44100.0f, true, true, true, 0.4f, false, false, 2e-5f, 0.0},
        {"narrow square", 44100.0f, false, true, false, 0.03f, false, false, 2e-5f, 0.0},
        {"saw alone at 96 kHz", 96000.0f, true, false, false, 0.5f, false, false, 2e-5f, 0.0},
        {"every waveform, pitch moving", 44100.0f, true, true, true, 0.4f, true, false, 2e-5f, 0.0},
        {"saw and square, pitch moving, 48 kHz", 48000.0f, true, true, false, 0.3f, true, false, 2e-5f, 0.0},
        {"every waveform, width moving", 44100.0f, true, true, true, 0.4f, false, true, 4e-3f, 0.05},
        {"saw and square, width moving", 44100.0f, true, true, false, 0.4f, false, true, 4e-3f, 0.002},
    };
    const float frequences[] = {30.0f, 110.0f, 440.0f, 1500.0f, 4000.0f, 8500.0f};
    constexpr int64_t kSlots = 6;
    struct Rendu
    {
        std::vector<float> principale[kSlots], sinus[kSlots];
        std::vector<int64_t> synchro[kSlots];
    };
    for (const Cas& c : cas)
    {
        const auto rend = [&c, &frequences](bool parFronts)
        {
            COscillateur::ParFronts() = parFronts;
            Banc b(c.fs);
            Rendu r;
            const BufferAudio* sorties[kSlots][3];
            for (int64_t s = 0; s < kSlots; ++s)
            {
                b.Formes(s, c.scie, c.carre, c.triangle);
                for (int64_t k = 0; k < 3; ++k)
                    sorties[s][k] = b.Prend(s, COscillateur::kSortiePrincipale + k);
            }
            const int64_t blocs = b.BlocsPour(1.0);
            for (int64_t k = 0; k < blocs; ++k)
            {
                for (int64_t s = 0; s < kSlots; ++s)
                {
                    const float t = static_cast<float>(k);
                    b.Joue(s, c.hauteur ? frequences[s] * (1.0f + 0.02f * std::sin(0.05f * (t + s))) : frequences[s],
                           c.largeurBouge ? c.largeur + 0.2f * std::sin(0.013f * t * (s + 1)) : c.largeur);
                }
                b.Bloc();
                for (int64_t s = 0; s < kSlots; ++s)
                {
                    const BufferAudio* x = sorties[s][0];
                    r.principale[s].insert(r.principale[s].end(), x->data, x->data + kB);
                    const BufferAudio* y = sorties[s][1];
                    r.synchro[s].insert(r.synchro[s].end(), y->gate, y->gate + kB);
                    const BufferAudio* z = sorties[s][2];
                    r.sinus[s].insert(r.sinus[s].end(), z->data, z->data + kB);
                }
            }
            COscillateur::ParFronts() = true;
            return r;
        };
        const Rendu boucle = rend(false);
        const Rendu fronts = rend(true);
        for (int64_t s = 0; s < kSlots; ++s)
        {
            const std::vector<float>& a = boucle.principale[s];
            const std::vector<float>& e = fronts.principale[s];
            ASSERT_EQ(a.size(), e.size());
            float ecart = 0.0f;
            size_t loin = 0;
            for (size_t j = 0; j < a.size(); ++j)
            {
                const float d = std::fabs(a[j] - e[j]);
                ecart = std::max(ecart, d);
                loin += d > 1e-5f ? 1 : 0;
            }
            const bool haut = s == kSlots - 1;
            EXPECT_LE(ecart, haut ? c.ecartHaut : 2e-5f) << c.quoi << ", " << frequences[s] << " Hz";
            EXPECT_LE(static_cast<double>(loin), (haut ? c.partHaut : 0.0) * static_cast<double>(a.size()))
                << c.quoi << ", " << frequences[s] << " Hz";
            EXPECT_EQ(boucle.synchro[s], fronts.synchro[s]) << c.quoi << ", " << frequences[s] << " Hz";
            EXPECT_EQ(boucle.sinus[s], fronts.sinus[s]) << c.quoi << ", " << frequences[s] << " Hz";
        }
    }
}
