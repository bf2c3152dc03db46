// COscillateur: set-up, life cycle, messages, bindings and outputs of the oscillator bank.
#include "Oscillateur.h"

#include "TablesMoteur.h"

COscillateur::COscillateur() = default;

COscillateur::~COscillateur()
{
    Fin();
}

// G = Q + 1 with Q a quarter of the step-table taps of the rate's table set.
int64_t COscillateur::GardePourFrequence(float fs)
{
    int64_t os, longueur;
    if (fs <= 44100.0f)
    {
        os = 512;
        longueur = 16384;
    }
    else if (fs <= 48000.0f)
    {
        os = 1024;
        longueur = 34950;
    }
    else
    {
        os = 2048;
        longueur = 40400;
    }
    longueur &= ~int64_t(1);
    const int64_t taps = longueur / os;
    return taps / 4 + 1;
}

long COscillateur::Init(ParamOscillateur* p, long sampleRate, long numero)
{
    Fin();
    if (sampleRate <= 0)
        return 1;
    mNumero = numero;
    mFs = static_cast<float>(sampleRate);
    mFiltreBruit.Initialize(1.0f / mFs);
    mFiltreBruit.SetType(EQBand::kLowPass);
    mFiltreBruit.SetFreq(9000.0f);
    mFiltreBruit.SetQ(0.5f);

    mBloc = kBlocDefaut;
    mGarde = GardePourFrequence(mFs);
    mNbrVoies = p != nullptr ? Borne(p->slotCount, 0, kNbrVoies) : kNbrVoies;

    if (p != nullptr && p->pitchRatioTable != nullptr && p->pitchRatioTableLength > 0)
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
    if (p != nullptr && p->sineTable != nullptr && p->sineTableSize > 0)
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

    if (!mPrincipale.Alloue(mGarde, mBloc, 0, kElementFloat) ||
        !mSinusSortie.Alloue(mGarde, mBloc, 0, kElementFloat) ||
        !mSynchro.Alloue(mGarde, mBloc, 0, kElementSynchro, kSynchroMuette))
    {
        Fin();
        return 1;
    }

    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        mEtat[s] = kEtatMuet;
        mFreqBase[s] = 1.0f;
        mLargeurBase[s] = 0.1f;
        mModeSynchro[s] = 0;
        mCibleCarre[s] = mCibleScie[s] = mCibleTriangle[s] = 0.0f;
        mNiveauCarre[s] = mNiveauScie[s] = mNiveauTriangle[s] = 0.0f;
        mNiveauBruit[s] = 0.0f;
        mProfondeurPwm[s] = 0.0f;
        mUsersSortie[0][s] = mUsersSortie[1][s] = mUsersSortie[2][s] = 0;
        mInSynchro[s] = mInFm[s] = mInBend[s] = mInFmDepth[s] = mInLargeur[s] = nullptr;
        mInPitch[s].Vide();
        mInLargeurs[s].Vide();
        mInBruit[s].Vide();
        ReInitVoie(s);
    }
    mFmAmount = mFmDepthAmount = 0.0f;
    mBendRange = 24.0f;
    mXs = 0.1 * static_cast<double>(numero);
    mLcg = 0;
    mActif = mUtilise = mNbrUsers = 0;
    return 0;
}

void COscillateur::ChgtFreq(float sampleRate)
{
    if (!(sampleRate > 0.0f))
        return;
    mFs = sampleRate;
    mFiltreBruit.Initialize(1.0f / mFs);
    mFiltreBruit.SetType(EQBand::kLowPass);
    mFiltreBruit.SetFreq(9000.0f);
    mFiltreBruit.SetQ(0.5f);
}

