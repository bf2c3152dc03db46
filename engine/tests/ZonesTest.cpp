// Keyboard zones and voice assignment: the seven modes with one, two and four cards, legato
// replacement, held and sounding counts, channels and ranges, and the zone queries.
#include "NotesCommun.h"

#include <algorithm>
#include <set>

namespace
{
using Zones = MoteurNotes;

struct Frappe
{
    std::vector<int64_t> slots; // slots holding the key right after the press
    int64_t legato;             // legato word of the first of them: 1 - fresh
    int64_t retrigger;
};

class Assignation : public MoteurNotes
{
  protected:
    // One key pressed in a block of its own; the gate words are read before the block ends.
    Frappe Presse(int64_t key, int64_t vel = 100)
    {
        EntreeOn(key, vel);
        Frappe f{SlotsDe(key), -1, -1};
        if (!f.slots.empty())
        {
            f.legato = Mot(f.slots[0], kGateLegato);
            f.retrigger = Mot(f.slots[0], kGateRetrigger);
        }
        Blocs(3);
        return f;
    }
    void Lache(int64_t key)
    {
        EntreeOff(key);
        Blocs(3);
    }
    void Disposition(int64_t mode, std::initializer_list<int64_t> positions, int64_t cartes)
    {
        Cartes(cartes);
        Zone(0, 16, 0, 127, mode);
        Positions(0, positions);
    }
    // Every slot of zone 0 (its positions on the active cards), positions in list order per card.
    std::vector<int64_t> SlotsZone(std::initializer_list<int64_t> positions, int64_t cartes)
    {
        std::vector<int64_t> v;
        for (int64_t c = 0; c < cartes; ++c)
            for (int64_t pos : positions)
                v.push_back(pos + 8 * c);
        std::sort(v.begin(), v.end());
        return v;
    }
};
} // namespace

// Rotate with positions {3, 5}: each note takes the position after the last one used, on the card
// after that position's last card; when all are busy the next in turn is stolen without a fresh
// attack.
TEST_F(Assignation, RotateVisitsPositionsAndCardsInTurnAndStealsTheNext)
{
    const struct
    {
        int64_t cartes;
        std::vector<int64_t> slots; // slot of each note while all stay held
        int64_t vole;               // slot stolen by one more note
    } cas[] = {
        {1, {5, 3}, 5},
        {2, {13, 11, 5, 3}, 13},
        {4, {13, 11, 21, 19, 29, 27, 5, 3}, 13},
    };
    for (const auto& c : cas)
    {
        SetUp();
        Disposition(1, {3, 5}, c.cartes);
        int64_t key = 40;
        for (int64_t attendu : c.slots)
        {
            const Frappe f = Presse(key++);
            ASSERT_EQ(f.slots, std::vector<int64_t>{attendu}) << c.cartes << " cards";
            EXPECT_EQ(f.legato, 0) << "a free slot starts afresh";
        }
        const Frappe f = Presse(key);
        EXPECT_EQ(f.slots, std::vector<int64_t>{c.vole}) << c.cartes << " cards";
        EXPECT_EQ(f.legato, 1) << "a stolen slot keeps its envelopes going";
        EXPECT_EQ(f.retrigger, 1);
        EXPECT_EQ(Zn(0).nbrTenues, static_cast<int64_t>(c.slots.size()) + 1);
        EXPECT_EQ(Zn(0).nbrSonnantes, static_cast<int64_t>(c.slots.size()));
    }
}

// Releasing the stealing key gives the slot back to the key it took it from, without a new attack.
TEST_F(Assignation, ReleasingTheThiefReturnsTheStolenKey)
{
    Disposition(1, {3}, 1);
    Presse(60);
    Presse(62);
    ASSERT_EQ(Touche(3), 62);
    EntreeOff(62);
    EXPECT_EQ(Touche(3), 60);
    EXPECT_EQ(GateOn(3), 1);
    EXPECT_EQ(Mot(3, kGateReleased), 0) << "the gate never fell";
    EXPECT_FLOAT_EQ(CQuorTestAccess::FreqNote(*q)[3], sTableMidi[60]);
    Blocs(3);
    Lache(60);
    EXPECT_EQ(GateOn(3), 0);
    EXPECT_EQ(Zn(0).nbrTenues, 0);
    EXPECT_EQ(Zn(0).nbrSonnantes, 0);
}

