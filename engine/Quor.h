// CQuor: the synthesis engine. Owns every bank, renders 44-sample blocks for 32 voice slots into
// its output FIFO and is driven through Parametrage with one ParamQuor record.
#pragma once

#include "Adsr.h"
#include "Chorus.h"
#include "CommunMoteur.h"
#include "Delai.h"
#include "EQBand.h"
#include "ExpWha.h"
#include "Filtrage.h"
#include "Lfo.h"
#include "LfoPoly.h"
#include "Matrice.h"
#include "Oscillateur.h"
#include "ParamQuor.h"
#include "RingMod.h"
#include "SuperMixe.h"
#include "TablesMoteur.h"
#include "Vca.h"

class CQuorTestAccess;

class CQuor
{
  public:
    static constexpr int64_t kTailleAnneauNotes = 64; // note ring entries; 63 may be unread
    static constexpr int64_t kNbrZones = 4;
    static constexpr int64_t kNbrEntrees = 112; // patch inputs
    static constexpr int64_t kNbrSources = 42;  // patch sources
    static constexpr int64_t kNbrSortiesVoix = kMultiSortie ? kNbrPositions : 0;

    // Engine control signals by signal type (the patch sources 19 to 28).
    enum TypeSignal : int64_t
    {
        kSignalGate = 1,
        kSignalExpression = 9,
        kSignalMolette = 16,
        kSignalVelocite = 17,
        kSignalPression = 18,
        kSignalPitchBend = 19,
        kSignalBrillance = 22,
        kSignalNiveau = 23,
        kSignalPressionMax = 24,
        kSignalPositionTouche = 25,
    };

    CQuor();
    ~CQuor();
    CQuor(const CQuor&) = delete;
    CQuor& operator=(const CQuor&) = delete;

    // Builds everything (tables, banks at 44100 Hz, buffers, control signals). 0 ok, 1 failure;
    // after a failure the engine stays stopped and delivers silence.
    long Init(ParamQuor* p);
    long Parametrage(ParamQuor* p, long code);
    void ChgtFreqEch(float sampleRate);

    // Hand out up to `*wanted` samples from `offset` on; `*wanted` becomes the number written and
    // `*further` tells whether the FIFO still holds samples. Renders at most one block per call.
    // Entries 0 and 1 of `out` are the master pair; in the ten-output build entries 2..9 are the
    // outputs of voice positions 0..7 (a null entry is skipped). Result 0.
    long SortieEchantillons(float** out, int64_t offset, int64_t* wanted, int64_t* further);
    long SortieEchantillonsAdd(float** out, int64_t offset, int64_t* wanted, int64_t* further);
    // Renders one block into the FIFOs at the current fill position (nothing while stopped).
    void Synthese();

    void PanicReStart();
    void ReStart();
    // Releases everything Init allocated and stops the engine; safe to call more than once.
    void Fin();

    int64_t GetCarteActive(long position);
    int64_t GetToucheEnfoncee(long slot);
    int64_t TestFifoSortie() const { return mFifoRemplissage; }
    void ParametrageRingMod(long code);

    // Patch cords (source 0..41 into input 0..111 for one voice position).
    long ValideConnection(int64_t source, int64_t input, int64_t position);
    void LibereConnectionEntree(int64_t input, int64_t source, int64_t position);
    // The six cord entries of that input and row, null for numbers outside the table.
    int64_t* RetourneConnectionEntree(int64_t input, int64_t position);
    static int64_t GetMaxEntree(int64_t input);
    // The engine's own control signal of that type for the slot; none while stopped.
    BufferAudio* GetAdrOutput(int64_t type, int64_t slot);
    void LibereAdrOutput(int64_t /*slot*/) {}

    // How many more note-ring entries code 1 can write without touching unread ones (63 when
    // the ring is empty); and how many note messages were refused because the ring was full.
    int64_t NoteRingFree() const;
    int64_t NoteRingDropped() const { return mNotesPerdues; }
    bool IsRunning() const { return mEnMarche != 0; }
    float GetSampleRate() const { return mFs; }

  private:
    friend class CQuorTestAccess;

