// CVca: the amplifier bank: set-up, messages, bindings and the per-block gain.
#include "Vca.h"

#include "Vecteur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

CVca::CVca() = default;

CVca::~CVca()
{
    Fin();
}

// Can be called again on a live bank, because Fin drops the old buffers and counts first. A return
// of 1 leaves the bank without buffers, and GestionVca then does nothing. All bindings are
// forgotten on success, so inputs and outputs must be bound afterwards.
long CVca::Init(ParamVca* p, long bankId, long sampleRate)
{
    Fin();
    if (sampleRate <= 0)
        return 1;
    mFs = static_cast<float>(sampleRate);
    if (!ChoisitGeometrie(p, bankId == kIdBanque, 1, mNbrVoies, mBloc, mGarde))
        return 1;
    // One allocation serves two uses: mGarde + mBloc floats for the one-slot work block, then one
    // row of kNbrVoies lanes per sample. With 32 slots and 64 samples the second part takes 2048
    // floats.
    mTravail = AlloueZero<float>(mGarde + mBloc + kNbrVoies * mBloc);
    if (mTravail == nullptr || !mSortie.Alloue(mGarde, mBloc, 0, kElementFloat))
    {
        Fin();
        return 1;
    }
    mLots = mTravail + mGarde + mBloc;
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        mEtat[s] = kEtatMuet;
        // Level and target start equal, so a slot that sounds before any level message does not
        // fade in.
        mNiveauCible[s] = mNiveau[s] = 1.0f;
        mGainModulation[s] = 0.0f;
        mQuantite7[s] = mQuantite8[s] = 0.0f;
        mInAudio[s] = mInAmplitude[s] = mInQuantite5[s] = mInGainDirect[s] = nullptr;
        mInQuantite7[s] = mInQuantite8[s] = nullptr;
        mInGains[s].Vide();
    }
    // The bindings were just cleared, so the reader mask worked out from the old ones no longer
    // holds.
    mLecteursLus = false;
    mQuantite5 = 0.0f;
    // With coefficients of 1 each glide reaches its target in one step. ChgtFreq must follow Init
    // to get the 5 ms glides, since the rate stored above does not set them.
    mCoefEch = mCoefBloc = 1.0f;
    mActif = mUtilise = mNbrEntrees = mNbrUsers = 0;
    return 0;
}

void CVca::ChgtFreq(float sampleRate)
{
    // The negated test also turns away NaN. A refused rate leaves the earlier coefficients in
    // force.
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate))
        return;
    mFs = sampleRate;
    const double t = 5.0 * static_cast<double>(sampleRate) / 1000.0; // 5 ms in samples
    // At 48000 Hz t is 240 samples and the step per sample is about 0.0042. With blocks of 64 the
    // step per block below is 1 - exp(-64/240), about 0.234, which equals 64 of the small steps in
    // a row.
    mCoefEch = static_cast<float>(1.0 - std::exp(-1.0 / t));
    mCoefBloc = static_cast<float>(1.0 - std::exp(-static_cast<double>(mBloc) / t));
}

void CVca::Fin()
{
    mSortie.Libere();
    Libere(mTravail);
    // mLots points inside the mTravail allocation, so it is only reset here and must not be freed
    // by itself.
    mLots = nullptr;
    mActif = mUtilise = mNbrEntrees = mNbrUsers = 0;
}

