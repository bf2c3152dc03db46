// CChorus: set-up, life cycle and messages of the chorus; the signal passes unchanged.
#include "Chorus.h"

CChorus::CChorus() = default;

CChorus::~CChorus()
{
    Fin();
}

long CChorus::Init(ParamChorus* p)
{
    Fin();
    if (p == nullptr || !(p->sampleRate > 0.0f))
        return 1;
    mFs = p->sampleRate;
    mInvFs = 1.0f / mFs;
    ParamGestionFifo mode;
    mode.mode = CGestionFifo::kLectureSpline;
    if (mLigne1.Init(mFs, 1000.0f) != 0 || mLigne2.Init(mFs, 1000.0f) != 0)
    {
        Fin();
        return 1;
    }
    mLigne1.Parametrage(&mode, CGestionFifo::kCodeMode);
    mLigne2.Parametrage(&mode, CGestionFifo::kCodeMode);
    mParamLfo = ParamLfoSin{};
    mParamLfo.sampleRate = mFs;
    mParamLfo.interval = 1;
    mParamLfo.table = p->table;
    mParamLfo.tableLength = p->tableLength;
    if (mLfo1.Init(&mParamLfo, 0) != 0 || mLfo2.Init(&mParamLfo, 0) != 0)
    {
        Fin();
        return 1;
    }
    mProfondeur = 0.5f;
    mProfondeurCible = 1.0f;
    mParamLfo.frequency = 0.015f;
    mLfo1.Parametrage(&mParamLfo, CLfoSin::kCodeFrequence);
    mLfo2.Parametrage(&mParamLfo, CLfoSin::kCodeFrequence);
    return 0;
}

long CChorus::Parametrage(ParamChorus* p, long code)
{
    if (p != nullptr && code == kCodeReglage)
    {
        mType = p->type;
        mVitesse = p->rate;
        mProfondeurCible = BorneF(mType != 0 ? p->depth : 0.85f * p->depth, -1e30f, 1.0f);
    }
    return 0;
}

void CChorus::ChgtFreq(float sampleRate)
{
    if (!(sampleRate > 0.0f))
        return;
    mFs = sampleRate;
    mInvFs = 1.0f / mFs;
    mLigne1.ChgtFreq(sampleRate);
    mLigne2.ChgtFreq(sampleRate);
    mLfo1.ChgtFreq(sampleRate);
    mLfo2.ChgtFreq(sampleRate);
}

void CChorus::TraitementReplace(const float* inL, const float* inR, float* outL, float* outR, int64_t n)
{
    if (n <= 0)
        return;
    if (outL != inL)
        std::memmove(outL, inL, static_cast<size_t>(n) * sizeof(float));
    if (outR != inR)
        std::memmove(outR, inR, static_cast<size_t>(n) * sizeof(float));
}

void CChorus::Traitement(const float* in, float* outL, float* outR, int64_t n)
{
    if (n <= 0)
        return;
    if (outL != in)
        std::memmove(outL, in, static_cast<size_t>(n) * sizeof(float));
    if (outR != in)
        std::memmove(outR, in, static_cast<size_t>(n) * sizeof(float));
}

long CChorus::AllocationFifo()
{
    return (mLigne1.AllocationFifo() != 0 || mLigne2.AllocationFifo() != 0) ? 1 : 0;
}

void CChorus::LiberationFifo()
{
    mLigne1.LiberationFifo();
    mLigne2.LiberationFifo();
}

void CChorus::Fin()
{
    LiberationFifo();
    mLfo1.Fin();
    mLfo2.Fin();
}
