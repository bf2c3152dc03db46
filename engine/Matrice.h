// CMatrice: the modulation matrix, 20 channels of input x amount per slot.
#pragma once

#include "CommunMoteur.h"

struct ParamMatrice
{
    int64_t blockLength = 0; // Init with mode 5
    int64_t guardLength = 0; // Init with mode 5
    int64_t slotCount = 0;   // Init with mode 5, code 5
    int64_t slot = 0;        // codes 1, 2 (clamped)
    int64_t channel = 0;     // code 1 (clamped to 0..19)
    float amount = 0.0f;     // code 1
    int64_t slotState = 0;   // code 2
};

class CMatrice
{
  public:
    static constexpr int64_t kNbrCanaux = 20;
    static constexpr int64_t kNbrCanauxEtat = 16; // channels that receive the slot states
    static constexpr long kIdBanque = 5;
    enum Code : long
    {
        kCodeQuantite = 1,
        kCodeEtat = 2,
        kCodeNbrVoies = 5,
    };

    CMatrice();
    ~CMatrice();
    CMatrice(const CMatrice&) = delete;
    CMatrice& operator=(const CMatrice&) = delete;

    long Init(ParamMatrice* p, long mode, long sampleRate);
    void ChgtFreq(float sampleRate);
    void Fin();
    void ReStart() {}
    long Parametrage(ParamMatrice* p, long code);
    void Gestion();

    BufferAudio* GetAdrOutput(int64_t channel, int64_t slot);
    void LibereAdrOutput(int64_t channel, int64_t slot);
    long SetAdrBufferInput(int64_t channel, const BufferAudio* src, int64_t slot);
    void LibereAdrInput(int64_t channel, int64_t slot);

    int64_t GetNbrVoies() const { return mNbrVoies; }
    float GetQuantiteCible(int64_t channel, int64_t slot) const
    {
        return mQuantiteCible[Canal(channel)][BorneVoie(slot)];
    }
    float GetQuantite(int64_t channel, int64_t slot) const { return mQuantite[Canal(channel)][BorneVoie(slot)]; }
    const BufferAudio* GetInput(int64_t channel, int64_t slot) const
    {
        return mInput[Canal(channel)][BorneVoie(slot)];
    }
    int64_t GetNbrUsers(int64_t channel) const { return mNbrUsers[Canal(channel)]; }

  private:
    void TraiteVoie(int64_t c, int64_t s);
    // An audio input: the whole block.
    void TraiteAudio(int64_t c, int64_t s, const float* x, int64_t longueur, float q);
    static int64_t Canal(int64_t c) { return Borne(c, 0, kNbrCanaux - 1); }

    float mFs = 44100.0f;
    int64_t mBloc = kBlocDefaut;
    int64_t mGarde = kGardeDefaut;
    int64_t mNbrVoies = 0;
    float mK = 1.0f; // amount smoothing per block

    int64_t mNbrUsers[kNbrCanaux] = {};
    int64_t mActif[kNbrCanaux] = {};
    int64_t mEtaitActif[kNbrCanaux] = {};
    int64_t mEtat[kNbrVoies] = {}; // of channels 0..15; the others' slots stay silent
    float mQuantiteCible[kNbrCanaux][kNbrVoies] = {};
    float mQuantite[kNbrCanaux][kNbrVoies] = {};
    const BufferAudio* mInput[kNbrCanaux][kNbrVoies] = {};
    SortieVoies<float> mSortie[kNbrCanaux];
};
