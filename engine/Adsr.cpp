// CAdsr: set-up, messages, modulation, the gate and segment state machine, bindings and outputs.
#include "Adsr.h"
#include "Vecteur.h"

#include <algorithm>

namespace
{
constexpr float kSeuilGarde = 1e-20f;    // last guard sample flushed to 0 below this
constexpr float kReleaseMinMs = 4.0f;    // shorter release times count as this
constexpr float kQuickReleaseMs = 10.0f; // time constant of the quick release
constexpr float kModulationMs = 500.0f;  // ms added per unit of a time modulation
constexpr float kModulationDb = 1.2f;    // decades per unit of a level modulation
constexpr float kCoefTempsMin = 0.01f;   // attack/decay coefficient of a modulated time below 0.01 ms

// 10^(1.2 m), its exponent held where a float level stays finite.
float GainModulation(float m)
{
    const double e = std::clamp(static_cast<double>(kModulationDb) * static_cast<double>(m), -30.0, 30.0);
    return static_cast<float>(std::pow(10.0, e));
}

float NiveauFini(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}
} // namespace

CAdsr::CAdsr()
{
    for (auto& entree : mInModulation)
        for (CordonsEntree& c : entree)
            c.Vide();
}

CAdsr::~CAdsr()
{
    Fin();
}

float CAdsr::CoefPas(double n)
{
    if (!(n > 0.0))
        return 1.0f;
    return static_cast<float>(1.0 - std::exp(-1.0 / n));
}

float CAdsr::CoefReleaseSustain(float releaseMs) const
{
    const double k = static_cast<double>(mFsMs);
    return CoefPas((static_cast<double>(releaseMs) + static_cast<double>(mReleaseSustain)) * k / 2.0);
}

long CAdsr::Init(ParamAdsr* p, long bankId, long sampleRate)
{
    mLiensLus = false;
    Fin();
    if (sampleRate <= 0)
        return 1;
    mFs = static_cast<float>(sampleRate);
    mFsMs = mFs / 1000.0f;
    mInvFs = 1.0f / mFs;
    if (!ChoisitGeometrie(p, bankId == kIdBanque, 1, mNbrVoies, mBloc, mGarde))
        return 1;
    mModeCourt = p != nullptr ? p->shortSegmentMode : 0;
    mEpsilon = 1e-3f;
    mDepassement = 1.05f;
    mSousDepassement = 0.2f;
    if (!mSortie.Alloue(mGarde, mBloc, 1, kElementFloat))
    {
        Fin();
        return 1;
    }
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        mEtat[s] = kEtatRepos;
        mGatePrecedente[s] = 0;
        mValeur[s] = 0.0f;
        mNiveauInitial[s] = mNiveauInitialEff[s] = 0.0f;
        mNiveauAttaque[s] = 0.0f;
        mNiveauAttaqueEff[s] = 1.0f;
        mNiveauSustain[s] = 1.0f;
        mTempsAttaque[s] = mTempsDecay[s] = mTempsRelease[s] = 1.0f;
        mCoefAttaque[s] = mCoefDecay[s] = mCoefRelease[s] = mCoefReleaseSustain[s] = 1.0f;
        mAttaqueEff[s] = mDecayEff[s] = mReleaseEff[s] = 1.0f;
        mToucheTenue[s] = 0;
        mTenue[s] = 0;
        mInGate[s] = nullptr;
        for (auto& entree : mInModulation)
            entree[s].Vide();
        mLiees[s] = 0;
    }
    mReleaseSustain = 0.0f;
    mSustain = 0;
    mActif = mUtilise = mNbrUsers = 0;
    mCoefReleaseRapide = CoefTemps(kQuickReleaseMs);
    mCoef1ms = CoefTemps(1.0);
    return 0;
}

// Coefficients already derived from parameters keep their values until the next code 54 or 55.
void CAdsr::ChgtFreq(float sampleRate)
{
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate))
        return;
    mFs = sampleRate;
    mFsMs = mFs / 1000.0f;
    mInvFs = 1.0f / mFs;
    mCoefReleaseRapide = CoefTemps(kQuickReleaseMs);
    mCoef1ms = CoefTemps(1.0);
}

