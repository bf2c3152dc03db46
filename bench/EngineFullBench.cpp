// Whole-engine cost: 1, 8 and 32 sounding slots with the heaviest patch (both lines through every
// stage, LFOs, matrix, ring bus, chorus, delay and the expression stage), at 44.1 and 96 kHz.
// Counters: real-time factor (rendered seconds per CPU second) and the worst block time against
// the block's deadline.
#include "MoteurComplet.h"
#include "QuorTestAccess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
int64_t Sonnantes(const CQuor& q)
{
    int64_t n = 0;
    for (int64_t s = 0; s < kNbrVoies; ++s)
        n += CQuorTestAccess::EtatVoie(q, s) == kEtatSonne ? 1 : 0;
    return n;
}

// Pulls one block through the host entry.
void Bloc(CQuor& q, Sorties& s)
{
    int64_t voulu = 44;
    int64_t reste = 0;
    q.SortieEchantillons(s.ptr, 0, &voulu, &reste);
    benchmark::DoNotOptimize(s.buf[0].data());
    benchmark::DoNotOptimize(s.buf[1].data());
}

void MoteurComplet(benchmark::State& state)
{
    const int64_t voix = state.range(0);
    const float fs = static_cast<float>(state.range(1));
    auto q = NouveauMoteur(fs);
    if (q == nullptr)
    {
        state.SkipWithError("Init failed");
        return;
    }
    ReglageMoteur r(*q);
    r.Complet((voix + kNbrPositions - 1) / kNbrPositions);
    for (int64_t k = 0; k < voix; ++k)
        r.On(36 + 2 * k, 100);

    // Past the attacks and into the sustain, with the delay line filled.
    Sorties s(44);
    const int64_t B = CQuorTestAccess::Bloc(*q);
    const int64_t prechauffe = static_cast<int64_t>(0.5f * fs) / B;
    for (int64_t b = 0; b < prechauffe; ++b)
        Bloc(*q, s);
    if (Sonnantes(*q) != voix)
    {
        state.SkipWithError("the wanted number of slots is not sounding");
        return;
    }

    using Horloge = std::chrono::steady_clock;
    std::vector<double> durees;
    durees.reserve(1 << 20);
    for (auto _ : state)
    {
        const auto t0 = Horloge::now();
        Bloc(*q, s);
        const auto t1 = Horloge::now();
        if (durees.size() < durees.capacity())
            durees.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    if (Sonnantes(*q) != voix)
        state.SkipWithError("slots fell silent during the run");

    std::sort(durees.begin(), durees.end());
    const double echeance = 1e6 * static_cast<double>(B) / static_cast<double>(fs); // us
    const double pire = durees.empty() ? 0.0 : durees.back();
    const double p999 = durees.empty() ? 0.0 : durees[durees.size() * 999 / 1000];
    const double rendu =
        static_cast<double>(state.iterations()) * static_cast<double>(B) / static_cast<double>(fs);
    state.counters["rtf"] = benchmark::Counter(rendu, benchmark::Counter::kIsRate);
    state.counters["worst_block_us"] = pire;
    state.counters["p999_block_us"] = p999;
    state.counters["worst_of_deadline"] = pire / echeance;
    state.SetLabel(std::to_string(voix) + " slots, " + std::to_string(state.range(1)) + " Hz");
}
} // namespace

BENCHMARK(MoteurComplet)
    ->ArgNames({"slots", "fs"})
    ->ArgsProduct({{1, 8, 32}, {44100, 96000}})
    ->Unit(benchmark::kMicrosecond);
