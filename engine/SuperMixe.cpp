// CSuperMixe: the voice mixer: set-up, messages, bindings and the per-block mix.
#include "SuperMixe.h"

#include "Vecteur.h"

#include <algorithm>
#include <cmath>

namespace
{
// out = g in, four samples at a time (the loop is not vectorised on its own).
void Gain(float* out, const float* in, float g, int64_t n)
{
    int64_t k = 0;
    const V4F vg = V4F::Un(g);
    for (; k + 4 <= n; k += 4)
        Range(out + k, vg * V4F::De(in + k));
    for (; k < n; ++k)
        out[k] = g * in[k];
}

// bus += x, four samples at a time.
void Ajoute(float* bus, const float* x, int64_t n)
{
    int64_t k = 0;
    for (; k + 4 <= n; k += 4)
        Range(bus + k, V4F::De(bus + k) + V4F::De(x + k));
    for (; k < n; ++k)
        bus[k] += x[k];
}

// out = g in, and bus += out, in one pass.
void GainAjoute(float* out, float* bus, const float* in, float g, int64_t n)
{
    int64_t k = 0;
    const V4F vg = V4F::Un(g);
    for (; k + 4 <= n; k += 4)
    {
        const V4F o = vg * V4F::De(in + k);
        Range(out + k, o);
        Range(bus + k, V4F::De(bus + k) + o);
    }
    for (; k < n; ++k)
    {
        const float o = g * in[k];
        out[k] = o;
        bus[k] += o;
    }
}
} // namespace

CSuperMixe::CSuperMixe() = default;

CSuperMixe::~CSuperMixe()
{
    Fin();
}

long CSuperMixe::Init(ParamSuperMixe* p, long bankId, long sampleRate)
{
    mLiensLus = false;
    Fin();
    if (sampleRate <= 0)
        return 1;
    mFs = static_cast<float>(sampleRate);
    if (!ChoisitGeometrie(p, bankId == kIdBanque, 1, mNbrVoies, mBloc, mGarde))
        return 1;
    for (auto& sortie : mSortie)
    {
        if (!sortie.Alloue(mGarde, mBloc, 0, kElementFloat))
        {
            Fin();
            return 1;
        }
    }
    for (int64_t c = 0; c < kNbrCanaux; ++c)
    {
        mMode[c] = 0;
        mNbrUsers[c] = 0;
        mUtilise[c] = 0;
        for (int64_t s = 0; s < kNbrVoies; ++s)
        {
            mGain[c][s] = mGainApplique[c][s] = 1.0f;
            mInAudio[c][s] = nullptr;
            mInModulation[c][s].Vide();
        }
        mLiees[c] = 0;
    }
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        mEtat[s] = kEtatMuet;
        mBus[s] = mSortie[kNbrCanaux - 1].Bloc(s);
    }
    ChgtFreq(static_cast<float>(sampleRate));
    return 0;
}

void CSuperMixe::ChgtFreq(float sampleRate)
{
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate))
        return;
    mFs = sampleRate;
    mCoef = CoefLissage(30.0, static_cast<double>(sampleRate));
}

void CSuperMixe::Fin()
{
    for (auto& sortie : mSortie)
        sortie.Libere();
    for (auto& bus : mBus)
        bus = nullptr;
}

long CSuperMixe::Parametrage(ParamSuperMixe* p, long code)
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
        if (mEtat[s] == kEtatSonne && p->slotState == kEtatMuet)
            for (int64_t c = 0; c < kNbrCanaux; ++c)
                if (mSortie[c].Pret())
                {
                    mSortie[c].Efface(s);
                    mBus[s] = mSortie[c].Bloc(s);
                }
        mEtat[s] = p->slotState;
        break;
    case kCodeGain:
        if (std::isfinite(p->gain))
            mGain[Canal(p->channel)][s] = p->gain;
        break;
    case kCodeMode:
        // Channel 0 is always stand-alone; a negative channel is ignored.
        if (p->channel > 0)
            mMode[Canal(p->channel)] = p->mode;
        break;
    default:
        break;
    }
    return 0;
}

