// CLfoPoly: set-up, life cycle, messages, bindings and the block of the per-voice LFO bank.
#include "LfoPoly.h"

#include "TablesMoteur.h"

namespace
{
// Computes one modulation value and one gate per block for each slot in use. Messages and input
// bindings store settings and pointers, and GestionLfo reads them once per block, steps the slot's
// cycle and writes its outputs. A slot runs while at least one user holds an output obtained from
// GetAdrOutput, so every such call needs its LibereAdrOutput with the same kind. The slots share
// the sine table and the random generator. Init has to succeed before blocks produce output.
constexpr double kVitesseMinPoly = 0.00001; // Hz
constexpr float kTempoDefaut = 120.0f;
} // namespace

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
    if (!ChoisitGeometrie(p, mode == kIdBanque, kNbrVoies, mNbrVoies, mBloc, mGarde))
        return 1;
    if (p != nullptr && p->sineTable != nullptr && p->sineTableSize > 0)
    {
        // A table passed in stays the caller's: mSinusPropre is still false after Fin, so it is
        // not freed here. It must hold sineTableSize + 1 entries, because the interpolation reads
        // one past the last.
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
        mForme[s] = kLfoSinus;
        mSynchroTempo[s] = 0;
        mTempo[s] = kTempoDefaut;
        mDivision[s] = 1;
        // -1 means the slot follows no other; 0 would make it copy slot 0.
        mSource[s] = -1;
        mChange[s] = 1;
        mActif[s] = mEtaitActif[s] = 0;
        mUsersValeur[s] = mUsersTrigger[s] = 0;
        mGatePrecedente[s] = 0;
        mCycle[s] = CycleLfo{};
        mCycle[s].Regle(mVitesse[s], mForme[s]);
        mInVitesse[s].Vide();
        mInAmplitude[s].Vide();
        mInRetrigger[s] = mInEchantillon[s] = nullptr;
    }
    mAleatoire.Init();
    return 0;
}

void CLfoPoly::ChgtFreq(float sampleRate)
{
    if (sampleRate > 0.0f && std::isfinite(sampleRate))
        mFs = sampleRate;
}

// Frees the sine table only if the bank built it, but forgets the pointer in both cases. Init
// calls this first and on its failure paths, so it has to work on a half-built bank.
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
        // The slopes and period are worked out at the next block, not here. The cycle's position
        // is kept, so a new rate carries on from the current phase.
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

double CLfoPoly::Vitesse(int64_t s) const
{
    double vitesse;
    if (mSynchroTempo[s] != 0)
    {
        // Cycles per beat, or beats per cycle for a negative division.
        const double tempo = mTempo[s];
        const int64_t division = mDivision[s];
        // At tempo 120, division 2 gives 2 * 120 / 60 = 4 Hz and division -4 gives 120 / (4 * 60)
        // = 0.5 Hz. Division 0 gives 0 and ends up at the floor. The rate cords are not read in
        // this mode.
        vitesse = division >= 0 ? static_cast<double>(division) * tempo / 60.0
                                : tempo / (static_cast<double>(-division) * 60.0);
    }
    else
    {
        // The summed cords act as an exponent: a sum of 0.5 multiplies the rate by 8 and -0.5
        // divides it by 8.
        const double m = mInVitesse[s].Somme();
        vitesse = mVitesse[s];
        if (m != 0.0)
            vitesse *= std::pow(64.0, m);
    }
    // The floor keeps the period finite; the cap keeps a runaway modulation from an infinite rate.
    if (!(vitesse >= kVitesseMinPoly))
        return kVitesseMinPoly;
    // A NaN has already failed the comparison above and returned the floor, so only real numbers
    // or infinity get here.
    return vitesse < kLfoVitesseMax ? vitesse : kLfoVitesseMax;
}

