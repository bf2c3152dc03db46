// CChorus: set-up, messages and processing of the chorus.
#include "Chorus.h"

#include <algorithm>

// Turns a mono or stereo signal into a stereo chorus: a band-pass feeds a first modulated delay
// line, whose tap feeds a second, and both taps are mixed with the direct signal. Init must
// succeed before there is an effect; until both lines are ready the processing calls pass their
// input through. Parametrage only sets targets and LFO speeds, and the depth glides to its target
// while audio runs. Both processing calls work in short pieces and share the lines, LFOs, depth
// and filter memories, so each piece continues where the last one stopped.
CChorus::CChorus() = default;

CChorus::~CChorus()
{
    Fin();
}

long CChorus::Init(ParamChorus* p)
{
    // Released before the record is checked, so a refused record leaves the chorus shut down
    // rather than running on its old set-up.
    Fin();
    if (p == nullptr || !(p->sampleRate > 0.0f))
        return 1;
    mFs = p->sampleRate;
    mInvFs = 1.0f / mFs;
    mCoefProfondeur = CoefLissage(200.0, mFs);
    ParamGestionFifo mode;
    mode.mode = CGestionFifo::kLectureSpline;
    if (mLigne1.Init(mFs, kLongueurLigneMs) != 0 || mLigne2.Init(mFs, kLongueurLigneMs) != 0)
    {
        Fin();
        return 1;
    }
    mLigne1.Parametrage(&mode, CGestionFifo::kCodeMode);
    mLigne2.Parametrage(&mode, CGestionFifo::kCodeMode);
    mParamLfo = ParamLfoSin{};
    mParamLfo.sampleRate = mFs;
    mParamLfo.interval = 1;
    mParamLfo.table = p->table;
    mParamLfo.tableLength = p->tableLength;
    if (mLfo1.Init(&mParamLfo, 0) != 0 || mLfo2.Init(&mParamLfo, 0) != 0)
    {
        Fin();
        return 1;
    }
    mType = 0;
    // The depth starts at 0.5 and glides to 1.0 until a code 25 message sets another target.
    mProfondeur = 0.5f;
    mProfondeurCible = 1.0f;
    mParamLfo.frequency = 0.015f;
    mLfo1.Parametrage(&mParamLfo, CLfoSin::kCodeFrequence);
    mLfo2.Parametrage(&mParamLfo, CLfoSin::kCodeFrequence);
    mX1 = mX2 = mY1 = mY2 = 0.0f;
    CalculePasseBande();
    return 0;
}

// Bilinear transform, without pre-warping, of a band-pass at 1 kHz with a 2 kHz bandwidth.
void CChorus::CalculePasseBande()
{
    // Half a sample period. At 44100 Hz beta * c is about 0.1425 and d about 1.1476, so mB0 is
    // about 0.124; mB2 is its opposite and mB1 is 0, which blocks DC.
    const float c = 0.5f / mFs;
    const float beta = 12566.371f;    // 2 pi 2000
    const float omega2 = 39478420.0f; // (2 pi 1000)^2
    const float d = 1.0f + beta * c + omega2 * c * c;
    mB0 = beta * c / d;
    mB1 = 0.0f;
    mB2 = -beta * c / d;
    mA1 = 2.0f * (omega2 * c * c - 1.0f) / d;
    mA2 = (1.0f - beta * c + omega2 * c * c) / d;
}

long CChorus::Parametrage(ParamChorus* p, long code)
{
    // An unknown code or a null record is ignored and still returns 0.
    if (p == nullptr || code != kCodeReglage)
        return 0;
    mType = p->type;
    // A NaN depth would stay in the recursive glide for good, so a non-finite one becomes 0.
    const float depth = std::isfinite(p->depth) ? p->depth : 0.0f;
    float vitesse;
    if (mType != 0)
    {
        vitesse = 0.1f * p->rate;
        mProfondeurCible = depth;
    }
    else
    {
        // Type 0 with rate 1 and depth 1 gives 3 Hz for the first LFO, 0.33 Hz for the second and
        // a depth target of 0.85.
        vitesse = 2.0f + p->rate;
        mProfondeurCible = 0.85f * depth;
    }
    if (mProfondeurCible > 1.0f)
        mProfondeurCible = 1.0f;
    mParamLfo.frequency = vitesse;
    mLfo1.Parametrage(&mParamLfo, CLfoSin::kCodeFrequence);
    mParamLfo.frequency = 0.11f * vitesse;
    mLfo2.Parametrage(&mParamLfo, CLfoSin::kCodeFrequence);
    return 0;
}

void CChorus::ChgtFreq(float sampleRate)
{
    if (!(sampleRate > 0.0f))
        return;
    mFs = sampleRate;
    mInvFs = 1.0f / mFs;
    mCoefProfondeur = CoefLissage(200.0, mFs);
    mLigne1.ChgtFreq(sampleRate);
    mLigne2.ChgtFreq(sampleRate);
    mLfo1.ChgtFreq(sampleRate);
    mLfo2.ChgtFreq(sampleRate);
    CalculePasseBande();
}