// ReAssign gives a key back the released slot it last played on; Reset takes the first free slot.
TEST_F(Assignation, ReAssignReturnsToTheKeysOldSlotResetTakesTheFirstFree)
{
    const struct
    {
        int64_t mode;
        int64_t cartes;
        int64_t slotRejoue; // where 62 plays again after 60 and 62 were released
        int64_t vole;       // slot stolen once every slot is busy
    } cas[] = {
        {2, 1, 4, 6}, {2, 2, 4, 14}, {2, 4, 4, 30}, {3, 1, 1, 6}, {3, 4, 1, 30},
    };
    for (const auto& c : cas)
    {
        SetUp();
        Disposition(c.mode, {1, 4, 6}, c.cartes);
        EXPECT_EQ(Presse(60).slots, std::vector<int64_t>{1}) << "card 0's positions first";
        EXPECT_EQ(Presse(62).slots, std::vector<int64_t>{4});
        Lache(60);
        Lache(62);
        EXPECT_EQ(Presse(62).slots, std::vector<int64_t>{c.slotRejoue})
            << "mode " << c.mode << ", " << c.cartes;
        Lache(62);
        // Fill every slot, then one more.
        const int64_t nbr = 3 * c.cartes;
        for (int64_t k = 0; k < nbr; ++k)
            EXPECT_EQ(Presse(70 + k).legato, 0);
        const Frappe f = Presse(100);
        EXPECT_EQ(f.slots, std::vector<int64_t>{c.vole}) << "the last position on the last card";
        EXPECT_EQ(f.legato, 1);
    }
}

// Unison, low note first: a higher key waits; releasing the lower key moves every slot to it
// without a new attack; a lower key takes over at once.
TEST_F(Assignation, UniLowHoldsTheLowestKeyAndHandsOverOnRelease)
{
    for (int64_t cartes : {1, 2, 4})
    {
        SetUp();
        Disposition(4, {0, 2}, cartes);
        const std::vector<int64_t> zone = SlotsZone({0, 2}, cartes);
        Frappe f = Presse(60);
        EXPECT_EQ(f.slots, zone);
        EXPECT_EQ(f.legato, 0);
        f = Presse(64);
        EXPECT_TRUE(f.slots.empty()) << "a higher key does not sound";
        EXPECT_EQ(SlotsDe(60), zone);
        EXPECT_EQ(Zn(0).nbrTenues, 2);
        EXPECT_EQ(Zn(0).nbrSonnantes, 1);

        EntreeOff(60);
        EXPECT_EQ(SlotsDe(64), zone);
        for (int64_t s : zone)
        {
            EXPECT_EQ(GateOn(s), 1);
            EXPECT_EQ(Mot(s, kGateRetrigger), 0) << "no new attack";
            EXPECT_EQ(Mot(s, kGateReleased), 0);
        }
        Blocs(3);
        f = Presse(55);
        EXPECT_EQ(f.slots, zone) << "a lower key plays at once";
        EXPECT_EQ(f.legato, 1);
        Lache(55);
        Lache(64);
        EXPECT_TRUE(GatesOuvertes().empty());
        EXPECT_EQ(Zn(0).nbrTenues, 0);
        EXPECT_EQ(Zn(0).nbrSonnantes, 0);
    }
}

TEST_F(Assignation, UniHighMovesToAHigherKeyAndBackOnRelease)
{
    for (int64_t cartes : {1, 2, 4})
    {
        SetUp();
        Disposition(5, {1, 6}, cartes);
        const std::vector<int64_t> zone = SlotsZone({1, 6}, cartes);
        Presse(60);
        const Frappe f = Presse(64);
        EXPECT_EQ(f.slots, zone);
        EXPECT_EQ(f.legato, 1);
        EXPECT_TRUE(Presse(62).slots.empty()) << "62 is not the highest";
        EntreeOff(64);
        EXPECT_EQ(SlotsDe(62), zone) << "the highest key still held returns";
        Blocs(3);
        Lache(62);
        EXPECT_EQ(SlotsDe(60), zone);
        Lache(60);
        EXPECT_TRUE(GatesOuvertes().empty());
    }
}

// Unison, last note: every new key takes all slots; only the first key of a phrase is fresh.
TEST_F(Assignation, UniLastTakesEverySlotOnlyThePhrasesFirstKeyIsFresh)
{
    for (int64_t cartes : {1, 2, 4})
    {
        SetUp();
        Disposition(6, {0, 1, 2}, cartes);
        const std::vector<int64_t> zone = SlotsZone({0, 1, 2}, cartes);
        const struct
        {
            bool presse;
            int64_t key;
            int64_t legato; // for a press
        } phrase[] = {{true, 60, 0},  {true, 67, 1},  {true, 64, 1}, {false, 67, 0},
                      {false, 64, 0}, {false, 60, 0}, {true, 62, 0}, {true, 65, 1}};
        for (const auto& e : phrase)
        {
            if (!e.presse)
            {
                Lache(e.key);
                continue;
            }
            const Frappe f = Presse(e.key);
            EXPECT_EQ(f.slots, zone) << e.key;
            EXPECT_EQ(f.legato, e.legato) << e.key << ", " << cartes << " cards";
        }
    }
}

