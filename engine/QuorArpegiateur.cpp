// CQuor arpeggiator: the zones' memories of held keys and the step that plays them one at a time
// (patterns up, down, up and down, random and as played, over octaves and repeats).
#include "Quor.h"

#include <algorithm>

namespace
{
constexpr int64_t kTenueLatch = 2;
constexpr int64_t kVelociteRelache = 60;
constexpr int64_t kTailleMemoire = 128;

enum Motif : int64_t
{
    kMotifMonte = 0,
    kMotifDescend = 1,
    kMotifMonteDescend = 2,
    kMotifAleatoire = 3,
    kMotifJoue = 4, // as played
};

// A key raised by octaves can pass the top of the key table; it plays as the nearest key there.
int64_t ToucheArpege(int64_t entree, int64_t octave)
{
    return Borne(entree + 12 * octave, 21, 127);
}

int64_t Abs(int64_t v)
{
    return v < 0 ? -v : v;
}

// Removes the released entries (below -1) of one list and its velocities, keeping the order. When
// `suivi` is set the step index follows the removals; answers the new count.
int64_t Compacte(int64_t* liste, int64_t* vel, int64_t n, bool suivi, int64_t& index)
{
    int64_t w = 0;
    for (int64_t r = 0; r < n; ++r)
    {
        if (liste[r] < -1)
        {
            if (suivi && w <= index + 1)
                index = std::max<int64_t>(index - 1, 0);
            continue;
        }
        liste[w] = liste[r];
        vel[w] = vel[r];
        ++w;
    }
    for (int64_t i = w; i < n; ++i)
        liste[i] = vel[i] = -1;
    return w;
}
} // namespace

void CQuor::ArpegeNoteOn(Zone& z, int64_t key, int64_t velocity, int64_t j)
{
    // Latch: the first key of a new chord, with no key of the zone down, replaces the memory.
    if (mArpTenue == kTenueLatch && z.ageAccord == 0 && j == 0)
    {
        RelacheZone(z);
        VideArpegiateur(z);
        z.ageAccord += 1;
    }

    const int64_t n = Borne(z.arpNbr, 0, kTailleMemoire);
    bool present = false;
    for (int64_t i = 0; i < n; ++i)
    {
        if (Abs(z.arpTriees[i]) == key)
        {
            // Pressed again before the step removed it: it stays, with its first velocity.
            z.arpTriees[i] = key;
            z.arpVelTriees[i] = Abs(z.arpVelTriees[i]);
            present = true;
        }
    }
    if (present)
    {
        for (int64_t i = 0; i < n; ++i)
        {
            if (Abs(z.arpJouees[i]) == key)
            {
                z.arpJouees[i] = key;
                z.arpVelJouees[i] = Abs(z.arpVelJouees[i]);
            }
        }
        return;
    }
    if (n >= kTailleMemoire)
        return;

    int64_t ins = n;
    for (int64_t i = 0; i < n; ++i)
    {
        if (Abs(z.arpTriees[i]) > key)
        {
            ins = i;
            break;
        }
    }
    for (int64_t i = n; i > ins; --i)
    {
        z.arpTriees[i] = z.arpTriees[i - 1];
        z.arpVelTriees[i] = z.arpVelTriees[i - 1];
    }
    z.arpTriees[ins] = key;
    z.arpVelTriees[ins] = velocity;
    if (z.arpMotif != kMotifJoue && ins <= z.arpIndex)
        ++z.arpIndex;
    z.arpJouees[n] = key;
    z.arpVelJouees[n] = velocity;
    z.arpNbr = n + 1;
}

bool CQuor::ArpegeNoteOff(Zone& z, int64_t key, bool relache)
{
    const int64_t n = Borne(z.arpNbr, 0, kTailleMemoire);
    bool present = false;
    for (int64_t i = 0; i < n; ++i)
    {
        if (Abs(z.arpTriees[i]) != key)
            continue;
        present = true;
        if (relache && z.arpTriees[i] > 0)
        {
            z.arpTriees[i] = -z.arpTriees[i];
            z.arpVelTriees[i] = -z.arpVelTriees[i];
        }
    }
    if (present && relache)
    {
        for (int64_t i = 0; i < n; ++i)
        {
            if (z.arpJouees[i] == key)
            {
                z.arpJouees[i] = -key;
                z.arpVelJouees[i] = -z.arpVelJouees[i];
            }
        }
    }
    return present;
}

void CQuor::GestionArpegiateur()
{
    for (Zone& z : mZones)
        PasArpegiateur(z);
}

