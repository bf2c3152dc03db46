// CLfoPoly: set-up, life cycle, messages, bindings and outputs of the per-voice LFO bank.
#include "LfoPoly.h"

#include "TablesMoteur.h"

CLfoPoly::CLfoPoly() = default;

CLfoPoly::~CLfoPoly()
{
    Fin();
}

long CLfoPoly::Init(ParamLfoPoly* p, long mode, long sampleRate)
{
    Fin();
    if (sampleRate <= 0)
        return 1;
    mFs = static_cast<float>(sampleRate);
    if (mode == kIdBanque && p != nullptr)
    {
        if (!GeometrieValide(p->blockLength, p->guardLength))
            return 1;
        mNbrVoies = Borne(p->slotCount, 0, kNbrVoies);
        mBloc = p->blockLength;
        mGarde = p->guardLength;
    }
    else
    {
        mNbrVoies = kNbrVoies;
        mBloc = kBlocDefaut;
        mGarde = kGardeDefaut;
    }
    if (p != nullptr && p->sineTable != nullptr && p->sineTableSize > 0)
    {
        mSinus = p->sineTable;
        mTailleSinus = p->sineTableSize;
    }
    else
    {
        mSinus = AlloueZero<float>(kTailleSinus + 1);
        if (mSinus == nullptr)
        {
            Fin();
            return 1;
        }
        mSinusPropre = true;
        mTailleSinus = kTailleSinus;
        RemplitSinusPur(mSinus, kTailleSinus);
    }
    if (!mValeur.Alloue(mGarde, mBloc, 1, kElementFloat) || !mTrigger.Alloue(mGarde, mBloc, 1, kElementGate))
    {
        Fin();
        return 1;
    }
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        mVitesse[s] = 0.1f;
        mForme[s] = 64;
        mSynchroTempo[s] = 0;
        mTempo[s] = 120.0f;
        mDivision[s] = 1;
        mSource[s] = -1;
        mChange[s] = 1;
        mCycle[s] = 0;
        mActif[s] = mEtaitActif[s] = 0;
        mUsersValeur[s] = mUsersTrigger[s] = 0;
        mGatePrecedente[s] = 0;
        mPhase[s] = 0.0;
        mInVitesse[s].Vide();
        mInAmplitude[s].Vide();
        mInRetrigger[s] = mInEchantillon[s] = nullptr;
    }
    mAleatoire.Init();
    return 0;
}

void CLfoPoly::ChgtFreq(float sampleRate)
{
    if (sampleRate > 0.0f)
        mFs = sampleRate;
}

void CLfoPoly::Fin()
{
    mValeur.Libere();
    mTrigger.Libere();
    if (mSinusPropre)
        Libere(mSinus);
    mSinus = nullptr;
    mSinusPropre = false;
    mTailleSinus = 0;
}

long CLfoPoly::Parametrage(ParamLfoPoly* p, long code)
{
    if (p == nullptr)
        return 0;
    const int64_t s = BorneVoie(p->slot);
    switch (code)
    {
    case kCodeReglage:
        mForme[s] = p->waveform;
        mVitesse[s] = p->rate;
        mSynchroTempo[s] = p->tempoSync;
        mTempo[s] = p->tempo;
        mDivision[s] = p->division;
        mChange[s] = 1;
        break;
    case kCodeNbrVoies:
        mNbrVoies = Borne(p->slotCount, 0, kNbrVoies);
        break;
    default:
        break;
    }
    return 0;
}

// One value per block: the value signal's first sample holds this block's value and the sample
// before it the previous one; the trigger's gate is the first word of its record.
void CLfoPoly::GestionLfo()
{
    if (!mValeur.Pret())
        return;
    mAleatoire.Suivant();
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        if (mActif[s] == 0)
        {
            if (mEtaitActif[s] != 0)
            {
                mEtaitActif[s] = 0;
                mValeur.Efface(s);
                mTrigger.Efface(s);
            }
            continue;
        }
        float* v = mValeur.Bloc(s);
        if (mGarde > 0)
            v[-1] = v[0];
        v[0] = 0.0f;
        mTrigger.Bloc(s)[kGateOn] = 0;
    }
}

void CLfoPoly::ResetRetrigg()
{
    if (!mTrigger.Pret())
        return;
    for (int64_t s = 0; s < kNbrVoies; ++s)
        mTrigger.Bloc(s)[kGateRetrigger] = 0;
}

void CLfoPoly::ProgMono(int64_t slot, int64_t sourceSlot)
{
    mSource[BorneVoie(slot)] = BorneVoie(sourceSlot);
}

void CLfoPoly::ProgMulti(int64_t slot)
{
    mSource[BorneVoie(slot)] = -1;
}

void CLfoPoly::RetriggOn(int64_t slot, double x)
{
    mPhase[BorneVoie(slot)] = static_cast<double>(mTailleSinus - 1) * x;
}

int64_t CLfoPoly::GetEtat(int64_t slot)
{
    const int64_t s = BorneVoie(slot);
    const int64_t cycle = mCycle[s];
    mCycle[s] = 0;
    return cycle;
}

BufferAudio* CLfoPoly::GetAdrOutput(int64_t kind, int64_t slot)
{
    const int64_t s = BorneVoie(slot);
    if (mActif[s] == 0)
        RetriggOn(s, mAleatoire.Suivant()); // a voice LFO starts at a random phase
    mActif[s] = 1;
    mEtaitActif[s] = 1;
    if (kind == kSortieTrigger)
    {
        ++mUsersTrigger[s];
        return &mTrigger.desc[s];
    }
    ++mUsersValeur[s];
    return &mValeur.desc[s];
}

void CLfoPoly::LibereAdrOutput(int64_t kind, int64_t slot)
{
    const int64_t s = BorneVoie(slot);
    int64_t& users = kind == kSortieTrigger ? mUsersTrigger[s] : mUsersValeur[s];
    if (users > 0)
        --users;
    if (mUsersTrigger[s] == 0 && mUsersValeur[s] == 0)
        mActif[s] = 0;
}

long CLfoPoly::SetAdrBufferModulation(int64_t kind, const BufferAudio* src, int64_t slot, int64_t cordId)
{
    const int64_t s = BorneVoie(slot);
    switch (kind)
    {
    case kEntreeVitesse:
        return mInVitesse[s].Lie(src, cordId);
    case kEntreeAmplitude:
        return mInAmplitude[s].Lie(src, cordId);
    case kEntreeRetrigger:
        mInRetrigger[s] = src;
        return 0;
    case kEntreeEchantillon:
        mInEchantillon[s] = src;
        return 0;
    default:
        return 1;
    }
}

void CLfoPoly::LibereAdrInputMod(int64_t kind, int64_t slot, int64_t cordId)
{
    const int64_t s = BorneVoie(slot);
    switch (kind)
    {
    case kEntreeVitesse:
        mInVitesse[s].Libere(cordId);
        mChange[s] = 1;
        break;
    case kEntreeAmplitude:
        mInAmplitude[s].Libere(cordId);
        break;
    case kEntreeRetrigger:
        mInRetrigger[s] = nullptr;
        break;
    case kEntreeEchantillon:
        mInEchantillon[s] = nullptr;
        RetriggOn(s, mAleatoire.Suivant());
        break;
    default:
        break;
    }
}
