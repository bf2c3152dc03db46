// CLfoSin: a table sine LFO stepped once per call, with a 4^v power table; drives the chorus.
#pragma once

#include "CommunMoteur.h"

struct ParamLfoSin
{
    float frequency = 0.0f;  // Hz (code 113)
    float sampleRate = 0.0f; // Hz (Init)
    int64_t interval = 0;    // samples between two calls of GestionLfo
    int64_t tableLength = 0; // points; the table holds one more, the wrap point
    float* table = nullptr;  // none: the LFO builds its own sine
};

class CLfoSin
{
  public:
    static constexpr int64_t kTaillePuissance = 8192;
    enum Code : long
    {
        kCodeFrequence = 113,
    };

    CLfoSin();
    ~CLfoSin();
    CLfoSin(const CLfoSin&) = delete;
    CLfoSin& operator=(const CLfoSin&) = delete;

    long Init(ParamLfoSin* p, long code);
    long Parametrage(ParamLfoSin* p, long code);
    void ChgtFreq(float sampleRate);
    // Stepped once per sample by the chorus: inline, with the step worked out when it changes.
    float GestionLfo()
    {
        if (mTable == nullptr)
            return 0.0f;
        mPhase += mAvance;
        if (!(mPhase < mDeuxTailles)) // also catches a phase that is no longer finite
            mPhase = std::isfinite(mPhase) ? std::fmod(mPhase, mTaille) : 0.0f;
        while (mPhase > mTailleMoinsUn)
            mPhase -= mTaille;
        // A phase just below 0 reads entries 0 and 1 with a negative fraction.
        const int64_t i = static_cast<int64_t>(mPhase);
        const float f = mPhase - static_cast<float>(i);
        mDerniere = mTable[i] + f * (mTable[i + 1] - mTable[i]);
        return mDerniere;
    }
    float SortiePuissance(float v) const;
    float SortieLfoPuissance(float v) const;
    void Fin();

    float GetFrequence() const { return mFrequence; }

  private:
    float LitPuissance(float u) const;
    // The phase step (table size x interval / rate x frequency) and the table's bounds as floats.
    void Avance();

    float mFs = 44100.0f;
    float mInvFs = 1.0f / 44100.0f;
    int64_t mIntervalle = 1;
    float mPas = 1.0f / 44100.0f;
    float mFrequence = 0.1f;
    float mPhase = 0.0f;
    float mDerniere = 0.0f;
    float* mTable = nullptr;
    int64_t mTailleTable = 0;
    bool mTablePropre = false;
    float mTaille = 0.0f;
    float mTailleMoinsUn = -1.0f;
    float mDeuxTailles = 0.0f;
    float mAvance = 0.0f;
    float* mPuissance = nullptr;
};