void CAdsr::Fin()
{
    mSortie.Libere();
    mActif = mUtilise = mNbrUsers = 0;
}

long CAdsr::Parametrage(ParamAdsr* p, long code)
{
    if (p == nullptr)
        return 0;
    const int64_t s = BorneVoie(p->slot);
    switch (code)
    {
    case kCodeAttaque:
        if (mActif != 0)
            mEtat[s] = kEtatAttaqueDemandee;
        break;
    case kCodeNbrVoies:
        mNbrVoies = Borne(p->slotCount, 0, kNbrVoies);
        break;
    case kCodeRepos:
        mEtat[s] = kEtatRepos;
        break;
    case kCodeReglage:
    {
        mTempsAttaque[s] = p->attackTime;
        mTempsDecay[s] = p->decayTime;
        mTempsRelease[s] = p->releaseTime;
        mNiveauInitial[s] = NiveauFini(p->initialLevel);
        mNiveauAttaque[s] = NiveauFini(p->attackLevel);
        mNiveauSustain[s] = NiveauFini(p->sustainLevel);
        const double k = static_cast<double>(mFsMs);
        const double ta = static_cast<double>(p->attackTime);
        const double td = static_cast<double>(p->decayTime);
        // Below 1 ms an attack is immediate, or a 1 ms time constant in the 1 ms mode; a decay
        // always gets the 1 ms time constant.
        if (ta >= 1.0)
            mCoefAttaque[s] = CoefPas(ta * k);
        else
            mCoefAttaque[s] = mModeCourt == kModeCourt1ms ? CoefPas(k) : 1.0f;
        mCoefDecay[s] = td >= 1.0 ? CoefPas(td * k) : CoefPas(k);
        // The release time constant is half the release time.
        const double tr =
            p->releaseTime >= kReleaseMinMs ? static_cast<double>(p->releaseTime) : kReleaseMinMs;
        mCoefRelease[s] = CoefPas(tr * k / 2.0);
        mCoefReleaseSustain[s] = CoefPas((tr + static_cast<double>(mReleaseSustain)) * k / 2.0);
        break;
    }
    case kCodeReleaseSustain:
        // The stored release time, without the 4 ms floor of code 54.
        mReleaseSustain = p->releaseTime;
        for (int64_t v = 0; v < kNbrVoies; ++v)
            mCoefReleaseSustain[v] = CoefReleaseSustain(mTempsRelease[v]);
        break;
    default:
        break;
    }
    return 0;
}

void CAdsr::GestionAdsr()
{
    if (!mSortie.Pret())
        return;
    if (mActif != 0)
    {
        GestionAdsrEnveloppe();
        return;
    }
    if (mUtilise != 0)
    {
        mUtilise = 0;
        mSortie.EffaceTout();
        for (int64_t s = 0; s < kNbrVoies; ++s)
        {
            mEtat[s] = kEtatRepos;
            // The value follows the cleared buffer, so an idle slot refills it when used again.
            mValeur[s] = 0.0f;
            mTenue[s] = 0;
        }
    }
}

