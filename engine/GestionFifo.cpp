// CGestionFifo: allocation and the read-outs of the delay line.
#include "GestionFifo.h"

// Owns a buffer of twice the capacity N and turns a delay in milliseconds into a sample by four
// read-outs, three of them below. The header's EntreeFifo writes each sample at two indices N
// apart, so a read going back from the upper copy never has to wrap. Init must succeed before
// reads return anything but 0.
CGestionFifo::CGestionFifo() = default;

CGestionFifo::~CGestionFifo()
{
    LiberationFifo();
}

long CGestionFifo::Init(float sampleRate, float maxMs)
{
    LiberationFifo();
    mCapacite = 0;
    // A line longer than about 17 minutes at 96 kHz is refused rather than attempted.
    if (!(sampleRate > 0.0f) || !(maxMs > 0.0f) || !(maxMs <= 1.0e6f))
        return 1;
    // Sized at 96 samples per ms whatever the rate: 10 ms gives N = 960, so ChgtFreq needs no new
    // buffer.
    mCapacite = static_cast<int64_t>(maxMs * 96.0f);
    mFs = sampleRate;
    mFsMs = sampleRate * 0.001f;
    mMode = kLectureSpline;
    mPasseTout = 0.0f;
    return AllocationFifo();
}

void CGestionFifo::ChgtFreq(float sampleRate)
{
    if (!(sampleRate > 0.0f))
        return;
    mFs = sampleRate;
    mFsMs = sampleRate * 0.001f;
}

long CGestionFifo::Parametrage(ParamGestionFifo* p, long code)
{
    if (p != nullptr && code == kCodeMode)
        mMode = p->mode;
    return 0;
}

long CGestionFifo::AllocationFifo()
{
    if (mTampon != nullptr)
        return 0;
    // Position holds delays to N - 3, which needs N of at least 4 to leave a positive range.
    if (mCapacite < 4)
        return 1;
    mTampon = AlloueZero<float>(2 * mCapacite);
    if (mTampon == nullptr)
        return 1;
    ReInitFifo();
    return 0;
}

void CGestionFifo::LiberationFifo()
{
    Libere(mTampon);
}

void CGestionFifo::ReInitFifo()
{
    if (mTampon != nullptr)
        std::memset(mTampon, 0, static_cast<size_t>(2 * mCapacite) * sizeof(float));
    mEcriture = mCapacite;
    mMiroir = 0;
    mCourant = mCapacite;
    mPasseTout = 0.0f;
}

float CGestionFifo::SortieFifoLineaire(float ms)
{
    int64_t i;
    float f;
    if (!Position(ms, i, f))
        return 0.0f;
    return (1.0f - f) * mTampon[i] + f * mTampon[i - 1];
}

float CGestionFifo::SortieFifoTronc(float ms)
{
    int64_t i;
    float f;
    if (!Position(ms, i, f))
        return 0.0f;
    return mTampon[i];
}

float CGestionFifo::SortieFifoPasseTout(float ms)
{
    int64_t i;
    float f;
    if (!Position(ms, i, f))
        return 0.0f;
    // Recursive on the previous output, so call it once per sample; a second read would advance
    // mPasseTout again.
    const float y = (mTampon[i] - mPasseTout) * (1.0f - f) + mTampon[i - 1];
    mPasseTout = y;
    return y;
}
