// CFiltrage: the filter bank: set-up, messages, bindings and the ladder render.
#include "Filtrage.h"

#include "TablesMoteur.h"
#include "Vecteur.h"

#include <cmath>
#include <cstring>
#include <cstdint>
#include <type_traits>

CFiltrage::CFiltrage() = default;

CFiltrage::~CFiltrage()
{
    Fin();
}

long CFiltrage::Init(ParamFiltrage* p, long /*bankId*/, long sampleRate)
{
    Fin();
    if (p == nullptr || sampleRate <= 0 || !GeometrieValide(p->blockLength, p->guardLength))
        return 1;
    mFs = static_cast<float>(sampleRate);
    mNbrVoies = Borne(p->slotCount, 0, kNbrVoies);
    mBloc = p->blockLength;
    mGarde = p->guardLength;

    if (p->tangentTable != nullptr && p->tangentTableSize > 0 && p->tangentEnd > p->tangentStart)
    {
        mTangente = p->tangentTable;
        mTailleTangente = p->tangentTableSize;
        mTangenteDebut = p->tangentStart;
        mTangenteFin = p->tangentEnd;
    }
    else
    {
        mTangente = AlloueZero<float>(kTailleTangente);
        mTangentePropre = true;
        if (mTangente == nullptr)
        {
            Fin();
            return 1;
        }
        RemplitTangente(mTangente);
        mTailleTangente = kTailleTangente;
        mTangenteDebut = kTangenteDebut;
        mTangenteFin = kTangenteFin;
    }
    // A lent table is read as it is now and must not change afterwards: slots whose inputs hold
    // keep the coefficient they took from it.
    if (p->powerTable != nullptr && p->powerTableSize > 0 && p->powerEnd > p->powerStart)
    {
        mPuissance = p->powerTable;
        mTaillePuissance = p->powerTableSize;
        mPuissanceDebut = p->powerStart;
        mPuissanceFin = p->powerEnd;
    }
    else
    {
        mPuissance = AlloueZero<float>(kTaillePuissance);
        mPuissancePropre = true;
        if (mPuissance == nullptr)
        {
            Fin();
            return 1;
        }
        RemplitPuissance(mPuissance);
        mTaillePuissance = kTaillePuissance;
        mPuissanceDebut = kPuissanceDebut;
        mPuissanceFin = kPuissanceFin;
    }
    if (!mSortie.Alloue(mGarde, mBloc, 0, kElementFloat))
    {
        Fin();
        return 1;
    }
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        mEtat[s] = mEtatPrecedent[s] = kEtatMuet;
        mType[s] = kPasseBas;
        mPoles[s] = 2;
        mCoupureCible[s] = mCoupure[s] = 200.0f;
        mQ0[s] = 1.0f;
        mQuantite18[s] = mQuantite19[s] = 0.0f;
        for (int e = 0; e < 4; ++e)
            mEtage[e][s] = mEntreePrec[e][s] = 0.0f;
        mRetour[s] = mGPrec[s] = 0.0f;
        mInAudio[s] = mInFm[s] = mInDecalage[s] = mInFmDepth[s] = mInQuantite19[s] = mInCoupureDirecte[s] =
            nullptr;
        mInCoupures[s].Vide();
        mInResonances[s].Vide();
    }
    OublieCoefs();
    LiensChanges();
    mFmAmount = mFmDepthAmount = 0.0f;
    mDecalage = mDecalageCible = mResonanceBase = 0.0f;
    mActif = mUtilise = mNbrUsers = 0;
    // Only the dither's low 23 bits carry on from step to step (the bit added above them is lost
    // in the multiply), so B steps at once are one multiply by 16807^B modulo 2^23.
    mSautDither = 1;
    for (int64_t i = 0; i < mBloc; ++i)
        mSautDither = (mSautDither * 16807u) & 0x7FFFFFu;
    (void)Avx2Disponible(); // the processor is asked here, not first on the audio thread
    (void)Avx512Disponible();
    ChgtFreq(static_cast<float>(sampleRate));
    return 0;
}

void CFiltrage::ChgtFreq(float sampleRate)
{
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate))
        return;
    mFs = sampleRate;
    mInvFs = 1.0f / sampleRate;
    OublieCoefs();
    mCoefBloc = static_cast<float>(
        1.0 - std::exp(-static_cast<double>(mBloc) / (50.0 * static_cast<double>(sampleRate) / 1000.0)));
}

