// Several slots side by side, for banks that render their slots together: V4F/V4I hold four
// lanes (SSE2 on x86-64, plain arrays elsewhere), V8F/V8I eight (AVX2, x86-64 only, for code
// chosen at run time by LargeurVecteurs), V16F/V16I sixteen (AVX-512, where SeizeLanes). Every
// lane makes exactly the single-precision operation the scalar code makes (no fused
// multiply-add, no reassociation), so a lane's result is bit for bit the scalar one whichever
// width runs it.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define QUORX_V4_SSE2 1
#else
#define QUORX_V4_SSE2 0
#endif

// The wide paths are compiled under GCC's target pragmas, which clang ignores: its builds (the
// libFuzzer ones) take the four-lane paths, which give the same samples.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define QUORX_V8_AVX2 1
#else
#define QUORX_V8_AVX2 0
#endif

// True when the processor runs AVX2 (decided once).
inline bool Avx2Disponible()
{
#if QUORX_V8_AVX2
    static const bool oui = __builtin_cpu_supports("avx2") != 0;
    return oui;
#else
    return false;
#endif
}

// True when the processor runs the AVX-512 foundation and doubleword/quadword instructions.
inline bool Avx512Disponible()
{
#if QUORX_V8_AVX2
    static const bool oui = __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512dq") != 0;
    return oui;
#else
    return false;
#endif
}

// Lanes a bank renders side by side: 0 leaves the choice to the processor; tests impose 8 (no
// sixteen-lane code), 4, or 1 (every slot on its own, the plain scalar code) to compare the widths.
inline int& LargeurVecteursImposee()
{
    static int n = 0;
    return n;
}
inline int LargeurVecteurs()
{
    const int n = LargeurVecteursImposee();
    if (n == 1 || n == 4)
        return n;
    return Avx2Disponible() ? 8 : 4;
}
// Whether code with a sixteen-lane form may take it.
inline bool SeizeLanes()
{
    return LargeurVecteursImposee() == 0 && Avx2Disponible() && Avx512Disponible();
}

#if QUORX_V4_SSE2