// Returns 0 in every case: a null p and an unknown code are ignored rather than reported.
long CVca::Parametrage(ParamVca* p, long code)
{
    if (p == nullptr)
        return 0;
    const int64_t s = BorneVoie(p->slot);
    switch (code)
    {
    case kCodeNbrVoies:
        mNbrVoies = Borne(p->slotCount, 0, kNbrVoies);
        break;
    case kCodeEtat:
        // Only the change from sounding to muted clears the output. GestionVca skips a muted slot,
        // so without this its readers would keep getting the last block it made.
        if (mEtat[s] == kEtatSonne && p->slotState == kEtatMuet)
            mSortie.Efface(s);
        mEtat[s] = p->slotState;
        break;
    case kCodeNiveau:
        if (std::isfinite(p->level)) // a non-finite level would stick in the glide
            mNiveauCible[s] = p->level;
        break;
    case kCodeQuantites:
        // Both amounts come in one message, so a sender that changes one must fill in the other as
        // well.
        mQuantite7[s] = p->amount7;
        mQuantite8[s] = p->amount8;
        break;
    case kCodeQuantite5:
        // At amount 1 and a source of 1 this input adds 0.25 to the exponent sum, a gain of
        // 10^0.75 or about 5.6.
        mQuantite5 = 0.25f * p->amount5;
        break;
    default:
        break;
    }
    return 0;
}

