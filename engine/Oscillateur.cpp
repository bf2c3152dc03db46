// COscillateur: set-up, life cycle, messages, bindings and outputs of the oscillator bank, and how
// a slot's frequency and width follow its messages and modulation inputs.
#include "Oscillateur.h"

#include "TablesMoteur.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kFreqMin = 0.001f; // Hz
constexpr float kFreqMax = 20000.0f;
constexpr int64_t kTailleFifo = 256;
constexpr int64_t kGrandeTailleFifo = 512;

bool PuissanceDeDeux(int64_t n)
{
    return n >= 4 && (n & (n - 1)) == 0;
}

float Fini(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}
} // namespace

COscillateur::COscillateur() = default;

COscillateur::~COscillateur()
{
    Fin();
}

void COscillateur::CalculDiscontinuite()
{
    mEchelons = &EchelonsPourFrequence(mFs);
    mOs = mEchelons->os;
    mLongueur = mEchelons->longueur & ~int64_t(1);
    mTaps = mLongueur / mOs;
    mCentre = mLongueur / 2;
    mQ = mTaps / 4;
    mFsOs = mFs * static_cast<float>(mOs);
    mInvFsOs = 1.0f / mFsOs;
}

// Everything derived from the sample rate.
void COscillateur::ReglageFrequence(float fs)
{
    mFs = fs;
    mFsMs = fs / 1000.0f;
    mInvFs = 1.0f / fs;
    mMoins16SurFs = -16.0f / fs;
    CalculDiscontinuite();
    mCoef50 = CoefLissage(50.0, fs);
    mCoef04 = CoefLissage(0.4, fs);
    for (int64_t i = 0; i < kBlocMax; ++i)
        mGlisse[i] = static_cast<float>(std::pow(1.0 - static_cast<double>(mCoef04), static_cast<double>(i)));
    mInvLnGlisse = 1.0 / std::log1p(-static_cast<double>(mCoef04));
    mFuite = static_cast<float>(std::pow(10.0, 4.0 * static_cast<double>(mMoins16SurFs)));
    mUnMoinsFuite = 1.0f - mFuite;
    mFiltreBruit.Initialize(mInvFs);
    mFiltreBruit.SetType(EQBand::kLowPass);
    mFiltreBruit.SetFreq(9000.0f);
    mFiltreBruit.SetQ(0.5f);
    mLecture = 0;
}

