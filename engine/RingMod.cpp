// CRingMod: envelope, frequency sweep, carrier synthesis and the FIR re-sampling of the ring modulator.
#include "RingMod.h"

#include "TablesMoteur.h"

#include <algorithm>

namespace
{
// The ring bus half-band section: gain on the input, feedback factors on y[n-1] and y[n-2].
constexpr float kGainBiquad = 0.34450814f;
constexpr float kA1 = 0.064064056f;
constexpr float kA2 = 0.3139685f;

constexpr float kDeuxPuissanceMoins31 = 1.0f / 2147483648.0f;
constexpr float kQMax = 1.329228e36f; // 2^120: bounds the sweep-factor search for tiny frequencies

float Fini(float v, float defaut)
{
    return std::isfinite(v) ? v : defaut;
}

// One-pole coefficient for a step of `pas` samples and a time constant of `ms` milliseconds.
float CoefPas(double pas, double ms, double echParMs)
{
    return static_cast<float>(1.0 - std::exp(-pas / (ms * echParMs)));
}
} // namespace

float CRingMod::Biquad::Pas(float entree, bool garde)
{
    const float x = kGainBiquad * entree;
    float y = x + 2.0f * x1 + x2 - kA1 * y1 - kA2 * y2;
    if (garde)
        y = AntiDenormal(y);
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

CRingMod::CRingMod() = default;

CRingMod::~CRingMod()
{
    Fin();
}

long CRingMod::Init(ParamRingMod* p)
{
    Fin();
    if (p == nullptr || !(p->sampleRate > 0.0f) || p->blockLength < 1 || p->blockLength > kBlocMax)
        return 1;
    mFs = p->sampleRate;
    mBloc = p->blockLength;
    CalculeCoefsTaux();

    mNiveau = 0.0f;
    mPhaseEnvelope = 0;
    mEnCours = 0;
    mCoefAttaque = 1.0f;
    mCoefDecay = 1.0f;
    mAttaqueMs = 0.0f;
    mDecayMs = 0.0f;
    mTempsRegles = false;
    mProfondeur = 0.0f;
    mFreqBase = 100.0f;
    mQ = 16.0f;
    mFrequence = mFreqBase;
    mMix = 1.0f;
    mMixCible = 1.0f;

    mTable = p->carrierTable;
    mTailleTable = p->tableLength;
    mPhaseTable = 0.0f;
    mPasTable = 0.0f;
    mGainMix2 = 1.0f;
    mGainDirect2 = 0.0f;
    for (int c = 0; c < 2; ++c)
    {
        mSur[c] = Biquad{};
        mSous[c] = Biquad{};
    }

    mFacteur = 2;
    mTapsParPhase = kTapsRingMod / mFacteur;
    mTamponSur = AlloueZero<float>(kTailleTampon);
    mTamponSous = AlloueZero<float>(kTailleTampon);
    if (mTamponSur == nullptr || mTamponSous == nullptr)
    {
        Fin();
        return 1;
    }
    mEcritSur = kTailleTampon / 2;
    mEcritSous = kTailleTampon / 2;
    return 0;
}

void CRingMod::CalculeCoefsTaux()
{
    mInvFs = 1.0f / mFs;
    mEchParMs = mFs * 0.001f;
    // A 3 us time constant per call: the mix is nearly there after one block.
    mCoefMix = static_cast<float>(1.0 - std::exp(-1.0 / (static_cast<double>(mFs) * 0.03 * 0.0001)));
    mCoefRelache = CoefPas(static_cast<double>(mBloc), 10.0, mEchParMs);
}

// The envelope moves once per call, that is once per block of B samples: its coefficients are
// block coefficients, so the attack time constant and the decay slope are the milliseconds set.
void CRingMod::CalculeCoefsEnveloppe()
{
    const double b = static_cast<double>(mBloc);
    mCoefAttaque = mAttaqueMs >= 0.01f ? CoefPas(b, mAttaqueMs, mEchParMs) : 1.0f;
    const float decay = mDecayMs > 0.01f ? mDecayMs : 0.01f; // also catches NaN
    mCoefDecay = CoefPas(b, decay, mEchParMs);
}

void CRingMod::ChgtFreq(float sampleRate)
{
    if (!(sampleRate > 0.0f))
        return;
    mFs = sampleRate;
    CalculeCoefsTaux();
    if (mTempsRegles)
        CalculeCoefsEnveloppe();
}

long CRingMod::Parametrage(ParamRingMod* p, long code)
{
    switch (code)
    {
    case kCodeReglage:
    {
        if (p == nullptr)
            break;
        mMixCible = Fini(p->mix, 0.0f);
        const float f = p->frequency;
        // A frequency of 0 or below has no sweep: the carrier rests at 0 Hz.
        mFreqBase = (std::isfinite(f) && f > 0.0f) ? f * 0.5f : 0.0f;
        mQ = 1.0f;
        if (mFreqBase > 0.0f)
            while (!(mQ * mFreqBase > kFrequenceMax) && mQ < kQMax)
                mQ *= 2.0f;
        mAttaqueMs = p->attack;
        mDecayMs = p->decay;
        mTempsRegles = true;
        CalculeCoefsEnveloppe();
        mProfondeur = Fini(p->depth, 0.0f);
        break;
    }
    case kCodeDeclenche:
        if (mEnCours == 0)
        {
            mEnCours = 1;
            mPhaseEnvelope = 0;
        }
        break;
    case kCodeRelache:
        mEnCours = 0;
        mPhaseEnvelope = 0;
        break;
    default:
        break;
    }
    return 0;
}

// Envelope, sweep frequency and mix, once per call.
void CRingMod::PasControle(bool decayExponentiel)
{
    if (mEnCours != 0)
    {
        bool decay = mPhaseEnvelope != 0;
        if (mPhaseEnvelope == 0)
        {
            if (mCoefAttaque != 1.0f)
            {
                mNiveau = mNiveau + (1.1f - mNiveau) * mCoefAttaque;
                if (mNiveau > 0.99f)
                    mPhaseEnvelope = 1;
            }
            else
            {
                mNiveau = 1.0f;
                mPhaseEnvelope = 1;
                decay = true;
            }
        }
        if (decay)
        {
            if (decayExponentiel)
                mNiveau = mNiveau - (mNiveau + 0.1f) * mCoefDecay;
            else
                mNiveau = mNiveau - (0.03125f * mCoefDecay + 0.00005f);
            if (mNiveau < 0.01f)
                mNiveau = 0.01f; // held there while the note is held
        }
    }
    else
    {
        mNiveau = mNiveau - mNiveau * mCoefRelache;
        if (mNiveau < 0.0001f)
            mNiveau = 0.0f;
    }

    const double f = static_cast<double>(mFreqBase) *
                     std::pow(static_cast<double>(mQ), static_cast<double>(mNiveau * mProfondeur));
    mFrequence = static_cast<float>(std::min(f, static_cast<double>(kFrequenceMax)));

    if (std::fabs(mMix - mMixCible) > 0.0001f)
        mMix = mMix - (mMix - mMixCible) * mCoefMix;
    else
        mMix = mMixCible;
    mGainMix2 = mMix * mMix;
    mGainDirect2 = (1.0f - mMix) * (1.0f - mMix);
}

void CRingMod::RamenePhase()
{
    mPhi = mPhi - k2PiF * std::trunc(mPhi / k2PiF);
}

// -1 <= value < 1 from the 32-bit linear congruential generator.
float CRingMod::Bruit()
{
    mBruit = mBruit * 196314165u + 907633515u;
    return static_cast<float>(static_cast<int32_t>(mBruit)) * kDeuxPuissanceMoins31;
}

float CRingMod::PasPorteuse(float bruit, float o, float cEtoile, float& c)
{
    const float forme = static_cast<float>(std::tanh(static_cast<double>(0.5f * std::sin(mPhi) + 0.3f)));
    const float porteuse = 2.0f * c * forme + o;
    // The loop runs at twice the rate but steps by the base rate: the carrier is at 2h Hz,
    // with a random deviation of up to +-40 Hz at every sample.
    mPhi = mPhi + (20.0f * bruit + mDemiFreq) * k2PiF / mFs;
    mDemiFreq = mDemiFreq + (mFrequence * 0.5f - mDemiFreq) * 0.001f;
    c = static_cast<float>(static_cast<double>(c) + (static_cast<double>(cEtoile) - c) * 0.001 + 1e-25) -
        1e-25f;
    return mFiltrePorteuse.Pas(porteuse, false);
}

void CRingMod::TraitementSurech(float* left, float* right, float*, float*, int64_t n)
{
    PasControle(false);
    RamenePhase();
    if (n <= 0 || left == nullptr || right == nullptr)
        return;
    const float o = 1.0f - mMixPorteuse;
    const float cEtoile = 0.98f * mMix;
    float c = mMixPorteuse;
    for (int64_t j = 0; j < 2 * n; ++j)
    {
        const float y = PasPorteuse(Bruit(), o, cEtoile, c);
        left[j] *= y;
        right[j] *= y;
    }
    mMixPorteuse = c;
}

void CRingMod::Traitement(const float* inL, const float* inR, float* outL, float* outR, int64_t n)
{
    PasControle(false);
    RamenePhase();
    if (n <= 0 || inL == nullptr || inR == nullptr || outL == nullptr || outR == nullptr)
        return;
    const float o = 1.0f - mMixPorteuse;
    const float cEtoile = 0.98f * mMix;
    float c = mMixPorteuse;
    for (int64_t k = 0; k < n; ++k)
    {
        const float l = inL[k]; // both inputs are read before the outputs are written
        const float r = inR[k];
        for (int sous = 0; sous < 2; ++sous)
        {
            const float y = PasPorteuse(Bruit(), o, cEtoile, c);
            const float gl = mSous[0].Pas(mSur[0].Pas(l, true) * y, true);
            const float gr = mSous[1].Pas(mSur[1].Pas(r, true) * y, true);
            if (sous == 0)
            {
                outL[k] = gl;
                outR[k] = gr;
            }
        }
    }
    mMixPorteuse = c;
}

void CRingMod::Traitement(const float* in, float* out, int64_t n)
{
    PasControle(true);
    if (n <= 0 || in == nullptr || out == nullptr)
        return;
    if (mTamponSur == nullptr || mTamponSous == nullptr)
    {
        if (out != in)
            std::memmove(out, in, static_cast<size_t>(n) * sizeof(float));
        return;
    }
    mPasTable = static_cast<float>(mTailleTable) * mFrequence * 0.5f / mFs;
    float deux[2];
    for (int64_t k = 0; k < n; ++k)
    {
        SurEchantillonnage2(in[k], deux);
        Multiplication(&deux[0]);
        Multiplication(&deux[1]);
        out[k] = SousEchantillonnage2(deux);
    }
}

void CRingMod::SurEchantillonnage2(float x, float* sortie)
{
    float* t = mTamponSur;
    if (t == nullptr)
    {
        sortie[0] = sortie[1] = 0.0f;
        return;
    }
    t[mEcritSur] = x;
    t[mEcritSur - kTailleTampon / 2] = x;
    if (++mEcritSur == kTailleTampon)
        mEcritSur = kTailleTampon / 2;
    const float* p = t + mEcritSur - 1; // p[-j] = x[n - j]
    double a = 0.0;
    double b = 0.0;
    for (int64_t k = 0; k < mTapsParPhase; ++k)
    {
        a += sFiltreRingMod[2 * k + 1] * p[-1 - k];
        b += sFiltreRingMod[2 * k] * p[-k];
    }
    sortie[0] = static_cast<float>(2.0 * a);
    sortie[1] = static_cast<float>(2.0 * b);
}

void CRingMod::SurEchantillonnage4(float x, float* sortie)
{
    float* t = mTamponSur;
    if (t == nullptr)
    {
        for (int64_t j = 0; j < mFacteur; ++j)
            sortie[j] = 0.0f;
        return;
    }
    t[mEcritSur] = x;
    t[mEcritSur - kTailleTampon / 2] = x;
    if (++mEcritSur == kTailleTampon)
        mEcritSur = kTailleTampon / 2;
    const float* p = t + mEcritSur - 1;
    const int64_t f = mFacteur;
    // Output j is the interpolated sample f - 1 - j places before the newest input's time.
    for (int64_t j = 0; j < f; ++j)
    {
        const int64_t phase = (j + 1) % f;
        const int64_t retard = j < f - 1 ? 1 : 0;
        double s = 0.0;
        for (int64_t k = 0; f * k + phase < kTapsRingMod; ++k)
            s += sFiltreRingMod[f * k + phase] * p[-retard - k];
        sortie[j] = static_cast<float>(static_cast<double>(f) * s);
    }
}

namespace
{
// Full 66-tap sum over the newest samples, which lie just below the write index w.
float SommeFir(const float* t, int64_t w)
{
    double s = 0.0;
    for (int64_t i = 0; i < kTapsRingMod; ++i)
        s += t[w - kTapsRingMod + i] * sFiltreRingMod[kTapsRingMod - 1 - i];
    return static_cast<float>(s);
}
} // namespace

float CRingMod::SousEchantillonnage2(const float* entree)
{
    float* t = mTamponSous;
    if (t == nullptr)
        return 0.0f;
    for (int i = 0; i < 2; ++i)
    {
        t[mEcritSous] = entree[i];
        t[mEcritSous - kTailleTampon / 2] = entree[i];
        if (++mEcritSous == kTailleTampon)
            mEcritSous = kTailleTampon / 2;
    }
    return SommeFir(t, mEcritSous);
}

float CRingMod::SousEchantillonnage4(const float* entree)
{
    float* t = mTamponSous;
    if (t == nullptr)
        return 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        t[mEcritSous] = entree[i];
        t[mEcritSous - kTailleTampon / 2] = entree[i];
        if (++mEcritSous == kTailleTampon)
            mEcritSous = kTailleTampon / 2;
    }
    return SommeFir(t, mEcritSous);
}