void CAdsr::GestionAdsrEnveloppe()
{
    // Slots still gliding through a decay or a release wait for the end of the loop and run side by
    // side (a held segment costs two steps and stays in the loop); tests impose fewer lanes to
    // compare with the slot-by-slot steps.
    const bool ensemble = QUORX_V8_AVX2 && LargeurVecteurs() >= 8 && !LitPropreSortie();
    Segment segments[kNbrVoies];
    int64_t nSegments = 0;
    const auto glisse = [&](int64_t s, float c, float but, int64_t etatFin)
    {
        if (ensemble)
            segments[nSegments++] = {s, c, but, etatFin};
        else
            Descente(s, c, but, etatFin);
    };
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        // Gate: a change, or a retrigger, starts the attack (1) or the release (0).
        const BufferAudio* g = mInGate[s];
        if (g != nullptr && g->elementKind == kElementGate && g->gate != nullptr)
        {
            const int64_t gate = g->gate[kGateOn];
            if (gate != mGatePrecedente[s] || g->gate[kGateRetrigger] == 1)
            {
                if (gate == 1)
                    mEtat[s] = kEtatAttaqueDemandee;
                else if (gate == 0)
                    mEtat[s] = kEtatRelease;
            }
            mGatePrecedente[s] = gate;
        }

        if (mLiees[s] == 0)
            ValeursReglees(s);
        else
            TraitBufferModulation(s);

        const float initial = mNiveauInitialEff[s];
        switch (mEtat[s])
        {
        case kEtatRepos:
            if (mValeur[s] != initial)
            {
                mValeur[s] = initial;
                mTenue[s] = 0;
                float* d = mSortie.Bloc(s) - mGarde;
                for (int64_t i = 0; i < mGarde + mBloc; ++i)
                    d[i] = initial;
            }
            break;
        case kEtatAttaqueDemandee:
            mEtat[s] = kEtatAttaque;
            mTenue[s] = 0;
            if (mValeur[s] != initial)
            {
                // Retrigger from where the envelope is: the attack starts in this block.
                MajBufferSortieAttaque(s);
            }
            else
            {
                // From rest: one block at the initial level, the attack starts with the next.
                float* d = mSortie.Bloc(s);
                DecaleGarde(d, mGarde, mBloc);
                for (int64_t i = 0; i < mBloc; ++i)
                    d[i] = initial;
            }
            break;
        case kEtatAttaque:
            MajBufferSortieAttaque(s);
            break;
        case kEtatDecay:
            glisse(s, mDecayEff[s], mNiveauSustain[s], kEtatSustain);
            break;
        case kEtatSustain:
            MajBufferSortieDecay(s);
            break;
        case kEtatRelease:
            glisse(s, mReleaseEff[s], mNiveauInitialEff[s], kEtatRelache);
            break;
        case kEtatRelache:
            MajBufferSortieRelease(s);
            break;
        case kEtatReleaseRapide:
            glisse(s, mCoefReleaseRapide, mNiveauInitialEff[s], kEtatRelache);
            break;
        default:
            break;
        }
    }
    if (nSegments > 0)
        DescentesQuatre(segments, nSegments);
}

// Modulation is read once per block: the first sample of each bound source, summed per input.
void CAdsr::TraitBufferModulation(int64_t slot)
{
    const int64_t s = BorneVoie(slot);
    const uint32_t liees = mLiees[s];
    if (liees == 0)
    {
        ValeursReglees(s);
        return;
    }
    float m[5];
    bool agit[5];
    for (int64_t k = 0; k < 5; ++k)
    {
        const bool lie = (liees >> k & 1u) != 0;
        m[k] = lie ? mInModulation[k][s].Somme() : 0.0f;
        agit[k] = lie && m[k] != 0.0f && std::isfinite(m[k]);
    }
    const bool mode1ms = mModeCourt == kModeCourt1ms;
    const float coef1ms = mCoef1ms;

    mNiveauInitialEff[s] = agit[0] ? mNiveauInitial[s] * GainModulation(m[0]) : mNiveauInitial[s];
    mNiveauAttaqueEff[s] = agit[1] ? mNiveauAttaque[s] * GainModulation(m[1]) : mNiveauAttaque[s];

    if (agit[2])
    {
        const float t = kModulationMs * m[2] + mTempsAttaque[s];
        mAttaqueEff[s] = t >= 0.01f ? CoefTemps(t) : (mode1ms ? coef1ms : kCoefTempsMin);
    }
    else
    {
        mAttaqueEff[s] = mCoefAttaque[s];
    }

    if (agit[3])
    {
        const float t = kModulationMs * m[3] + mTempsDecay[s];
        mDecayEff[s] = t >= 0.01f ? CoefTemps(t) : (mode1ms ? coef1ms : kCoefTempsMin);
    }
    else
    {
        mDecayEff[s] = mCoefDecay[s];
    }

    if (agit[4])
    {
        // A modulated release uses the full time as its time constant, not half of it.
        float t = kModulationMs * m[4] + mTempsRelease[s];
        if (mSustain != 0)
            t += mReleaseSustain;
        mReleaseEff[s] = t >= 1.0f ? CoefTemps(t) : (mode1ms ? coef1ms : 1.0f);
    }
    else
    {
        mReleaseEff[s] = mSustain != 0 ? mCoefReleaseSustain[s] : mCoefRelease[s];
    }
}