struct V4I // 32-bit unsigned lanes
{
    static constexpr int kN = 4;
    __m128i v;
    static V4I De(const uint32_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
    static V4I Un(uint32_t x) { return {_mm_set1_epi32(static_cast<int32_t>(x))}; }
};
struct V4F
{
    static constexpr int kN = 4;
    static constexpr int kPiece = 4; // samples RassembleBloc loads
    using Entier = V4I;
    __m128 v;
    static V4F De(const float* p) { return {_mm_loadu_ps(p)}; }
    static V4F Un(float x) { return {_mm_set1_ps(x)}; }
    // Element i of four buffers, one per lane.
    static V4F Rassemble(const float* const* p, int64_t i)
    {
        return {_mm_setr_ps(p[0][i], p[1][i], p[2][i], p[3][i])};
    }
};

inline void Range(float* p, V4F a)
{
    _mm_storeu_ps(p, a.v);
}
inline void Range(uint32_t* p, V4I a)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v);
}
inline V4F operator+(V4F a, V4F b)
{
    return {_mm_add_ps(a.v, b.v)};
}
inline V4F operator-(V4F a, V4F b)
{
    return {_mm_sub_ps(a.v, b.v)};
}
inline V4F operator*(V4F a, V4F b)
{
    return {_mm_mul_ps(a.v, b.v)};
}
// |a|: the sign bit cleared, as fabs does.
inline V4F Abs(V4F a)
{
    return {_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)};
}
// Lanes where a < b (false for NaN), all bits set.
inline V4F PlusPetit(V4F a, V4F b)
{
    return {_mm_cmplt_ps(a.v, b.v)};
}
// masque ? a : b, lane by lane (mask lanes all ones or all zeros).
inline V4F Choix(V4F masque, V4F a, V4F b)
{
    return {_mm_or_ps(_mm_and_ps(masque.v, a.v), _mm_andnot_ps(masque.v, b.v))};
}
// a < b ? a : b, lane by lane (b for NaN): Choix(PlusPetit(a, b), a, b) in one instruction.
inline V4F Plafonne(V4F a, V4F b)
{
    return {_mm_min_ps(a.v, b.v)};
}
// -a in the lanes set in the mask (exactly: the sign bit flips).
inline V4F Oppose(V4F masque, V4F a)
{
    return {_mm_xor_ps(a.v, _mm_and_ps(masque.v, _mm_set1_ps(-0.0f)))};
}
// Truncation toward zero (lanes in int range) and back to float.
inline V4I Tronque(V4F a)
{
    return {_mm_cvttps_epi32(a.v)};
}
inline V4F EnFloat(V4I a)
{
    return {_mm_cvtepi32_ps(a.v)};
}
// Low 32 bits of the lane products with a constant below 2^16 (wrap-around): with a = h 2^16 + l,
// a c = l c + (h c) 2^16, and modulo 2^32 only the low 16 bits of h c count.
inline V4I MulBas16(V4I a, uint16_t c)
{
    const __m128i k = _mm_set1_epi16(static_cast<int16_t>(c));
    const __m128i bas = _mm_mullo_epi16(a.v, k);  // l c and h c, low 16 bits of each
    const __m128i haut = _mm_mulhi_epu16(a.v, k); // l c, high 16 bits (low half of each lane)
    return {_mm_add_epi32(bas, _mm_slli_epi32(haut, 16))};
}
inline V4I Et(V4I a, V4I b)
{
    return {_mm_and_si128(a.v, b.v)};
}
inline V4I Plus(V4I a, V4I b)
{
    return {_mm_add_epi32(a.v, b.v)};
}
// The lanes' bits read as floats.
inline V4F BitsEnFloat(V4I a)
{
    return {_mm_castsi128_ps(a.v)};
}
// The denormal guard of every lane: +1e-25 then -1e-25, kept apart as in the scalar guard.
inline V4F AntiDenormal(V4F a)
{
    const __m128 c = _mm_set1_ps(1e-25f);
    __m128 t = _mm_add_ps(a.v, c);
    __asm__("" : "+x"(t));
    return {_mm_sub_ps(t, c)};
}
// Element i of four buffers, one per lane (V4F::Rassemble), and the way back.
inline void Disperse(float* const* p, int64_t i, V4F a)
{
    _mm_store_ss(p[0] + i, a.v);
    _mm_store_ss(p[1] + i, _mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(1, 1, 1, 1)));
    _mm_store_ss(p[2] + i, _mm_movehl_ps(a.v, a.v));
    _mm_store_ss(p[3] + i, _mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(3, 3, 3, 3)));
}
// Elements i..i+3 of four buffers at once: x[j] holds element i + j of every lane (four loads
// transposed), and the way back.
inline void RassembleBloc(const float* const* p, int64_t i, V4F* x)
{
    __m128 a = _mm_loadu_ps(p[0] + i), b = _mm_loadu_ps(p[1] + i), c = _mm_loadu_ps(p[2] + i),
           d = _mm_loadu_ps(p[3] + i);
    _MM_TRANSPOSE4_PS(a, b, c, d);
    x[0].v = a;
    x[1].v = b;
    x[2].v = c;
    x[3].v = d;
}
inline void DisperseBloc(float* const* p, int64_t i, const V4F* x)
{
    __m128 a = x[0].v, b = x[1].v, c = x[2].v, d = x[3].v;
    _MM_TRANSPOSE4_PS(a, b, c, d);
    _mm_storeu_ps(p[0] + i, a);
    _mm_storeu_ps(p[1] + i, b);
    _mm_storeu_ps(p[2] + i, c);
    _mm_storeu_ps(p[3] + i, d);
}
// Lookup in a table of float pairs: lane l takes paires[2 j_l] into a and paires[2 j_l + 1] into b.
inline void ChargePaires(const float* paires, V4I j, V4F& a, V4F& b)
{
    const int j0 = _mm_cvtsi128_si32(j.v);
    const int j1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(j.v, _MM_SHUFFLE(1, 1, 1, 1)));
    const int j2 = _mm_cvtsi128_si32(_mm_shuffle_epi32(j.v, _MM_SHUFFLE(2, 2, 2, 2)));
    const int j3 = _mm_cvtsi128_si32(_mm_shuffle_epi32(j.v, _MM_SHUFFLE(3, 3, 3, 3)));
    const __m128d p01 = _mm_loadh_pd(_mm_load_sd(reinterpret_cast<const double*>(paires + 2 * j0)),
                                     reinterpret_cast<const double*>(paires + 2 * j1));
    const __m128d p23 = _mm_loadh_pd(_mm_load_sd(reinterpret_cast<const double*>(paires + 2 * j2)),
                                     reinterpret_cast<const double*>(paires + 2 * j3));
    const __m128 q01 = _mm_castpd_ps(p01); // a0 b0 a1 b1
    const __m128 q23 = _mm_castpd_ps(p23); // a2 b2 a3 b3
    a.v = _mm_shuffle_ps(q01, q23, _MM_SHUFFLE(2, 0, 2, 0));
    b.v = _mm_shuffle_ps(q01, q23, _MM_SHUFFLE(3, 1, 3, 1));
}