long COscillateur::Init(ParamOscillateur* p, long sampleRate, long numero)
{
    Fin();
    if (sampleRate <= 0)
        return 1;
    mNumero = numero;
    ReglageFrequence(static_cast<float>(sampleRate));

    mBloc = kBlocDefaut;
    mGarde = mQ + 1;
    mNbrVoies = p != nullptr ? Borne(p->slotCount, 0, kNbrVoies) : kNbrVoies;

    // Shared tables are taken as lent; a table the bank cannot index safely is replaced by its own.
    if (p != nullptr && p->pitchRatioTable != nullptr && p->pitchRatioTableLength >= 3)
    {
        mRatio = p->pitchRatioTable;
        mTailleRatio = p->pitchRatioTableLength;
        mRatioPropre = false;
    }
    else
    {
        mRatio = AlloueZero<float>(kTailleTableRatio);
        mTailleRatio = kTailleTableRatio;
        mRatioPropre = true;
        if (mRatio == nullptr)
        {
            Fin();
            return 1;
        }
        RemplitTableRatio(mRatio);
    }
    mCentreRatio = mTailleRatio / 2;
    if (p != nullptr && p->sineTable != nullptr && PuissanceDeDeux(p->sineTableSize))
    {
        mSinus = p->sineTable;
        mTailleSinus = p->sineTableSize;
        mSinusPropre = false;
    }
    else
    {
        mSinus = AlloueZero<float>(kTailleSinus + 1);
        mTailleSinus = kTailleSinus;
        mSinusPropre = true;
        if (mSinus == nullptr)
        {
            Fin();
            return 1;
        }
        RemplitSinusPur(mSinus, kTailleSinus);
    }
    mMasqueSinus = mTailleSinus - 1;

    if (!mPrincipale.Alloue(mGarde, mBloc, 0, kElementFloat) ||
        !mSinusSortie.Alloue(mGarde, mBloc, 0, kElementFloat) ||
        !mSynchro.Alloue(mGarde, mBloc, 0, kElementSynchro, kSynchroMuette))
    {
        Fin();
        return 1;
    }

    // Ring geometry: generation runs 2B (plus the taps when they exceed B) ahead of the read position.
    mAvance = 2 * mBloc + (mTaps > mBloc ? mTaps : 0);
    mTailleFifo = mAvance + mBloc > kTailleFifo ? kGrandeTailleFifo : kTailleFifo;
    mMasque = mTailleFifo - 1;
    const int64_t n = mTailleFifo;
    mMemFloat = AlloueZero<float>(kNbrVoies * 5 * n);
    mMemEntier = AlloueZero<int64_t>(kNbrVoies * 4 * n); // sync ring, then the history (3 per place)
    if (mMemFloat == nullptr || mMemEntier == nullptr)
    {
        Fin();
        return 1;
    }
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        Voie& v = mVoie[s];
        v = Voie{};
        float* f = mMemFloat + s * 5 * n;
        v.fifoScie = f;
        v.fifoCarre = f + n;
        v.fifoIntegr = f + 2 * n;
        v.fifoTriangle = f + 3 * n;
        v.fifoSinus = f + 4 * n;
        int64_t* e = mMemEntier + s * 4 * n;
        v.fifoSynchro = e;
        v.hist = reinterpret_cast<Historique*>(e + n);
        v.inPitch.Vide();
        v.inLargeurs.Vide();
        v.inBruit.Vide();
        ReInitVoie(s);
        v.etat = kEtatMuet;
        v.largeurUtilisee = 0.1f;
        CalculParametres(v);
        v.sinusPas = static_cast<float>(mTailleSinus) / 4.0f;
        v.fPeriode = 0.0f; // sinusPas no longer follows f
    }

    mFmAmount = mFmDepthAmount = 0.0f;
    mBendRange = 24.0f;
    mXs = 0.1 * static_cast<double>(numero);
    if (!(mXs > 0.0 && mXs < 1.0))
        mXs = 0.1; // the logistic map only stays in (0, 1) from inside it
    mK = 0.01 * static_cast<double>(numero);
    mLcg = 0;
    mActif = mUtilise = mNbrUsers = 0;
    return 0;
}

void COscillateur::ChgtFreq(float sampleRate)
{
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate))
        return;
    ReglageFrequence(sampleRate);
    // The rings hold steps drawn with the previous tables and positions relative to the old read
    // position, which has just returned to 0: every slot starts afresh.
    if (mMemFloat != nullptr)
        for (int64_t s = 0; s < kNbrVoies; ++s)
            ReInitVoie(s);
}

void COscillateur::Fin()
{
    mPrincipale.Libere();
    mSinusSortie.Libere();
    mSynchro.Libere();
    Libere(mMemFloat);
    Libere(mMemEntier);
    for (Voie& v : mVoie)
    {
        v.fifoScie = v.fifoCarre = v.fifoIntegr = v.fifoTriangle = v.fifoSinus = nullptr;
        v.fifoSynchro = nullptr;
        v.hist = nullptr;
        v.users[0] = v.users[1] = v.users[2] = 0;
    }
    if (mSinusPropre)
        Libere(mSinus);
    mSinus = nullptr;
    mSinusPropre = false;
    mTailleSinus = 0;
    if (mRatioPropre)
        Libere(mRatio);
    mRatio = nullptr;
    mRatioPropre = false;
    mTailleRatio = 0;
    mActif = mUtilise = mNbrUsers = 0;
}

void COscillateur::ReStart()
{
    mLcg = 0;
}

