// COscillateur block render: the per-slot generator (phase, edges, step residuals, hard sync,
// triangle integrator, sine), the noise and the assembly of the three outputs.
#include "Oscillateur.h"

#include "Vecteur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace
{
// Edge imperfections: steps fall a little short of 1 at low frequencies, more for bank II.
void FacteursFront(float f, double k, double& scie, double& carre)
{
    // Rows by frequency band: below 32, 65, 130, 500, 1000, 1500 Hz, then above (and NaN).
    static constexpr double kScie[7] = {0.01, 0.005, 0.004, 0.001, 0.0005, 0.0001, 0.0};
    static constexpr double kCarre[7] = {0.01, 0.004, 0.003, 0.0005, 0.0001, 0.0001, 0.0};
    const int r = int(!(f < 32.0f)) + int(!(f < 65.0f)) + int(!(f < 130.0f)) + int(!(f < 500.0f)) +
                  int(!(f < 1000.0f)) + int(!(f < 1500.0f));
    scie = 1.0 - kScie[r] * k;
    carre = 1.0 - kCarre[r] * k;
}

// Exponent of a power of two.
inline int Log2(int64_t x)
{
#if defined(__GNUC__)
    return __builtin_ctzll(static_cast<unsigned long long>(x));
#else
    int d = 0;
    while ((int64_t(1) << d) < x)
        ++d;
    return d;
#endif
}

// The places [debut, debut + n) of a ring as at most two contiguous runs: f(ring index, index
// from debut, length).
template <class F> void ParSegments(int64_t debut, int64_t n, int64_t masque, F f)
{
    const int64_t a = debut & masque;
    const int64_t premier = n < masque + 1 - a ? n : masque + 1 - a;
    f(a, int64_t(0), premier);
    if (premier < n)
        f(int64_t(0), premier, n - premier);
}

// A waveform of the main output: its ring, its sign, and its level, which glides to its target
// while more than 0.01 away.
struct Forme
{
    const float* fifo;
    float signe;
    float* niveau;
    float cible;
};

// l places of the main output from the N waveforms' segments at their gains, summed in order,
// then the filtered noise.
template <int N, bool kBruit>
inline void SommeSegment(float* __restrict d, const float* __restrict s0, const float* __restrict s1,
                         const float* __restrict s2, const float* __restrict b, const float* g, int64_t l)
{
    const float g0 = N > 0 ? g[0] : 0.0f;
    const float g1 = N > 1 ? g[1] : 0.0f;
    const float g2 = N > 2 ? g[2] : 0.0f;
    for (int64_t j = 0; j < l; ++j)
    {
        float y = N > 0 ? g0 * s0[j] : 0.0f;
        if (N > 1)
            y = y + g1 * s1[j];
        if (N > 2)
            y = y + g2 * s2[j];
        if (kBruit)
            y = N == 0 ? b[j] : y + b[j];
        d[j] = y;
    }
}

#if QUORX_V8_AVX2
#pragma GCC push_options
#pragma GCC target("avx2")
// The same, eight places at a time (the same operations per place).
template <int N, bool kBruit>
void SommeSegment8(float* __restrict d, const float* __restrict s0, const float* __restrict s1,
                   const float* __restrict s2, const float* __restrict b, const float* g, int64_t l)
{
    SommeSegment<N, kBruit>(d, s0, s1, s2, b, g, l);
}
#pragma GCC pop_options
#endif

// The main output in one pass: the N waveforms summed in their order, then the filtered noise
// (kBruit), each place as the waveforms' passes one after the other would make it. The places
// where a level still glides go one at a time; the rest, every level at its target, run over
// the rings' contiguous segments (all the rings split at the same places).
template <int N, bool kBruit>
void Melange(float* d, const Forme* f, const float* bruit, int64_t lecture, int64_t masque, int64_t n,
             float coef)
{
    constexpr int kN = N > 0 ? N : 1;
    bool glisse[kN] = {};
    bool encore = false;
    for (int i = 0; i < N; ++i)
    {
        glisse[i] = std::fabs(*f[i].niveau - f[i].cible) > 0.01f;
        if (!glisse[i] && n > 0)
            *f[i].niveau = f[i].cible; // within 0.01: the target from here on
        encore = encore || glisse[i];
    }
    int64_t k = 0;
    for (; k < n && encore; ++k)
    {
        encore = false;
        float y = 0.0f;
        for (int i = 0; i < N; ++i)
        {
            const Forme& w = f[i];
            const float e = w.fifo[(lecture + k) & masque];
            float x;
            if (glisse[i] && std::fabs(*w.niveau - w.cible) > 0.01f)
            {
                *w.niveau = PasLissage(*w.niveau, w.cible, coef);
                x = w.signe * e * *w.niveau;
                encore = true;
            }
            else
            {
                if (glisse[i])
                {
                    glisse[i] = false;
                    *w.niveau = w.cible;
                }
                x = (w.signe * *w.niveau) * e;
            }
            y = i == 0 ? x : y + x;
        }
        if (kBruit)
            y = N == 0 ? bruit[k] : y + bruit[k];
        d[k] = y;
    }
    if (k == n)
        return;
    float g[kN];
    const float* src[kN];
    for (int i = 0; i < N; ++i)
    {
        g[i] = f[i].signe * *f[i].niveau;
        src[i] = f[i].fifo;
    }
#if QUORX_V8_AVX2
    const bool huit = LargeurVecteurs() >= 8;
#endif
    ParSegments(lecture + k, n - k, masque,
                [&](int64_t a, int64_t o, int64_t l)
                {
                    float* const dst = d + k + o;
                    const float* const b = kBruit ? bruit + k + o : nullptr;
                    const float* const s0 = N > 0 ? src[0] + a : nullptr;
                    const float* const s1 = N > 1 ? src[1] + a : nullptr;
                    const float* const s2 = N > 2 ? src[2] + a : nullptr;
#if QUORX_V8_AVX2
                    if (huit)
                    {
                        SommeSegment8<N, kBruit>(dst, s0, s1, s2, b, g, l);
                        return;
                    }
#endif
                    SommeSegment<N, kBruit>(dst, s0, s1, s2, b, g, l);
                });
}

// The noise's logistic map: c the largest float below 4, as close to full chaos as the map gets
// while it stays inside (0, 1).
constexpr double kCoefBruit = 3.999999523162842;

// One lane, for the kernels' scalar form: the plain float and double operations.
struct V1F
{
    float v;
    static V1F De(const float* p) { return {*p}; }
    static V1F Un(float x) { return {x}; }
};
inline V1F operator+(V1F a, V1F b)
{
    return {a.v + b.v};
}
inline V1F operator-(V1F a, V1F b)
{
    return {a.v - b.v};
}
inline V1F operator*(V1F a, V1F b)
{
    return {a.v * b.v};
}
inline void Range(float* p, V1F a)
{
    *p = a.v;
}

// A lane width as the kernels (OscillateurNoyaux.inc) and the side-by-side triangle and sine
// (OscillateurGroupe.inc) take it: kN float lanes F, their doubles D in lanes of kD.
struct Voies1
{
    static constexpr int kN = 1;
    static constexpr int kD = 1;
    using F = V1F;
    using D = double;
    static D Un(double x) { return x; }
    static D Moins(D a, D b) { return a - b; }
    static D Fois(D a, D b) { return a * b; }
    static bool Egal(D a, D b) { return a == b; }
    static bool Ou(bool a, bool b) { return a || b; }
    static int Signes(bool a) { return a ? 1 : 0; }
    static D Choix(bool m, D a, D b) { return m ? a : b; }
    static D Etats(double* const* x) { return *x[0]; }
    static void RangeEtats(double* const* x, D a) { *x[0] = a; }
    static void Valeurs(float* const* b, int64_t k, D a) { b[0][k] = static_cast<float>(a); }
    static void EntreesSinus(const float* tab, int64_t mk, const int32_t* ix, F* e)
    {
        const int64_t i = ix[0];
        e[0] = {tab[(i - 1) & mk]};
        e[1] = {tab[i & mk]};
        e[2] = {tab[(i + 1) & mk]};
        e[3] = {tab[(i + 2) & mk]};
    }
};

#if QUORX_V4_SSE2
// The rows a group's lanes read their history keys from, and two lanes' eight-byte keys in one
// vector (an integer load: an entry holds two floats, and a double load of it would break
// aliasing).
template <int N> struct LignesCles
{
    const unsigned char* p[N];

    static LignesCles De(const void* const* q)
    {
        LignesCles l;
        for (int k = 0; k < N; ++k)
            l.p[k] = static_cast<const unsigned char*>(q[k]);
        return l;
    }
};

inline __m128i PaireCles(const unsigned char* a, const unsigned char* b)
{
    const __m128d x = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)));
    return _mm_castpd_si128(_mm_loadh_pd(x, reinterpret_cast<const double*>(b)));
}

