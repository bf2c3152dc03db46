// Shared helpers of the engine tests: an initialised engine and output buffers to pull into.
#pragma once

#include "Quor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

inline constexpr int64_t kSortiesMax = 10; // output table of the ten-output build

inline std::unique_ptr<CQuor> NouveauMoteur(float fs = 44100.0f, int64_t canaux = 2)
{
    auto q = std::make_unique<CQuor>();
    ParamQuor p;
    p.sampleRate = 44100.0f;
    p.count = canaux;
    if (q->Init(&p) != 0)
        return nullptr;
    p.sampleRate = fs;
    q->Parametrage(&p, kMsgSampleRate);
    return q;
}

// Ten output buffers of `taille` samples, each pre-filled with `remplissage`.
struct Sorties
{
    std::vector<float> buf[kSortiesMax];
    float* ptr[kSortiesMax];

    explicit Sorties(int64_t taille, float remplissage = 0.0f)
    {
        for (int64_t o = 0; o < kSortiesMax; ++o)
        {
            buf[o].assign(static_cast<size_t>(taille), remplissage);
            ptr[o] = buf[o].data();
        }
    }
};

// One SortieEchantillons call; returns the count written.
inline int64_t Tire(CQuor& q, Sorties& s, int64_t offset, int64_t voulu, int64_t* encore = nullptr)
{
    int64_t reste = 0;
    q.SortieEchantillons(s.ptr, offset, &voulu, &reste);
    if (encore != nullptr)
        *encore = reste;
    return voulu;
}

// Pulls `total` samples of every output, asking `morceaux` samples per call in turn.
inline Sorties TireTout(CQuor& q, int64_t total, const std::vector<int64_t>& morceaux)
{
    Sorties s(total);
    int64_t fait = 0;
    size_t i = 0;
    while (fait < total)
    {
        const int64_t voulu = std::min(morceaux[i++ % morceaux.size()], total - fait);
        fait += Tire(q, s, fait, voulu);
    }
    return s;
}

inline bool ToutFini(const std::vector<float>& v)
{
    for (float x : v)
        if (!std::isfinite(x))
            return false;
    return true;
}

inline float MaxAbs(const std::vector<float>& v, size_t debut = 0, size_t fin = SIZE_MAX)
{
    float m = 0.0f;
    for (size_t i = debut; i < std::min(fin, v.size()); ++i)
        m = std::max(m, std::fabs(v[i]));
    return m;
}

// Frequency from the rising zero crossings in [debut, fin), interpolated between samples, Hz;
// 0 with fewer than three crossings.
inline double FrequencePassages(const std::vector<float>& x, size_t debut, size_t fin, double fs)
{
    double premier = -1.0, dernier = -1.0;
    int64_t n = 0;
    for (size_t i = debut + 1; i < std::min(fin, x.size()); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (premier < 0.0)
                premier = t;
            dernier = t;
            ++n;
        }
    }
    if (n < 3)
        return 0.0;
    return fs * static_cast<double>(n - 1) / (dernier - premier);
}
