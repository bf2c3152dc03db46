// CQuor block render (Synthese: slots, output stage, ring bus, effects) and the output FIFO.
#include "Quor.h"

#include <algorithm>

namespace
{
constexpr int64_t kEtatEnvFini1 = CAdsr::kEtatRelache;
constexpr int64_t kEtatEnvFini2 = CAdsr::kEtatRepos;

// Half-band filter of the ring bus, used both to up-sample and to down-sample by 2.
constexpr float kBusGain = 0.34450814f;
constexpr float kBusA1 = 0.064064056f; // on y[n-1]
constexpr float kBusA2 = 0.3139685f;   // on y[n-2]

// One step of a section from its scaled input; the guard against denormals applies to what the
// up-sampler keeps.
template <bool kGarde, class Etat> inline float PasBus(Etat& e, float x)
{
    float y = x + 2.0f * e.x1 + e.x2 - kBusA1 * e.y1 - kBusA2 * e.y2;
    if constexpr (kGarde)
        y = AntiDenormal(y);
    e.x2 = e.x1;
    e.x1 = x;
    e.y2 = e.y1;
    e.y1 = y;
    return y;
}

bool EnvFinie(int64_t etat)
{
    return etat == kEtatEnvFini1 || etat == kEtatEnvFini2;
}

// tanh-shaped clipper with a bias of 0.2, read from the 50-entry table.
float SoftClip(float y)
{
    const float u = 0.8f * y + 0.2f;
    const float m = 10.0f * std::fabs(u);
    int64_t i;
    float f, w;
    if (m < 48.99999f)
    {
        i = static_cast<int64_t>(m);
        f = m - static_cast<float>(i);
        w = 1.0f - f;
    }
    else
    {
        i = 48;
        f = 0.99998856f;
        w = 1.1444092e-05f;
    }
    const float t = w * sTableTanh[i] + f * sTableTanh[i + 1];
    return std::copysign(t, u) - 0.2f;
}
} // namespace