void CSuperMixe::GestionSuperMixe()
{
    for (int64_t c = 0; c < kNbrCanaux; ++c)
    {
        SortieVoies<float>& sortie = mSortie[c];
        if (!sortie.Pret())
            return;
        // A chained channel also runs when only the channel before it has users.
        const bool traite = mNbrUsers[c] > 0 || (mMode[c] == 1 && c > 0 && mNbrUsers[c - 1] > 0);
        if (traite)
        {
            // Slots whose gain glides run side by side after the others, unless an input or a cord
            // reads an output of this mixer (then every slot takes its turn, as when tests ask).
            const bool ensemble = QUORX_V8_AVX2 && LargeurVecteurs() >= 8 && !LitMixe(c);
            Glissement glissements[kNbrVoies];
            int64_t n = 0;
            for (int64_t s = 0; s < kNbrVoies; ++s)
            {
                if (mEtat[s] != kEtatSonne)
                    continue;
                const BufferAudio* in = mInAudio[c][s];
                float* out = sortie.Bloc(s);
                if (in == nullptr || in->data == nullptr)
                {
                    sortie.BlocRepos(s);
                    if (mMode[c] == 0)
                        mBus[s] = out;
                    continue;
                }
                DecaleGarde(out, mGarde, mBloc);
                sortie.desc[s].kind = in->kind;
                const float cible = GestionModulation(c, s);
                if (ensemble && std::fabs(mGainApplique[c][s] - cible) > 1e-4f)
                {
                    if (mMode[c] == 0)
                        mBus[s] = out;
                    glissements[n++] = {s, in->data, out, cible};
                }
                else if (mMode[c] == 0)
                    TraitEntree(c, s, in->data, out, cible);
                else
                    TraitEntreeMixe(c, s, in->data, out, cible);
            }
            if (n > 0)
                Glissements(c, glissements, n);
        }
        else if (mUtilise[c] != 0)
        {
            mUtilise[c] = 0;
            sortie.EffaceTout();
            for (int64_t s = 0; s < kNbrVoies; ++s)
                mBus[s] = sortie.Bloc(s);
        }
    }
}

namespace
{
// Near the target a float glide can stall short of the 1e-4 window (at high rates or above unity a
// step is smaller than half a unit of the last place): a glide that cannot move any more has arrived.
float Arrivee(float g, float cible, float c)
{
    return PasLissage(g, cible, c) == g ? cible : g;
}
} // namespace

float CSuperMixe::GestionModulation(int64_t c, int64_t s) const
{
    const float gain = mGain[c][s];
    const float plafond = BorneF(gain, 1.0f, kGainMax);
    const float somme = (mLiees[c] >> s & 1u) != 0 ? mInModulation[c][s].Somme() : 0.0f;
    const float cible = gain + 0.25f * somme;
    if (!(cible > 0.0f)) // below 0, and NaN from a cord
        return 0.0f;
    return cible < plafond ? cible : plafond;
}

void CSuperMixe::TraitEntree(int64_t c, int64_t s, const float* in, float* out, float cible)
{
    mBus[s] = out;
    float g = mGainApplique[c][s];
    const int64_t B = mBloc;
    const float coef = mCoef;
    if (std::fabs(g - cible) > 1e-4f)
    {
        for (int64_t k = 0; k < B; ++k)
        {
            g = PasLissage(g, cible, coef);
            out[k] = g * in[k];
        }
        mGainApplique[c][s] = Arrivee(g, cible, coef);
    }
    else
    {
        mGainApplique[c][s] = cible;
        Gain(out, in, cible, B);
    }
}

void CSuperMixe::TraitEntreeMixe(int64_t c, int64_t s, const float* in, float* out, float cible)
{
    float* bus = mBus[s];
    float g = mGainApplique[c][s];
    const bool glisse = std::fabs(g - cible) > 1e-4f;
    // Block length and coefficient in locals: the stores may alias the members.
    const int64_t B = mBloc;
    const float coef = mCoef;
    // A channel never sums into its own output (the bus can point at it after a clear).
    const bool somme = bus != nullptr && bus != out;
    if (glisse)
    {
        for (int64_t k = 0; k < B; ++k)
        {
            g = PasLissage(g, cible, coef);
            out[k] = g * in[k];
        }
        if (somme)
            Ajoute(bus, out, B);
    }
    else
    {
        g = cible;
        if (somme)
            GainAjoute(out, bus, in, g, B);
        else
            Gain(out, in, g, B);
    }
    mGainApplique[c][s] = glisse ? Arrivee(g, cible, coef) : g;
}

bool CSuperMixe::LitMixe(int64_t c) const
{
    if (!mLiensLus)
    {
        const auto de = [this](const BufferAudio* d)
        {
            for (const SortieVoies<float>& sortie : mSortie)
                if (sortie.Contient(d))
                    return true;
            return false;
        };
        for (int64_t k = 0; k < kNbrCanaux; ++k)
        {
            bool lit = false;
            for (int64_t s = 0; s < kNbrVoies && !lit; ++s)
            {
                lit = de(mInAudio[k][s]);
                for (const BufferAudio* src : mInModulation[k][s].source)
                    lit = lit || de(src);
            }
            mLit[k] = lit;
        }
        mLiensLus = true;
    }
    return mLit[Canal(c)];
}