#else // plain arrays

struct V4I
{
    static constexpr int kN = 4;
    uint32_t v[4];
    static V4I De(const uint32_t* p)
    {
        V4I r;
        std::memcpy(r.v, p, sizeof r.v);
        return r;
    }
    static V4I Un(uint32_t x) { return {{x, x, x, x}}; }
};
struct V4F
{
    static constexpr int kN = 4;
    static constexpr int kPiece = 4; // samples RassembleBloc loads
    using Entier = V4I;
    float v[4];
    static V4F De(const float* p)
    {
        V4F r;
        std::memcpy(r.v, p, sizeof r.v);
        return r;
    }
    static V4F Un(float x) { return {{x, x, x, x}}; }
    static V4F Rassemble(const float* const* p, int64_t i) { return {{p[0][i], p[1][i], p[2][i], p[3][i]}}; }
};

inline uint32_t BitsDe(float x)
{
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}
inline float FloatDe(uint32_t u)
{
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}
inline void Range(float* p, V4F a)
{
    std::memcpy(p, a.v, sizeof a.v);
}
inline void Range(uint32_t* p, V4I a)
{
    std::memcpy(p, a.v, sizeof a.v);
}
inline V4F operator+(V4F a, V4F b)
{
    for (int l = 0; l < 4; ++l)
        a.v[l] += b.v[l];
    return a;
}
inline V4F operator-(V4F a, V4F b)
{
    for (int l = 0; l < 4; ++l)
        a.v[l] -= b.v[l];
    return a;
}
inline V4F operator*(V4F a, V4F b)
{
    for (int l = 0; l < 4; ++l)
        a.v[l] *= b.v[l];
    return a;
}
inline V4F Abs(V4F a)
{
    for (int l = 0; l < 4; ++l)
        a.v[l] = FloatDe(BitsDe(a.v[l]) & 0x7FFFFFFFu);
    return a;
}
inline V4F PlusPetit(V4F a, V4F b)
{
    V4F r;
    for (int l = 0; l < 4; ++l)
        r.v[l] = FloatDe(a.v[l] < b.v[l] ? 0xFFFFFFFFu : 0u);
    return r;
}
inline V4F Choix(V4F masque, V4F a, V4F b)
{
    V4F r;
    for (int l = 0; l < 4; ++l)
    {
        const uint32_t m = BitsDe(masque.v[l]);
        r.v[l] = FloatDe((m & BitsDe(a.v[l])) | (~m & BitsDe(b.v[l])));
    }
    return r;
}
inline V4F Plafonne(V4F a, V4F b)
{
    for (int l = 0; l < 4; ++l)
        a.v[l] = a.v[l] < b.v[l] ? a.v[l] : b.v[l];
    return a;
}
inline V4F Oppose(V4F masque, V4F a)
{
    for (int l = 0; l < 4; ++l)
        a.v[l] = FloatDe(BitsDe(a.v[l]) ^ (BitsDe(masque.v[l]) & 0x80000000u));
    return a;
}
inline V4I Tronque(V4F a)
{
    V4I r;
    for (int l = 0; l < 4; ++l)
        r.v[l] = static_cast<uint32_t>(static_cast<int32_t>(a.v[l]));
    return r;
}
inline V4F EnFloat(V4I a)
{
    V4F r;
    for (int l = 0; l < 4; ++l)
        r.v[l] = static_cast<float>(static_cast<int32_t>(a.v[l]));
    return r;
}
inline V4I MulBas16(V4I a, uint16_t c)
{
    for (int l = 0; l < 4; ++l)
        a.v[l] *= c;
    return a;
}
inline V4I Et(V4I a, V4I b)
{
    for (int l = 0; l < 4; ++l)
        a.v[l] &= b.v[l];
    return a;
}
inline V4I Plus(V4I a, V4I b)
{
    for (int l = 0; l < 4; ++l)
        a.v[l] += b.v[l];
    return a;
}
inline V4F BitsEnFloat(V4I a)
{
    V4F r;
    std::memcpy(r.v, a.v, sizeof r.v);
    return r;
}
inline V4F AntiDenormal(V4F a)
{
    for (int l = 0; l < 4; ++l)
    {
        volatile float t = a.v[l] + 1e-25f;
        a.v[l] = t - 1e-25f;
    }
    return a;
}
inline void Disperse(float* const* p, int64_t i, V4F a)
{
    for (int l = 0; l < 4; ++l)
        p[l][i] = a.v[l];
}
inline void RassembleBloc(const float* const* p, int64_t i, V4F* x)
{
    for (int j = 0; j < 4; ++j)
        x[j] = V4F::Rassemble(p, i + j);
}
inline void DisperseBloc(float* const* p, int64_t i, const V4F* x)
{
    for (int j = 0; j < 4; ++j)
        Disperse(p, i + j, x[j]);
}
inline void ChargePaires(const float* paires, V4I j, V4F& a, V4F& b)
{
    for (int l = 0; l < 4; ++l)
    {
        const int32_t k = static_cast<int32_t>(j.v[l]);
        a.v[l] = paires[2 * k];
        b.v[l] = paires[2 * k + 1];
    }
}

