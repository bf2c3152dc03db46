// EQBand: coefficient design, parameter glide and the mono and stereo sample loops.
#include "EQBand.h"

#include "CommunMoteur.h"
#include "Vecteur.h"

#include <algorithm>
#include <cmath>

EQBand::EQBand() = default;

namespace
{
constexpr float kFreqMin = 10.0f;
constexpr float kFreqMax = 20000.0f;
constexpr float kFractionNyquist = 0.49f; // of the sample rate: highest frequency a band accepts

// The dither sequence: tiny values, at most 1e-20, that keep the recursion away from denormal
// numbers.
constexpr uint32_t kDitherA = 196314165u;
constexpr uint32_t kDitherC = 907633515u;
inline float DitherValeur(uint32_t etat)
{
    return static_cast<float>(static_cast<int32_t>(etat)) * 4.656613e-10f * 1e-20f;
}
inline float Dither(uint32_t& etat)
{
    etat = etat * kDitherA + kDitherC;
    return DitherValeur(etat);
}
// Four steps at once (modulo 2^32, exact): x + 4 = A^4 x + C (1 + A + A^2 + A^3).
constexpr uint32_t kDitherA4 = kDitherA * kDitherA * kDitherA * kDitherA;
constexpr uint32_t kDitherC4 =
    kDitherC * (1u + kDitherA + kDitherA * kDitherA + kDitherA * kDitherA * kDitherA);

} // namespace

// 20 kHz, or just below half the sample rate where that is lower: at and beyond Nyquist the
// design's sin(w0) reaches 0 and the coefficients are no longer usable.
float EQBand::FreqMax() const
{
    if (!(mPeriode > 0.0f))
        return kFreqMax;
    return std::min(kFreqMax, kFractionNyquist / mPeriode);
}

void EQBand::Initialize(float periode)
{
    mType = kPeaking;
    mPeriode = (periode > 0.0f && std::isfinite(periode)) ? periode : 0.0f;
    mFreqCible = mFreq = std::min(1000.0f, FreqMax());
    mQCible = mQ = 0.5f;
    mGainCible = mGain = 0.0f;
    mX1L = mX2L = mY1L = mY2L = 0.0f;
    mX1R = mX2R = mY1R = mY2R = 0.0f;
    ReComputeCoefs(true, true, true);
}

// A value that is not a number keeps the previous target.
void EQBand::SetGainDb(float gainDb)
{
    if (!std::isnan(gainDb))
        mGainCible = gainDb;
}

void EQBand::SetQ(float bandwidth)
{
    if (!std::isnan(bandwidth))
        mQCible = BorneF(bandwidth, 0.7f, 4.0f);
}

void EQBand::SetFreq(float hz)
{
    if (!std::isnan(hz))
        mFreqCible = BorneF(hz, kFreqMin, FreqMax());
}

