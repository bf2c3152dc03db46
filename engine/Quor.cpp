// CQuor life cycle: construction, Init, rate change, restart, panic, shut-down and small queries.
#include "Quor.h"

namespace
{
// Every bank is built at this rate; code 2 then moves the whole engine to the host's rate.
constexpr long kFsConstruction = 44100;
} // namespace

// mConnexions has no initializer in the class, so without this loop the cord table would hold
// indeterminate values; -1 marks a free cord.
CQuor::CQuor()
{
    VideAnneauNotes();
    for (auto& entree : mConnexions)
        for (auto& rangee : entree)
            for (int64_t& cordon : rangee)
                cordon = -1;
}

// Fin is safe to repeat, so the destructor releases whatever an owner forgot to.
CQuor::~CQuor()
{
    Fin();
}

// Equal write and read indices are what makes the ring empty; NoteRingFree then gives 63. The drop
// counter is left alone here and is reset by ValeursInitialesGlobales.
void CQuor::VideAnneauNotes()
{
    for (int64_t i = 0; i < kTailleAnneauNotes; ++i)
    {
        mAnneauTouche[i] = -1;
        mAnneauCanal[i] = -1;
        mAnneauVelocite[i] = 0;
    }
    mAnneauEcriture = 0;
    mAnneauLecture = 0;
}

// Allocates the four lookup tables before filling them. On failure the tables already obtained
// stay allocated; Init then calls Fin, which releases them.
bool CQuor::AlloueTables()
{
    mTableRatio = AlloueZero<float>(kTailleTableRatio);
    // One element more than the kTailleSinus announced to the banks, so index kTailleSinus can
    // still be read.
    mTableSinus = AlloueZero<float>(kTailleSinus + 1);
    mTableTangente = AlloueZero<float>(kTailleTangente);
    mTablePuissance = AlloueZero<float>(kTaillePuissance);
    if (mTableRatio == nullptr || mTableSinus == nullptr || mTableTangente == nullptr ||
        mTablePuissance == nullptr)
        return false;
    RemplitTableRatio(mTableRatio);
    RemplitSinusColore(mTableSinus);
    RemplitTangente(mTableTangente);
    RemplitPuissance(mTablePuissance);
    return true;
}

