// CRingMod: envelope, frequency sweep, carrier synthesis and the FIR re-sampling of the ring modulator.
#include "RingMod.h"

#include "TablesMoteur.h"
#include "Vecteur.h"

#include <algorithm>

namespace
{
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

// The carrier's shape tanh(0.5 sin(phi) + 0.3) without libm calls: each value is rounded to float
// where the libm version rounds it (sin to float, then 0.5 s + 0.3 in float, tanh to float), and
// the double arithmetic in between keeps it within float rounding of that version. No branch and
// no call, so the block loop vectorizes; every width makes the same bits.
constexpr float kPhaseMax = 1048576.0f; // 2^20: larger (or non-finite) phases go to libm
constexpr double kDeuxSurPi = 0x1.45f306dc9c883p-1;
constexpr double kArrondi = 0x1.8p52; // added and taken off, rounds to an integer
// pi/2 in three parts; the first two have 33 bits, so their products with a multiple below 2^20
// are exact.
constexpr double kPiSur2A = 0x1.921fb544p+0;
constexpr double kPiSur2B = 0x1.0b4611a6p-34;
constexpr double kPiSur2C = 0x1.3198a2e037073p-69;

constexpr double InvFact(int n)
{
    double f = 1.0;
    for (int i = 2; i <= n; ++i)
        f *= i;
    return 1.0 / f; // n! is exact in double up to 18
}

uint64_t Bits(double x)
{
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

double DeBits(uint64_t b)
{
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// sin of |phi| < 2^20: phi less the nearest multiple k of pi/2, then the Taylor series of sin or
// cos on [-pi/4, pi/4] (truncation below 1e-16), chosen and signed by k mod 4.
inline float SinusF(float phi)
{
    const double x = static_cast<double>(phi);
    const double t = x * kDeuxSurPi + kArrondi;
    const double k = t - kArrondi;
    const uint64_t q = Bits(t); // its low bits are k's
    const double r = ((x - k * kPiSur2A) - k * kPiSur2B) - k * kPiSur2C;
    const double r2 = r * r;
    const double s =
        r + r * r2 *
                (-InvFact(3) +
                 r2 * (InvFact(5) +
                       r2 * (-InvFact(7) +
                             r2 * (InvFact(9) + r2 * (-InvFact(11) + r2 * (InvFact(13) + r2 * -InvFact(15)))))));
    const double c =
        1.0 + r2 * (-InvFact(2) +
                    r2 * (InvFact(4) +
                          r2 * (-InvFact(6) +
                                r2 * (InvFact(8) +
                                      r2 * (-InvFact(10) +
                                            r2 * (InvFact(12) + r2 * (-InvFact(14) + r2 * InvFact(16))))))));
    const uint64_t impair = 0 - (q & 1);
    return static_cast<float>(DeBits(((Bits(c) & impair) | (Bits(s) & ~impair)) ^ ((q & 2) << 62)));
}

// tanh of |u| <= 0.8 as sinh / cosh, both series truncated below 1e-17.
inline float TanhF(float u)
{
    const double x = static_cast<double>(u);
    const double x2 = x * x;
    const double sh =
        x + x * x2 *
                (InvFact(3) +
                 x2 * (InvFact(5) +
                       x2 * (InvFact(7) +
                             x2 * (InvFact(9) +
                                   x2 * (InvFact(11) + x2 * (InvFact(13) + x2 * (InvFact(15) + x2 * InvFact(17))))))));
    const double ch =
        1.0 + x2 * (InvFact(2) +
                    x2 * (InvFact(4) +
                          x2 * (InvFact(6) +
                                x2 * (InvFact(8) +
                                      x2 * (InvFact(10) +
                                            x2 * (InvFact(12) + x2 * (InvFact(14) + x2 * InvFact(16))))))));
    return static_cast<float>(sh / ch);
}

inline float Forme(float phi)
{
    return TanhF(0.5f * SinusF(phi) + 0.3f);
}

float FormeLibm(float phi)
{
    return static_cast<float>(std::tanh(static_cast<double>(0.5f * std::sin(phi) + 0.3f)));
}

void FormesDefaut(const float* phi, float* forme, int64_t n)
{
    for (int64_t j = 0; j < n; ++j)
        forme[j] = Forme(phi[j]);
}

#if QUORX_V8_AVX2
#pragma GCC push_options
#pragma GCC target("avx2")
void FormesAvx2(const float* phi, float* forme, int64_t n)
{
    for (int64_t j = 0; j < n; ++j)
        forme[j] = Forme(phi[j]);
}
#pragma GCC pop_options
#endif

bool HorsBorne(const float* phi, int64_t n)
{
    bool hors = false;
    for (int64_t j = 0; j < n; ++j)
        hors |= !(std::fabs(phi[j]) < kPhaseMax);
    return hors;
}

// Every width's loop, then libm for the phases out of the fast range.
inline void FormesBloc(const float* phi, float* forme, int64_t n)
{
#if QUORX_V8_AVX2
    if (LargeurVecteurs() >= 8)
        FormesAvx2(phi, forme, n);
    else
#endif
        FormesDefaut(phi, forme, n);
    if (HorsBorne(phi, n))
        for (int64_t j = 0; j < n; ++j)
            if (!(std::fabs(phi[j]) < kPhaseMax))
                forme[j] = FormeLibm(phi[j]);
}

bool MemesBits(float a, float b)
{
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}
} // namespace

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

void CRingMod::Formes(const float* phi, float* forme, int64_t n)
{
    FormesBloc(phi, forme, n);
}

// m carrier values at the doubled rate before the filter. The phases and mix factors are a
// serial pass (the shapes do not feed back), then the shapes one pass over the piece.
void CRingMod::Brutes(float* x, int64_t m, float o, float cEtoile, float& c)
{
    float phi[kPiece];
    float mixes[kPiece];
    float forme[kPiece];
    int64_t j = 0;
    // The loop runs at twice the rate but steps by the base rate: the carrier is at 2h Hz, with a
    // random deviation of up to +-40 Hz at every sample. Once a step leaves the mix factor as it
    // is, it stays so for the rest of the piece.
    for (; j < m; ++j)
    {
        phi[j] = mPhi;
        mixes[j] = c;
        mPhi = mPhi + (20.0f * Bruit() + mDemiFreq) * k2PiF / mFs;
        mDemiFreq = mDemiFreq + (mFrequence * 0.5f - mDemiFreq) * 0.001f;
        const float cSuivant =
            static_cast<float>(static_cast<double>(c) + (static_cast<double>(cEtoile) - c) * 0.001 + 1e-25) -
            1e-25f;
        const bool fixe = MemesBits(cSuivant, c);
        c = cSuivant;
        if (fixe)
        {
            ++j;
            break;
        }
    }
    for (; j < m; ++j)
    {
        phi[j] = mPhi;
        mixes[j] = c;
        mPhi = mPhi + (20.0f * Bruit() + mDemiFreq) * k2PiF / mFs;
        mDemiFreq = mDemiFreq + (mFrequence * 0.5f - mDemiFreq) * 0.001f;
    }

    FormesBloc(phi, forme, m);
    for (j = 0; j < m; ++j)
        x[j] = 2.0f * mixes[j] * forme[j] + o;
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
    float x[kPiece];
    Biquad f = mFiltrePorteuse;
    for (int64_t debut = 0; debut < 2 * n; debut += kPiece)
    {
        const int64_t m = std::min<int64_t>(kPiece, 2 * n - debut);
        Brutes(x, m, o, cEtoile, c);
        float* l = left + debut;
        float* r = right + debut;
        for (int64_t j = 0; j < m; ++j)
        {
            const float y = f.Pas(x[j], false);
            l[j] *= y;
            r[j] *= y;
        }
    }
    mFiltrePorteuse = f;
    mMixPorteuse = c;
}

void CRingMod::PorteusesBrutes(float* x, int64_t n)
{
    PasControle(false);
    RamenePhase();
    if (n <= 0 || x == nullptr)
        return;
    const float o = 1.0f - mMixPorteuse;
    const float cEtoile = 0.98f * mMix;
    float c = mMixPorteuse;
    for (int64_t debut = 0; debut < 2 * n; debut += kPiece)
        Brutes(x + debut, std::min<int64_t>(kPiece, 2 * n - debut), o, cEtoile, c);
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
    float porteuse[kPiece];
    for (int64_t k = 0; k < n; ++k)
    {
        if (k % (kPiece / 2) == 0)
            Brutes(porteuse, 2 * std::min<int64_t>(kPiece / 2, n - k), o, cEtoile, c);
        const float l = inL[k]; // both inputs are read before the outputs are written
        const float r = inR[k];
        for (int sous = 0; sous < 2; ++sous)
        {
            const float y = mFiltrePorteuse.Pas(porteuse[2 * (k % (kPiece / 2)) + sous], false);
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
