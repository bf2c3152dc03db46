// CFiltrage: set-up, life cycle, messages, bindings and outputs of the filter bank.
#include "Filtrage.h"

#include "TablesMoteur.h"

CFiltrage::CFiltrage() = default;

CFiltrage::~CFiltrage()
{
    Fin();
}

long CFiltrage::Init(ParamFiltrage* p, long /*bankId*/, long sampleRate)
{
    Fin();
    if (p == nullptr || sampleRate <= 0 || !GeometrieValide(p->blockLength, p->guardLength))
        return 1;
    mFs = static_cast<float>(sampleRate);
    mNbrVoies = Borne(p->slotCount, 0, kNbrVoies);
    mBloc = p->blockLength;
    mGarde = p->guardLength;

    if (p->tangentTable != nullptr && p->tangentTableSize > 0)
    {
        mTangente = p->tangentTable;
        mTailleTangente = p->tangentTableSize;
        mTangenteDebut = p->tangentStart;
        mTangenteFin = p->tangentEnd;
    }
    else
    {
        mTangente = AlloueZero<float>(kTailleTangente);
        mTangentePropre = true;
        if (mTangente == nullptr)
        {
            Fin();
            return 1;
        }
        RemplitTangente(mTangente);
        mTailleTangente = kTailleTangente;
        mTangenteDebut = kTangenteDebut;
        mTangenteFin = kTangenteFin;
    }
    if (p->powerTable != nullptr && p->powerTableSize > 0)
    {
        mPuissance = p->powerTable;
        mTaillePuissance = p->powerTableSize;
        mPuissanceDebut = p->powerStart;
        mPuissanceFin = p->powerEnd;
    }
    else
    {
        mPuissance = AlloueZero<float>(kTaillePuissance);
        mPuissancePropre = true;
        if (mPuissance == nullptr)
        {
            Fin();
            return 1;
        }
        RemplitPuissance(mPuissance);
        mTaillePuissance = kTaillePuissance;
        mPuissanceDebut = kPuissanceDebut;
        mPuissanceFin = kPuissanceFin;
    }
    if (!mSortie.Alloue(mGarde, mBloc, 0, kElementFloat))
    {
        Fin();
        return 1;
    }
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        mEtat[s] = mEtatPrecedent[s] = kEtatMuet;
        mType[s] = kPasseBas;
        mPoles[s] = 2;
        mCoupureCible[s] = mCoupure[s] = 200.0f;
        mQ0[s] = 1.0f;
        mQuantite18[s] = mQuantite19[s] = 0.0f;
        mInAudio[s] = mInFm[s] = mInDecalage[s] = mInFmDepth[s] = mInQuantite19[s] = mInCoupureDirecte[s] =
            nullptr;
        mInCoupures[s].Vide();
        mInResonances[s].Vide();
    }
    mFmAmount = mFmDepthAmount = 0.0f;
    mDecalage = mDecalageCible = mResonanceBase = 0.0f;
    mActif = mUtilise = mNbrUsers = 0;
    return 0;
}

void CFiltrage::ChgtFreq(float sampleRate)
{
    if (sampleRate > 0.0f)
        mFs = sampleRate;
}

void CFiltrage::Fin()
{
    mSortie.Libere();
    if (mTangentePropre)
        Libere(mTangente);
    mTangente = nullptr;
    mTangentePropre = false;
    if (mPuissancePropre)
        Libere(mPuissance);
    mPuissance = nullptr;
    mPuissancePropre = false;
    mTailleTangente = mTaillePuissance = 0;
    mActif = mUtilise = mNbrUsers = 0;
}

long CFiltrage::Parametrage(ParamFiltrage* p, long code)
{
    if (p == nullptr)
        return 0;
    // Slots are not clamped by the senders' contract; clamp anyway so no message leaves the bank.
    const int64_t s = BorneVoie(p->slot);
    switch (code)
    {
    case kCodeReglage:
        mType[s] = p->type;
        mCoupureCible[s] = p->cutoff;
        mQ0[s] = p->resonance + ((p->type == 4 || p->type == 7 || p->type == 10) ? 0.0001f : 0.707f);
        break;
    case kCodeEtat:
        if (mEtat[s] == kEtatSonne && p->slotState == kEtatMuet)
            mSortie.Efface(s);
        mEtat[s] = p->slotState;
        break;
    case kCodeQuantites:
        mQuantite18[s] = p->amount18;
        mQuantite19[s] = p->amount19;
        break;
    case kCodeFm:
        mFmAmount = p->fmAmount;
        mFmDepthAmount = p->fmDepthAmount;
        break;
    case kCodeNbrVoies:
        mNbrVoies = Borne(p->slotCount, 0, kNbrVoies);
        break;
    case kCodeDecalage:
        mDecalageCible = p->cutoffOffsetTarget;
        mResonanceBase = p->resonance;
        break;
    case kCodePoles:
        mPoles[s] = p->type != 0 ? 4 : 2;
        break;
    default:
        break;
    }
    return 0;
}