void EQBand::ReComputeCoefs(bool gainChange, bool freqChange, bool bandwidthChange)
{
    if (gainChange)
        mA = static_cast<float>(std::pow(10.0, 0.025 * static_cast<double>(mGain)));
    if (freqChange)
    {
        mW0 = 6.2831855f * mFreq * mPeriode;
        mSin = std::sin(mW0);
        mCos = std::cos(mW0);
    }
    if (bandwidthChange || freqChange)
    {
        const float arg = 0.3465736f * mQ * mW0 / mSin;
        mAlpha = static_cast<float>(mSin * std::sinh(static_cast<double>(arg)));
    }
    const float c = mCos;
    const float A = mA;
    const float al = mAlpha;
    float b0, b1, b2, a0, a1, a2;
    switch (mType)
    {
    case kLowPass:
        b0 = (1.0f - c) / 2.0f;
        b1 = 1.0f - c;
        b2 = (1.0f - c) / 2.0f;
        a0 = 1.0f + al;
        a1 = -2.0f * c;
        a2 = 1.0f - al;
        break;
    case kHighPass:
        b0 = (1.0f + c) / 2.0f;
        b1 = -(1.0f + c);
        b2 = (1.0f + c) / 2.0f;
        a0 = 1.0f + al;
        a1 = -2.0f * c;
        a2 = 1.0f - al;
        break;
    case kBandPass:
        b0 = al;
        b1 = 0.0f;
        b2 = -al;
        a0 = 1.0f + al;
        a1 = -2.0f * c;
        a2 = 1.0f - al;
        break;
    case kPeaking:
        b0 = 1.0f + al * A;
        b1 = -2.0f * c;
        b2 = 1.0f - al * A;
        a0 = 1.0f + al / A;
        a1 = -2.0f * c;
        a2 = 1.0f - al / A;
        break;
    case kLowShelf:
    {
        const float r = std::sqrt(2.0f * A) * mSin;
        b0 = A * ((A + 1.0f) - (A - 1.0f) * c + r);
        b1 = 2.0f * A * ((A - 1.0f) - (A + 1.0f) * c);
        b2 = A * ((A + 1.0f) - (A - 1.0f) * c - r);
        a0 = (A + 1.0f) + (A - 1.0f) * c + r;
        a1 = -2.0f * ((A - 1.0f) + (A + 1.0f) * c);
        a2 = (A + 1.0f) + (A - 1.0f) * c - r;
        break;
    }
    case kHighShelf:
    {
        const float r = std::sqrt(2.0f * A) * mSin;
        b0 = A * ((A + 1.0f) + (A - 1.0f) * c + r);
        b1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * c);
        b2 = A * ((A + 1.0f) + (A - 1.0f) * c - r);
        a0 = (A + 1.0f) - (A - 1.0f) * c + r;
        a1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * c);
        a2 = (A + 1.0f) - (A - 1.0f) * c - r;
        break;
    }
    default: // no response defined: pass through
        b0 = 1.0f;
        b1 = b2 = a1 = a2 = 0.0f;
        a0 = 1.0f;
        break;
    }
    const float inv = 1.0f / a0;
    mB0 = b0 * inv;
    mB1 = b1 * inv;
    mB2 = b2 * inv;
    mA1 = a1 * inv;
    mA2 = a2 * inv;
}

// One glide step per processing call; coefficients follow only while a parameter still moves.
bool EQBand::Glisse()
{
    mFreq += (mFreqCible - mFreq) * 0.1f;
    mGain += (mGainCible - mGain) * 0.1f;
    mQ += (mQCible - mQ) * 0.1f;
    const bool g = std::fabs(mGainCible - mGain) >= 0.01f;
    const bool f = std::fabs(mFreqCible - mFreq) >= 0.01f;
    const bool q = std::fabs(mQCible - mQ) >= 0.001f;
    if (g || f || q)
        ReComputeCoefs(g, f, q);
    return g || f || q;
}

#if QUORX_V4_SSE2
namespace
{
// The low 32 bits of each lane times k (SSE2 has no 32-bit lane product): even and odd lanes
// through the 64-bit products.
inline __m128i MulBas32(__m128i a, __m128i k)
{
    const __m128i pair = _mm_mul_epu32(a, k);
    const __m128i impair = _mm_mul_epu32(_mm_srli_epi64(a, 32), k);
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(pair, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(impair, _MM_SHUFFLE(0, 0, 2, 0)));
}
} // namespace

// One band's stream through the fused loop: the feed-forward part of four samples at a time,
// four lanes wide (the same single-precision operations as the scalar form, lane by lane), and
// the recursion sample by sample.
struct EQBand::Flux
{
    float b0, b1, b2, a1, a2, gain;
    float y1, y2;
    __m128 vb0, vb1, vb2, vgain;
    __m128 xPrec;             // lanes 2 and 3: the inputs two and one samples back
    __m128i etats, etatsPrec; // dither states of the next four samples, and of the four before
    const float* in;
    float* out;