long COscillateur::Parametrage(ParamOscillateur* p, long code)
{
    if (p == nullptr)
        return 0;
    Voie& v = mVoie[BorneVoie(p->slot)];
    switch (code)
    {
    case kCodeEtat:
        v.etat = p->slotState;
        if (p->slotState == kEtatSonne)
        {
            v.freqBase = p->frequency;
            v.largeurBase = p->pulseWidth;
            v.modeSynchro = p->syncMode;
        }
        break;
    case kCodeProfondeurPwm:
        v.profondeurPwm = p->pwmDepth;
        break;
    case kCodeFm:
        mFmAmount = p->fmAmount;
        mFmDepthAmount = p->fmDepthAmount;
        break;
    case kCodeFormes:
    {
        const float triangle = p->triangleOn != 0 ? 1.0f : 0.0f;
        if (triangle != 0.0f && v.cibleTriangle != triangle)
            v.resetDemande = true;
        v.cibleCarre = p->squareOn != 0 ? 1.0f : 0.0f;
        v.cibleScie = p->sawOn != 0 ? 1.0f : 0.0f;
        v.cibleTriangle = triangle;
        if (v.etat != kEtatSonne)
        {
            v.niveauCarre = v.cibleCarre;
            v.niveauScie = v.cibleScie;
            v.niveauTriangle = v.cibleTriangle;
        }
        break;
    }
    case kCodeNbrVoies:
        mNbrVoies = Borne(p->slotCount, 0, kNbrVoies);
        break;
    case kCodeBruit:
        v.niveauBruit = Fini(p->noiseLevel);
        break;
    case kCodeBend:
        mBendRange = p->bendRange;
        break;
    default: // codes 4 and 6 are accepted and ignored, like any unknown code
        break;
    }
    return 0;
}

void COscillateur::ReInitVoie(int64_t slot)
{
    const int64_t s = BorneVoie(slot);
    Voie& v = mVoie[s];
    if (v.fifoScie != nullptr)
    {
        EffaceFifos(v);
        for (int64_t i = 0; i < mTailleFifo; ++i)
        {
            v.hist[i].invF = 1.0f;
            v.hist[i].largeur = 0.5f;
        }
    }
    mPrincipale.Efface(s);
    mSinusSortie.Efface(s);
    mSynchro.Efface(s);
    v.f = 10.0f;
    v.invF = 0.1f;
    v.largeurUtilisee = 0.0f;
    v.retard = 0;
    v.largeurChangee = v.freqChangee = false;
    v.etatSynchro = kSynchroRepos;
    v.sinusPhase = 0.0;
    v.z = 0.0f;
    v.acc = 0.0;
    v.decompte = 0;
    v.marqueur = -1;
    v.resetDemande = true;
    v.blocsSansEcriture = 3;
    v.scieAvant = v.carreAvant = v.integrAvant = v.sinusAvant = false;
    CalculParametres(v);
    mSynchro.desc[s].frequency = 10.0f;
    mSynchro.desc[s].inverse = 0.1f;
}

// Rings back to rest: zeros, and "no oscillation" in the sync ring.
void COscillateur::EffaceFifos(Voie& v)
{
    if (v.fifoScie == nullptr)
        return;
    for (int64_t i = 0; i < mTailleFifo; ++i)
    {
        v.fifoScie[i] = v.fifoCarre[i] = v.fifoIntegr[i] = v.fifoTriangle[i] = v.fifoSinus[i] = 0.0f;
        v.fifoSynchro[i] = kSynchroMuette;
        v.hist[i].compteur = v.hist[i].w = 0;
    }
}

BufferAudio* COscillateur::GetAdrOutput(int64_t kind, int64_t slot)
{
    const int64_t s = BorneVoie(slot);
    ++mNbrUsers;
    mActif = 1;
    mUtilise = 1;
    switch (kind)
    {
    case kSortiePrincipale:
        ++mVoie[s].users[0];
        return &mPrincipale.desc[s];
    case kSortieSynchro:
        ++mVoie[s].users[1];
        return &mSynchro.desc[s];
    case kSortieSinus:
        ++mVoie[s].users[2];
        mVoie[s].sinusGain = 0.0f;
        return &mSinusSortie.desc[s];
    default:
        return nullptr;
    }
}

void COscillateur::LibereAdrOutput(int64_t kind, int64_t slot)
{
    const int64_t s = BorneVoie(slot);
    auto rend = [s](int64_t& users, auto& sortie)
    {
        if (--users <= 0)
        {
            users = 0;
            sortie.Efface(s);
        }
    };
    switch (kind)
    {
    case kSortiePrincipale:
        rend(mVoie[s].users[0], mPrincipale);
        break;
    case kSortieSynchro:
        rend(mVoie[s].users[1], mSynchro);
        break;
    case kSortieSinus:
        rend(mVoie[s].users[2], mSinusSortie);
        break;
    default:
        break;
    }
    if (--mNbrUsers <= 0)
    {
        mNbrUsers = 0;
        mActif = 0;
        for (int64_t v = 0; v < kNbrVoies; ++v)
            ReInitVoie(v);
    }
}