void CFiltrage::Fin()
{
    mSortie.Libere();
    if (mTangentePropre)
        Libere(mTangente);
    mTangente = nullptr;
    mTangentePropre = false;
    if (mPuissancePropre)
        Libere(mPuissance);
    mPuissance = nullptr;
    mPuissancePropre = false;
    mTailleTangente = mTaillePuissance = 0;
    mActif = mUtilise = mNbrUsers = 0;
}

long CFiltrage::ParametrageRare(ParamFiltrage* p, long code)
{
    if (p == nullptr)
        return 0;
    // Slots are not clamped by the senders' contract; clamp anyway so no message leaves the bank.
    const int64_t s = BorneVoie(p->slot);
    switch (code)
    {
    case kCodeQuantites:
        mQuantite18[s] = p->amount18;
        mQuantite19[s] = p->amount19;
        break;
    case kCodeFm:
        mFmAmount = p->fmAmount;
        mFmDepthAmount = p->fmDepthAmount;
        break;
    case kCodeNbrVoies:
        mNbrVoies = Borne(p->slotCount, 0, kNbrVoies);
        break;
    case kCodeDecalage:
        if (std::isfinite(p->cutoffOffsetTarget))
            mDecalageCible = p->cutoffOffsetTarget;
        mResonanceBase = p->resonance;
        break;
    case kCodePoles:
        mPoles[s] = p->type != 0 ? 4 : 2;
        break;
    default:
        break;
    }
    return 0;
}

void CFiltrage::Filtrage()
{
    ReglageBloc lot[kNbrVoies];
    const int64_t n = PrepareLot(lot);
    if (n > 0)
    {
        CFiltrage* banques[1] = {this};
        const ReglageBloc* lots[1] = {lot};
        const int64_t nbr[1] = {n};
        EchelleLots(banques, lots, nbr, 1);
    }
}

void CFiltrage::FiltrageEnsemble(CFiltrage& a, CFiltrage& b)
{
    if (LargeurVecteurs() == 1 || a.mBloc != b.mBloc)
    {
        a.Filtrage();
        b.Filtrage();
        return;
    }
    ReglageBloc lotA[kNbrVoies];
    const int64_t nA = a.PrepareLot(lotA);
    // b must see a's new block when it reads one of a's outputs: then a renders first.
    if (b.LitSortieDe(a))
    {
        if (nA > 0)
        {
            CFiltrage* banques[1] = {&a};
            const ReglageBloc* lots[1] = {lotA};
            const int64_t nbr[1] = {nA};
            EchelleLots(banques, lots, nbr, 1);
        }
        b.Filtrage();
        return;
    }
    ReglageBloc lotB[kNbrVoies];
    const int64_t nB = b.PrepareLot(lotB);
    CFiltrage* banques[2] = {&a, &b};
    const ReglageBloc* lots[2] = {lotA, lotB};
    const int64_t nbr[2] = {nA, nB};
    if (nA + nB > 0)
        EchelleLots(banques, lots, nbr, 2);
}

bool CFiltrage::Lit(int64_t s, const SortieVoies<float>& sortie, const BufferAudio* sauf) const
{
    const auto de = [&sortie, sauf](const BufferAudio* d) { return sortie.Contient(d) && d != sauf; };
    if (de(mInAudio[s]) || de(mInFm[s]) || de(mInDecalage[s]) || de(mInFmDepth[s]) || de(mInQuantite19[s]) ||
        de(mInCoupureDirecte[s]))
        return true;
    for (int64_t c = 0; c < kNbrCordons; ++c)
        if (de(mInCoupures[s].source[c]) || de(mInResonances[s].source[c]))
            return true;
    return false;
}

uint32_t CFiltrage::LitMasque(const CFiltrage& banque, const BufferAudio* saufPropre) const
{
    uint32_t masque = 0;
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        const BufferAudio* sauf = saufPropre != nullptr ? saufPropre + s : nullptr;
        if (Lit(s, banque.mSortie, sauf))
            masque |= 1u << s;
    }
    return masque;
}

