// CRingMod: set-up, life cycle and messages of the ring modulator; the signal passes unchanged.
#include "RingMod.h"

CRingMod::CRingMod() = default;

CRingMod::~CRingMod()
{
    Fin();
}

long CRingMod::Init(ParamRingMod* p)
{
    Fin();
    if (p == nullptr || !(p->sampleRate > 0.0f) || p->blockLength < 1 || p->blockLength > kBlocMax)
        return 1;
    mFs = p->sampleRate;
    mBloc = p->blockLength;
    mTable = p->carrierTable;
    mTailleTable = p->tableLength;
    mTamponSur = AlloueZero<float>(kTailleTampon);
    mTamponSous = AlloueZero<float>(kTailleTampon);
    if (mTamponSur == nullptr || mTamponSous == nullptr)
    {
        Fin();
        return 1;
    }
    mMixCible = 1.0f;
    mEnCours = 0;
    mPhaseEnvelope = 0;
    return 0;
}

void CRingMod::ChgtFreq(float sampleRate)
{
    if (sampleRate > 0.0f)
        mFs = sampleRate;
}

long CRingMod::Parametrage(ParamRingMod* p, long code)
{
    switch (code)
    {
    case kCodeReglage:
        if (p == nullptr)
            break;
        mFrequence = p->frequency;
        mMixCible = p->mix;
        mAttaque = p->attack;
        mDecay = p->decay;
        mProfondeur = p->depth;
        break;
    case kCodeDeclenche:
        if (mEnCours == 0)
        {
            mEnCours = 1;
            mPhaseEnvelope = 0;
        }
        break;
    case kCodeRelache:
        mEnCours = 0;
        mPhaseEnvelope = 0;
        break;
    default:
        break;
    }
    return 0;
}

void CRingMod::TraitementSurech(float*, float*, float*, float*, int64_t) {}

void CRingMod::Traitement(const float* inL, const float* inR, float* outL, float* outR, int64_t n)
{
    if (n <= 0)
        return;
    if (outL != inL)
        std::memmove(outL, inL, static_cast<size_t>(n) * sizeof(float));
    if (outR != inR)
        std::memmove(outR, inR, static_cast<size_t>(n) * sizeof(float));
}

void CRingMod::Traitement(const float* in, float* out, int64_t n)
{
    if (n <= 0)
        return;
    if (out != in)
        std::memmove(out, in, static_cast<size_t>(n) * sizeof(float));
}

void CRingMod::ReInit()
{
    if (mTamponSur != nullptr)
        std::memset(mTamponSur, 0, kTailleTampon * sizeof(float));
    if (mTamponSous != nullptr)
        std::memset(mTamponSous, 0, kTailleTampon * sizeof(float));
}

void CRingMod::Fin()
{
    Libere(mTamponSur);
    Libere(mTamponSous);
}