long COscillateur::SetAdrBufferModulation(int64_t kind, const BufferAudio* src, int64_t slot, int64_t cordId)
{
    Voie& v = mVoie[BorneVoie(slot)];
    switch (kind)
    {
    case kEntreeSynchro:
        // Only a sync stream can drive hard sync; anything else leaves the input unbound.
        if (src == nullptr || src->elementKind != kElementSynchro)
        {
            v.inSynchro = nullptr;
            return 1;
        }
        v.inSynchro = src;
        return 0;
    case kEntreeFm:
        v.inFm = src;
        return 0;
    case kEntreeBend:
        v.inBend = src;
        return 0;
    case kEntreeFmDepth:
        v.inFmDepth = src;
        return 0;
    case kEntreeLargeur:
        v.inLargeur = src;
        return 0;
    case kEntreePitch:
        return v.inPitch.Lie(src, cordId);
    case kEntreeLargeurs:
        return v.inLargeurs.Lie(src, cordId);
    case kEntreeBruit:
        return v.inBruit.Lie(src, cordId);
    default:
        return 1;
    }
}

void COscillateur::LibereAdrInput(int64_t kind, int64_t slot, int64_t cordId)
{
    Voie& v = mVoie[BorneVoie(slot)];
    switch (kind)
    {
    case kEntreeSynchro:
        v.inSynchro = nullptr;
        break;
    case kEntreeFm:
        v.inFm = nullptr;
        break;
    case kEntreeBend:
        v.inBend = nullptr;
        break;
    case kEntreeFmDepth:
        v.inFmDepth = nullptr;
        break;
    case kEntreeLargeur:
        v.inLargeur = nullptr;
        break;
    case kEntreePitch:
        v.inPitch.Libere(cordId);
        break;
    case kEntreeLargeurs:
        v.inLargeurs.Libere(cordId);
        break;
    case kEntreeBruit:
        v.inBruit.Libere(cordId);
        break;
    default:
        break;
    }
}

// --- Pitch and modulation.

float COscillateur::PuissanceRacineDeux(float x) const
{
    if (mRatio == nullptr)
        return 1.0f;
    // Beyond the table the pitch is held at its ends (+-120 semitones for the engine's table).
    const float bas = -static_cast<float>(mCentreRatio);
    const float haut = static_cast<float>(mTailleRatio - 1 - mCentreRatio);
    x = BorneNaN(Fini(x), bas, haut);
    // Truncation and one step down give floor's value without its long way round (x is held to
    // the table, so it truncates exactly; a float that large is whole); a -0 becomes +0, which
    // leaves the fraction at zero all the same.
    const int64_t t = static_cast<int64_t>(x);
    const float ft = static_cast<float>(t);
    const bool dessus = ft > x;
    const float plancher = dessus ? ft - 1.0f : ft;
    const int64_t c = mCentreRatio + (dessus ? t - 1 : t);
    const float frac = x - plancher;
    if (frac == 0.0f || c + 1 >= mTailleRatio)
        return mRatio[c];
    return (1.0f - frac) * mRatio[c] + frac * mRatio[c + 1];
}

void COscillateur::TraitBufferModulationFmLente(int64_t slot)
{
    Voie& v = mVoie[BorneVoie(slot)];
    float somme = 0.0f;
    if (v.inFm != nullptr)
    {
        const float s = PremierEch(v.inFm);
        if (v.inFmDepth != nullptr)
            somme = (PremierEch(v.inFmDepth) * mFmDepthAmount + mFmAmount) * s * 12.0f;
        else
            somme = mFmAmount * s * 12.0f;
    }
    float lineaire = 1.0f;
    if (v.inBend != nullptr)
    {
        const float s = PremierEch(v.inBend);
        if (mBendRange > 0.0f)
            somme += s * mBendRange;
        else if (mBendRange == 0.0f)
            lineaire = 1.0f + s;
    }
    somme += 24.0f * v.inPitch.Somme();
    v.sommePitch = Fini(somme);
    v.facteurLineaire = std::isfinite(lineaire) ? lineaire : 1.0f;
}