void CRingMod::Multiplication(float* echantillon)
{
    float porteuse = 0.0f; // no table: only the unmodulated share passes
    if (mTable != nullptr && mTailleTable > 1)
    {
        const float taille = static_cast<float>(mTailleTable);
        mPhaseTable += mPasTable;
        if (!(mPhaseTable < 2.0f * taille)) // a huge step, or a phase that is no longer finite
            mPhaseTable = std::isfinite(mPhaseTable) ? std::fmod(mPhaseTable, taille) : 0.0f;
        while (mPhaseTable > taille - 1.0f)
            mPhaseTable -= taille;
        const int64_t i = static_cast<int64_t>(mPhaseTable);
        const float f = mPhaseTable - static_cast<float>(i);
        porteuse = mTable[i] + f * (mTable[i + 1] - mTable[i]);
    }
    *echantillon = *echantillon * (porteuse * mGainMix2 + mGainDirect2);
}

void CRingMod::ReInit()
{
    if (mTamponSur != nullptr)
        std::memset(mTamponSur, 0, kTailleTampon * sizeof(float));
    if (mTamponSous != nullptr)
        std::memset(mTamponSous, 0, kTailleTampon * sizeof(float));
}

void CRingMod::Fin()
{
    Libere(mTamponSur);
    Libere(mTamponSous);
}
