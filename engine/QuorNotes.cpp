// CQuor note handling: notes offered to the keyboard zones, a slot's note start, change and end,
// keyboard scaling, and the slot pitch (portamento, glissando, touch pitch).
#include "Quor.h"

#include <algorithm>

namespace
{
constexpr int64_t kToucheMin = 21;
constexpr int64_t kToucheMax = 127;
constexpr int64_t kToutesNotes = -1;
constexpr int64_t kCanalTous = 16;
constexpr int64_t kTenueLatch = 2;

// A new note keeps its gate for at least this many blocks. An envelope at rest spends the first
// block taking the gate and starts its attack in the next one, so a note whose on and off arrive
// in the same block would otherwise never be heard.
constexpr int64_t kBlocsGateMin = 2;

// A zone takes a note on its own channel (or on any channel with 16) once it owns a position;
// the on-screen keyboard (negative channel) reaches every zone, which at least counts the note.
template <class Z> bool ZonePrend(const Z& z, int64_t canal)
{
    if (canal < 0)
        return true;
    return z.nbrPositions > 0 && (z.canal == kCanalTous || z.canal == canal);
}

float BorneFinie(float v)
{
    return std::isfinite(v) ? BorneF(v, -1.0f, 1.0f) : 0.0f;
}
} // namespace

void CQuor::GestionNoteOn(int64_t channel, int64_t key, int64_t velocity)
{
    key = Borne(key, kToucheMin, kToucheMax);
    for (Zone& z : mZones)
    {
        if (key < z.toucheBasse || key > z.toucheHaute || !ZonePrend(z, channel))
            continue;
        const int64_t j = z.compteurNotes;
        ++z.compteurNotes;
        // Without positions nothing can sound: no chord starts and the arpeggiator keeps nothing.
        if (z.nbrPositions <= 0)
            continue;
        const int64_t k = z.toucheAccord;

        // A negative age (after a very long run) counts as old, so a chord still begins.
        if (z.ageAccord > mSeuilAccord || z.ageAccord < 0)
        {
            z.toucheAccord = key;
            z.ageAccord = 0;
            if (mArpTenue == 0 || mArpTenue == kTenueLatch)
            {
                const bool aucuneTouche = z.canal == kCanalTous ? j == 0 : z.nbrTenues == 0;
                if (aucuneTouche)
                {
                    z.arpPhase = mArpPeriode; // the next block steps at once
                    z.arpRedemarre = 1;
                }
            }
        }

        if (Arpegie(z))
            ArpegeNoteOn(z, key, velocity, j);
        else
            NoteOnPolyphonique(key, velocity, z.mode, z.nbrPositions, &z.indexRotation, &z.nbrTenues,
                               &z.nbrSonnantes, z.positions, mDerniereCarte, z.touchesTenues, k);
    }
}

void CQuor::GestionNoteOff(int64_t channel, int64_t key, int64_t velocity)
{
    if (key == kToutesNotes)
    {
        for (Zone& z : mZones)
        {
            z.compteurNotes = 0;
            if (z.nbrPositions > 0)
                RelacheZone(z);
            // Every zone's memory goes, arpeggiating or not, so no latched key outlives a panic.
            VideArpegiateur(z);
            z.arpPhase = mArpPeriode;
            z.arpRedemarre = 1;
        }
        // A slot outside every zone cannot hold a note; if one does, all notes off ends it too.
        for (int64_t s = 0; s < kNbrVoies; ++s)
            if (mToucheVoie[s] > 0 || (mSigGate.Pret() && mSigGate.Bloc(s)[kGateOn] != 0))
                FinNote(s, true);
        return;
    }

    key = Borne(key, kToucheMin, kToucheMax);
    for (Zone& z : mZones)
    {
        if (z.compteurNotes > 0)
            --z.compteurNotes;
        if (key < z.toucheBasse || key > z.toucheHaute || !ZonePrend(z, channel))
            continue;
        // A key the arpeggiator does not know was taken before the zone arpeggiated: it is
        // released like any other note, or it would sound until all notes off.
        if (Arpegie(z) && ArpegeNoteOff(z, key, mArpTenue == 0))
            continue;
        NoteOffPolyphonique(key, velocity, z.mode, z.nbrPositions, &z.nbrTenues, &z.nbrSonnantes, z.positions,
                            z.touchesTenues);
    }
}