void COscillateur::TraitBufferModulationWidth(int64_t slot)
{
    Voie& v = mVoie[BorneVoie(slot)];
    float somme = v.inLargeur != nullptr ? PremierEch(v.inLargeur) * v.profondeurPwm : 0.0f;
    somme += v.inLargeurs.Somme();
    v.sommeLargeur = Fini(somme);
}

void COscillateur::CalculParametres(int64_t slot)
{
    CalculParametres(mVoie[BorneVoie(slot)]);
}

// P = round(fs os / f): the generated frequency is fs os / P.
void COscillateur::CalculParametres(Voie& v)
{
    // What follows from the frequency and the rate alone is kept from the last call that saw
    // them (a width change at a period start keeps the frequency), and the threshold from W.
    const bool memePeriode = v.f == v.fPeriode && mFs == v.fsPeriode;
    if (!memePeriode)
    {
        // f lies in [kFreqMin, kFreqMax] and fs os is at most 1e6 * 512: the quotient truncates
        // to an int64 as std::trunc would, without its long way round.
        const int64_t p = static_cast<int64_t>(static_cast<double>(mFsOs) / static_cast<double>(v.f) + 0.5);
        v.periode = p >= 1 ? p : 1;
        const double pd = static_cast<double>(v.periode);
        v.invP = static_cast<float>(1.0 / pd);
        v.pas = static_cast<float>(static_cast<double>(mOs) / pd);
        v.seuilBas = v.pas / 2.0f - 0.5f;
        // Kept current even while nothing uses it, so a sine output taken later starts in tune.
        v.sinusPas = static_cast<float>(mTailleSinus) * v.f / mFs;
        v.fPeriode = v.f;
        v.fsPeriode = mFs;
    }
    const double pd = static_cast<double>(v.periode);
    const int64_t w = static_cast<int64_t>(pd * static_cast<double>(v.largeurUtilisee) + 0.5); // w in [0, 1]
    if (!memePeriode || w != v.largeurW)
    {
        v.largeurW = w;
        v.seuilHaut = static_cast<float>(0.5 - static_cast<double>(w) / pd) + v.pas / 2.0f;
    }
}

double COscillateur::SuivantXs()
{
    mXs = PasLogistique(mXs, 4.0 * 0.999);
    return mXs;
}

// A slot starts at a random phase between -0.5 and 0, in whichever part of the period that is.
void COscillateur::Demarrage(Voie& v)
{
    v.demarre = true;
    v.resetDemande = false;
    v.decompte = 4 * mQ;
    v.etatSynchro = kSynchroRepos;
    v.retard = 0;
    v.phase = -0.5 * SuivantXs();
    const float w = v.largeurUtilisee;
    if (static_cast<double>(v.seuilHaut) > v.phase)
    {
        v.haute = false;
        v.carre = -0.5f;
        v.triNiveau = -0.5f * w;
    }
    else
    {
        v.haute = true;
        v.carre = 0.5f;
        v.triNiveau = (1.0f - w) * 0.5f;
    }
    v.sinusPhase = 0.0;
    v.compteur = static_cast<int64_t>(std::trunc((0.5 - v.phase) * static_cast<double>(v.periode) + 0.5));
}

// The width target and the frequency of a slot for the block: neither moves within it.
COscillateur::NoteBloc COscillateur::CibleNote(const Voie& v, const Passe& ps) const
{
    NoteBloc n;
    n.lo = ps.triangle ? 0.2f : 0.02f;
    n.hi = ps.triangle ? 0.8f : 0.98f;
    // The target is held to the same limits as the width, so that neither a reset nor the end of
    // a glide can take the width beyond them, and a target out of reach does not glide forever.
    n.cible = BorneNaN(v.largeurBase + 0.48f * v.sommeLargeur, n.lo, n.hi);
    float f = v.freqBase;
    if (v.sommePitch != 0.0f)
        f *= PuissanceRacineDeux(v.sommePitch);
    n.f = BorneNaN(f * v.facteurLineaire, kFreqMin, kFreqMax);
    return n;
}

// Width change at a period start: the integrator's level follows the new width.
void COscillateur::AppliqueLargeur(Voie& v)
{
    v.largeurUtilisee = v.largeurLisse;
    v.triNiveau = (1.0f - v.largeurUtilisee) * 0.5f;
    v.invF = 1.0f / v.f;
    CalculParametres(v);
    v.largeurChangee = false;
    v.freqChangee = false;
}
