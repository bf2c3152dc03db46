// COscillateur block render: the per-slot generator (phase, edges, step residuals, hard sync,
// triangle integrator, sine), the noise and the assembly of the three outputs.
#include "Oscillateur.h"

#include <cmath>

namespace
{
// Edge imperfections: steps fall a little short of 1 at low frequencies, more for bank II.
void FacteursFront(float f, double k, double& scie, double& carre)
{
    double ks, kc;
    if (f < 32.0f)
        ks = kc = 0.01;
    else if (f < 65.0f)
        ks = 0.005, kc = 0.004;
    else if (f < 130.0f)
        ks = 0.004, kc = 0.003;
    else if (f < 500.0f)
        ks = 0.001, kc = 0.0005;
    else if (f < 1000.0f)
        ks = 0.0005, kc = 0.0001;
    else if (f < 1500.0f)
        ks = kc = 0.0001;
    else
        ks = kc = 0.0;
    scie = 1.0 - ks * k;
    carre = 1.0 - kc * k;
}

// One waveform into the main output, its level gliding to its target while more than 0.01 away.
template <bool kAjoute>
void Contribue(float* d, const float* fifo, int64_t lecture, int64_t masque, int64_t n, float signe,
               float& niveau, float cible, float coef)
{
    int64_t k = 0;
    for (; k < n && std::fabs(niveau - cible) > 0.01f; ++k)
    {
        niveau = PasLissage(niveau, cible, coef);
        const float x = signe * fifo[(lecture + k) & masque] * niveau;
        d[k] = kAjoute ? d[k] + x : x;
    }
    niveau = k < n ? cible : niveau; // within 0.01: the target from here on
    const float g = signe * niveau;
    for (; k < n; ++k)
    {
        const float x = g * fifo[(lecture + k) & masque];
        d[k] = kAjoute ? d[k] + x : x;
    }
}

// The noise-level cords scale by 10^(1.2 m); m is held where that stays a finite float.
float Limite10(float m)
{
    return m < -10.0f ? -10.0f : (m > 10.0f ? 10.0f : m);
}

void EffacePlage(float* fifo, int64_t debut, int64_t n, int64_t masque)
{
    for (int64_t k = 0; k < n; ++k)
        fifo[(debut + k) & masque] = 0.0f;
}
} // namespace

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
                mVoie[s].resetDemande = true;
                mPrincipale.Efface(s);
                mSinusSortie.Efface(s);
                mSynchro.Efface(s);
            }
        }
        return;
    }
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        Voie& v = mVoie[s];
        if (v.etat == kEtatSonne && v.users[0] + v.users[1] + v.users[2] > 0)
        {
            if (v.resetDemande)
            {
                // A restart rewrites the rings from the read position: what the accumulating rings
                // hold there would otherwise be added to the new waveform.
                if (v.demarre)
                {
                    EffacePlage(v.fifoScie, 0, mTailleFifo, mMasque);
                    EffacePlage(v.fifoCarre, 0, mTailleFifo, mMasque);
                    EffacePlage(v.fifoIntegr, 0, mTailleFifo, mMasque);
                }
                v.ecriture = mLecture;
            }
            Passe ps;
            ps.sinus = v.users[2] > 0;
            ps.carre = v.niveauCarre != 0.0f || v.cibleCarre != 0.0f;
            ps.scie = v.niveauScie != 0.0f || v.cibleScie != 0.0f;
            ps.triangle = v.niveauTriangle != 0.0f || v.cibleTriangle != 0.0f;
            ps.limitee = ps.carre || ps.scie || ps.triangle;
            ps.carreMaintenu = ps.carre || ps.triangle;
            GenerationOscillateurs(v, ps);
            SortieEch(s, v, ps);
        }
        else if (v.demarre)
        {
            ReInitVoie(s);
            v.demarre = false;
        }
    }
    mLecture = (mLecture + mBloc) & mMasque;
}

void COscillateur::GenerationOscillateurs(Voie& v, const Passe& ps)
{
    while (((v.ecriture - mLecture) & mMasque) < mAvance)
        GenereBloc(v, ps);
}