bool CFiltrage::LitSortieDe(const CFiltrage& autre) const
{
    if (mActif == 0 || !mSortie.Pret())
        return false;
    if (mAutreLu != &autre)
    {
        mLitAutre = LitMasque(autre, nullptr);
        mAutreLu = &autre;
    }
    for (int64_t s = 0; s < kNbrVoies; ++s)
        if (mEtat[s] == kEtatSonne && (mLitAutre >> s & 1u) != 0)
            return true;
    return false;
}

int64_t CFiltrage::PrepareLot(ReglageBloc* lot)
{
    if (!mSortie.Pret())
        return 0;
    if (mActif == 0)
    {
        if (mUtilise != 0)
        {
            mUtilise = 0;
            mSortie.EffaceTout();
        }
        return 0;
    }
    mDecalage = PasLissage(mDecalage, mDecalageCible, mCoefBloc);

    // A slot that reads another slot's output of this bank (no patch does so) must see that
    // slot's new block: then, as when tests ask for it, each slot runs on its own in slot order.
    bool unParUn = LargeurVecteurs() == 1;
    if (!unParUn && !mPropreLu)
    {
        mLitPropre = LitMasque(*this, &mSortie.desc[0]);
        mPropreLu = true;
    }
    for (int64_t s = 0; s < kNbrVoies && !unParUn; ++s)
        unParUn = mEtat[s] == kEtatSonne && (mLitPropre >> s & 1u) != 0;
    int64_t n = 0;
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        if (mEtat[s] == kEtatSonne)
        {
            if (EntreeLiee(s))
            {
                PrepareVoie(s, lot[n]);
                if (unParUn)
                    EchelleVoie(lot[n]);
                else
                    ++n;
            }
            else
            {
                mSortie.BlocRepos(s); // never hand on a stale block
            }
        }
        mEtatPrecedent[s] = mEtat[s];
    }
    return n;
}

namespace
{
constexpr float kCoupureMin = 110.0f;   // Hz
constexpr float kCoupureMax = 12600.0f; // Hz
constexpr float kQMin = 0.707f;
constexpr float kQMax = 50.0f;
// Largest w = 2 pi fc / fs the coefficient polynomial is used for: 12600 Hz at 22050 Hz. Beyond it
// (only at rates below 22050 Hz) the polynomial turns over and would make the ladder unstable.
constexpr float kWMax = 3.5903f;

// 256^x from a table of n entries over [debut, fin), held at its end entries outside it; inline
// for the per-block preparation of every slot.
inline float LitPuissance(const float* tab, int64_t n, float debut, float fin, float x)
{
    if (tab == nullptr || n <= 0)
        return 1.0f;
    if (x >= fin)
        return tab[n - 1];
    if (!(x > debut)) // at or below the start, and NaN
        return tab[0];
    const float pos = (x - debut) * static_cast<float>(n) / (fin - debut);
    int64_t i = static_cast<int64_t>(pos);
    if (i >= n)
        i = n - 1;
    const float t = pos - static_cast<float>(i);
    const float a = tab[i];
    const float b = (i + 1 < n) ? tab[i + 1] : tab[n - 1];
    return (1.0f - t) * a + t * b;
}

// Limits v to [lo, hi]; a NaN gives lo.
inline float Limite(float v, float lo, float hi)
{
    if (!(v > lo))
        return lo;
    return v < hi ? v : hi;
}
} // namespace

void CFiltrage::FiltrageVoie(int64_t slot)
{
    const int64_t s = BorneVoie(slot);
    if (!mSortie.Pret())
        return;
    if (!EntreeLiee(s))
    {
        mSortie.BlocRepos(s);
        return;
    }
    ReglageBloc r;
    PrepareVoie(s, r);
    EchelleVoie(r);
}

