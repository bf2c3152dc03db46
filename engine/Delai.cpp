// CDelai: set-up, messages and processing of the stereo delay.
#include "Delai.h"

#include <algorithm>

namespace
{
float CoefGain(float fs)
{
    return static_cast<float>(1.0 - std::exp(-1.0 / (static_cast<double>(fs) * 0.003 * 0.0001)));
}

float Fini(float v, float defaut)
{
    return std::isfinite(v) ? v : defaut;
}
} // namespace

CDelai::CDelai() = default;

CDelai::~CDelai()
{
    Fin();
}

long CDelai::Init(long sampleRate)
{
    Fin();
    if (sampleRate <= 0)
        return 1;
    mFs = static_cast<float>(sampleRate);
    mKd = CoefGain(mFs);
    if (mLigne.Init(mFs, kLongueurLigneMs) != 0)
        return 1;
    ParamGestionFifo mode;
    mode.mode = CGestionFifo::kLectureSpline;
    mLigne.Parametrage(&mode, CGestionFifo::kCodeMode);
    mTempsA = 1000.0f;
    mTempsB = 1000.0f;
    mTempsDemande = 1000.0f;
    mFondu = 1.0f;
    mFeedback = mFeedbackCible = 1.0f;
    mWet = mWetCible = 1.0f;
    mDry = mDryCible = 0.0f;
    return 0;
}

// Below 48 kHz the longest time is 5001 ms. From 48 kHz on it is what the line holds at the
// rate, less three samples: the spline also reads the two samples before its position, and
// the sample a whole line back is the newest one's mirror.
float CDelai::TempsMax() const
{
    if (mFs < 48000.0f)
        return kLongueurLigneMs;
    const int64_t utiles = std::max<int64_t>(mLigne.GetCapacite() - 3, 0);
    return static_cast<float>(utiles) * 1000.0f / mFs;
}

long CDelai::Parametrage(ParamDelaiSte* p, long code)
{
    if (p == nullptr || code != kCodeReglage)
        return 0;
    // Equal-power mix; a mix outside 0..1 would make a square root of a negative number.
    const float mix = BorneF(Fini(p->mix, 0.0f), 0.0f, 1.0f);
    mWetCible = std::sqrt(mix);
    mDryCible = std::sqrt(1.0f - mix);
    // Feedback below 1 in size keeps the loop stable.
    mFeedbackCible = BorneF(Fini(p->feedback, 0.0f), -kFeedbackMax, kFeedbackMax);

    float t = p->time;
    if (p->tempoSync != 0 && p->tempo != 0.0f)
    {
        const float division = static_cast<float>(p->division);
        t = p->division >= 0 ? 60000.0f / (p->tempo * division) : division * -60000.0f / p->tempo;
    }
    if (!(t > 0.0f)) // negative, or not a number
        t = 0.0f;
    mTempsDemande = std::min(t, TempsMax()); // a division of 0 gives infinity, held here
    return 0;
}

void CDelai::ChgtFreq(float sampleRate)
{
    if (!(sampleRate > 0.0f))
        return;
    mFs = sampleRate;
    mKd = CoefGain(mFs);
    mLigne.ChgtFreq(sampleRate);
}

void CDelai::TraitementStereo(const float* inL, const float* inR, float* outL, float* outR, int64_t n)
{
    Traitement<true>(inL, inR, outL, outR, n);
}

void CDelai::TraitementMono(const float* in, float* outL, float* outR, int64_t n)
{
    Traitement<false>(in, in, outL, outR, n);
}

// The right channel reads the same line at half the time; only the left tap feeds back. The
// spline read-out inverts, so each echo has the sign opposite to the one before. A new time
// plays one block from the B taps (b gliding from where it last stopped), then the A taps glide
// from the old time to the new one.
template <bool kStereo>
void CDelai::Traitement(const float* inL, const float* inR, float* outL, float* outR, int64_t n)
{
    if (n <= 0)
        return;
    if (!mLigne.Pret())
    {
        if (outL != inL)
            std::memmove(outL, inL, static_cast<size_t>(n) * sizeof(float));
        if (outR != inR)
            std::memmove(outR, inR, static_cast<size_t>(n) * sizeof(float));
        return;
    }
    const bool change =
        std::fabs(mFeedback - mFeedbackCible) > 0.0001f || std::fabs(mWet - mWetCible) > 0.0001f;
    if (mFondu == 1.0f)
        mTempsB = mTempsDemande;

    if (mTempsA != mTempsB)
    {
        mFondu = 0.0f;
        for (int64_t k = 0; k < n; ++k)
        {
            const float l = inL[k];
            const float r = inR[k];
            mFeedback = PasLissage(mFeedback, mFeedbackCible, mKd);
            mWet = PasLissage(mWet, mWetCible, mKd);
            mDry = PasLissage(mDry, mDryCible, mKd);
            mFondu = mFondu - (mFondu - 1.0f) * mKd;
            mLectureA = mLectureA + (mTempsA - mLectureA) * kGlisse;
            const float p1 = mLigne.SortieFifo(static_cast<float>(mLectureA));
            const float p2 = mLigne.SortieFifo(static_cast<float>(0.5 * mLectureA));
            mLectureB = mLectureB + (mTempsB - mLectureB) * kGlisse;
            const float q1 = mLigne.SortieFifo(static_cast<float>(mLectureB));
            const float q2 = mLigne.SortieFifo(static_cast<float>(0.5 * mLectureB));
            const float d = p1 * (1.0f - mFondu) + q1 * mFondu;
            if constexpr (kStereo)
                mLigne.EntreeFifo(d * mFeedback + 0.5f * (l + r) + DitherEffets(mAlea));
            else
                mLigne.EntreeFifo(d * mFeedback + l);
            outL[k] = d * mWet + l * mDry;
            outR[k] = (p2 * (1.0f - mFondu) + q2 * mFondu) * mWet + r * mDry;
        }
        if (mFondu > 0.99f)
        {
            mFondu = 1.0f;
            mTempsA = mTempsB;
        }
        return;
    }

    const bool lisse = mFondu < 1.0f || change;
    if (!lisse)
    {
        mFeedback = mFeedbackCible;
        mWet = mWetCible;
        mDry = mDryCible;
    }
    for (int64_t k = 0; k < n; ++k)
    {
        const float l = inL[k];
        const float r = inR[k];
        if (lisse)
        {
            mFeedback = PasLissage(mFeedback, mFeedbackCible, mKd);
            mWet = PasLissage(mWet, mWetCible, mKd);
            mDry = PasLissage(mDry, mDryCible, mKd);
        }
        mLectureA = mLectureA + (mTempsA - mLectureA) * kGlisse;
        const float p1 = mLigne.SortieFifo(static_cast<float>(mLectureA));
        const float p2 = mLigne.SortieFifo(static_cast<float>(0.5 * mLectureA));
        if constexpr (kStereo)
            mLigne.EntreeFifo(p1 * mFeedback + 0.5f * (l + r));
        else
            mLigne.EntreeFifo(p1 * mFeedback + l);
        outL[k] = p1 * mWet + l * mDry;
        outR[k] = p2 * mWet + r * mDry;
    }
}

void CDelai::ReInitDelai()
{
    mLigne.ReInitFifo();
}