// Random: a slot is drawn among the positions with a free card; with none free the key waits in
// the held-key table and takes a slot when another key lets go of it.
TEST_F(Assignation, RandomDrawsAFreePositionAndAWaitingKeyTakesAReleasedSlot)
{
    Disposition(7, {0, 1, 2}, 1);
    // x: 0.1 -> 0.36 -> 0.9216 -> 0.289..: candidates 3, 2, 1 -> the 2nd, the 2nd, the only one.
    CQuorTestAccess::LogistiqueMoteur(*q).Init(0.1, 0.9999999);
    EXPECT_EQ(Presse(60).slots, std::vector<int64_t>{1});
    EXPECT_EQ(Presse(62).slots, std::vector<int64_t>{2});
    EXPECT_EQ(Presse(64).slots, std::vector<int64_t>{0});
    EXPECT_TRUE(Presse(66).slots.empty()) << "no free slot: not played";
    EXPECT_EQ(Zn(0).nbrTenues, 4);
    EXPECT_EQ(Zn(0).nbrSonnantes, 3);
    EntreeOff(62);
    EXPECT_EQ(SlotsDe(66), std::vector<int64_t>{2}) << "the waiting key takes over without a new attack";
    EXPECT_EQ(Mot(2, kGateReleased), 0);
    Blocs(3);
    for (int64_t k : {60, 64, 66})
        Lache(k);
    EXPECT_TRUE(GatesOuvertes().empty());
    EXPECT_EQ(Zn(0).nbrTenues, 0);
    EXPECT_EQ(Zn(0).nbrSonnantes, 0);
}

// With more cards Random fills every slot of the zone, each note on a slot of its own, and plays
// nothing once all are busy.
TEST_F(Assignation, RandomFillsEveryCardBeforeRefusing)
{
    for (int64_t cartes : {2, 4})
    {
        SetUp();
        Disposition(7, {0, 1, 2}, cartes);
        const std::vector<int64_t> zone = SlotsZone({0, 1, 2}, cartes);
        std::set<int64_t> prises;
        for (int64_t k = 0; k < 3 * cartes; ++k)
        {
            const Frappe f = Presse(40 + k);
            ASSERT_EQ(f.slots.size(), 1u) << cartes << " cards, note " << k;
            EXPECT_EQ(f.legato, 0);
            EXPECT_TRUE(std::binary_search(zone.begin(), zone.end(), f.slots[0]));
            EXPECT_TRUE(prises.insert(f.slots[0]).second) << "a free slot each time";
        }
        EXPECT_TRUE(Presse(100).slots.empty());
        EXPECT_EQ(Zn(0).nbrSonnantes, 3 * cartes);
        EXPECT_EQ(Zn(0).nbrTenues, 3 * cartes + 1);
    }
}

// In Random mode the slot glides from the key that began the previous chord.
TEST_F(Assignation, RandomGlidesFromThePreviousChordsKey)
{
    Disposition(7, {0, 1, 2, 3}, 2);
    Presse(50);
    Blocs(CQuorTestAccess::SeuilAccord(*q) + 1); // the next key begins a new chord
    EntreeOn(64);
    const std::vector<int64_t> slots = SlotsDe(64);
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_FLOAT_EQ(CQuorTestAccess::NoteGlisse(*q)[slots[0]], 50.0f);
}

// A key pressed twice without release restarts its slot; the held-key table holds it once.
TEST_F(Assignation, AKeyPressedTwiceRestartsItsSlot)
{
    for (int64_t mode : {1, 2, 3, 7})
    {
        SetUp();
        Disposition(mode, {2, 5}, 2);
        const Frappe premiere = Presse(60);
        ASSERT_EQ(premiere.slots.size(), 1u);
        const Frappe seconde = Presse(60);
        EXPECT_EQ(seconde.slots, premiere.slots) << "mode " << mode;
        EXPECT_EQ(seconde.retrigger, 1) << "the envelopes restart";
        EXPECT_EQ(seconde.legato, 1);
        EXPECT_EQ(EntreesTenues(0), 1);
        EXPECT_EQ(Zn(0).nbrTenues, 1);
        EXPECT_EQ(Zn(0).nbrSonnantes, 1);
        Lache(60);
        EXPECT_TRUE(GatesOuvertes().empty());
    }
}