// In line in the slot loop of PrepareLot: the bank's block values are loaded once for all slots.
__attribute__((always_inline)) inline void CFiltrage::PrepareVoie(int64_t s, ReglageBloc& r)
{
    mCoupure[s] = mCoupure[s] - 0.05f * (mCoupure[s] - mCoupureCible[s]);
    float* out = mSortie.Bloc(s);
    DecaleGarde(out, mGarde, mBloc);

    // Modulation, once per block: m_c in units of 8 octaves, m_q in units of 1/20 of Q.
    float mc = mDecalage;
    if (mInDecalage[s] != nullptr)
        mc = PremierEch(mInDecalage[s]) + mDecalage;
    const float s18 = PremierEch(mInFmDepth[s]);
    const float s16 = PremierEch(mInFm[s]);
    if (mInFmDepth[s] != nullptr)
        mc += 0.5f * s16 * (s18 * mFmDepthAmount + mFmAmount);
    else
        mc += 0.5f * s16 * mFmAmount;
    mc += s18 * mQuantite18[s];
    mc += PremierEch(mInQuantite19[s]) * mQuantite19[s];
    mc += PremierEch(mInCoupureDirecte[s]);
    mc += mInCoupures[s].Somme();
    const bool pente24 = mPoles[s] == 4;
    const float mq = (pente24 ? 0.25f * mResonanceBase : mResonanceBase) + mInResonances[s].Somme();

    // First block after silence: start at the target with an empty ladder.
    if (mEtatPrecedent[s] == kEtatMuet)
    {
        mCoupure[s] = mCoupureCible[s];
        for (int e = 0; e < 4; ++e)
            mEtage[e][s] = mEntreePrec[e][s] = 0.0f;
    }

    const bool passeHaut = mType[s] != kPasseBas;
    r.s = s;
    r.in = mInAudio[s]->data;
    r.out = out;
    r.pente24 = pente24;
    r.passeHaut = passeHaut;
    r.g = mGPrec[s];

    // Held modulation and settled glides give the last block's coefficient and feedback again: a
    // flat coefficient ramp, with no table read, clamp or division.
    CleCoef& cle = mCle[s];
    const int32_t mode = 4 | (pente24 ? 1 : 0) | (passeHaut ? 2 : 0);
    if (cle.mode == mode && MemesBits(cle.mc, mc) && MemesBits(cle.mq, mq) &&
        MemesBits(cle.coupure, mCoupure[s]) && MemesBits(cle.q0, mQ0[s]))
    {
        r.pasG = 0.0f;
        r.retour = cle.retour;
        return;
    }

    const float fc = Limite(mc == 0.0f ? mCoupure[s]
                                       : mCoupure[s] * LitPuissance(mPuissance, mTaillePuissance,
                                                                    mPuissanceDebut, mPuissanceFin, mc),
                            kCoupureMin, kCoupureMax);
    float q = Limite(mq == 0.0f ? mQ0[s] : mQ0[s] + 20.0f * mq, kQMin, kQMax);
    if (pente24)
        q *= 2.8f;

    float w = k2PiF * fc * mInvFs;
    if (w > kWMax)
        w = kWMax;
    const float gNouveau = w * (0.9892f - 0.4342f * w + 0.1381f * w * w - 0.0202f * w * w * w);
    r.pasG = (gNouveau - r.g) / static_cast<float>(mBloc);
    mGPrec[s] = gNouveau;

    const float k = q / 5.8f + (passeHaut ? 1.0f : 0.0f);
    r.retour = 0.52f * k;
    cle = {mc, mq, mCoupure[s], mQ0[s], r.retour, mode};
}

void CFiltrage::EchelleVoie(const ReglageBloc& r)
{
    if (r.pente24)
    {
        if (r.passeHaut)
            Echelle<4, true>(r.s, r.in, r.out, r.g, r.pasG, r.retour);
        else
            Echelle<4, false>(r.s, r.in, r.out, r.g, r.pasG, r.retour);
    }
    else
    {
        if (r.passeHaut)
            Echelle<2, true>(r.s, r.in, r.out, r.g, r.pasG, r.retour);
        else
            Echelle<2, false>(r.s, r.in, r.out, r.g, r.pasG, r.retour);
    }
}