// One block of B samples from the slot's write position. An edge is committed Q samples after
// its threshold was crossed, once its residuals can reach both sides of it; the samples since
// the edge are then generated again (the sample loop steps back), so a following edge is seen
// in its place.
void COscillateur::GenereBloc(Voie& v, const Passe& ps)
{
    const int64_t m = mMasque;
    const int64_t slot = &v - mVoie;
    int64_t curseur = v.ecriture;

    // +-0.3 Hz of jitter per block; code 3 restores the base frequency every block.
    mLcg = mLcg * 196314165u + 907633515u;
    v.freqBase += static_cast<float>(static_cast<int32_t>(mLcg)) * (0.3f / 2147483648.0f);
    TraitBufferModulationFmLente(slot);
    TraitBufferModulationWidth(slot);

    const BufferAudio* maitre = nullptr;
    if (!ps.triangle && v.inSynchro != nullptr && v.inSynchro->gate != nullptr)
        maitre = v.inSynchro;

    bool glisse = true;
    for (int64_t i = 0; i < mBloc;)
    {
        if (glisse)
            glisse = GestionNote(v, ps);
        if (ps.limitee)
        {
            v.compteur += mOs;
            v.phase -= static_cast<double>(v.pas);
            const float seuil = v.haute ? v.seuilHaut : v.seuilBas;

            // Hard sync: a wrap of the master's period counter between the previous and this sample.
            int64_t cur = 0;
            if (v.modeVerrou > 0 && maitre != nullptr && i - 1 >= -maitre->guard && i < maitre->length)
            {
                int64_t* g = maitre->gate;
                cur = g[i];
                const int64_t prec = g[i - 1];
                const int64_t quart = static_cast<int64_t>(std::trunc(
                    (static_cast<double>(mFsOs) * static_cast<double>(maitre->inverse) + 0.5) * 0.25));
                if (prec - cur > quart && cur < quart && cur > -30 * mOs && v.etatSynchro != kFrontAttendu)
                {
                    g[i - 1] = kSynchroMuette; // a regenerated sample must not see it again
                    if (v.modeVerrou != 2 ||
                        static_cast<double>(v.compteur) > 0.75 * static_cast<double>(v.periode))
                    {
                        v.etatSynchro = kSynchroAttendue;
                        v.retard = 1;
                        v.phaseSynchro = static_cast<double>(cur) / static_cast<double>(v.periode) + v.phase;
                    }
                }
            }

            if (v.retard > 0 && v.etatSynchro == kSynchroAttendue)
            {
                const int64_t curp = cur <= (mQ + 1) * mOs ? cur : 0;
                if (++v.retard > mQ + 1)
                {
                    v.retard = 0;
                    ValideFront(v, ps, curseur, i, 0.5 - v.phaseSynchro, v.haute ? 0.0f : 1.0f, 0.0f, curp,
                                false, true);
                }
            }
            else if (static_cast<double>(seuil) >= v.phase && v.etatSynchro != kSynchroAttendue)
            {
                v.etatSynchro = kFrontAttendu;
                if (++v.retard > mQ)
                {
                    v.retard = 0;
                    if (v.haute)
                        ValideFront(v, ps, curseur, i, 0.0, -1.0f, -0.5f, 0, true, false);
                    else
                        ValideFront(v, ps, curseur, i, 1.0, 1.0f, 0.5f, v.periode, false, false);
                }
            }

            const int64_t c = curseur & m;
            if (ps.scie)
                v.fifoScie[c] += static_cast<float>(v.phase);
            if (ps.carreMaintenu)
                v.fifoCarre[c] += v.carre;
            if (ps.triangle)
                v.fifoIntegr[c] += v.triNiveau;
            v.fifoSynchro[c] = v.compteur;
        }
        else
        {
            v.fifoSynchro[curseur & m] = kSynchroMuette; // nothing oscillates for a sync to follow
        }

        // Triangle and sine once per place, not again when the place is generated a second time.
        if (v.marqueur == -1 || v.marqueur == curseur)
        {
            if (ps.triangle)
                v.fifoTriangle[curseur & m] = EchTriangle(v, curseur);
            if (ps.sinus)
                v.fifoSinus[curseur & m] = EchSinus(v);
            if (v.marqueur == curseur)
                v.marqueur = -1;
        }

        const int64_t h = curseur & m;
        v.histInvF[h] = v.invF;
        v.histLargeur[h] = v.largeurUtilisee;
        v.histCompteur[h] = v.compteur;
        v.histW[h] = v.largeurW;
        ++curseur;
        ++i;
    }
    v.ecriture = curseur & m;
}

