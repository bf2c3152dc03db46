// CSuperMixe: set-up, life cycle, messages, bindings and outputs of the voice mixer.
#include "SuperMixe.h"

CSuperMixe::CSuperMixe() = default;

CSuperMixe::~CSuperMixe()
{
    Fin();
}

long CSuperMixe::Init(ParamSuperMixe* p, long bankId, long sampleRate)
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
    for (auto& sortie : mSortie)
    {
        if (!sortie.Alloue(mGarde, mBloc, 0, kElementFloat))
        {
            Fin();
            return 1;
        }
    }
    for (int64_t c = 0; c < kNbrCanaux; ++c)
    {
        mMode[c] = 0;
        mNbrUsers[c] = 0;
        mUtilise[c] = 0;
        for (int64_t s = 0; s < kNbrVoies; ++s)
        {
            mEtat[c][s] = kEtatMuet;
            mGain[c][s] = mGainApplique[c][s] = 1.0f;
            mInAudio[c][s] = nullptr;
            mInModulation[c][s].Vide();
        }
    }
    for (int64_t s = 0; s < kNbrVoies; ++s)
        mBus[s] = mSortie[kNbrCanaux - 1].Bloc(s);
    return 0;
}

void CSuperMixe::ChgtFreq(float sampleRate)
{
    if (sampleRate > 0.0f)
        mFs = sampleRate;
}

void CSuperMixe::Fin()
{
    for (auto& sortie : mSortie)
        sortie.Libere();
    for (auto& bus : mBus)
        bus = nullptr;
}

long CSuperMixe::Parametrage(ParamSuperMixe* p, long code)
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
        for (int64_t c = 0; c < kNbrCanaux; ++c)
        {
            if (mEtat[c][s] == kEtatSonne && p->slotState == kEtatMuet && mSortie[c].Pret())
            {
                mSortie[c].Efface(s);
                mBus[s] = mSortie[c].Bloc(s);
            }
            mEtat[c][s] = p->slotState;
        }
        break;
    case kCodeGain:
        mGain[Canal(p->channel)][s] = p->gain;
        break;
    case kCodeMode:
        // Channel 0 is always stand-alone; a negative channel is ignored.
        if (p->channel > 0)
            mMode[Canal(p->channel)] = p->mode;
        break;
    default:
        break;
    }
    return 0;
}

void CSuperMixe::GestionSuperMixe()
{
    for (int64_t c = 0; c < kNbrCanaux; ++c)
    {
        SortieVoies<float>& sortie = mSortie[c];
        if (!sortie.Pret())
            return;
        const bool traite = mNbrUsers[c] > 0 || (mMode[c] == 1 && c > 0 && mNbrUsers[c - 1] > 0);
        if (traite)
        {
            for (int64_t s = 0; s < kNbrVoies; ++s)
            {
                if (mEtat[c][s] != kEtatSonne)
                    continue;
                sortie.BlocRepos(s);
                if (mMode[c] == 0)
                    mBus[s] = sortie.Bloc(s);
            }
        }
        else if (mUtilise[c] != 0)
        {
            mUtilise[c] = 0;
            sortie.EffaceTout();
            for (int64_t s = 0; s < kNbrVoies; ++s)
                mBus[s] = sortie.Bloc(s);
        }
    }
}

long CSuperMixe::SetAdrBufferInput(int64_t channel, const BufferAudio* src, int64_t slot)
{
    mInAudio[Canal(channel)][BorneVoie(slot)] = src;
    return 0;
}

void CSuperMixe::LibereAdrInput(int64_t channel, int64_t slot)
{
    mInAudio[Canal(channel)][BorneVoie(slot)] = nullptr;
}

long CSuperMixe::SetAdrBufferModulation(int64_t channel, const BufferAudio* src, int64_t slot, int64_t cordId)
{
    return mInModulation[Canal(channel)][BorneVoie(slot)].Lie(src, cordId);
}

void CSuperMixe::LibereAdrMod(int64_t channel, int64_t slot, int64_t cordId)
{
    mInModulation[Canal(channel)][BorneVoie(slot)].Libere(cordId);
}

BufferAudio* CSuperMixe::GetAdrOutput(int64_t channel, int64_t slot)
{
    const int64_t c = Canal(channel);
    ++mNbrUsers[c];
    mUtilise[c] = 1;
    return &mSortie[c].desc[BorneVoie(slot)];
}

void CSuperMixe::LibereAdrOutput(int64_t channel, int64_t /*slot*/)
{
    const int64_t c = Canal(channel);
    if (mNbrUsers[c] > 0)
        --mNbrUsers[c];
}
