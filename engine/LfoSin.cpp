// CLfoSin: tables, stepping and power read-outs of the table sine LFO.
#include "LfoSin.h"

#include "TablesMoteur.h"

// Steps a sine read from a table and turns control values into factors from 0.25 to 4 through a
// second table. Init builds or borrows the sine table, then Avance derives the phase step that
// GestionLfo adds at each call. Avance must run again after any change of frequency, sample rate,
// interval or table size. SortieLfoPuissance uses the last value GestionLfo produced, so the LFO
// has to be stepped first.
CLfoSin::CLfoSin() = default;

CLfoSin::~CLfoSin()
{
    Fin();
}

long CLfoSin::Init(ParamLfoSin* p, long /*code*/)
{
    Fin();
    // The negated test also rejects a NaN rate.
    if (p == nullptr || !(p->sampleRate > 0.0f))
        return 1;
    mFs = p->sampleRate;
    mInvFs = 1.0f / mFs;
    mIntervalle = p->interval > 0 ? p->interval : 1;
    mPas = static_cast<float>(mIntervalle) / mFs;
    if (p->table != nullptr && p->tableLength > 1)
    {
        mTable = p->table;
        mTailleTable = p->tableLength;
    }
    else
    {
        mTable = AlloueZero<float>(kTailleSinus + 1);
        if (mTable == nullptr)
        {
            Fin();
            return 1;
        }
        mTablePropre = true;
        mTailleTable = kTailleSinus;
        RemplitSinusPur(mTable, kTailleSinus);
    }
    mPuissance = AlloueZero<float>(kTaillePuissance);
    if (mPuissance == nullptr)
    {
        Fin();
        return 1;
    }
    // p[j] = 4^((2j - 8190) / 8190): p[0] = 0.25, p[4095] = 1, p[8190] = 4.
    for (int64_t j = 0; j < kTaillePuissance; ++j)
        mPuissance[j] = static_cast<float>(std::pow(4.0, (2.0 * static_cast<double>(j) - 8190.0) / 8190.0));
    mFrequence = 0.1f;
    mPhase = 0.0f;
    mDerniere = 0.0f;
    Avance();
    return 0;
}

long CLfoSin::Parametrage(ParamLfoSin* p, long code)
{
    if (p != nullptr && code == kCodeFrequence)
    {
        // Zero, negative and NaN frequencies all fall to the floor. The phase is left alone, so
        // the sine continues without a jump.
        mFrequence = p->frequency > 1e-6f ? p->frequency : 1e-6f;
        Avance();
    }
    return 0;
}

void CLfoSin::ChgtFreq(float sampleRate)
{
    if (!(sampleRate > 0.0f))
        return;
    mFs = sampleRate;
    mInvFs = 1.0f / mFs;
    mPas = static_cast<float>(mIntervalle) / mFs;
    Avance();
}

void CLfoSin::Avance()
{
    mTaille = static_cast<float>(mTailleTable);
    mTailleMoinsUn = mTaille - 1.0f;
    mDeuxTailles = 2.0f * mTaille;
    // Table entries per call: 4800 points at 48000 Hz, interval 1 and 0.1 Hz give 0.01.
    mAvance = mTaille * mPas * mFrequence;
}

float CLfoSin::LitPuissance(float u) const
{
    // Without a table the factor is a neutral 1.
    if (mPuissance == nullptr)
        return 1.0f;
    if (!(u > 0.0f))
        return mPuissance[0];
    const float t = std::trunc(u);
    int64_t i = static_cast<int64_t>(t);
    // The index stops at 8190 so that i + 1 is still the last entry, 8191.
    if (i > kTaillePuissance - 2)
        i = kTaillePuissance - 2;
    const float f = u - t;
    return mPuissance[i] + f * (mPuissance[i + 1] - mPuissance[i]);
}

float CLfoSin::SortiePuissance(float v) const
{
    // Maps -1..1 to 0..8190: v = -1 gives 0.25, 0 gives 1 and 1 gives 4.
    return LitPuissance(v * 4095.0f + 4095.0f);
}

float CLfoSin::SortieLfoPuissance(float v) const
{
    // Here v is the depth: 0.5 with the sine at its peak of 1 reads position 6142.5, a factor of
    // 2.
    return LitPuissance(v * mDerniere * 4095.0f + 4095.0f);
}

void CLfoSin::Fin()
{
    if (mTablePropre)
        Libere(mTable);
    mTable = nullptr;
    mTablePropre = false;
    mTailleTable = 0;
    // With the size at 0 the phase step becomes 0 as well.
    Avance();
    Libere(mPuissance);
}
