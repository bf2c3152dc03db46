// CFiltrage: bank of 32 resonant ladder filters, one audio input and one output per slot.
#pragma once

#include "CommunMoteur.h"

struct ParamFiltrage
{
    int64_t slotCount = 0;           // Init, code 7
    int64_t blockLength = 0;         // Init
    int64_t guardLength = 0;         // Init
    int64_t slot = 0;                // codes 3, 4, 5, 9
    int64_t slotState = 0;           // code 4
    float cutoff = 0.0f;             // code 3, Hz
    float resonance = 0.0f;          // code 3; resonance modulation base for code 8
    int64_t type = 0;                // code 3 (6 low-pass, else high-pass); code 9: non-zero = 24 dB
    float fmAmount = 0.0f;           // code 6
    float fmDepthAmount = 0.0f;      // code 6
    float amount18 = 0.0f;           // code 5
    float amount19 = 0.0f;           // code 5
    float cutoffOffsetTarget = 0.0f; // code 8
    float* tangentTable = nullptr;   // Init: lent tables (none: built and owned)
    int64_t tangentTableSize = 0;
    float tangentStart = 0.0f;
    float tangentEnd = 0.0f;
    float* powerTable = nullptr;
    int64_t powerTableSize = 0;
    float powerStart = 0.0f;
    float powerEnd = 0.0f;
};

class CFiltrage
{
  public:
    enum Code : long
    {
        kCodeReglage = 3,
        kCodeEtat = 4,
        kCodeQuantites = 5,
        kCodeFm = 6,
        kCodeNbrVoies = 7,
        kCodeDecalage = 8,
        kCodePoles = 9,
    };
    enum Entree : int64_t
    {
        kEntreeFm = 16,
        kEntreeDecalage = 17,
        kEntreeFmDepth = 18,
        kEntreeQuantite19 = 19,
        kEntreeCoupures = 20,   // six cords
        kEntreeResonances = 21, // six cords
        kEntreeCoupureDirecte = 22,
        kEntreeAudio = 23,
    };
    enum : int64_t
    {
        kPasseBas = 6,
        kPasseHaut = 5,
    };

    CFiltrage();
    ~CFiltrage();
    CFiltrage(const CFiltrage&) = delete;
    CFiltrage& operator=(const CFiltrage&) = delete;

    // The bank id is not read: block, guard and slot count always come from the record.
    long Init(ParamFiltrage* p, long bankId, long sampleRate);
    void ChgtFreq(float sampleRate);
    void Fin();
    void ReStart() {}
    int64_t OnOff() const { return mActif; }
    // Setting and state come for every slot every block: inline, the rest out of line.
    long Parametrage(ParamFiltrage* p, long code)
    {
        if (p == nullptr)
            return 0;
        if (code != kCodeReglage && code != kCodeEtat)
            return ParametrageRare(p, code);
        // Slots are not clamped by the senders' contract; clamp anyway so no message leaves the bank.
        const int64_t s = BorneVoie(p->slot);
        if (code == kCodeReglage)
        {
            mType[s] = p->type;
            // A non-finite cutoff or resonance would stick in the glide for good: keep the last one.
            if (std::isfinite(p->cutoff))
                mCoupureCible[s] = p->cutoff;
            if (std::isfinite(p->resonance))
                mQ0[s] = p->resonance + ((p->type == 4 || p->type == 7 || p->type == 10) ? 0.0001f : 0.707f);
        }
        else
        {
            if (mEtat[s] == kEtatSonne && p->slotState == kEtatMuet)
                mSortie.Efface(s);
            mEtat[s] = p->slotState;
        }
        return 0;
    }
    // Per-block call: every sounding slot with a bound audio input is filtered.
    void Filtrage();
    // a.Filtrage() then b.Filtrage(), with the slots of both banks run side by side when b reads
    // none of a's outputs.
    static void FiltrageEnsemble(CFiltrage& a, CFiltrage& b);
    // One slot's block.
    void FiltrageVoie(int64_t slot);

    long SetAdrBufferInput(const BufferAudio* src, int64_t slot);
    long SetAdrBufferModulation(int64_t kind, const BufferAudio* src, int64_t slot, int64_t cordId);
    void LibereAdrInput(int64_t kind, int64_t slot, int64_t cordId);
    BufferAudio* GetAdrOutput(int64_t slot);
    void LibereAdrOutput(int64_t slot);
    // 256^x from the power table, held at its end entries outside the table's range.
    float Puissance256(float x) const;

    int64_t GetNbrVoies() const { return mNbrVoies; }
    int64_t GetNbrUsers() const { return mNbrUsers; } // outputs handed out and not given back
    int64_t GetEtat(int64_t slot) const { return mEtat[BorneVoie(slot)]; }
    int64_t GetType(int64_t slot) const { return mType[BorneVoie(slot)]; }
    float GetCoupureCible(int64_t slot) const { return mCoupureCible[BorneVoie(slot)]; }
    float GetCoupure(int64_t slot) const { return mCoupure[BorneVoie(slot)]; }
    int64_t GetPoles(int64_t slot) const { return mPoles[BorneVoie(slot)]; }

  private:
    long ParametrageRare(ParamFiltrage* p, long code);
    // What a slot's block needs once its block-rate values are worked out.
    struct ReglageBloc
    {
        int64_t s;
        const float* in;
        float* out;
        float g, pasG, retour;
        bool pente24, passeHaut;
    };
    // The m prepared slots are slots s0 .. s0 + m - 1 (they come in slot order, each once).
    static bool Suivies(const ReglageBloc* lot, int64_t m) { return lot[m - 1].s - lot[0].s == m - 1; }