    struct Zone
    {
        int64_t canal; // 0..15, 16 = all channels
        int64_t toucheBasse;
        int64_t toucheHaute;
        int64_t mode;   // voice assignment mode
        int64_t arpege; // the zone's arpeggiator switch
        int64_t positions[kNbrPositions];
        int64_t nbrPositions;
        int64_t indexRotation;
        int64_t touchesTenues[128];
        int64_t nbrTenues;
        int64_t nbrSonnantes;
        int64_t compteurNotes;
        int64_t toucheAccord;
        int64_t ageAccord;
        int64_t arpTriees[128];
        int64_t arpVelTriees[128];
        int64_t arpJouees[128];
        int64_t arpVelJouees[128];
        int64_t arpNbr;
        int64_t arpIndex;
        int64_t arpRepetition;
        int64_t arpOctave;
        int64_t arpDescente;
        float arpPhase;
        int64_t arpRedemarre;
        int64_t arpMotif; // pattern in use: takes the pattern setting at a step
        int64_t arpJoue;  // key the arpeggiator sounds in this zone, 0 for none
    };

    struct EtatFiltreBus
    {
        float x1, x2, y1, y2;
    };

    // Control signal buffers of G + B elements for every slot.
    template <class T> using SignalVoies = SortieVoies<T>;

    // Init steps.
    bool AlloueTables();
    bool InitBanques();
    bool AlloueTampons();
    void ValeursInitialesVoie(int64_t s);
    void ValeursInitialesGlobales();
    void CalculCoefficients();
    void PoseCordonsDefaut();
    // Patch cords into the banks: bind or unbind one input of one slot, hand out or give back
    // one source's descriptor for one slot.
    long InitAdresseEntree(int64_t input, const BufferAudio* src, int64_t slot, int64_t cordId);
    void LibereAdresseEntree(int64_t input, int64_t slot, int64_t cordId);
    BufferAudio* RechercheAdresseSortie(int64_t source, int64_t slot);
    void LibereAdresseSortie(int64_t source, int64_t slot);
    void LibereCordon(int64_t input, int64_t position, int64_t cordon);
    void LibereTampons();
    bool SignalGlobal(float*& mem, BufferAudio& desc);

    // Render pieces.
    void VideAnneauNotes();
    void PassageVoies();
    void EtageSortie();
    void BusAnneau();
    template <bool kAnneau> void BoucleBusAnneau(const float* porteuse);
    void HauteurVoie(int64_t s);
    template <bool kAjoute> long Sortie(float** out, int64_t offset, int64_t* wanted, int64_t* further);
    void AvanceFifo(float* fifo, int64_t n);

    // Note handling of the zones.
    void GestionNoteOn(int64_t channel, int64_t key, int64_t velocity);
    void GestionNoteOff(int64_t channel, int64_t key, int64_t velocity);
    void GestionArpegiateur();
    // Assigns a key to a slot of one zone; the zone's state is passed by address.
    void NoteOnPolyphonique(int64_t key, int64_t velocity, int64_t mode, int64_t nbrPositions, int64_t* rotation,
                            int64_t* nbrTenues, int64_t* nbrSonnantes, int64_t* positions, int64_t* derniereCarte,
                            int64_t* touchesTenues, int64_t toucheAccord);
    // Releases a key of one zone, or every note of the zone with key -1 (codes 82, 83, 96 too).
    void NoteOffPolyphonique(int64_t key, int64_t velocity, int64_t mode, int64_t nbrPositions, int64_t* nbrTenues,
                             int64_t* nbrSonnantes, int64_t* positions, int64_t* touchesTenues);
    // Whole-zone forms of the above, as codes 82, 83 and 96 use them.
    void RelacheZone(Zone& z);
    void VideArpegiateur(Zone& z);
    void NoteOn(int64_t key, int64_t slot, int64_t fresh);
    void NoteReplace(int64_t key, int64_t slot);
    void NoteOff(int64_t slot);
    void TriggOnOff(BufferAudio* gates, int64_t onOff, int64_t slot, int64_t legato);
    void MajSuivitClavier(int64_t key, int64_t slot);
    void InitSuivitClavier(int64_t slot);
    // Start of every block: gates of notes that ended too soon to be heard are released now.
    void RelachementsDifferes();
    void FinNote(int64_t slot, bool immediat);
    void RelacheGate(int64_t slot);
    bool Arpegie(const Zone& z) const { return z.arpege != 0 && mArpActif != 0; }
    void ArpegeNoteOn(Zone& z, int64_t key, int64_t velocity, int64_t j);
    bool ArpegeNoteOff(Zone& z, int64_t key, bool relache);
    void PasArpegiateur(Zone& z);

