// Cost of the oscillator bank per rendered second (44.1 kHz) for 1, 8 and 32 sounding slots,
// at a low and a high key, with a saw and square patch and with every waveform and output on.
#include "Oscillateur.h"
#include "TablesMoteur.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr long kFs = 44100;

void BancOscillateurs(benchmark::State& state)
{
    const int64_t voies = state.range(0);
    const float frequence = 440.0f * std::pow(2.0f, static_cast<float>(state.range(1) - 69) / 12.0f);
    const bool tout = state.range(2) != 0;

    std::vector<float> ratio(kTailleTableRatio), sinus(kTailleSinus + 1);
    RemplitTableRatio(ratio.data());
    RemplitSinusColore(sinus.data());
    ParamOscillateur p;
    p.slotCount = kNbrVoies;
    p.sineTable = sinus.data();
    p.sineTableSize = kTailleSinus;
    p.pitchRatioTable = ratio.data();
    p.pitchRatioTableLength = kTailleTableRatio;
    COscillateur o;
    if (o.Init(&p, kFs, 1) != 0)
    {
        state.SkipWithError("Init failed");
        return;
    }
    for (int64_t s = 0; s < voies; ++s)
    {
        p.slot = s;
        p.sawOn = 1;
        p.squareOn = 1;
        p.triangleOn = tout ? 1 : 0;
        o.Parametrage(&p, COscillateur::kCodeFormes);
        p.noiseLevel = tout ? 0.1f : 0.0f;
        o.Parametrage(&p, COscillateur::kCodeBruit);
        o.GetAdrOutput(COscillateur::kSortiePrincipale, s);
        o.GetAdrOutput(COscillateur::kSortieSynchro, s);
        if (tout)
            o.GetAdrOutput(COscillateur::kSortieSinus, s);
    }
    const int64_t bloc = o.GetNbrEchSynthese();
    const int64_t blocsParSeconde = (kFs + bloc - 1) / bloc;
    auto rendSeconde = [&]
    {
        for (int64_t b = 0; b < blocsParSeconde; ++b)
        {
            for (int64_t s = 0; s < kNbrVoies; ++s)
            {
                p.slot = s;
                p.slotState = s < voies ? kEtatSonne : kEtatMuet;
                // Slightly detuned slots, as the engine's spread makes them.
                p.frequency = frequence * (1.0f + 0.001f * static_cast<float>(s));
                p.pulseWidth = 0.4f;
                p.syncMode = 0;
                o.Parametrage(&p, COscillateur::kCodeEtat);
            }
            o.Synthese();
        }
    };
    rendSeconde(); // past the start and the fades
    for (auto _ : state)
    {
        rendSeconde();
        benchmark::ClobberMemory();
    }
    // Rendered seconds per second of work: how many times faster than real time.
    state.counters["x_realtime"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

// Arguments: sounding slots, MIDI key (36 low, 96 high), every waveform and output (1) or saw and
// square with main and sync outputs (0). One iteration renders one second.
BENCHMARK(BancOscillateurs)
    ->ArgNames({"slots", "key", "all"})
    ->ArgsProduct({{1, 8, 32}, {36, 96}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