// The four one-pole stages, the saturated feedback and the chosen tap, sample by sample.
template <int kPoles, bool kPasseHaut>
void CFiltrage::Echelle(int64_t s, const float* in, float* out, float g, float pasG, float retour)
{
    float y[4], xp[4];
    for (int e = 0; e < 4; ++e)
    {
        y[e] = mEtage[e][s];
        xp[e] = mEntreePrec[e][s];
    }
    float fb = mRetour[s];
    uint32_t d = mDither;
    for (int64_t i = 0; i < mBloc; ++i)
    {
        // A dither of about 1e-30 from the bits of a float in [2, 4).
        d = ((d * 16807u) & 0x7FFFFFu) + 0x40000000u;
        float f;
        std::memcpy(&f, &d, sizeof f);
        const float x0 = in[i] + (f - 3.0f) * 1e-30f - retour * fb;
        const float gi = g + static_cast<float>(i) * pasG;
        float x = x0;
        for (int e = 0; e < 4; ++e)
        {
            const float u = 0.769230783f * x + 0.230769232f * xp[e];
            xp[e] = x;
            y[e] = AntiDenormal(y[e] + gi * (u - y[e]));
            x = y[e];
        }
        // fb = 1.33 sign(y4) tanh(0.75 |y4|), through the 50-point table indexed by 7.5 |y4|.
        float a = std::fabs(7.5f * y[3]);
        if (!(a < 48.99999f))
            a = 48.99999f;
        const int j = static_cast<int>(a);
        const float t = a - static_cast<float>(j);
        const float th = sTableTanh[j] + t * (sTableTanh[j + 1] - sTableTanh[j]);
        fb = y[3] < 0.0f ? -1.33f * th : 1.33f * th;
        const float prise = kPoles == 2 ? y[1] : y[3];
        out[i] = kPasseHaut ? x0 - prise : prise;
    }
    mDither = d;
    // A non-finite input must not lock the ladder up: start it again from rest.
    float somme = fb;
    for (int e = 0; e < 4; ++e)
        somme += y[e] + xp[e];
    if (!std::isfinite(somme))
    {
        for (int e = 0; e < 4; ++e)
            y[e] = xp[e] = 0.0f;
        fb = 0.0f;
    }
    for (int e = 0; e < 4; ++e)
    {
        mEtage[e][s] = y[e];
        mEntreePrec[e][s] = xp[e];
    }
    mRetour[s] = fb;
}