// Needs the tables from AlloueTables, since their addresses are lent to the banks. It stops at the
// first bank that fails and leaves the earlier ones built, relying on Init to call Fin.
bool CQuor::InitBanques()
{
    // Oscillators first: bank I decides the block and guard lengths of every other bank.
    mParamOsc = ParamOscillateur{};
    mParamOsc.slotCount = kNbrVoies;
    mParamOsc.sineTable = mTableSinus;
    mParamOsc.sineTableSize = kTailleSinus;
    mParamOsc.pitchRatioTable = mTableRatio;
    mParamOsc.pitchRatioTableLength = kTailleTableRatio;
    if (mOsc[0].Init(&mParamOsc, kFsConstruction, 1) != 0 ||
        mOsc[1].Init(&mParamOsc, kFsConstruction, 2) != 0)
        return false;
    // Block and guard lengths are read back from the bank, not assumed. The FIFO gets two blocks,
    // 88 samples for a block of 44, so a new block fits behind up to one block of undelivered
    // samples.
    mBloc = mOsc[0].GetNbrEchSynthese();
    mFifoCapacite = 2 * mBloc;
    mGarde = mOsc[0].GetNbrEchGarde();
    mGardeBloc = mGarde + mBloc;
    // Checked before these lengths size any other bank or buffer; mSignaux, for one, has a fixed
    // row length of kBlocMax.
    if (!GeometrieValide(mBloc, mGarde))
        return false;

    mParamFiltre = ParamFiltrage{};
    mParamFiltre.slotCount = kNbrVoies;
    mParamFiltre.blockLength = mBloc;
    mParamFiltre.guardLength = mGarde;
    mParamFiltre.tangentTable = mTableTangente;
    mParamFiltre.tangentTableSize = kTailleTangente;
    mParamFiltre.tangentStart = kTangenteDebut;
    mParamFiltre.tangentEnd = kTangenteFin;
    mParamFiltre.powerTable = mTablePuissance;
    mParamFiltre.powerTableSize = kTaillePuissance;
    mParamFiltre.powerStart = kPuissanceDebut;
    mParamFiltre.powerEnd = kPuissanceFin;
    // One record serves all four filters, so they share block, guard and table settings; cutoff
    // and resonance are kept per slot elsewhere.
    for (CFiltrage& f : mFiltre)
        if (f.Init(&mParamFiltre, 2, kFsConstruction) != 0)
            return false;

    mParamAdsr = ParamAdsr{};
    mParamAdsr.blockLength = mBloc;
    mParamAdsr.slotCount = kNbrVoies;
    mParamAdsr.guardLength = mGarde;
    // The filter envelopes E1 and E3 get mode 1, the amplitude envelopes E2 and E4 mode 2. The
    // shared record must be changed before each Init call.
    static constexpr int64_t kModeCourt[4] = {1, 2, 1, 2};
    for (int64_t e = 0; e < 4; ++e)
    {
        mParamAdsr.shortSegmentMode = kModeCourt[e];
        if (mEnv[e].Init(&mParamAdsr, CAdsr::kIdBanque, kFsConstruction) != 0)
            return false;
    }

    mParamVca = ParamVca{};
    mParamVca.blockLength = mBloc;
    mParamVca.slotCount = kNbrVoies;
    mParamVca.guardLength = mGarde;
    for (CVca& v : mVca)
        if (v.Init(&mParamVca, CVca::kIdBanque, kFsConstruction) != 0)
            return false;

    mParamLfo = ParamLfo{};
    mParamLfo.blockLength = mBloc;
    mParamLfo.guardLength = mGarde;
    mParamLfo.sineTable = mOsc[0].GetAdrSinus();
    mParamLfo.sineTableSize = mOsc[0].GetTailleSinus();
    if (mLfo.Init(&mParamLfo, CLfo::kIdBanque, kFsConstruction) != 0)
        return false;

    mParamLfoPoly = ParamLfoPoly{};
    mParamLfoPoly.slotCount = kNbrVoies;
    mParamLfoPoly.blockLength = mBloc;
    mParamLfoPoly.guardLength = mGarde;
    mParamLfoPoly.sineTable = mTableSinus;
    mParamLfoPoly.sineTableSize = kTailleSinus;
    for (CLfoPoly& l : mLfoPoly)
        if (l.Init(&mParamLfoPoly, CLfoPoly::kIdBanque, kFsConstruction) != 0)
            return false;

    mParamMixe = ParamSuperMixe{};
    mParamMixe.slotCount = kNbrVoies;
    mParamMixe.blockLength = mBloc;
    mParamMixe.guardLength = mGarde;
    if (mMixe.Init(&mParamMixe, CSuperMixe::kIdBanque, kFsConstruction) != 0)
        return false;

    mParamRingMod = ParamRingMod{};
    mParamRingMod.blockLength = mBloc;
    // Ring modulator and chorus take the construction rate from their record, not as an argument
    // of Init as the other banks do.
    mParamRingMod.sampleRate = static_cast<float>(kFsConstruction);
    mParamRingMod.carrierTable = mTableSinus;
    mParamRingMod.tableLength = kTailleSinus;
    if (mRingMod.Init(&mParamRingMod) != 0)
        return false;
    // The effects are built at once but start switched off.
    mRingModActif = 0;

    mParamChorus = ParamChorus{};
    mParamChorus.blockLength = mBloc;
    mParamChorus.sampleRate = static_cast<float>(kFsConstruction);
    mParamChorus.table = mTableSinus;
    mParamChorus.tableLength = kTailleSinus;
    if (mChorus.Init(&mParamChorus) != 0)
        return false;
    mChorusActif = 0;

    mParamDelai = ParamDelaiSte{};
    if (mDelai.Init(kFsConstruction) != 0)
        return false;
    mDelaiActif = 0;
    if (mExpWha.Init(kFsConstruction) != 0)
        return false;

    mParamMatrice = ParamMatrice{};
    mParamMatrice.blockLength = mBloc;
    mParamMatrice.guardLength = mGarde;
    mParamMatrice.slotCount = kNbrVoies;
    return mMatrice.Init(&mParamMatrice, CMatrice::kIdBanque, kFsConstruction) == 0;
}