void CQuor::RelacheZone(Zone& z)
{
    NoteOffPolyphonique(kToutesNotes, 0, z.mode, z.nbrPositions, &z.nbrTenues, &z.nbrSonnantes, z.positions,
                        z.touchesTenues);
    z.arpJoue = 0;
}

void CQuor::VideArpegiateur(Zone& z)
{
    z.arpNbr = 0;
    for (int64_t i = 0; i < 128; ++i)
    {
        z.arpTriees[i] = z.arpJouees[i] = -1;
        z.arpVelTriees[i] = z.arpVelJouees[i] = -1;
    }
}

void CQuor::TriggOnOff(BufferAudio* gates, int64_t onOff, int64_t slot, int64_t legato)
{
    if (gates == nullptr)
        return;
    int64_t* g = gates[BorneVoie(slot)].gate;
    if (g == nullptr)
        return;
    if (onOff != 0)
    {
        if (g[kGateOn] == 1 || g[kGateReleased] == 1)
            g[kGateRetrigger] = 1;
        g[kGateOn] = 1;
        g[kGateLegato] = legato;
    }
    else
    {
        g[kGateOn] = 0;
        g[kGateRetrigger] = 0;
        g[kGateLegato] = 0;
        g[kGateReleased] = 1;
    }
}

void CQuor::NoteOn(int64_t key, int64_t slot, int64_t fresh)
{
    const int64_t s = BorneVoie(slot);
    const int64_t k = Borne(key, 0, 127);
    mFreqNote[s] = sTableMidi[k];
    MajSuivitClavier(k, s);

    TriggOnOff(mSigGate.desc, 1, s, 1 - fresh);
    mGateRecente[s] = kBlocsGateMin;
    mRelacheDiffere[s] = 0;
    for (CAdsr& e : mEnv)
        e.KeybEnCours(1, s);

    // Touch pitch: the note starts below its pitch by depth x velocity semitones and rises to it.
    const double v = static_cast<double>(mVelociteVoie[s]);
    const double facteur =
        std::pow(std::pow(2.0, 1.0 / 12.0), -(static_cast<double>(mProfondeurToucher) * v));
    mFacteurToucher[s] = (std::isfinite(facteur) && facteur > 0.0) ? static_cast<float>(facteur) : 1.0f;
    mCoefToucher[s] =
        static_cast<float>(1.0 - std::exp(-1.0 / ((30.0 * v + 0.5) * static_cast<double>(mEchParMs))));

    const float pas = 127.0f / mDiviseurGlisse;
    // A divisor that is not a positive number would glide away from the key for ever: jump instead.
    mPasGlissando[s] = (std::isfinite(pas) && pas > 0.0f) ? pas : 127.0f;
    mResetVca[s] = 1;
}

void CQuor::NoteReplace(int64_t key, int64_t slot)
{
    const int64_t s = BorneVoie(slot);
    const int64_t k = Borne(key, 0, 127);
    mToucheVoie[s] = k;
    mFreqNote[s] = sTableMidi[k];
    MajSuivitClavier(k, s);
    const float pas = 127.0f / mDiviseurGlisse;
    mPasGlissando[s] = (std::isfinite(pas) && pas > 0.0f) ? pas : 127.0f;
    mFacteurToucher[s] = 1.0f;
}

void CQuor::NoteOff(int64_t slot)
{
    FinNote(slot, false);
}

// The slot is free from now on; its gate falls now, or once the envelopes have seen the note.
void CQuor::FinNote(int64_t slot, bool immediat)
{
    const int64_t s = BorneVoie(slot);
    if (mToucheVoie[s] > 0)
        mToucheVoie[s] = -mToucheVoie[s];
    const bool gateOuverte = mSigGate.Pret() && mSigGate.Bloc(s)[kGateOn] != 0;
    if (!immediat && gateOuverte && mGateRecente[s] > 0)
    {
        mRelacheDiffere[s] = 1;
        return;
    }
    RelacheGate(s);
}

void CQuor::RelacheGate(int64_t slot)
{
    const int64_t s = BorneVoie(slot);
    mRelacheDiffere[s] = 0;
    TriggOnOff(mSigGate.desc, 0, s, 0);
    for (CAdsr& e : mEnv)
        e.KeybEnCours(0, s);
}