void CFiltrage::Filtrage()
{
    if (!mSortie.Pret())
        return;
    if (mActif != 0)
    {
        for (int64_t s = 0; s < kNbrVoies; ++s)
        {
            if (mEtat[s] == kEtatSonne && mInAudio[s] != nullptr)
                mSortie.BlocRepos(s);
            mEtatPrecedent[s] = mEtat[s];
        }
    }
    else if (mUtilise != 0)
    {
        mUtilise = 0;
        mSortie.EffaceTout();
    }
}

long CFiltrage::SetAdrBufferInput(const BufferAudio* src, int64_t slot)
{
    mInAudio[BorneVoie(slot)] = src;
    return 0;
}

long CFiltrage::SetAdrBufferModulation(int64_t kind, const BufferAudio* src, int64_t slot, int64_t cordId)
{
    const int64_t s = BorneVoie(slot);
    switch (kind)
    {
    case kEntreeFm:
        mInFm[s] = src;
        return 0;
    case kEntreeDecalage:
        mInDecalage[s] = src;
        return 0;
    case kEntreeFmDepth:
        mInFmDepth[s] = src;
        return 0;
    case kEntreeQuantite19:
        mInQuantite19[s] = src;
        return 0;
    case kEntreeCoupureDirecte:
        mInCoupureDirecte[s] = src;
        return 0;
    case kEntreeCoupures:
        return mInCoupures[s].Lie(src, cordId);
    case kEntreeResonances:
        return mInResonances[s].Lie(src, cordId);
    default:
        return 1;
    }
}

void CFiltrage::LibereAdrInput(int64_t kind, int64_t slot, int64_t cordId)
{
    const int64_t s = BorneVoie(slot);
    switch (kind)
    {
    case kEntreeFm:
        mInFm[s] = nullptr;
        break;
    case kEntreeDecalage:
        mInDecalage[s] = nullptr;
        break;
    case kEntreeFmDepth:
        mInFmDepth[s] = nullptr;
        break;
    case kEntreeQuantite19:
        mInQuantite19[s] = nullptr;
        break;
    case kEntreeCoupureDirecte:
        mInCoupureDirecte[s] = nullptr;
        break;
    case kEntreeAudio:
        mInAudio[s] = nullptr;
        break;
    case kEntreeCoupures:
        mInCoupures[s].Libere(cordId);
        break;
    case kEntreeResonances:
        mInResonances[s].Libere(cordId);
        break;
    default:
        break;
    }
}

BufferAudio* CFiltrage::GetAdrOutput(int64_t slot)
{
    mActif = 1;
    mUtilise = 1;
    ++mNbrUsers;
    return &mSortie.desc[BorneVoie(slot)];
}

void CFiltrage::LibereAdrOutput(int64_t /*slot*/)
{
    if (--mNbrUsers <= 0)
    {
        mNbrUsers = 0;
        mActif = 0;
    }
}

float CFiltrage::Puissance256(float x) const
{
    if (mPuissance == nullptr || mTaillePuissance <= 0)
        return 1.0f;
    if (x >= mPuissanceFin)
        return mPuissance[mTaillePuissance - 1];
    if (x <= mPuissanceDebut)
        return mPuissance[0];
    const float pos =
        (x - mPuissanceDebut) * static_cast<float>(mTaillePuissance) / (mPuissanceFin - mPuissanceDebut);
    int64_t i = static_cast<int64_t>(pos);
    if (i >= mTaillePuissance)
        i = mTaillePuissance - 1;
    const float t = pos - static_cast<float>(i);
    const float a = mPuissance[i];
    const float b = (i + 1 < mTaillePuissance) ? mPuissance[i + 1] : mPuissance[mTaillePuissance - 1];
    return (1.0f - t) * a + t * b;
}