void CQuor::Synthese()
{
    if (mEnMarche == 0)
        return;

    // 1..3: notes, chord age, arpeggiator.
    RelachementsDifferes();
    while (mAnneauLecture != mAnneauEcriture)
    {
        const int64_t i = mAnneauLecture;
        const int64_t touche = mAnneauTouche[i];
        if (touche > 0)
            GestionNoteOn(mAnneauCanal[i], touche, mAnneauVelocite[i]);
        else
            GestionNoteOff(mAnneauCanal[i], touche == -1 ? -1 : -touche, mAnneauVelocite[i]);
        mAnneauLecture = (mAnneauLecture + 1) % kTailleAnneauNotes;
    }
    for (Zone& z : mZones)
        ++z.ageAccord;
    if (mArpActif != 0)
        GestionArpegiateur();

    // 4: envelopes.
    for (CAdsr& e : mEnv)
        e.GestionAdsr();

    // 5: controllers.
    mMolette = PasLissage(mMolette, mMoletteCible, mCoef3);
    mSigMolette.data[0] = mMolette;
    mExpression = PasLissage(mExpression, mExpressionCible, mCoef3);
    mSigExpression.data[0] = mExpression;
    const float ecartBend = mBend - mBendCible;
    mBend = PasLissage(mBend, mBendCible, (ecartBend > 0.5f || ecartBend < -0.5f) ? mCoef002 : mCoef08);

    // 6..8: slots, highest pressure, ring trigger.
    PassageVoies();

    // 9, 10: LFOs and synthesis.
    mLfo.GestionLfo();
    for (CLfoPoly& l : mLfoPoly)
        l.GestionLfo();
    COscillateur::BruitsEnsemble(mOsc[0], mOsc[1]);
    for (COscillateur& o : mOsc)
        o.Synthese();
    mMixe.GestionSuperMixe();
    mMatrice.Gestion();
    // F1 with F2, then F3 with F4: each pair's slots side by side unless one reads the other.
    CFiltrage::FiltrageEnsemble(mFiltre[0], mFiltre[1]);
    CFiltrage::FiltrageEnsemble(mFiltre[2], mFiltre[3]);
    for (CVca& v : mVca)
        v.GestionVca(mResetVca);
    std::memset(mResetVca, 0, sizeof(mResetVca));

    // 11: clear this block's part of the FIFOs and the work buffers.
    const size_t octets = static_cast<size_t>(mBloc) * sizeof(float);
    std::memset(mFifoG + mFifoRemplissage, 0, octets);
    std::memset(mFifoD + mFifoRemplissage, 0, octets);
    for (int64_t p = 0; p < kNbrSortiesVoix; ++p)
        std::memset(mFifoVoix[p] + mFifoRemplissage, 0, octets);
    float* travail[] = {mAnneauG, mAnneauD, mEffetsG, mEffetsD};
    for (float* t : travail)
        std::memset(t, 0, octets);
    mAnneauUtilise = false;

    // 12, 13: output stage and ring bus.
    EtageSortie();
    BusAnneau();

    // 14, 15: gate records and LFO retriggers.
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        int64_t* g = mSigGate.Bloc(s);
        g[kGateRetrigger] = 0;
        g[kGateLegato] = 0;
        g[kGateReleased] = 0;
    }
    for (CLfoPoly& l : mLfoPoly)
        l.ResetRetrigg();
    mLfo.ResetRetrigg();

    // 16: effects chain on the effects bus, in place.
    mEqEffets.SetFreq(10.0f);
    mEqEffets.SetQ(1.0f);
    mEqEffets.SetType(EQBand::kHighPass);
    mEqEffets.Process(mEffetsG, mEffetsD, mEffetsG, mEffetsD, mBloc);
    if (mChorusActif != 0)
        mChorus.TraitementReplace(mEffetsG, mEffetsD, mEffetsG, mEffetsD, mBloc);
    if (mDelaiActif != 0)
        mDelai.TraitementStereo(mEffetsG, mEffetsD, mEffetsG, mEffetsD, mBloc);

    // 17: master += effects bus.
    float* g = mFifoG + mFifoRemplissage;
    float* d = mFifoD + mFifoRemplissage;
    for (int64_t k = 0; k < mBloc; ++k)
    {
        g[k] += mEffetsG[k];
        d[k] += mEffetsD[k];
    }
}

