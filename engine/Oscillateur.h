// COscillateur: bank of 32 oscillators (main, sine and sync outputs per slot). Each slot sums a
// band-limited square, saw and triangle and a noise; the edges are placed with 1/os-sample
// accuracy by adding step residuals into per-slot rings written ahead of the read position.
// The bank also fixes the engine's block length and guard length.
#pragma once

#include "CommunMoteur.h"
#include "EQBand.h"

#include <cstring>

struct ParamOscillateur
{
    int64_t slotCount = 0;    // code 11, Init
    int64_t slot = 0;         // codes 3, 7, 10, 12 (clamped)
    float frequency = 0.0f;   // code 3, Hz
    float pulseWidth = 0.0f;  // code 3
    int64_t slotState = 0;    // code 3
    int64_t sawOn = 0;        // code 10
    int64_t squareOn = 0;     // code 10
    int64_t triangleOn = 0;   // code 10
    float noiseLevel = 0.0f;  // code 12
    int64_t syncMode = 0;     // code 3: 0 off, 1 sync, 2 late sync
    int64_t code4Value = 0;   // code 4
    float code6ValueA = 0.0f; // code 6
    float code6ValueB = 0.0f;
    float fmAmount = 0.0f;            // code 8
    float fmDepthAmount = 0.0f;       // code 8
    float pwmDepth = 0.0f;            // code 7
    float bendRange = 0.0f;           // code 13, semitones
    int64_t sineTableSize = 0;        // Init
    float* sineTable = nullptr;       // Init; none: the bank builds a pure sine
    float* pitchRatioTable = nullptr; // Init; none: the bank builds one
    int64_t pitchRatioTableLength = 0;
};

// One pair of step tables (square and saw) and its sampling: os entries per output sample.
struct JeuEchelons
{
    int64_t os = 512;
    int64_t longueur = 16384; // L, even
    const float* carre = nullptr;
    const float* scie = nullptr;
    // The same entries grouped by position within a sample, so that one edge reads them side by
    // side: for each phase p in [0, os), two runs of `prises` entries, t = 0.. taking entry
    // p + t os (0 past L): saw, then square.
    int64_t prises = 32; // ceil(L / os)
    const float* parPhase = nullptr;
};

// The pair for a sample rate (fs <= 44100, <= 48000, above). Built once, on first use.
const JeuEchelons& EchelonsPourFrequence(float fs);

class COscillateur
{
  public:
    enum Code : long
    {
        kCodeEtat = 3,
        kCode4 = 4,
        kCode6 = 6,
        kCodeProfondeurPwm = 7,
        kCodeFm = 8,
        kCodeFormes = 10,
        kCodeNbrVoies = 11,
        kCodeBruit = 12,
        kCodeBend = 13,
    };
    enum Sortie : int64_t
    {
        kSortiePrincipale = 6,
        kSortieSynchro = 7,
        kSortieSinus = 8,
    };
    enum Entree : int64_t
    {
        kEntreeSynchro = 7,
        kEntreeFm = 9,
        kEntreeBend = 10,
        kEntreePitch = 11, // six cords
        kEntreeFmDepth = 12,
        kEntreeLargeur = 13,
        kEntreeLargeurs = 14, // six cords
        kEntreeBruit = 15,    // six cords
    };

    COscillateur();
    ~COscillateur();
    COscillateur(const COscillateur&) = delete;
    COscillateur& operator=(const COscillateur&) = delete;

    long Init(ParamOscillateur* p, long sampleRate, long numero);
    void ChgtFreq(float sampleRate);
    void Fin();
    void ReStart();
    long Parametrage(ParamOscillateur* p, long code);
    void Synthese();
    // Before the two banks' Synthese: both banks' noise, filtered ahead with their filters side by
    // side, where nothing those filters read is written by the banks in between.
    static void BruitsEnsemble(COscillateur& a, COscillateur& b);

    BufferAudio* GetAdrOutput(int64_t kind, int64_t slot);
    void LibereAdrOutput(int64_t kind, int64_t slot);
    long SetAdrBufferModulation(int64_t kind, const BufferAudio* src, int64_t slot, int64_t cordId);
    void LibereAdrInput(int64_t kind, int64_t slot, int64_t cordId);