namespace
{
// The saturation table as (entry, step to the next entry) pairs: the step is the same float
// subtraction the scalar ladder makes.
struct PaireTanh
{
    float t, d;
};
struct alignas(16) TablePaires // a pair is read as one eight-byte word
{
    PaireTanh p[49];
};
constexpr TablePaires FaitPaires()
{
    TablePaires r{};
    for (int j = 0; j < 49; ++j)
        r.p[j] = {sTableTanh[j], sTableTanh[j + 1] - sTableTanh[j]};
    return r;
}
constexpr TablePaires kPairesTanh = FaitPaires();

#if QUORX_V8_AVX2
// The entries and steps apart, in vectors of eight or sixteen for the wider kernels' permutes
// (the 49 entries, then zeros).
struct TanhVecteurs
{
    alignas(64) float t[64];
    alignas(64) float d[64];
};
constexpr TanhVecteurs FaitTanhVecteurs()
{
    TanhVecteurs r{};
    for (int j = 0; j < 49; ++j)
    {
        r.t[j] = kPairesTanh.p[j].t;
        r.d[j] = kPairesTanh.p[j].d;
    }
    return r;
}
constexpr TanhVecteurs kTanhVecteurs = FaitTanhVecteurs();
#endif

// Silent input of the lanes that no slot fills.
const float kZeros[kBlocMax] = {};

// Every lane's ladder state and block values, lane l in element l; the slots of up to two banks.
constexpr int64_t kLanesMax = 2 * kNbrVoies;
struct LotEchelle
{
    const float* in[kLanesMax];
    float* out[kLanesMax];
    alignas(32) float y[4][kLanesMax];
    alignas(32) float xp[4][kLanesMax];
    alignas(32) float fb[kLanesMax];
    alignas(32) float g[kLanesMax];
    alignas(32) float pasG[kLanesMax];
    alignas(32) float retour[kLanesMax];
    alignas(32) float prise2[kLanesMax]; // mask: the 12 dB tap
    alignas(32) float haut[kLanesMax];   // mask: high-pass output
    alignas(32) uint32_t d[kLanesMax];
};

namespace noyau4
{
inline void ChargeTanh(V4I j, V4F& a, V4F& b)
{
    ChargePaires(&kPairesTanh.p[0].t, j, a, b);
}
#include "FiltrageNoyau.inc"
} // namespace noyau4

#if QUORX_V8_AVX2
#pragma GCC push_options
#pragma GCC target("avx2")
namespace noyau8
{
// Entry and step j (0..48) of every lane. The feedback's |y4| stays below 16 / 7.5 nearly always:
// then two permutes of the first sixteen entries and a blend on bit 3 of j do it. Otherwise the
// lanes' pairs are loaded one by one, which costs fewer shuffles than permuting all seven vectors
// of eight and blending them (gathers are slow on some processors).
inline void ChargeTanh(V8I j, V8F& a, V8F& b)
{
    if (_mm256_testz_si256(j.v, _mm256_set1_epi32(~15)))
    {
        const __m256 b3 = _mm256_castsi256_ps(_mm256_slli_epi32(j.v, 28));
        const float* t = kTanhVecteurs.t;
        const float* d = kTanhVecteurs.d;
        a.v = _mm256_blendv_ps(_mm256_permutevar8x32_ps(_mm256_load_ps(t), j.v),
                               _mm256_permutevar8x32_ps(_mm256_load_ps(t + 8), j.v), b3);
        b.v = _mm256_blendv_ps(_mm256_permutevar8x32_ps(_mm256_load_ps(d), j.v),
                               _mm256_permutevar8x32_ps(_mm256_load_ps(d + 8), j.v), b3);
        return;
    }
    alignas(32) int32_t i[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(i), j.v);
    const double* p = reinterpret_cast<const double*>(&kPairesTanh.p[0].t); // (entry, step) as one word
    const __m128d p01 = _mm_loadh_pd(_mm_load_sd(p + i[0]), p + i[1]);
    const __m128d p23 = _mm_loadh_pd(_mm_load_sd(p + i[2]), p + i[3]);
    const __m128d p45 = _mm_loadh_pd(_mm_load_sd(p + i[4]), p + i[5]);
    const __m128d p67 = _mm_loadh_pd(_mm_load_sd(p + i[6]), p + i[7]);
    // a0 b0 a1 b1 | a4 b4 a5 b5 and a2 b2 a3 b3 | a6 b6 a7 b7
    const __m256 q0 = _mm256_castpd_ps(_mm256_insertf128_pd(_mm256_castpd128_pd256(p01), p45, 1));
    const __m256 q1 = _mm256_castpd_ps(_mm256_insertf128_pd(_mm256_castpd128_pd256(p23), p67, 1));
    a.v = _mm256_shuffle_ps(q0, q1, _MM_SHUFFLE(2, 0, 2, 0));
    b.v = _mm256_shuffle_ps(q0, q1, _MM_SHUFFLE(3, 1, 3, 1));
}
#include "FiltrageNoyau.inc"
} // namespace noyau8
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512dq")
namespace noyau16
{
// Two two-vector permutes cover entries 0..31 and 32..63, bit 5 of j picks one.
inline __m512 Choisit(const float* tab, __m512i j, __mmask16 haut)
{
    const __m512 bas = _mm512_permutex2var_ps(_mm512_load_ps(tab), j, _mm512_load_ps(tab + 16));
    const __m512 h = _mm512_permutex2var_ps(_mm512_load_ps(tab + 32), j, _mm512_load_ps(tab + 48));
    return _mm512_mask_blend_ps(haut, bas, h);
}
inline void ChargeTanh(V16I j, V16F& a, V16F& b)
{
    const __mmask16 haut = _mm512_test_epi32_mask(j.v, _mm512_set1_epi32(32));
    a.v = Choisit(kTanhVecteurs.t, j.v, haut);
    b.v = Choisit(kTanhVecteurs.d, j.v, haut);
}
#include "FiltrageNoyau.inc"
} // namespace noyau16
#pragma GCC pop_options

// The wide kernels by count of vectors (1 to 4 of sixteen lanes, 1 to 8 of eight).
using Noyau = void (*)(LotEchelle&, int64_t, int64_t);
constexpr Noyau kNoyaux16[] = {noyau16::NoyauEchelle<V16F, 1>, noyau16::NoyauEchelle<V16F, 2>,
                               noyau16::NoyauEchelle<V16F, 3>, noyau16::NoyauEchelle<V16F, 4>};
constexpr Noyau kNoyaux8[] = {noyau8::NoyauEchelle<V8F, 1>, noyau8::NoyauEchelle<V8F, 2>,
                              noyau8::NoyauEchelle<V8F, 3>, noyau8::NoyauEchelle<V8F, 4>,
                              noyau8::NoyauEchelle<V8F, 5>, noyau8::NoyauEchelle<V8F, 6>,
                              noyau8::NoyauEchelle<V8F, 7>, noyau8::NoyauEchelle<V8F, 8>};
#endif
} // namespace