// Builds one signal shared by the whole engine. The data pointer sits mGarde elements into the
// allocation, so indices from -mGarde to -1 reach the guard; mem keeps the start of the block,
// which is the address to release.
bool CQuor::SignalGlobal(float*& mem, BufferAudio& desc)
{
    mem = AlloueZero<float>(mGardeBloc);
    if (mem == nullptr)
        return false;
    desc = BufferAudio{};
    desc.kind = 1;
    desc.variant = 1;
    desc.data = mem + mGarde;
    desc.guard = mGarde;
    desc.length = mBloc;
    desc.elementKind = kElementFloat;
    return true;
}

// Uses the lengths set by InitBanques, so it must run after it. A failure leaves a partial set of
// buffers for Fin to release.
bool CQuor::AlloueTampons()
{
    mFifoG = AlloueZero<float>(mFifoCapacite);
    mFifoD = AlloueZero<float>(mFifoCapacite);
    if (mFifoG == nullptr || mFifoD == nullptr)
        return false;
    // kNbrSortiesVoix is 0 outside the multi-output build; the voice FIFOs then stay null, which
    // ReStart tests for.
    for (int64_t p = 0; p < kNbrSortiesVoix; ++p)
        if ((mFifoVoix[p] = AlloueZero<float>(mFifoCapacite)) == nullptr)
            return false;
    // The list holds the addresses of the members, so each allocation lands in the member itself
    // and not in a copy.
    float** travail[] = {&mSignal, &mAnneauG, &mAnneauD, &mEffetsG, &mEffetsD};
    for (float** t : travail)
        if ((*t = AlloueZero<float>(mBloc)) == nullptr)
            return false;

    if (!mSigGate.Alloue(mGarde, mBloc, 1, kElementGate) ||
        !mSigVelocite.Alloue(mGarde, mBloc, 1, kElementFloat) ||
        !mSigPression.Alloue(mGarde, mBloc, 1, kElementFloat) ||
        !mSigPositionTouche.Alloue(mGarde, mBloc, 1, kElementFloat) ||
        !mSigBrillance.Alloue(mGarde, mBloc, 1, kElementFloat) ||
        !mSigNiveau.Alloue(mGarde, mBloc, 1, kElementFloat) ||
        !mSigPitchBend.Alloue(mGarde, mBloc, 1, kElementFloat))
        return false;
    // Gives the per-slot pitch-bend descriptors the same variant as the global signals built by
    // SignalGlobal.
    for (BufferAudio& d : mSigPitchBend.desc)
        d.variant = 1;

    return SignalGlobal(mMemPressionMax, mSigPressionMax) && SignalGlobal(mMemMolette, mSigMolette) &&
           SignalGlobal(mMemExpression, mSigExpression);
}

// Also runs on an engine that was never built or only partly built, because Init begins with Fin
// and calls it again on failure.
void CQuor::LibereTampons()
{
    Libere(mFifoG);
    Libere(mFifoD);
    for (float*& f : mFifoVoix)
        Libere(f);
    Libere(mSignal);
    Libere(mAnneauG);
    Libere(mAnneauD);
    Libere(mEffetsG);
    Libere(mEffetsD);
    mSigGate.Libere();
    mSigVelocite.Libere();
    mSigPression.Libere();
    mSigPositionTouche.Libere();
    mSigBrillance.Libere();
    mSigNiveau.Libere();
    mSigPitchBend.Libere();
    Libere(mMemPressionMax);
    Libere(mMemMolette);
    Libere(mMemExpression);
    // These pointed inside the blocks just released, so they are cleared to leave no dangling
    // address.
    mSigPressionMax.data = nullptr;
    mSigMolette.data = nullptr;
    mSigExpression.data = nullptr;
    Libere(mTableRatio);
    Libere(mTableSinus);
    Libere(mTableTangente);
    Libere(mTablePuissance);
    // The taps point into the amplifiers' output buffers, which Fin has released before this call.
    for (int64_t s = 0; s < kNbrVoies; ++s)
        mSortieVcaI[s] = mSortieVcaII[s] = nullptr;
}