// One value per block and slot: the value signal's first sample holds this block's value and the
// sample before it the previous one; the trigger's gate is 1 while the ramp falls.
void CLfoPoly::GestionLfo()
{
    if (!mValeur.Pret())
        return;
    // Drawn once per block, so all slots on a random waveform see the same number in that block.
    const float x = static_cast<float>(mAleatoire.Suivant());
    // The cycles move by a whole block at a time: 48 samples at 48000 Hz make a step of 0.001 s.
    const double dt = static_cast<double>(mBloc) / static_cast<double>(mFs);
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        if (mActif[s] == 0)
        {
            // The outputs are cleared once, at the first block after the last user left; later
            // blocks skip the idle slot.
            if (mEtaitActif[s] != 0)
            {
                mEtaitActif[s] = 0;
                mValeur.Efface(s);
                mTrigger.Efface(s);
            }
            continue;
        }
        CycleLfo& c = mCycle[s];
        const int64_t forme = mForme[s];

        if (const BufferAudio* in = mInRetrigger[s])
        {
            int64_t g;
            int64_t redeclenche = 0;
            if (in->gate != nullptr)
            {
                g = in->gate[kGateOn] != 0 ? 1 : 0;
                redeclenche = in->gate[kGateRetrigger];
            }
            else
            {
                g = PremierEch(in) >= 0.5f ? 1 : 0;
            }
            // Restarts on a rising gate, or on a retrigger flag while the gate is held. This comes
            // before the step below, so the restarted cycle already advances by one block in this
            // call.
            if (g == 1 && (mGatePrecedente[s] != 1 || redeclenche == 1))
                c.Repart(forme);
            mGatePrecedente[s] = g;
        }

        // A modulated rate is worked out every block, a fixed one only after a change. Regle also
        // depends on the waveform, so a waveform change has to set mChange too.
        if (mInVitesse[s].nbr > 0 || mChange[s] != 0)
        {
            c.Regle(Vitesse(s), forme);
            mChange[s] = 0;
        }
        // Without a cord the amplitude is 1; an empty sum would silence the LFO.
        const float a = mInAmplitude[s].nbr > 0 ? mInAmplitude[s].Somme() : 1.0f;

        float valeur = 0.0f;
        switch (forme)
        {
        case kLfoSinus:
            valeur = c.Sinus(mSinus, mTailleSinus, dt);
            break;
        case kLfoAleatoire:
            valeur = x;
            break;
        case kLfoEchantillonne:
            valeur = c.Echantillon(dt, x);
            break;
        case kLfoEchantillonEntree:
            valeur = c.Echantillon(dt, PremierEch(mInEchantillon[s]));
            break;
        default:
            break;
        }
        // The trigger gate comes from the ramp's rising flag, so a sine or random slot must run
        // the ramp as well once its trigger output is used.
        if (CycleLfo::UtiliseRampe(forme) || mUsersTrigger[s] > 0)
            c.Rampe(dt);
        if (CycleLfo::UtiliseRampe(forme))
            valeur = c.ValeurRampe(forme);

        float* v = mValeur.Bloc(s);
        // v[0] still holds the previous block's value here, so it must be saved before it is
        // overwritten.
        if (mGarde > 0)
            v[-1] = v[0];
        v[0] = valeur * a;
        mTrigger.Bloc(s)[kGateOn] = c.u == 0 ? 1 : 0;
    }

    // Mono programming, after every slot has its value of this block, so that a follower copies
    // its source slot exactly whichever of the two comes first.
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        const int64_t source = mSource[s];
        if (source < 0 || source == s || mActif[s] == 0)
            continue;
        float* v = mValeur.Bloc(s);
        const float* src = mValeur.Bloc(source);
        v[0] = src[0];
        // The previous value is copied too, so both samples come from the source. The trigger
        // output stays the follower's own.
        if (mGarde > 0)
            v[-1] = src[-1];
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
    const int64_t s = BorneVoie(slot);
    // Settings changed since the last block give the period the timer starts from.
    if (mChange[s] != 0)
        mCycle[s].Regle(Vitesse(s), mForme[s]);
    // PartA scales the timer by the period, hence the order. At 2 Hz, x = 0.25 starts the timer at
    // 0.125 s of 0.5 s, leaving 0.375 s until the next sample. mChange stays set, so the next
    // block applies the settings again.
    mCycle[s].PartA(mForme[s], x, mTailleSinus);
}

// Reading clears the flag: several cycles finished between two calls are reported once.
int64_t CLfoPoly::GetEtat(int64_t slot)
{
    CycleLfo& c = mCycle[BorneVoie(slot)];
    const int64_t cycle = c.cycle;
    c.cycle = 0;
    return cycle;
}

BufferAudio* CLfoPoly::GetAdrOutput(int64_t kind, int64_t slot)
{
    const int64_t s = BorneVoie(slot);
    // Tested before mActif is set, so only the first user picks a new phase; a second one joins
    // the running cycle without a jump.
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
    // The slot stops only when both counts are zero. Its buffers keep their last values until the
    // next GestionLfo clears them.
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
        // This input takes a single source: a new binding replaces the old one and cordId is
        // ignored. The pointer is kept, so the source must stay valid until it is released.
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
        // With the last cord gone, the block would no longer recompute the rate and the last
        // modulated one would stick.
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
        // The restart also replaces the held sample, which came from the input just removed.
        RetriggOn(s, mAleatoire.Suivant());
        break;
    default:
        break;
    }
}
