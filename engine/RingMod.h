// CRingMod: the global ring modulator of the 2x oversampled ring bus.
#pragma once

#include "CommunMoteur.h"
#include "RingModFiltre.h"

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
    static constexpr float kFrequenceMax = 12000.0f; // top of the sweep, Hz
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
    struct Biquad // the ring bus half-band section, 0.34450814 (1 + 2 z^-1 + z^-2) / (...)
    {
        static constexpr float kGain = 0.34450814f; // on the input
        static constexpr float kA1 = 0.064064056f;  // on y[n-1]
        static constexpr float kA2 = 0.3139685f;    // on y[n-2]
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
        // One output; `garde` adds the denormal guard on the recursive output.
        float Pas(float entree, bool garde)
        {
            const float x = kGain * entree;
            float y = x + 2.0f * x1 + x2 - kA1 * y1 - kA2 * y2;
            if (garde)
                y = AntiDenormal(y);
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    // Multiplies left and right (2n samples each, at twice the rate) in place by the carrier.
    void TraitementSurech(float* left, float* right, float* unused1, float* unused2, int64_t n);
    // The same call's carrier before its filter (2n values), for a caller that runs the filter
    // (FiltrePorteuse) in its own loop over the doubled rate.
    void PorteusesBrutes(float* x, int64_t n);
    Biquad& FiltrePorteuse() { return mFiltrePorteuse; }
    // The carrier's shape tanh(0.5 sin(phi) + 0.3) of n phases, as the carrier computes it.
    static void Formes(const float* phi, float* forme, int64_t n);
    // Base-rate variants that re-sample by themselves (the engine does not use them).
    void Traitement(const float* inL, const float* inR, float* outL, float* outR, int64_t n);
    void Traitement(const float* in, float* out, int64_t n);
    void ReInit();
    void ReStart() {}
    void Fin();

    // FIR re-sampling on the two 512-float buffers.
    void SurEchantillonnage2(float x, float* sortie);
    void SurEchantillonnage4(float x, float* sortie);
    float SousEchantillonnage2(const float* entree);
    float SousEchantillonnage4(const float* entree);
    void Multiplication(float* echantillon);

    int64_t EnvelopeEnCours() const { return mEnCours; }
    float GetNiveau() const { return mNiveau; }
    float GetFrequence() const { return mFrequence; }
    float GetFrequenceBase() const { return mFreqBase; }
    float GetFacteurBalayage() const { return mQ; }
    float GetMix() const { return mMix; }

  private:
    void CalculeCoefsTaux();
    void CalculeCoefsEnveloppe();
    void PasControle(bool decayExponentiel);
    float Bruit();
    static constexpr int64_t kPiece = 128; // doubled-rate samples per pass of Brutes
    // m carrier values at the doubled rate before the filter; c* is the carrier mix target.
    void Brutes(float* x, int64_t m, float o, float cEtoile, float& c);
    void RamenePhase();

    float mFs = 44100.0f;
    float mInvFs = 1.0f / 44100.0f;
    float mEchParMs = 44.1f;
    int64_t mBloc = kBlocDefaut;
    float mCoefMix = 1.0f;
    float mCoefRelache = 1.0f;

    // Envelope, stepped once per call.
    float mNiveau = 0.0f;
    int64_t mPhaseEnvelope = 0; // 0 attack, 1 decay
    int64_t mEnCours = 0;       // running flag (codes 35, 36)
    float mCoefAttaque = 1.0f;
    float mCoefDecay = 1.0f;
    float mAttaqueMs = 0.0f;
    float mDecayMs = 0.0f;
    bool mTempsRegles = false; // code 34 seen: the coefficients follow rate changes
    float mProfondeur = 0.0f;
    float mFreqBase = 100.0f;
    float mQ = 16.0f;
    float mFrequence = 100.0f; // F of the last call, Hz
    float mMix = 1.0f;
    float mMixCible = 1.0f;

    // Carrier: none of this is reset by Init or by a message.
    float mPhi = 0.0f;
    float mDemiFreq = 440.0f;
    float mMixPorteuse = 1.0f;
    uint32_t mBruit = 0;
    Biquad mFiltrePorteuse;

    // One-channel base-rate operation.
    float* mTable = nullptr;
    int64_t mTailleTable = 0;
    float mPhaseTable = 0.0f;
    float mPasTable = 0.0f;    // table points per doubled-rate sample
    float mGainMix2 = 1.0f;    // m^2
    float mGainDirect2 = 0.0f; // (1 - m)^2

    // Stereo base-rate operation: up-samplers and down filters per channel.
    Biquad mSur[2];
    Biquad mSous[2];

    // FIR re-sampling buffers, each sample written at the write index and 256 places lower.
    int64_t mFacteur = 2;
    int64_t mTapsParPhase = kTapsRingMod / 2;
    float* mTamponSur = nullptr;
    float* mTamponSous = nullptr;
    int64_t mEcritSur = kTailleTampon / 2;
    int64_t mEcritSous = kTailleTampon / 2;
};