// Puts one slot into its starting state. The filters start at 10 for the high-pass pair F1 and F2
// and at 1000 for the low-pass pair F3 and F4.
void CQuor::ValeursInitialesVoie(int64_t s)
{
    static constexpr float kCoupures[4] = {10.0f, 10.0f, 1000.0f, 1000.0f};
    for (int64_t f = 0; f < 4; ++f)
    {
        mCoupure[f][s] = kCoupures[f];
        mResonance[f][s] = 0.707f;
    }
    for (int64_t l = 0; l < 2; ++l)
    {
        mLargeur[l][s] = 0.2f;
        mFacteur[l][0][s] = 1.0f; // A
        mFacteur[l][1][s] = 0.4f; // B
        mFacteur[l][2][s] = 1.0f; // C
        mFacteur[l][3][s] = 0.4f; // D
        mFacteur[l][4][s] = 1.0f; // E
        mRatio[l][s] = 1.0f;
        mHauteurFixe[l][s] = 1;
    }
    mEcartPitch[s] = 1.0f;
    mEcartFiltre[s] = 1.0f;
    mOptionOscI[s] = 0;
    // 0.5 is the middle of the 0..1 range, so pan and balance start centred.
    mPanVoie[s] = mNiveauVoie[s] = mBalance[s] = 0.5f;
    mPortamento[s] = mEnvoiAnneau[s] = mEnvoiEffets[s] = 1;
    mGainPanG[s] = mGainPanD[s] = 0.5f;
    mGainLigneI[s] = mGainLigneII[s] = 0.5f;
    mResetVca[s] = 1;
    mPressionVoie[s] = 0.0f;
    mPressionLisse[s] = 0.0f;
    mFreqNote[s] = 440.0f;
    mFacteurToucher[s] = 0.0f;
    mFreqVoie[s] = 0.0f;
    mNoteGlisse[s] = 70.0f;
    mCoefToucher[s] = 0.1f;
    mPasGlissando[s] = 127.0f;
    mVelociteVoie[s] = 0.0f;
    mSuiviClavier[s] = mBrillanceVoie[s] = mNiveauClavier[s] = 0.0f;
    mGateRecente[s] = 0;
    mRelacheDiffere[s] = 0;
    // Row s is cleared in each of the inputs, so cords of an earlier run do not survive a new
    // Init. This has to come before PoseCordonsDefaut, or the default cords would be wiped.
    for (auto& entree : mConnexions)
        for (int64_t& cordon : entree[s])
            cordon = -1;
}