// Makes one block by one of three ways: slot after slot when order matters, all sounding slots
// side by side when it does not, or a single clearing of the outputs after the bank goes idle. The
// first two must give a slot the same operations in the same order, so a change to one belongs in
// the others too, SortiesHuit included.
void CVca::GestionVca(const uint8_t* departs)
{
    if (!mSortie.Pret() || mTravail == nullptr)
        return;
    if (mActif != 0 && (LargeurVecteurs() == 1 || LitAutreVoie()))
    {
        // Slot after slot (a slot that reads another slot's output of this bank sees its new
        // block; tests ask for this order too).
        for (int64_t s = 0; s < kNbrVoies; ++s)
        {
            // A skipped slot also keeps its level and modulation gain as they were, and its glides
            // resume from there when it sounds again.
            if (mEtat[s] != kEtatSonne)
                continue;
            // The level moves once per block. From 0 toward 1 with a coefficient of 0.234 it reads
            // 0.234, then about 0.413. The test below sends tiny, negative and NaN values to 0, so
            // a level target under 0 ends in silence, not in an inverted signal.
            float niveau = mNiveau[s] - (mNiveau[s] - mNiveauCible[s]) * mCoefBloc;
            if (!(niveau >= 1e-30f))
                niveau = 0.0f;
            mNiveau[s] = niveau;
            const BufferAudio* amplitude = mInAmplitude[s];
            if (amplitude != nullptr && amplitude->data != nullptr)
                for (int64_t j = 0; j < mBloc; ++j)
                    mTravail[j] = amplitude->data[j] * niveau;
            else
                for (int64_t j = 0; j < mBloc; ++j)
                    mTravail[j] = niveau;

            // Must run between the fill above and the output below: it multiplies the gain into
            // mTravail in place, and the output reads the result.
            TraitBufferModulation(s, departs != nullptr && departs[s] != 0);

            float* out = mSortie.Bloc(s);
            DecaleGarde(out, mGarde, mBloc);
            const BufferAudio* in = mInAudio[s];
            if (in != nullptr && in->data != nullptr)
            {
                // A negative amplitude silences the sample instead of inverting it.
                for (int64_t j = 0; j < mBloc; ++j)
                    out[j] = mTravail[j] < 0.0f ? 0.0f : mTravail[j] * in->data[j];
            }
            else
            {
                // Without an input the slot still writes zeros, while its level and gain go on
                // gliding, so an input bound later meets settled values.
                for (int64_t j = 0; j < mBloc; ++j)
                    out[j] = 0.0f;
            }
        }
    }
    else if (mActif != 0)
    {
        // Every sounding slot's block side by side: lane l of row j of mLots is sample j of
        // voies[l]. Each lane makes its slot's operations in its slot's order.
        int64_t voies[kNbrVoies];
        // These arrays are indexed by lane, not by slot. If slots 3, 7 and 20 sound, they take
        // lanes 0, 1 and 2 and voies maps them back. The alignment serves the four-lane loads and
        // stores.
        alignas(16) float cible[kNbrVoies], gain[kNbrVoies], niveaux[kNbrVoies];
        int64_t n = 0;
        // Both conditions are needed: in a build without AVX2 SortiesHuit has an empty body, and
        // in a build with it the running width must still allow eight lanes.
        const bool huit = QUORX_V8_AVX2 && LargeurVecteurs() >= 8;
        for (int64_t s = 0; s < kNbrVoies; ++s)
        {
            if (mEtat[s] != kEtatSonne)
                continue;
            float niveau = mNiveau[s] - (mNiveau[s] - mNiveauCible[s]) * mCoefBloc;
            if (!(niveau >= 1e-30f))
                niveau = 0.0f;
            mNiveau[s] = niveau;
            niveaux[n] = niveau;
            const BufferAudio* amplitude = mInAmplitude[s];
            // Start of this lane's column; the next sample of the same lane lies kNbrVoies floats
            // further on.
            float* t = mLots + n;
            if (!huit) // the eight-lane loop reads the amplitude as it goes
            {
                if (amplitude != nullptr && amplitude->data != nullptr)
                    for (int64_t j = 0; j < mBloc; ++j)
                        t[j * kNbrVoies] = amplitude->data[j] * niveau;
                else
                    for (int64_t j = 0; j < mBloc; ++j)
                        t[j * kNbrVoies] = niveau;
            }
            cible[n] = CibleModulation(s);
            // A slot whose note starts in this block takes its target gain at once. Gliding from
            // the previous note's gain would colour the attack.
            gain[n] = departs != nullptr && departs[s] != 0 ? cible[n] : mGainModulation[s];
            voies[n++] = s;
        }
        // The bank can be active with no slot sounding; there is then nothing to compute and the
        // outputs stay as they are.
        if (n == 0)
            return;
        if (huit)
        {
            SortiesHuit(voies, niveaux, gain, cible, n);
            return;
        }

        // The modulation gain glides per sample toward its target: one smoothing step per sample
        // and lane, the lanes past n on zeros.
        const int64_t nv = (n + 3) / 4;
        // Fills the last vector: with n = 5, nv is 2 and lanes 5 to 7 are zeroed. Without this
        // they would compute on what an earlier block left in mLots.
        for (int64_t l = n; l < 4 * nv; ++l)
        {
            cible[l] = gain[l] = 0.0f;
            for (int64_t j = 0; j < mBloc; ++j)
                mLots[j * kNbrVoies + l] = 0.0f;
        }
        // The gains stay in these locals for the whole block and go back to memory once, after the
        // loop.
        V4F g[kNbrVoies / 4], c[kNbrVoies / 4];
        for (int64_t v = 0; v < nv; ++v)
        {
            g[v] = V4F::De(gain + 4 * v);
            c[v] = V4F::De(cible + 4 * v);
        }
        const V4F coef = V4F::Un(mCoefEch);
        for (int64_t j = 0; j < mBloc; ++j)
        {
            float* rang = mLots + j * kNbrVoies;
            for (int64_t v = 0; v < nv; ++v)
            {
                // The gain is stepped before it is applied, as in TraitBufferModulation, so sample
                // 0 already has the first step of the glide.
                g[v] = AntiDenormal(g[v] - (g[v] - c[v]) * coef);
                Range(rang + 4 * v, V4F::De(rang + 4 * v) * g[v]);
            }
        }
        for (int64_t v = 0; v < nv; ++v)
            Range(gain + 4 * v, g[v]);

        for (int64_t l = 0; l < n; ++l)
        {
            const int64_t s = voies[l];
            // Kept for the next block, whose glide starts where this one ended.
            mGainModulation[s] = gain[l];
            float* out = mSortie.Bloc(s);
            DecaleGarde(out, mGarde, mBloc);
            const BufferAudio* in = mInAudio[s];
            const float* t = mLots + l;
            if (in != nullptr && in->data != nullptr)
            {
                // A negative amplitude silences the sample instead of inverting it. The product
                // is made either way and the choice is a mask: the sign flips are not predictable.
                const float* const x = in->data;
                const int64_t B = mBloc;
                int64_t j = 0;
#if QUORX_V4_SSE2
                // Gathers four samples of one lane from four rows. With B = 10 this runs twice and
                // the scalar loop takes samples 8 and 9.
                for (; j + 4 <= B; j += 4)
                {
                    const __m128 a = _mm_setr_ps(t[j * kNbrVoies], t[(j + 1) * kNbrVoies],
                                                 t[(j + 2) * kNbrVoies], t[(j + 3) * kNbrVoies]);
                    const __m128 p = _mm_mul_ps(a, _mm_loadu_ps(x + j));
                    // The mask is set where the amplitude is under 0 and clears the product there.
                    // A NaN amplitude compares false and passes through, just as in the scalar
                    // loop below.
                    _mm_storeu_ps(out + j, _mm_andnot_ps(_mm_cmplt_ps(a, _mm_setzero_ps()), p));
                }
#endif
                for (; j < B; ++j)
                {
                    const float a = t[j * kNbrVoies];
                    const float p = a * x[j];
                    out[j] = a < 0.0f ? 0.0f : p;
                }
            }
            else
            {
                for (int64_t j = 0; j < mBloc; ++j)
                    out[j] = 0.0f;
            }
        }
    }
    else if (mUtilise != 0)
    {
        // Taken once after the bank goes idle: readers then find silence, and later idle blocks
        // cost nothing until MajActivite sets the flag again.
        mUtilise = 0;
        mSortie.EffaceTout();
    }
}

