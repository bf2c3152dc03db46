// CGestionFifo: a float delay line read at a delay in milliseconds, with interpolating read-outs.
#pragma once

#include "CommunMoteur.h"

// A tiny dither of the effects (about +-1e-30) that keeps their recursions out of the denormal
// range: g <- g * 16807, then its low 23 bits under the exponent of 2.0 make a float in [2, 4).
inline float DitherEffets(uint32_t& g)
{
    g = ((g * 16807u) & 0x007FFFFFu) | 0x40000000u;
    float v;
    std::memcpy(&v, &g, sizeof v);
    return (v - 3.0f) * 1e-30f;
}

struct ParamGestionFifo
{
    float unused = 0.0f; // not read by the line
    int64_t mode = 0;    // read-out mode (code 2)
};

class CGestionFifo
{
  public:
    enum Lecture : int64_t
    {
        kLectureLineaire = 0,
        kLecturePasseTout = 2,
        kLectureSpline = 4,
        kLectureTronc = 5,
    };
    enum Code : long
    {
        kCodeMode = 2,
    };

    CGestionFifo();
    ~CGestionFifo();
    CGestionFifo(const CGestionFifo&) = delete;
    CGestionFifo& operator=(const CGestionFifo&) = delete;

    // Capacity for `maxMs` at 96 kHz. 0, or 1 when the line cannot be allocated (or the
    // arguments make no line).
    long Init(float sampleRate, float maxMs);
    void ChgtFreq(float sampleRate);
    long Parametrage(ParamGestionFifo* p, long code);

    void EntreeFifo(float x)
    {
        if (mTampon == nullptr)
            return;
        mTampon[mEcriture] = x;
        mTampon[mMiroir] = x;
        mCourant = mEcriture;
        if (++mEcriture == 2 * mCapacite)
        {
            mEcriture = mCapacite;
            mMiroir = 0;
        }
        else
        {
            ++mMiroir;
        }
    }

    float SortieFifo(float ms);
    float SortieFifoLineaire(float ms);
    float SortieFifoTronc(float ms);
    float SortieFifoSpline(float ms);
    float SortieFifoPasseTout(float ms);
    float SortieFifoFIR(float ms) { return SortieFifoLineaire(ms); }

    void ReInitFifo();
    long AllocationFifo();
    void LiberationFifo();
    void Fin() { LiberationFifo(); }

    bool Pret() const { return mTampon != nullptr; }
    int64_t GetCapacite() const { return mCapacite; }
    int64_t GetMode() const { return mMode; }

  private:
    // Read position: index of the sample `ms` back and the fraction towards the older one.
    // False when there is no buffer to read.
    bool Position(float ms, int64_t& i, float& f) const;

    int64_t mCapacite = 0;    // N
    float* mTampon = nullptr; // 2N floats
    int64_t mEcriture = 0;
    int64_t mMiroir = 0;
    int64_t mCourant = 0;
    float mFs = 44100.0f;
    float mFsMs = 44.1f;
    int64_t mMode = 0;
    float mPasseTout = 0.0f;
};

// The read-outs the effects call every sample are inline, so their loops schedule the taps
// together.

// Reads stay inside the N newest samples: the spline also reads two samples older than the
// position, and the sample N back is the mirror of the newest, so the delay is held three
// samples short of the capacity.
inline bool CGestionFifo::Position(float ms, int64_t& i, float& f) const
{
    if (mTampon == nullptr)
        return false;
    float d = ms * mFsMs;
    const float dMax = static_cast<float>(mCapacite - 3);
    if (!(d > 0.0f))
        d = 0.0f;
    else if (d > dMax)
        d = dMax;
    const int64_t k = static_cast<int64_t>(d);
    f = d - static_cast<float>(k);
    i = mCourant - k;
    return true;
}

inline float CGestionFifo::SortieFifo(float ms)
{
    switch (mMode)
    {
    case kLecturePasseTout:
        return SortieFifoPasseTout(ms);
    case kLectureSpline:
        return SortieFifoSpline(ms);
    case kLectureTronc:
        return SortieFifoTronc(ms);
    default:
        return SortieFifoLineaire(ms);
    }
}

// Quadratic B-spline weights with the sign reversed: the result is the inverted, slightly
// smoothed signal.
inline float CGestionFifo::SortieFifoSpline(float ms)
{
    int64_t i;
    float f;
    if (!Position(ms, i, f))
        return 0.0f;
    const float g = 1.0f - f;
    const float h = 1.0f + f;
    return -0.5f * g * g * mTampon[i] + (1.5f * f * f - 0.5f * h * h) * mTampon[i - 1] -
           0.5f * f * f * mTampon[i - 2];
}