// Depends on mBloc and mEchParMs, so it runs after the rate is stored and the banks are built.
void CQuor::ValeursInitialesGlobales()
{
    mAccordGeneral = 1.0f;
    mVolumeGeneral = 1.0f;
    mFreqFixe = kFrequenceFixe;
    for (float& pente : mPentes)
        pente = 0.0f;
    mMoletteCible = mBendCible = mExpressionCible = 0.0f;
    mMolette = mBend = mExpression = 0.0f;
    mPressionMax = 0.0f;
    mMolettePlusPression = 0;
    mCoefGlisse = 1.0f;
    mDiviseurGlisse = 1.0f;
    mProfondeurToucher = 0.0f;
    mGlissando = 0;
    mPedaleSustain = mSustainActif = mPedalePortamento = mModeSustain = 0;
    mExpressionActive = mWha = 0;
    mArpActif = 0;
    mArpTenue = 0;
    mArpPeriode = 500.0f;
    mArpOctaves = mArpRepetitions = mArpMotif = 0;
    mDureeBloc = static_cast<float>(mBloc) / mEchParMs;
    mNbrCartes = 1;
    mAleatoire.Init(0.1, 0.9999999);
    VideAnneauNotes();
    mNotesPerdues = 0;
    for (EtatFiltreBus& f : mFiltreBus)
        f = EtatFiltreBus{};

    // Converts 200 ms into whole blocks, rounding down: at 44.1 samples per ms and 44 per block,
    // 8820 / 44 = 200.45 gives 200.
    mSeuilAccord = static_cast<int64_t>((mEchParMs * 200.0f) / static_cast<float>(mBloc));
    for (Zone& z : mZones)
    {
        z = Zone{};
        // The starting zone takes keys 0 to 127 on any channel (16), but has no voice position
        // assigned yet.
        z.canal = 16;
        z.toucheBasse = 0;
        z.toucheHaute = 127;
        z.mode = 1;
        for (int64_t& p : z.positions)
            p = -1;
        for (int64_t k = 0; k < 128; ++k)
        {
            z.touchesTenues[k] = -1;
            z.arpTriees[k] = z.arpJouees[k] = -1;
            z.arpVelTriees[k] = z.arpVelJouees[k] = 0;
        }
        // Starts one block past the threshold, 201 for a threshold of 200, so the zone begins
        // outside the chord window.
        z.ageAccord = mSeuilAccord + 1;
        // Copies the step length, so mArpPeriode must already have its starting value of 500 ms.
        z.arpPhase = mArpPeriode;
        z.arpRedemarre = 1;
    }
    for (int64_t& carte : mDerniereCarte)
        carte = 0;
    // Maps velocity 0..127 linearly to 0..1; 64 gives about 0.504.
    for (int64_t v = 0; v < 128; ++v)
        mTableVelocite[v] = static_cast<float>(v) / 127.0f;
    RemplitDemiTons(mTableDemiTons);
}

// Derives the smoothing coefficients from mEchParMs, so it must be run again after that value
// changes. The first argument is a time in ms.
void CQuor::CalculCoefficients()
{
    const double fs = static_cast<double>(mEchParMs) * 1000.0;
    mCoef08 = CoefLissage(0.8, fs);
    mCoef002 = CoefLissage(0.02, fs);
    mCoef3 = CoefLissage(3.0, fs);
    mCoef3Pression = CoefLissage(3.0, fs);
    mCoef10 = CoefLissage(10.0, fs);
}

// Builds in dependency order: tables, banks, buffers, starting values, then cords and mixer. Any
// failure goes through Fin, so no half-built engine is left running.
long CQuor::Init(ParamQuor* p)
{
    // Comes before the argument check, so even a refused call stops and releases the previous
    // engine.
    Fin();
    if (p == nullptr || !TauxUtilisable(p->sampleRate))
        return 1;

    mFs = p->sampleRate;
    mEchParMs = mFs * 0.001f;
    mNbrCanaux = p->count;

    // The order matters: if the tables fail, InitBanques is not reached and no bank receives a
    // null table.
    if (!AlloueTables() || !InitBanques())
    {
        Fin();
        return 1;
    }

    mFifoRemplissage = 0;
    if (!AlloueTampons())
    {
        Fin();
        return 1;
    }
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        // The starting key -72 lies outside 0..127, so it matches no real key.
        mEtatVoie[s] = mEtatVoiePrecedent[s] = kEtatMuet;
        mToucheVoie[s] = -72;
        ValeursInitialesVoie(s);
    }
    ValeursInitialesGlobales();
    CalculCoefficients();
    // The effects-bus band must have a sample period before the first block is rendered.
    mEqEffets.Initialize(1.0f / mFs);

    // Raised before the default cords are laid, because GetAdrOutput gives out no control signal
    // while the engine is stopped.
    mEnMarche = 1;
    PoseCordonsDefaut();

    // Caches the amplifiers' output addresses for the output stage. They hold only as long as the
    // banks are built, and Fin clears them.
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        mSortieVcaI[s] = mVca[0].GetAdrOutput(2, s)->data;
        mSortieVcaII[s] = mVca[1].GetAdrOutput(2, s)->data;
    }

    // Mixer channels 1, 3 and 5 chain into 0, 2 and 4; channels 1 and 3 start at gain 0.
    static constexpr float kGains[6] = {1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f};
    static constexpr int64_t kModes[6] = {0, 1, 0, 1, 0, 1};
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        for (int64_t c = 0; c < 6; ++c)
        {
            mParamMixe.slot = s;
            mParamMixe.channel = c;
            mParamMixe.gain = kGains[c];
            mMixe.Parametrage(&mParamMixe, CSuperMixe::kCodeGain);
            mParamMixe.mode = kModes[c];
            mMixe.Parametrage(&mParamMixe, CSuperMixe::kCodeMode);
        }
    }
    return 0;
}

