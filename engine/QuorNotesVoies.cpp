// CQuor voice assignment: how a zone chooses a slot for a key by its mode, and how a released key
// frees its slots or hands them to a key still held.
#include "Quor.h"

#include <algorithm>

namespace
{
constexpr int64_t kToutesNotes = -1;
constexpr int64_t kTailleTenues = 128;

enum ModeAssignation : int64_t
{
    kModeRotation = 1,  // "Rotate"
    kModeReaffecte = 2, // "ReAssign"
    kModeReset = 3,
    kModeUniBas = 4,
    kModeUniHaut = 5,
    kModeUniDernier = 6,
    kModeAleatoire = 7,
};

int64_t Modulo(int64_t a, int64_t n)
{
    const int64_t r = a % n;
    return r < 0 ? r + n : r;
}

// The zone's usable positions in list order; entries outside 0..7 are skipped.
int64_t ListePositions(const int64_t* positions, int64_t nbr, int64_t (&pos)[kNbrPositions])
{
    int64_t n = 0;
    if (positions == nullptr)
        return 0;
    for (int64_t i = 0; i < Borne(nbr, 0, kNbrPositions); ++i)
        if (positions[i] >= 0 && positions[i] < kNbrPositions)
            pos[n++] = positions[i];
    return n;
}

// Removes every entry of the key from the held-key table; answers how many there were.
int64_t RetireTenue(int64_t* tenues, int64_t key)
{
    int64_t n = 0;
    for (int64_t i = 0; i < kTailleTenues; ++i)
    {
        if (tenues[i] == key)
        {
            tenues[i] = -1;
            ++n;
        }
    }
    return n;
}
} // namespace

