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

  private:
    float mFs = 44100.0f;
    ParamDelaiSte mReglage;
    CGestionFifo mLigne;
};