float* CAdsr::DebutSegment(int64_t s)
{
    float* d = mSortie.Bloc(s);
    DecaleGarde(d, mGarde, mBloc);
    if (mGarde > 0 && std::fabs(d[-1]) < kSeuilGarde)
        d[-1] = 0.0f;
    return d;
}

// The attack's own end test stays in force for the whole block, also after the switch to decay:
// a decay step smaller than epsilon holds the attack level until the block ends.
void CAdsr::MajBufferSortieAttaque(int64_t slot)
{
    const int64_t s = BorneVoie(slot);
    mTenue[s] = 0;
    float* d = DebutSegment(s);
    const float niveau = mNiveauAttaqueEff[s];
    const float seuil = niveau - mEpsilon;
    double c = mAttaqueEff[s];
    double cible = mDepassement * niveau;
    double v = mValeur[s];
    for (int64_t i = 0; i < mBloc; ++i)
    {
        v += c * (cible - v);
        if (v > seuil)
        {
            v = niveau;
            if (mEtat[s] == kEtatAttaque)
            {
                mEtat[s] = kEtatDecay;
                c = mDecayEff[s];
                cible = mNiveauSustain[s] - mSousDepassement * niveau;
            }
        }
        d[i] = static_cast<float>(v);
    }
    mValeur[s] = static_cast<float>(v);
}

namespace
{
uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// One step of a decay or release toward `cible`, ending on `but` once below `seuil` (then `fin`).
// True when stopped and unchanged by the step (bit for bit): every further step gives the same
// value.
inline bool PasSegment(double& v, double& k, bool& fin, double cible, double seuil, float but)
{
    const double avant = v;
    const bool arret = k == 0.0;
    v += k * (cible - v);
    if (seuil > v)
    {
        v = but;
        k = 0.0;
        fin = true;
    }
    return arret && k == 0.0 && std::memcmp(&avant, &v, sizeof v) == 0;
}
} // namespace

bool CAdsr::ResteFixe(int64_t s, double cible, double seuil, float but, double k, int64_t etatFin)
{
    const uint32_t f = Bits(mValeur[s]);
    double v = mValeur[s];
    bool fin = false;
    for (int64_t i = 0; i < mBloc; ++i)
    {
        const bool tenu = PasSegment(v, k, fin, cible, seuil, but);
        if (Bits(static_cast<float>(v)) != f)
            return false;
        if (tenu)
            break;
    }
    if (fin)
        mEtat[s] = etatFin;
    return true;
}

void CAdsr::Descente(int64_t s, float c, float but, int64_t etatFin)
{
    const double cible = but - mSousDepassement * mNiveauAttaqueEff[s];
    const double seuil = but + mEpsilon;
    // A held segment whose buffer already holds its value everywhere would write it again.
    if (mTenue[s] >= 2 && ResteFixe(s, cible, seuil, but, c, etatFin))
        return;
    const uint32_t entree = Bits(mValeur[s]);
    float* d = DebutSegment(s);
    double k = c;
    double v = mValeur[s];
    uint32_t premier = 0;
    uint32_t ecart = 0; // bits where a sample differs from the first
    bool fin = false;
    for (int64_t i = 0; i < mBloc; ++i)
    {
        const bool tenu = PasSegment(v, k, fin, cible, seuil, but);
        const float o = static_cast<float>(v);
        d[i] = o;
        if (i == 0)
            premier = Bits(o);
        ecart |= Bits(o) ^ premier;
        // Held from here: the rest of the block is that value (the held sustain costs two steps
        // a block).
        if (tenu)
        {
            for (int64_t j = i + 1; j < mBloc; ++j)
                d[j] = o;
            break;
        }
    }
    if (fin)
        mEtat[s] = etatFin;
    mValeur[s] = static_cast<float>(v);
    if (ecart != 0)
        mTenue[s] = 0;
    else if (premier != entree)
        mTenue[s] = 1;
    else if (mTenue[s] < 2)
        ++mTenue[s];
}

