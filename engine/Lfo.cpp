// CLfo: set-up, life cycle, messages, bindings and the block of the global LFO.
#include "Lfo.h"

#include "TablesMoteur.h"

// Produces one modulation value and one gate per block, written into buffers that users obtain
// through GetAdrOutput. Init builds the buffers and the sine table, Parametrage stores settings,
// and GestionLfo applies them at the next block. The counts of handed-out outputs decide whether
// the block is computed at all.
CLfo::CLfo() = default;

CLfo::~CLfo()
{
    Fin();
}

long CLfo::Init(ParamLfo* p, long mode, long sampleRate)
{
    // Frees what an earlier Init allocated, so Init can be repeated; after a failure no buffers
    // remain and GestionLfo returns at once.
    Fin();
    if (sampleRate <= 0)
        return 1;
    mFs = static_cast<float>(sampleRate);
    if (mode == kIdBanque && p != nullptr)
    {
        if (!GeometrieValide(p->blockLength, p->guardLength))
            return 1;
        mBloc = p->blockLength;
        mGarde = p->guardLength;
    }
    else
    {
        mBloc = kBlocDefaut;
        mGarde = kGardeDefaut;
    }
    if (p != nullptr && p->sineTable != nullptr && p->sineTableSize > 0)
    {
        // A lent table is used in place and must outlive its use here; mSinusPropre stays false so
        // that Fin leaves it alone.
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
    mMemValeur = AlloueZero<float>(mGarde + mBloc);
    mMemTrigger = AlloueZero<int64_t>(mGarde + mBloc);
    if (mMemValeur == nullptr || mMemTrigger == nullptr)
    {
        Fin();
        return 1;
    }
    mValeur = BufferAudio{};
    mValeur.kind = 1;
    // The data pointer sits past the guard, which makes data[-1] a valid element whenever mGarde
    // is above 0.
    mValeur.data = mMemValeur + mGarde;
    mValeur.guard = mGarde;
    mValeur.length = mBloc;
    mValeur.elementKind = kElementFloat;
    mTrigger = BufferAudio{};
    mTrigger.kind = 1;
    mTrigger.variant = 1;
    mTrigger.gate = mMemTrigger + mGarde;
    mTrigger.guard = mGarde;
    mTrigger.length = mBloc;
    mTrigger.elementKind = kElementGate;

    mVitesse = 0.1f;
    mForme = kLfoSinus;
    // With zero depth the rate modulation factor is 64^0 = 1, so a bound input has no effect until
    // a depth message comes.
    mProfondeur = 0.0f;
    mChange = 1;
    mActif = mEtaitActif = mUsersValeur = mUsersTrigger = 0;
    mInVitesse = nullptr;
    mCycle = CycleLfo{};
    mCycle.Regle(mVitesse, mForme);
    mAleatoire.Init();
    return 0;
}

void CLfo::ChgtFreq(float sampleRate)
{
    // Only the step dt depends on mFs, so the cycle carries on from its present position at the
    // new rate.
    if (sampleRate > 0.0f && std::isfinite(sampleRate))
        mFs = sampleRate;
}

void CLfo::Fin()
{
    Libere(mMemValeur);
    Libere(mMemTrigger);
    mValeur.data = nullptr;
    mTrigger.gate = nullptr;
    if (mSinusPropre)
        Libere(mSinus);
    mSinus = nullptr;
    mSinusPropre = false;
    mTailleSinus = 0;
    mActif = 0;
}

long CLfo::Parametrage(ParamLfo* p, long code)
{
    if (p == nullptr)
        return 0;
    switch (code)
    {
    case kCodeReglage:
        mVitesse = p->rate;
        mForme = p->waveform;
        // The cycle is not touched here: the flag makes GestionLfo call Regle once with the new
        // rate and waveform.
        mChange = 1;
        break;
    case kCodeProfondeur:
        mProfondeur = p->depth;
        break;
    default: // code 5 (slot count) has no use for a single LFO
        break;
    }
    return 0;
}

// One value per block: the value signal's first sample holds this block's value and the sample
// before it the previous one; the trigger's gate is 1 while the ramp falls (first half cycle).
void CLfo::GestionLfo()
{
    if (mMemValeur == nullptr)
        return;
    // Drawn before the activity test, so the random sequence advances every block, even while idle
    // or on another waveform.
    const float x = static_cast<float>(mAleatoire.Suivant());
    if (mActif == 0)
    {
        // Clears both buffers once after the last user has left; later idle blocks skip the work.
        if (mEtaitActif != 0)
        {
            mEtaitActif = 0;
            std::memset(mMemValeur, 0, static_cast<size_t>(mGarde + mBloc) * sizeof(float));
            std::memset(mMemTrigger, 0, static_cast<size_t>(mGarde + mBloc) * sizeof(int64_t));
        }
        return;
    }

    double vitesse = mVitesse;
    // Exponential modulation: an input of 0.5 at depth 1 multiplies the rate by 64^0.5 = 8, and
    // -0.5 divides it by 8.
    if (mInVitesse != nullptr)
        vitesse *= std::pow(64.0, static_cast<double>(PremierEch(mInVitesse)) * mProfondeur);
    // A negative or undefined rate stands still; the cap also holds off an infinite one.
    if (!(vitesse > 0.0))
        vitesse = 0.0;
    else if (vitesse > kLfoVitesseMax)
        vitesse = kLfoVitesseMax;
    if (mChange != 0 || vitesse != mCycle.vitesse)
    {
        mCycle.Regle(vitesse, mForme);
        mChange = 0;
    }

    // Seconds covered by one block, the distance the cycle moves per call: 64 samples at 48000 Hz
    // give about 1.33 ms.
    const double dt = static_cast<double>(mBloc) / static_cast<double>(mFs);
    float valeur = 0.0f;
    if (mForme == kLfoSinus)
        valeur = mCycle.Sinus(mSinus, mTailleSinus, dt);
    else if (mForme == kLfoAleatoire)
        valeur = x;
    else if (mForme == kLfoEchantillonne)
        valeur = mCycle.Echantillon(dt, x);
    // The trigger gate is read from the ramp, so the ramp must also run under the other waveforms
    // when someone uses the trigger.
    if (CycleLfo::UtiliseRampe(mForme) || mUsersTrigger > 0)
        mCycle.Rampe(dt);
    if (CycleLfo::UtiliseRampe(mForme))
        valeur = mCycle.ValeurRampe(mForme);

    // Must come before the new value is stored, or the previous one is lost; without a guard,
    // data[-1] would lie outside the allocation.
    if (mGarde > 0)
        mValeur.data[-1] = mValeur.data[0];
    mValeur.data[0] = valeur;
    mTrigger.gate[kGateOn] = mCycle.u == 0 ? 1 : 0;
}

void CLfo::ResetRetrigg()
{
    // GestionLfo writes only the kGateOn element while active, so a retrigger mark would otherwise
    // stay from block to block.
    if (mTrigger.gate != nullptr)
        mTrigger.gate[kGateRetrigger] = 0;
}

BufferAudio* CLfo::GetAdrOutput(int64_t kind)
{
    // Both flags are raised: mActif starts the computation, mEtaitActif ensures the buffers are
    // cleared once it stops.
    mActif = 1;
    mEtaitActif = 1;
    if (kind == kSortieTrigger)
    {
        ++mUsersTrigger;
        return &mTrigger;
    }
    ++mUsersValeur;
    return &mValeur;
}

void CLfo::LibereAdrOutput(int64_t kind)
{
    int64_t& users = kind == kSortieTrigger ? mUsersTrigger : mUsersValeur;
    if (users > 0)
        --users;
    // Value and trigger users are counted apart, and the LFO stops only when both counts reach
    // zero; surplus releases are ignored.
    if (mUsersTrigger == 0 && mUsersValeur == 0)
        mActif = 0;
}

long CLfo::SetAdrBufferModulation(int64_t kind, const BufferAudio* src, int64_t /*slot*/, int64_t /*cordId*/)
{
    if (kind != kEntreeVitesse)
        return 1;
    // Only the pointer is kept, so the source must stay alive until LibereAdrInput or another
    // binding replaces it.
    mInVitesse = src;
    return 0;
}

void CLfo::LibereAdrInput(int64_t kind, int64_t /*slot*/, int64_t /*cordId*/)
{
    if (kind != kEntreeVitesse)
        return;
    mInVitesse = nullptr;
    mChange = 1;
}