// A note off for a key that was never held (its note on lost in a full ring, say) leaves the
// counts alone, so a stolen key still comes back when the thief is released.
TEST_F(Assignation, AStrayNoteOffDoesNotLoseAStolenKey)
{
    Disposition(1, {3}, 1);
    Presse(60);
    Presse(62);
    Lache(70);
    EXPECT_EQ(Zn(0).nbrTenues, 2);
    EXPECT_EQ(EntreesTenues(0), 2);
    Lache(62);
    EXPECT_EQ(Touche(3), 60) << "60 is still held and gets its slot back";
    EXPECT_EQ(GateOn(3), 1);
}

// Notes enter through the ring; channels, ranges and overlapping zones decide who plays them.
TEST_F(Zones, ChannelAndRangeDecideWhichZonesPlay)
{
    Zone(0, 3, 0, 59, 1);
    Zone(1, 5, 60, 127, 1);
    Zone(2, 16, 50, 70, 1);
    Positions(0, {0});
    Positions(1, {1});
    Positions(2, {2});
    const struct
    {
        const char* what;
        int64_t key;
        int64_t canal;
        std::vector<int64_t> slots;
    } cas[] = {
        {"on-screen keyboard, low key", 55, -1, {0, 2}},
        {"on-screen keyboard, high key", 65, -1, {1, 2}},
        {"channel 3, in zone 0's range", 40, 3, {0}},
        {"channel 3, outside zone 0's range", 65, 3, {2}},
        {"channel 5, high key", 80, 5, {1}},
        {"channel 9, outside every range but zone 2's", 52, 9, {2}},
        {"channel 9, nobody", 90, 9, {}},
    };
    for (const auto& c : cas)
    {
        On(c.key, 100, c.canal);
        Blocs();
        EXPECT_EQ(GatesOuvertes(), c.slots) << c.what;
        Off(c.key, c.canal);
        Blocs(3);
        EXPECT_TRUE(GatesOuvertes().empty()) << c.what;
    }
}

// A zone without positions plays nothing; it counts notes of the on-screen keyboard only, starts
// no chord, and its arpeggiator keeps nothing.
TEST_F(Zones, AZoneWithoutPositionsOnlyCountsOnScreenNotes)
{
    Arpegiateur(1, 0, 50.0f, 1, 1, 0);
    Zone(0, 16, 0, 127, 1, 1);
    Zone(1, 16, 0, 127, 1);
    Positions(1, {4});
    const int64_t age = Zn(0).ageAccord;
    On(60, 100, 0);
    Blocs();
    EXPECT_EQ(Zn(0).compteurNotes, 0) << "a MIDI note is not taken";
    On(62, 100, -1);
    Blocs();
    EXPECT_EQ(Zn(0).compteurNotes, 1) << "an on-screen note is counted";
    EXPECT_EQ(Zn(0).arpNbr, 0);
    EXPECT_EQ(Zn(0).ageAccord, age + 2) << "no chord began";
    EXPECT_EQ(GatesOuvertes(), std::vector<int64_t>{4}) << "zone 1 plays both notes";
    Off(62, -1);
    Off(60, 0);
    Blocs(3);
    EXPECT_EQ(Zn(0).compteurNotes, 0);
    EXPECT_TRUE(GatesOuvertes().empty());
}

// The note counter rises with each note on the zone takes and falls, never below 0, with every
// note off; all notes off clears it.
TEST_F(Zones, NoteCounterAndAllNotesOff)
{
    Zone(0, 16, 0, 59, 1);
    Zone(1, 16, 60, 127, 3);
    Positions(0, {0, 1});
    Positions(1, {2, 3});
    Cartes(2);
    for (int64_t k : {40, 45, 70})
        On(k);
    Blocs();
    EXPECT_EQ(Zn(0).compteurNotes, 2);
    EXPECT_EQ(Zn(1).compteurNotes, 1);
    Off(70);
    Blocs(3);
    EXPECT_EQ(Zn(0).compteurNotes, 1) << "every zone counts every note off";
    EXPECT_EQ(Zn(1).compteurNotes, 0);
    Off(100);
    Blocs();
    EXPECT_EQ(Zn(1).compteurNotes, 0) << "never below 0";
    On(71);
    Blocs();
    ToutOff();
    Blocs();
    for (int64_t z = 0; z < 2; ++z)
    {
        EXPECT_EQ(Zn(z).compteurNotes, 0);
        EXPECT_EQ(Zn(z).nbrTenues, 0);
        EXPECT_EQ(Zn(z).nbrSonnantes, 0);
        EXPECT_EQ(EntreesTenues(z), 0);
    }
    EXPECT_TRUE(GatesOuvertes().empty()) << "all notes off takes effect at once";
}