#if QUORX_V8_AVX2
#pragma GCC push_options
#pragma GCC target("avx2")
// Once a lane's step leaves its value unchanged with the coefficient at 0 (where Descente stops
// and fills the block), every further step gives that value again, so the lanes simply run the
// whole block. A last vector's empty lanes run on copies of the last segment: same values, same
// places.
void CAdsr::DescentesQuatre(const Segment* seg, int64_t n)
{
    constexpr int64_t kVecMax = kNbrVoies / 4;
    const int64_t nv = (n + 3) / 4;
    double cible[kVecMax * 4], seuil[kVecMax * 4], but[kVecMax * 4], k[kVecMax * 4], v[kVecMax * 4];
    float* d[kVecMax * 4];
    for (int64_t j = 0; j < 4 * nv; ++j)
    {
        const Segment& g = seg[std::min<int64_t>(j, n - 1)];
        if (j < n)
        {
            d[j] = DebutSegment(g.s);
            mTenue[g.s] = 0;
        }
        else
            d[j] = d[n - 1];
        cible[j] = g.but - mSousDepassement * mNiveauAttaqueEff[g.s];
        seuil[j] = g.but + mEpsilon;
        but[j] = g.but;
        k[j] = g.c;
        v[j] = mValeur[g.s];
    }
    __m256d C[kVecMax], S[kVecMax], Bt[kVecMax], K[kVecMax], V[kVecMax], fin[kVecMax];
    for (int64_t w = 0; w < nv; ++w)
    {
        C[w] = _mm256_loadu_pd(cible + 4 * w);
        S[w] = _mm256_loadu_pd(seuil + 4 * w);
        Bt[w] = _mm256_loadu_pd(but + 4 * w);
        K[w] = _mm256_loadu_pd(k + 4 * w);
        V[w] = _mm256_loadu_pd(v + 4 * w);
        fin[w] = _mm256_setzero_pd();
    }
    for (int64_t i = 0; i < mBloc; ++i)
    {
        for (int64_t w = 0; w < nv; ++w)
        {
            __m256d x = _mm256_add_pd(V[w], _mm256_mul_pd(K[w], _mm256_sub_pd(C[w], V[w])));
            const __m256d atteint = _mm256_cmp_pd(S[w], x, _CMP_GT_OQ);
            x = _mm256_blendv_pd(x, Bt[w], atteint);
            K[w] = _mm256_andnot_pd(atteint, K[w]);
            fin[w] = _mm256_or_pd(fin[w], atteint);
            V[w] = x;
            const __m128 o = _mm256_cvtpd_ps(x);
            float* const* const dw = d + 4 * w;
            _mm_store_ss(dw[0] + i, o);
            _mm_store_ss(dw[1] + i, _mm_movehdup_ps(o));
            _mm_store_ss(dw[2] + i, _mm_movehl_ps(o, o));
            _mm_store_ss(dw[3] + i, _mm_shuffle_ps(o, o, _MM_SHUFFLE(3, 3, 3, 3)));
        }
    }
    int fins[kVecMax];
    for (int64_t w = 0; w < nv; ++w)
    {
        _mm256_storeu_pd(v + 4 * w, V[w]);
        fins[w] = _mm256_movemask_pd(fin[w]);
    }
    for (int64_t j = 0; j < n; ++j)
    {
        const Segment& g = seg[j];
        if ((fins[j / 4] >> (j % 4) & 1) != 0)
            mEtat[g.s] = g.etatFin;
        mValeur[g.s] = static_cast<float>(v[j]);
    }
}
#pragma GCC pop_options
#else
void CAdsr::DescentesQuatre(const Segment* seg, int64_t n)
{
    for (int64_t j = 0; j < n; ++j)
        Descente(seg[j].s, seg[j].c, seg[j].but, seg[j].etatFin);
}
#endif

