// Arpeggiator: the sequences of each pattern over octaves and repeats, hold 0 and latch, steps on
// block starts, the key table's top, and independent zones.
#include "NotesCommun.h"

#include <cmath>
#include <set>
#include <utility>

namespace
{
struct Depart
{
    int64_t bloc;
    int64_t slot;
    int64_t key;
};

class Arpege : public MoteurNotes
{
  protected:
    // Zone 0 over the whole keyboard on positions 0..3, Rotate, arpeggiating.
    void ZoneArpege(int64_t hold, float periodeMs, int64_t octaves, int64_t repetitions, int64_t motif)
    {
        Arpegiateur(1, hold, periodeMs, octaves, repetitions, motif);
        Zone(0, 16, 0, 127, 1, 1);
        Positions(0, {0, 1, 2, 3});
    }

    // Renders blocks one at a time and lists the notes that start: a slot newly holding a key
    // with its gate on.
    std::vector<Depart> Joue(int64_t blocs)
    {
        std::vector<Depart> v;
        for (int64_t b = 0; b < blocs; ++b)
        {
            Blocs();
            std::set<std::pair<int64_t, int64_t>> maintenant;
            for (int64_t s = 0; s < kNbrVoies; ++s)
                if (Touche(s) > 0 && GateOn(s) != 0)
                    maintenant.insert({s, Touche(s)});
            for (const auto& n : maintenant)
                if (mAvant.count(n) == 0)
                    v.push_back({mBloc, n.first, n.second});
            mAvant = maintenant;
            ++mBloc;
        }
        return v;
    }
    static std::vector<int64_t> Touches(const std::vector<Depart>& d)
    {
        std::vector<int64_t> v;
        for (const Depart& x : d)
            v.push_back(x.key);
        return v;
    }
    int64_t NbrSonnent()
    {
        int64_t n = 0;
        for (int64_t s = 0; s < kNbrVoies; ++s)
            n += (Touche(s) > 0 && GateOn(s) != 0) ? 1 : 0;
        return n;
    }

    std::set<std::pair<int64_t, int64_t>> mAvant;
    int64_t mBloc = 0;
};
} // namespace

// Keys pressed together play one at a time, over octaves and repeats; one note sounds at a time.
TEST_F(Arpege, EachPatternPlaysItsSequence)
{
    // The random pattern's indices, predicted from the engine's generator as Init leaves it.
    CLogistique x;
    x.Init(0.1, 0.9999999);
    std::vector<int64_t> aleatoire;
    const int64_t cles[3] = {60, 64, 67};
    for (int i = 0; i < 6; ++i)
        aleatoire.push_back(cles[static_cast<int64_t>(2.0 * x.Suivant() + 0.5)]);

    const struct
    {
        const char* what;
        int64_t motif, octaves, repetitions;
        std::vector<int64_t> touches; // pressed in this order, in one block
        std::vector<int64_t> attendu;
    } cas[] = {
        {"up, 2 octaves", 0, 2, 1, {60, 64}, {60, 64, 72, 76, 60, 64}},
        {"up, 2 octaves, 2 repeats", 0, 2, 2, {64, 60}, {60, 64, 60, 64, 72, 76, 72, 76, 60}},
        {"down, 2 octaves", 1, 2, 1, {60, 64}, {76, 72, 64, 60, 76, 72}},
        {"down, 1 octave", 1, 1, 1, {67, 60, 64}, {67, 64, 60, 67, 64}},
        {"up and down", 2, 1, 1, {60, 64, 67}, {60, 64, 67, 64, 60, 64, 67, 64}},
        {"up and down, 2 octaves", 2, 2, 1, {60, 64, 67}, {60, 64, 67, 64, 72, 76, 79, 76, 60, 64}},
        {"as played", 4, 1, 1, {67, 60, 64}, {67, 60, 64, 67, 60}},
        {"as played, 2 octaves", 4, 2, 1, {64, 60}, {64, 60, 76, 72, 64}},
        {"random", 3, 1, 1, {60, 64, 67}, aleatoire},
    };
    for (const auto& c : cas)
    {
        SetUp();
        mAvant.clear();
        mBloc = 0;
        ZoneArpege(0, 20.0f, c.octaves, c.repetitions, c.motif);
        for (int64_t k : c.touches)
            On(k);
        std::vector<Depart> d;
        while (d.size() < c.attendu.size() && mBloc < 2000)
        {
            for (const Depart& n : Joue(1))
                d.push_back(n);
            EXPECT_LE(NbrSonnent(), 1) << c.what;
        }
        EXPECT_EQ(Touches(d), c.attendu) << c.what;
        EXPECT_EQ(d.front().bloc, 0) << "a new chord steps at once";
    }
}

