// Engine-wide constants and helpers: slot geometry, the denormal guard, one-pole smoothing,
// the logistic generator, heap buffers with guards, and the six-cord modulation inputs.
#pragma once

#include "BufferAudio.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#ifndef QUORX_MULTI_OUTPUT
#define QUORX_MULTI_OUTPUT 0
#endif

inline constexpr int64_t kNbrVoies = 32;           // voice slots: position + 8 * card
inline constexpr int64_t kNbrPositions = 8;        // voice positions
inline constexpr int64_t kNbrCartes = 4;           // cards
inline constexpr int64_t kEtatSonne = 16;          // slot is rendered this block
inline constexpr int64_t kEtatMuet = 18;           // slot is skipped
inline constexpr int64_t kBlocDefaut = 44;         // block length of a bank built without the engine's record
inline constexpr int64_t kGardeDefaut = 12;        // guard length of such a bank
inline constexpr int64_t kBlocMax = 256;           // largest block length any bank accepts
inline constexpr int64_t kNbrCordons = 6;          // cords of a multi-cord input
inline constexpr int64_t kSynchroMuette = -300000; // sync stream value: no oscillation

// The sample rates the engine runs at. Far outside them the block period overflows what the LFO
// phase wraps can take, or the reciprocal of the rate is flushed to zero and the filters divide
// by it.
inline constexpr float kFsMin = 1000.0f;
inline constexpr float kFsMax = 1000000.0f;
inline bool TauxUtilisable(float fs)
{
    return fs >= kFsMin && fs <= kFsMax; // false for NaN too
}
inline constexpr bool kMultiSortie = QUORX_MULTI_OUTPUT != 0;

inline int64_t Borne(int64_t v, int64_t lo, int64_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

inline float BorneF(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// NaN-safe clamp: a value that is not a number lands on the lower limit.
inline float BorneNaN(float v, float lo, float hi)
{
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : v;
}

inline int64_t BorneVoie(int64_t slot)
{
    return Borne(slot, 0, kNbrVoies - 1);
}

// Adds 1e-25 and takes it away again, as two separate single-precision operations, so that values
// too small to matter become exactly 0. The empty asm keeps the compiler from folding the pair.
inline float AntiDenormal(float v)
{
    float t = v + 1e-25f;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__SSE2__))
    __asm__("" : "+x"(t));
#elif defined(__GNUC__) && defined(__aarch64__)
    __asm__("" : "+w"(t));
#else
    volatile float vt = t;
    t = vt;
#endif
    return t - 1e-25f;
}

// One-pole coefficient for a time constant of `ms` milliseconds at `fs` Hz (double, stored as float).
inline float CoefLissage(double ms, double fs)
{
    return static_cast<float>(1.0 - std::exp(-1.0 / (ms * fs / 1000.0)));
}

// One smoothing step toward `cible`, followed by the denormal guard.
inline float PasLissage(float y, float cible, float c)
{
    return AntiDenormal(y - (y - cible) * c);
}

// The logistic map x <- (c x)(1 - x) in double precision, the engine's random sources and the
// oscillators' noise. With c just under 4 it is chaotic on (0, 1); rounding can still land it on
// 0 or 1, its fixed points, so it is held just inside them. The oscillator bank's vector forms make
// these same operations lane by lane.
constexpr double kLogistiqueBas = 1e-6;
constexpr double kLogistiqueHaut = 0.999999;
inline double PasLogistique(double x, double c)
{
    x = (c * x) * (1.0 - x);
    if (x == 0.0)
        x = kLogistiqueBas;
    else if (x == 1.0)
        x = kLogistiqueHaut;
    return x;
}

// The engine's random source: the logistic map with c = 4 k.
struct CLogistique
{
    double x = 0.1;
    double k = 0.9999999;

    void Init(double x0 = 0.1, double k0 = 0.9999999)
    {
        x = x0;
        k = k0;
    }

    double Suivant()
    {
        x = PasLogistique(x, 4.0 * k);
        return x;
    }
};

template <class T> T* AlloueZero(int64_t n)
{
    if (n <= 0)
        return nullptr;
    return new (std::nothrow) T[static_cast<size_t>(n)]();
}

template <class T> void Libere(T*& p)
{
    delete[] p;
    p = nullptr;
}

// Block geometry handed in a record: a block of 1..kBlocMax samples and a guard no longer than it.
inline bool GeometrieValide(int64_t bloc, int64_t garde)
{
    return bloc >= 1 && bloc <= kBlocMax && garde >= 0 && garde <= bloc;
}

// The bank-id rule of every slot bank: given its own id, a bank takes block, guard and slot
// count from the record; given any other id (or no record), its defaults. False when the
// record's geometry is unusable.
template <class Record>
bool ChoisitGeometrie(const Record* p, bool propreId, int64_t voiesDefaut, int64_t& voies, int64_t& bloc,
                      int64_t& garde)
{
    if (propreId && p != nullptr)
    {
        if (!GeometrieValide(p->blockLength, p->guardLength))
            return false;
        voies = Borne(p->slotCount, 0, kNbrVoies);
        bloc = p->blockLength;
        garde = p->guardLength;
    }
    else
    {
        voies = voiesDefaut;
        bloc = kBlocDefaut;
        garde = kGardeDefaut;
    }
    return true;
}