struct Voies4
{
    static constexpr int kN = 4;
    static constexpr int kD = 2;
    using Etroite = Voies1;
    using F = V4F;
    using D = __m128d;
    static D Bas(F x) { return _mm_cvtps_pd(x.v); }
    static D Haut(F x) { return _mm_cvtps_pd(_mm_movehl_ps(x.v, x.v)); }
    static F Joint(D b, D h) { return {_mm_movelh_ps(_mm_cvtpd_ps(b), _mm_cvtpd_ps(h))}; }
    static D Plus(D a, D b) { return _mm_add_pd(a, b); }
    static D Moins(D a, D b) { return _mm_sub_pd(a, b); }
    static D Fois(D a, D b) { return _mm_mul_pd(a, b); }
    static D Et(D a, D b) { return _mm_and_pd(a, b); }
    static D PlusGrand(D a, D b) { return _mm_cmpgt_pd(a, b); }
    static D Egal(D a, D b) { return _mm_cmpeq_pd(a, b); }
    static D Ou(D a, D b) { return _mm_or_pd(a, b); }
    static D Choix(D m, D a, D b) { return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b)); }
    static int Signes(D a) { return _mm_movemask_pd(a); }
    static D Un(double x) { return _mm_set1_pd(x); }
    static D De(const double* p) { return _mm_loadu_pd(p); }
    static void Range(double* p, D a) { _mm_storeu_pd(p, a); }
    // Sine table positions (in [0, table size), halves b and h): the entries' index into ix,
    // the fraction returned, as EcritSinus works them out.
    static F Positions(D b, D h, int32_t* ix)
    {
        const __m128i ib = _mm_cvttpd_epi32(b), ih = _mm_cvttpd_epi32(h);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ix), _mm_unpacklo_epi64(ib, ih));
        const __m128 tb = _mm_cvtpd_ps(_mm_sub_pd(b, _mm_cvtepi32_pd(ib)));
        const __m128 th = _mm_cvtpd_ps(_mm_sub_pd(h, _mm_cvtepi32_pd(ih)));
        return {_mm_movelh_ps(tb, th)};
    }
    static D Divise(D a, D b) { return _mm_div_pd(a, b); }
    static F Inverse(F x) { return {_mm_div_ps(_mm_set1_ps(1.0f), x.v)}; }
    // Eight-byte keys of the lanes (lanes 0, 1 in b, 2, 3 in h), read from one row a lane at the
    // same byte offset; where they equal others, as double masks per half and as float lanes.
    struct Cles
    {
        __m128i b, h;
    };
    using Lignes = LignesCles<4>;
    static Lignes Rangees(const void* const* p) { return Lignes::De(p); }
    static __m128i Paire(const unsigned char* a, const unsigned char* b) { return PaireCles(a, b); }
    static Cles Lit(const Lignes& l, int64_t o)
    {
        return {Paire(l.p[0] + o, l.p[1] + o), Paire(l.p[2] + o, l.p[3] + o)};
    }
    static Cles DeCles(const uint64_t* c)
    {
        return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(c)),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 2))};
    }
    static void RangeCles(uint64_t* c, const Cles& a)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c), a.b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c + 2), a.h);
    }
    static __m128i Egales64(__m128i a, __m128i b)
    {
        const __m128i e = _mm_cmpeq_epi32(a, b);
        return _mm_and_si128(e, _mm_shuffle_epi32(e, _MM_SHUFFLE(2, 3, 0, 1)));
    }
    static void Egales(const Cles& a, const Cles& c, D& b, D& h)
    {
        b = _mm_castsi128_pd(Egales64(a.b, c.b));
        h = _mm_castsi128_pd(Egales64(a.h, c.h));
    }
    static F Masque(D b, D h)
    {
        return {_mm_shuffle_ps(_mm_castpd_ps(b), _mm_castpd_ps(h), _MM_SHUFFLE(2, 0, 2, 0))};
    }
    // The keys' two floats (the low four bytes, the high four), one vector each.
    static void Parts(const Cles& c, F& bas, F& haut)
    {
        const __m128 b = _mm_castsi128_ps(c.b), h = _mm_castsi128_ps(c.h);
        bas = {_mm_shuffle_ps(b, h, _MM_SHUFFLE(2, 0, 2, 0))};
        haut = {_mm_shuffle_ps(b, h, _MM_SHUFFLE(3, 1, 3, 1))};
    }
    static D Etats(double* const* x) { return _mm_set_pd(*x[1], *x[0]); }
    static void RangeEtats(double* const* x, D a)
    {
        _mm_storel_pd(x[0], a);
        _mm_storeh_pd(x[1], a);
    }
    static void Valeurs(float* const* b, int64_t k, D a)
    {
        const __m128 e = _mm_cvtpd_ps(a);
        _mm_store_ss(b[0] + k, e);
        _mm_store_ss(b[1] + k, _mm_shuffle_ps(e, e, _MM_SHUFFLE(1, 1, 1, 1)));
    }
    // Four places' entries i - 1 .. i + 2, one vector per entry.
    static __m128 Entrees(const float* tab, int64_t mk, int64_t i)
    {
        return i >= 1 && i + 2 <= mk
                   ? _mm_loadu_ps(tab + i - 1)
                   : _mm_setr_ps(tab[(i - 1) & mk], tab[i & mk], tab[(i + 1) & mk], tab[(i + 2) & mk]);
    }
    // Whether every index of the vector has its entries i - 1 .. i + 2 inside the table.
    static bool Dedans(__m128i i, int64_t mk)
    {
        const __m128i dehors = _mm_or_si128(_mm_cmpgt_epi32(_mm_set1_epi32(1), i),
                                            _mm_cmpgt_epi32(i, _mm_set1_epi32(static_cast<int32_t>(mk - 2))));
        return _mm_movemask_epi8(dehors) == 0;
    }
    static void EntreesSinus(const float* tab, int64_t mk, const int32_t* ix, F* e)
    {
        __m128 r[4];
        if (Dedans(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ix)), mk))
            for (int j = 0; j < 4; ++j)
                r[j] = _mm_loadu_ps(tab + ix[j] - 1);
        else
            for (int j = 0; j < 4; ++j)
                r[j] = Entrees(tab, mk, ix[j]);
        _MM_TRANSPOSE4_PS(r[0], r[1], r[2], r[3]);
        for (int j = 0; j < 4; ++j)
            e[j] = {r[j]};
    }
};
#endif

namespace noyau
{
#include "OscillateurNoyaux.inc"
#include "OscillateurFronts.inc"
} // namespace noyau

#if QUORX_V8_AVX2
#pragma GCC push_options
#pragma GCC target("avx2")
// Only where Avx2Disponible() says so.
struct Voies8
{
    static constexpr int kN = 8;
    static constexpr int kD = 4;
    using Etroite = Voies4;
    using F = V8F;
    using D = __m256d;
    static D Bas(F x) { return _mm256_cvtps_pd(_mm256_castps256_ps128(x.v)); }
    static D Haut(F x) { return _mm256_cvtps_pd(_mm256_extractf128_ps(x.v, 1)); }
    static F Joint(D b, D h)
    {
        return {_mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(b)), _mm256_cvtpd_ps(h), 1)};
    }
    static D Plus(D a, D b) { return _mm256_add_pd(a, b); }
    static D Moins(D a, D b) { return _mm256_sub_pd(a, b); }
    static D Fois(D a, D b) { return _mm256_mul_pd(a, b); }
    static D Et(D a, D b) { return _mm256_and_pd(a, b); }
    static D PlusGrand(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GT_OS); }
    static D Egal(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
    static D Ou(D a, D b) { return _mm256_or_pd(a, b); }
    static D Choix(D m, D a, D b) { return _mm256_blendv_pd(b, a, m); }
    static int Signes(D a) { return _mm256_movemask_pd(a); }
    static D Un(double x) { return _mm256_set1_pd(x); }
    static D De(const double* p) { return _mm256_loadu_pd(p); }
    static void Range(double* p, D a) { _mm256_storeu_pd(p, a); }
    static F Positions(D b, D h, int32_t* ix)
    {
        const __m128i ib = _mm256_cvttpd_epi32(b), ih = _mm256_cvttpd_epi32(h);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ix), ib);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ix + 4), ih);
        const __m128 tb = _mm256_cvtpd_ps(_mm256_sub_pd(b, _mm256_cvtepi32_pd(ib)));
        const __m128 th = _mm256_cvtpd_ps(_mm256_sub_pd(h, _mm256_cvtepi32_pd(ih)));
        return {_mm256_insertf128_ps(_mm256_castps128_ps256(tb), th, 1)};
    }
    static D Divise(D a, D b) { return _mm256_div_pd(a, b); }
    static F Inverse(F x) { return {_mm256_div_ps(_mm256_set1_ps(1.0f), x.v)}; }
    struct Cles
    {
        __m256i b, h;
    };
    // Two keys a load each (gathers are slow on some processors).
    using Lignes = LignesCles<8>;
    static Lignes Rangees(const void* const* p) { return Lignes::De(p); }
    static __m128i Paire(const unsigned char* a, const unsigned char* b) { return PaireCles(a, b); }
    static Cles Lit(const Lignes& l, int64_t o)
    {
        return {_mm256_inserti128_si256(_mm256_castsi128_si256(Paire(l.p[0] + o, l.p[1] + o)),
                                        Paire(l.p[2] + o, l.p[3] + o), 1),
                _mm256_inserti128_si256(_mm256_castsi128_si256(Paire(l.p[4] + o, l.p[5] + o)),
                                        Paire(l.p[6] + o, l.p[7] + o), 1)};
    }
    static Cles DeCles(const uint64_t* c)
    {
        return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(c)),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + 4))};
    }
    static void RangeCles(uint64_t* c, const Cles& a)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(c), a.b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(c + 4), a.h);
    }
    static void Egales(const Cles& a, const Cles& c, D& b, D& h)
    {
        b = _mm256_castsi256_pd(_mm256_cmpeq_epi64(a.b, c.b));
        h = _mm256_castsi256_pd(_mm256_cmpeq_epi64(a.h, c.h));
    }
    // Double masks of the two halves as float lanes.
    static F Masque(D b, D h)
    {
        const __m256 t = _mm256_shuffle_ps(_mm256_castpd_ps(b), _mm256_castpd_ps(h), _MM_SHUFFLE(2, 0, 2, 0));
        return {_mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(t), _MM_SHUFFLE(3, 1, 2, 0)))};
    }
    static void Parts(const Cles& c, F& bas, F& haut)
    {
        const __m256 b = _mm256_castsi256_ps(c.b), h = _mm256_castsi256_ps(c.h);
        const __m256 tb = _mm256_shuffle_ps(b, h, _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 th = _mm256_shuffle_ps(b, h, _MM_SHUFFLE(3, 1, 3, 1));
        bas = {_mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(tb), _MM_SHUFFLE(3, 1, 2, 0)))};
        haut = {_mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(th), _MM_SHUFFLE(3, 1, 2, 0)))};
    }
    static D Etats(double* const* x) { return _mm256_setr_pd(*x[0], *x[1], *x[2], *x[3]); }
    static void RangeEtats(double* const* x, D a)
    {
        alignas(32) double t[4];
        _mm256_store_pd(t, a);
        for (int i = 0; i < 4; ++i)
            *x[i] = t[i];
    }
    static void Valeurs(float* const* b, int64_t k, D a)
    {
        alignas(16) float e[4];
        _mm_store_ps(e, _mm256_cvtpd_ps(a));
        for (int i = 0; i < 4; ++i)
            b[i][k] = e[i];
    }
    // Eight places' entries: two places a vector, one in-lane transpose; the wrap tested once
    // for all eight.
    static void EntreesSinus(const float* tab, int64_t mk, const int32_t* ix, F* e)
    {
        __m256 r[4];
        const __m256i i = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ix));
        const __m256i dehors =
            _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(1), i),
                            _mm256_cmpgt_epi32(i, _mm256_set1_epi32(static_cast<int32_t>(mk - 2))));
        if (_mm256_testz_si256(dehors, dehors))
            for (int j = 0; j < 4; ++j)
                r[j] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(tab + ix[j] - 1)),
                                            _mm_loadu_ps(tab + ix[j + 4] - 1), 1);
        else
            for (int j = 0; j < 4; ++j)
                r[j] = _mm256_insertf128_ps(_mm256_castps128_ps256(Voies4::Entrees(tab, mk, ix[j])),
                                            Voies4::Entrees(tab, mk, ix[j + 4]), 1);
        const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
        const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
        e[0] = {_mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0))};
        e[1] = {_mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2))};
        e[2] = {_mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0))};
        e[3] = {_mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2))};
    }
};

namespace noyau8
{
#include "OscillateurNoyaux.inc"
#include "OscillateurFronts.inc"
} // namespace noyau8
#pragma GCC pop_options
#endif

// d += g t over an edge's l places (see noyau::AjouteProduits), at the widest width there is.
template <bool kScie, bool kCarre, bool kIntegr, bool kMoinsUn>
void AjouteProduits(float* dS, float* dC, float* dI, const float* tS, const float* tC, int64_t l, float gS,
                    float gC, float gI, bool huit)
{
#if QUORX_V8_AVX2
    if (huit)
    {
        noyau8::AjouteProduitsTous<Voies8, kScie, kCarre, kIntegr, kMoinsUn>(dS, dC, dI, tS, tC, 0, l, gS, gC,
                                                                             gI);
        return;
    }
#else
    (void)huit;
#endif
#if QUORX_V4_SSE2
    noyau::AjouteProduitsTous<Voies4, kScie, kCarre, kIntegr, kMoinsUn>(dS, dC, dI, tS, tC, 0, l, gS, gC, gI);
#else
    noyau::AjouteProduitsTous<Voies1, kScie, kCarre, kIntegr, kMoinsUn>(dS, dC, dI, tS, tC, 0, l, gS, gC, gI);
#endif
}