    int64_t GetNbrEchSynthese() const { return mBloc; }
    int64_t GetNbrEchGarde() const { return mGarde; }
    float* GetAdrSinus() const { return mSinus; }
    int64_t GetTailleSinus() const { return mTailleSinus; }
    int64_t OnOff() const { return mActif; }
    int64_t GetNbrVoies() const { return mNbrVoies; }
    int64_t GetNbrUsers() const { return mNbrUsers; } // outputs handed out and not given back
    void ReInitVoie(int64_t slot);

    // 2^(x / 12) from the pitch-ratio table, linearly interpolated; x held to the table's range.
    float PuissanceRacineDeux(float x) const;
    // Period, thresholds, high-part length and sine step of a slot for its frequency and width.
    void CalculParametres(int64_t slot);
    void TraitBufferModulationFmLente(int64_t slot);
    void TraitBufferModulationWidth(int64_t slot);

    // Whether blocks that nothing interrupts are generated edge by edge (tests turn it off to
    // compare with the sample loop).
    static bool& ParFronts()
    {
        static bool oui = true;
        return oui;
    }

    // Step tables in use (for tests and tools).
    const JeuEchelons& Echelons() const
    {
        return mEchelons != nullptr ? *mEchelons : EchelonsPourFrequence(mFs);
    }
    // Frequency a slot is generating now (Hz) and its period in 1/os-sample units.
    float FrequenceVoie(int64_t slot) const { return mVoie[BorneVoie(slot)].f; }
    int64_t PeriodeVoie(int64_t slot) const { return mVoie[BorneVoie(slot)].periode; }
    float LargeurVoie(int64_t slot) const { return mVoie[BorneVoie(slot)].largeurLisse; }

  private:
    enum EtatSynchro : int64_t
    {
        kSynchroRepos = 0,
        kFrontAttendu = 1,   // own threshold crossed, waiting Q + 1 samples
        kSynchroAttendue = 2 // master wrap seen, waiting Q + 1 samples
    };

    // What the triangle integrator reads of a place, 2 Q samples after it was generated.
    struct Historique
    {
        float invF;
        float largeur;
        int64_t compteur;
        int64_t w;
    };
    static_assert(sizeof(Historique) == 3 * sizeof(int64_t), "three int64 per place");

    // Everything one slot keeps between blocks.
    struct Voie
    {
        int64_t etat = kEtatMuet;
        float freqBase = 1.0f;
        float largeurBase = 0.1f;
        int64_t modeSynchro = 0;
        float cibleCarre = 0.0f, cibleScie = 0.0f, cibleTriangle = 0.0f;
        float niveauCarre = 0.0f, niveauScie = 0.0f, niveauTriangle = 0.0f;
        float niveauBruit = 0.0f;
        float profondeurPwm = 0.0f;

        // Pitch and width.
        float f = 10.0f; // Hz
        float invF = 0.1f;
        float largeurLisse = 0.1f; // w, gliding toward its target
        float largeurCible = 0.1f;
        float largeurUtilisee = 0.1f; // width the generator runs with

        // Generator (units of 1/os sample).
        int64_t periode = 1; // P
        float invP = 1.0f;
        float fPeriode = 0.0f;   // f and rate the period, pas, seuilBas and sinusPas were worked
        float fsPeriode = 0.0f;  // out for (0: none yet)
        float pas = 0.0f;        // phase step os / P per sample
        int64_t largeurW = 0;    // W = round(P w)
        float seuilBas = 0.0f;   // wrap threshold
        float seuilHaut = 0.0f;  // width-edge threshold
        double phase = 0.0;      // 0.5 at a period start, falling by 1 per period
        int64_t compteur = 0;    // since the period start
        float carre = -0.5f;     // square level, +-0.5
        float triNiveau = -0.5f; // pulse level fed to the triangle's integrator
        bool haute = false;      // in the high part of the period
        int64_t retard = 0;      // edge delay counter
        int64_t etatSynchro = kSynchroRepos;
        int64_t modeVerrou = 0; // sync mode latched between sync events
        double phaseSynchro = 0.0;

        bool resetDemande = true;
        bool demarre = false;
        bool largeurChangee = false;
        bool freqChangee = false;

        double sinusPhase = 0.0; // table positions
        float sinusPas = 0.0f;
        float sinusGain = 0.0f;

        int64_t users[3] = {}; // main, sync, sine