// Sends one code for one slot to the four envelopes. Only the slot is set here; other fields keep
// the values last written to the shared record.
void CQuor::EnvoieEnveloppes(long code, int64_t slot)
{
    mParamAdsr.slot = slot;
    for (CAdsr& e : mEnv)
        e.Parametrage(&mParamAdsr, code);
}

// Silences the voices, runs the banks once, then changes their rate. The caller must have updated
// mEchParMs first, since the block duration at the end is computed from it and not from the
// argument.
void CQuor::ChgtFreqEch(float sampleRate)
{
    // The negated comparison also rejects NaN, which a plain test for <= 0 would let through. A
    // refused rate changes nothing.
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate))
        return;
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        EnvoieEnveloppes(CAdsr::kCodeRepos, s);
        mEtatVoie[s] = mEtatVoiePrecedent[s] = kEtatMuet;
        mParamVca.slot = s;
        mParamVca.slotState = kEtatMuet;
        for (CVca& v : mVca)
            v.Parametrage(&mParamVca, CVca::kCodeEtat);
        mParamFiltre.slot = s;
        mParamFiltre.slotState = kEtatMuet;
        for (CFiltrage& f : mFiltre)
            f.Parametrage(&mParamFiltre, CFiltrage::kCodeEtat);
        mParamOsc.slot = s;
        mParamOsc.slotState = kEtatMuet;
        for (COscillateur& o : mOsc)
            o.Parametrage(&mParamOsc, COscillateur::kCodeEtat);
        mParamMixe.slot = s;
        mParamMixe.slotState = kEtatMuet;
        mMixe.Parametrage(&mParamMixe, CSuperMixe::kCodeEtat);
        mParamMatrice.slot = s;
        mParamMatrice.slotState = kEtatMuet;
        mMatrice.Parametrage(&mParamMatrice, CMatrice::kCodeEtat);
    }

    // One pass with every slot silent, so each bank settles its buffers.
    for (CAdsr& e : mEnv)
        e.GestionAdsr();
    for (COscillateur& o : mOsc)
        o.Synthese();
    for (CFiltrage& f : mFiltre)
        f.Filtrage();
    // The band takes a sample period, not a rate: 48000 Hz is passed as 1/48000 s.
    mEqEffets.Initialize(1.0f / sampleRate);
    mMixe.GestionSuperMixe();
    mMatrice.Gestion();
    for (CLfoPoly& l : mLfoPoly)
        l.GestionLfo();
    mLfo.GestionLfo();
    for (CVca& v : mVca)
        v.GestionVca(mResetVca);

    // The rate changes only after the silent pass, so no voice is sounding when the banks switch.
    for (CFiltrage& f : mFiltre)
        f.ChgtFreq(sampleRate);
    for (COscillateur& o : mOsc)
        o.ChgtFreq(sampleRate);
    for (CAdsr& e : mEnv)
        e.ChgtFreq(sampleRate);
    for (CVca& v : mVca)
        v.ChgtFreq(sampleRate);
    mMixe.ChgtFreq(sampleRate);
    mMatrice.ChgtFreq(sampleRate);
    mRingMod.ChgtFreq(sampleRate);
    mDelai.ChgtFreq(sampleRate);
    mChorus.ChgtFreq(sampleRate);
    mExpWha.ChgtFreq(sampleRate);
    for (CLfoPoly& l : mLfoPoly)
        l.ChgtFreq(sampleRate);
    mLfo.ChgtFreq(sampleRate);

    // For 44 samples at 48 per ms this gives about 0.917 ms.
    mDureeBloc = static_cast<float>(mBloc) / mEchParMs;
}