// The same with the taps on both sides of the cursor in one pass: u as in AjouteProduitsMarche.
template <bool kScie, bool kCarre, bool kIntegr>
void AjouteProduitsMarche(float* dS, float* dC, float* dI, const float* tS, const float* tC, const float* u,
                          int64_t l, float gS, float gC, float gI, bool huit)
{
#if QUORX_V8_AVX2
    if (huit)
    {
        noyau8::AjouteProduitsMarcheTous<Voies8, kScie, kCarre, kIntegr>(dS, dC, dI, tS, tC, u, 0, l, gS, gC,
                                                                         gI);
        return;
    }
#else
    (void)huit;
#endif
#if QUORX_V4_SSE2
    noyau::AjouteProduitsMarcheTous<Voies4, kScie, kCarre, kIntegr>(dS, dC, dI, tS, tC, u, 0, l, gS, gC, gI);
#else
    noyau::AjouteProduitsMarcheTous<Voies1, kScie, kCarre, kIntegr>(dS, dC, dI, tS, tC, u, 0, l, gS, gC, gI);
#endif
}

// 0 then 1: from kMarche + kMarcheMilieu - t0, the entry of tap t is 1 from tap t0 on.
constexpr int64_t kMarcheMilieu = 64;
alignas(64) constexpr float kMarche[2 * kMarcheMilieu] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// The noise-level cords scale by 10^(1.2 m); m is held where that stays a finite float.
float Limite10(float m)
{
    return m < -10.0f ? -10.0f : (m > 10.0f ? 10.0f : m);
}

// l zeros from f, stored inline: a block's run is a few hundred bytes, too short to pay for a
// library call.
inline void Zeros(float* f, int64_t l)
{
    int64_t j = 0;
#if QUORX_V4_SSE2
    const __m128 z = _mm_setzero_ps();
    for (; j + 4 <= l; j += 4)
        _mm_storeu_ps(f + j, z);
    if (j + 2 <= l)
    {
        _mm_storel_pi(reinterpret_cast<__m64*>(f + j), z);
        j += 2;
    }
    if (j < l)
        _mm_store_ss(f + j, z);
#else
    for (; j < l; ++j)
        f[j] = 0.0f;
#endif
}

void EffacePlage(float* fifo, int64_t debut, int64_t n, int64_t masque)
{
    ParSegments(debut, n, masque, [fifo](int64_t a, int64_t, int64_t l) { Zeros(fifo + a, l); });
}
} // namespace

void COscillateur::Synthese()
{
    if (!mPrincipale.Pret())
        return;
    if (mActif == 0)
    {
        if (mUtilise != 0)
        {
            mUtilise = 0;
            for (int64_t s = 0; s < kNbrVoies; ++s)
            {
                mVoie[s].resetDemande = true;
                mPrincipale.Efface(s);
                mSinusSortie.Efface(s);
                mSynchro.Efface(s);
            }
        }
        return;
    }
    if (!mBruitFiltre)
        SuitesBruit();
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        Voie& v = mVoie[s];
        if (Sonne(v))
        {
            if (v.resetDemande)
            {
                // A restart rewrites the rings from the read position: what the accumulating rings
                // hold there would otherwise be added to the new waveform.
                if (v.demarre)
                {
                    EffacePlage(v.fifoScie, 0, mTailleFifo, mMasque);
                    EffacePlage(v.fifoCarre, 0, mTailleFifo, mMasque);
                    EffacePlage(v.fifoIntegr, 0, mTailleFifo, mMasque);
                }
                v.ecriture = mLecture;
            }
            Passe ps;
            ps.sinus = v.users[2] > 0;
            ps.carre = v.niveauCarre != 0.0f || v.cibleCarre != 0.0f;
            ps.scie = v.niveauScie != 0.0f || v.cibleScie != 0.0f;
            ps.triangle = v.niveauTriangle != 0.0f || v.cibleTriangle != 0.0f;
            ps.limitee = ps.carre || ps.scie || ps.triangle;
            ps.carreMaintenu = ps.carre || ps.triangle;
            GenerationOscillateurs(v, ps);
            SortieEch(s, v, ps);
            Differe(s, false);
        }
        else if (v.demarre)
        {
            ReInitVoie(s);
            v.demarre = false;
        }
    }
    Differe(-1, true);
    mBruitFiltre = false;
    mLecture = (mLecture + mBloc) & mMasque;
}

// Integral of the band-limited pulse, scaled to a peak-to-peak of 1, with a slow leak against DC:
// the next place, from the history entry and the integrator ring entry it reads.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline float
COscillateur::EchTriangle(Integrateur& t, uint64_t& cle, const Historique& h, float integr, float fuite,
                          float unMoinsFuite) const
{
    if (t.decompte > 1)
    {
        --t.decompte;
        t.z = 0.0f;
        return 0.0f;
    }
    const float invF = h.invF;
    const float w = h.largeur;
    if (t.decompte == 1)
    {
        const float e = EchelleTriangle(w, invF);
        const double c = static_cast<double>(h.compteur);
        const double W = static_cast<double>(h.w);
        const double os = static_cast<double>(mOs);
        const double wd = static_cast<double>(w);
        if (c <= W)
            t.acc = (1.0 - wd) * 0.5 * c / os - 0.5 / static_cast<double>(e);
        else
            t.acc = 0.5 / static_cast<double>(e) - 0.5 * wd * (c - W) / os;
        t.wMem = w;
        t.invFMem = invF;
        t.echelle = e;
        t.decompte = 0;
        cle = CleHistorique(h);
    }
    else if (CleHistorique(h) != cle)
        Reechelle(t, cle, h);
    t.acc += static_cast<double>(integr);
    const float y = static_cast<float>(t.acc * static_cast<double>(t.echelle));
    t.z = AntiDenormal(fuite * t.z + unMoinsFuite * y);
    return y - t.z;
}

// Scale of the integrator for a width and an inverse frequency: a peak-to-peak of 1.
float COscillateur::EchelleTriangle(float largeur, float inverse) const
{
    const float l = largeur > 0.01f ? (largeur < 0.99f ? largeur : 0.99f) : 0.01f;
    return 1.0f / (0.5f * l * (1.0f - l) * mFs * inverse);
}

// The integrator's scale follows a new width or frequency, keeping its level. Compared bit for bit
// (by the caller): a width of -0 against +0 rescales by exactly 1, and neither value can be NaN
// (both are held to finite ranges).
void COscillateur::Reechelle(Integrateur& t, uint64_t& cle, const Historique& h) const
{
    const float w = h.largeur;
    const float invF = h.invF;
    const float e = EchelleTriangle(w, invF);
    t.acc *= static_cast<double>(t.echelle) / static_cast<double>(e);
    t.echelle = e;
    t.wMem = w;
    t.invFMem = invF;
    cle = CleHistorique(h);
}

// One step of the width's glide to the block's target, within the limits...
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline float
COscillateur::PasGlisse(float lisse, const NoteBloc& n) const
{
    return BorneNaN(PasLissage(lisse, n.cible, mCoef04), n.lo, n.hi);
}

// ... which ends it within 0.001 of the target.
inline bool COscillateur::FinGlisse(float w, const NoteBloc& n)
{
    return std::fabs(w - n.cible) <= 0.001f;
}

// One sample of the width's glide; the target itself once the glide ends (then `glisse` is false).
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline float
COscillateur::PasLargeur(float lisse, const NoteBloc& n, bool& glisse) const
{
    const float w = PasGlisse(lisse, n);
    glisse = !FinGlisse(w, n);
    return glisse ? w : n.cible;
}

// Width and frequency of a slot for the block (and per sample while the width glides); returns
// whether the width is still gliding. Defined here, beside the sample loop that calls it per
// sample during a glide, so that it is inlined there.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool
COscillateur::GestionNote(Voie& v, const NoteBloc& n)
{
    const float cible = n.cible;
    v.largeurCible = cible;
    bool glisse = false;
    const float w = v.resetDemande ? cible : PasLargeur(v.largeurLisse, n, glisse);
    v.largeurLisse = w;

    if (n.f != v.f)
    {
        v.f = n.f;
        v.freqChangee = true;
    }

    // A pending reset does not wait for a pending edge or sync: the slot restarts from the read
    // position now (waiting would make every block until then rewrite from there).
    if (v.etatSynchro == kSynchroRepos || v.resetDemande)
    {
        v.modeVerrou = v.modeSynchro;
        if (w != v.largeurUtilisee)
            v.largeurChangee = true;
        // A pending reset is carried out now even when the frequency happens not to have moved.
        if (v.freqChangee || v.resetDemande)
        {
            if (v.resetDemande)
            {
                v.largeurUtilisee = w;
                v.largeurChangee = false;
            }
            v.invF = 1.0f / v.f;
            CalculParametres(v);
            v.freqChangee = false;
            if (v.resetDemande)
                Demarrage(v);
        }
    }
    return glisse;
}

void COscillateur::GenerationOscillateurs(Voie& v, const Passe& ps)
{
    // One sample loop per set of waveforms, with no waveform test left in it.
    using Generateur = void (COscillateur::*)(Voie&, const Passe&);
    static constexpr Generateur kGenerateurs[16] = {
        &COscillateur::GenereBloc<false, false, false, false>,
        &COscillateur::GenereBloc<false, false, false, true>,
        &COscillateur::GenereBloc<false, false, true, false>,
        &COscillateur::GenereBloc<false, false, true, true>,
        &COscillateur::GenereBloc<false, true, false, false>,
        &COscillateur::GenereBloc<false, true, false, true>,
        &COscillateur::GenereBloc<false, true, true, false>,
        &COscillateur::GenereBloc<false, true, true, true>,
        &COscillateur::GenereBloc<true, false, false, false>,
        &COscillateur::GenereBloc<true, false, false, true>,
        &COscillateur::GenereBloc<true, false, true, false>,
        &COscillateur::GenereBloc<true, false, true, true>,
        &COscillateur::GenereBloc<true, true, false, false>,
        &COscillateur::GenereBloc<true, true, false, true>,
        &COscillateur::GenereBloc<true, true, true, false>,
        &COscillateur::GenereBloc<true, true, true, true>,
    };
    const int n = (ps.scie ? 8 : 0) + (ps.carreMaintenu ? 4 : 0) + (ps.triangle ? 2 : 0) + (ps.sinus ? 1 : 0);
    const Generateur g = kGenerateurs[n];
    int64_t blocs = 0;
    while (((v.ecriture - mLecture) & mMasque) < mAvance)
    {
        (this->*g)(v, ps);
        ++blocs;
    }
    // One block is generated well ahead of what the output reads now, and its triangle and sine
    // can wait until the output is out, provided the ring is long enough that the output's clearing
    // behind the read position stays clear of them; after a restart the output reads what was
    // just generated.
    Differees& d = mDifferees[&v - mVoie];
    const bool plusTard = blocs == 1 && mTailleFifo >= mAvance + 3 * mBloc;
    if (!plusTard && d.nRuns > 0)
        TraiteDifferees(v, d);
}

