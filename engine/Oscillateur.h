// COscillateur: bank of 32 oscillators (main, sine and sync outputs per slot). It also fixes the
// engine's block length and guard length.
#pragma once

#include "CommunMoteur.h"
#include "EQBand.h"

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
    void ReInitVoie(int64_t slot);

  private:
    static int64_t GardePourFrequence(float fs);

    int64_t mNumero = 0;
    float mFs = 44100.0f;
    int64_t mBloc = kBlocDefaut;
    int64_t mGarde = 0;
    int64_t mNbrVoies = 0;

    float* mSinus = nullptr;
    int64_t mTailleSinus = 0;
    bool mSinusPropre = false;
    float* mRatio = nullptr;
    int64_t mTailleRatio = 0;
    bool mRatioPropre = false;

    float mFmAmount = 0.0f;
    float mFmDepthAmount = 0.0f;
    float mBendRange = 24.0f;
    double mXs = 0.0;
    uint32_t mLcg = 0;
    EQBand mFiltreBruit;

    int64_t mActif = 0;
    int64_t mUtilise = 0;
    int64_t mNbrUsers = 0;

    int64_t mEtat[kNbrVoies] = {};
    float mFreqBase[kNbrVoies] = {};
    float mLargeurBase[kNbrVoies] = {};
    int64_t mModeSynchro[kNbrVoies] = {};
    float mCibleCarre[kNbrVoies] = {};
    float mCibleScie[kNbrVoies] = {};
    float mCibleTriangle[kNbrVoies] = {};
    float mNiveauCarre[kNbrVoies] = {};
    float mNiveauScie[kNbrVoies] = {};
    float mNiveauTriangle[kNbrVoies] = {};
    float mNiveauBruit[kNbrVoies] = {};
    float mProfondeurPwm[kNbrVoies] = {};
    float mFreq[kNbrVoies] = {};
    int64_t mResetDemande[kNbrVoies] = {};
    int64_t mUsersSortie[3][kNbrVoies] = {}; // main, sync, sine

    SortieVoies<float> mPrincipale;
    SortieVoies<float> mSinusSortie;
    SortieVoies<int64_t> mSynchro;

    const BufferAudio* mInSynchro[kNbrVoies] = {};
    const BufferAudio* mInFm[kNbrVoies] = {};
    const BufferAudio* mInBend[kNbrVoies] = {};
    const BufferAudio* mInFmDepth[kNbrVoies] = {};
    const BufferAudio* mInLargeur[kNbrVoies] = {};
    CordonsEntree mInPitch[kNbrVoies];
    CordonsEntree mInLargeurs[kNbrVoies];
    CordonsEntree mInBruit[kNbrVoies];
};
