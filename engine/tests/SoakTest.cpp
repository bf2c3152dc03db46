// Soak: long random streams of notes, pedal changes, stray note offs and all notes off through
// every assignment mode and arpeggiator pattern in several zone layouts and card counts. The
// zones' bookkeeping stays consistent on every block, and afterwards every gate, held count and
// sounding count is back at rest: no stuck and no lost notes.
#include "NotesCommun.h"

#include <cstdio>
#include <map>
#include <random>
#include <set>

namespace
{
struct ZoneSoak
{
    int64_t canal, bas, haut;
    std::vector<int64_t> positions;
};

struct Disposition
{
    const char* what;
    std::vector<ZoneSoak> zones; // zones 0.. in order; the others keep no position
};

const Disposition kDispositions[] = {
    {"one zone on every position", {{16, 0, 127, {0, 1, 2, 3, 4, 5, 6, 7}}}},
    {"two zones split at 60 on channels 0 and 1", {{0, 0, 59, {0, 1, 2, 3}}, {1, 60, 127, {4, 5, 6, 7}}}},
    {"four overlapping zones",
     {{16, 21, 70, {0, 1}}, {16, 50, 100, {2, 3}}, {0, 60, 127, {4, 5}}, {1, 21, 127, {6, 7}}}},
    {"three zones and one without positions",
     {{16, 21, 80, {0}}, {0, 40, 127, {1, 2, 3, 4}}, {16, 21, 127, {5, 6, 7}}}},
};

struct Essai
{
    int64_t disposition;
    int64_t mode;
    int64_t cartes;
    bool arpege;
    int64_t motif;
    int64_t tenue;
};

class Soak : public MoteurNotes
{
  protected:
    void Prepare(const Essai& e)
    {
        SetUp();
        Enveloppes(1.0f, 30.0f, 15.0f, 0.0f, 1.0f, 0.7f);
        Cartes(e.cartes);
        Arpegiateur(e.arpege ? 1 : 0, e.tenue, 7.0f + 3.0f * static_cast<float>(e.motif), 1 + e.motif % 3,
                    1 + e.motif % 2, e.motif);
        const Disposition& d = kDispositions[e.disposition];
        for (size_t z = 0; z < 4; ++z)
        {
            if (z < d.zones.size())
            {
                const ZoneSoak& zs = d.zones[z];
                // Modes differ from zone to zone so every mode meets every other.
                const int64_t mode = 1 + (e.mode - 1 + static_cast<int64_t>(z) * 3) % 7;
                Zone(static_cast<int64_t>(z), zs.canal, zs.bas, zs.haut, mode, e.arpege ? 1 : 0);
                mModes[z] = mode;
                for (int64_t pos : zs.positions)
                    Positions(static_cast<int64_t>(z), {pos});
            }
            else
            {
                Zone(static_cast<int64_t>(z), 16, 0, 127, 1, e.arpege ? 1 : 0);
                mModes[z] = 1;
            }
        }
        mArpege = e.arpege;
        mTenues.clear();
    }

    bool Prend(int64_t z, int64_t canal, int64_t key)
    {
        auto& zn = Zn(z);
        if (key < zn.toucheBasse || key > zn.toucheHaute)
            return false;
        if (canal < 0)
            return true;
        return zn.nbrPositions > 0 && (zn.canal == 16 || zn.canal == canal);
    }
    std::vector<int64_t> SlotsZone(int64_t z)
    {
        std::vector<int64_t> v;
        for (int64_t c = 0; c < kNbrCartes; ++c)
            for (int64_t i = 0; i < Zn(z).nbrPositions; ++i)
                v.push_back(Zn(z).positions[i] + 8 * c);
        return v;
    }