#if defined(__GNUC__)
#define QUORX_TOUJOURS_EN_LIGNE __attribute__((always_inline)) inline
#else
#define QUORX_TOUJOURS_EN_LIGNE inline
#endif

// The pieces of GenereBloc. They are always inlined: the running state must stay in registers,
// as it did when they were written in the loop.

template <bool kDiffere> QUORX_TOUJOURS_EN_LIGNE void COscillateur::TraiteEnAttente(Voie& v, Differees& d)
{
    if (kDiffere && d.nRuns > 0)
        TraiteDifferees(v, d);
}

template <bool kDiffere> QUORX_TOUJOURS_EN_LIGNE void COscillateur::Reserve(Voie& v, Differees& d, int64_t n)
{
    if (d.Pleine(n))
        TraiteEnAttente<kDiffere>(v, d);
}

namespace
{
// One place's naive values and period count into the rings (from the given place on).
template <bool kScie, bool kCarre, bool kTriangle>
QUORX_TOUJOURS_EN_LIGNE void Anneaux(float* rScie, float* rCarre, float* rIntegr, int64_t* rSynchro,
                                     int64_t c, double x, int64_t cj, float carre, float triNiveau)
{
    if (kScie)
        rScie[c] += static_cast<float>(x);
    if (kCarre)
        rCarre[c] += carre;
    if (kTriangle)
        rIntegr[c] += triNiveau;
    rSynchro[c] = cj;
}
} // namespace

// A free run's places, from its first one: the rings it writes, the integrator entries it reads
// 2Q behind and, when the places are new, where their deferred entries go.
struct COscillateur::Parcours
{
    float* rScie;
    float* rCarre;
    float* rIntegr;
    int64_t* rSynchro;
    Historique* rHist;
    const float* lIntegr;
    float* e;   // deferred integrator entries
    float* sp;  // deferred sine steps
    int64_t c0; // period count before the run
    int64_t os;
    int64_t n;    // places at most
    double seuil; // the threshold the run stops at
    double dp;    // phase step
    bool compte;  // an edge counting its Q samples: the run stops where it commits
};

// The free run: the phase is the only thing that moves, so a run needs none of the sample loop's
// state tests. One loop does it all, so that a run costs one unpredictable exit (and a width
// glide one more where it ends). Returns the places written.
template <bool kScie, bool kCarre, bool kTriangle, bool kGarde>
QUORX_TOUJOURS_EN_LIGNE int64_t COscillateur::Course(const Parcours& c, const EtatGenerateur& g,
                                                     const NoteBloc& note, double& ph, float& lisse,
                                                     bool& glisse, bool& changee) const
{
    const auto ecrit = [&](int64_t j, double x)
    {
        const int64_t cj = c.c0 + (j + 1) * c.os;
        Anneaux<kScie, kCarre, kTriangle>(c.rScie, c.rCarre, c.rIntegr, c.rSynchro, j, x, cj, g.carre,
                                          g.triNiveau);
        c.rHist[j] = {g.invF, g.largeurUtilisee, cj, g.largeurW};
        if (kGarde)
        {
            c.e[j] = c.lIntegr[j];
            c.sp[j] = g.sinusPas;
        }
    };
    const int64_t n = c.n;
    const double seuil = c.seuil;
    const double dp = c.dp;
    const bool compte = c.compte;
    int64_t k = 0;
    if (glisse)
    {
        // The glide's samples (the sample loop's width steps). The sample it ends on is taken
        // after the loop: a select in the loop would lengthen the chain of steps, each waiting on
        // the one before.
        for (; k < n; ++k)
        {
            const double x = ph - dp;
            if ((seuil >= x) != compte)
                break;
            const float w = PasGlisse(lisse, note);
            if (FinGlisse(w, note))
            {
                glisse = false;
                break;
            }
            lisse = w;
            changee |= lisse != g.largeurUtilisee;
            ph = x;
            ecrit(k, x);
        }
        if (!glisse) // on the target from this sample on
        {
            lisse = note.cible;
            changee |= lisse != g.largeurUtilisee;
            const double x = ph - dp;
            ph = x;
            ecrit(k, x);
            ++k;
        }
    }
    if (!glisse)
    {
        for (; k < n; ++k)
        {
            const double x = ph - dp;
            if ((seuil >= x) != compte)
                break;
            ph = x;
            ecrit(k, x);
        }
    }
    return k;
}

// Commits an edge, the slot holding the running state across the call.
template <bool kDiffere>
QUORX_TOUJOURS_EN_LIGNE void COscillateur::Front(Voie& v, const Passe& ps, EtatGenerateur& g, Differees& d,
                                                 int64_t& curseur, int64_t& i, double pasScie, float pasCarre,
                                                 float pasTriangle, int64_t base, bool largeur, bool synchro)
{
    if (v.resetDemande) // a restart resets the triangle and sine after the places so far
        TraiteEnAttente<kDiffere>(v, d);
    g.Range(v);
    ValideFront(v, ps, curseur, i, pasScie, pasCarre, pasTriangle, base, largeur, synchro);
    g.Charge(v);
}

// Hard sync: a wrap of the master's period counter between the previous and this sample. Returns
// the master's count at this sample.
QUORX_TOUJOURS_EN_LIGNE int64_t COscillateur::SynchroMaitre(Voie& v, EtatGenerateur& g,
                                                            const BufferAudio& maitre, int64_t i,
                                                            int64_t os) const
{
    // Late sync follows a wrap only past this part of its own period.
    constexpr double kSynchroTardive = 0.75;
    // A master count more samples below zero than this is no wrap (the silent marker -300000 is).
    constexpr int64_t kMaitreMin = 30;
    int64_t* const porte = maitre.gate;
    const int64_t cur = porte[i];
    const int64_t prec = porte[i - 1];
    const int64_t quart = static_cast<int64_t>(
        std::trunc((static_cast<double>(mFsOs) * static_cast<double>(maitre.inverse) + 0.5) * 0.25));
    if (prec - cur > quart && cur < quart && cur > -kMaitreMin * os && g.etatSynchro != kFrontAttendu)
    {
        porte[i - 1] = kSynchroMuette; // a regenerated sample must not see it again
        if (g.modeVerrou != 2 ||
            static_cast<double>(g.compteur) > kSynchroTardive * static_cast<double>(v.periode))
        {
            g.etatSynchro = kSynchroAttendue;
            g.retard = 1;
            v.phaseSynchro = static_cast<double>(cur) / static_cast<double>(v.periode) + g.phase;
        }
    }
    return cur;
}

// A sample's threshold test and edge delay: a sync edge Q + 1 samples after the master's wrap,
// a wrap or width edge Q samples after its threshold was crossed.
template <bool kDiffere>
QUORX_TOUJOURS_EN_LIGNE void COscillateur::SeuilEtFront(Voie& v, const Passe& ps, EtatGenerateur& g,
                                                        Differees& d, int64_t& curseur, int64_t& i,
                                                        int64_t cur, int64_t q, int64_t os)
{
    const float seuil = g.haute ? g.seuilHaut : g.seuilBas;
    if (g.retard > 0 && g.etatSynchro == kSynchroAttendue)
    {
        const int64_t curp = cur <= (q + 1) * os ? cur : 0;
        if (++g.retard > q + 1)
        {
            g.retard = 0;
            Front<kDiffere>(v, ps, g, d, curseur, i, 0.5 - v.phaseSynchro, g.haute ? 0.0f : 1.0f, 0.0f, curp,
                            false, true);
        }
    }
    else if (static_cast<double>(seuil) >= g.phase && g.etatSynchro != kSynchroAttendue)
    {
        g.etatSynchro = kFrontAttendu;
        if (++g.retard > q)
        {
            g.retard = 0;
            if (g.haute)
                Front<kDiffere>(v, ps, g, d, curseur, i, 0.0, -1.0f, -0.5f, 0, true, false);
            else
                Front<kDiffere>(v, ps, g, d, curseur, i, 1.0, 1.0f, 0.5f, v.periode, false, false);
        }
    }
}

