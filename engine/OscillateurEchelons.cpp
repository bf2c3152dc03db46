// The oscillators' band-limited step tables: evaluated once from their generated closed forms.
#include "Oscillateur.h"

#include "OscillateurSteps.h"

#include <cmath>

namespace
{
// Builds a saw and a square step table for each of three rate classes by summing Fourier terms in
// double precision. The first call to EchelonsPourFrequence constructs one shared static Tables;
// its constructor fills the plain tables, points the three sets at them, then copies each set into
// a layout grouped by phase. That order matters, since the regrouping reads through the pointers
// of the set.
constexpr double kDeuxPi = 6.283185307179586;

// Sum of a DC ramp and one sine and one cosine per harmonic, the harmonics stepped by rotation.
void Remplit(const FormeEchelon& forme, float* table)
{
    const double longueur = static_cast<double>(forme.longueur);
    const double tw = longueur / static_cast<double>(forme.os);
    for (int64_t n = 0; n < forme.longueur; ++n)
    {
        // u runs from -0.5 to just under 0.5, so at n = 0 the ramp and every harmonic's term
        // vanish (up to rounding) and the table starts at debut.
        const double u = (static_cast<double>(n) - 0.5 * longueur) / longueur;
        const double c1 = std::cos(kDeuxPi * u);
        const double s1 = std::sin(kDeuxPi * u);
        double cj = c1;
        double sj = s1;
        double signe = -1.0;
        double somme = forme.a0 * (u + 0.5);
        for (int32_t j = 1; j <= forme.nbr; ++j)
        {
            // Each harmonic is integrated from u = -0.5; signe is cos(pi j), the cosine at that
            // lower bound.
            somme += (forme.cosinus[j - 1] * sj + forme.sinus[j - 1] * (signe - cj)) / (kDeuxPi * j);
            const double c = cj * c1 - sj * s1;
            sj = sj * c1 + cj * s1;
            cj = c;
            signe = -signe;
        }
        table[n] = static_cast<float>(forme.debut + tw * somme);
    }
}

// Entries p + t os of both tables for every phase p, as the edges read them (see JeuEchelons).
void RangeParPhase(JeuEchelons& jeu, float* dest)
{
    const int64_t os = jeu.os;
    const int64_t L = jeu.longueur;
    const int64_t n = jeu.prises;
    for (int64_t p = 0; p < os; ++p)
    {
        float* d = dest + p * 2 * n;
        for (int64_t t = 0; t < n; ++t)
        {
            const int64_t j = p + t * os;
            // The last tap can fall past the end: with L = 34950 and os = 1024, phase 134 at t =
            // 34 gives j = 34950, so it is padded with 0.
            const bool dedans = j < L;
            d[t] = dedans ? jeu.scie[j] : 0.0f;
            d[n + t] = dedans ? jeu.carre[j] : 0.0f;
        }
    }
    jeu.parPhase = dest;
}

constexpr int64_t Prises(const FormeEchelon& f)
{
    // Rounds up, so a partial last period still gets a tap: 40400 / 2048 gives 20.
    return (f.longueur + f.os - 1) / f.os;
}

struct Tables
{
    float carre44[16384];
    float scie44[16384];
    float carre48[34950];
    float scie48[34950];
    float carre96[40400];
    float scie96[40400];
    alignas(64) float phases44[2 * 512 * Prises(kEchelonCarre44100)];
    alignas(64) float phases48[2 * 1024 * Prises(kEchelonCarre48000)];
    alignas(64) float phases96[2 * 2048 * Prises(kEchelonCarre96000)];
    JeuEchelons jeux[3];

    Tables()
    {
        // Remplit writes longueur floats without a bounds check, so these lengths must match the
        // array sizes.
        static_assert(kEchelonCarre44100.longueur == 16384 && kEchelonScie44100.longueur == 16384);
        static_assert(kEchelonCarre48000.longueur == 34950 && kEchelonScie48000.longueur == 34950);
        static_assert(kEchelonCarre96000.longueur == 40400 && kEchelonScie96000.longueur == 40400);
        Remplit(kEchelonCarre44100, carre44);
        Remplit(kEchelonScie44100, scie44);
        Remplit(kEchelonCarre48000, carre48);
        Remplit(kEchelonScie48000, scie48);
        Remplit(kEchelonCarre96000, carre96);
        Remplit(kEchelonScie96000, scie96);
        static_assert(kEchelonCarre44100.os == 512 && kEchelonCarre48000.os == 1024 &&
                      kEchelonCarre96000.os == 2048);
        jeux[0] = {512, 16384, carre44, scie44, Prises(kEchelonCarre44100), nullptr};
        jeux[1] = {1024, 34950, carre48, scie48, Prises(kEchelonCarre48000), nullptr};
        jeux[2] = {2048, 40400, carre96, scie96, Prises(kEchelonCarre96000), nullptr};
        RangeParPhase(jeux[0], phases44);
        RangeParPhase(jeux[1], phases48);
        RangeParPhase(jeux[2], phases96);
    }
};

const Tables& LesTables()
{
    static const Tables tables; // about 2 MB, built by the first bank that needs it
    return tables;
}
} // namespace

const JeuEchelons& EchelonsPourFrequence(float fs)
{
    const Tables& t = LesTables();
    // A NaN rate fails both comparisons and gets the last set, as does anything above 48000.
    if (fs <= 44100.0f)
        return t.jeux[0];
    if (fs <= 48000.0f)
        return t.jeux[1];
    return t.jeux[2];
}