// Moves the last G elements of the previous block into the guard before a new block is written.
// Copied inline, 16 bytes at a time: guards are a few elements and a library call costs more
// than the copy. The guard lies below the samples it takes, so a forward copy stays right where
// the two overlap.
template <class T> void DecaleGarde(T* data, int64_t garde, int64_t bloc)
{
    if (data == nullptr || garde <= 0)
        return;
    static_assert(16 % sizeof(T) == 0, "whole elements in a 16-byte piece");
    constexpr int64_t kParMorceau = 16 / static_cast<int64_t>(sizeof(T));
    T* const d = data - garde;
    const T* const s = data + bloc - garde;
    int64_t i = 0;
    for (; i + kParMorceau <= garde; i += kParMorceau)
    {
        unsigned char morceau[16];
        std::memcpy(morceau, s + i, sizeof morceau);
        std::memcpy(d + i, morceau, sizeof morceau);
    }
    for (; i < garde; ++i)
        d[i] = s[i];
}

// First sample of the source's current block, 0 for a source without float data.
inline float PremierEch(const BufferAudio* b)
{
    return (b != nullptr && b->data != nullptr) ? b->data[0] : 0.0f;
}

// One output of a bank for every slot: kNbrVoies buffers of G + B elements held in one
// allocation, each described by its own BufferAudio.
template <class T> struct SortieVoies
{
    T* mem = nullptr;
    int64_t garde = 0;
    int64_t bloc = 0;
    T repos = T(0); // value of a cleared buffer
    BufferAudio desc[kNbrVoies];

    // Allocates and clears the buffers and fills the descriptors; false when memory is short.
    bool Alloue(int64_t g, int64_t b, uint64_t kind, int64_t elementKind, T valeurRepos = T(0))
    {
        ::Libere(mem);
        garde = g;
        bloc = b;
        repos = valeurRepos;
        mem = AlloueZero<T>(kNbrVoies * (g + b));
        if (mem == nullptr)
            return false;
        for (int64_t s = 0; s < kNbrVoies; ++s)
        {
            BufferAudio& d = desc[s];
            d = BufferAudio{};
            d.kind = kind;
            d.guard = g;
            d.length = b;
            d.elementKind = elementKind;
            if constexpr (std::is_floating_point_v<T>)
                d.data = reinterpret_cast<float*>(mem + s * (g + b) + g);
            else
                d.gate = reinterpret_cast<int64_t*>(mem + s * (g + b) + g);
            Efface(s);
        }
        return true;
    }

    void Libere()
    {
        ::Libere(mem);
        for (BufferAudio& d : desc)
        {
            d.data = nullptr;
            d.gate = nullptr;
        }
    }

    bool Pret() const { return mem != nullptr; }

    // d is one of these descriptors: one unsigned comparison (a null d lies far below them).
    bool Contient(const BufferAudio* d) const
    {
        return reinterpret_cast<uintptr_t>(d) - reinterpret_cast<uintptr_t>(&desc[0]) < sizeof(desc);
    }

    T* Bloc(int64_t s) { return mem + s * (garde + bloc) + garde; }

    // Whole buffer, guard included, back to its rest value.
    void Efface(int64_t s)
    {
        if (mem == nullptr)
            return;
        T* p = mem + s * (garde + bloc);
        for (int64_t i = 0; i < garde + bloc; ++i)
            p[i] = repos;
    }

    void EffaceTout()
    {
        for (int64_t s = 0; s < kNbrVoies; ++s)
            Efface(s);
    }

    // A silent block: the guard takes the end of the previous block, the block its rest value.
    void BlocRepos(int64_t s)
    {
        if (mem == nullptr)
            return;
        T* d = Bloc(s);
        DecaleGarde(d, garde, bloc);
        for (int64_t i = 0; i < bloc; ++i)
            d[i] = repos;
    }
};

// A modulation input of up to six cords, each a source and the id of the source it came from.
struct CordonsEntree
{
    const BufferAudio* source[kNbrCordons] = {};
    int64_t id[kNbrCordons] = {-1, -1, -1, -1, -1, -1};
    int64_t nbr = 0; // bound cords, never below 0

    void Vide()
    {
        for (int64_t i = 0; i < kNbrCordons; ++i)
        {
            source[i] = nullptr;
            id[i] = -1;
        }
        nbr = 0;
    }

    // Takes the first free cord: 0, or 1 when all six are taken or there is no source.
    long Lie(const BufferAudio* src, int64_t cordId)
    {
        if (src == nullptr)
            return 1;
        for (int64_t i = 0; i < kNbrCordons; ++i)
        {
            if (source[i] == nullptr)
            {
                source[i] = src;
                id[i] = cordId;
                ++nbr;
                return 0;
            }
        }
        return 1;
    }

    // Frees every cord with that id.
    void Libere(int64_t cordId)
    {
        for (int64_t i = 0; i < kNbrCordons; ++i)
        {
            if (source[i] != nullptr && id[i] == cordId)
            {
                source[i] = nullptr;
                id[i] = -1;
                if (nbr > 0)
                    --nbr;
            }
        }
    }

    // Sum of the first block samples of the bound sources (modulation is read once per block).
    float Somme() const
    {
        // Summed from +0 a free cord adds +0, which changes no sum, so bound cords alone are read.
        float m = 0.0f;
        for (int64_t i = 0, reste = nbr; i < kNbrCordons && reste > 0; ++i)
            if (source[i] != nullptr)
            {
                m += PremierEch(source[i]);
                --reste;
            }
        return m;
    }
};