    // One block of random events; answers what each zone must be playing after it (-1: no claim).
    void BlocAleatoire(std::mt19937& g, int64_t (&attendu)[4])
    {
        for (int64_t& a : attendu)
            a = -1;
        std::uniform_int_distribution<int> nbr(0, 4);
        std::uniform_int_distribution<int> de(0, 99);
        std::uniform_int_distribution<int64_t> touche(30, 100);
        const int64_t canaux[3] = {0, 1, -1};
        const int n = nbr(g);
        for (int i = 0; i < n; ++i)
        {
            const int r = de(g);
            if (r < 55)
            {
                const int64_t canal = canaux[de(g) % 3];
                const int64_t key = de(g) < 5 ? (de(g) < 50 ? 21 : 127) : touche(g);
                // A key already held in a zone (on any channel) is not checked there: pressed
                // again, it only restarts its slot if it still has one.
                for (int64_t z = 0; z < 4; ++z)
                {
                    if (!Prend(z, canal, key) || Zn(z).nbrPositions == 0)
                        continue;
                    bool dejaTenue = false;
                    for (const auto& t : mTenues)
                        dejaTenue = dejaTenue ||
                                    (t.first.second == key && t.second > 0 && Prend(z, t.first.first, key));
                    attendu[z] = dejaTenue ? -1 : key;
                }
                On(key, de(g) + 1, canal);
                ++mTenues[{canal, key}];
            }
            else if (r < 90)
            {
                if (mTenues.empty())
                    continue;
                auto it = mTenues.begin();
                std::advance(it, de(g) % static_cast<int>(mTenues.size()));
                const auto [canal, key] = it->first;
                Off(key, canal);
                if (--it->second == 0)
                    mTenues.erase(it);
                for (int64_t z = 0; z < 4; ++z)
                    if (attendu[z] == key && Prend(z, canal, key))
                        attendu[z] = -1;
            }
            else if (r < 93)
            {
                Off(touche(g), canaux[de(g) % 3]); // a key nobody holds
                for (int64_t& a : attendu)
                    a = -1;
            }
            else if (r < 97)
            {
                p.selector = de(g) % 2;
                Envoie(kMsgSustainPedal);
                if (de(g) < 30)
                {
                    p.selector = de(g) % 2; // pedal portamento
                    p.option = de(g) % 2;   // sustain enable
                    p.mode = de(g) % 2;     // sustain mode
                    p.envelope[2] = 40.0f;
                    Envoie(kMsgSustainSettings);
                }
            }
            else if (r < 99)
            {
                // The keyboard still sends its note offs later: they arrive as strays.
                ToutOff();
                for (int64_t& a : attendu)
                    a = -1;
            }
        }
    }

    // The zones' bookkeeping after a block.
    void Verifie(const int64_t (&attendu)[4], const char* what)
    {
        for (int64_t z = 0; z < 4; ++z)
        {
            auto& zn = Zn(z);
            ASSERT_EQ(zn.nbrTenues, EntreesTenues(z)) << what << ", zone " << z;
            ASSERT_GE(zn.compteurNotes, 0);
            ASSERT_GE(zn.arpNbr, 0);
            ASSERT_LE(zn.arpNbr, 128);
            int64_t positives = 0;
            bool joue = false;
            for (int64_t s : SlotsZone(z))
            {
                positives += Touche(s) > 0 ? 1 : 0;
                joue = joue || (attendu[z] > 0 && Touche(s) == attendu[z]);
            }
            if (mModes[z] >= 4 && mModes[z] <= 6)
            {
                ASSERT_LE(zn.nbrSonnantes, 1) << what << ", zone " << z;
                ASSERT_EQ(zn.nbrSonnantes > 0, positives > 0) << what << ", zone " << z;
            }
            else
            {
                ASSERT_EQ(zn.nbrSonnantes, positives) << what << ", zone " << z << " mode " << mModes[z];
            }
            const bool vole = mModes[z] <= 3 || mModes[z] == 6; // these modes always play the newest key
            if (!mArpege && vole && attendu[z] > 0)
            {
                ASSERT_TRUE(joue) << what << ": zone " << z << " lost key " << attendu[z];
            }
        }
        for (int64_t s = 0; s < kNbrVoies; ++s)
        {
            ASSERT_LE(Touche(s), 127);
            if (Touche(s) > 0)
            {
                ASSERT_EQ(GateOn(s), 1) << what << ", slot " << s;
            }
            // A released gate stays open only for a note too young to be heard yet, and falls at
            // the start of one of the next two blocks.
            if (GateOn(s) != 0 && Touche(s) < 0)
            {
                ASSERT_EQ(CQuorTestAccess::RelacheDiffere(*q)[s], 1) << what << ", slot " << s;
                ASSERT_GE(CQuorTestAccess::GateRecente(*q)[s], 1) << what << ", slot " << s;
                ASSERT_LE(CQuorTestAccess::GateRecente(*q)[s], 2) << what << ", slot " << s;
            }
        }
    }