    Flux() = default;
    Flux(const EQBand& e, const float* entree, float g, float* sortie)
        : b0(e.mB0), b1(e.mB1), b2(e.mB2), a1(e.mA1), a2(e.mA2), gain(g), y1(e.mY1L), y2(e.mY2L),
          in(entree), out(sortie)
    {
        vb0 = _mm_set1_ps(b0);
        vb1 = _mm_set1_ps(b1);
        vb2 = _mm_set1_ps(b2);
        vgain = _mm_set1_ps(g);
        xPrec = _mm_setr_ps(0.0f, 0.0f, e.mX2L, e.mX1L);
        uint32_t d = static_cast<uint32_t>(e.mDither);
        uint32_t u[4];
        for (uint32_t& v : u)
            v = d = d * kDitherA + kDitherC;
        etats = _mm_setr_epi32(static_cast<int32_t>(u[0]), static_cast<int32_t>(u[1]),
                               static_cast<int32_t>(u[2]), static_cast<int32_t>(u[3]));
        etatsPrec = _mm_set1_epi32(e.mDither);
    }
    // b0 x + b1 x1 + b2 x2 of samples i..i+3.
    __m128 Avant(int64_t i)
    {
        const __m128 dither = _mm_mul_ps(_mm_mul_ps(_mm_cvtepi32_ps(etats), _mm_set1_ps(4.656613e-10f)),
                                         _mm_set1_ps(1e-20f));
        etatsPrec = etats;
        etats = _mm_add_epi32(MulBas32(etats, _mm_set1_epi32(static_cast<int32_t>(kDitherA4))),
                              _mm_set1_epi32(static_cast<int32_t>(kDitherC4)));
        const __m128 x = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(in + i), vgain), dither);
        const __m128 t = _mm_shuffle_ps(xPrec, x, _MM_SHUFFLE(0, 0, 3, 3));
        const __m128 x1 = _mm_shuffle_ps(t, x, _MM_SHUFFLE(2, 1, 2, 0));
        const __m128 x2 = _mm_shuffle_ps(xPrec, x, _MM_SHUFFLE(1, 0, 3, 2));
        xPrec = x;
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(vb0, x), _mm_mul_ps(vb1, x1)), _mm_mul_ps(vb2, x2));
    }
    template <bool kAdd> void Pas(float avant, int64_t i)
    {
        const float y = avant - a1 * y1 - a2 * y2;
        y2 = y1;
        y1 = y;
        out[i] = kAdd ? out[i] + y : y;
    }
    // The last n % 4 samples from i, one by one (the dither states of the next group serve).
    template <bool kAdd> void Fin(int64_t i, int64_t n)
    {
        alignas(16) float x[4];
        alignas(16) uint32_t u[4];
        _mm_store_ps(x, xPrec);
        _mm_store_si128(reinterpret_cast<__m128i*>(u), etats);
        float x1 = x[3], x2 = x[2];
        for (int64_t k = 0; i + k < n; ++k)
        {
            const float xi = in[i + k] * gain + DitherValeur(u[k]);
            Pas<kAdd>(b0 * xi + b1 * x1 + b2 * x2, i + k);
            x2 = x1;
            x1 = xi;
        }
        x[2] = x2;
        x[3] = x1;
        xPrec = _mm_load_ps(x);
        if (i < n)
            etatsPrec = _mm_set1_epi32(static_cast<int32_t>(u[n - i - 1]));
    }
    void Range(EQBand& e) const
    {
        alignas(16) float x[4];
        alignas(16) uint32_t u[4];
        _mm_store_ps(x, xPrec);
        _mm_store_si128(reinterpret_cast<__m128i*>(u), etatsPrec);
        e.mX2L = x[2];
        e.mX1L = x[3];
        e.mY1L = y1;
        e.mY2L = y2;
        e.mDither = static_cast<int32_t>(u[3]);
    }
};

// K bands at once. Each recursion is a chain of dependent steps: the feed-forward part of the
// next four samples and the other bands' steps run in its shadow, so the whole takes about the
// time of one chain.
template <int K, bool kAdd> void EQBand::Fusion(Flux* flux, int64_t n)
{
    // A local copy: the stores into the outputs cannot touch it, so the state stays in registers.
    Flux f[K];
    for (int k = 0; k < K; ++k)
        f[k] = flux[k];
    const int64_t groupes = n / 4;
    __m128 avant[K];
    if (groupes > 0)
        for (int k = 0; k < K; ++k)
            avant[k] = f[k].Avant(0);
    for (int64_t g = 0; g < groupes; ++g)
    {
        const int64_t i = 4 * g;
        __m128 suivant[K];
        if (g + 1 < groupes)
            for (int k = 0; k < K; ++k)
                suivant[k] = f[k].Avant(i + 4);
        alignas(16) float a[K][4];
        for (int k = 0; k < K; ++k)
            _mm_store_ps(a[k], avant[k]);
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < K; ++k)
                f[k].template Pas<kAdd>(a[k][j], i + j);
        for (int k = 0; k < K; ++k)
            avant[k] = suivant[k];
    }
    for (int k = 0; k < K; ++k)
    {
        f[k].template Fin<kAdd>(4 * groupes, n);
        flux[k] = f[k];
    }
}

