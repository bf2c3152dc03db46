// CChorus: the stereo chorus of the effects bus, two delay lines in series modulated by two LFOs.
#pragma once

#include "GestionFifo.h"
#include "LfoSin.h"

struct ParamChorus
{
    float sampleRate = 0.0f;  // Hz (Init)
    int64_t blockLength = 0;  // samples per block (Init)
    int64_t type = 0;         // code 25: 0 or non-zero
    float rate = 0.0f;        // code 25: chorus speed, Hz
    float depth = 0.0f;       // code 25: 0..1
    float spareValue = 0.0f;  // code 25: no output depends on it
    int64_t tableLength = 0;  // Init: points of the sine table
    float* table = nullptr;   // Init: the coloured sine table
    int64_t chorusActive = 0; // the engine's switch; not read here
};

class CChorus
{
  public:
    static constexpr float kLongueurLigneMs = 1000.0f;
    enum Code : long
    {
        kCodeReglage = 25,
    };

    CChorus();
    ~CChorus();
    CChorus(const CChorus&) = delete;
    CChorus& operator=(const CChorus&) = delete;

    long Init(ParamChorus* p);
    long Parametrage(ParamChorus* p, long code);
    void ChgtFreq(float sampleRate);
    // Inputs and outputs may be the same buffers (the engine passes the effects bus as both).
    void TraitementReplace(const float* inL, const float* inR, float* outL, float* outR, int64_t n);
    void Traitement(const float* in, float* outL, float* outR, int64_t n);
    void ReStart() {}
    long AllocationFifo();
    void LiberationFifo();
    void Fin();

    int64_t GetType() const { return mType; }
    float GetProfondeur() const { return mProfondeur; }
    float GetProfondeurCible() const { return mProfondeurCible; }
    float GetVitesseLfo(int i) const { return i == 0 ? mLfo1.GetFrequence() : mLfo2.GetFrequence(); }

  private:
    static constexpr int64_t kPiece = 64; // samples per pass of the processing loops
    struct Filtre
    {
        float b0, b1, b2, a1, a2;
        float x1, x2, y1, y2;
        float Pas(float x);
    };

    void CalculePasseBande();
    bool Pret() const { return mLigne1.Pret() && mLigne2.Pret(); }
    Filtre EtatFiltre() const;
    void GardeFiltre(const Filtre& f);
    void Lfos(float* l1, float* l2, int64_t m);

    float mFs = 44100.0f;
    float mInvFs = 1.0f / 44100.0f;
    float mCoefProfondeur = 0.0f; // 200 ms time constant per sample
    int64_t mType = 0;
    float mProfondeur = 0.5f;
    float mProfondeurCible = 1.0f;
    CLfoSin mLfo1;
    CLfoSin mLfo2;
    ParamLfoSin mParamLfo;
    CGestionFifo mLigne1;
    CGestionFifo mLigne2;
    // Input band-pass, 1 kHz centre and 2 kHz bandwidth.
    float mB0 = 0.0f, mB1 = 0.0f, mB2 = 0.0f, mA1 = 0.0f, mA2 = 0.0f;
    float mX1 = 0.0f, mX2 = 0.0f, mY1 = 0.0f, mY2 = 0.0f;
    uint32_t mAlea = 1; // dither generator
};