void CQuor::NoteOnPolyphonique(int64_t key, int64_t velocity, int64_t mode, int64_t nbrPositions,
                               int64_t* rotation, int64_t* nbrTenues, int64_t* nbrSonnantes,
                               int64_t* positions, int64_t* derniereCarte, int64_t* touchesTenues,
                               int64_t toucheAccord)
{
    int64_t pos[kNbrPositions];
    const int64_t np = ListePositions(positions, nbrPositions, pos);
    // With no card there is no slot either: the zone plays nothing, as without positions.
    const int64_t cartes = Borne(mNbrCartes, 0, kNbrCartes);
    if (np == 0 || cartes == 0 || rotation == nullptr || nbrTenues == nullptr || nbrSonnantes == nullptr ||
        derniereCarte == nullptr || touchesTenues == nullptr)
        return;

    // A releasing note of the zone is cut short.
    if (mModeSustain != 0)
        for (int64_t c = 0; c < cartes; ++c)
            for (int64_t i = 0; i < np; ++i)
                for (CAdsr& e : mEnv)
                    e.FinRelease(pos[i] + kNbrPositions * c);

    // The key again while it is held: its slot restarts, without a new entry.
    for (int64_t i = 0; i < kTailleTenues; ++i)
    {
        if (touchesTenues[i] != key)
            continue;
        for (int64_t c = 0; c < cartes; ++c)
        {
            for (int64_t j = 0; j < np; ++j)
            {
                const int64_t s = pos[j] + kNbrPositions * c;
                if (mToucheVoie[s] == key)
                {
                    NoteOn(key, s, 0);
                    return;
                }
            }
        }
        return;
    }
    for (int64_t i = 0; i < kTailleTenues; ++i)
    {
        if (touchesTenues[i] < 0)
        {
            touchesTenues[i] = key;
            ++*nbrTenues;
            break;
        }
    }

    const float vel = mTableVelocite[Borne(velocity, 0, 127)];
    auto libre = [this](int64_t s) { return mToucheVoie[s] < 0; };
    auto joue = [&](int64_t s, int64_t fresh)
    {
        mToucheVoie[s] = key;
        mVelociteVoie[s] = vel;
        NoteOn(key, s, fresh);
    };
    // One slot chosen: position number `index` of the list on card `carte`.
    auto prend = [&](int64_t index, int64_t carte, int64_t fresh)
    {
        const int64_t p = pos[index];
        if (fresh != 0)
            ++*nbrSonnantes;
        derniereCarte[p] = carte;
        *rotation = index;
        joue(p + kNbrPositions * carte, fresh);
        return p + kNbrPositions * carte;
    };
    // Every slot of the zone takes the key.
    auto unisson = [&](int64_t fresh)
    {
        for (int64_t c = 0; c < cartes; ++c)
            for (int64_t i = 0; i < np; ++i)
                joue(pos[i] + kNbrPositions * c, fresh);
        for (int64_t i = 0; i < np; ++i)
            derniereCarte[pos[i]] = 0;
        *rotation = 0;
    };
    // First free slot taking card 0's positions in list order, then card 1's, and so on.
    auto premiereLibre = [&]()
    {
        for (int64_t c = 0; c < cartes; ++c)
        {
            for (int64_t i = 0; i < np; ++i)
            {
                if (libre(pos[i] + kNbrPositions * c))
                {
                    prend(i, c, 1);
                    return true;
                }
            }
        }
        return false;
    };

    switch (mode)
    {
    case kModeReaffecte:
        for (int64_t i = 0; i < np; ++i)
        {
            for (int64_t c = 0; c < cartes; ++c)
            {
                if (mToucheVoie[pos[i] + kNbrPositions * c] == -key)
                {
                    prend(i, c, 1);
                    return;
                }
            }
        }
        if (!premiereLibre())
            prend(np - 1, cartes - 1, 0);
        return;

    case kModeReset:
        if (!premiereLibre())
            prend(np - 1, cartes - 1, 0);
        return;

    case kModeUniBas:
    case kModeUniHaut:
    {
        int64_t haute = mToucheVoie[pos[0]];
        int64_t basse = haute;
        for (int64_t i = 1; i < np; ++i)
        {
            haute = std::max(haute, mToucheVoie[pos[i]]);
            basse = std::min(basse, mToucheVoie[pos[i]]);
        }
        // A count above 0 with no key on card 0 cannot hold a note back: start afresh then.
        if (*nbrSonnantes > 0 && haute > 0)
        {
            if (mode == kModeUniBas ? key < haute : key > basse)
                unisson(0);
        }
        else
        {
            *nbrSonnantes = 1;
            unisson(1);
        }
        return;
    }

    case kModeUniDernier:
    {
        const int64_t fresh = *nbrSonnantes == 0 ? 1 : 0;
        if (fresh != 0)
            *nbrSonnantes = 1;
        unisson(fresh);
        return;
    }

    case kModeAleatoire:
    {
        int64_t candidats[kNbrPositions];
        int64_t n = 0;
        for (int64_t i = 0; i < np; ++i)
        {
            for (int64_t c = 0; c < cartes; ++c)
            {
                if (libre(pos[i] + kNbrPositions * c))
                {
                    candidats[n++] = i;
                    break;
                }
            }
        }
        if (n == 0)
            return; // not played; the key waits in the held-key table
        const double x = mAleatoire.Suivant();
        const int64_t index = candidats[Borne(static_cast<int64_t>(static_cast<double>(n) * x), 0, n - 1)];
        const int64_t p = pos[index];
        const int64_t derniere = Modulo(derniereCarte[p], cartes);
        for (int64_t j = 1; j <= cartes; ++j)
        {
            const int64_t c = (derniere + j) % cartes;
            if (libre(p + kNbrPositions * c))
            {
                const int64_t s = prend(index, c, 1);
                *rotation = 0;
                if (toucheAccord > 0)
                    mNoteGlisse[s] = static_cast<float>(toucheAccord);
                return;
            }
        }
        return;
    }

    case kModeRotation:
    default:
    {
        // Unknown modes rotate, the start mode of every zone.
        const int64_t r = Modulo(*rotation, np);
        for (int64_t i = 1; i <= np; ++i)
        {
            const int64_t index = (r + i) % np;
            const int64_t p = pos[index];
            const int64_t derniere = Modulo(derniereCarte[p], cartes);
            for (int64_t j = 1; j <= cartes; ++j)
            {
                const int64_t c = (derniere + j) % cartes;
                if (libre(p + kNbrPositions * c))
                {
                    prend(index, c, 1);
                    return;
                }
            }
        }
        const int64_t index = (r + 1) % np;
        prend(index, (Modulo(derniereCarte[pos[index]], cartes) + 1) % cartes, 0);
        return;
    }
    }
}