// Hold 0: a released key leaves at the next step, and the note it was playing ends at that step.
TEST_F(Arpege, HoldZeroDropsAReleasedKeyAtTheNextStep)
{
    ZoneArpege(0, 20.0f, 1, 1, 0);
    for (int64_t k : {60, 64, 67})
        On(k);
    std::vector<Depart> d = Joue(25);
    ASSERT_EQ(Touches(d), (std::vector<int64_t>{60, 64}));
    const int64_t slot64 = d[1].slot;
    Off(64);
    Joue(2);
    EXPECT_EQ(Zn(0).arpNbr, 3) << "kept until the step";
    EXPECT_EQ(Touche(slot64), 64);
    EXPECT_EQ(GateOn(slot64), 1) << "its note goes on until the step";
    d.clear();
    while (d.empty() && mBloc < 200)
        d = Joue(1);
    ASSERT_EQ(Touches(d), (std::vector<int64_t>{67}));
    EXPECT_EQ(GateOn(slot64), 0) << "released at that step";
    EXPECT_EQ(Zn(0).arpNbr, 2);
    EXPECT_EQ(Touches(Joue(45)), (std::vector<int64_t>{60, 67}));

    Off(60);
    Off(67);
    Joue(30);
    EXPECT_EQ(Zn(0).arpNbr, 0);
    EXPECT_EQ(NbrSonnent(), 0);
    EXPECT_EQ(Zn(0).nbrTenues, 0);
    EXPECT_EQ(Zn(0).nbrSonnantes, 0);
    EXPECT_TRUE(GatesOuvertes().empty());
}

// Hold 2 latches: released keys go on playing, the first key of a new chord replaces them, a
// key added within the chord joins them.
TEST_F(Arpege, LatchKeepsTheChordUntilANewOneBegins)
{
    ZoneArpege(2, 20.0f, 1, 1, 0);
    On(60);
    On(64);
    Joue(3);
    Off(60);
    Off(64);
    EXPECT_EQ(Touches(Joue(80)), (std::vector<int64_t>{64, 60, 64, 60})) << "latched";
    Joue(CQuorTestAccess::SeuilAccord(*q));
    On(67);
    std::vector<Depart> d = Joue(3);
    ASSERT_EQ(Touches(d), (std::vector<int64_t>{67})) << "a new chord restarts at once";
    EXPECT_EQ(Zn(0).arpNbr, 1) << "and replaces the memory";
    Off(67);
    Joue(3);
    On(72);
    Joue(3);
    EXPECT_EQ(Zn(0).arpNbr, 2) << "72 joins the chord that 67 began";
    Off(72);
    const std::vector<int64_t> t = Touches(Joue(100));
    EXPECT_EQ(std::set<int64_t>(t.begin(), t.end()), (std::set<int64_t>{67, 72}));
    ToutOff();
    Joue(3);
    EXPECT_EQ(Zn(0).arpNbr, 0);
    EXPECT_TRUE(GatesOuvertes().empty());
    EXPECT_TRUE(Joue(100).empty()) << "all notes off ends the latch";
}

// Hold 1 keeps every key: released keys go on playing and a new chord adds to them.
TEST_F(Arpege, HoldOneKeepsEveryKey)
{
    ZoneArpege(1, 20.0f, 1, 1, 0);
    On(60);
    Joue(3);
    Off(60);
    Joue(CQuorTestAccess::SeuilAccord(*q));
    On(67);
    Joue(3);
    Off(67);
    EXPECT_EQ(Zn(0).arpNbr, 2);
    const std::vector<int64_t> t = Touches(Joue(100));
    EXPECT_EQ(std::set<int64_t>(t.begin(), t.end()), (std::set<int64_t>{60, 67}));
    ToutOff();
    Joue(3);
    EXPECT_TRUE(GatesOuvertes().empty());
}

// Steps fall on block starts: the gap between two steps is the period rounded down or up to
// whole blocks, and no drift builds up.
TEST_F(Arpege, StepsAreQuantisedToBlocks)
{
    for (float fs : {44100.0f, 48000.0f, 22050.0f, 96000.0f})
    {
        for (float periode : {10.0f, 37.5f})
        {
            SetUp();
            mAvant.clear();
            mBloc = 0;
            p.sampleRate = fs;
            Envoie(kMsgSampleRate);
            ZoneArpege(0, periode, 1, 1, 0);
            On(60);
            const double dureeBloc = 44.0 / (static_cast<double>(fs) / 1000.0);
            const double parPas = static_cast<double>(periode) / dureeBloc;
            const std::vector<Depart> d = Joue(static_cast<int64_t>(20 * parPas) + 2);
            ASSERT_GE(d.size(), 20u) << fs << " Hz, " << periode << " ms";
            for (size_t i = 1; i < d.size(); ++i)
            {
                const int64_t ecart = d[i].bloc - d[i - 1].bloc;
                EXPECT_GE(ecart, static_cast<int64_t>(std::floor(parPas))) << fs << " " << periode;
                EXPECT_LE(ecart, static_cast<int64_t>(std::floor(parPas)) + 1) << fs << " " << periode;
            }
            EXPECT_NEAR(static_cast<double>(d[19].bloc - d[0].bloc), 19.0 * parPas, 1.0);
        }
    }
}