template <bool kAdd> void EQBand::Mono(const float* in, float gain, float* out, int64_t n)
{
    Glisse();
    Flux f(*this, in, gain, out);
    Fusion<1, kAdd>(&f, n);
    f.Range(*this);
}

void EQBand::ProcessScaledPaire(EQBand& a, const float* inA, float gainA, float* outA, EQBand& b,
                                const float* inB, float gainB, float* outB, int64_t n)
{
    a.Glisse();
    b.Glisse();
    Flux f[2] = {Flux(a, inA, gainA, outA), Flux(b, inB, gainB, outB)};
    Fusion<2, false>(f, n);
    f[0].Range(a);
    f[1].Range(b);
}
#else
namespace
{
// The next n states of the sequence into u, as four interleaved sequences.
void SuiteDither(uint32_t& etat, uint32_t* u, int64_t n)
{
    int64_t i = 0;
    if (n >= 4)
    {
        uint32_t a = etat * kDitherA + kDitherC;
        uint32_t b = a * kDitherA + kDitherC;
        uint32_t c = b * kDitherA + kDitherC;
        uint32_t e = c * kDitherA + kDitherC;
        for (; i + 4 <= n; i += 4)
        {
            u[i] = a;
            u[i + 1] = b;
            u[i + 2] = c;
            u[i + 3] = e;
            a = a * kDitherA4 + kDitherC4;
            b = b * kDitherA4 + kDitherC4;
            c = c * kDitherA4 + kDitherC4;
            e = e * kDitherA4 + kDitherC4;
        }
        etat = u[i - 1];
    }
    for (; i < n; ++i)
    {
        etat = etat * kDitherA + kDitherC;
        u[i] = etat;
    }
}
} // namespace

// One band's recursion over a piece of the block. The inputs and the feed-forward sum
// b0 x + b1 x1 + b2 x2 do not depend on the output, so they run element-wise ahead of the
// recursion, which keeps only its own terms; its outputs replace the sums in place.
struct EQBand::Chaine
{
    static constexpr int64_t kMorceau = 64;
    float b0, b1, b2, a1, a2;
    float x1, x2, y1, y2;
    uint32_t d;
    float x[kMorceau + 2];
    float avant[kMorceau];

    explicit Chaine(const EQBand& e)
        : b0(e.mB0), b1(e.mB1), b2(e.mB2), a1(e.mA1), a2(e.mA2), x1(e.mX1L), x2(e.mX2L), y1(e.mY1L),
          y2(e.mY2L), d(static_cast<uint32_t>(e.mDither))
    {
    }
    void Range(EQBand& e) const
    {
        e.mX1L = x1;
        e.mX2L = x2;
        e.mY1L = y1;
        e.mY2L = y2;
        e.mDither = static_cast<int32_t>(d);
    }
    void Avant(const float* e, float gain, int64_t l)
    {
        x[0] = x2;
        x[1] = x1;
        float* const xi = x + 2;
        uint32_t u[kMorceau];
        SuiteDither(d, u, l);
        for (int64_t i = 0; i < l; ++i)
            xi[i] = e[i] * gain + DitherValeur(u[i]);
        for (int64_t i = 0; i < l; ++i)
            avant[i] = b0 * xi[i] + b1 * xi[i - 1] + b2 * xi[i - 2];
        x2 = xi[l - 2];
        x1 = xi[l - 1];
    }
    // Places i and i + 1.
    void Deux(int64_t i)
    {
        const float ya = avant[i] - a1 * y1 - a2 * y2;
        const float yb = avant[i + 1] - a1 * ya - a2 * y1;
        avant[i] = ya;
        avant[i + 1] = yb;
        y2 = ya;
        y1 = yb;
    }
    void Un(int64_t i)
    {
        const float y = avant[i] - a1 * y1 - a2 * y2;
        avant[i] = y;
        y2 = y1;
        y1 = y;
    }
    void Recursion(int64_t l)
    {
        int64_t i = 0;
        for (; i + 2 <= l; i += 2)
            Deux(i);
        if (i < l)
            Un(i);
    }
    template <bool kAdd> void Sort(float* o, int64_t l) const
    {
        for (int64_t i = 0; i < l; ++i)
            o[i] = kAdd ? o[i] + avant[i] : avant[i];
    }
};