// With the sustain mode on, a new note of the zone cuts the zone's releasing notes short.
TEST_F(Zones, SustainModeCutsReleasingNotesShort)
{
    Enveloppes(1.0f, 50.0f, 2000.0f, 0.0f, 1.0f, 0.8f);
    Zone(0, 16, 0, 127, 1);
    Positions(0, {0, 1});
    p.selector = 0;
    p.option = 0;
    p.mode = 1; // sustain mode
    p.envelope[2] = 0.0f;
    Envoie(kMsgSustainSettings);
    On(60);
    Blocs(20);
    Off(60);
    Blocs(5);
    const int64_t slot = 1; // Rotate starts after index 0
    CAdsr& e2 = CQuorTestAccess::Env(*q, 1);
    ASSERT_EQ(e2.SortieEtat(slot), CAdsr::kEtatRelease);
    On(62);
    Blocs();
    EXPECT_NE(e2.SortieEtat(slot), CAdsr::kEtatRelease) << "the long release was cut short";
    Blocs(200);
    EXPECT_TRUE(e2.SortieEtat(slot) == CAdsr::kEtatRelache || e2.SortieEtat(slot) == CAdsr::kEtatRepos);
}

// A zone whose arpeggiator is switched on while it holds notes still releases them.
TEST_F(Zones, NotesHeldWhenTheZoneStartsArpeggiatingAreStillReleased)
{
    Arpegiateur(1, 0, 100.0f, 1, 1, 0);
    Zone(0, 16, 0, 127, 1, 0);
    Positions(0, {0, 1, 2});
    On(60);
    On(64);
    Blocs(3);
    ASSERT_EQ(GatesOuvertes().size(), 2u);
    Zone(0, 16, 0, 127, 1, 1);
    Off(60);
    Off(64);
    Blocs(3);
    EXPECT_TRUE(GatesOuvertes().empty());
    EXPECT_EQ(Zn(0).nbrTenues, 0);
    EXPECT_EQ(Zn(0).nbrSonnantes, 0);
}

// The note lamps: cards whose slot of a position has its gate on, counted up to the card count.
TEST_F(Zones, GetCarteActiveAndGetToucheEnfoncee)
{
    Zone(0, 16, 0, 127, 4);
    Positions(0, {3});
    for (int64_t cartes : {1, 2, 4})
    {
        Cartes(cartes);
        On(60);
        Blocs();
        EXPECT_EQ(q->GetCarteActive(3), cartes);
        EXPECT_EQ(q->GetCarteActive(2), 0);
        for (int64_t c = 0; c < 4; ++c)
            EXPECT_EQ(q->GetToucheEnfoncee(3 + 8 * c), c < cartes ? 1 : 0) << cartes << " cards, card " << c;
        if (cartes == 4)
        {
            Cartes(2);
            EXPECT_EQ(q->GetCarteActive(3), 2) << "only the active cards count";
            Cartes(4);
        }
        Off(60);
        Blocs(3);
        EXPECT_EQ(q->GetCarteActive(3), 0);
    }
    EXPECT_EQ(q->GetCarteActive(-1), 0);
    EXPECT_EQ(q->GetCarteActive(8), 0);
    EXPECT_EQ(q->GetToucheEnfoncee(99), 0);
    On(60);
    Blocs();
    q->Fin();
    EXPECT_EQ(q->GetCarteActive(3), 0) << "a stopped engine answers 0";
    EXPECT_EQ(q->GetToucheEnfoncee(3), 0);
}

// Notes still sounding on a card that is switched off are released all the same.
TEST_F(Assignation, ReleasesReachCardsBeyondTheCardCount)
{
    Disposition(1, {0, 1}, 4);
    for (int64_t k = 60; k < 68; ++k)
        Presse(k);
    ASSERT_EQ(GatesOuvertes().size(), 8u);
    Cartes(1);
    for (int64_t k = 60; k < 68; ++k)
        Lache(k);
    EXPECT_TRUE(GatesOuvertes().empty());
    EXPECT_EQ(Zn(0).nbrSonnantes, 0);
}

// An assignment mode outside 1..7 rotates, like the start mode of every zone.
TEST_F(Assignation, AnUnknownModeRotates)
{
    Disposition(0, {3, 5}, 1);
    EXPECT_EQ(Presse(60).slots, std::vector<int64_t>{5});
    EXPECT_EQ(Presse(62).slots, std::vector<int64_t>{3});
}