// One block of B samples from the slot's write position. An edge is committed Q samples after
// its threshold was crossed, once its residuals can reach both sides of it; the samples since
// the edge are then generated again (the sample loop steps back), so a following edge is seen
// in its place.
template <bool kScie, bool kCarre, bool kTriangle, bool kSinus>
void COscillateur::GenereBloc(Voie& v, const Passe& ps)
{
    constexpr bool kLimitee = kScie || kCarre;
    // Longest free run: its deferred places must fit in the room left once the pending ones are
    // worked out.
    constexpr int64_t kCourseMax = 64;
    static_assert(kCourseMax <= Differees::kPlaces, "a free run fits in the deferred places");
    // Locals: the ring stores could otherwise alias the bank's and the slot's fields.
    const int64_t m = mMasque;
    const int64_t os = mOs;
    const int64_t q = mQ;
    const int64_t bloc = mBloc;
    float* const fScie = v.fifoScie;
    float* const fCarre = v.fifoCarre;
    float* const fIntegr = v.fifoIntegr;
    int64_t* const fSynchro = v.fifoSynchro;
    Historique* const hist = v.hist;
    const int64_t slot = &v - mVoie;
    int64_t curseur = v.ecriture;

    // +-0.3 Hz of jitter per block; code 3 restores the base frequency every block.
    mLcg = mLcg * 196314165u + 907633515u;
    v.freqBase += static_cast<float>(static_cast<int32_t>(mLcg)) * (0.3f / 2147483648.0f);
    TraitBufferModulationFmLente(slot);
    TraitBufferModulationWidth(slot);

    const BufferAudio* maitre = nullptr;
    if (!kTriangle && v.inSynchro != nullptr && v.inSynchro->gate != nullptr)
        maitre = v.inSynchro;

    const NoteBloc note = CibleNote(v, ps);
    if (kLimitee && ParFronts() && !v.resetDemande && v.marqueur == -1 && v.etatSynchro != kSynchroAttendue &&
        (maitre == nullptr || (v.modeSynchro <= 0 && v.modeVerrou <= 0)))
    {
        GenereFronts<kScie, kCarre, kTriangle, kSinus>(v, note, ps);
        return;
    }
    // Runs of samples at once, unless a test asks for the plain sample-by-sample loop to compare.
    const bool courses = LargeurVecteurs() != 1;

    EtatGenerateur g;

    // Triangle and sine are worked out in a loop of their own, over the places in the order this
    // loop first reached them, each with the sine step of that moment and the integrator ring
    // entry it reads as it was then (an edge's residuals land on it later). The sample loop keeps
    // fewer values live, and the bank can run several slots' loops side by side.
    constexpr bool kDiffere = kTriangle || kSinus;
    Differees& differees = mDifferees[slot];
    differees.triangle = kTriangle;
    differees.sinus = kSinus;
    g.Charge(v);
    bool glisse = true;
    for (int64_t i = 0; i < bloc;)
    {
        // Free run: no sync possible, no place left to regenerate before the marker, and either
        // no edge pending (up to the sample that crosses the threshold) or an edge counting its Q
        // samples below it (up to the sample that commits it). A width glide goes on alongside
        // when it has nothing else to do: no restart, no frequency change waiting, the sync mode
        // already taken over. The samples left out go to the loop below.
        const bool libre = g.retard == 0 && g.etatSynchro == kSynchroRepos;
        const bool compte = g.etatSynchro == kFrontAttendu && g.retard > 0 && g.retard < q;
        const bool glisseSeule =
            !glisse || (!v.resetDemande && !v.freqChangee && note.f == v.f && g.modeVerrou == v.modeSynchro);
        if (kLimitee && courses && glisseSeule && (libre || compte) &&
            (g.modeVerrou <= 0 || maitre == nullptr) && (g.marqueur == -1 || g.marqueur > curseur))
        {
            int64_t n = bloc - i;
            if (g.marqueur != -1 && g.marqueur - curseur < n)
                n = g.marqueur - curseur;
            if (compte && q - g.retard < n)
                n = q - g.retard;
            if (n > kCourseMax)
                n = kCourseMax;
            const bool garde = kDiffere && g.marqueur == -1; // places reached for the first time
            const int64_t recul = 2 * q;
            // The run stops at the rings' end, for the places it writes and for the integrator
            // entries it reads 2Q behind, so that it indexes them without wrapping.
            const int64_t ce = curseur & m;
            const int64_t re = (curseur - recul) & m;
            if (m + 1 - ce < n)
                n = m + 1 - ce;
            if (garde && m + 1 - re < n)
                n = m + 1 - re;
            if (garde)
                Reserve<kDiffere>(v, differees, n);
            const Parcours c{fScie + ce,
                             fCarre + ce,
                             fIntegr + ce,
                             fSynchro + ce,
                             hist + ce,
                             fIntegr + re,
                             differees.integr + differees.nPlaces,
                             differees.pas + differees.nPlaces,
                             g.compteur,
                             os,
                             n,
                             static_cast<double>(g.haute ? g.seuilHaut : g.seuilBas),
                             static_cast<double>(g.pas),
                             compte};
            float lisse = v.largeurLisse;
            bool changee = false;
            const bool glissait = glisse;
            double ph = g.phase;
            // Written twice, with and without the deferred places, to keep their test out of the loop.
            const int64_t k =
                garde ? Course<kScie, kCarre, kTriangle, true>(c, g, note, ph, lisse, glisse, changee)
                      : Course<kScie, kCarre, kTriangle, false>(c, g, note, ph, lisse, glisse, changee);
            if (k > 0)
            {
                if (glissait)
                {
                    v.largeurCible = note.cible;
                    v.largeurLisse = lisse;
                    if (libre && changee) // a width edge or period start takes it up
                        v.largeurChangee = true;
                }
                if (garde)
                    differees.AjouteRun(curseur, k);
                if (compte)
                    g.retard += k;
                g.phase = ph;
                g.compteur = c.c0 + k * os;
                curseur += k;
                i += k;
                continue;
            }
        }
        if (glisse)
        {
            // Without a pending reset the glide reads the sync state and moves only parameters.
            if (v.resetDemande)
            {
                TraiteEnAttente<kDiffere>(v, differees);
                g.Range(v);
                glisse = GestionNote(v, note);
                g.Charge(v);
            }
            else
            {
                v.etatSynchro = g.etatSynchro;
                glisse = GestionNote(v, note);
                g.ChargeParametres(v);
            }
        }
        if (kLimitee)
        {
            g.compteur += os;
            g.phase -= static_cast<double>(g.pas);
            int64_t cur = 0;
            if (g.modeVerrou > 0 && maitre != nullptr && i - 1 >= -maitre->guard && i < maitre->length)
                cur = SynchroMaitre(v, g, *maitre, i, os);
            SeuilEtFront<kDiffere>(v, ps, g, differees, curseur, i, cur, q, os);
            Anneaux<kScie, kCarre, kTriangle>(fScie, fCarre, fIntegr, fSynchro, curseur & m, g.phase,
                                              g.compteur, g.carre, g.triNiveau);
        }
        else
        {
            fSynchro[curseur & m] = kSynchroMuette; // nothing oscillates for a sync to follow
        }

        // Triangle and sine once per place, not again when the place is generated a second time.
        if (g.marqueur == -1 || g.marqueur == curseur)
        {
            if (kDiffere)
            {
                Reserve<kDiffere>(v, differees, 1);
                differees.Ajoute(curseur, fIntegr[(curseur - 2 * q) & m], g.sinusPas);
            }
            if (g.marqueur == curseur)
                g.marqueur = -1;
        }

        hist[curseur & m] = {g.invF, g.largeurUtilisee, g.compteur, g.largeurW};
        ++curseur;
        ++i;
    }
    g.Range(v);
    v.ecriture = curseur & m;
}

// A stretch of the phase between two edges: the phase and count at place ia (of the block, -1 the
// last place of the one before), and their steps. Every place's phase is worked out from here, not
// from its neighbour, so a stretch can be written in any order.
struct COscillateur::Ligne
{
    double pa;
    int64_t ia;
    int64_t ca;
    double dp;
    int64_t os;

    double Phase(int64_t i) const { return pa - static_cast<double>(i - ia) * dp; }
    int64_t Compteur(int64_t i) const { return ca + (i - ia) * os; }
    // The first place from `de` on (before `fin`) whose phase has reached `seuil`, or `fin`.
    int64_t Croisement(double seuil, int64_t de, int64_t fin) const
    {
        if (de >= fin || seuil >= Phase(de))
            return de;
        // The phase falls with the place, so the closed form's guess is off by rounding only.
        const double k = (pa - seuil) / dp;
        int64_t i = fin;
        if (k < static_cast<double>(fin - ia)) // false for NaN
            i = ia + static_cast<int64_t>(std::ceil(k));
        i = std::max(de + 1, std::min(i, fin));
        while (i > de + 1 && seuil >= Phase(i - 1))
            --i;
        while (i < fin && !(seuil >= Phase(i)))
            ++i;
        return i;
    }
};

namespace
{
// n places of a stretch from place i0, into contiguous ring entries: the naive saw (the phase), the
// square and the integrator's pulse added in, the period count and the history set. Loops of their
// own with the stretch in locals, so that each runs side by side; a place's values are the same
// operations whatever the width.
template <bool kScie, bool kCarre, bool kTriangle, class L, class H>
void PlacesNaives(float* __restrict fScie, float* __restrict fCarre, float* __restrict fIntegr,
                  int64_t* __restrict fSynchro, H* __restrict hist, const L& l, int64_t i0, int64_t n,
                  float carre, float triNiveau, const H& h)
{
    const double pa = l.pa;
    const double dp = l.dp;
    const double k0 = static_cast<double>(i0 - l.ia); // whole numbers: exact in double
    if (kScie)
        for (int64_t j = 0; j < n; ++j)
            fScie[j] += static_cast<float>(pa - (k0 + static_cast<double>(static_cast<int32_t>(j))) * dp);
    if (kCarre)
        for (int64_t j = 0; j < n; ++j)
            fCarre[j] += carre;
    if (kTriangle)
        for (int64_t j = 0; j < n; ++j)
            fIntegr[j] += triNiveau;
    const int64_t c0 = l.Compteur(i0);
    const int64_t os = l.os;
    for (int64_t j = 0; j < n; ++j)
        fSynchro[j] = c0 + j * os;
    for (int64_t j = 0; j < n; ++j)
        hist[j] = {h.invF, h.largeur, c0 + j * os, h.w};
}

} // namespace

// The width's glide over a block, from its first step's value w1: step n's value, n >= 1, and
// the step it ends at (the target from there on).
struct COscillateur::Glisse
{
    float w1;
    NoteBloc note;
    int64_t fin;
    const float* puissances; // (1 - coef)^k for k < kBlocMax
    float coef;
    double invLn; // 1 / ln(1 - coef)

    static constexpr int64_t kJamais = int64_t(1) << 40;

    float Puissance(int64_t k) const
    {
        return k < kBlocMax ? puissances[k]
                            : static_cast<float>(std::pow(1.0 - static_cast<double>(coef), static_cast<double>(k)));
    }
    float Brut(int64_t n) const
    {
        return n <= 1 ? w1 : BorneNaN(note.cible + (w1 - note.cible) * Puissance(n - 1), note.lo, note.hi);
    }
    float Valeur(int64_t n) const { return n >= fin ? note.cible : Brut(n); }
    // The first step from 2 on within the glide's end of the target. The distance only shrinks:
    // its logarithm gives the step within one or two, and the test itself decides, in strides
    // that double away from the guess, then by halving.
    int64_t Fin() const
    {
        const auto dedans = [this](int64_t n) { return FinGlisse(Brut(n), note); };
        const double k = std::log(0.001 / static_cast<double>(std::fabs(w1 - note.cible))) * invLn;
        const int64_t h = k >= 1.0 && k < 1e6 ? static_cast<int64_t>(k) + 1 : 2; // false for NaN too
        int64_t bas, haut; // the first within lies in (bas, haut]
        if (dedans(h))
        {
            haut = h;
            for (int64_t pas = 1;; pas *= 2)
            {
                bas = haut - pas;
                if (bas < 2)
                {
                    bas = 1; // step 1 is not within: the glide went on from it
                    break;
                }
                if (!dedans(bas))
                    break;
                haut = bas;
            }
        }
        else
        {
            bas = h;
            for (int64_t pas = 1;; pas *= 2)
            {
                haut = bas + pas;
                if (haut >= kJamais)
                    return kJamais;
                if (dedans(haut))
                    break;
                bas = haut;
            }
        }
        while (haut - bas > 1)
        {
            const int64_t mi = bas + (haut - bas) / 2;
            (dedans(mi) ? haut : bas) = mi;
        }
        return haut;
    }
};

// Places [a, b) of the block reached for the first time: their naive values into the rings, their
// period counts and history, and the entries their triangle and sine wait with.
template <bool kScie, bool kCarre, bool kTriangle, bool kSinus>
void COscillateur::EcritPlaces(Voie& v, const Ligne& l, int64_t base, int64_t a, int64_t b)
{
    constexpr bool kDiffere = kTriangle || kSinus;
    const int64_t m = mMasque;
    const int64_t recul = 2 * mQ;
    float* const fScie = v.fifoScie;
    float* const fCarre = v.fifoCarre;
    float* const fIntegr = v.fifoIntegr;
    int64_t* const fSynchro = v.fifoSynchro;
    Historique* const hist = v.hist;
    const float carre = v.carre;
    const float triNiveau = v.triNiveau;
    const Historique h{v.invF, v.largeurUtilisee, 0, v.largeurW};
    const float sinusPas = v.sinusPas;
    Differees& d = mDifferees[&v - mVoie];
    constexpr int64_t kMorceau = 64; // fits in the deferred places once the pending ones are out
    for (int64_t de = a; de < b; de += kMorceau)
    {
        const int64_t fin = std::min(b, de + kMorceau);
        ParSegments(base + de, fin - de, m,
                    [&](int64_t r, int64_t o, int64_t n)
                    {
                        PlacesNaives<kScie, kCarre, kTriangle>(fScie + r, fCarre + r, fIntegr + r, fSynchro + r,
                                                               hist + r, l, de + o, n, carre, triNiveau, h);
                    });
        if (kDiffere)
        {
            const int64_t n = fin - de;
            Reserve<kDiffere>(v, d, n);
            float* const e = d.integr + d.nPlaces;
            float* const sp = d.pas + d.nPlaces;
            // After the naive values: a place reads the integrator entry 2Q behind it as the
            // sample loop left it when it reached the place.
            ParSegments(base + de - recul, n, m,
                        [&](int64_t r, int64_t o, int64_t k)
                        { std::memcpy(e + o, fIntegr + r, static_cast<size_t>(k) * sizeof(float)); });
            std::fill(sp, sp + n, sinusPas);
            d.AjouteRun(base + de, n);
        }
    }
}

