// Shared fixture of the note tests: an engine driven through its messages as the instrument
// drives it (zones by codes 82, 83 and 104, notes through the ring), blocks pulled from the FIFO,
// and readers of the slots' and zones' note state.
#pragma once

#include "MoteurTest.h"
#include "QuorTestAccess.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

class MoteurNotes : public ::testing::Test
{
  protected:
    static constexpr int64_t kB = 44; // block length

    void SetUp() override
    {
        q = NouveauMoteur();
        ASSERT_NE(q, nullptr);
    }

    void Envoie(long code) { q->Parametrage(&p, code); }

    // Zone z: MIDI channel (16 = all), key range, assignment mode and its arpeggiator switch.
    void Zone(int64_t z, int64_t canal, int64_t bas, int64_t haut, int64_t mode, int64_t arp = 0)
    {
        p.zone = z;
        p.zoneChannel = canal;
        p.zoneLowKey = bas;
        p.zoneHighKey = haut;
        p.zoneMode = mode;
        p.selector = arp;
        Envoie(kMsgZone);
    }
    void Positions(int64_t z, std::initializer_list<int64_t> positions)
    {
        for (int64_t pos : positions)
        {
            p.position = pos;
            p.zone = z;
            Envoie(kMsgZonePosition);
        }
    }
    void Cartes(int64_t n)
    {
        p.count = n;
        Envoie(kMsgCardCount);
    }
    void Arpegiateur(int64_t on, int64_t hold, float periodeMs, int64_t octaves, int64_t repetitions,
                     int64_t motif)
    {
        p.arpOn = on;
        p.arpHold = hold;
        p.tempoSync = 0;
        p.periodMs = periodeMs;
        p.arpOctaves = octaves;
        p.arpRepeats = repetitions;
        p.mode = motif;
        Envoie(kMsgArpeggiator);
    }
    // Portamento time (0 = none), touch pitch depth and glissando switch.
    void Glisse(float temps, float toucher = 0.0f, int64_t glissando = 0)
    {
        p.glideTime = temps;
        p.valueA = toucher;
        p.option = glissando;
        Envoie(kMsgGlide);
    }
    // The same six envelope values for E1..E4 of every position.
    void Enveloppes(float attaque, float decay, float release, float initial, float niveau, float sustain)
    {
        const float v[6] = {attaque, decay, release, initial, niveau, sustain};
        for (int64_t e = 0; e < 4; ++e)
        {
            for (int64_t pos = 0; pos < kNbrPositions; ++pos)
            {
                p.which = e;
                p.position = pos;
                for (int i = 0; i < 6; ++i)
                    p.envelope[i] = v[i];
                Envoie(kMsgEnvelope);
            }
        }
    }

    void On(int64_t key, int64_t vel = 100, int64_t canal = 0)
    {
        p.selector = kNoteOnSelector;
        p.note = key;
        p.velocity = vel;
        p.channel = canal;
        Envoie(kMsgNote);
    }
    void Off(int64_t key, int64_t canal = 0)
    {
        p.selector = kNoteOffSelector;
        p.note = key;
        p.velocity = 64;
        p.channel = canal;
        Envoie(kMsgNote);
    }
    void ToutOff() { Off(-1); }

    // Renders n blocks as a host pulling one block at a time; returns the left master channel.
    std::vector<float> Blocs(int64_t n = 1)
    {
        std::vector<float> g;
        g.reserve(static_cast<size_t>(n * kB));
        for (int64_t i = 0; i < n; ++i)
        {
            EXPECT_EQ(Tire(*q, mSortie, 0, kB), kB);
            g.insert(g.end(), mSortie.buf[0].begin(), mSortie.buf[0].begin() + kB);
        }
        return g;
    }

    // Direct calls of the zone entry points, as the ring drain makes them: the gate words of this
    // block (retrigger, legato) can be read before the block's end clears them.
    void EntreeOn(int64_t key, int64_t vel = 100, int64_t canal = 0)
    {
        CQuorTestAccess::EntreeNoteOn(*q, canal, key, vel);
    }
    void EntreeOff(int64_t key, int64_t canal = 0) { CQuorTestAccess::EntreeNoteOff(*q, canal, key, 64); }

    int64_t Touche(int64_t s) { return CQuorTestAccess::ToucheVoie(*q)[s]; }
    int64_t Mot(int64_t s, int64_t mot) { return CQuorTestAccess::Gate(*q, s)[mot]; }
    int64_t GateOn(int64_t s) { return Mot(s, kGateOn); }
    auto& Zn(int64_t z) { return CQuorTestAccess::Zones(*q)[z]; }

    // Slots holding the key (positive slot key), in slot order.
    std::vector<int64_t> SlotsDe(int64_t key)
    {
        std::vector<int64_t> v;
        for (int64_t s = 0; s < kNbrVoies; ++s)
            if (Touche(s) == key)
                v.push_back(s);
        return v;
    }
    std::vector<int64_t> GatesOuvertes()
    {
        std::vector<int64_t> v;
        for (int64_t s = 0; s < kNbrVoies; ++s)
            if (GateOn(s) != 0)
                v.push_back(s);
        return v;
    }
    int64_t EntreesTenues(int64_t z)
    {
        int64_t n = 0;
        for (int64_t k : Zn(z).touchesTenues)
            n += k >= 0 ? 1 : 0;
        return n;
    }

    ParamQuor p;
    std::unique_ptr<CQuor> q;
    Sorties mSortie{kB};
};