void CQuor::PassageVoies()
{
    bool declencheAnneau = false;
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        const int64_t etats[2] = {mEnv[1].SortieEtat(s), mEnv[3].SortieEtat(s)};
        for (const int64_t etat : etats)
        {
            if (EnvFinie(etat))
                continue;
            mEtatVoie[s] = kEtatSonne;
            if (etat <= CAdsr::kEtatSustain && mPortamento[s] == 1)
                declencheAnneau = true;
            if (mModeSustain != 0 || etat != CAdsr::kEtatRelease)
                mSigPitchBend.Bloc(s)[0] = mBend;
        }
        if (EnvFinie(etats[0]) && EnvFinie(etats[1]))
        {
            const bool tombe = mEtatVoie[s] == kEtatSonne;
            if (tombe)
            {
                mEtatVoie[s] = kEtatMuet;
                EnvoieEnveloppes(CAdsr::kCodeRepos, s);
            }
            mPressionLisse[s] = mMolettePlusPression != 0 ? mMoletteCible : 0.0f;
            mPressionVoie[s] = 0.0f;
            mSigPression.Bloc(s)[0] = 0.0f;
            if (!tombe)
                continue;
        }

        const float ciblePression = mPressionVoie[s] + (mMolettePlusPression != 0 ? mMoletteCible : 0.0f);
        mPressionLisse[s] = PasLissage(mPressionLisse[s], ciblePression, mCoef3Pression);
        mSigPression.Bloc(s)[0] = mPressionLisse[s];

        const int64_t etat = mEtatVoie[s];
        mParamVca.slot = s;
        mParamVca.slotState = etat;
        for (CVca& v : mVca)
            v.Parametrage(&mParamVca, CVca::kCodeEtat);
        mParamMixe.slot = s;
        mParamMixe.slotState = etat;
        mMixe.Parametrage(&mParamMixe, CSuperMixe::kCodeEtat);
        mParamMatrice.slot = s;
        mParamMatrice.slotState = etat;
        mMatrice.Parametrage(&mParamMatrice, CMatrice::kCodeEtat);
        mParamFiltre.slot = s;
        mParamFiltre.slotState = etat;
        for (int64_t f = 0; f < 4; ++f)
        {
            mParamFiltre.cutoff = mCoupure[f][s] * mEcartFiltre[s];
            mParamFiltre.resonance = mResonance[f][s];
            mParamFiltre.type = f < 2 ? CFiltrage::kPasseHaut : CFiltrage::kPasseBas;
            mFiltre[f].Parametrage(&mParamFiltre, CFiltrage::kCodeReglage);
        }
        for (CFiltrage& f : mFiltre)
            f.Parametrage(&mParamFiltre, CFiltrage::kCodeEtat);

        HauteurVoie(s);

        mParamOsc.slot = s;
        mParamOsc.slotState = etat;
        for (int64_t l = 0; l < 2; ++l)
        {
            const float base = mHauteurFixe[l][s] != 0 ? mFreqFixe : mFreqVoie[s];
            mParamOsc.frequency = base * mRatio[l][s];
            mParamOsc.pulseWidth = mLargeur[l][s];
            mParamOsc.syncMode = l == 0 ? mOptionOscI[s] : 0;
            mOsc[l].Parametrage(&mParamOsc, COscillateur::kCodeEtat);
        }
    }

    // 7: highest pressure.
    float m = 0.0f;
    for (int64_t s = 0; s < kNbrVoies; ++s)
        m = std::max(m, mSigPression.Bloc(s)[0]);
    mPressionMax = PasLissage(mPressionMax, m, mCoef3);
    mSigPressionMax.data[0] = mPressionMax;

    // 8: ring modulator envelope follows the slots while no arpeggiator drives it.
    if (mArpActif == 0)
        mRingMod.Parametrage(&mParamRingMod,
                             declencheAnneau ? CRingMod::kCodeDeclenche : CRingMod::kCodeRelache);
}

