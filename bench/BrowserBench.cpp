// The sound-map browser: opening it on a library of 100 and 1000 presets (cache file read, one
// shape per preset, the list filled, the first paint), a redraw of the visible map at zoom 1 and
// 5, and a zoom change, all headless.
#include "BrowserTestKit.h"
#include "CPresetBrowser.h"

#include <benchmark/benchmark.h>

#include <random>

using soundmap_test::MapLibrary;

namespace
{
struct Gui
{
    juce::ScopedJuceInitialiser_GUI init;
};

std::vector<soundmap_test::MapPreset> randomPresets(int n)
{
    static std::vector<std::string> names;
    names.resize((size_t)n);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(0.0f, 1000.0f);
    std::vector<soundmap_test::MapPreset> out;
    for (int i = 0; i < n; ++i)
    {
        names[(size_t)i] = "Preset" + std::to_string(i);
        out.push_back({names[(size_t)i].c_str(), i % 12, place(random), place(random)});
    }
    return out;
}

void BM_OpenBrowser(benchmark::State& state)
{
    static Gui* gui = new Gui; // kept to the end: JUCE's statics go first
    benchmark::DoNotOptimize(gui);
    MapLibrary library(randomPresets((int)state.range(0)));
    for (auto _ : state)
    {
        CPresetBrowser browser(&library.support);
        auto image = browser.createComponentSnapshot(browser.getLocalBounds(), false, 1.0f);
        benchmark::DoNotOptimize(image);
    }
    state.counters["presets"] = (double)state.range(0);
}
BENCHMARK(BM_OpenBrowser)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The visible 512 x 512 of the map in the middle of the plane, as the window repaints it.
void BM_MapRedraw(benchmark::State& state)
{
    static Gui* gui = new Gui; // kept to the end: JUCE's statics go first
    benchmark::DoNotOptimize(gui);
    MapLibrary library(randomPresets(1000));
    CPresetBrowser browser(&library.support);
    const double zoom = (double)state.range(0);
    browser.getZoomSlider().setValue(zoom, juce::sendNotificationSync);
    auto& viewport = browser.getViewport();
    viewport.setViewPosition((int)(512 * zoom) - 256, (int)(512 * zoom) - 256);
    for (auto _ : state)
    {
        auto image = viewport.createComponentSnapshot(viewport.getLocalBounds(), false, 1.0f);
        benchmark::DoNotOptimize(image);
    }
    state.counters["zoom"] = zoom;
}
BENCHMARK(BM_MapRedraw)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_ZoomChange(benchmark::State& state)
{
    static Gui* gui = new Gui; // kept to the end: JUCE's statics go first
    benchmark::DoNotOptimize(gui);
    MapLibrary library(randomPresets(1000));
    CPresetBrowser browser(&library.support);
    bool in = true;
    for (auto _ : state)
    {
        browser.actionListenerCallback(in ? "ZI" : "ZO");
        in = !in;
    }
}
BENCHMARK(BM_ZoomChange)->Unit(benchmark::kMicrosecond);
} // namespace