    void EnvoieEnveloppes(long code, int64_t slot);
    void RecalculeRatio(int64_t s);

    // Run state.
    int64_t mEnMarche = 0;
    float mFs = 44100.0f;
    float mEchParMs = 44.1f;
    int64_t mBloc = kBlocDefaut;
    int64_t mGarde = 0;
    int64_t mGardeBloc = 0;
    int64_t mNbrCanaux = 2;
    int64_t mFifoCapacite = 0;
    int64_t mFifoRemplissage = 0;
    int64_t mNbrCartes = 1;

    // Banks and their records.
    ParamOscillateur mParamOsc;
    COscillateur mOsc[2];
    ParamFiltrage mParamFiltre;
    CFiltrage mFiltre[4]; // F1 F2 (high-pass), F3 F4 (low-pass)
    ParamAdsr mParamAdsr;
    CAdsr mEnv[4]; // E1 E3 filter envelopes, E2 E4 amplitude envelopes
    ParamSuperMixe mParamMixe;
    CSuperMixe mMixe;
    ParamVca mParamVca;
    CVca mVca[2];
    ParamLfoPoly mParamLfoPoly;
    CLfoPoly mLfoPoly[2];
    ParamLfo mParamLfo;
    CLfo mLfo;
    ParamMatrice mParamMatrice;
    CMatrice mMatrice;
    ParamRingMod mParamRingMod;
    CRingMod mRingMod;
    ParamChorus mParamChorus;
    CChorus mChorus;
    ParamDelaiSte mParamDelai;
    CDelai mDelai;
    CExpWha mExpWha;
    EQBand mEqEffets;

    // Shared tables lent to the banks.
    float* mTableRatio = nullptr;
    float* mTableSinus = nullptr;
    float* mTableTangente = nullptr;
    float* mTablePuissance = nullptr;

    // FIFOs and work buffers.
    float* mFifoG = nullptr;
    float* mFifoD = nullptr;
    float* mFifoVoix[kNbrPositions] = {};
    float* mSignal = nullptr;
    float mSignaux[kNbrVoies][kBlocMax] = {}; // the output stage: each sounding slot's signal
    float* mAnneauG = nullptr;
    float* mAnneauD = nullptr;
    float* mEffetsG = nullptr;
    float* mEffetsD = nullptr;

    // The engine's control signals.
    SignalVoies<int64_t> mSigGate;
    SignalVoies<float> mSigVelocite;
    SignalVoies<float> mSigPression;
    SignalVoies<float> mSigPositionTouche;
    SignalVoies<float> mSigBrillance;
    SignalVoies<float> mSigNiveau;
    SignalVoies<float> mSigPitchBend;
    float* mMemPressionMax = nullptr;
    float* mMemMolette = nullptr;
    float* mMemExpression = nullptr;
    BufferAudio mSigPressionMax;
    BufferAudio mSigMolette;
    BufferAudio mSigExpression;

    // Output taps: block data of amplifier I's and II's output per slot.
    const float* mSortieVcaI[kNbrVoies] = {};
    const float* mSortieVcaII[kNbrVoies] = {};