// Commits an edge: a wrap (low part to high, `base` P), a width edge (high to low, `base` 0) or a
// sync edge (`base` the master's count since its wrap).
void COscillateur::ValideFront(Voie& v, const Passe& ps, int64_t& curseur, int64_t& index, double pasScie,
                               float pasCarre, float pasTriangle, int64_t base, bool largeur, bool synchro)
{
    double fScie, fCarre;
    FacteursFront(v.f, mK, fScie, fCarre);
    const float scie = static_cast<float>(pasScie * fScie);
    const float carre = static_cast<float>(static_cast<double>(pasCarre) * fCarre);

    v.marqueur = curseur;
    // 1/os-sample units from the edge (the period start, or the width edge) to this sample. For
    // an own edge that is what the phase says; for a sync edge it is the master's count since its
    // wrap. (Taking the sync edge's count from the phase as well, relative to the running counter,
    // would carry their difference, which every jittered period changes, from sync to sync with
    // alternating sign: the step would drift samples away from the master's wrap.)
    if (synchro)
        v.compteur = base;
    else
        v.compteur =
            static_cast<int64_t>(std::trunc((0.5 - v.phase) * static_cast<double>(v.periode) + 0.5)) - base;
    const int64_t j0 = mCentre + v.compteur - (largeur ? v.largeurW : 0);
    if (ps.scie)
        AjouteResidu(v.fifoScie, mEchelons->scie, scie, j0, curseur);
    if (ps.carreMaintenu)
        AjouteResidu(v.fifoCarre, mEchelons->carre, carre, j0, curseur);
    if (ps.triangle && pasTriangle != 0.0f)
        AjouteResidu(v.fifoIntegr, mEchelons->carre, pasTriangle, j0, curseur);
    v.phase += static_cast<double>(scie);
    v.carre += carre;
    v.triNiveau += pasTriangle;
    v.etatSynchro = kSynchroRepos;
    v.haute = synchro ? true : !v.haute;

    // Step back to just before the edge; the naive values there come out again (the sample loop
    // puts them back as it regenerates those places from the edge).
    const int64_t m = mMasque;
    for (int64_t r = 0; r < mQ + 1; ++r)
    {
        v.phase += static_cast<double>(v.pas);
        v.compteur -= mOs;
        --curseur;
        --index;
        const int64_t c = curseur & m;
        if (ps.scie)
            v.fifoScie[c] -= static_cast<float>(v.phase);
        if (ps.carreMaintenu)
            v.fifoCarre[c] -= v.carre;
        if (ps.triangle)
            v.fifoIntegr[c] -= v.triNiveau;
        v.fifoSynchro[c] = v.compteur;
    }

    if (!largeur) // a period starts: pending width and frequency changes apply now
    {
        if (v.largeurChangee)
            AppliqueLargeur(v);
        else if (v.freqChangee)
        {
            v.invF = 1.0f / v.f;
            CalculParametres(v);
            v.freqChangee = false;
        }
        if (v.resetDemande)
            Demarrage(v);
    }
}

// Residual of a step placed j0 table entries into the table at the cursor's sample: the table
// before the cursor, the table minus 1 from the cursor on (the naive step itself lands there).
void COscillateur::AjouteResidu(float* fifo, const float* table, float pas, int64_t j0, int64_t curseur) const
{
    const int64_t m = mMasque;
    int64_t j = j0 - mOs < mLongueur - 1 ? j0 - mOs : mLongueur - 1;
    for (int64_t k = 1; j > 0; j -= mOs, ++k)
        fifo[(curseur - k) & m] += pas * table[j];
    j = j0 > 0 ? j0 : 0;
    for (int64_t k = 0; j < mLongueur; j += mOs, ++k)
        fifo[(curseur + k) & m] += pas * (table[j] - 1.0f);
}