void CQuor::EtageSortie()
{
    const int64_t B = mBloc;
    // Each sounding slot's signal, then the expression stage over all of them, then in slot
    // order each one's voice output, pan and routing (the sums keep the slot order).
    int64_t voies[kNbrVoies];
    float* signaux[kNbrVoies];
    int64_t n = 0;
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        if (mEtatVoie[s] != kEtatSonne)
            continue;
        const bool reprise = mEtatVoiePrecedent[s] == kEtatMuet;
        float* signal = mSignaux[n];
        voies[n] = s;
        signaux[n++] = signal;

        // Line gains; the balance is held inside 0..1 so the square roots stay real.
        const float balance = BorneF(mBalance[s], 0.0f, 1.0f);
        const float niveau = mNiveauVoie[s] * mVolumeGeneral;
        const float cibleI = std::sqrt(balance) * niveau;
        const float cibleII = std::sqrt(1.0f - balance) * niveau;
        if (reprise)
        {
            mGainLigneI[s] = cibleI;
            mGainLigneII[s] = cibleII;
        }
        const float* ampI = mSortieVcaI[s];
        const float* ampII = mSortieVcaII[s];
        if (std::fabs(mGainLigneI[s] - cibleI) > 1e-4f || std::fabs(mGainLigneII[s] - cibleII) > 1e-4f)
        {
            float gI = mGainLigneI[s];
            float gII = mGainLigneII[s];
            for (int64_t k = 0; k < B; ++k)
            {
                gI = PasLissage(gI, cibleI, mCoef10);
                gII = PasLissage(gII, cibleII, mCoef10);
                signal[k] = gI * ampI[k] + gII * ampII[k];
            }
            mGainLigneI[s] = gI;
            mGainLigneII[s] = gII;
        }
        else
        {
            mGainLigneI[s] = cibleI;
            mGainLigneII[s] = cibleII;
            for (int64_t k = 0; k < B; ++k)
                signal[k] = cibleI * ampI[k] + cibleII * ampII[k];
        }
    }

    // Expression stage.
    if (mWha != 0)
        mExpWha.TraitementLot(mExpressionActive != 0 ? CExpWha::kModeExpressionWha : CExpWha::kModeWha, voies,
                              signaux, n, B, mExpression);
    else if (mExpressionActive != 0)
        mExpWha.TraitementLot(CExpWha::kModeExpression, voies, signaux, n, B, mExpression);

    for (int64_t i = 0; i < n; ++i)
    {
        const int64_t s = voies[i];
        const float* signal = signaux[i];
        const bool reprise = mEtatVoiePrecedent[s] == kEtatMuet;

        // The four cards of a voice position share its output.
        if (kMultiSortie)
        {
            float* voix = mFifoVoix[s % kNbrPositions] + mFifoRemplissage;
            for (int64_t k = 0; k < B; ++k)
                voix[k] += signal[k];
        }

        // Pan: at most one smoothing step per block.
        const float cibleG = mPanVoie[s];
        const float cibleD = 1.0f - mPanVoie[s];
        if (reprise)
        {
            mGainPanG[s] = cibleG;
            mGainPanD[s] = cibleD;
        }
        float gainG = cibleG;
        float gainD = cibleD;
        if (std::fabs(mGainPanG[s] - cibleG) > 1e-4f || std::fabs(mGainPanD[s] - cibleD) > 1e-4f)
        {
            mGainPanG[s] = PasLissage(mGainPanG[s], cibleG, mCoef10);
            mGainPanD[s] = PasLissage(mGainPanD[s], cibleD, mCoef10);
            gainG = mGainPanG[s];
            gainD = mGainPanD[s];
        }

        // Routing: dry to the master pair, or to the ring bus or the effects bus.
        float* destG;
        float* destD;
        if (mEnvoiEffets[s] == 0)
        {
            destG = mFifoG + mFifoRemplissage;
            destD = mFifoD + mFifoRemplissage;
        }
        else if (mEnvoiAnneau[s] != 0)
        {
            destG = mAnneauG;
            destD = mAnneauD;
            mAnneauUtilise = true;
        }
        else
        {
            destG = mEffetsG;
            destD = mEffetsD;
        }
        for (int64_t k = 0; k < B; ++k)
        {
            const float x = signal[k];
            destG[k] += x * gainG;
            destD[k] += x * gainD;
        }
    }
    for (int64_t s = 0; s < kNbrVoies; ++s)
        mEtatVoiePrecedent[s] = mEtatVoie[s];
}

// The ring bus always runs: up-sample by 2, ring modulator (when on and fed), soft clip,
// down-sample by 2 into the effects bus.
void CQuor::BusAnneau()
{
    if (mRingModActif != 0 && mAnneauUtilise)
    {
        float porteuse[2 * kBlocMax];
        mRingMod.PorteusesBrutes(porteuse, mBloc);
        BoucleBusAnneau<true>(porteuse);
    }
    else
    {
        BoucleBusAnneau<false>(nullptr);
    }
}

