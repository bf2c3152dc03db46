// CExpWha: the expression stage (volume with a small floor, resonant wah) on each slot's signal.
#pragma once

#include "CommunMoteur.h"

class CExpWha
{
  public:
    enum Mode : long
    {
        kModeExpression = 0,
        kModeWha = 1,
        kModeExpressionWha = 2, // the expression, then the wah on its result
    };

    long Init(long sampleRate);
    void ChgtFreq(float sampleRate);
    void Fin() {}
    void ReStart() {}
    // One block of one slot; `v` is the control value 0..1. Input and output may be the same block.
    void Traitement(long mode, int64_t slot, const float* in, float* out, int64_t n, float v);
    // The blocks of several slots in place, exactly as one Traitement per slot in the order given.
    void TraitementLot(long mode, const int64_t* slots, float* const* blocs, int64_t nbr, int64_t n, float v);

    float GetGain() const { return mGain; }

  private:
    void Expression(const float* in, float* out, int64_t n, float v);
    void Wha(int64_t s, const float* in, float* out, int64_t n, float v);
    void CiblesWha(float v);
    void MajStable(float v);
    // The wah of slots whose coefficients no longer move: every slot's filter side by side.
    void WhaFixe(const int64_t* slots, float* const* blocs, int64_t nbr, int64_t n);

    // Peaking filter coefficients y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
    struct Coefs
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };
    struct Memoire
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };
    // WhaFixe's loop over the samples: two slots a vector, or four where the processor has AVX2.
    static void WhaDeux(const Coefs& c, Memoire* m, float* const* blocs, int64_t nbr, int64_t n);
    static void WhaQuatre(const Coefs& c, Memoire* m, float* const* blocs, int64_t nbr, int64_t n);

    float mFs = 44100.0f;
    double mCoef = 1.0; // follows targets within a few samples: 3 microseconds
    float mGain = 1.0f; // gliding expression gain
    bool mStable = false;
    Coefs mCourant;
    Coefs mCible;
    Memoire mMemoire[kNbrVoies];
};
