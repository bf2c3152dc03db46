// CVca: set-up, life cycle, messages, bindings and outputs of the amplifier bank.
#include "Vca.h"

CVca::CVca() = default;

CVca::~CVca()
{
    Fin();
}

long CVca::Init(ParamVca* p, long bankId, long sampleRate)
{
    Fin();
    if (sampleRate <= 0)
        return 1;
    mFs = static_cast<float>(sampleRate);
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
    mTravail = AlloueZero<float>(mGarde + mBloc);
    if (mTravail == nullptr || !mSortie.Alloue(mGarde, mBloc, 0, kElementFloat))
    {
        Fin();
        return 1;
    }
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        mEtat[s] = kEtatMuet;
        mNiveauCible[s] = mNiveau[s] = 1.0f;
        mGainModulation[s] = 0.0f;
        mQuantite7[s] = mQuantite8[s] = 0.0f;
        mInAudio[s] = mInAmplitude[s] = mInQuantite5[s] = mInGainDirect[s] = nullptr;
        mInQuantite7[s] = mInQuantite8[s] = nullptr;
        mInGains[s].Vide();
    }
    mQuantite5 = 0.0f;
    mActif = mUtilise = mNbrEntrees = mNbrUsers = 0;
    return 0;
}

void CVca::ChgtFreq(float sampleRate)
{
    if (sampleRate > 0.0f)
        mFs = sampleRate;
}

void CVca::Fin()
{
    mSortie.Libere();
    Libere(mTravail);
    mActif = mUtilise = mNbrEntrees = mNbrUsers = 0;
}

long CVca::Parametrage(ParamVca* p, long code)
{
    if (p == nullptr)
        return 0;
    const int64_t s = BorneVoie(p->slot);
    switch (code)
    {
    case kCodeNbrVoies:
        mNbrVoies = Borne(p->slotCount, 0, kNbrVoies);
        break;
    case kCodeEtat:
        if (mEtat[s] == kEtatSonne && p->slotState == kEtatMuet)
            mSortie.Efface(s);
        mEtat[s] = p->slotState;
        break;
    case kCodeNiveau:
        mNiveauCible[s] = p->level;
        break;
    case kCodeQuantites:
        mQuantite7[s] = p->amount7;
        mQuantite8[s] = p->amount8;
        break;
    case kCodeQuantite5:
        mQuantite5 = 0.25f * p->amount5;
        break;
    default:
        break;
    }
    return 0;
}

void CVca::GestionVca(const uint8_t* /*departs*/)
{
    if (!mSortie.Pret())
        return;
    if (mActif != 0)
    {
        for (int64_t s = 0; s < kNbrVoies; ++s)
        {
            if (mEtat[s] == kEtatSonne)
                mSortie.BlocRepos(s);
        }
    }
    else if (mUtilise != 0)
    {
        mUtilise = 0;
        mSortie.EffaceTout();
    }
}

// Active only while the bank has both inputs and output users.
void CVca::MajActivite()
{
    if (mNbrEntrees > 0 && mNbrUsers > 0)
    {
        mActif = 1;
        mUtilise = 1;
    }
    else
    {
        mActif = 0;
    }
}

long CVca::SetAdrBufferInput(int64_t kind, const BufferAudio* src, int64_t slot)
{
    if (kind == kEntreeAudio)
        mInAudio[BorneVoie(slot)] = src;
    ++mNbrEntrees;
    MajActivite();
    return 0;
}

void CVca::LibereAdrInput(int64_t kind, int64_t slot)
{
    if (kind == kEntreeAudio)
        mInAudio[BorneVoie(slot)] = nullptr;
    if (--mNbrEntrees <= 0)
        mNbrEntrees = 0;
    MajActivite();
}

long CVca::SetAdrModulation(int64_t kind, const BufferAudio* src, int64_t slot, int64_t cordId)
{
    const int64_t s = BorneVoie(slot);
    switch (kind)
    {
    case kEntreeGains:
        return mInGains[s].Lie(src, cordId);
    case kEntreeAmplitude:
        mInAmplitude[s] = src;
        return 0;
    case kEntreeQuantite5:
        mInQuantite5[s] = src;
        return 0;
    case kEntreeGainDirect:
        mInGainDirect[s] = src;
        return 0;
    case kEntreeQuantite7:
        mInQuantite7[s] = src;
        return 0;
    case kEntreeQuantite8:
        mInQuantite8[s] = src;
        return 0;
    default:
        return 1;
    }
}

void CVca::LibereAdrModulation(int64_t kind, int64_t slot, int64_t cordId)
{
    const int64_t s = BorneVoie(slot);
    switch (kind)
    {
    case kEntreeGains:
        mInGains[s].Libere(cordId);
        break;
    case kEntreeAmplitude:
        mInAmplitude[s] = nullptr;
        break;
    case kEntreeQuantite5:
        mInQuantite5[s] = nullptr;
        break;
    case kEntreeGainDirect:
        mInGainDirect[s] = nullptr;
        break;
    case kEntreeQuantite7:
        mInQuantite7[s] = nullptr;
        break;
    case kEntreeQuantite8:
        mInQuantite8[s] = nullptr;
        break;
    default:
        break;
    }
}

BufferAudio* CVca::GetAdrOutput(int64_t /*kind*/, int64_t slot)
{
    ++mNbrUsers;
    MajActivite();
    return &mSortie.desc[BorneVoie(slot)];
}

void CVca::LibereAdrOutput(int64_t /*kind*/, int64_t /*slot*/)
{
    if (--mNbrUsers <= 0)
        mNbrUsers = 0;
    MajActivite();
}
