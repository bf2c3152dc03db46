// CDelai: the stereo delay of the effects bus on one delay line (the right tap at half the time).
#pragma once

#include "GestionFifo.h"

struct ParamDelaiSte
{
    float time = 0.0f;     // ms
    int64_t division = 0;  // n > 0: 1/n beat; n < 0: -n beats
    float feedback = 0.0f; // 0..1
    int64_t tempoSync = 0;
    float tempo = 0.0f; // beats per minute
    float mix = 0.0f;   // 0 dry only, 1 wet only
};

class CDelai
{
  public:
    static constexpr float kLongueurLigneMs = 5001.0f;
    static constexpr float kFeedbackMax = 0.99f;
    static constexpr double kGlisse = 0.0005; // read-position glide per sample
    enum Code : long
    {
        kCodeReglage = 22,
    };

    CDelai();
    ~CDelai();
    CDelai(const CDelai&) = delete;
    CDelai& operator=(const CDelai&) = delete;

    long Init(long sampleRate);
    long Parametrage(ParamDelaiSte* p, long code);
    void ChgtFreq(float sampleRate);
    // Inputs and outputs may be the same buffers (the engine passes the effects bus as both).
    void TraitementStereo(const float* inL, const float* inR, float* outL, float* outR, int64_t n);
    void TraitementMono(const float* in, float* outL, float* outR, int64_t n);
    void ReInitDelai();
    void ReStart() {}
    long AllocationFifo() { return mLigne.AllocationFifo(); }
    void LiberationFifo() { mLigne.LiberationFifo(); }
    void Fin() { mLigne.Fin(); }

    float GetTempsDemande() const { return mTempsDemande; }
    float GetTempsMax() const { return TempsMax(); }
    float GetFeedbackCible() const { return mFeedbackCible; }

  private:
    template <bool kStereo>
    void Traitement(const float* inL, const float* inR, float* outL, float* outR, int64_t n);
    float TempsMax() const;

    float mFs = 44100.0f;
    float mKd = 1.0f; // gain and crossfade coefficient, 3 ns: exactly 1 at the usual rates
    CGestionFifo mLigne;
    float mFeedback = 1.0f;
    float mFeedbackCible = 1.0f;
    float mWet = 1.0f;
    float mWetCible = 1.0f;
    float mDry = 0.0f;
    float mDryCible = 0.0f;
    // Times A and B in ms, and their glided read positions. The glides run in double: in single
    // precision a step of 0.0005 of the distance stops one rounding step short, up to a
    // millisecond before a time of several seconds.
    float mTempsA = 1000.0f;
    double mLectureA = 0.0;
    float mTempsB = 1000.0f;
    double mLectureB = 0.0;
    float mTempsDemande = 1000.0f;
    float mFondu = 1.0f; // crossfade position x
    uint32_t mAlea = 1;  // dither generator
};
