// The sound map's preset cache on generated libraries of 10, 100 and 1000 presets: the background
// render (the fast form against the direct loop over every pixel and every preset, which must be
// at least 20 times slower at 1000 presets), and the cache build from a library on disk (presets
// a second, each one loaded through the instrument).
#include "CPresetCache.h"
#include "FakeHost.h"
#include "Quorx.h"
#include "TestDataRoot.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace
{
namespace fs = std::filesystem;

// Sub-bank names of the instrument map, so the presets spread over the categories.
const char* const kSubBanks[] = {"Leads", "Pads", "Basses", "Brass", "FM", "Organ", "SFX", "Guitars"};

// Entries at random places (fixed seed) over every instrument.
CPresetCache GeneratedCache(int presets)
{
    std::mt19937 random(2026);
    std::uniform_real_distribution<float> place(0.0f, 1023.0f);
    CPresetCache cache;
    for (int k = 0; k < presets; ++k)
    {
        CPresetCacheEntry e;
        e.id = 1001001 + k;
        e.instrument = k % CPresetCache::kNbInstruments;
        e.x = place(random);
        e.y = place(random);
        cache.getEntries().push_back(e);
    }
    return cache;
}

void BackgroundRender(benchmark::State& state, CPresetCache::Render render)
{
    const int presets = int(state.range(0));
    const CPresetCache cache = GeneratedCache(presets);
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.createBackground(render));
    state.SetItemsProcessed(state.iterations() * presets);
}

void BackgroundFast(benchmark::State& state)
{
    BackgroundRender(state, CPresetCache::Render::Fast);
}
void BackgroundDirect(benchmark::State& state)
{
    BackgroundRender(state, CPresetCache::Render::Direct);
}

// A data folder per size under the process's own temporary root: one bank of sub-banks of 50
// presets, each with its global lines and one patch file.
fs::path GeneratedLibrary(int presets)
{
    const fs::path root = quorxtest::TestDataRoot::path() / ("soundmap-" + std::to_string(presets));
    const fs::path save = root / "Preferences" / "Quorx2" / "save";
    if (fs::exists(save))
        return root;
    std::mt19937 random(presets);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    const auto write = [](const fs::path& file, const std::string& text)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    };
    write(save / "P0" / "NomPreset", "Generated");
    for (int k = 0; k < presets; ++k)
    {
        const int subBank = k / 50;
        const fs::path sub = save / "P0" / ("B" + std::to_string(subBank));
        char name[16];
        std::snprintf(name, sizeof name, "G%03d", k % 50);
        write(sub / "NomBanque",
              std::string(kSubBanks[subBank % 8]) + (subBank >= 8 ? std::to_string(subBank) : ""));
        const fs::path folder = sub / ("I" + std::to_string(k % 50));
        write(folder / "NomInstrument", name);
        write(folder / "Parametres", "NUM_PATCH_VOIE1 0\nVOLUME " + std::to_string(value(random)) + "\n");
        write(folder / "Patch1", "CUTOFF_LOW1 " + std::to_string(value(random)) + "\nRES_LOW1 " +
                                     std::to_string(value(random)) + "\nVOLUME_VCA1 " +
                                     std::to_string(value(random)) + "\n");
    }
    return root;
}

void CacheBuild(benchmark::State& state)
{
    const int presets = int(state.range(0));
    const fs::path root = GeneratedLibrary(presets);
    ::setenv("QUORX_DATA_ROOT", root.c_str(), 1);
    {
        Quorx instrument(&quorxtest::FakeHost::callback);
        for (auto _ : state)
        {
            CPresetCache cache;
            CPresetCache::FeatureList features;
            cache.buildCache(&instrument, features);
            if (cache.getNbEntries() != presets)
                state.SkipWithError("the walk did not see every generated preset");
            benchmark::DoNotOptimize(features.data());
        }
    }
    ::setenv("QUORX_DATA_ROOT", quorxtest::TestDataRoot::path().c_str(), 1);
    state.SetItemsProcessed(state.iterations() * presets);
}
} // namespace

BENCHMARK(BackgroundFast)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BackgroundDirect)->Arg(10)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CacheBuild)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