namespace
{
// Modulation sums beyond +-10 (a gain of 10^30 or 10^-30) are held there, so the gain stays finite.
constexpr float kModulationMax = 10.0f;
} // namespace

// Tests each slot's six single inputs and its cords against the bank's own output descriptors. A
// slot that reads its own output is left out, because that does not depend on another slot's turn.
uint32_t CVca::LecteursAutreVoie() const
{
    uint32_t lecteurs = 0;
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        const BufferAudio* sauf = &mSortie.desc[s];
        const auto de = [this, sauf](const BufferAudio* d) { return mSortie.Contient(d) && d != sauf; };
        bool lit = de(mInAudio[s]) || de(mInAmplitude[s]) || de(mInQuantite5[s]) || de(mInGainDirect[s]) ||
                   de(mInQuantite7[s]) || de(mInQuantite8[s]);
        for (int64_t c = 0; c < kNbrCordons && !lit; ++c)
            lit = de(mInGains[s].source[c]);
        // Slot 5 sets bit 5, value 32. The unsigned 1u lets slot 31 use the top bit.
        if (lit)
            lecteurs |= 1u << s;
    }
    return lecteurs;
}

// The mask depends on the bindings alone, so it survives state changes, and the states are checked
// on each call. One sounding reader is enough to send the whole bank through the slot-by-slot
// path. Every method that changes a binding must reset mLecteursLus, or a new link between slots
// would go unnoticed.
bool CVca::LitAutreVoie() const
{
    if (!mLecteursLus)
    {
        mLecteurs = LecteursAutreVoie();
        mLecteursLus = true;
    }
    for (int64_t s = 0; s < kNbrVoies; ++s)
        if (mEtat[s] == kEtatSonne && (mLecteurs >> s & 1u) != 0)
            return true;
    return false;
}