template <bool kAdd> void EQBand::Mono(const float* in, float gain, float* out, int64_t n)
{
    Glisse();
    // State and coefficients in locals: `out` may alias the members as far as the compiler knows,
    // and reloading them every sample lengthens the recursion.
    Chaine c(*this);
    for (int64_t debut = 0; debut < n; debut += Chaine::kMorceau)
    {
        const int64_t l = std::min(Chaine::kMorceau, n - debut);
        c.Avant(in + debut, gain, l);
        c.Recursion(l);
        c.Sort<kAdd>(out + debut, l);
    }
    c.Range(*this);
}

void EQBand::ProcessScaledPaire(EQBand& a, const float* inA, float gainA, float* outA, EQBand& b,
                                const float* inB, float gainB, float* outB, int64_t n)
{
    a.Glisse();
    b.Glisse();
    Chaine ca(a), cb(b);
    for (int64_t debut = 0; debut < n; debut += Chaine::kMorceau)
    {
        const int64_t l = std::min(Chaine::kMorceau, n - debut);
        ca.Avant(inA + debut, gainA, l);
        cb.Avant(inB + debut, gainB, l);
        int64_t i = 0;
        for (; i + 2 <= l; i += 2)
        {
            ca.Deux(i);
            cb.Deux(i);
        }
        if (i < l)
        {
            ca.Un(i);
            cb.Un(i);
        }
        ca.Sort<false>(outA + debut, l);
        cb.Sort<false>(outB + debut, l);
    }
    ca.Range(a);
    cb.Range(b);
}
#endif

void EQBand::Process(const float* in, float* out, int64_t n)
{
    Mono<false>(in, 1.0f, out, n); // times 1 is exact
}

void EQBand::ProcessScaled(const float* in, float gain, float* out, bool add, int64_t n)
{
    if (add)
        Mono<true>(in, gain, out, n);
    else
        Mono<false>(in, gain, out, n);
}

void EQBand::Process(const float* inL, const float* inR, float* outL, float* outR, int64_t n)
{
    Glisse();
    const float b0 = mB0, b1 = mB1, b2 = mB2, a1 = mA1, a2 = mA2;
    float x1l = mX1L, x2l = mX2L, y1l = mY1L, y2l = mY2L;
    float x1r = mX1R, x2r = mX2R, y1r = mY1R, y2r = mY2R;
    uint32_t u = static_cast<uint32_t>(mDither);
    for (int64_t i = 0; i < n; ++i)
    {
        const float d = Dither(u);
        const float xl = inL[i] + d;
        const float xr = inR[i] + d;
        const float yl = AntiDenormal(b0 * xl + b1 * x1l + b2 * x2l - a1 * y1l - a2 * y2l);
        const float yr = AntiDenormal(b0 * xr + b1 * x1r + b2 * x2r - a1 * y1r - a2 * y2r);
        x2l = x1l;
        x1l = xl;
        y2l = y1l;
        y1l = yl;
        x2r = x1r;
        x1r = xr;
        y2r = y1r;
        y1r = yr;
        outL[i] = yl;
        outR[i] = yr;
    }
    mX1L = x1l;
    mX2L = x2l;
    mY1L = y1l;
    mY2L = y2l;
    mX1R = x1r;
    mX2R = x2r;
    mY1R = y1r;
    mY2R = y2r;
    mDither = static_cast<int32_t>(u);
}