        // Rings of the bank's ring size, and the position generation has reached.
        float* fifoScie = nullptr;
        float* fifoCarre = nullptr;
        float* fifoIntegr = nullptr; // band-limited pulse for the triangle
        float* fifoTriangle = nullptr;
        float* fifoSinus = nullptr;
        int64_t* fifoSynchro = nullptr;
        Historique* hist = nullptr;
        int64_t ecriture = 0;
        int64_t marqueur = -1; // cursor of the last committed edge, -1 when none

        // Triangle integrator.
        int64_t decompte = 0; // start countdown
        double acc = 0.0;
        float echelle = 1.0f;
        float wMem = 0.5f;
        float invFMem = 1.0f;
        float z = 0.0f; // leak (DC) state

        double bruitX = 0.1;
        // The noise cords' last sum m and its 10^(1.2 m), kept while the sum does not move.
        float bruitSomme = 0.0f;
        float bruitFacteur = 1.0f;

        // Output-stage bookkeeping.
        int64_t blocsSansEcriture = 3;
        bool scieAvant = false;
        bool carreAvant = false;
        bool integrAvant = false;
        bool sinusAvant = false;

        // Modulation sums of the block being generated.
        float sommePitch = 0.0f;
        float facteurLineaire = 1.0f;
        float sommeLargeur = 0.0f;

        const BufferAudio* inSynchro = nullptr;
        const BufferAudio* inFm = nullptr;
        const BufferAudio* inBend = nullptr;
        const BufferAudio* inFmDepth = nullptr;
        const BufferAudio* inLargeur = nullptr;
        CordonsEntree inPitch;
        CordonsEntree inLargeurs;
        CordonsEntree inBruit;
    };

    // The generator's running state over a block's sample loop, kept in locals (the ring stores
    // could otherwise alias the slot's fields); the slot holds it again around every call that
    // reads or moves it.
    struct EtatGenerateur
    {
        // What the sample loop moves itself...
        double phase;
        int64_t compteur, retard, etatSynchro, marqueur;
        // ... and what only the calls move (the slot always holds it).
        int64_t modeVerrou, largeurW;
        float pas, seuilBas, seuilHaut, carre, triNiveau, invF, largeurUtilisee, sinusPas;
        bool haute;

        void ChargeCourant(const Voie& v)
        {
            phase = v.phase;
            compteur = v.compteur;
            retard = v.retard;
            etatSynchro = v.etatSynchro;
            marqueur = v.marqueur;
        }
        void Range(Voie& v) const
        {
            v.phase = phase;
            v.compteur = compteur;
            v.retard = retard;
            v.etatSynchro = etatSynchro;
            v.marqueur = marqueur;
        }
        void ChargeParametres(const Voie& v)
        {
            sinusPas = v.sinusPas;
            modeVerrou = v.modeVerrou;
            largeurW = v.largeurW;
            pas = v.pas;
            seuilBas = v.seuilBas;
            seuilHaut = v.seuilHaut;
            carre = v.carre;
            triNiveau = v.triNiveau;
            invF = v.invF;
            largeurUtilisee = v.largeurUtilisee;
            haute = v.haute;
        }
        void Charge(const Voie& v)
        {
            ChargeCourant(v);
            ChargeParametres(v);
        }
    };

    // Waveforms of one slot's pass.
    struct Passe
    {
        bool scie = false;
        bool carre = false;
        bool triangle = false;
        bool sinus = false;
        bool limitee = false;       // any band-limited waveform
        bool carreMaintenu = false; // the square ring is written (square or triangle on)
    };

    void ReglageFrequence(float fs);
    void CalculDiscontinuite();

