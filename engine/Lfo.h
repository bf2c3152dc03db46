// CLfo: the global LFO, one value output and one trigger (gate) output for the whole engine.
#pragma once

#include "CommunMoteur.h"

struct ParamLfo
{
    int64_t blockLength = 0;    // Init with mode 5
    int64_t guardLength = 0;    // Init with mode 5
    float* sineTable = nullptr; // Init; none: the LFO builds its own
    int64_t sineTableSize = 0;
    int64_t slotCount = 0; // code 5 (not used by the single LFO)
    float rate = 0.0f;     // code 1, Hz
    int64_t waveform = 0;  // code 1: 64..70
    float depth = 0.0f;    // code 3: rate-modulation depth
};

class CLfo
{
  public:
    static constexpr long kIdBanque = 5;
    enum Code : long
    {
        kCodeReglage = 1,
        kCodeProfondeur = 3,
        kCodeNbrVoies = 5,
    };
    enum : int64_t
    {
        kSortieTrigger = 72,
        kSortieValeur = 73,
        kEntreeVitesse = 80,
    };

    CLfo();
    ~CLfo();
    CLfo(const CLfo&) = delete;
    CLfo& operator=(const CLfo&) = delete;

    long Init(ParamLfo* p, long mode, long sampleRate);
    void ChgtFreq(float sampleRate);
    void Fin();
    void ReStart() {}
    long Parametrage(ParamLfo* p, long code);
    void GestionLfo();
    void ResetRetrigg();

    BufferAudio* GetAdrOutput(int64_t kind);
    void LibereAdrOutput(int64_t kind);
    long SetAdrBufferModulation(int64_t kind, const BufferAudio* src, int64_t slot, int64_t cordId);
    void LibereAdrInput(int64_t kind, int64_t slot, int64_t cordId);

    int64_t OnOff() const { return mActif; }
    float* GetAdrTableSinus() const { return mSinus; }
    int64_t GetTailleTableSinus() const { return mTailleSinus; }

  private:
    float mFs = 44100.0f;
    int64_t mBloc = kBlocDefaut;
    int64_t mGarde = kGardeDefaut;
    float* mSinus = nullptr;
    int64_t mTailleSinus = 0;
    bool mSinusPropre = false;
    CLogistique mAleatoire;
    float mVitesse = 0.1f;
    int64_t mForme = 64;
    float mProfondeur = 0.0f;
    int64_t mChange = 1;
    int64_t mActif = 0;
    int64_t mEtaitActif = 0;
    int64_t mUsersValeur = 0;
    int64_t mUsersTrigger = 0;
    const BufferAudio* mInVitesse = nullptr;
    float* mMemValeur = nullptr;
    int64_t* mMemTrigger = nullptr;
    BufferAudio mValeur;
    BufferAudio mTrigger;
};
