// CLfoPoly: bank of 32 per-voice LFOs, a value output and a trigger (gate) output per slot.
#pragma once

#include "CommunMoteur.h"
#include "Lfo.h"

struct ParamLfoPoly
{
    int64_t slotCount = 0;      // Init with mode 5, code 5
    int64_t blockLength = 0;    // Init with mode 5
    int64_t guardLength = 0;    // Init with mode 5
    float* sineTable = nullptr; // Init; none: the bank builds its own
    int64_t sineTableSize = 0;
    int64_t slot = 0;      // code 1 (clamped)
    float rate = 0.0f;     // code 1, Hz
    int64_t waveform = 0;  // code 1: 64..71
    int64_t tempoSync = 0; // code 1
    float tempo = 0.0f;    // code 1, beats per minute
    int64_t division = 0;  // code 1
};

class CLfoPoly
{
  public:
    static constexpr long kIdBanque = 5;
    enum Code : long
    {
        kCodeReglage = 1,
        kCodeNbrVoies = 5,
    };
    enum : int64_t
    {
        kSortieTrigger = 72,
        kSortieValeur = 73,
        kEntreeVitesse = 80,   // six cords
        kEntreeAmplitude = 81, // six cords
        kEntreeRetrigger = 82,
        kEntreeEchantillon = 83,
    };

    CLfoPoly();
    ~CLfoPoly();
    CLfoPoly(const CLfoPoly&) = delete;
    CLfoPoly& operator=(const CLfoPoly&) = delete;

    long Init(ParamLfoPoly* p, long mode, long sampleRate);
    void ChgtFreq(float sampleRate);
    void Fin();
    void ReStart() {}
    long Parametrage(ParamLfoPoly* p, long code);
    void GestionLfo();
    void ResetRetrigg();
    void ProgMono(int64_t slot, int64_t sourceSlot);
    void ProgMulti(int64_t slot);
    void RetriggOn(int64_t slot, double x);

    BufferAudio* GetAdrOutput(int64_t kind, int64_t slot);
    void LibereAdrOutput(int64_t kind, int64_t slot);
    long SetAdrBufferModulation(int64_t kind, const BufferAudio* src, int64_t slot, int64_t cordId);
    void LibereAdrInputMod(int64_t kind, int64_t slot, int64_t cordId);

    int64_t GetEtat(int64_t slot);
    int64_t OnOff(int64_t slot) const { return mActif[BorneVoie(slot)]; }
    // Rate in use (Hz), the program source and the users of both outputs of a slot.
    double GetVitesse(int64_t slot) const { return mCycle[BorneVoie(slot)].vitesse; }
    int64_t GetSource(int64_t slot) const { return mSource[BorneVoie(slot)]; }
    int64_t GetNbrUsers(int64_t slot) const
    {
        return mUsersValeur[BorneVoie(slot)] + mUsersTrigger[BorneVoie(slot)];
    }
    float* GetAdrTableSinus() const { return mSinus; }
    int64_t GetTailleTableSinus() const { return mTailleSinus; }
    int64_t GetNbrVoies() const { return mNbrVoies; }

  private:
    // Rate from the cords or the tempo, clamped to 0.00001..500 Hz.
    double Vitesse(int64_t s) const;

    float mFs = 44100.0f;
    int64_t mBloc = kBlocDefaut;
    int64_t mGarde = kGardeDefaut;
    int64_t mNbrVoies = 0;
    float* mSinus = nullptr;
    int64_t mTailleSinus = 0;
    bool mSinusPropre = false;
    CLogistique mAleatoire;

    float mVitesse[kNbrVoies] = {};
    int64_t mForme[kNbrVoies] = {};
    int64_t mSynchroTempo[kNbrVoies] = {};
    float mTempo[kNbrVoies] = {};
    int64_t mDivision[kNbrVoies] = {};
    int64_t mSource[kNbrVoies] = {};
    int64_t mChange[kNbrVoies] = {};
    int64_t mActif[kNbrVoies] = {};
    int64_t mEtaitActif[kNbrVoies] = {};
    int64_t mUsersValeur[kNbrVoies] = {};
    int64_t mUsersTrigger[kNbrVoies] = {};
    int64_t mGatePrecedente[kNbrVoies] = {};
    CycleLfo mCycle[kNbrVoies];

    SortieVoies<float> mValeur;
    SortieVoies<int64_t> mTrigger;
    CordonsEntree mInVitesse[kNbrVoies];
    CordonsEntree mInAmplitude[kNbrVoies];
    const BufferAudio* mInRetrigger[kNbrVoies] = {};
    const BufferAudio* mInEchantillon[kNbrVoies] = {};
};