    struct NoteBloc
    {
        float cible, lo, hi; // width target and limits
        float f;             // Hz
    };
    NoteBloc CibleNote(const Voie& v, const Passe& ps) const;
    bool GestionNote(Voie& v, const NoteBloc& n);
    float PasGlisse(float lisse, const NoteBloc& n) const;
    static bool FinGlisse(float w, const NoteBloc& n);
    float PasLargeur(float lisse, const NoteBloc& n, bool& glisse) const;
    void CalculParametres(Voie& v);
    void Demarrage(Voie& v);
    void AppliqueLargeur(Voie& v);
    void GenerationOscillateurs(Voie& v, const Passe& ps);
    template <bool kScie, bool kCarre, bool kTriangle, bool kSinus> void GenereBloc(Voie& v, const Passe& ps);
    // The same block edge by edge, where no restart, sync or regenerated place can interrupt it.
    template <bool kScie, bool kCarre, bool kTriangle, bool kSinus>
    void GenereFronts(Voie& v, const NoteBloc& note, const Passe& ps);
    struct Ligne;
    struct Glisse;
    template <bool kScie, bool kCarre, bool kTriangle, bool kSinus>
    void EcritPlaces(Voie& v, const Ligne& l, int64_t base, int64_t a, int64_t b);
    // GenereBloc's pieces: the free run over a Parcours, the hard-sync detection, the threshold
    // test and edge delay of a sample, and an edge's commit.
    struct Differees;
    struct Parcours;
    template <bool kScie, bool kCarre, bool kTriangle, bool kGarde>
    int64_t Course(const Parcours& c, const EtatGenerateur& g, const NoteBloc& note, double& ph, float& lisse,
                   bool& glisse, bool& changee) const;
    int64_t SynchroMaitre(Voie& v, EtatGenerateur& g, const BufferAudio& maitre, int64_t i, int64_t os) const;
    template <bool kDiffere>
    void SeuilEtFront(Voie& v, const Passe& ps, EtatGenerateur& g, Differees& d, int64_t& curseur, int64_t& i,
                      int64_t cur, int64_t q, int64_t os);
    template <bool kDiffere>
    void Front(Voie& v, const Passe& ps, EtatGenerateur& g, Differees& d, int64_t& curseur, int64_t& i,
               double pasScie, float pasCarre, float pasTriangle, int64_t base, bool largeur, bool synchro);
    void PoseFront(Voie& v, const Passe& ps, int64_t curseur, double pasScie, float pasCarre, float pasTriangle,
                   int64_t base, bool largeur, bool synchro);
    void DebutPeriode(Voie& v);
    void FrequenceEnAttente(Voie& v);
    void ValideFront(Voie& v, const Passe& ps, int64_t& curseur, int64_t& index, double pasScie,
                     float pasCarre, float pasTriangle, int64_t base, bool front, bool synchro);
    template <bool kScie, bool kCarre, bool kIntegr>
    void AjouteResidus(Voie& v, float pasScie, float pasCarre, float pasIntegr, int64_t j0,
                       int64_t curseur) const;
    // The triangle integrator's running state, held in locals over a block.
    struct Integrateur
    {
        int64_t decompte;
        double acc;
        float echelle, wMem, invFMem, z;
    };
    float EchTriangle(Integrateur& t, uint64_t& cle, const Historique& h, float integr, float fuite,
                      float unMoinsFuite) const;
    // A place's inverse frequency and width, bit for bit, as one word.
    static uint64_t CleHistorique(const Historique& h)
    {
        uint64_t k;
        std::memcpy(&k, &h, sizeof k);
        return k;
    }
    // Places whose triangle and sine wait for their own loop: runs of places in the order the
    // sample loop reached them, and for each place its sine step and the integrator ring entry
    // the triangle reads.
    struct PlaceDifferee
    {
        int64_t place;
        int64_t n;
    };
    struct Differees
    {
        static constexpr int64_t kRuns = 16;
        static constexpr int64_t kPlaces = 128;
        PlaceDifferee runs[kRuns];
        int64_t nRuns = 0;
        int64_t nPlaces = 0;
        bool triangle = false;
        bool sinus = false;
        float integr[kPlaces];
        float pas[kPlaces];