// One block of B places, as GenereBloc makes it where nothing interrupts the periods, but edge by
// edge: an edge is found where the phase reaches its threshold, committed Q places later, and the
// places in between are written once. What the sample loop's step back changes there (the counts
// and history from the edge on, and the next edge's search) is worked out from the edge.
template <bool kScie, bool kCarre, bool kTriangle, bool kSinus>
void COscillateur::GenereFronts(Voie& v, const NoteBloc& note, const Passe& ps)
{
    const int64_t m = mMasque;
    const int64_t os = mOs;
    const int64_t q = mQ;
    const int64_t B = mBloc;
    const int64_t base = v.ecriture;
    // Samples the sample loop takes up again after an edge: from the crossing to the edge's place.
    const int64_t K = q + 1;
    Differees& differees = mDifferees[&v - mVoie];
    differees.triangle = kTriangle;
    differees.sinus = kSinus;

    // The width glides a step each time the sample loop takes a sample up, the first of the block
    // included (with the block's frequency) and the samples it takes up again after an edge. Step
    // n > 1 is worked out in closed form from step 1: its distance to the target a power of the
    // step's factor.
    const bool glisse = GestionNote(v, note);
    Glisse g{v.largeurLisse, note, 1, mGlisse, mCoef04, mInvLnGlisse};
    if (glisse)
        g.fin = g.Fin();
    // Steps [n0, n1] taken with no edge waiting mark a width change for the next period start when
    // they leave the width in use (the glide is monotonic: only its two ends need comparing).
    const auto largeurs = [&](int64_t n0, int64_t n1)
    {
        n0 = std::max<int64_t>(n0, 2);
        n1 = std::min(n1, g.fin);
        if (n0 <= n1 && (g.Valeur(n0) != v.largeurUtilisee || g.Valeur(n1) != v.largeurUtilisee))
            v.largeurChangee = true;
    };

    Ligne l{v.phase, -1, v.compteur, static_cast<double>(v.pas), os};
    const auto seuil = [&v] { return static_cast<double>(v.haute ? v.seuilHaut : v.seuilBas); };
    // The crossing of the edge waiting (counted since the block before), or the next one.
    int64_t x = v.etatSynchro == kFrontAttendu ? -v.retard : l.Croisement(seuil(), 0, B);
    int64_t i = 0;       // the next place reached for the first time
    int64_t reprises = 0; // samples taken up again so far: place p's step is p + 1 + reprises
    for (;;)
    {
        const int64_t c = x + q; // the place the edge commits at
        const int64_t fin = c < B ? c : B;
        if (fin > i)
        {
            largeurs(i + 1 + reprises, std::min(fin, x + 1) + reprises); // up to the crossing's own step
            EcritPlaces<kScie, kCarre, kTriangle, kSinus>(v, l, base, i, fin);
            i = fin;
        }
        if (c >= B)
            break;

        const int64_t n = c + 1 + reprises; // the step of the sample that commits
        const bool largeur = v.haute;
        v.phase = l.Phase(c);
        v.largeurLisse = g.Valeur(n);
        if (largeur)
            PoseFront(v, ps, base + c, 0.0, -1.0f, -0.5f, 0, true, false);
        else
            PoseFront(v, ps, base + c, 1.0, 1.0f, 0.5f, v.periode, false, false);
        // The sample loop's step back, to the place before the crossing with the step it had...
        const double saut = v.phase;
        const double pasAvant = static_cast<double>(v.pas);
        const float triAvant = v.triNiveau;
        const int64_t ia = x - 1;
        // The place before the crossing is written before a width edge's waiting frequency change.
        const Historique hAvant{v.invF, v.largeurUtilisee, 0, v.largeurW};
        l.pa = saut + static_cast<double>(c - ia) * pasAvant;
        l.ia = ia;
        l.ca = v.compteur - (c - ia) * os;
        // ... then on with the period's new parameters, and, while the width still glides, the sync
        // mode and a frequency change that waited for the edge.
        if (!largeur)
            DebutPeriode(v);
        if (n < g.fin)
        {
            v.modeVerrou = v.modeSynchro;
            FrequenceEnAttente(v);
        }
        l.dp = static_cast<double>(v.pas);
        reprises += K;
        const int64_t suivant = l.Croisement(seuil(), x, B);
        largeurs(n + 1, n + 1 + std::min(suivant, c - 1) - x); // the places taken up, to a new crossing
        // The places it generates again: their counts and history from the edge, and what taking
        // them up again leaves in the rings, where it removed them with the step before and puts them
        // back with the new one (and the triangle's level set anew).
        const Historique h{v.invF, v.largeurUtilisee, 0, v.largeurW};
        const bool pente = kScie && l.dp != pasAvant;
        const float triDelta = v.triNiveau - triAvant;
        for (int64_t j = ia; j < c; ++j)
        {
            const int64_t r = (base + j) & m;
            const int64_t cj = l.Compteur(j);
            v.fifoSynchro[r] = cj;
            const Historique& hj = largeur && j == ia ? hAvant : h;
            v.hist[r] = {hj.invF, hj.largeur, cj, hj.w};
            if (pente && j > ia)
                v.fifoScie[r] += static_cast<float>(l.Phase(j)) -
                                 static_cast<float>(saut + static_cast<double>(c - j) * pasAvant);
            if (kTriangle)
                v.fifoIntegr[r] += triDelta;
        }
        x = suivant;
    }
    if (x < B)
    {
        v.etatSynchro = kFrontAttendu;
        v.retard = B - x;
    }
    else
    {
        v.etatSynchro = kSynchroRepos;
        v.retard = 0;
    }
    v.phase = l.Phase(B - 1);
    v.compteur = l.Compteur(B - 1);
    v.largeurLisse = g.Valeur(B + reprises);
    v.ecriture = (base + B) & m;
}

// The triangle and sine of the places the sample loop reached, in that order.
void COscillateur::TraiteDifferees(Voie& v, Differees& d)
{
    if (d.triangle && d.sinus)
        TraiteDifferees<true, true>(v, d);
    else if (d.triangle)
        TraiteDifferees<true, false>(v, d);
    else if (d.sinus)
        TraiteDifferees<false, true>(v, d);
    d.nRuns = 0;
    d.nPlaces = 0;
}

template <bool kTriangle, bool kSinus> void COscillateur::TraiteDifferees(Voie& v, const Differees& d)
{
    const int64_t m = mMasque;
    float* const fTriangle = v.fifoTriangle;
    const int64_t recul = 2 * mQ; // the integrator reads 2Q places behind
    const Historique* const hist = v.hist;
    const float fuite = mFuite;
    const float unMoinsFuite = mUnMoinsFuite;
    const double taille = static_cast<double>(mTailleSinus);
    const double haut = taille - 1.0;
    Integrateur tri{v.decompte, v.acc, v.echelle, v.wMem, v.invFMem, v.z};
    const Historique dernier{tri.invFMem, tri.wMem, 0, 0};
    uint64_t cle = CleHistorique(dernier); // of the history the integrator was last scaled for
    double sinusPhase = v.sinusPhase;
    const float* integr = d.integr;
    const float* pasSinus = d.pas;
    for (int64_t k = 0; k < d.nRuns; ++k)
    {
        const PlaceDifferee& e = d.runs[k];
        const int64_t fin = e.place + e.n;
        for (int64_t debut = e.place; debut < fin; debut += kSinusMorceau)
        {
            const int64_t l = std::min(kSinusMorceau, fin - debut);
            // One loop for both, so that their recursions overlap; the sine's table positions
            // are interpolated afterwards, element-wise.
            double phases[kSinusMorceau];
            for (int64_t j = 0; j < l; ++j)
            {
                const int64_t p = debut + j;
                if (kTriangle)
                    fTriangle[p & m] =
                        EchTriangle(tri, cle, hist[(p - recul) & m], integr[j], fuite, unMoinsFuite);
                if (kSinus)
                {
                    double x = sinusPhase + static_cast<double>(pasSinus[j]);
                    while (x > haut)
                        x -= taille;
                    if (!(x > -1.0))
                        x = 0.0;
                    sinusPhase = x;
                    phases[j] = x;
                }
            }
            if (kSinus)
                EcritSinus(v, phases, l, debut);
            integr += l;
            pasSinus += l;
        }
    }
    v.decompte = tri.decompte;
    v.acc = tri.acc;
    v.echelle = tri.echelle;
    v.wMem = tri.wMem;
    v.invFMem = tri.invFMem;
    v.z = tri.z;
    v.sinusPhase = sinusPhase;
}

// N slots' triangle and sine over one run of the same places, side by side.
template <> void COscillateur::TraiteGroupe<4>(const int64_t* groupe)
#if QUORX_V4_SSE2
{
    using W = Voies4;
    namespace K = noyau;
#include "OscillateurGroupe.inc"
}
#else
{
    for (int k = 0; k < 4; ++k)
        TraiteDifferees(mVoie[groupe[k]], mDifferees[groupe[k]]);
}
#endif

#if QUORX_V8_AVX2
#pragma GCC push_options
#pragma GCC target("avx2")
// Only where Avx2Disponible() says so.
template <> void COscillateur::TraiteGroupe<8>(const int64_t* groupe)
{
    using W = Voies8;
    namespace K = noyau8;
#include "OscillateurGroupe.inc"
}
#pragma GCC pop_options
#endif