// One pass over the doubled rate: the up-sampler, the carrier's filter and the down-sampler are
// three recursions of their own that overlap, where pass after pass would wait on each in turn.
// Both channels run side by side; each keeps its own state.
template <bool kAnneau> void CQuor::BoucleBusAnneau(const float* porteuse)
{
    const int64_t B = mBloc;
    EtatFiltreBus g = mFiltreBus[0];
    EtatFiltreBus d = mFiltreBus[1];
    EtatFiltreBus g2 = mFiltreBus[2];
    EtatFiltreBus d2 = mFiltreBus[3];
    CRingMod::Biquad filtre = mRingMod.FiltrePorteuse();
    const float* anneauG = mAnneauG;
    const float* anneauD = mAnneauD;
    float* effetsG = mEffetsG;
    float* effetsD = mEffetsD;
    for (int64_t n = 0; n < 2 * B; ++n)
    {
        float vg = PasBus<true>(g, kBusGain * anneauG[n / 2]);
        float vd = PasBus<true>(d, kBusGain * anneauD[n / 2]);
        if constexpr (kAnneau)
        {
            const float y = filtre.Pas(porteuse[n], false);
            vg *= y;
            vd *= y;
        }

        const float wg = PasBus<false>(g2, kBusGain * SoftClip(vg));
        const float wd = PasBus<false>(d2, kBusGain * SoftClip(vd));
        if ((n & 1) == 0)
        {
            effetsG[n / 2] += wg;
            effetsD[n / 2] += wd;
        }
    }
    mFiltreBus[0] = g;
    mFiltreBus[1] = d;
    mFiltreBus[2] = g2;
    mFiltreBus[3] = d2;
    if constexpr (kAnneau)
        mRingMod.FiltrePorteuse() = filtre;
}

void CQuor::AvanceFifo(float* fifo, int64_t n)
{
    if (fifo != nullptr && mFifoRemplissage > n)
        std::memmove(fifo, fifo + n, static_cast<size_t>(mFifoRemplissage - n) * sizeof(float));
}

template <bool kAjoute> long CQuor::Sortie(float** out, int64_t offset, int64_t* wanted, int64_t* further)
{
    if (wanted == nullptr)
        return 0;
    int64_t n = std::max<int64_t>(*wanted, 0);
    auto ecrit = [offset](float* dest, const float* src, int64_t count)
    {
        if (dest == nullptr)
            return;
        dest += offset;
        for (int64_t k = 0; k < count; ++k)
        {
            if constexpr (kAjoute)
                dest[k] += src != nullptr ? src[k] : 0.0f;
            else
                dest[k] = src != nullptr ? src[k] : 0.0f;
        }
    };
    const int64_t nbrSorties = 2 + kNbrSortiesVoix;

    // Stopped (never started, failed Init, or after Fin): the whole request is silence.
    if (mEnMarche == 0 || mFifoG == nullptr)
    {
        if (out != nullptr)
            for (int64_t o = 0; o < nbrSorties; ++o)
                if (o != 1 || mNbrCanaux == 2)
                    ecrit(out[o], nullptr, n);
        *wanted = n;
        if (further != nullptr)
            *further = 0;
        return 0;
    }

    if (mFifoRemplissage < n)
    {
        Synthese();
        mFifoRemplissage += mBloc;
        n = std::min(n, mFifoRemplissage);
    }
    *wanted = n;
    if (n > 0)
    {
        if (out != nullptr)
        {
            ecrit(out[0], mFifoG, n);
            if (mNbrCanaux == 2)
                ecrit(out[1], mFifoD, n);
            for (int64_t p = 0; p < kNbrSortiesVoix; ++p)
                ecrit(out[2 + p], mFifoVoix[p], n);
        }
        // Every FIFO advances, delivered or not, so none replays stale samples later.
        AvanceFifo(mFifoG, n);
        AvanceFifo(mFifoD, n);
        for (int64_t p = 0; p < kNbrSortiesVoix; ++p)
            AvanceFifo(mFifoVoix[p], n);
        mFifoRemplissage -= n;
    }
    if (further != nullptr)
        *further = mFifoRemplissage > 0 ? 1 : 0;
    return 0;
}

long CQuor::SortieEchantillons(float** out, int64_t offset, int64_t* wanted, int64_t* further)
{
    return Sortie<false>(out, offset, wanted, further);
}

long CQuor::SortieEchantillonsAdd(float** out, int64_t offset, int64_t* wanted, int64_t* further)
{
    return Sortie<true>(out, offset, wanted, further);
}
