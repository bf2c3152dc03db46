// CDelai: set-up, life cycle and messages of the delay; the signal passes unchanged.
#include "Delai.h"

CDelai::CDelai() = default;

CDelai::~CDelai()
{
    Fin();
}

long CDelai::Init(long sampleRate)
{
    Fin();
    if (sampleRate <= 0)
        return 1;
    mFs = static_cast<float>(sampleRate);
    if (mLigne.Init(mFs, 5001.0f) != 0)
        return 1;
    ParamGestionFifo mode;
    mode.mode = CGestionFifo::kLectureSpline;
    mLigne.Parametrage(&mode, CGestionFifo::kCodeMode);
    mReglage = ParamDelaiSte{};
    mReglage.time = 1000.0f;
    mReglage.feedback = 1.0f;
    mReglage.mix = 1.0f;
    return 0;
}

long CDelai::Parametrage(ParamDelaiSte* p, long code)
{
    if (p != nullptr && code == kCodeReglage)
        mReglage = *p;
    return 0;
}

void CDelai::ChgtFreq(float sampleRate)
{
    if (!(sampleRate > 0.0f))
        return;
    mFs = sampleRate;
    mLigne.ChgtFreq(sampleRate);
}

void CDelai::TraitementStereo(const float* inL, const float* inR, float* outL, float* outR, int64_t n)
{
    if (n <= 0)
        return;
    if (outL != inL)
        std::memmove(outL, inL, static_cast<size_t>(n) * sizeof(float));
    if (outR != inR)
        std::memmove(outR, inR, static_cast<size_t>(n) * sizeof(float));
}

void CDelai::TraitementMono(const float* in, float* outL, float* outR, int64_t n)
{
    if (n <= 0)
        return;
    if (outL != in)
        std::memmove(outL, in, static_cast<size_t>(n) * sizeof(float));
    if (outR != in)
        std::memmove(outR, in, static_cast<size_t>(n) * sizeof(float));
}

void CDelai::ReInitDelai()
{
    mLigne.ReInitFifo();
}