        // No room for n more places.
        bool Pleine(int64_t n) const { return nPlaces + n > kPlaces || nRuns == kRuns; }
        // The n places from debut, their entries already written, join the runs.
        void AjouteRun(int64_t debut, int64_t n)
        {
            nPlaces += n;
            if (nRuns > 0)
            {
                PlaceDifferee& d = runs[nRuns - 1];
                if (d.place + d.n == debut)
                {
                    d.n += n;
                    return;
                }
            }
            runs[nRuns] = {debut, n};
            ++nRuns;
        }
        // One place reached for the first time, with the integrator entry it reads and its sine step.
        void Ajoute(int64_t place, float integrLu, float pasSinus)
        {
            integr[nPlaces] = integrLu;
            pas[nPlaces] = pasSinus;
            AjouteRun(place, 1);
        }
    };
    void TraiteDifferees(Voie& v, Differees& d);
    // The pending places worked out now (a restart, or no room left).
    template <bool kDiffere> void TraiteEnAttente(Voie& v, Differees& d);
    // Room for n more places, the pending ones worked out first when there is none.
    template <bool kDiffere> void Reserve(Voie& v, Differees& d, int64_t n);
    template <bool kTriangle, bool kSinus> void TraiteDifferees(Voie& v, const Differees& d);
    void Differe(int64_t s, bool fin);
    template <int N> void TraiteGroupe(const int64_t* groupe); // N = 4, or 8 with AVX2
    void Reechelle(Integrateur& t, uint64_t& cle, const Historique& h) const;
    float EchelleTriangle(float largeur, float inverse) const;
    static constexpr int64_t kSinusMorceau = 64; // places the sine interpolates at a time
    void EcritSinus(Voie& v, const double* phases, int64_t n, int64_t place);
    void SortieEch(int64_t s, Voie& v, const Passe& ps);
    // A slot that renders this block, and one whose noise sounds in it.
    static bool Sonne(const Voie& v)
    {
        return v.etat == kEtatSonne && v.users[0] + v.users[1] + v.users[2] > 0;
    }
    static bool BruitSonne(const Voie& v) { return Sonne(v) && v.niveauBruit != 0.0f; }
    void SuitesBruit();
    bool ListeBruits(int64_t* liste, int64_t& n, const COscillateur& autre) const;
    float NiveauBruit(Voie& v);
    void SortieEchNoise(Voie& v, float* d, bool ajoute);
    void EffaceFifos(Voie& v);
    double SuivantXs();

    int64_t mNumero = 0;
    float mFs = 44100.0f;
    float mFsMs = 44.1f;
    float mInvFs = 1.0f / 44100.0f;
    float mMoins16SurFs = -16.0f / 44100.0f;
    int64_t mBloc = kBlocDefaut;
    int64_t mGarde = 0;
    int64_t mNbrVoies = 0;

    // Step tables of the rate.
    const JeuEchelons* mEchelons = nullptr;
    int64_t mOs = 512;
    int64_t mLongueur = 16384;
    int64_t mTaps = 32;
    int64_t mCentre = 8192;
    int64_t mQ = 8;
    float mFsOs = 44100.0f * 512.0f;
    float mInvFsOs = 1.0f / (44100.0f * 512.0f);

    // Ring geometry (fixed at Init) and the shared read position.
    int64_t mAvance = 2 * kBlocDefaut;
    int64_t mTailleFifo = 256;
    int64_t mMasque = 255;
    int64_t mLecture = 0;

    float* mSinus = nullptr;
    int64_t mTailleSinus = 0;
    int64_t mMasqueSinus = 0;
    bool mSinusPropre = false;
    float* mRatio = nullptr;
    int64_t mTailleRatio = 0;
    int64_t mCentreRatio = 0;
    bool mRatioPropre = false;

    float mFmAmount = 0.0f;
    float mFmDepthAmount = 0.0f;
    float mBendRange = 24.0f;
    double mXs = 0.1;
    uint32_t mLcg = 0;
    double mK = 0.01; // edge imperfection constant
    float mCoef50 = 0.0f;
    float mCoef04 = 0.0f;
    float mGlisse[kBlocMax] = {}; // (1 - mCoef04)^i: what is left of the width's distance i steps on
    double mInvLnGlisse = 0.0;    // 1 / ln(1 - mCoef04)
    float mFuite = 0.0f; // triangle leak a
    float mUnMoinsFuite = 0.0f;
    EQBand mFiltreBruit;

    int64_t mActif = 0;
    int64_t mUtilise = 0;
    int64_t mNbrUsers = 0;

    Voie mVoie[kNbrVoies];
    float* mMemFloat = nullptr; // every slot's float rings
    int64_t* mMemEntier = nullptr;

    SortieVoies<float> mPrincipale;
    SortieVoies<float> mSinusSortie;
    SortieVoies<int64_t> mSynchro;
    float mSuiteBruit[kNbrVoies][kBlocMax] = {}; // each slot's chaotic sequence for the block, in -1..1
    bool mBruitFiltre = false; // this block's mSuiteBruit already hold the filtered, scaled noise
    Differees mDifferees[kNbrVoies];
    int64_t mGroupe[8] = {}; // slots waiting to go side by side
    int64_t mNbrGroupe = 0;
};