// Adds up the modulation inputs and turns the sum d into the gain 10^(3d): a sum of 0.1 gives
// about 2, and 1/3 gives 10. The sources are sampled once per block, and the per-sample glide in
// the callers smooths the steps between blocks.
float CVca::CibleModulation(int64_t s) const
{
    float d = PremierEch(mInQuantite5[s]) * mQuantite5;
    d += PremierEch(mInQuantite7[s]) * mQuantite7[s];
    d += PremierEch(mInQuantite8[s]) * mQuantite8[s];
    d += PremierEch(mInGainDirect[s]);
    d += mInGains[s].Somme();
    float cible = 1.0f; // no modulation (and a NaN from a source) leaves the gain at 1
    if (d != 0.0f && !std::isnan(d))
    {
        // The slots mostly share one modulation (a global LFO): the same exponent gives the same
        // gain, so the last one is kept.
        const float e = 3.0f * BorneF(d, -kModulationMax, kModulationMax);
        // The exponent and its gain must be replaced together, as a later call takes the gain on
        // the strength of the exponent alone. The method writes this pair although it is const, so
        // two threads must not run it on one bank at the same time.
        if (std::memcmp(&e, &mDernierExposant, sizeof e) != 0)
        {
            mDernierExposant = e;
            mDernierGain = std::pow(10.0f, e);
        }
        cible = mDernierGain;
    }
    return cible;
}

// Expects mTravail to hold the slot's level, times its amplitude if there is one, since it scales
// what it finds. Of the block paths only the slot-by-slot one uses it.
void CVca::TraitBufferModulation(int64_t slot, bool depart)
{
    const int64_t s = BorneVoie(slot);
    if (mTravail == nullptr)
        return;
    const float cible = CibleModulation(s);
    // When a note starts, g equals the target from the first sample and the glide has no distance
    // left to cover.
    float g = depart ? cible : mGainModulation[s];
    for (int64_t j = 0; j < mBloc; ++j)
    {
        g = PasLissage(g, cible, mCoefEch);
        mTravail[j] *= g;
    }
    mGainModulation[s] = g;
}

// Active only while the bank has both inputs and output users.
void CVca::MajActivite()
{
    if (mNbrEntrees > 0 && mNbrUsers > 0)
    {
        mActif = 1;
        mUtilise = 1;
    }
    else
    {
        // mUtilise is left at 1 on purpose: it tells the next GestionVca that the outputs still
        // hold sound to clear.
        mActif = 0;
    }
}

// Each call raises the count, even for a slot that is already bound, so each needs its own
// LibereAdrInput before the bank can go idle.
long CVca::SetAdrBufferInput(int64_t kind, const BufferAudio* src, int64_t slot)
{
    mLecteursLus = false;
    if (kind == kEntreeAudio)
        mInAudio[BorneVoie(slot)] = src;
    ++mNbrEntrees;
    MajActivite();
    return 0;
}

void CVca::LibereAdrInput(int64_t kind, int64_t slot)
{
    mLecteursLus = false;
    if (kind == kEntreeAudio)
        mInAudio[BorneVoie(slot)] = nullptr;
    // Held at 0, so a surplus release cannot make later bindings count from below zero.
    if (--mNbrEntrees <= 0)
        mNbrEntrees = 0;
    MajActivite();
}

// Modulation inputs are not counted, so binding them alone does not wake the bank. cordId matters
// only for kEntreeGains, where several sources share a slot; the other kinds hold one source, and
// a new one replaces it. An unknown kind returns 1.
long CVca::SetAdrModulation(int64_t kind, const BufferAudio* src, int64_t slot, int64_t cordId)
{
    mLecteursLus = false;
    const int64_t s = BorneVoie(slot);
    switch (kind)
    {
    case kEntreeGains:
        return mInGains[s].Lie(src, cordId);
    case kEntreeAmplitude:
        mInAmplitude[s] = src;
        return 0;
    case kEntreeQuantite5:
        mInQuantite5[s] = src;
        return 0;
    case kEntreeGainDirect:
        mInGainDirect[s] = src;
        return 0;
    case kEntreeQuantite7:
        mInQuantite7[s] = src;
        return 0;
    case kEntreeQuantite8:
        mInQuantite8[s] = src;
        return 0;
    default:
        return 1;
    }
}