void CQuor::RelachementsDifferes()
{
    for (int64_t s = 0; s < kNbrVoies; ++s)
    {
        if (mGateRecente[s] > 0)
            --mGateRecente[s];
        if (mRelacheDiffere[s] != 0 && mGateRecente[s] == 0)
            RelacheGate(s);
    }
}

void CQuor::MajSuivitClavier(int64_t key, int64_t slot)
{
    const int64_t s = BorneVoie(slot);
    const float k = static_cast<float>(key);
    float brillance;
    float niveau;
    if (key > 63)
    {
        brillance = (k - 64.0f) * mPentes[1] / 64.0f;
        niveau = (k - 64.0f) * mPentes[3] / 64.0f;
    }
    else
    {
        brillance = (64.0f - k) * mPentes[0] / 64.0f;
        niveau = (64.0f - k) * mPentes[2] / 64.0f;
    }
    mSuiviClavier[s] = BorneFinie((k - 64.0f) / 32.0f);
    mBrillanceVoie[s] = BorneFinie(brillance);
    mNiveauClavier[s] = BorneFinie(niveau);
    if (!mSigVelocite.Pret())
        return;
    mSigPositionTouche.Bloc(s)[0] = mSuiviClavier[s];
    mSigBrillance.Bloc(s)[0] = mBrillanceVoie[s];
    mSigNiveau.Bloc(s)[0] = mNiveauClavier[s];
    // The velocity signal holds the note's velocity everywhere, guard included.
    float* vel = mSigVelocite.Bloc(s) - mSigVelocite.garde;
    for (int64_t i = 0; i < mSigVelocite.garde + mSigVelocite.bloc; ++i)
        vel[i] = mVelociteVoie[s];
}

void CQuor::InitSuivitClavier(int64_t slot)
{
    const int64_t s = BorneVoie(slot);
    mSuiviClavier[s] = mBrillanceVoie[s] = mNiveauClavier[s] = 0.0f;
    if (!mSigVelocite.Pret())
        return;
    mSigPositionTouche.Bloc(s)[0] = 0.0f;
    mSigBrillance.Bloc(s)[0] = 0.0f;
    mSigNiveau.Bloc(s)[0] = 0.0f;
    float* vel = mSigVelocite.Bloc(s);
    float* pression = mSigPression.Bloc(s);
    for (int64_t i = 0; i < mBloc; ++i)
        vel[i] = pression[i] = 0.0f;
}

// Once per block for each sounding slot: portamento or glissando towards the key, then the
// velocity-dependent pitch attack.
void CQuor::HauteurVoie(int64_t s)
{
    float cible = mFreqNote[s];
    const int64_t touche = mToucheVoie[s];
    const bool portamento = mPortamento[s] != 0 && ((mPedalePortamento == 0 && mCoefGlisse != 1.0f) ||
                                                    (mPedalePortamento != 0 && mPedaleSustain == 1));
    if (!portamento)
    {
        if (touche > 0)
            mNoteGlisse[s] = static_cast<float>(touche);
    }
    else if (touche > 0)
    {
        const float k = static_cast<float>(std::min<int64_t>(touche, 127));
        float g = mNoteGlisse[s];
        if (!std::isfinite(g))
            g = k;
        if (g < k)
            g = std::min(g + mPasGlissando[s], k);
        else if (g > k)
            g = std::max(g - mPasGlissando[s], k);
        mNoteGlisse[s] = g;
        const int64_t i = Borne(static_cast<int64_t>(g), 0, 127);
        if (mGlissando != 0)
        {
            cible = sTableMidi[i];
        }
        else
        {
            // Key 127 has no next entry: the table is never read past its end.
            const float f = BorneF(g - static_cast<float>(i), 0.0f, 1.0f);
            const int64_t suivant = std::min<int64_t>(i + 1, 127);
            cible = sTableMidi[i] + f * (sTableMidi[suivant] - sTableMidi[i]);
        }
    }

    if (mFacteurToucher[s] != 0.0f)
    {
        mFreqVoie[s] = cible * mFacteurToucher[s];
        mFacteurToucher[s] = 0.0f;
    }
    else if (mProfondeurToucher != 0.0f)
    {
        if (mFreqVoie[s] != cible)
        {
            mFreqVoie[s] += mCoefToucher[s] * (2.0f * cible - mFreqVoie[s]);
            if (mFreqVoie[s] > 0.99f * cible)
                mFreqVoie[s] = cible;
        }
    }
    else
    {
        mFreqVoie[s] = cible;
    }
}
