// White-box access to CQuor for the engine tests: make a slot sound with a known signal, read
// the note ring, set the card count and the gates.
#pragma once

#include "Quor.h"

class CQuorTestAccess
{
  public:
    // The slot's amplitude envelope starts, so the block render treats the slot as sounding.
    static void FaisSonner(CQuor& q, int64_t slot)
    {
        q.mEnv[1].GetAdrOutput(slot);
        q.mEnv[1].NoteOn(slot);
    }
    // Block data behind the output tap of amplifier I (line 0) or II (line 1) of a slot.
    static float* SortieVca(CQuor& q, int line, int64_t slot)
    {
        return const_cast<float*>(line == 0 ? q.mSortieVcaI[slot] : q.mSortieVcaII[slot]);
    }
    static void Envois(CQuor& q, int64_t slot, int64_t effets, int64_t anneau)
    {
        q.mEnvoiEffets[slot] = effets;
        q.mEnvoiAnneau[slot] = anneau;
    }
    static void NbrCartes(CQuor& q, int64_t n) { q.mNbrCartes = n; }
    static void CibleBend(CQuor& q, float v) { q.mBendCible = v; }
    static float Bend(const CQuor& q) { return q.mBend; }
    static const float* FifoVoix(const CQuor& q, int64_t p) { return q.mFifoVoix[p]; }
    static int64_t* Gate(CQuor& q, int64_t slot) { return q.mSigGate.Bloc(slot); }
    static int64_t EtatVoie(const CQuor& q, int64_t slot) { return q.mEtatVoie[slot]; }
    static int64_t Bloc(const CQuor& q) { return q.mBloc; }
    static int64_t Garde(const CQuor& q) { return q.mGarde; }

    static int64_t AnneauTouche(const CQuor& q, int64_t i) { return q.mAnneauTouche[i]; }
    static int64_t AnneauCanal(const CQuor& q, int64_t i) { return q.mAnneauCanal[i]; }
    static int64_t AnneauVelocite(const CQuor& q, int64_t i) { return q.mAnneauVelocite[i]; }
    static int64_t AnneauEcriture(const CQuor& q) { return q.mAnneauEcriture; }
    static int64_t AnneauLecture(const CQuor& q) { return q.mAnneauLecture; }

    static const float* TableRatio(const CQuor& q) { return q.mTableRatio; }
    static const float* TableSinus(const CQuor& q) { return q.mTableSinus; }
    static const float* TableDemiTons(const CQuor& q) { return q.mTableDemiTons; }
    static double Aleatoire(const CQuor& q) { return q.mAleatoire.x; }
    static float Coef(const CQuor& q, int which)
    {
        const float c[] = {q.mCoef08, q.mCoef002, q.mCoef3, q.mCoef3Pression, q.mCoef10};
        return c[which];
    }
    static int64_t SeuilAccord(const CQuor& q) { return q.mSeuilAccord; }
    static float DureeBloc(const CQuor& q) { return q.mDureeBloc; }
    // Last output of the ring bus down-sampler of channel c (what it adds to the effects bus).
    static float SortieBusAnneau(const CQuor& q, int c) { return q.mFiltreBus[2 + c].y1; }

    static COscillateur& Osc(CQuor& q, int i) { return q.mOsc[i]; }
    static CFiltrage& Filtre(CQuor& q, int i) { return q.mFiltre[i]; }
    static CAdsr& Env(CQuor& q, int i) { return q.mEnv[i]; }
    static CVca& Vca(CQuor& q, int i) { return q.mVca[i]; }
    static CSuperMixe& Mixe(CQuor& q) { return q.mMixe; }
    static CMatrice& Matrice(CQuor& q) { return q.mMatrice; }
    static CLfoPoly& LfoPoly(CQuor& q, int i) { return q.mLfoPoly[i]; }
    static CLfo& Lfo(CQuor& q) { return q.mLfo; }
};