// Octaves above the top of the key table play as key 127; nothing is left sounding afterwards.
TEST_F(Arpege, OctavesAboveTheTopKeyPlayAsTheTopKey)
{
    ZoneArpege(0, 10.0f, 3, 1, 0);
    On(120);
    std::vector<Depart> d;
    while (d.size() < 6 && mBloc < 500)
        for (const Depart& n : Joue(1))
            d.push_back(n);
    EXPECT_EQ(Touches(d), (std::vector<int64_t>{120, 127, 127, 120, 127, 127}));
    for (const Depart& n : d)
        if (n.key == 127)
        {
            EXPECT_EQ(CQuorTestAccess::FreqNote(*q)[n.slot], 12543.85f);
        }
    Off(120);
    Joue(20);
    EXPECT_TRUE(GatesOuvertes().empty());
    EXPECT_EQ(Zn(0).nbrTenues, 0);
    EXPECT_EQ(Zn(0).nbrSonnantes, 0);
}

// A key stored with velocity 0 is skipped, but its step still passes.
TEST_F(Arpege, AKeyWithVelocityZeroIsSkipped)
{
    ZoneArpege(0, 10.0f, 1, 1, 0);
    On(60, 100);
    On(64, 0);
    const std::vector<Depart> d = Joue(100);
    ASSERT_GE(d.size(), 4u);
    for (const Depart& n : d)
        EXPECT_EQ(n.key, 60);
    for (size_t i = 1; i < d.size(); ++i)
        EXPECT_NEAR(static_cast<double>(d[i].bloc - d[i - 1].bloc), 2.0 * 10.0 / (44.0 / 44.1), 1.0);
}

// Each zone arpeggiates its own keys on its own positions.
TEST_F(Arpege, ZonesArpeggiateIndependently)
{
    Arpegiateur(1, 0, 15.0f, 1, 1, 0);
    for (int64_t z = 0; z < 4; ++z)
    {
        Zone(z, 16, 30 + 20 * z, 49 + 20 * z, 1, 1);
        Positions(z, {z, z + 4});
    }
    Cartes(2);
    for (int64_t z = 0; z < 4; ++z)
    {
        On(30 + 20 * z);
        On(35 + 20 * z);
    }
    const std::vector<Depart> d = Joue(100);
    for (int64_t z = 0; z < 4; ++z)
    {
        std::vector<int64_t> touches;
        for (const Depart& n : d)
        {
            if (n.key < 30 + 20 * z || n.key > 49 + 20 * z)
                continue;
            touches.push_back(n.key);
            EXPECT_EQ(n.slot % 4, z) << "on the zone's own positions";
        }
        ASSERT_GE(touches.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(touches[i], (i % 2 == 0 ? 30 : 35) + 20 * z) << "zone " << z;
    }
}

// Switching the arpeggiator drops notes still waiting in the ring.
TEST_F(Arpege, SwitchingTheArpeggiatorDropsWaitingNotes)
{
    Zone(0, 16, 0, 127, 1, 1);
    Positions(0, {0, 1});
    On(60);
    On(64);
    Arpegiateur(1, 0, 20.0f, 1, 1, 0);
    EXPECT_TRUE(Joue(50).empty());
    EXPECT_EQ(Zn(0).arpNbr, 0);
}

// Keys released and pressed again around the one playing, under every pattern and several
// octaves: one arpeggiated note sounds at a time, and none is left on when the keys are up.
TEST_F(Arpege, KeysChangingAroundThePlayingOneLeaveNoNoteOn)
{
    for (int64_t motif = 0; motif <= 4; ++motif)
    {
        SetUp();
        mAvant.clear();
        mBloc = 0;
        ZoneArpege(0, 6.0f, 3, 1, motif);
        const int64_t cles[5] = {60, 64, 67, 71, 74};
        bool bas[5] = {};
        uint32_t x = 12345u + static_cast<uint32_t>(motif);
        for (int64_t b = 0; b < 1500; ++b)
        {
            x = x * 1664525u + 1013904223u;
            if ((x >> 24) < 40)
            {
                const int64_t i = (x >> 8) % 5;
                if (bas[i])
                    Off(cles[i]);
                else
                    On(cles[i]);
                bas[i] = !bas[i];
            }
            Joue(1);
            ASSERT_LE(NbrSonnent(), 1) << "pattern " << motif << ", block " << b;
        }
        for (int64_t i = 0; i < 5; ++i)
            if (bas[i])
                Off(cles[i]);
        Joue(20);
        EXPECT_EQ(NbrSonnent(), 0) << "pattern " << motif;
        EXPECT_EQ(Zn(0).nbrTenues, 0) << "pattern " << motif;
        EXPECT_EQ(Zn(0).arpNbr, 0) << "pattern " << motif;
    }
}
