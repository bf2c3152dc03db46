// EQBand: one biquad section (cookbook formulas, bandwidth form) with glided parameters and a
// tiny dither; the effects bus runs one as a 10 Hz high-pass, the oscillators use them on noise.
#pragma once

#include <cstdint>

class EQBand
{
  public:
    enum Type : int32_t
    {
        kLowPass = 0,
        kHighPass = 1,
        kBandPass = 2,
        kPeaking = 4,
        kLowShelf = 5,
        kHighShelf = 6,
    };

    EQBand();

    // Back to a 1000 Hz, 0 dB peaking band (a pass-through) at sample period `periode` seconds.
    void Initialize(float periode);
    void SetType(int32_t type) { mType = type; }
    void SetGainDb(float gainDb);
    // Bandwidth in octaves, held to 0.7..4.
    void SetQ(float bandwidth);
    // Held to 10 Hz .. 20 kHz, and below half the sample rate.
    void SetFreq(float hz);
    void ReComputeCoefs(bool gainChange, bool freqChange, bool bandwidthChange);

    // Input and output may be the same buffer.
    void Process(const float* in, float* out, int64_t n);
    void Process(const float* inL, const float* inR, float* outL, float* outR, int64_t n);
    // The input times `gain`, filtered, then written to `out` or, with `add`, added into it: one
    // pass, so the scaling and the mixing run in the shadow of the recursion. `in` and `out` may
    // be the same buffer only without `add`.
    void ProcessScaled(const float* in, float gain, float* out, bool add, int64_t n);

    // Two bands at once, each as ProcessScaled without `add` (`in` and `out` may be the same
    // buffer): each recursion is a chain of dependent steps, and two side by side take the time
    // of one.
    static void ProcessScaledPaire(EQBand& a, const float* inA, float gainA, float* outA, EQBand& b,
                                   const float* inB, float gainB, float* outB, int64_t n);

    int32_t GetType() const { return mType; }
    float GetFreq() const { return mFreq; }
    float GetFreqCible() const { return mFreqCible; }
    float GetQ() const { return mQ; }
    float GetQCible() const { return mQCible; }
    float GetGainDb() const { return mGain; }

    // Highest frequency SetFreq accepts at the current sample period.
    float FreqMax() const;

  private:
    struct Chaine;
    struct Flux;
    template <int K, bool kAdd> static void Fusion(Flux* f, int64_t n);
    bool Glisse();
    template <bool kAdd> void Mono(const float* in, float gain, float* out, int64_t n);

    int32_t mType = kPeaking;
    float mGainCible = 0.0f;
    float mQCible = 0.5f;
    float mFreqCible = 1000.0f;
    float mGain = 0.0f;
    float mQ = 0.5f;
    float mFreq = 1000.0f;
    float mX1L = 0.0f, mX2L = 0.0f, mY1L = 0.0f, mY2L = 0.0f;
    float mX1R = 0.0f, mX2R = 0.0f, mY1R = 0.0f, mY2R = 0.0f;
    float mB0 = 0.0f, mB1 = 0.0f, mB2 = 0.0f, mA1 = 0.0f, mA2 = 0.0f;
    float mPeriode = 0.0f;
    int32_t mDither = 0;
    float mA = 0.0f, mW0 = 0.0f, mSin = 0.0f, mCos = 0.0f, mAlpha = 0.0f;
};