// Mirrors SetAdrModulation: a kind that holds one source is unbound whatever cordId says, and an
// unknown kind is ignored.
void CVca::LibereAdrModulation(int64_t kind, int64_t slot, int64_t cordId)
{
    mLecteursLus = false;
    const int64_t s = BorneVoie(slot);
    switch (kind)
    {
    case kEntreeGains:
        mInGains[s].Libere(cordId);
        break;
    case kEntreeAmplitude:
        mInAmplitude[s] = nullptr;
        break;
    case kEntreeQuantite5:
        mInQuantite5[s] = nullptr;
        break;
    case kEntreeGainDirect:
        mInGainDirect[s] = nullptr;
        break;
    case kEntreeQuantite7:
        mInQuantite7[s] = nullptr;
        break;
    case kEntreeQuantite8:
        mInQuantite8[s] = nullptr;
        break;
    default:
        break;
    }
}

// The pointer leads to a member of the bank, so it must not outlive the bank. Asking for it counts
// a user and can start the bank, so each call needs a matching LibereAdrOutput.
BufferAudio* CVca::GetAdrOutput(int64_t /*kind*/, int64_t slot)
{
    ++mNbrUsers;
    MajActivite();
    return &mSortie.desc[BorneVoie(slot)];
}

// When the last user leaves, the bank goes idle and its next block clears the outputs.
void CVca::LibereAdrOutput(int64_t /*kind*/, int64_t /*slot*/)
{
    if (--mNbrUsers <= 0)
        mNbrUsers = 0;
    MajActivite();
}

