// The Audio Unit bridge's cost per block: a render through the unit's entry (dispatch, buffer
// set-up, clearing, due-MIDI delivery, the plug-in's process) against the plug-in's own process
// called directly on the same bundle, for blocks of 64 to 4096 frames. The difference is the
// bridge's overhead; the render path allocates nothing and takes no lock.
#include "AUHostDriver.h"
#include "TestDataRoot.h"
#include "VstTestHost.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace
{
void environment()
{
    quorxtest::TestDataRoot::path(); // a private data root
    ::setenv("QUORX_VST_DIR", QUORX_BUNDLE_DIR, 1);
}

void ThroughTheBridge(benchmark::State& state)
{
    environment();
    const auto frames = static_cast<UInt32>(state.range(0));
    AUHostDriver driver;
    std::string error;
    if (!driver.load(QUORX_AU_PATH, &error) || !driver.open())
    {
        state.SkipWithError(error.c_str());
        return;
    }
    driver.setMaxFrames(4096);
    if (driver.initialize() != noErr)
    {
        state.SkipWithError("the unit did not initialise");
        return;
    }
    driver.prepareBuffers(4096);
    driver.midi(0x90, 69, 100, 0);
    for (auto _ : state)
    {
        driver.render(frames);
        benchmark::DoNotOptimize(driver.output(0).data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * frames);
    driver.unload();
}

void DirectProcess(benchmark::State& state)
{
    environment();
    const auto frames = static_cast<VstInt32>(state.range(0));
    VstTestHost host;
    std::string error;
    if (!host.load(std::string(QUORX_BUNDLE_DIR) + "/QUORX2.vst/QUORX2.so", &error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    host.setSampleRate(44100.0f);
    host.prepareBuffers(4096);
    host.sendMidi({VstTestHost::noteOn(0, 0, 69, 100)});
    for (auto _ : state)
    {
        host.process(frames);
        benchmark::DoNotOptimize(host.output(0));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * frames);
    host.unload();
}
} // namespace

BENCHMARK(DirectProcess)->RangeMultiplier(2)->Range(64, 4096);
BENCHMARK(ThroughTheBridge)->RangeMultiplier(2)->Range(64, 4096);
