// CAdsr: bank of 32 envelope generators, one control-signal output per slot.
#pragma once

#include "CommunMoteur.h"

struct ParamAdsr
{
    int64_t slotCount = 0;        // code 52, Init with bank id 52
    int64_t blockLength = 0;      // Init with bank id 52
    int64_t shortSegmentMode = 0; // Init: 2 = too-short times give a 1 ms time constant
    int64_t guardLength = 0;      // Init with bank id 52
    float attackTime = 0.0f;      // ms, code 54
    float decayTime = 0.0f;       // ms, code 54
    float releaseTime = 0.0f;     // ms, code 54; sustain release offset for code 55
    float initialLevel = 0.0f;    // code 54
    float attackLevel = 0.0f;     // code 54
    float sustainLevel = 0.0f;    // code 54
    int64_t slot = 0;             // codes 50, 53, 54
};

// Every segment is a one-pole curve aimed past its goal (attack at 1.05 x its level, decay and
// release 0.2 x the attack level below theirs), so it gets there in finite time and stops.
class CAdsr
{
  public:
    static constexpr long kIdBanque = 52;
    static constexpr int64_t kModeCourt1ms = 2; // too-short times give a 1 ms time constant
    enum Code : long
    {
        kCodeAttaque = 50,
        kCodeNbrVoies = 52,
        kCodeRepos = 53,
        kCodeReglage = 54,
        kCodeReleaseSustain = 55,
    };
    // Segment states; 72 and 73 mean finished, 65..68 held, 69 and 70 releasing.
    enum Etat : int64_t
    {
        kEtatAttaqueDemandee = 65,
        kEtatAttaque = 66,
        kEtatDecay = 67,
        kEtatSustain = 68,
        kEtatReleaseRapide = 69,
        kEtatRelease = 70,
        kEtatRelache = 72,
        kEtatRepos = 73,
    };
    enum Entree : int64_t
    {
        kEntreeGate = 1,
        kEntreeNiveauInitial = 2,
        kEntreeNiveauAttaque = 3,
        kEntreeTempsAttaque = 4,
        kEntreeTempsDecay = 5,
        kEntreeTempsRelease = 6,
    };

    CAdsr();
    ~CAdsr();
    CAdsr(const CAdsr&) = delete;
    CAdsr& operator=(const CAdsr&) = delete;

    long Init(ParamAdsr* p, long bankId, long sampleRate);
    void ChgtFreq(float sampleRate);
    void Fin();
    void ReStart() {}
    long Parametrage(ParamAdsr* p, long code);

    // Per block: every slot while a consumer holds an output; once cleared after the last one left.
    void GestionAdsr();
    void GestionAdsrEnveloppe();
    void TraitBufferModulation(int64_t slot);
    void MajBufferSortieAttaque(int64_t slot);
    void MajBufferSortieDecay(int64_t slot);
    void MajBufferSortieRelease(int64_t slot);
    void MajBufferSortieReleaseFin(int64_t slot);

    long SetAdrBufferTrigg(int64_t kind, const BufferAudio* src, int64_t slot);
    void LibereAdrTrigg(int64_t kind, int64_t slot);
    long SetAdrModulation(int64_t kind, const BufferAudio* src, int64_t slot, int64_t cordId);
    void LibereAdrModulation(int64_t kind, int64_t slot, int64_t cordId);
    BufferAudio* GetAdrOutput(int64_t slot);
    void LibereAdrOutput(int64_t slot);

    // The slot's state, or 73 (idle) while the bank has no user.
    int64_t SortieEtat(int64_t slot) const
    {
        return mActif != 0 ? mEtat[BorneVoie(slot)] : int64_t(kEtatRepos);
    }
    void NoteOn(int64_t slot);
    void NoteOff(int64_t slot);
    void FinRelease(int64_t slot);
    void SustainOn(int64_t flag) { mSustain = flag; }
    void KeybEnCours(int64_t keyState, int64_t slot) { mToucheTenue[BorneVoie(slot)] = keyState; }
    int64_t OnOff() const { return mActif; }
    int64_t GetNbrVoies() const { return mNbrVoies; }
    int64_t GetNbrUsers() const { return mNbrUsers; } // outputs handed out and not given back

    int64_t GetSustain() const { return mSustain; }
    float GetReleaseSustain() const { return mReleaseSustain; }
    // Current value, the coefficients code 54 derived, and those in use this block.
    float GetValeur(int64_t slot) const { return mValeur[BorneVoie(slot)]; }
    float GetCoefAttaqueReglee(int64_t slot) const { return mCoefAttaque[BorneVoie(slot)]; }
    float GetCoefReleaseReglee(int64_t slot) const { return mCoefRelease[BorneVoie(slot)]; }
    float GetCoefAttaque(int64_t slot) const { return mAttaqueEff[BorneVoie(slot)]; }
    float GetCoefDecay(int64_t slot) const { return mDecayEff[BorneVoie(slot)]; }
    float GetCoefRelease(int64_t slot) const { return mReleaseEff[BorneVoie(slot)]; }
    float GetCoefReleaseSustain(int64_t slot) const { return mCoefReleaseSustain[BorneVoie(slot)]; }

