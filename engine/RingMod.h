// CRingMod: the global ring modulator of the 2x oversampled ring bus.
#pragma once

#include "CommunMoteur.h"

struct ParamRingMod
{
    float sampleRate = 0.0f;       // Hz (Init)
    int64_t blockLength = 0;       // samples per block (Init)
    float* carrierTable = nullptr; // the engine's coloured sine table (Init)
    int64_t tableLength = 0;       // points; the table holds one more, the wrap point
    float frequency = 0.0f;        // ring speed, Hz (code 34)
    float mix = 0.0f;              // 0 unchanged .. 1 full ring modulation (code 34)
    float attack = 0.0f;           // ms (code 34)
    float decay = 0.0f;            // ms (code 34)
    float depth = 0.0f;            // share of the sweep range at envelope level 1 (code 34)
    int64_t ringOn = 0;            // the engine's ring bus switch; not read here
};

class CRingMod
{
  public:
    static constexpr int64_t kTailleTampon = 512;
    enum Code : long
    {
        kCodeReglage = 34,
        kCodeDeclenche = 35,
        kCodeRelache = 36,
    };

    CRingMod();
    ~CRingMod();
    CRingMod(const CRingMod&) = delete;
    CRingMod& operator=(const CRingMod&) = delete;

    long Init(ParamRingMod* p);
    void ChgtFreq(float sampleRate);
    long Parametrage(ParamRingMod* p, long code);
    // Processes left and right (2n samples each, at twice the rate) in place.
    void TraitementSurech(float* left, float* right, float* unused1, float* unused2, int64_t n);
    void Traitement(const float* inL, const float* inR, float* outL, float* outR, int64_t n);
    void Traitement(const float* in, float* out, int64_t n);
    void ReInit();
    void ReStart() {}
    void Fin();

    int64_t EnvelopeEnCours() const { return mEnCours; }

  private:
    float mFs = 44100.0f;
    int64_t mBloc = kBlocDefaut;
    float* mTable = nullptr;
    int64_t mTailleTable = 0;
    float mFrequence = 0.0f;
    float mMixCible = 1.0f;
    float mAttaque = 0.0f;
    float mDecay = 0.0f;
    float mProfondeur = 0.0f;
    int64_t mEnCours = 0; // envelope running flag (codes 35, 36)
    int64_t mPhaseEnvelope = 0;
    float* mTamponSur = nullptr;
    float* mTamponSous = nullptr;
};
