// CExpWha: set-up of the expression stage; the signal passes unchanged.
#include "ExpWha.h"

long CExpWha::Init(long sampleRate)
{
    if (sampleRate <= 0)
        return 1;
    mFs = static_cast<float>(sampleRate);
    return 0;
}

void CExpWha::ChgtFreq(float sampleRate)
{
    if (sampleRate > 0.0f)
        mFs = sampleRate;
}

void CExpWha::Traitement(long mode, int64_t /*slot*/, const float* in, float* out, int64_t n, float /*v*/)
{
    if (mode < kModeExpression || mode > kModeExpressionWha || n <= 0 || in == out)
        return;
    std::memmove(out, in, static_cast<size_t>(n) * sizeof(float));
}