// The triangle and sine a slot left for later, once its block's outputs are out (the output read
// positions lie behind the places they write). Slots whose places are one plain run (the usual
// case) wait to go four or eight side by side, while their rings are still near in the cache; `fin`
// takes the rest.
void COscillateur::Differe(int64_t s, bool fin)
{
    // Eight side by side where the processor has AVX2 (and no test imposes four or one).
    const int64_t largeur = QUORX_V8_AVX2 && LargeurVecteurs() >= 8 ? 8 : 4;
    auto seuls = [this]
    {
        int64_t k = 0;
        if (mNbrGroupe >= 4)
        {
            TraiteGroupe<4>(mGroupe);
            k = 4;
        }
        for (; k < mNbrGroupe; ++k)
            TraiteDifferees(mVoie[mGroupe[k]], mDifferees[mGroupe[k]]);
        mNbrGroupe = 0;
    };
    if (s >= 0 && mDifferees[s].nRuns > 0)
    {
        Differees& d = mDifferees[s];
        const bool cote = LargeurVecteurs() != 1; // tests impose 1 to compare with the slot-by-slot loop
        const bool simple = QUORX_V4_SSE2 && cote && d.nRuns == 1 && (!d.triangle || mVoie[s].decompte == 0);
        if (!simple)
            TraiteDifferees(mVoie[s], d);
        else
        {
            if (mNbrGroupe > 0)
            {
                const Differees& g = mDifferees[mGroupe[0]];
                if (g.triangle != d.triangle || g.sinus != d.sinus || g.runs[0].place != d.runs[0].place ||
                    g.runs[0].n != d.runs[0].n)
                    seuls();
            }
            mGroupe[mNbrGroupe++] = s;
            if (mNbrGroupe == largeur)
            {
#if QUORX_V8_AVX2
                if (largeur == 8)
                    TraiteGroupe<8>(mGroupe);
                else
#endif
                    TraiteGroupe<4>(mGroupe);
                mNbrGroupe = 0;
            }
        }
    }
    if (fin)
        seuls();
}

// An edge's residuals and its step: a wrap (low part to high, `base` P), a width edge (high to low,
// `base` 0) or a sync edge (`base` the master's count since its wrap), at the place `curseur`, where
// the phase is v.phase. Leaves v.compteur the count there since the edge.
void COscillateur::PoseFront(Voie& v, const Passe& ps, int64_t curseur, double pasScie, float pasCarre,
                             float pasTriangle, int64_t base, bool largeur, bool synchro)
{
    double fScie, fCarre;
    FacteursFront(v.f, mK, fScie, fCarre);
    const float scie = static_cast<float>(pasScie * fScie);
    const float carre = static_cast<float>(static_cast<double>(pasCarre) * fCarre);

    // 1/os-sample units from the edge (the period start, or the width edge) to this sample. For
    // an own edge that is what the phase says; for a sync edge it is the master's count since its
    // wrap. (Taking the sync edge's count from the phase as well, relative to the running counter,
    // would carry their difference, which every jittered period changes, from sync to sync with
    // alternating sign: the step would drift samples away from the master's wrap.)
    if (synchro)
        v.compteur = base;
    else
        v.compteur =
            static_cast<int64_t>(std::trunc((0.5 - v.phase) * static_cast<double>(v.periode) + 0.5)) - base;
    const int64_t j0 = mCentre + v.compteur - (largeur ? v.largeurW : 0);
    const bool scieResidu = ps.scie;
    const bool carreResidu = ps.carreMaintenu;
    const bool integrResidu = ps.triangle && pasTriangle != 0.0f;
    if (scieResidu && carreResidu && integrResidu)
        AjouteResidus<true, true, true>(v, scie, carre, pasTriangle, j0, curseur);
    else if (scieResidu && carreResidu)
        AjouteResidus<true, true, false>(v, scie, carre, pasTriangle, j0, curseur);
    else if (carreResidu && integrResidu)
        AjouteResidus<false, true, true>(v, scie, carre, pasTriangle, j0, curseur);
    else
    {
        if (scieResidu)
            AjouteResidus<true, false, false>(v, scie, carre, pasTriangle, j0, curseur);
        if (carreResidu)
            AjouteResidus<false, true, false>(v, scie, carre, pasTriangle, j0, curseur);
        if (integrResidu)
            AjouteResidus<false, false, true>(v, scie, carre, pasTriangle, j0, curseur);
    }
    v.phase += static_cast<double>(scie);
    v.carre += carre;
    v.triNiveau += pasTriangle;
    v.etatSynchro = kSynchroRepos;
    v.haute = synchro ? true : !v.haute;
}

// A period starts: pending width and frequency changes apply now.
void COscillateur::DebutPeriode(Voie& v)
{
    if (v.largeurChangee)
        AppliqueLargeur(v);
    else
        FrequenceEnAttente(v);
    if (v.resetDemande)
        Demarrage(v);
}

// A frequency change that waited for a period start or a glide step applies now.
void COscillateur::FrequenceEnAttente(Voie& v)
{
    if (!v.freqChangee)
        return;
    v.invF = 1.0f / v.f;
    CalculParametres(v);
    v.freqChangee = false;
}

// Commits an edge in the sample loop (see PoseFront), then steps back to just before it.
void COscillateur::ValideFront(Voie& v, const Passe& ps, int64_t& curseur, int64_t& index, double pasScie,
                               float pasCarre, float pasTriangle, int64_t base, bool largeur, bool synchro)
{
    v.marqueur = curseur;
    PoseFront(v, ps, curseur, pasScie, pasCarre, pasTriangle, base, largeur, synchro);

    // Step back to just before the edge; the naive values there come out again (the sample loop
    // puts them back as it regenerates those places from the edge).
    const int64_t m = mMasque;
    const int64_t os = mOs;
    const int64_t q1 = mQ + 1;
    const double pas = static_cast<double>(v.pas);
    const float carreNiveau = v.carre;
    const float triNiveau = v.triNiveau;
    float* const rScie = v.fifoScie;
    float* const rCarre = v.fifoCarre;
    float* const rIntegr = v.fifoIntegr;
    int64_t* const rSynchro = v.fifoSynchro;
    double phase = v.phase;
    int64_t compteur = v.compteur;
    int64_t c = curseur;
    for (int64_t r = 0; r < q1; ++r)
    {
        phase += pas;
        compteur -= os;
        --c;
        const int64_t k = c & m;
        if (ps.scie)
            rScie[k] -= static_cast<float>(phase);
        if (ps.carreMaintenu)
            rCarre[k] -= carreNiveau;
        if (ps.triangle)
            rIntegr[k] -= triNiveau;
        rSynchro[k] = compteur;
    }
    v.phase = phase;
    v.compteur = compteur;
    curseur = c;
    index -= q1;

    if (!largeur)
        DebutPeriode(v);
}

// Residual of a step placed j0 table entries into the table at the cursor's sample: the table
// before the cursor, the table minus 1 from the cursor on (the naive step itself lands there).
// The rings of one edge share the places and the table entries, so they are walked together.
template <bool kScie, bool kCarre, bool kIntegr>
void COscillateur::AjouteResidus(Voie& v, float pasScie, float pasCarre, float pasIntegr, int64_t j0,
                                 int64_t curseur) const
{
    const int64_t m = mMasque;
    const int64_t os = mOs;
    const int64_t L = mLongueur;
    if (j0 >= os && j0 < L && mEchelons->parPhase != nullptr && L == mEchelons->longueur)
    {
        // The entries j0 + k os of the edge's phase, read side by side: those of taps below t0
        // go before the cursor, the rest (minus 1) from it on; tap 0 of phase 0 is not used.
        const int64_t n = mEchelons->prises;
        int64_t phase, t0, fin;
        if ((os & (os - 1)) == 0) // the rates' tables: a shift, not a division, on every edge
        {
            const int d = Log2(os);
            phase = j0 & (os - 1);
            t0 = j0 >> d;
            fin = (L - phase + os - 1) >> d;
        }
        else
        {
            phase = j0 % os;
            t0 = j0 / os;
            fin = (L - phase + os - 1) / os;
        }
        const int64_t debut = phase == 0 ? 1 : 0;
        const float* const t = mEchelons->parPhase + phase * 2 * n;
        const int64_t place = curseur - t0; // place of tap 0
        float* const fS = v.fifoScie;
        float* const fC = v.fifoCarre;
        float* const fI = v.fifoIntegr;
        // Taps [de, a) of the saw run t and the square run t + n, into the rings together; eight
        // at a time where the processor has AVX2, unless a test imposes fewer lanes.
        const bool huit = LargeurVecteurs() >= 8;
        if (t0 <= kMarcheMilieu && fin - t0 <= kMarcheMilieu)
        {
            // Both sides in one pass, split only where the ring wraps.
            const float* const u = kMarche + kMarcheMilieu - t0;
            ParSegments(place + debut, fin - debut, m,
                        [&](int64_t r, int64_t o, int64_t l)
                        {
                            const int64_t de = debut + o;
                            AjouteProduitsMarche<kScie, kCarre, kIntegr>(fS + r, fC + r, fI + r, t + de,
                                                                         t + n + de, u + de, l, pasScie,
                                                                         pasCarre, pasIntegr, huit);
                        });
            return;
        }
        auto ajoute = [&](auto moinsUn, int64_t de, int64_t a)
        {
            constexpr bool kMoinsUn = decltype(moinsUn)::value;
            ParSegments(place + de, a - de, m,
                        [&](int64_t r, int64_t o, int64_t l)
                        {
                            AjouteProduits<kScie, kCarre, kIntegr, kMoinsUn>(
                                fS + r, fC + r, fI + r, t + de + o, t + n + de + o, l, pasScie, pasCarre,
                                pasIntegr, huit);
                        });
        };
        ajoute(std::false_type{}, debut, t0);
        ajoute(std::true_type{}, t0, fin);
        return;
    }
    const float* const tScie = mEchelons->scie;
    const float* const tCarre = mEchelons->carre;
    float* const fScie = v.fifoScie;
    float* const fCarre = v.fifoCarre;
    float* const fIntegr = v.fifoIntegr;
    int64_t j = j0 - os < L - 1 ? j0 - os : L - 1;
    for (int64_t k = 1; j > 0; j -= os, ++k)
    {
        const int64_t c = (curseur - k) & m;
        if (kScie)
            fScie[c] += pasScie * tScie[j];
        if (kCarre)
            fCarre[c] += pasCarre * tCarre[j];
        if (kIntegr)
            fIntegr[c] += pasIntegr * tCarre[j];
    }
    j = j0 > 0 ? j0 : 0;
    for (int64_t k = 0; j < L; j += os, ++k)
    {
        const int64_t c = (curseur + k) & m;
        if (kScie)
            fScie[c] += pasScie * (tScie[j] - 1.0f);
        if (kCarre)
            fCarre[c] += pasCarre * (tCarre[j] - 1.0f);
        if (kIntegr)
            fIntegr[c] += pasIntegr * (tCarre[j] - 1.0f);
    }
}

// Four-point, fifth-order interpolation of the sine table at the table positions of the n
// places from `place` on (n at most kSinusMorceau), written into the sine ring: noyau::Quintique,
// eight, then four places at a time, then one.
void COscillateur::EcritSinus(Voie& v, const double* phases, int64_t n, int64_t place)
{
    const int64_t mk = mMasqueSinus;
    int32_t index[kSinusMorceau];
    float ts[kSinusMorceau];
    for (int64_t k = 0; k < n; ++k)
    {
        // Positions lie in [0, table size): the 32-bit truncation is the 64-bit one.
        const int32_t i = static_cast<int32_t>(phases[k]);
        index[k] = i;
        ts[k] = static_cast<float>(phases[k] - static_cast<double>(i));
    }
    float y[kSinusMorceau];
    int64_t k0 = 0;
#if QUORX_V8_AVX2
    if (LargeurVecteurs() >= 8)
        k0 = noyau8::InterpoleSinus<Voies8>(mSinus, mk, index, ts, y, k0, n);
#endif
#if QUORX_V4_SSE2
    k0 = noyau::InterpoleSinus<Voies4>(mSinus, mk, index, ts, y, k0, n);
#endif
    noyau::InterpoleSinus<Voies1>(mSinus, mk, index, ts, y, k0, n);
    float* const sinus = v.fifoSinus;
    ParSegments(place, n, mMasque,
                [sinus, &y](int64_t a, int64_t o, int64_t l)
                { std::memcpy(sinus + a, y + o, static_cast<size_t>(l) * sizeof(float)); });
}