#endif

#if QUORX_V8_AVX2
// Everything below is compiled for AVX2 and only ever runs where Avx2Disponible() says so.
#pragma GCC push_options
#pragma GCC target("avx2")

struct V8I
{
    static constexpr int kN = 8;
    __m256i v;
    static V8I De(const uint32_t* p) { return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))}; }
    static V8I Un(uint32_t x) { return {_mm256_set1_epi32(static_cast<int32_t>(x))}; }
};
struct V8F
{
    static constexpr int kN = 8;
    static constexpr int kPiece = 8;
    using Entier = V8I;
    __m256 v;
    static V8F De(const float* p) { return {_mm256_loadu_ps(p)}; }
    static V8F Un(float x) { return {_mm256_set1_ps(x)}; }
    static V8F Rassemble(const float* const* p, int64_t i)
    {
        return {_mm256_setr_ps(p[0][i], p[1][i], p[2][i], p[3][i], p[4][i], p[5][i], p[6][i], p[7][i])};
    }
};

inline void Range(float* p, V8F a)
{
    _mm256_storeu_ps(p, a.v);
}
inline void Range(uint32_t* p, V8I a)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), a.v);
}
inline V8F operator+(V8F a, V8F b)
{
    return {_mm256_add_ps(a.v, b.v)};
}
inline V8F operator-(V8F a, V8F b)
{
    return {_mm256_sub_ps(a.v, b.v)};
}
inline V8F operator*(V8F a, V8F b)
{
    return {_mm256_mul_ps(a.v, b.v)};
}
inline V8F Abs(V8F a)
{
    return {_mm256_andnot_ps(_mm256_set1_ps(-0.0f), a.v)};
}
inline V8F PlusPetit(V8F a, V8F b)
{
    return {_mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ)};
}
inline V8F Choix(V8F masque, V8F a, V8F b)
{
    return {_mm256_blendv_ps(b.v, a.v, masque.v)};
}
inline V8F Plafonne(V8F a, V8F b)
{
    return {_mm256_min_ps(a.v, b.v)};
}
inline V8F Oppose(V8F masque, V8F a)
{
    return {_mm256_xor_ps(a.v, _mm256_and_ps(masque.v, _mm256_set1_ps(-0.0f)))};
}
inline V8I Tronque(V8F a)
{
    return {_mm256_cvttps_epi32(a.v)};
}
inline V8F EnFloat(V8I a)
{
    return {_mm256_cvtepi32_ps(a.v)};
}
inline V8I MulBas16(V8I a, uint16_t c)
{
    return {_mm256_mullo_epi32(a.v, _mm256_set1_epi32(c))};
}
inline V8I Et(V8I a, V8I b)
{
    return {_mm256_and_si256(a.v, b.v)};
}
inline V8I Plus(V8I a, V8I b)
{
    return {_mm256_add_epi32(a.v, b.v)};
}
inline V8F BitsEnFloat(V8I a)
{
    return {_mm256_castsi256_ps(a.v)};
}
inline V8F AntiDenormal(V8F a)
{
    const __m256 c = _mm256_set1_ps(1e-25f);
    __m256 t = _mm256_add_ps(a.v, c);
    __asm__("" : "+x"(t));
    return {_mm256_sub_ps(t, c)};
}
inline void Disperse(float* const* p, int64_t i, V8F a)
{
    alignas(32) float t[8];
    _mm256_store_ps(t, a.v);
    for (int l = 0; l < 8; ++l)
        p[l][i] = t[l];
}
// An 8x8 transpose: row k of r becomes column k.
inline void Transpose8(__m256* r)
{
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    r[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
    r[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
    r[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
    r[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
    r[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
    r[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
    r[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
    r[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}
inline void RassembleBloc(const float* const* p, int64_t i, V8F* x)
{
    __m256 r[8];
    for (int k = 0; k < 8; ++k)
        r[k] = _mm256_loadu_ps(p[k] + i);
    Transpose8(r);
    for (int j = 0; j < 8; ++j)
        x[j].v = r[j];
}
inline void DisperseBloc(float* const* p, int64_t i, const V8F* x)
{
    __m256 r[8];
    for (int j = 0; j < 8; ++j)
        r[j] = x[j].v;
    Transpose8(r);
    for (int k = 0; k < 8; ++k)
        _mm256_storeu_ps(p[k] + i, r[k]);
}
inline void ChargePaires(const float* paires, V8I j, V8F& a, V8F& b)
{
    const __m256i k = _mm256_add_epi32(j.v, j.v);
    a.v = _mm256_i32gather_ps(paires, k, 4);
    b.v = _mm256_i32gather_ps(paires + 1, k, 4);
}

#pragma GCC pop_options
#endif

#if QUORX_V8_AVX2
// Everything below is compiled for AVX-512 and only ever runs where Avx512Disponible() says so.
// Lane masks stay float vectors of all-ones or zero lanes, as in V8F; selections test their sign
// bits, as blendv does. Conversions and extractions take their masked forms: GCC 12 warns on the
// plain ones (their undefined pass-through operand).
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512dq")

struct V16I
{
    static constexpr int kN = 16;
    __m512i v;
    static V16I De(const uint32_t* p) { return {_mm512_loadu_si512(p)}; }
    static V16I Un(uint32_t x) { return {_mm512_set1_epi32(static_cast<int32_t>(x))}; }
};
struct V16F
{
    static constexpr int kN = 16;
    static constexpr int kPiece = 8;
    using Entier = V16I;
    __m512 v;
    static V16F De(const float* p) { return {_mm512_loadu_ps(p)}; }
    static V16F Un(float x) { return {_mm512_set1_ps(x)}; }
    static V16F Rassemble(const float* const* p, int64_t i)
    {
        const __m256 a = V8F::Rassemble(p, i).v;
        const __m256 b = V8F::Rassemble(p + 8, i).v;
        return {_mm512_insertf32x8(_mm512_castps256_ps512(a), b, 1)};
    }
};

inline void Range(float* p, V16F a)
{
    _mm512_storeu_ps(p, a.v);
}
inline void Range(uint32_t* p, V16I a)
{
    _mm512_storeu_si512(p, a.v);
}
inline V16F operator+(V16F a, V16F b)
{
    return {_mm512_add_ps(a.v, b.v)};
}
inline V16F operator-(V16F a, V16F b)
{
    return {_mm512_sub_ps(a.v, b.v)};
}
inline V16F operator*(V16F a, V16F b)
{
    return {_mm512_mul_ps(a.v, b.v)};
}
inline V16F Abs(V16F a)
{
    return {_mm512_andnot_ps(_mm512_set1_ps(-0.0f), a.v)};
}
inline V16F PlusPetit(V16F a, V16F b)
{
    return {_mm512_castsi512_ps(_mm512_movm_epi32(_mm512_cmp_ps_mask(a.v, b.v, _CMP_LT_OQ)))};
}
inline V16F Choix(V16F masque, V16F a, V16F b)
{
    return {_mm512_mask_blend_ps(_mm512_movepi32_mask(_mm512_castps_si512(masque.v)), b.v, a.v)};
}
inline V16F Plafonne(V16F a, V16F b)
{
    return {_mm512_maskz_min_ps(0xFFFF, a.v, b.v)};
}
inline V16F Oppose(V16F masque, V16F a)
{
    return {_mm512_xor_ps(a.v, _mm512_and_ps(masque.v, _mm512_set1_ps(-0.0f)))};
}
inline V16I Tronque(V16F a)
{
    return {_mm512_maskz_cvttps_epi32(0xFFFF, a.v)};
}
inline V16F EnFloat(V16I a)
{
    return {_mm512_maskz_cvtepi32_ps(0xFFFF, a.v)};
}
inline V16I MulBas16(V16I a, uint16_t c)
{
    return {_mm512_mullo_epi32(a.v, _mm512_set1_epi32(c))};
}
inline V16I Et(V16I a, V16I b)
{
    return {_mm512_and_si512(a.v, b.v)};
}
inline V16I Plus(V16I a, V16I b)
{
    return {_mm512_add_epi32(a.v, b.v)};
}
inline V16F BitsEnFloat(V16I a)
{
    return {_mm512_castsi512_ps(a.v)};
}
inline V16F AntiDenormal(V16F a)
{
    const __m512 c = _mm512_set1_ps(1e-25f);
    __m512 t = _mm512_add_ps(a.v, c);
    __asm__("" : "+v"(t));
    return {_mm512_sub_ps(t, c)};
}
inline void Disperse(float* const* p, int64_t i, V16F a)
{
    alignas(64) float t[16];
    _mm512_store_ps(t, a.v);
    for (int l = 0; l < 16; ++l)
        p[l][i] = t[l];
}
// Eight samples of sixteen buffers: two eight-lane halves, each transposed.
inline void RassembleBloc(const float* const* p, int64_t i, V16F* x)
{
    __m256 r[8], s[8];
    for (int k = 0; k < 8; ++k)
    {
        r[k] = _mm256_loadu_ps(p[k] + i);
        s[k] = _mm256_loadu_ps(p[8 + k] + i);
    }
    Transpose8(r);
    Transpose8(s);
    for (int j = 0; j < 8; ++j)
        x[j].v = _mm512_insertf32x8(_mm512_castps256_ps512(r[j]), s[j], 1);
}
inline void DisperseBloc(float* const* p, int64_t i, const V16F* x)
{
    __m256 r[8], s[8];
    for (int j = 0; j < 8; ++j)
    {
        r[j] = _mm512_maskz_extractf32x8_ps(0xFF, x[j].v, 0);
        s[j] = _mm512_maskz_extractf32x8_ps(0xFF, x[j].v, 1);
    }
    Transpose8(r);
    Transpose8(s);
    for (int k = 0; k < 8; ++k)
    {
        _mm256_storeu_ps(p[k] + i, r[k]);
        _mm256_storeu_ps(p[8 + k] + i, s[k]);
    }
}

#pragma GCC pop_options
#endif