// Integral of the band-limited pulse, scaled to a peak-to-peak of 1, with a slow leak against DC.
float COscillateur::EchTriangle(Voie& v, int64_t curseur)
{
    if (v.decompte > 1)
    {
        --v.decompte;
        v.z = 0.0f;
        return 0.0f;
    }
    const int64_t r = (curseur - 2 * mQ) & mMasque;
    const float invF = v.histInvF[r];
    const float w = v.histLargeur[r];
    auto echelle = [this](float largeur, float inverse)
    {
        const float l = largeur > 0.01f ? (largeur < 0.99f ? largeur : 0.99f) : 0.01f;
        return 1.0f / (0.5f * l * (1.0f - l) * mFs * inverse);
    };
    if (v.decompte == 1)
    {
        const float e = echelle(w, invF);
        const double c = static_cast<double>(v.histCompteur[r]);
        const double W = static_cast<double>(v.histW[r]);
        const double os = static_cast<double>(mOs);
        const double wd = static_cast<double>(w);
        if (c <= W)
            v.acc = (1.0 - wd) * 0.5 * c / os - 0.5 / static_cast<double>(e);
        else
            v.acc = 0.5 / static_cast<double>(e) - 0.5 * wd * (c - W) / os;
        v.wMem = w;
        v.invFMem = invF;
        v.echelle = e;
        v.decompte = 0;
    }
    else if (w != v.wMem || invF != v.invFMem)
    {
        const float e = echelle(w, invF);
        v.acc *= static_cast<double>(v.echelle) / static_cast<double>(e);
        v.echelle = e;
        v.wMem = w;
        v.invFMem = invF;
    }
    v.acc += static_cast<double>(v.fifoIntegr[r]);
    const float y = static_cast<float>(v.acc * static_cast<double>(v.echelle));
    v.z = AntiDenormal(mFuite * v.z + mUnMoinsFuite * y);
    return y - v.z;
}

// Four-point, fifth-order interpolation of the sine table.
float COscillateur::EchSinus(Voie& v)
{
    const double taille = static_cast<double>(mTailleSinus);
    v.sinusPhase += static_cast<double>(v.sinusPas);
    while (v.sinusPhase > taille - 1.0)
        v.sinusPhase -= taille;
    if (!(v.sinusPhase > -1.0))
        v.sinusPhase = 0.0;
    const int64_t i = static_cast<int64_t>(v.sinusPhase);
    const float t = static_cast<float>(v.sinusPhase - static_cast<double>(i));
    const int64_t mk = mMasqueSinus;
    const float ym = mSinus[(i - 1) & mk];
    const float y0 = mSinus[i & mk];
    const float y1 = mSinus[(i + 1) & mk];
    const float y2 = mSinus[(i + 2) & mk];
    const float c1 = (y1 - ym) / 2.0f;
    const float c2 = (ym + y1) / 2.0f - y0;
    const float c3 = 4.5f * (y1 - y0) + 1.5f * (ym - y2);
    const float c4 = 7.5f * (y0 - y1) + 2.5f * (y2 - ym);
    const float c5 = 3.0f * (y1 - y0) + (ym - y2);
    return y0 + t * (c1 + t * (c2 + t * (c3 + t * (c4 + t * c5))));
}

// Chaotic noise through the bank's 9 kHz low-pass, written to or added into the main output.
void COscillateur::SortieEchNoise(Voie& v, float* d, bool ajoute)
{
    float niveau = v.niveauBruit;
    const float m = v.inBruit.Somme();
    if (m != 0.0f && std::isfinite(m))
        niveau *= static_cast<float>(std::pow(10.0, 1.2 * static_cast<double>(Limite10(m))));
    for (int64_t k = 0; k < mBloc; ++k)
    {
        double& x = v.bruitX;
        x = 3.999999523162842 * x * (1.0 - x);
        float e;
        if (x == 0.0)
        {
            x = 1e-6;
            e = -0.999997973f * niveau;
        }
        else if (x == 1.0)
        {
            x = 0.999999;
            e = 0.999997973f * niveau;
        }
        else
            e = static_cast<float>(2.0 * x - 1.0) * niveau;
        mBruit[k] = e;
    }
    mFiltreBruit.Process(mBruit, mBruit, mBloc);
    for (int64_t k = 0; k < mBloc; ++k)
        d[k] = ajoute ? d[k] + mBruit[k] : mBruit[k];
}