// Key -1 means all notes off. The message only enters the note ring and waits there for a later
// block, while ReStart silences the voices at once.
void CQuor::PanicReStart()
{
    ParamQuor panique;
    panique.selector = kNoteOffSelector;
    panique.note = -1;
    Parametrage(&panique, kMsgNote);
    ReStart();
}

void CQuor::ReStart()
{
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        mEtatVoie[s] = kEtatMuet;
        EnvoieEnveloppes(CAdsr::kCodeRepos, s);
    }
    mDelai.ReInitDelai();
    // The fill stays: the samples still owed are delivered as silence.
    float* fifos[] = {mFifoG, mFifoD};
    // The pointers are null before Init and may be after Fin, hence the test. The whole capacity
    // is cleared, not just the filled part.
    for (float* f : fifos)
        if (f != nullptr)
            std::memset(f, 0, static_cast<size_t>(mFifoCapacite) * sizeof(float));
    for (float* f : mFifoVoix)
        if (f != nullptr)
            std::memset(f, 0, static_cast<size_t>(mFifoCapacite) * sizeof(float));
}

// The banks go before LibereTampons because they hold addresses of the shared tables it releases.
void CQuor::Fin()
{
    // Stop first: nothing may render from buffers that are about to go.
    mEnMarche = 0;
    for (CFiltrage& f : mFiltre)
        f.Fin();
    for (COscillateur& o : mOsc)
        o.Fin();
    for (CAdsr& e : mEnv)
        e.Fin();
    for (CVca& v : mVca)
        v.Fin();
    for (CLfoPoly& l : mLfoPoly)
        l.Fin();
    mLfo.Fin();
    mMixe.Fin();
    mMatrice.Fin();
    mRingMod.Fin();
    mChorus.Fin();
    mDelai.Fin();
    mExpWha.Fin();
    LibereTampons();
    // With no fill left, nothing is owed from FIFOs that no longer exist.
    mFifoRemplissage = 0;
}

// Counts the cards on which this voice position has its gate on. An invalid position or a stopped
// engine gives 0.
int64_t CQuor::GetCarteActive(long position)
{
    if (mEnMarche == 0 || position < 0 || position >= kNbrPositions || !mSigGate.Pret())
        return 0;
    int64_t n = 0;
    const int64_t cartes = Borne(mNbrCartes, 0, kNbrCartes);
    // Slots are laid out card by card, eight positions each: position 3 with two cards reads slots
    // 3 and 11.
    for (int64_t c = 0; c < cartes; ++c)
        n += mSigGate.Bloc(position + kNbrPositions * c)[kGateOn];
    return n;
}

int64_t CQuor::GetToucheEnfoncee(long slot)
{
    if (mEnMarche == 0 || !mSigGate.Pret())
        return 0;
    // An out-of-range slot is brought into range by BorneVoie, unlike GetCarteActive, which
    // answers 0 for a bad position.
    return mSigGate.Bloc(BorneVoie(slot))[kGateOn];
}

// Carries no values of its own: the bank gets mParamRingMod as it was last filled.
void CQuor::ParametrageRingMod(long code)
{
    mRingMod.Parametrage(&mParamRingMod, code);
}

int64_t CQuor::NoteRingFree() const
{
    // Adding the size keeps the difference positive after the write index has wrapped: write 2 and
    // read 60 give 6 unread entries.
    const int64_t nonLues = (mAnneauEcriture - mAnneauLecture + kTailleAnneauNotes) % kTailleAnneauNotes;
    // One entry stays unused so that a full ring is not mistaken for an empty one; with 6 unread,
    // 57 are free.
    return kTailleAnneauNotes - 1 - nonLues;
}