void COscillateur::Fin()
{
    mPrincipale.Libere();
    mSinusSortie.Libere();
    mSynchro.Libere();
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
    const int64_t s = BorneVoie(p->slot);
    switch (code)
    {
    case kCodeEtat:
        mEtat[s] = p->slotState;
        if (p->slotState == kEtatSonne)
        {
            mFreqBase[s] = p->frequency;
            mLargeurBase[s] = p->pulseWidth;
            mModeSynchro[s] = p->syncMode;
        }
        break;
    case kCodeProfondeurPwm:
        mProfondeurPwm[s] = p->pwmDepth;
        break;
    case kCodeFm:
        mFmAmount = p->fmAmount;
        mFmDepthAmount = p->fmDepthAmount;
        break;
    case kCodeFormes:
    {
        const float triangle = p->triangleOn != 0 ? 1.0f : 0.0f;
        if (triangle != 0.0f && mCibleTriangle[s] != triangle)
            mResetDemande[s] = 1;
        mCibleCarre[s] = p->squareOn != 0 ? 1.0f : 0.0f;
        mCibleScie[s] = p->sawOn != 0 ? 1.0f : 0.0f;
        mCibleTriangle[s] = triangle;
        if (mEtat[s] != kEtatSonne)
        {
            mNiveauCarre[s] = mCibleCarre[s];
            mNiveauScie[s] = mCibleScie[s];
            mNiveauTriangle[s] = mCibleTriangle[s];
        }
        break;
    }
    case kCodeNbrVoies:
        mNbrVoies = Borne(p->slotCount, 0, kNbrVoies);
        break;
    case kCodeBruit:
        mNiveauBruit[s] = p->noiseLevel;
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
    mPrincipale.Efface(s);
    mSinusSortie.Efface(s);
    mSynchro.Efface(s);
    mFreq[s] = 10.0f;
    mSynchro.desc[s].frequency = 10.0f;
    mSynchro.desc[s].inverse = 0.1f;
    mResetDemande[s] = 1;
}

void COscillateur::Synthese()
{
    if (!mPrincipale.Pret())
        return;
    if (mActif == 0)
    {
        if (mUtilise != 0)
        {
            mUtilise = 0;
            for (int64_t s = 0; s < kNbrVoies; ++s)
            {
                mResetDemande[s] = 1;
                mPrincipale.Efface(s);
                mSinusSortie.Efface(s);
                mSynchro.Efface(s);
            }
        }
        return;
    }
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        if (mEtat[s] != kEtatSonne)
            continue;
        mPrincipale.BlocRepos(s);
        mSinusSortie.BlocRepos(s);
        mSynchro.BlocRepos(s);
        mSynchro.desc[s].frequency = mFreq[s];
        mSynchro.desc[s].inverse = 1.0f / mFreq[s];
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
        ++mUsersSortie[0][s];
        return &mPrincipale.desc[s];
    case kSortieSynchro:
        ++mUsersSortie[1][s];
        return &mSynchro.desc[s];
    case kSortieSinus:
        ++mUsersSortie[2][s];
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
        rend(mUsersSortie[0][s], mPrincipale);
        break;
    case kSortieSynchro:
        rend(mUsersSortie[1][s], mSynchro);
        break;
    case kSortieSinus:
        rend(mUsersSortie[2][s], mSinusSortie);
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
    const int64_t s = BorneVoie(slot);
    switch (kind)
    {
    case kEntreeSynchro:
        // Only a sync stream can drive hard sync; anything else leaves the input unbound.
        if (src == nullptr || src->elementKind != kElementSynchro)
        {
            mInSynchro[s] = nullptr;
            return 1;
        }
        mInSynchro[s] = src;
        return 0;
    case kEntreeFm:
        mInFm[s] = src;
        return 0;
    case kEntreeBend:
        mInBend[s] = src;
        return 0;
    case kEntreeFmDepth:
        mInFmDepth[s] = src;
        return 0;
    case kEntreeLargeur:
        mInLargeur[s] = src;
        return 0;
    case kEntreePitch:
        return mInPitch[s].Lie(src, cordId);
    case kEntreeLargeurs:
        return mInLargeurs[s].Lie(src, cordId);
    case kEntreeBruit:
        return mInBruit[s].Lie(src, cordId);
    default:
        return 1;
    }
}

void COscillateur::LibereAdrInput(int64_t kind, int64_t slot, int64_t cordId)
{
    const int64_t s = BorneVoie(slot);
    switch (kind)
    {
    case kEntreeSynchro:
        mInSynchro[s] = nullptr;
        break;
    case kEntreeFm:
        mInFm[s] = nullptr;
        break;
    case kEntreeBend:
        mInBend[s] = nullptr;
        break;
    case kEntreeFmDepth:
        mInFmDepth[s] = nullptr;
        break;
    case kEntreeLargeur:
        mInLargeur[s] = nullptr;
        break;
    case kEntreePitch:
        mInPitch[s].Libere(cordId);
        break;
    case kEntreeLargeurs:
        mInLargeurs[s].Libere(cordId);
        break;
    case kEntreeBruit:
        mInBruit[s].Libere(cordId);
        break;
    default:
        break;
    }
}
