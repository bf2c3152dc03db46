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
        kModeExpressionWha = 2,
    };

    long Init(long sampleRate);
    void ChgtFreq(float sampleRate);
    void Fin() {}
    void ReStart() {}
    // Input and output may be the same block.
    void Traitement(long mode, int64_t slot, const float* in, float* out, int64_t n, float v);

  private:
    float mFs = 44100.0f;
};