  private:
    CordonsEntree* Modulation(int64_t kind, int64_t slot);
    // A slot without cords: the values code 54 set (the inputs' own records are not read).
    void ValeursReglees(int64_t s)
    {
        mNiveauInitialEff[s] = mNiveauInitial[s];
        mNiveauAttaqueEff[s] = mNiveauAttaque[s];
        mAttaqueEff[s] = mCoefAttaque[s];
        mDecayEff[s] = mCoefDecay[s];
        mReleaseEff[s] = mSustain != 0 ? mCoefReleaseSustain[s] : mCoefRelease[s];
    }
    // 1 - exp(-1 / n) for a time constant of n samples; a time that is not positive is immediate.
    static float CoefPas(double n);
    float CoefTemps(double ms) const { return CoefPas(ms * static_cast<double>(mFsMs)); }
    float CoefReleaseSustain(float releaseMs) const;
    float* DebutSegment(int64_t s);
    // Decay, sustain and the releases: glide towards `cible` until `but` + epsilon is passed.
    void Descente(int64_t s, float c, float but, int64_t etatFin);
    // Whether this block's steps give the slot's value at every sample, bit for bit (the state
    // moves as Descente would move it).
    bool ResteFixe(int64_t s, double cible, double seuil, float but, double k, int64_t etatFin);
    // A segment a slot still glides through this block, run with the others after the slot loop.
    struct Segment
    {
        int64_t s;
        float c;
        float but;
        int64_t etatFin;
    };
    // The slots' segments four a vector (AVX2 only): each lane makes the steps Descente makes.
    void DescentesQuatre(const Segment* seg, int64_t n);
    // A gate or a cord of some slot reads an output of this bank: then a slot must see the new
    // block of the slots before it, and every slot runs in its turn. Worked out once after a
    // binding changes.
    bool LitPropreSortie() const;
    mutable bool mLiensLus = false;
    mutable bool mLitPropre = false;

    float mFs = 44100.0f;
    float mFsMs = 44.1f;
    float mInvFs = 1.0f / 44100.0f;
    int64_t mBloc = kBlocDefaut;
    int64_t mGarde = kGardeDefaut;
    int64_t mNbrVoies = 0;
    int64_t mModeCourt = 0;
    float mEpsilon = 1e-3f;
    float mDepassement = 1.05f;      // attack aims this far past its level
    float mSousDepassement = 0.2f;   // decay and release aim this share of the attack level below
    float mCoefReleaseRapide = 0.0f; // 10 ms time constant
    float mCoef1ms = 0.0f;           // fallback of a modulated time that is too short
    float mReleaseSustain = 0.0f;    // O, ms
    int64_t mSustain = 0;
    int64_t mActif = 0;
    int64_t mUtilise = 0;
    int64_t mNbrUsers = 0;

    int64_t mEtat[kNbrVoies] = {};
    int64_t mGatePrecedente[kNbrVoies] = {};
    float mValeur[kNbrVoies] = {};
    float mNiveauInitial[kNbrVoies] = {};
    float mNiveauAttaque[kNbrVoies] = {};
    float mNiveauSustain[kNbrVoies] = {};
    float mTempsAttaque[kNbrVoies] = {};
    float mTempsDecay[kNbrVoies] = {};
    float mTempsRelease[kNbrVoies] = {};
    float mCoefAttaque[kNbrVoies] = {};
    float mCoefDecay[kNbrVoies] = {};
    float mCoefRelease[kNbrVoies] = {};
    float mCoefReleaseSustain[kNbrVoies] = {};
    float mNiveauInitialEff[kNbrVoies] = {};
    float mNiveauAttaqueEff[kNbrVoies] = {};
    float mAttaqueEff[kNbrVoies] = {};
    float mDecayEff[kNbrVoies] = {};
    float mReleaseEff[kNbrVoies] = {};
    int64_t mToucheTenue[kNbrVoies] = {};
    // Blocks in a row (up to 2) whose samples all equal the slot's value: at 2 the guard holds it
    // too, and a block that would write it again leaves the buffer as it is.
    int64_t mTenue[kNbrVoies] = {};

    SortieVoies<float> mSortie;
    const BufferAudio* mInGate[kNbrVoies] = {};
    CordonsEntree mInModulation[5][kNbrVoies]; // kinds 2..6
    // Bit k: input k + 2 of the slot has a cord. The block reads these, not the cords' records.
    uint8_t mLiees[kNbrVoies] = {};
    void MajLiees(int64_t slot);
};
