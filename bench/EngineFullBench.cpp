// Whole-engine cost: 1, 8 and 32 sounding slots with the heaviest patch (both lines through every
// stage, LFOs, matrix, ring bus, chorus, delay and the expression stage), at 44.1 and 96 kHz, and
// a control of fixed arithmetic timed the same way.
// Counters: real-time factor (rendered seconds per CPU second) and the worst block time against
// the block's deadline, both in wall time and in the thread's own CPU time. The CPU time leaves out
// what the scheduler gave other tasks; on a virtual machine it still holds what the host takes,
// which the control shows.
#include "MoteurComplet.h"
#include "QuorTestAccess.h"
#include "Vecteur.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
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

double CpuFilUs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e6 * static_cast<double>(t.tv_sec) + 1e-3 * static_cast<double>(t.tv_nsec);
}

// Times every call of `bloc` in wall and thread CPU time and sets the counters for blocks of B
// samples at fs.
template <class F> void MesureBlocs(benchmark::State& state, int64_t B, double fs, F bloc)
{
    using Horloge = std::chrono::steady_clock;
    std::vector<double> durees, cpu;
    durees.reserve(1 << 20);
    cpu.reserve(1 << 20);
    for (auto _ : state)
    {
        const double c0 = CpuFilUs();
        const auto t0 = Horloge::now();
        bloc();
        const auto t1 = Horloge::now();
        const double c1 = CpuFilUs();
        if (durees.size() < durees.capacity())
        {
            durees.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            cpu.push_back(c1 - c0);
        }
    }
    std::sort(durees.begin(), durees.end());
    std::sort(cpu.begin(), cpu.end());
    const double echeance = 1e6 * static_cast<double>(B) / fs; // us
    const double pire = durees.empty() ? 0.0 : durees.back();
    const double p999 = durees.empty() ? 0.0 : durees[durees.size() * 999 / 1000];
    const double pireCpu = cpu.empty() ? 0.0 : cpu.back();
    const double rendu = static_cast<double>(state.iterations()) * static_cast<double>(B) / fs;
    state.counters["rtf"] = benchmark::Counter(rendu, benchmark::Counter::kIsRate);
    state.counters["worst_block_us"] = pire;
    state.counters["p999_block_us"] = p999;
    state.counters["worst_of_deadline"] = pire / echeance;
    state.counters["worst_cpu_block_us"] = pireCpu;
    state.counters["worst_cpu_of_deadline"] = pireCpu / echeance;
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
    MesureBlocs(state, B, static_cast<double>(fs), [&] { Bloc(*q, s); });
    if (Sonnantes(*q) != voix)
        state.SkipWithError("slots fell silent during the run");
    state.SetLabel(std::to_string(voix) + " slots, " + std::to_string(state.range(1)) + " Hz");
}

// The same with the eight-lane code only, as on a processor without AVX-512.
void MoteurCompletAvx2(benchmark::State& state)
{
    const int avant = LargeurVecteursImposee();
    LargeurVecteursImposee() = 8;
    MoteurComplet(state);
    LargeurVecteursImposee() = avant;
}

// The machine's own spread: the same fixed chain of arithmetic every "block" (no memory traffic,
// no data-dependent branch), timed as the engine's blocks are. Its worst block against its median
// is what the machine adds to any block of that length, whatever the engine does.
void GigueMachine(benchmark::State& state)
{
    const int64_t pas = state.range(0);
    double x = 1.0001;
    MesureBlocs(state, 44, 44100.0,
                [&]
                {
                    double a = x;
                    for (int64_t k = 0; k < pas; ++k)
                        a = a * 1.0000001 + 1e-9;
                    benchmark::DoNotOptimize(a);
                });
    state.SetLabel(std::to_string(pas) + " dependent steps a block");
}
} // namespace

BENCHMARK(MoteurComplet)
    ->ArgNames({"slots", "fs"})
    ->ArgsProduct({{1, 8, 32}, {44100, 96000}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(MoteurCompletAvx2)
    ->ArgNames({"slots", "fs"})
    ->ArgsProduct({{8, 32}, {44100}})
    ->Unit(benchmark::kMicrosecond);
// About 25 and 100 us a block on a 4 GHz core.
BENCHMARK(GigueMachine)->ArgName("steps")->Arg(12000)->Arg(48000)->Unit(benchmark::kMicrosecond);