void CFiltrage::EchelleLots(CFiltrage* const* banques, const ReglageBloc* const* lots, const int64_t* nbr,
                            int64_t nbBanques)
{
    // Sixteen or eight lanes a vector where the processor has them, else four; the lanes past the
    // slots run on silence into a throw-away buffer.
    const bool large = LargeurVecteurs() == 8;
    const bool tresLarge = large && SeizeLanes();
    const int64_t largeur = tresLarge ? 16 : (large ? 8 : 4);
    int64_t n = 0;
    for (int64_t b = 0; b < nbBanques; ++b)
        n += nbr[b];
    const int64_t lanes = (n + largeur - 1) / largeur * largeur;
    const int64_t bloc = banques[0]->mBloc;

    LotEchelle l;
    // The throw-away output of the lanes no slot fills: this call's own, as instances render on
    // threads of their own.
    float poubelle[kBlocMax];
    float tous; // a lane mask: every bit set
    {
        const uint32_t u = 0xFFFFFFFFu;
        std::memcpy(&tous, &u, sizeof tous);
    }
    // The ladder state of a bank's m slots between its rows and lanes k.. (into the lanes, or back).
    // It is held stage by stage across slots: a run of slots in a row (every sounding slot,
    // usually) goes as whole rows.
    auto echange = [&l](auto versLanes, CFiltrage& f, const ReglageBloc* lot, int64_t m, int64_t k)
    {
        constexpr bool kVersLanes = decltype(versLanes)::value;
        const auto copie = [](float* lane, float* rang, int64_t n)
        {
            if (kVersLanes)
                std::memcpy(lane, rang, static_cast<size_t>(n) * sizeof(float));
            else
                std::memcpy(rang, lane, static_cast<size_t>(n) * sizeof(float));
        };
        if (Suivies(lot, m))
        {
            const int64_t s0 = lot[0].s;
            for (int e = 0; e < 4; ++e)
            {
                copie(&l.y[e][k], &f.mEtage[e][s0], m);
                copie(&l.xp[e][k], &f.mEntreePrec[e][s0], m);
            }
            copie(&l.fb[k], &f.mRetour[s0], m);
            return;
        }
        for (int64_t i = 0; i < m; ++i)
        {
            const int64_t s = lot[i].s;
            for (int e = 0; e < 4; ++e)
            {
                copie(&l.y[e][k + i], &f.mEtage[e][s], 1);
                copie(&l.xp[e][k + i], &f.mEntreePrec[e][s], 1);
            }
            copie(&l.fb[k + i], &f.mRetour[s], 1);
        }
    };
    int64_t k = 0;
    for (int64_t b = 0; b < nbBanques; ++b)
    {
        CFiltrage& f = *banques[b];
        const ReglageBloc* lot = lots[b];
        const int64_t m = nbr[b];
        if (m == 0)
            continue;
        echange(std::true_type{}, f, lot, m, k);
        uint32_t x = f.mDither & 0x7FFFFFu;
        for (int64_t i = 0; i < m; ++i, ++k)
        {
            const ReglageBloc& r = lot[i];
            l.in[k] = r.in;
            l.out[k] = r.out;
            l.g[k] = r.g;
            l.pasG[k] = r.pasG;
            l.retour[k] = r.retour;
            l.prise2[k] = r.pente24 ? 0.0f : tous;
            l.haut[k] = r.passeHaut ? tous : 0.0f;
            l.d[k] = x; // the slot's dither starts where the bank's previous slot's ended
            x = (x * f.mSautDither) & 0x7FFFFFu;
        }
    }
    for (; k < lanes; ++k)
    {
        l.in[k] = kZeros;
        l.out[k] = poubelle;
        for (int e = 0; e < 4; ++e)
            l.y[e][k] = l.xp[e][k] = 0.0f;
        l.fb[k] = l.g[k] = l.pasG[k] = l.retour[k] = l.prise2[k] = l.haut[k] = 0.0f;
        l.d[k] = 1;
    }

#if QUORX_V8_AVX2
    if (tresLarge)
        kNoyaux16[lanes / 16 - 1](l, lanes, bloc);
    else if (large)
        kNoyaux8[lanes / 8 - 1](l, lanes, bloc);
    else
        noyau4::NoyauEchelle<V4F, 0>(l, lanes, bloc);
#else
    noyau4::NoyauEchelle<V4F, 0>(l, lanes, bloc);
#endif

    // A non-finite input must not lock the ladder up: such a lane starts again from rest.
    float somme[kLanesMax];
    for (int64_t j = 0; j < n; ++j)
    {
        float v = l.fb[j];
        for (int e = 0; e < 4; ++e)
            v += l.y[e][j] + l.xp[e][j];
        somme[j] = v;
    }
    for (int64_t j = 0; j < n; ++j)
        if (!std::isfinite(somme[j]))
        {
            for (int e = 0; e < 4; ++e)
                l.y[e][j] = l.xp[e][j] = 0.0f;
            l.fb[j] = 0.0f;
        }

    k = 0;
    for (int64_t b = 0; b < nbBanques; ++b)
    {
        CFiltrage& f = *banques[b];
        const ReglageBloc* lot = lots[b];
        const int64_t m = nbr[b];
        if (m == 0)
            continue;
        echange(std::false_type{}, f, lot, m, k);
        k += m;
        f.mDither = l.d[k - 1];
    }
}