void CQuor::NoteOffPolyphonique(int64_t key, int64_t /*velocity*/, int64_t mode, int64_t nbrPositions,
                                int64_t* nbrTenues, int64_t* nbrSonnantes, int64_t* positions,
                                int64_t* touchesTenues)
{
    int64_t pos[kNbrPositions];
    const int64_t np = ListePositions(positions, nbrPositions, pos);
    if (np == 0 || nbrTenues == nullptr || nbrSonnantes == nullptr || touchesTenues == nullptr)
        return;

    // Releases go to the zone's positions on all four cards, whatever the card count, so that no
    // note outlives a change of the count.
    if (key == kToutesNotes)
    {
        *nbrTenues = 0;
        *nbrSonnantes = 0;
        for (int64_t c = 0; c < kNbrCartes; ++c)
            for (int64_t i = 0; i < np; ++i)
                FinNote(pos[i] + kNbrPositions * c, true);
        for (int64_t i = 0; i < kTailleTenues; ++i)
            touchesTenues[i] = -1;
        return;
    }
    if (key <= 0)
        return;

    auto sonne = [&](int64_t k)
    {
        for (int64_t c = 0; c < kNbrCartes; ++c)
            for (int64_t i = 0; i < np; ++i)
                if (mToucheVoie[pos[i] + kNbrPositions * c] == k)
                    return true;
        return false;
    };
    // Releases every slot holding the key; the sounding count falls by one for each.
    auto relache = [&]()
    {
        for (int64_t c = 0; c < kNbrCartes; ++c)
        {
            for (int64_t i = 0; i < np; ++i)
            {
                const int64_t s = pos[i] + kNbrPositions * c;
                if (mToucheVoie[s] == key)
                {
                    NoteOff(s);
                    if (*nbrSonnantes > 0)
                        --*nbrSonnantes;
                }
            }
        }
    };
    // The held count follows what the table really loses: a note off for a key that was never
    // held (its note on was refused by a full ring, say) must not make a stolen key unreturnable.
    auto oteTenue = [&]()
    { *nbrTenues = std::max<int64_t>(*nbrTenues - RetireTenue(touchesTenues, key), 0); };

    if (*nbrTenues == *nbrSonnantes)
    {
        oteTenue();
        relache();
        return;
    }
    if (!sonne(key))
    {
        oteTenue();
        return;
    }

    oteTenue();
    // The key's slots move to a key still held that sounds nowhere: a stolen or waiting key returns.
    int64_t remplacant = -1;
    for (int64_t i = 0; i < kTailleTenues; ++i)
    {
        const int64_t k = touchesTenues[i];
        if (k <= 0 || sonne(k))
            continue;
        if (remplacant < 0 || (mode == kModeUniHaut ? k > remplacant : k < remplacant))
            remplacant = k;
    }
    if (remplacant < 0)
    {
        relache();
        return;
    }
    for (int64_t c = 0; c < kNbrCartes; ++c)
    {
        for (int64_t i = 0; i < np; ++i)
        {
            const int64_t s = pos[i] + kNbrPositions * c;
            if (mToucheVoie[s] == key)
                NoteReplace(remplacant, s);
        }
    }
}