float CChorus::Filtre::Pas(float x)
{
    // The output is computed before the memories shift; the guard stops the feedback from decaying
    // into denormals during silence.
    const float y = AntiDenormal(b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2);
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

// The band-pass in a local copy while a piece runs: the line's float stores could otherwise
// alias the members, which would be reloaded and stored at every sample.
CChorus::Filtre CChorus::EtatFiltre() const
{
    return {mB0, mB1, mB2, mA1, mA2, mX1, mX2, mY1, mY2};
}

void CChorus::GardeFiltre(const Filtre& f)
{
    // Only the memories go back, since Pas leaves the coefficients alone.
    mX1 = f.x1;
    mX2 = f.x2;
    mY1 = f.y1;
    mY2 = f.y2;
}

// Depth glide and both LFOs for a piece: they do not depend on the signal.
void CChorus::Lfos(float* l1, float* l2, int64_t m)
{
    // Advances the depth and both LFOs by m samples, so it must run exactly once per piece.
    float profondeur = mProfondeur;
    for (int64_t k = 0; k < m; ++k)
    {
        profondeur = PasLissage(profondeur, mProfondeurCible, mCoefProfondeur);
        l1[k] = mLfo1.GestionLfo() * profondeur;
        l2[k] = mLfo2.GestionLfo() * profondeur;
    }
    mProfondeur = profondeur;
}

void CChorus::TraitementReplace(const float* inL, const float* inR, float* outL, float* outR, int64_t n)
{
    if (n <= 0)
        return;
    if (!Pret())
    {
        if (outL != inL)
            std::memmove(outL, inL, static_cast<size_t>(n) * sizeof(float));
        if (outR != inR)
            std::memmove(outR, inR, static_cast<size_t>(n) * sizeof(float));
        return;
    }
    for (int64_t debut = 0; debut < n; debut += kPiece)
    {
        // The last piece may be shorter: n = 150 runs as 64, 64 and 22.
        const int64_t m = std::min<int64_t>(kPiece, n - debut);
        float l1[kPiece];
        float l2[kPiece];
        Lfos(l1, l2, m);
        // The input pair is read before the output pair is written (they may be the same).
        const float* gauche = inL + debut;
        const float* droite = inR + debut;
        float* sortieG = outL + debut;
        float* sortieD = outR + debut;
        Filtre f = EtatFiltre();
        uint32_t alea = mAlea;
        for (int64_t k = 0; k < m; ++k)
        {
            const float s = l1[k] - l2[k] + 2.0f; // about 0..4
            const float x = 0.5f * (gauche[k] + droite[k]) + DitherEffets(alea);
            mLigne1.EntreeFifo(f.Pas(x));
            // Line 1 about 3.17..7.43 ms back, line 2 (fed by line 1's tap) about 1.685..4.715 ms.
            const float t1 = mLigne1.SortieFifo(1.065f * s + 3.17f);
            const float t2 = mLigne2.SortieFifo(1.685f + 0.7575f * s);
            mLigne2.EntreeFifo(t1);
            // The LFO gains are opposite on the two sides: with l2 at 0.5, t1 is weighted 1.4 left
            // and 0.6 right. They cancel in the left plus right sum.
            sortieG[k] = (0.8f * l2[k] + 1.0f) * t1 + (0.8f * l1[k] + 1.0f) * t2 + 0.6f * x;
            sortieD[k] = (1.0f - 0.8f * l2[k]) * t1 + (1.0f - 0.8f * l1[k]) * t2 + 0.6f * x;
        }
        mAlea = alea;
        GardeFiltre(f);
    }
}

void CChorus::Traitement(const float* in, float* outL, float* outR, int64_t n)
{
    if (n <= 0)
        return;
    if (!Pret())
    {
        if (outL != in)
            std::memmove(outL, in, static_cast<size_t>(n) * sizeof(float));
        if (outR != in)
            std::memmove(outR, in, static_cast<size_t>(n) * sizeof(float));
        return;
    }
    for (int64_t debut = 0; debut < n; debut += kPiece)
    {
        const int64_t m = std::min<int64_t>(kPiece, n - debut);
        float l1[kPiece];
        float l2[kPiece];
        Lfos(l1, l2, m);
        const float* entree = in + debut;
        float* sortieG = outL + debut;
        float* sortieD = outR + debut;
        Filtre f = EtatFiltre();
        for (int64_t k = 0; k < m; ++k)
        {
            const float s = l1[k] - 0.5f * l2[k] + 1.5f;
            // Copied before either output is written, so the input may share a buffer with one of
            // them.
            const float x = entree[k];
            mLigne1.EntreeFifo(f.Pas(x));
            // The spline read-out inverts; these taps are turned back upright.
            const float t1 = -mLigne1.SortieFifo(0.52f * s + 2.52f);
            const float t2 = -mLigne2.SortieFifo(1.685f + 1.01f * s);
            mLigne2.EntreeFifo(t1);
            sortieG[k] = (0.8f * l2[k] + 1.0f) * t1 + (0.8f * l1[k] + 1.0f) * t2 + 0.8f * x;
            sortieD[k] = (1.0f - 0.8f * l2[k]) * t1 + (1.0f - 0.8f * l1[k]) * t2 + 0.8f * x;
        }
        GardeFiltre(f);
    }
}

long CChorus::AllocationFifo()
{
    return (mLigne1.AllocationFifo() != 0 || mLigne2.AllocationFifo() != 0) ? 1 : 0;
}

void CChorus::LiberationFifo()
{
    mLigne1.LiberationFifo();
    mLigne2.LiberationFifo();
}

void CChorus::Fin()
{
    // Reached from Init, its failure paths and the destructor, so it has to work on a chorus that
    // is partly set up or already released.
    LiberationFifo();
    mLfo1.Fin();
    mLfo2.Fin();
}