long CSuperMixe::SetAdrBufferInput(int64_t channel, const BufferAudio* src, int64_t slot)
{
    mLiensLus = false;
    mInAudio[Canal(channel)][BorneVoie(slot)] = src;
    return 0;
}

void CSuperMixe::LibereAdrInput(int64_t channel, int64_t slot)
{
    mLiensLus = false;
    mInAudio[Canal(channel)][BorneVoie(slot)] = nullptr;
}

long CSuperMixe::SetAdrBufferModulation(int64_t channel, const BufferAudio* src, int64_t slot, int64_t cordId)
{
    mLiensLus = false;
    const long r = mInModulation[Canal(channel)][BorneVoie(slot)].Lie(src, cordId);
    MajLiees(Canal(channel), BorneVoie(slot));
    return r;
}

void CSuperMixe::LibereAdrMod(int64_t channel, int64_t slot, int64_t cordId)
{
    mLiensLus = false;
    mInModulation[Canal(channel)][BorneVoie(slot)].Libere(cordId);
    MajLiees(Canal(channel), BorneVoie(slot));
}

void CSuperMixe::MajLiees(int64_t c, int64_t s)
{
    if (mInModulation[c][s].nbr > 0)
        mLiees[c] |= 1u << s;
    else
        mLiees[c] &= ~(1u << s);
}

BufferAudio* CSuperMixe::GetAdrOutput(int64_t channel, int64_t slot)
{
    const int64_t c = Canal(channel);
    ++mNbrUsers[c];
    mUtilise[c] = 1;
    return &mSortie[c].desc[BorneVoie(slot)];
}

void CSuperMixe::LibereAdrOutput(int64_t channel, int64_t /*slot*/)
{
    const int64_t c = Canal(channel);
    if (mNbrUsers[c] > 0)
        --mNbrUsers[c];
}

#if QUORX_V8_AVX2
#pragma GCC push_options
#pragma GCC target("avx2")
// The gains of a piece of the block go into a table, eight lanes a row; each slot then multiplies
// its input by its column. A last vector's empty lanes glide copies of the last slot's gain.
void CSuperMixe::Glissements(int64_t c, const Glissement* g, int64_t n)
{
    constexpr int64_t kMorceau = 64;
    constexpr int64_t kVecMax = kNbrVoies / 8;
    const int64_t nv = (n + 7) / 8;
    alignas(32) float gains[kVecMax * 8], cibles[kVecMax * 8];
    for (int64_t j = 0; j < 8 * nv; ++j)
    {
        const Glissement& e = g[std::min<int64_t>(j, n - 1)];
        gains[j] = mGainApplique[c][e.s];
        cibles[j] = e.cible;
    }
    __m256 G[kVecMax], C[kVecMax];
    for (int64_t v = 0; v < nv; ++v)
    {
        G[v] = _mm256_load_ps(gains + 8 * v);
        C[v] = _mm256_load_ps(cibles + 8 * v);
    }
    const V8F coef = V8F::Un(mCoef);
    const int64_t B = mBloc;
    alignas(32) float table[kMorceau][kVecMax * 8];
    for (int64_t debut = 0; debut < B; debut += kMorceau)
    {
        const int64_t l = std::min(kMorceau, B - debut);
        for (int64_t k = 0; k < l; ++k)
            for (int64_t v = 0; v < nv; ++v)
            {
                G[v] = AntiDenormal(V8F{G[v]} - (V8F{G[v]} - V8F{C[v]}) * coef).v; // PasLissage
                _mm256_store_ps(table[k] + 8 * v, G[v]);
            }
        for (int64_t j = 0; j < n; ++j)
        {
            const float* const in = g[j].in + debut;
            float* const out = g[j].out + debut;
            for (int64_t k = 0; k < l; ++k)
                out[k] = table[k][j] * in[k];
        }
    }
    for (int64_t v = 0; v < nv; ++v)
        _mm256_store_ps(gains + 8 * v, G[v]);
    const float cf = mCoef;
    for (int64_t j = 0; j < n; ++j)
    {
        const Glissement& e = g[j];
        mGainApplique[c][e.s] = Arrivee(gains[j], e.cible, cf);
        if (mMode[c] != 0)
        {
            // A channel never sums into its own output (the bus can point at it after a clear).
            float* bus = mBus[e.s];
            if (bus != nullptr && bus != e.out)
                Ajoute(bus, e.out, B);
        }
    }
}
#pragma GCC pop_options
#else
void CSuperMixe::Glissements(int64_t c, const Glissement* g, int64_t n)
{
    for (int64_t j = 0; j < n; ++j)
    {
        if (mMode[c] == 0)
            TraitEntree(c, g[j].s, g[j].in, g[j].out, g[j].cible);
        else
            TraitEntreeMixe(c, g[j].s, g[j].in, g[j].out, g[j].cible);
    }
}
#endif
