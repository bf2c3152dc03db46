// CAdsr: set-up, life cycle, messages, bindings, states and outputs of the envelope bank.
#include "Adsr.h"

CAdsr::CAdsr() = default;

CAdsr::~CAdsr()
{
    Fin();
}

long CAdsr::Init(ParamAdsr* p, long bankId, long sampleRate)
{
    Fin();
    if (sampleRate <= 0)
        return 1;
    mFs = static_cast<float>(sampleRate);
    mFsMs = mFs / 1000.0f;
    if (bankId == kIdBanque && p != nullptr)
    {
        if (!GeometrieValide(p->blockLength, p->guardLength))
            return 1;
        mNbrVoies = Borne(p->slotCount, 0, kNbrVoies);
        mBloc = p->blockLength;
        mGarde = p->guardLength;
    }
    else
    {
        mNbrVoies = 1;
        mBloc = kBlocDefaut;
        mGarde = kGardeDefaut;
    }
    mModeCourt = p != nullptr ? p->shortSegmentMode : 0;
    if (!mSortie.Alloue(mGarde, mBloc, 1, kElementFloat))
    {
        Fin();
        return 1;
    }
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        mEtat[s] = kEtatRepos;
        mGatePrecedente[s] = 0;
        mValeur[s] = 0.0f;
        mNiveauInitial[s] = 0.0f;
        mNiveauAttaque[s] = 0.0f;
        mNiveauSustain[s] = 1.0f;
        mTempsAttaque[s] = mTempsDecay[s] = mTempsRelease[s] = 1.0f;
        mToucheTenue[s] = 0;
        mInGate[s] = nullptr;
        for (auto& entree : mInModulation)
            entree[s].Vide();
    }
    mReleaseSustain = 0.0f;
    mSustain = 0;
    mActif = mUtilise = mNbrUsers = 0;
    return 0;
}

void CAdsr::ChgtFreq(float sampleRate)
{
    if (!(sampleRate > 0.0f))
        return;
    mFs = sampleRate;
    mFsMs = mFs / 1000.0f;
}

void CAdsr::Fin()
{
    mSortie.Libere();
    mActif = mUtilise = mNbrUsers = 0;
}

long CAdsr::Parametrage(ParamAdsr* p, long code)
{
    if (p == nullptr)
        return 0;
    const int64_t s = BorneVoie(p->slot);
    switch (code)
    {
    case kCodeAttaque:
        if (mActif != 0)
            mEtat[s] = kEtatAttaqueDemandee;
        break;
    case kCodeNbrVoies:
        mNbrVoies = Borne(p->slotCount, 0, kNbrVoies);
        break;
    case kCodeRepos:
        mEtat[s] = kEtatRepos;
        break;
    case kCodeReglage:
        mTempsAttaque[s] = p->attackTime;
        mTempsDecay[s] = p->decayTime;
        mTempsRelease[s] = p->releaseTime;
        mNiveauInitial[s] = p->initialLevel;
        mNiveauAttaque[s] = p->attackLevel;
        mNiveauSustain[s] = p->sustainLevel;
        break;
    case kCodeReleaseSustain:
        mReleaseSustain = p->releaseTime;
        break;
    default:
        break;
    }
    return 0;
}

// While active each slot holds its initial level at rest and renders silence otherwise; while
// inactive the first block clears every buffer once and puts every slot at rest.
void CAdsr::GestionAdsr()
{
    if (!mSortie.Pret())
        return;
    if (mActif == 0)
    {
        if (mUtilise != 0)
        {
            mUtilise = 0;
            mSortie.EffaceTout();
            for (int64_t s = 0; s < kNbrVoies; ++s)
            {
                mEtat[s] = kEtatRepos;
                mValeur[s] = 0.0f;
            }
        }
        return;
    }
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        if (mEtat[s] == kEtatRepos)
        {
            const float niveau = mNiveauInitial[s];
            if (mValeur[s] != niveau)
            {
                mValeur[s] = niveau;
                float* d = mSortie.Bloc(s) - mGarde;
                for (int64_t i = 0; i < mGarde + mBloc; ++i)
                    d[i] = niveau;
            }
        }
        else
        {
            mSortie.BlocRepos(s);
            mValeur[s] = 0.0f;
        }
    }
}

long CAdsr::SetAdrBufferTrigg(int64_t kind, const BufferAudio* src, int64_t slot)
{
    if (kind == kEntreeGate)
        mInGate[BorneVoie(slot)] = src;
    return 0;
}

void CAdsr::LibereAdrTrigg(int64_t kind, int64_t slot)
{
    if (kind == kEntreeGate)
        mInGate[BorneVoie(slot)] = nullptr;
}

CordonsEntree* CAdsr::Modulation(int64_t kind, int64_t slot)
{
    if (kind < kEntreeNiveauInitial || kind > kEntreeTempsRelease)
        return nullptr;
    return &mInModulation[kind - kEntreeNiveauInitial][BorneVoie(slot)];
}

long CAdsr::SetAdrModulation(int64_t kind, const BufferAudio* src, int64_t slot, int64_t cordId)
{
    CordonsEntree* e = Modulation(kind, slot);
    return e != nullptr ? e->Lie(src, cordId) : 1;
}

void CAdsr::LibereAdrModulation(int64_t kind, int64_t slot, int64_t cordId)
{
    if (CordonsEntree* e = Modulation(kind, slot))
        e->Libere(cordId);
}

BufferAudio* CAdsr::GetAdrOutput(int64_t slot)
{
    mActif = 1;
    mUtilise = 1;
    ++mNbrUsers;
    return &mSortie.desc[BorneVoie(slot)];
}

void CAdsr::LibereAdrOutput(int64_t /*slot*/)
{
    if (--mNbrUsers <= 0)
    {
        mNbrUsers = 0;
        mActif = 0;
    }
}

int64_t CAdsr::SortieEtat(int64_t slot) const
{
    return mActif != 0 ? mEtat[BorneVoie(slot)] : int64_t(kEtatRepos);
}

void CAdsr::NoteOn(int64_t slot)
{
    mEtat[BorneVoie(slot)] = kEtatAttaqueDemandee;
}

void CAdsr::NoteOff(int64_t slot)
{
    mEtat[BorneVoie(slot)] = kEtatRelease;
}

void CAdsr::FinRelease(int64_t slot)
{
    const int64_t s = BorneVoie(slot);
    if (mEtat[s] == kEtatRelease)
        mEtat[s] = kEtatReleaseRapide;
}