    void VerifieRepos(const char* what, bool tenuesAussi)
    {
        for (int64_t z = 0; z < 4; ++z)
        {
            EXPECT_EQ(Zn(z).nbrTenues, 0) << what << ", zone " << z;
            EXPECT_EQ(Zn(z).nbrSonnantes, 0) << what << ", zone " << z;
            EXPECT_EQ(Zn(z).compteurNotes, 0) << what << ", zone " << z;
            if (tenuesAussi)
            {
                EXPECT_EQ(Zn(z).arpNbr, 0) << what << ", zone " << z;
            }
        }
        EXPECT_TRUE(GatesOuvertes().empty()) << what;
        for (int64_t pos = 0; pos < kNbrPositions; ++pos)
            EXPECT_EQ(q->GetCarteActive(pos), 0) << what;
    }

    void Lance(const Essai& e, uint32_t graine, int64_t blocs)
    {
        Prepare(e);
        std::mt19937 g(graine);
        char what[160];
        std::snprintf(what, sizeof what, "%s, mode %lld, %lld cards, arp %d pattern %lld hold %lld",
                      kDispositions[e.disposition].what, static_cast<long long>(e.mode),
                      static_cast<long long>(e.cartes), e.arpege ? 1 : 0, static_cast<long long>(e.motif),
                      static_cast<long long>(e.tenue));
        int64_t attendu[4];
        for (int64_t b = 0; b < blocs; ++b)
        {
            BlocAleatoire(g, attendu);
            const std::vector<float> x = Blocs();
            ASSERT_TRUE(ToutFini(x)) << what;
            Verifie(attendu, what);
            if (HasFatalFailure())
                return;
        }
        // Every key still down is released, as a keyboard would, never more than the ring holds.
        int64_t envoyes = 0;
        for (const auto& t : mTenues)
        {
            for (int64_t i = 0; i < t.second; ++i)
            {
                Off(t.first.second, t.first.first);
                if (++envoyes % 60 == 0)
                    Blocs();
            }
        }
        EXPECT_EQ(q->NoteRingDropped(), 0) << what;
        mTenues.clear();
        Blocs(40); // longer than an arpeggiator step
        if (!e.arpege || e.tenue == 0)
            VerifieRepos(what, true);
        ToutOff();
        const std::vector<float> fin = Blocs(400);
        VerifieRepos(what, true);
        for (int64_t s = 0; s < kNbrVoies; ++s)
        {
            EXPECT_LE(Touche(s), 0) << what;
            EXPECT_EQ(CQuorTestAccess::EtatVoie(*q, s), kEtatMuet) << what << ", slot " << s;
        }
        EXPECT_LT(MaxAbs(fin, fin.size() - static_cast<size_t>(kB)), 1e-4f) << what << ": silence at the end";
    }

    int64_t mModes[4] = {};
    bool mArpege = false;
    std::map<std::pair<int64_t, int64_t>, int64_t> mTenues; // (channel, key) -> presses not released
};
} // namespace

TEST_F(Soak, EveryModeInEveryLayoutEndsAtRest)
{
    uint32_t graine = 1;
    const int64_t cartes[3] = {1, 2, 4};
    for (int64_t d = 0; d < 4; ++d)
        for (int64_t mode = 1; mode <= 7; ++mode)
            for (int64_t c : cartes)
            {
                Lance({d, mode, c, false, 0, 0}, graine++, 100);
                if (HasFatalFailure())
                    return;
            }
}

TEST_F(Soak, EveryArpeggiatorPatternAndHoldEndsAtRest)
{
    uint32_t graine = 1000;
    for (int64_t d = 0; d < 4; ++d)
        for (int64_t motif = 0; motif <= 4; ++motif)
            for (int64_t tenue : {0, 2})
            {
                const int64_t c = 1 << ((motif + d) % 3);
                Lance({d, 1 + (motif * 2 + tenue) % 7, c, true, motif, tenue}, graine++, 150);
                if (HasFatalFailure())
                    return;
            }
}
