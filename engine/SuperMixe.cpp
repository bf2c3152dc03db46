// CSuperMixe: the voice mixer: set-up, messages, bindings and the per-block mix.
#include "SuperMixe.h"

#include "Vecteur.h"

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
} // namespace

CSuperMixe::CSuperMixe() = default;

CSuperMixe::~CSuperMixe()
{
    Fin();
}

long CSuperMixe::Init(ParamSuperMixe* p, long bankId, long sampleRate)
{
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
            mEtat[c][s] = kEtatMuet;
            mGain[c][s] = mGainApplique[c][s] = 1.0f;
            mInAudio[c][s] = nullptr;
            mInModulation[c][s].Vide();
        }
    }
    for (int64_t s = 0; s < kNbrVoies; ++s)
        mBus[s] = mSortie[kNbrCanaux - 1].Bloc(s);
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
        for (int64_t c = 0; c < kNbrCanaux; ++c)
        {
            if (mEtat[c][s] == kEtatSonne && p->slotState == kEtatMuet && mSortie[c].Pret())
            {
                mSortie[c].Efface(s);
                mBus[s] = mSortie[c].Bloc(s);
            }
            mEtat[c][s] = p->slotState;
        }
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
            for (int64_t s = 0; s < kNbrVoies; ++s)
            {
                if (mEtat[c][s] != kEtatSonne)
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
                if (mMode[c] == 0)
                    TraitEntree(c, s, in->data, out, cible);
                else
                    TraitEntreeMixe(c, s, in->data, out, cible);
            }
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
    const float cible = gain + 0.25f * mInModulation[c][s].Somme();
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
    if (glisse)
        for (int64_t k = 0; k < B; ++k)
        {
            g = PasLissage(g, cible, coef);
            out[k] = g * in[k];
        }
    else
    {
        g = cible;
        Gain(out, in, g, B);
    }
    mGainApplique[c][s] = glisse ? Arrivee(g, cible, coef) : g;
    // A channel never sums into its own output (the bus can point at it after a clear).
    if (bus != nullptr && bus != out)
        Ajoute(bus, out, B);
}

long CSuperMixe::SetAdrBufferInput(int64_t channel, const BufferAudio* src, int64_t slot)
{
    mInAudio[Canal(channel)][BorneVoie(slot)] = src;
    return 0;
}

void CSuperMixe::LibereAdrInput(int64_t channel, int64_t slot)
{
    mInAudio[Canal(channel)][BorneVoie(slot)] = nullptr;
}

long CSuperMixe::SetAdrBufferModulation(int64_t channel, const BufferAudio* src, int64_t slot, int64_t cordId)
{
    return mInModulation[Canal(channel)][BorneVoie(slot)].Lie(src, cordId);
}

void CSuperMixe::LibereAdrMod(int64_t channel, int64_t slot, int64_t cordId)
{
    mInModulation[Canal(channel)][BorneVoie(slot)].Libere(cordId);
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