#if QUORX_V8_AVX2
#pragma GCC push_options
#pragma GCC target("avx2")
// Compiled for AVX2 whatever the rest of the file targets, so it may be entered only after the
// width test in GestionVca. The arrays are indexed by lane and hold n valid entries. No sounding
// slot may read another's output here, as all outputs advance together.
void CVca::SortiesHuit(const int64_t* voies, const float* niveaux, const float* gain, const float* cible,
                       int64_t n)
{
    constexpr int64_t kVecMax = kNbrVoies / 8;
    // Rounds up to whole vectors: 9 sounding slots take 2 vectors, and lanes 9 to 15 are padding.
    const int64_t nv = (n + 7) / 8;
    const int64_t B = mBloc;
    const float* amp[kVecMax * 8];
    const float* in[kVecMax * 8];
    float* out[kVecMax * 8];
    alignas(32) float g[kVecMax * 8], c[kVecMax * 8];
    for (int64_t l = 0; l < 8 * nv; ++l)
    {
        g[l] = l < n ? gain[l] : 0.0f; // lanes past n glide on zeros and are dropped
        c[l] = l < n ? cible[l] : 0.0f;
        // The pointers of padding lanes stay unset, which holds only because the output loop below
        // stops at n.
        if (l >= n)
            continue;
        const int64_t s = voies[l];
        const BufferAudio* a = mInAmplitude[s];
        // Null stands for a slot without an amplitude input, whose level is then used alone.
        amp[l] = a != nullptr && a->data != nullptr ? a->data : nullptr;
        const BufferAudio* x = mInAudio[s];
        in[l] = x != nullptr && x->data != nullptr ? x->data : nullptr;
        out[l] = mSortie.Bloc(s);
        DecaleGarde(out[l], mGarde, B);
    }
    __m256 G[kVecMax], C[kVecMax];
    for (int64_t v = 0; v < nv; ++v)
    {
        G[v] = _mm256_load_ps(g + 8 * v);
        C[v] = _mm256_load_ps(c + 8 * v);
    }
    const __m256 coef = _mm256_set1_ps(mCoefEch);
    const __m256 zero = _mm256_setzero_ps();
    float* const lots = mLots; // in a local: the stores may alias the members
    for (int64_t j0 = 0; j0 < B; j0 += 8)
    {
        // With B = 20 the pieces are 8, 8 and 4 samples long.
        const int64_t l8 = std::min<int64_t>(8, B - j0);
        // The glides of these eight samples, every vector's step of a sample beside the others':
        // each is a chain of dependent steps, and side by side they take the time of one. The
        // products of a piece need nothing of the next piece's steps, so they run in the chain's
        // shadow. Row j of mLots: the gains of sample j.
        for (int64_t j = j0; j < j0 + l8; ++j)
            for (int64_t v = 0; v < nv; ++v)
            {
                G[v] = AntiDenormal(V8F{G[v]} - (V8F{G[v]} - V8F{C[v]}) * V8F{coef}).v;
                _mm256_storeu_ps(lots + j * kNbrVoies + 8 * v, G[v]);
            }
        for (int64_t v = 0; v < nv; ++v)
        {
            __m256 r[8];
            // A short last piece has no rows past l8: they would lie beyond the end of mLots, so
            // zeros take their place in the transpose.
            for (int64_t k = 0; k < 8; ++k)
                r[k] = k < l8 ? _mm256_loadu_ps(lots + (j0 + k) * kNbrVoies + 8 * v) : zero;
            Transpose8(r); // r[k]: lane k's gains over the eight samples
            for (int64_t k = 0; k < 8 && 8 * v + k < n; ++k)
            {
                const int64_t l = 8 * v + k;
                float* const o = out[l] + j0;
                if (in[l] == nullptr)
                {
                    for (int64_t j = 0; j < l8; ++j)
                        o[j] = 0.0f;
                    continue;
                }
                const __m256 niv = _mm256_set1_ps(niveaux[l]);
                if (l8 == 8)
                {
                    // Amplitude times level first, then gain, then input: the same order as the
                    // other paths, so that rounding agrees.
                    const __m256 a =
                        amp[l] != nullptr ? _mm256_mul_ps(_mm256_loadu_ps(amp[l] + j0), niv) : niv;
                    const __m256 t = _mm256_mul_ps(a, r[k]);
                    const __m256 p = _mm256_mul_ps(t, _mm256_loadu_ps(in[l] + j0));
                    // A negative amplitude silences the sample instead of inverting it.
                    _mm256_storeu_ps(o, _mm256_andnot_ps(_mm256_cmp_ps(t, zero, _CMP_LT_OQ), p));
                }
                else
                {
                    // A short piece must not load or store eight samples, as that would run past
                    // the block. With l8 = 6, four samples go through the half vector and two
                    // through the scalar loop.
                    alignas(32) float gk[8];
                    _mm256_store_ps(gk, r[k]);
                    int64_t j = 0;
                    if (l8 >= 4)
                    {
                        // The same four products as the eight-sample step, on half a vector.
                        const __m128 niv4 = _mm_set1_ps(niveaux[l]);
                        const __m128 a =
                            amp[l] != nullptr ? _mm_mul_ps(_mm_loadu_ps(amp[l] + j0), niv4) : niv4;
                        const __m128 t = _mm_mul_ps(a, _mm_load_ps(gk));
                        const __m128 p = _mm_mul_ps(t, _mm_loadu_ps(in[l] + j0));
                        _mm_storeu_ps(o, _mm_andnot_ps(_mm_cmplt_ps(t, _mm_setzero_ps()), p));
                        j = 4;
                    }
                    for (; j < l8; ++j)
                    {
                        const float a = amp[l] != nullptr ? amp[l][j0 + j] * niveaux[l] : niveaux[l];
                        const float t = a * gk[j];
                        const float p = t * in[l][j0 + j];
                        o[j] = t < 0.0f ? 0.0f : p;
                    }
                }
            }
        }
    }
    for (int64_t v = 0; v < nv; ++v)
        _mm256_store_ps(g + 8 * v, G[v]);
    // Only the first n lanes belong to slots; their last gains become the start of the next
    // block's glide.
    for (int64_t l = 0; l < n; ++l)
        mGainModulation[voies[l]] = g[l];
}
#pragma GCC pop_options
#else
// Gives the declared method a body in builds without AVX2, where huit is false and GestionVca does
// not call it.
void CVca::SortiesHuit(const int64_t*, const float*, const float*, const float*, int64_t) {}
#endif