// The chaotic sequences of the block for every slot whose noise will sound, before the slots
// render: they depend on nothing else, and slots side by side run them together (eight, four, two
// at a time, then one).
void COscillateur::SuitesBruit()
{
    double* x[kNbrVoies];
    float* b[kNbrVoies];
    int64_t n = 0;
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        if (BruitSonne(mVoie[s]))
        {
            x[n] = &mVoie[s].bruitX;
            b[n] = mSuiteBruit[s];
            ++n;
        }
    }
    const int64_t B = mBloc;
    int64_t l = 0;
#if QUORX_V8_AVX2
    if (LargeurVecteurs() >= 8)
    {
        for (; l + 8 <= n; l += 8)
            noyau8::SuitesLogistiques<Voies8, 2>(x + l, b + l, B);
    }
#endif
#if QUORX_V4_SSE2
    for (; l + 4 <= n; l += 4)
        noyau::SuitesLogistiques<Voies4, 2>(x + l, b + l, B);
    for (; l + 2 <= n; l += 2)
        noyau::SuitesLogistiques<Voies4, 1>(x + l, b + l, B);
#endif
    for (; l < n; ++l)
        noyau::SuitesLogistiques<Voies1, 1>(x + l, b + l, B);
}

float COscillateur::NiveauBruit(Voie& v)
{
    float niveau = v.niveauBruit;
    const float m = v.inBruit.Somme();
    if (m != 0.0f && std::isfinite(m))
    {
        // Equal nonzero sums are the same bits, so the kept factor is the one pow would give.
        if (m != v.bruitSomme)
        {
            v.bruitSomme = m;
            v.bruitFacteur = static_cast<float>(std::pow(10.0, 1.2 * static_cast<double>(Limite10(m))));
        }
        niveau *= v.bruitFacteur;
    }
    return niveau;
}

// The slot's chaotic sequence at its level through the bank's 9 kHz low-pass, written to or added
// into the main output.
void COscillateur::SortieEchNoise(Voie& v, float* d, bool ajoute)
{
    float* const bruit = mSuiteBruit[&v - mVoie];
    if (mBruitFiltre)
    {
        for (int64_t k = 0; k < mBloc; ++k)
            d[k] = ajoute ? d[k] + bruit[k] : bruit[k];
        return;
    }
    mFiltreBruit.ProcessScaled(bruit, NiveauBruit(v), d, ajoute, mBloc);
}

// The slots whose noise sounds this block, in the order the slot loop takes them; false when one
// of their noise cords reads an output of this bank or of `autre` (the banks write those as they
// render, so the level must be read at the slot's turn).
bool COscillateur::ListeBruits(int64_t* liste, int64_t& n, const COscillateur& autre) const
{
    n = 0;
    if (!mPrincipale.Pret() || mActif == 0)
        return true;
    const COscillateur* const banques[2] = {this, &autre};
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        const Voie& v = mVoie[s];
        if (!BruitSonne(v))
            continue;
        for (const BufferAudio* src : v.inBruit.source)
        {
            if (src == nullptr)
                continue;
            for (const COscillateur* o : banques)
                if (o->mPrincipale.Contient(src) || o->mSinusSortie.Contient(src) ||
                    o->mSynchro.Contient(src))
                    return false;
        }
        liste[n++] = s;
    }
    return true;
}

void COscillateur::BruitsEnsemble(COscillateur& a, COscillateur& b)
{
    a.mBruitFiltre = b.mBruitFiltre = false;
    if (LargeurVecteurs() == 1 || a.mBloc != b.mBloc) // tests impose 1 for the slot-by-slot path
        return;
    int64_t la[kNbrVoies], lb[kNbrVoies];
    int64_t na = 0, nb = 0;
    if (!a.ListeBruits(la, na, b) || !b.ListeBruits(lb, nb, a) || na == 0 || nb == 0)
        return;
    a.SuitesBruit();
    b.SuitesBruit();
    a.mBruitFiltre = b.mBruitFiltre = true;
    // Each bank's filter runs through its slots in their order, as in the slot loop; slot k of
    // one bank goes beside slot k of the other.
    const int64_t B = a.mBloc;
    int64_t k = 0;
    for (; k < na && k < nb; ++k)
    {
        float* const ba = a.mSuiteBruit[la[k]];
        float* const bb = b.mSuiteBruit[lb[k]];
        EQBand::ProcessScaledPaire(a.mFiltreBruit, ba, a.NiveauBruit(a.mVoie[la[k]]), ba, b.mFiltreBruit, bb,
                                   b.NiveauBruit(b.mVoie[lb[k]]), bb, B);
    }
    // The slots one bank has beyond the other's, on their own.
    const auto reste = [k, B](COscillateur& o, const int64_t* liste, int64_t n)
    {
        for (int64_t j = k; j < n; ++j)
        {
            float* const bruit = o.mSuiteBruit[liste[j]];
            o.mFiltreBruit.ProcessScaled(bruit, o.NiveauBruit(o.mVoie[liste[j]]), bruit, false, B);
        }
    };
    reste(a, la, na);
    reste(b, lb, nb);
}

void COscillateur::SortieEch(int64_t s, Voie& v, const Passe& ps)
{
    const int64_t B = mBloc;
    const int64_t m = mMasque;
    const int64_t R = mLecture;

    // 1. Main output: triangle, minus square, minus saw, noise.
    float* d = mPrincipale.Bloc(s);
    DecaleGarde(d, mGarde, B);
    Forme formes[3];
    int nFormes = 0;
    if (ps.triangle)
        formes[nFormes++] = {v.fifoTriangle, 1.0f, &v.niveauTriangle, v.cibleTriangle};
    if (ps.carre)
        formes[nFormes++] = {v.fifoCarre, -1.0f, &v.niveauCarre, v.cibleCarre};
    if (ps.scie)
        formes[nFormes++] = {v.fifoScie, -1.0f, &v.niveauScie, v.cibleScie};
    // The noise filtered ahead joins the same pass; otherwise it is filtered into the output here.
    const bool bruit = v.niveauBruit != 0.0f;
    const float* const bruitPret = bruit && mBruitFiltre ? mSuiteBruit[s] : nullptr;
    using FMelange = void (*)(float*, const Forme*, const float*, int64_t, int64_t, int64_t, float);
    static constexpr FMelange kMelanges[2][4] = {
        {&Melange<0, false>, &Melange<1, false>, &Melange<2, false>, &Melange<3, false>},
        {&Melange<0, true>, &Melange<1, true>, &Melange<2, true>, &Melange<3, true>},
    };
    if (nFormes > 0 || bruitPret != nullptr)
        kMelanges[bruitPret != nullptr ? 1 : 0][nFormes](d, formes, bruitPret, R, m, B, mCoef50);
    if (bruit && bruitPret == nullptr)
        SortieEchNoise(v, d, nFormes > 0);
    const bool ecrit = nFormes > 0 || bruit;

    // 2. Rings of waveforms that have just gone off start clean when they come back.
    if (!ps.scie && v.scieAvant)
        EffacePlage(v.fifoScie, 0, mTailleFifo, m);
    if (!ps.carreMaintenu && v.carreAvant)
        EffacePlage(v.fifoCarre, 0, mTailleFifo, m);
    if (!ps.triangle && v.integrAvant)
        EffacePlage(v.fifoIntegr, 0, mTailleFifo, m);
    v.scieAvant = ps.scie;
    v.carreAvant = ps.carreMaintenu;
    v.integrAvant = ps.triangle;

    // 3. Sine output, fading in after it gains a user.
    if (ps.sinus)
    {
        float* ds = mSinusSortie.Bloc(s);
        DecaleGarde(ds, mGarde, B);
        int64_t k = 0;
        const float* sin = v.fifoSinus;
        float gain = v.sinusGain;
        const float c = mCoef50;
        if (gain >= 0.0f && c >= 1e-6f)
        {
            // From 0 up the gain rises by at least c / 100 a step: far above the denormal range,
            // where the guard's add and subtract give back its value. Kept in a local, the
            // recurrence does not go through memory each sample.
            for (; k < B && gain < 0.99f; ++k)
            {
                gain = gain - (gain - 1.0f) * c;
                ds[k] = sin[(R + k) & m] * gain;
            }
        }
        else
        {
            for (; k < B && gain < 0.99f; ++k)
            {
                gain = PasLissage(gain, 1.0f, c);
                ds[k] = sin[(R + k) & m] * gain;
            }
        }
        v.sinusGain = gain;
        ParSegments(R + k, B - k, m,
                    [sin, ds, k](int64_t a, int64_t o, int64_t l)
                    {
                        for (int64_t j = 0; j < l; ++j)
                            ds[k + o + j] = sin[a + j];
                    });
    }
    else if (v.sinusAvant)
        mSinusSortie.BlocRepos(s);
    v.sinusAvant = ps.sinus;

    // 4. Sync output.
    if (v.users[1] > 0)
    {
        int64_t* g = mSynchro.Bloc(s);
        DecaleGarde(g, mGarde, B);
        mSynchro.desc[s].frequency = v.f;
        mSynchro.desc[s].inverse = v.invF;
        const int64_t* sy = v.fifoSynchro;
        ParSegments(R, B, m,
                    [sy, g](int64_t a, int64_t o, int64_t l)
                    {
                        for (int64_t j = 0; j < l; ++j)
                            g[o + j] = sy[a + j];
                    });
    }

    // 5. The accumulating rings in use, and the sine's, are cleared two blocks behind the read
    // position (apart from the places just read), in one pass; an accumulating ring that stops
    // being written was cleared whole in step 2.
    float* effaces[4];
    int nEffaces = 0;
    if (ps.scie)
        effaces[nEffaces++] = v.fifoScie;
    if (ps.carreMaintenu)
    {
        effaces[nEffaces++] = v.fifoCarre;
        effaces[nEffaces++] = v.fifoIntegr;
    }
    if (ps.sinus)
        effaces[nEffaces++] = v.fifoSinus;
    if (nEffaces > 0)
        ParSegments(R - 2 * B, B, m,
                    [&effaces, nEffaces](int64_t a, int64_t, int64_t l)
                    {
                        for (int i = 0; i < nEffaces; ++i)
                            Zeros(effaces[i] + a, l);
                    });

    // 6. For three blocks after the main output was last written, a tiny noise keeps the filters
    // that follow out of denormal numbers; then silence.
    if (ecrit)
        v.blocsSansEcriture = 0;
    else if (v.blocsSansEcriture < 3)
    {
        for (int64_t k = 0; k < B; ++k)
            d[k] = static_cast<float>(SuivantXs() * 1e-20);
        ++v.blocsSansEcriture;
    }
    else
    {
        for (int64_t k = 0; k < B; ++k)
            d[k] = 0.0f;
    }
}