long CFiltrage::SetAdrBufferInput(const BufferAudio* src, int64_t slot)
{
    mInAudio[BorneVoie(slot)] = src;
    LiensChanges();
    return 0;
}

long CFiltrage::SetAdrBufferModulation(int64_t kind, const BufferAudio* src, int64_t slot, int64_t cordId)
{
    const int64_t s = BorneVoie(slot);
    LiensChanges();
    switch (kind)
    {
    case kEntreeFm:
        mInFm[s] = src;
        return 0;
    case kEntreeDecalage:
        mInDecalage[s] = src;
        return 0;
    case kEntreeFmDepth:
        mInFmDepth[s] = src;
        return 0;
    case kEntreeQuantite19:
        mInQuantite19[s] = src;
        return 0;
    case kEntreeCoupureDirecte:
        mInCoupureDirecte[s] = src;
        return 0;
    case kEntreeCoupures:
        return mInCoupures[s].Lie(src, cordId);
    case kEntreeResonances:
        return mInResonances[s].Lie(src, cordId);
    default:
        return 1;
    }
}

void CFiltrage::LibereAdrInput(int64_t kind, int64_t slot, int64_t cordId)
{
    const int64_t s = BorneVoie(slot);
    LiensChanges();
    switch (kind)
    {
    case kEntreeFm:
        mInFm[s] = nullptr;
        break;
    case kEntreeDecalage:
        mInDecalage[s] = nullptr;
        break;
    case kEntreeFmDepth:
        mInFmDepth[s] = nullptr;
        break;
    case kEntreeQuantite19:
        mInQuantite19[s] = nullptr;
        break;
    case kEntreeCoupureDirecte:
        mInCoupureDirecte[s] = nullptr;
        break;
    case kEntreeAudio:
        mInAudio[s] = nullptr;
        break;
    case kEntreeCoupures:
        mInCoupures[s].Libere(cordId);
        break;
    case kEntreeResonances:
        mInResonances[s].Libere(cordId);
        break;
    default:
        break;
    }
}

BufferAudio* CFiltrage::GetAdrOutput(int64_t slot)
{
    mActif = 1;
    mUtilise = 1;
    ++mNbrUsers;
    return &mSortie.desc[BorneVoie(slot)];
}

void CFiltrage::LibereAdrOutput(int64_t /*slot*/)
{
    if (--mNbrUsers <= 0)
    {
        mNbrUsers = 0;
        mActif = 0;
    }
}

float CFiltrage::Puissance256(float x) const
{
    return LitPuissance(mPuissance, mTaillePuissance, mPuissanceDebut, mPuissanceFin, x);
}
