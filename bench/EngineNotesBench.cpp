// Note handling cost: a block that drains a full note ring (63 entries) into four zones, with the
// arpeggiator on or off in all of them, against a block that drains nothing.
#include "MoteurTest.h"

#include <benchmark/benchmark.h>

namespace
{
void Envoie(CQuor& q, ParamQuor& p, long code)
{
    q.Parametrage(&p, code);
}

// Four zones over the whole keyboard, two positions each, four cards, Rotate; the arpeggiator with
// its shortest step, so every block also steps every zone.
std::unique_ptr<CQuor> MoteurQuatreZones(bool arpege)
{
    auto q = NouveauMoteur();
    ParamQuor p;
    p.count = 4;
    Envoie(*q, p, kMsgCardCount);
    p.arpOn = arpege ? 1 : 0;
    p.arpHold = 0;
    p.tempoSync = 0;
    p.periodMs = 4.0f;
    p.arpOctaves = 4;
    p.arpRepeats = 1;
    p.mode = 3; // random: an index anywhere in the memory
    Envoie(*q, p, kMsgArpeggiator);
    for (int64_t z = 0; z < 4; ++z)
    {
        p.zone = z;
        p.zoneChannel = 16;
        p.zoneLowKey = 0;
        p.zoneHighKey = 127;
        p.zoneMode = 1;
        p.selector = arpege ? 1 : 0;
        Envoie(*q, p, kMsgZone);
        for (int64_t k = 0; k < 2; ++k)
        {
            p.position = 2 * z + k;
            Envoie(*q, p, kMsgZonePosition);
        }
    }
    return q;
}

// 63 entries in one block: note ons of 63 keys, and in the next iteration their note offs.
void Drain63(benchmark::State& state)
{
    auto q = MoteurQuatreZones(state.range(0) != 0);
    Sorties s(44);
    ParamQuor p;
    bool on = true;
    for (auto _ : state)
    {
        for (int64_t k = 0; k < 63; ++k)
        {
            p.selector = on ? kNoteOnSelector : kNoteOffSelector;
            p.note = 30 + k;
            p.velocity = 100;
            p.channel = 0;
            q->Parametrage(&p, kMsgNote);
        }
        on = !on;
        int64_t voulu = 44;
        int64_t reste = 0;
        q->SortieEchantillons(s.ptr, 0, &voulu, &reste);
        benchmark::DoNotOptimize(s.buf[0].data());
    }
    state.SetLabel(state.range(0) != 0 ? "arpeggiator on in all four zones" : "arpeggiator off");
}

// The same engine rendering a block with an empty ring, for comparison.
void DrainVide(benchmark::State& state)
{
    auto q = MoteurQuatreZones(state.range(0) != 0);
    Sorties s(44);
    ParamQuor p;
    for (int64_t k = 0; k < 16; ++k)
    {
        p.selector = kNoteOnSelector;
        p.note = 40 + 3 * k;
        p.velocity = 100;
        p.channel = 0;
        q->Parametrage(&p, kMsgNote);
    }
    for (auto _ : state)
    {
        int64_t voulu = 44;
        int64_t reste = 0;
        q->SortieEchantillons(s.ptr, 0, &voulu, &reste);
        benchmark::DoNotOptimize(s.buf[0].data());
    }
    state.SetLabel(state.range(0) != 0 ? "arpeggiator on, 16 keys held" : "arpeggiator off, 16 keys held");
}
} // namespace

BENCHMARK(Drain63)->Arg(1)->Arg(0);
BENCHMARK(DrainVide)->Arg(1)->Arg(0);