void CAdsr::MajBufferSortieDecay(int64_t slot)
{
    const int64_t s = BorneVoie(slot);
    Descente(s, mDecayEff[s], mNiveauSustain[s], kEtatSustain);
}

void CAdsr::MajBufferSortieRelease(int64_t slot)
{
    const int64_t s = BorneVoie(slot);
    Descente(s, mReleaseEff[s], mNiveauInitialEff[s], kEtatRelache);
}

void CAdsr::MajBufferSortieReleaseFin(int64_t slot)
{
    const int64_t s = BorneVoie(slot);
    Descente(s, mCoefReleaseRapide, mNiveauInitialEff[s], kEtatRelache);
}

bool CAdsr::LitPropreSortie() const
{
    if (!mLiensLus)
    {
        bool lit = false;
        for (int64_t s = 0; s < kNbrVoies && !lit; ++s)
        {
            lit = mSortie.Contient(mInGate[s]);
            for (const auto& entree : mInModulation)
                for (const BufferAudio* src : entree[s].source)
                    lit = lit || mSortie.Contient(src);
        }
        mLitPropre = lit;
        mLiensLus = true;
    }
    return mLitPropre;
}

long CAdsr::SetAdrBufferTrigg(int64_t kind, const BufferAudio* src, int64_t slot)
{
    mLiensLus = false;
    if (kind == kEntreeGate)
        mInGate[BorneVoie(slot)] = src;
    return 0;
}

void CAdsr::LibereAdrTrigg(int64_t kind, int64_t slot)
{
    mLiensLus = false;
    if (kind == kEntreeGate)
        mInGate[BorneVoie(slot)] = nullptr;
}

void CAdsr::MajLiees(int64_t slot)
{
    const int64_t s = BorneVoie(slot);
    uint8_t liees = 0;
    for (int64_t k = 0; k < 5; ++k)
        if (mInModulation[k][s].nbr > 0)
            liees |= static_cast<uint8_t>(1u << k);
    mLiees[s] = liees;
}

CordonsEntree* CAdsr::Modulation(int64_t kind, int64_t slot)
{
    if (kind < kEntreeNiveauInitial || kind > kEntreeTempsRelease)
        return nullptr;
    return &mInModulation[kind - kEntreeNiveauInitial][BorneVoie(slot)];
}

long CAdsr::SetAdrModulation(int64_t kind, const BufferAudio* src, int64_t slot, int64_t cordId)
{
    mLiensLus = false;
    CordonsEntree* e = Modulation(kind, slot);
    const long r = e != nullptr ? e->Lie(src, cordId) : 1;
    MajLiees(slot);
    return r;
}

void CAdsr::LibereAdrModulation(int64_t kind, int64_t slot, int64_t cordId)
{
    mLiensLus = false;
    if (CordonsEntree* e = Modulation(kind, slot))
        e->Libere(cordId);
    MajLiees(slot);
}

BufferAudio* CAdsr::GetAdrOutput(int64_t slot)
{
    mActif = 1;
    mUtilise = 1;
    ++mNbrUsers;
    return &mSortie.desc[BorneVoie(slot)];
}

// A surplus release leaves the bank inactive; the count does not go below 0.
void CAdsr::LibereAdrOutput(int64_t /*slot*/)
{
    if (--mNbrUsers <= 0)
    {
        mNbrUsers = 0;
        mActif = 0;
    }
}

void CAdsr::NoteOn(int64_t slot)
{
    mEtat[BorneVoie(slot)] = kEtatAttaqueDemandee;
}

void CAdsr::NoteOff(int64_t slot)
{
    mEtat[BorneVoie(slot)] = kEtatRelease;
}

void CAdsr::FinRelease(int64_t slot)
{
    const int64_t s = BorneVoie(slot);
    if (mEtat[s] == kEtatRelease)
        mEtat[s] = kEtatReleaseRapide;
}
