// Map building and morphing: the placement step (classical MDS over 914-long feature vectors)
// at 10 to 2000 presets with the peak of memory it allocates, the distance matrix with and
// without leaving out the components every preset shares, and one morph drag event.
#include "CMorpherComponent.h"
#include "CPresetCache.h"
#include "CScalerEngine.h"
#include "FakeSoundMapSupport.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <random>

// --- Heap accounting: every malloc of this program and of the engine's code (Eigen's matrices
// included) goes through these wrappers (linked with --wrap), operator new through malloc.
namespace
{
std::atomic<long long> gInUse{0};
std::atomic<long long> gPeak{0};

void counted(void* p)
{
    if (p == nullptr)
        return;
    const long long now = gInUse += (long long)malloc_usable_size(p);
    long long peak = gPeak.load();
    while (now > peak && !gPeak.compare_exchange_weak(peak, now))
    {
    }
}
void uncounted(void* p)
{
    if (p != nullptr)
        gInUse -= (long long)malloc_usable_size(p);
}
} // namespace

extern "C"
{
    void* __real_malloc(size_t);
    void __real_free(void*);
    void* __real_calloc(size_t, size_t);
    void* __real_realloc(void*, size_t);
    int __real_posix_memalign(void**, size_t, size_t);

    void* __wrap_malloc(size_t size)
    {
        void* p = __real_malloc(size);
        counted(p);
        return p;
    }
    void __wrap_free(void* p)
    {
        uncounted(p);
        __real_free(p);
    }
    void* __wrap_calloc(size_t n, size_t size)
    {
        void* p = __real_calloc(n, size);
        counted(p);
        return p;
    }
    void* __wrap_realloc(void* old, size_t size)
    {
        uncounted(old);
        void* p = __real_realloc(old, size);
        counted(p != nullptr ? p : (size == 0 ? nullptr : old));
        return p;
    }
    int __wrap_posix_memalign(void** out, size_t alignment, size_t size)
    {
        const int rc = __real_posix_memalign(out, alignment, size);
        if (rc == 0)
            counted(*out);
        return rc;
    }
}

void* operator new(size_t size)
{
    if (void* p = __wrap_malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    __wrap_free(p);
}
void operator delete(void* p, size_t) noexcept
{
    __wrap_free(p);
}

namespace
{
using soundmap_test::FakeSoundMapSupport;

// Feature vectors as a rebuild makes them: the instrument's weights over random records.
const CPresetCache::FeatureList& library(int n)
{
    static std::map<int, CPresetCache::FeatureList> made;
    auto& features = made[n];
    if (features.empty())
    {
        FakeSoundMapSupport support;
        std::mt19937 random(29);
        std::uniform_real_distribution<float> value(0.0f, 1.0f);
        for (int k = 0; k < n; ++k)
        {
            ParamProgramme record = FakeSoundMapSupport::recordWith({});
            for (int id = support.getNextParameterID(-1); id >= 0; id = support.getNextParameterID(id))
                support.setParameterValue(id, &record, value(random));
            std::vector<float> vector;
            CPresetCache::appendFeatureVector(&support, record, k % 12, vector);
            features.push_back(std::move(vector));
        }
    }
    return features;
}

void BM_MDSPlacement(benchmark::State& state)
{
    const auto& features = library((int)state.range(0));
    long long peak = 0;
    for (auto _ : state)
    {
        const long long before = gInUse.load();
        gPeak = before;
        std::vector<MapPoint> points;
        CMDSScalerEngine().scale(points, features);
        benchmark::DoNotOptimize(points.data());
        peak = std::max(peak, gPeak.load() - before);
    }
    state.counters["presets"] = (double)state.range(0);
    state.counters["peak_MiB"] = (double)peak / (1024.0 * 1024.0);
}
BENCHMARK(BM_MDSPlacement)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The distance matrix alone: packed (only the components some preset differs in) against the
// plain loop over all 914, which gives the same sums.
void BM_DistancesPacked(benchmark::State& state)
{
    const auto& features = library((int)state.range(0));
    const auto n = (Eigen::Index)features.size();
    ScalerMatrix D(n, n);
    for (auto _ : state)
    {
        CBasicScalerEngine().computeDistances(D, features);
        benchmark::DoNotOptimize(D.data());
    }
}
BENCHMARK(BM_DistancesPacked)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_DistancesPlainLoop(benchmark::State& state)
{
    const auto& features = library((int)state.range(0));
    const auto n = (Eigen::Index)features.size();
    ScalerMatrix D(n, n);
    for (auto _ : state)
    {
        for (Eigen::Index k = 0; k < n; ++k)
            for (Eigen::Index m = k + 1; m < n; ++m)
            {
                float sum = 0.0f;
                const auto& a = features[(size_t)k];
                const auto& b = features[(size_t)m];
                for (size_t c = 0; c < a.size(); ++c)
                {
                    const float d = a[c] - b[c];
                    sum += d * d;
                }
                D(k, m) = D(m, k) = std::sqrt(sum);
            }
        benchmark::DoNotOptimize(D.data());
    }
}
BENCHMARK(BM_DistancesPlainLoop)->Arg(1000)->Unit(benchmark::kMillisecond);

// One drag event on the compass pad with four snapshots: the blend of the 902 walked ids over
// four records and the 549 automatable ones sent to the instrument.
void BM_MorphDrag(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    FakeSoundMapSupport support;
    CPresetCacheEntry entries[4];
    {
        CMorpherComponent pad(&support);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> value(0.0f, 1.0f);
        for (int slot = 0; slot < 4; ++slot)
        {
            entries[slot].id = 1001001 + slot;
            for (int id = support.getNextParameterID(-1); id >= 0; id = support.getNextParameterID(id))
                support.setParameterValue(id, &support.current, value(random));
            pad.updatePreset(&entries[slot], slot);
        }
        pad.morphPress({200, 200});
        float x = 200;
        for (auto _ : state)
        {
            support.liveSets.clear();
            x = x < 400 ? x + 1 : 100;
            pad.morphDrag({x, 300 - x / 2});
            benchmark::DoNotOptimize(support.liveSets.data());
        }
        pad.morphRelease();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MorphDrag)->Unit(benchmark::kMicrosecond);
} // namespace