    // Block-rate part of a slot with a bound input: glides, modulation, coefficient; the guard
    // moved. The ladder then runs alone (Echelle) or beside the other slots (EchelleLots).
    void PrepareVoie(int64_t s, ReglageBloc& r);
    void EchelleVoie(const ReglageBloc& r);
    template <int kPoles, bool kPasseHaut>
    void Echelle(int64_t s, const float* in, float* out, float g, float pasG, float retour);
    // The block-rate part of every sounding slot (slot order) into `lot`, and their count; the
    // silent and unbound slots are handled here, and so is every slot (count 0) when they must
    // run one after another.
    int64_t PrepareLot(ReglageBloc* lot);
    // The ladders of the prepared slots of one or two banks side by side: each lane makes the
    // scalar ladder's operations, and each bank's dither runs on as if its slots came one after
    // another.
    static void EchelleLots(CFiltrage* const* banques, const ReglageBloc* const* lots, const int64_t* nbr,
                            int64_t nbBanques);
    // A sounding slot of this bank reads an output of `autre`.
    bool LitSortieDe(const CFiltrage& autre) const;
    // Slot s reads one of the outputs of `sortie` other than `sauf`.
    bool Lit(int64_t s, const SortieVoies<float>& sortie, const BufferAudio* sauf) const;
    bool EntreeLiee(int64_t s) const { return mInAudio[s] != nullptr && mInAudio[s]->data != nullptr; }
    // Lit for every slot as a mask (bit s for slot s), kept until a binding of this bank changes.
    uint32_t LitMasque(const CFiltrage& banque, const BufferAudio* saufPropre) const;
    // The inputs of a slot's last coefficient, bit for bit (mode 0: none yet), and its feedback.
    struct CleCoef
    {
        float mc, mq, coupure, q0;
        float retour;
        int32_t mode;
    };
    static bool MemesBits(float a, float b)
    {
        uint32_t x, y;
        std::memcpy(&x, &a, sizeof x);
        std::memcpy(&y, &b, sizeof y);
        return x == y;
    }
    void OublieCoefs()
    {
        for (CleCoef& c : mCle)
            c.mode = 0;
    }
    void LiensChanges()
    {
        mPropreLu = false;
        mAutreLu = nullptr;
    }

    float mFs = 44100.0f;
    float mInvFs = 1.0f / 44100.0f;
    float mCoefBloc = 0.0f; // offset glide per block: 50 ms time constant
    uint32_t mDither = 1;
    uint32_t mSautDither = 1; // 16807^B mod 2^23: the dither a whole block further on
    int64_t mBloc = kBlocDefaut;
    int64_t mGarde = kGardeDefaut;
    int64_t mNbrVoies = 0;
    float mFmAmount = 0.0f;
    float mFmDepthAmount = 0.0f;
    float mDecalage = 0.0f;
    float mDecalageCible = 0.0f;
    float mResonanceBase = 0.0f;
    float* mTangente = nullptr;
    int64_t mTailleTangente = 0;
    float mTangenteDebut = 0.0f, mTangenteFin = 0.0f;
    bool mTangentePropre = false;
    float* mPuissance = nullptr;
    int64_t mTaillePuissance = 0;
    float mPuissanceDebut = 0.0f, mPuissanceFin = 0.0f;
    bool mPuissancePropre = false;
    int64_t mActif = 0;
    int64_t mUtilise = 0;
    int64_t mNbrUsers = 0;

    int64_t mEtat[kNbrVoies] = {};
    int64_t mEtatPrecedent[kNbrVoies] = {};
    // The bindings do not change from block to block: which slots read an output of this bank
    // (other than their own) and of the bank last asked about is worked out once after a change.
    mutable bool mPropreLu = false;
    mutable uint32_t mLitPropre = 0;
    mutable const CFiltrage* mAutreLu = nullptr;
    mutable uint32_t mLitAutre = 0;
    int64_t mType[kNbrVoies] = {};
    int64_t mPoles[kNbrVoies] = {};
    float mCoupureCible[kNbrVoies] = {};
    float mCoupure[kNbrVoies] = {};
    float mQ0[kNbrVoies] = {};
    float mQuantite18[kNbrVoies] = {};
    float mQuantite19[kNbrVoies] = {};

    // Ladder state: each stage's output and previous input, the saturated feedback, the
    // coefficient of the previous block.
    float mEtage[4][kNbrVoies] = {}; // stage by stage, so that slots in a row load as rows
    float mEntreePrec[4][kNbrVoies] = {};
    float mRetour[kNbrVoies] = {};
    float mGPrec[kNbrVoies] = {};
    CleCoef mCle[kNbrVoies] = {};

    SortieVoies<float> mSortie;
    const BufferAudio* mInAudio[kNbrVoies] = {};
    const BufferAudio* mInFm[kNbrVoies] = {};
    const BufferAudio* mInDecalage[kNbrVoies] = {};
    const BufferAudio* mInFmDepth[kNbrVoies] = {};
    const BufferAudio* mInQuantite19[kNbrVoies] = {};
    const BufferAudio* mInCoupureDirecte[kNbrVoies] = {};
    CordonsEntree mInCoupures[kNbrVoies];
    CordonsEntree mInResonances[kNbrVoies];
};
