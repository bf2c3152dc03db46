// CVca: bank of 32 amplifiers (audio input x amplitude input x level x modulation gain).
#pragma once

#include "CommunMoteur.h"

struct ParamVca
{
    int64_t slotCount = 0;   // code 100, Init with bank id 100
    int64_t blockLength = 0; // Init with bank id 100
    int64_t guardLength = 0; // Init with bank id 100
    int64_t slot = 0;        // codes 101..103 (clamped)
    int64_t slotState = 0;   // code 101
    float level = 0.0f;      // code 102
    float amount5 = 0.0f;    // code 104 (bank-wide, stored as a quarter)
    float amount7 = 0.0f;    // code 103
    float amount8 = 0.0f;    // code 103
};

class CVca
{
  public:
    static constexpr long kIdBanque = 100;
    enum Code : long
    {
        kCodeNbrVoies = 100,
        kCodeEtat = 101,
        kCodeNiveau = 102,
        kCodeQuantites = 103,
        kCodeQuantite5 = 104,
    };
    enum Entree : int64_t
    {
        kEntreeAudio = 1,
        kEntreeGains = 3,     // six cords
        kEntreeAmplitude = 4, // read per sample
        kEntreeQuantite5 = 5,
        kEntreeGainDirect = 6,
        kEntreeQuantite7 = 7,
        kEntreeQuantite8 = 8,
    };

    CVca();
    ~CVca();
    CVca(const CVca&) = delete;
    CVca& operator=(const CVca&) = delete;

    long Init(ParamVca* p, long bankId, long sampleRate);
    void ChgtFreq(float sampleRate);
    void Fin();
    void ReStart() {}
    long Parametrage(ParamVca* p, long code);
    // Per-block call. `departs`: one byte per slot, set when a note started on the slot this block
    // (none: no note started).
    void GestionVca(const uint8_t* departs);
    // The modulation step of one slot: the gain 10^(3d) applied to the work block.
    void TraitBufferModulation(int64_t slot, bool depart);

    long SetAdrBufferInput(int64_t kind, const BufferAudio* src, int64_t slot);
    void LibereAdrInput(int64_t kind, int64_t slot);
    long SetAdrModulation(int64_t kind, const BufferAudio* src, int64_t slot, int64_t cordId);
    void LibereAdrModulation(int64_t kind, int64_t slot, int64_t cordId);
    BufferAudio* GetAdrOutput(int64_t kind, int64_t slot);
    void LibereAdrOutput(int64_t kind, int64_t slot);
    int64_t OnOff() const { return mActif; }
    int64_t GetNbrVoies() const { return mNbrVoies; }
    int64_t GetNbrUsers() const { return mNbrUsers; }     // outputs handed out and not given back
    int64_t GetNbrEntrees() const { return mNbrEntrees; } // audio inputs bound
    float GetNiveau(int64_t slot) const { return mNiveau[BorneVoie(slot)]; }
    float GetGainModulation(int64_t slot) const { return mGainModulation[BorneVoie(slot)]; }

  private:
    void MajActivite();
    // Gain target of a slot's modulation inputs (1 without modulation).
    float CibleModulation(int64_t s) const;
    mutable float mDernierExposant = 0.0f; // 10^0 = 1: the pair holds from the start
    mutable float mDernierGain = 1.0f;
    // A sounding slot reads another slot's output of this bank.
    bool LitAutreVoie() const;
    // The slots that read another slot's output of this bank (bit s for slot s), worked out once
    // after a binding changes: the bindings do not move from block to block.
    uint32_t LecteursAutreVoie() const;
    mutable bool mLecteursLus = false;
    mutable uint32_t mLecteurs = 0;
    // The sounding slots eight a vector (AVX2 only), eight samples at a time: the gain glides
    // across the lanes, is turned to run along each slot's samples, and each slot's output is its
    // level (times its amplitude) times the gain times its input, as in the four-lane loop.
    void SortiesHuit(const int64_t* voies, const float* niveaux, const float* gain, const float* cible,
                     int64_t n);

    float mFs = 44100.0f;
    float mCoefEch = 1.0f;  // modulation gain glide per sample: 5 ms (1 until the first ChgtFreq)
    float mCoefBloc = 1.0f; // level glide per block: 5 ms (1 until the first ChgtFreq)
    int64_t mBloc = kBlocDefaut;
    int64_t mGarde = kGardeDefaut;
    int64_t mNbrVoies = 0;
    float mQuantite5 = 0.0f;
    float* mTravail = nullptr; // work block of G + B floats, then mLots in the same allocation
    float* mLots = nullptr;    // every sounding slot's work block, sample-major: [sample][lane]
    int64_t mActif = 0;
    int64_t mUtilise = 0;
    int64_t mNbrEntrees = 0;
    int64_t mNbrUsers = 0;

    int64_t mEtat[kNbrVoies] = {};
    float mNiveauCible[kNbrVoies] = {};
    float mNiveau[kNbrVoies] = {};
    float mGainModulation[kNbrVoies] = {};
    float mQuantite7[kNbrVoies] = {};
    float mQuantite8[kNbrVoies] = {};

    SortieVoies<float> mSortie;
    const BufferAudio* mInAudio[kNbrVoies] = {};
    const BufferAudio* mInAmplitude[kNbrVoies] = {};
    const BufferAudio* mInQuantite5[kNbrVoies] = {};
    const BufferAudio* mInGainDirect[kNbrVoies] = {};
    const BufferAudio* mInQuantite7[kNbrVoies] = {};
    const BufferAudio* mInQuantite8[kNbrVoies] = {};
    CordonsEntree mInGains[kNbrVoies];
};