    // Per-slot values.
    int64_t mEtatVoie[kNbrVoies] = {};
    int64_t mEtatVoiePrecedent[kNbrVoies] = {};
    float mCoupure[4][kNbrVoies] = {};
    float mResonance[4][kNbrVoies] = {};
    float mLargeur[2][kNbrVoies] = {};
    float mFacteur[2][5][kNbrVoies] = {}; // pitch factors A..E of lines I and II
    float mRatio[2][kNbrVoies] = {};      // line pitch ratios I and II
    float mEcartPitch[kNbrVoies] = {};
    float mEcartFiltre[kNbrVoies] = {};
    int64_t mOptionOscI[kNbrVoies] = {};
    int64_t mHauteurFixe[2][kNbrVoies] = {};
    float mPanVoie[kNbrVoies] = {};
    float mNiveauVoie[kNbrVoies] = {};
    float mBalance[kNbrVoies] = {};
    int64_t mPortamento[kNbrVoies] = {};
    int64_t mEnvoiAnneau[kNbrVoies] = {};
    int64_t mEnvoiEffets[kNbrVoies] = {};
    float mGainLigneI[kNbrVoies] = {};
    float mGainLigneII[kNbrVoies] = {};
    float mGainPanG[kNbrVoies] = {};
    float mGainPanD[kNbrVoies] = {};
    float mPressionVoie[kNbrVoies] = {};
    float mPressionLisse[kNbrVoies] = {};
    uint8_t mResetVca[kNbrVoies] = {};
    int64_t mToucheVoie[kNbrVoies] = {};
    float mVelociteVoie[kNbrVoies] = {};
    float mFreqNote[kNbrVoies] = {};
    float mNoteGlisse[kNbrVoies] = {};
    float mFreqVoie[kNbrVoies] = {};
    float mFacteurToucher[kNbrVoies] = {};
    float mCoefToucher[kNbrVoies] = {};
    float mPasGlissando[kNbrVoies] = {};
    float mSuiviClavier[kNbrVoies] = {};
    float mBrillanceVoie[kNbrVoies] = {};
    float mNiveauClavier[kNbrVoies] = {};
    int64_t mGateRecente[kNbrVoies] = {};    // blocks the envelopes still must see the gate of a new note
    uint8_t mRelacheDiffere[kNbrVoies] = {}; // the note ended, its gate falls once mGateRecente is 0

    // Global values.
    float mAccordGeneral = 1.0f; // master tune
    float mVolumeGeneral = 1.0f;
    float mFreqFixe = kFrequenceFixe;
    float mPentes[4] = {}; // brilliance low, high; level low, high
    float mMoletteCible = 0.0f;
    float mBendCible = 0.0f;
    float mExpressionCible = 0.0f;
    float mMolette = 0.0f;
    float mBend = 0.0f;
    float mExpression = 0.0f;
    float mPressionMax = 0.0f;
    int64_t mMolettePlusPression = 0;
    float mCoefGlisse = 1.0f;
    float mDiviseurGlisse = 1.0f;
    float mProfondeurToucher = 0.0f;
    int64_t mGlissando = 0;
    int64_t mPedaleSustain = 0;
    int64_t mSustainActif = 0;
    int64_t mPedalePortamento = 0;
    int64_t mModeSustain = 0;
    int64_t mExpressionActive = 0;
    int64_t mWha = 0;
    int64_t mRingModActif = 0;
    int64_t mChorusActif = 0;
    int64_t mDelaiActif = 0;
    int64_t mArpActif = 0;
    int64_t mArpTenue = 0;
    float mArpPeriode = 500.0f; // ms
    int64_t mArpOctaves = 0;
    int64_t mArpRepetitions = 0;
    int64_t mArpMotif = 0;
    float mDureeBloc = 0.0f;  // ms
    int64_t mSeuilAccord = 0; // blocks in 200 ms at the Init rate
    float mCoef08 = 0.0f;     // one-pole coefficients for 0.8, 0.02, 3 and 10 ms
    float mCoef002 = 0.0f;
    float mCoef3 = 0.0f;
    float mCoef3Pression = 0.0f;
    float mCoef10 = 0.0f;
    EtatFiltreBus mFiltreBus[4] = {}; // up-sampler L, R; down-sampler L, R
    bool mAnneauUtilise = false;      // a slot fed the ring bus this block
    CLogistique mAleatoire;

    // Note ring.
    int64_t mAnneauTouche[kTailleAnneauNotes] = {};
    int64_t mAnneauCanal[kTailleAnneauNotes] = {};
    int64_t mAnneauVelocite[kTailleAnneauNotes] = {};
    int64_t mAnneauEcriture = 0;
    int64_t mAnneauLecture = 0;
    int64_t mNotesPerdues = 0;

    Zone mZones[kNbrZones] = {};
    int64_t mDerniereCarte[kNbrPositions] = {};
    float mTableVelocite[128] = {};
    float mTableDemiTons[kTailleTableDemiTons] = {};

    // Connection table: 112 inputs x 32 rows x 6 cords of source numbers, -1 when free.
    int64_t mConnexions[kNbrEntrees][kNbrVoies][kNbrCordons];
};