void CQuor::PasArpegiateur(Zone& z)
{
    if (z.arpege == 0 || z.arpNbr <= 0)
    {
        z.arpPhase = mArpPeriode;
        z.arpRedemarre = 1;
        return;
    }
    // Steps fall on block starts; a period that is not a number or never ends never steps.
    z.arpPhase += mDureeBloc;
    if (!(z.arpPhase > mArpPeriode))
        return;
    z.arpPhase -= mArpPeriode;
    // At most one step per block: a period shorter than a block builds no backlog.
    if (z.arpPhase > mArpPeriode)
        z.arpPhase = mArpPeriode;

    auto relache = [&](int64_t touche)
    {
        NoteOffPolyphonique(touche, kVelociteRelache, z.mode, z.nbrPositions, &z.nbrTenues, &z.nbrSonnantes,
                            z.positions, z.touchesTenues);
        if (touche == z.arpJoue)
            z.arpJoue = 0;
    };

    // Released keys leave now; the note a released key was playing ends with them.
    const int64_t n0 = Borne(z.arpNbr, 0, kTailleMemoire);
    bool retire = false;
    for (int64_t i = 0; i < n0; ++i)
    {
        if (z.arpTriees[i] < -1)
        {
            relache(ToucheArpege(-z.arpTriees[i], z.arpOctave));
            retire = true;
        }
    }
    if (retire)
    {
        int64_t index = z.arpIndex;
        Compacte(z.arpTriees, z.arpVelTriees, n0, z.arpMotif != kMotifJoue, index);
        z.arpNbr = Compacte(z.arpJouees, z.arpVelJouees, n0, z.arpMotif == kMotifJoue, index);
        z.arpIndex = index;
        if (z.arpNbr == 0)
        {
            if (z.arpJoue > 0)
                relache(z.arpJoue);
            VideArpegiateur(z);
            z.arpRedemarre = 1;
            return;
        }
    }

    // The note of the previous step ends. The key actually sounding is remembered, so that a
    // change of the lists or of the pattern since that step cannot leave it on.
    const int64_t n = z.arpNbr;
    const int64_t* liste = z.arpMotif == kMotifJoue ? z.arpJouees : z.arpTriees;
    const bool entree = z.arpIndex >= 0 && z.arpIndex < n && liste[z.arpIndex] != -1;
    const bool sonnait = z.arpJoue > 0;
    if (sonnait)
        relache(z.arpJoue);
    if (entree || sonnait)
        ParametrageRingMod(CRingMod::kCodeRelache);

    z.arpMotif = mArpMotif;
    const bool redemarre = z.arpRedemarre != 0;
    if (redemarre)
    {
        z.arpIndex = 0;
        z.arpRepetition = 0;
        z.arpOctave = 0;
        z.arpDescente = 0;
    }

    // Fewer than one octave or one repeat would never wrap: they count as one.
    const int64_t octaves = std::max<int64_t>(mArpOctaves, 1);
    const int64_t repetitions = std::max<int64_t>(mArpRepetitions, 1);
    bool passe = false;
    int64_t& index = z.arpIndex;
    switch (z.arpMotif)
    {
    case kMotifMonte:
    case kMotifJoue:
        if (!redemarre && ++index > n - 1)
        {
            index = 0;
            passe = true;
        }
        break;
    case kMotifDescend:
        if (--index < 0)
        {
            index = n - 1;
            if (redemarre)
                z.arpOctave = octaves - 1; // a restart begins at the top
            else
                passe = true;
        }
        break;
    case kMotifMonteDescend:
        if (redemarre)
            break;
        if (z.arpDescente == 0)
        {
            if (++index > n - 1)
            {
                z.arpDescente = 1;
                index = n - 2;
                if (index < 0)
                {
                    z.arpDescente = 0;
                    index = 0;
                    passe = true;
                }
            }
        }
        else if (--index <= 0)
        {
            z.arpDescente = 0;
            index = 0;
            passe = true;
        }
        break;
    case kMotifAleatoire:
        index = static_cast<int64_t>(static_cast<double>(n - 1) * mAleatoire.Suivant() + 0.5);
        passe = true;
        break;
    default:
        break;
    }
    index = Borne(index, 0, n - 1);

    if (passe && !redemarre && ++z.arpRepetition >= repetitions)
    {
        z.arpRepetition = 0;
        if (z.arpMotif == kMotifDescend)
        {
            if (--z.arpOctave < 0)
                z.arpOctave = octaves - 1;
        }
        else if (++z.arpOctave >= octaves)
        {
            z.arpOctave = 0;
        }
    }
    z.arpOctave = Borne(z.arpOctave, 0, octaves - 1);

    z.arpRedemarre = 0;
    const int64_t* lue = z.arpMotif == kMotifJoue ? z.arpJouees : z.arpTriees;
    const int64_t* vel = z.arpMotif == kMotifJoue ? z.arpVelJouees : z.arpVelTriees;
    if (lue[index] > 0 && vel[index] > 0)
    {
        const int64_t touche = ToucheArpege(lue[index], z.arpOctave);
        NoteOnPolyphonique(touche, vel[index], z.mode, z.nbrPositions, &z.indexRotation, &z.nbrTenues,
                           &z.nbrSonnantes, z.positions, mDerniereCarte, z.touchesTenues, z.toucheAccord);
        z.arpJoue = touche;
        ParametrageRingMod(CRingMod::kCodeDeclenche);
    }
}