void COscillateur::SortieEch(int64_t s, Voie& v, const Passe& ps)
{
    const int64_t B = mBloc;
    const int64_t m = mMasque;
    const int64_t R = mLecture;

    // 1. Main output: triangle, minus square, minus saw, noise.
    float* d = mPrincipale.Bloc(s);
    DecaleGarde(d, mGarde, B);
    bool ecrit = false;
    if (ps.triangle)
    {
        Contribue<false>(d, v.fifoTriangle, R, m, B, 1.0f, v.niveauTriangle, v.cibleTriangle, mCoef50);
        ecrit = true;
    }
    if (ps.carre)
    {
        if (ecrit)
            Contribue<true>(d, v.fifoCarre, R, m, B, -1.0f, v.niveauCarre, v.cibleCarre, mCoef50);
        else
            Contribue<false>(d, v.fifoCarre, R, m, B, -1.0f, v.niveauCarre, v.cibleCarre, mCoef50);
        ecrit = true;
    }
    if (ps.scie)
    {
        if (ecrit)
            Contribue<true>(d, v.fifoScie, R, m, B, -1.0f, v.niveauScie, v.cibleScie, mCoef50);
        else
            Contribue<false>(d, v.fifoScie, R, m, B, -1.0f, v.niveauScie, v.cibleScie, mCoef50);
        EffacePlage(v.fifoScie, R - 2 * B, B, m);
        ecrit = true;
    }
    if (v.niveauBruit != 0.0f)
    {
        SortieEchNoise(v, d, ecrit);
        ecrit = true;
    }

    // 2. Rings of waveforms that have just gone off start clean when they come back.
    if (!ps.scie && v.scieAvant)
        EffacePlage(v.fifoScie, 0, mTailleFifo, m);
    if (!ps.carreMaintenu && v.carreAvant)
        EffacePlage(v.fifoCarre, 0, mTailleFifo, m);
    if (!ps.triangle && v.integrAvant)
        EffacePlage(v.fifoIntegr, 0, mTailleFifo, m);
    v.scieAvant = ps.scie;
    v.carreAvant = ps.carreMaintenu;
    v.integrAvant = ps.triangle;

    // 3. Sine output, fading in after it gains a user.
    if (ps.sinus)
    {
        float* ds = mSinusSortie.Bloc(s);
        DecaleGarde(ds, mGarde, B);
        for (int64_t k = 0; k < B; ++k)
        {
            float x = v.fifoSinus[(R + k) & m];
            v.fifoSinus[(R + k - 2 * B) & m] = 0.0f;
            if (v.sinusGain < 0.99f)
            {
                v.sinusGain = PasLissage(v.sinusGain, 1.0f, mCoef50);
                x *= v.sinusGain;
            }
            ds[k] = x;
        }
    }
    else if (v.sinusAvant)
        mSinusSortie.BlocRepos(s);
    v.sinusAvant = ps.sinus;

    // 4. Sync output.
    if (v.users[1] > 0)
    {
        int64_t* g = mSynchro.Bloc(s);
        DecaleGarde(g, mGarde, B);
        mSynchro.desc[s].frequency = v.f;
        mSynchro.desc[s].inverse = v.invF;
        for (int64_t k = 0; k < B; ++k)
            g[k] = v.fifoSynchro[(R + k) & m];
    }

    // 5. The accumulating rings are cleared two blocks behind the read position while they are
    // written; once they stop being written, step 2 cleared them whole.
    if (ps.carreMaintenu || ps.triangle)
    {
        EffacePlage(v.fifoCarre, R - 2 * B, B, m);
        EffacePlage(v.fifoIntegr, R - 2 * B, B, m);
    }

    // 6. For three blocks after the main output was last written, a tiny noise keeps the filters
    // that follow out of denormal numbers; then silence.
    if (ecrit)
        v.blocsSansEcriture = 0;
    else if (v.blocsSansEcriture < 3)
    {
        for (int64_t k = 0; k < B; ++k)
            d[k] = static_cast<float>(SuivantXs() * 1e-20);
        ++v.blocsSansEcriture;
    }
    else
    {
        for (int64_t k = 0; k < B; ++k)
            d[k] = 0.0f;
    }
}
