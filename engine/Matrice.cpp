// CMatrice: set-up, life cycle, messages, bindings and outputs of the modulation matrix.
#include "Matrice.h"

CMatrice::CMatrice() = default;

CMatrice::~CMatrice()
{
    Fin();
}

long CMatrice::Init(ParamMatrice* p, long mode, long sampleRate)
{
    Fin();
    if (sampleRate <= 0)
        return 1;
    mFs = static_cast<float>(sampleRate);
    if (!ChoisitGeometrie(p, mode == kIdBanque, kNbrVoies, mNbrVoies, mBloc, mGarde))
        return 1;
    for (auto& sortie : mSortie)
    {
        if (!sortie.Alloue(mGarde, mBloc, 1, kElementFloat))
        {
            Fin();
            return 1;
        }
    }
    for (int64_t c = 0; c < kNbrCanaux; ++c)
    {
        mNbrUsers[c] = mActif[c] = mEtaitActif[c] = 0;
        for (int64_t s = 0; s < kNbrVoies; ++s)
        {
            mQuantiteCible[c][s] = mQuantite[c][s] = 1.0f;
            mInput[c][s] = nullptr;
        }
    }
    for (int64_t& etat : mEtat)
        etat = kEtatMuet;
    // 1 - exp(-B / (0.03 * fs * 0.0001)): a new amount takes full effect at the next block.
    mK = static_cast<float>(1.0 - std::exp(-static_cast<double>(mBloc) / (0.03 * mFs * 0.0001)));
    return 0;
}

// The amount coefficient stays as Init computed it: it is 1 at every real rate.
void CMatrice::ChgtFreq(float sampleRate)
{
    if (sampleRate > 0.0f && std::isfinite(sampleRate))
        mFs = sampleRate;
}

void CMatrice::Fin()
{
    for (auto& sortie : mSortie)
        sortie.Libere();
}

long CMatrice::Parametrage(ParamMatrice* p, long code)
{
    if (p == nullptr)
        return 0;
    const int64_t s = BorneVoie(p->slot);
    switch (code)
    {
    case kCodeQuantite:
        mQuantiteCible[Canal(p->channel)][s] = p->amount;
        break;
    case kCodeEtat:
        mEtat[s] = p->slotState;
        break;
    case kCodeNbrVoies:
        mNbrVoies = Borne(p->slotCount, 0, kNbrVoies);
        break;
    default:
        break;
    }
    return 0;
}

// One slot of an active channel: output = input x amount, one value for a control input, every
// sample for an audio input. Inlined into the channel loop; the audio case stays out of line.
inline void CMatrice::TraiteVoie(int64_t c, int64_t s)
{
    float& q = mQuantite[c][s];
    q = PasLissage(q, mQuantiteCible[c][s], mK);
    SortieVoies<float>& sortie = mSortie[c];
    const BufferAudio* in = mInput[c][s];
    float v = 0.0f;
    if (in != nullptr)
    {
        // A gate record modulates by its gate word; a sync stream carries no level and reads as none.
        if (in->elementKind == kElementFloat && in->data != nullptr)
        {
            if (in->kind == 0)
            {
                TraiteAudio(c, s, in->data, in->length, q);
                return;
            }
            v = in->data[0] * q;
        }
        else if (in->elementKind == kElementGate && in->gate != nullptr)
            v = static_cast<float>(in->gate[kGateOn]) * q;
        sortie.desc[s].kind = in->kind;
    }
    float* out = sortie.Bloc(s);
    out[0] = v;
    if (mGarde > 0)
        out[-1] = v;
}

__attribute__((noinline)) void CMatrice::TraiteAudio(int64_t c, int64_t s, const float* x, int64_t longueur,
                                                     float q)
{
    SortieVoies<float>& sortie = mSortie[c];
    sortie.desc[s].kind = 0;
    float* out = sortie.Bloc(s);
    DecaleGarde(out, mGarde, mBloc);
    const int64_t n = longueur > 0 && longueur < mBloc ? longueur : mBloc;
    for (int64_t i = 0; i < n; ++i)
        out[i] = x[i] * q;
    for (int64_t i = n; i < mBloc; ++i)
        out[i] = 0.0f;
}

void CMatrice::Gestion()
{
    for (int64_t c = 0; c < kNbrCanaux; ++c)
    {
        SortieVoies<float>& sortie = mSortie[c];
        if (!sortie.Pret())
            return;
        if (mActif[c] != 0)
        {
            // Slot 0 always; the others while they sound. A slot left out keeps its last output.
            const bool etats = c < kNbrCanauxEtat;
            for (int64_t s = 0; s < kNbrVoies; ++s)
                if (s == 0 || (etats && mEtat[s] == kEtatSonne))
                    TraiteVoie(c, s);
        }
        else if (mEtaitActif[c] != 0)
        {
            mEtaitActif[c] = 0;
            sortie.EffaceTout();
        }
    }
}

BufferAudio* CMatrice::GetAdrOutput(int64_t channel, int64_t slot)
{
    const int64_t c = Canal(channel);
    ++mNbrUsers[c];
    mActif[c] = 1;
    mEtaitActif[c] = 1;
    return &mSortie[c].desc[BorneVoie(slot)];
}

void CMatrice::LibereAdrOutput(int64_t channel, int64_t /*slot*/)
{
    const int64_t c = Canal(channel);
    if (mNbrUsers[c] > 0)
        --mNbrUsers[c];
    if (mNbrUsers[c] == 0)
        mActif[c] = 0;
}

long CMatrice::SetAdrBufferInput(int64_t channel, const BufferAudio* src, int64_t slot)
{
    mInput[Canal(channel)][BorneVoie(slot)] = src;
    return 0;
}

void CMatrice::LibereAdrInput(int64_t channel, int64_t slot)
{
    mInput[Canal(channel)][BorneVoie(slot)] = nullptr;
}
