// Both plug-in shared objects driven through their exported entry exactly as a VST host does.
#include "TestDataRoot.h"
#include "VstTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Without a note the engine only settles: nothing above -40 dBFS.
constexpr float kSilence = 0.01f;

// One row per shared object. Each test below runs once for every row, so `outputs` and `uniqueId`
// are the values the loaded effect must report for that build.
struct Build
{
    const char* name;
    const char* path;
    VstInt32 outputs;
    VstInt32 uniqueId;
};

// Packs the first character into the top byte, so 'Q','R','V','2' gives 0x51525632, the order in
// which a VST id is written.
constexpr VstInt32 fourCC(char a, char b, char c, char d)
{
    return (VstInt32(a) << 24) | (VstInt32(b) << 16) | (VstInt32(c) << 8) | VstInt32(d);
}

// googletest finds this overload through the argument's type and prints the build's name in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const Build& build, std::ostream* out)
{
    *out << build.name;
}

const Build kBuilds[] = {
    {"stereo", QUORX_VST_PATH, 2, fourCC('Q', 'R', 'V', '2')},
    {"multi", QUORX_VST_MULTI_PATH, 10, fourCC('Q', 'R', 'M', '2')},
};

class PluginModuleTest : public ::testing::TestWithParam<Build>
{
  protected:
    // configure: changes to the host's answers before the plug-in is loaded.
    template <class Configure = void (*)(VstTestHost::Config&)>
    std::unique_ptr<VstTestHost> loadInstance(Configure configure = [](VstTestHost::Config&) {})
    {
        // The configuration has to be in place before load(), because the plug-in's entry already
        // queries the host while it is being called.
        auto host = std::make_unique<VstTestHost>();
        configure(host->config());
        std::string error;
        // A fatal ASSERT needs a function returning void, so a failed load is only recorded here
        // and the host is returned all the same.
        EXPECT_TRUE(host->load(GetParam().path, &error)) << error;
        return host;
    }
};

// The host answers the version query with 0. The load must then fail and leave no effect behind.
TEST_P(PluginModuleTest, HostVersionZeroGivesNoInstance)
{
    VstTestHost host;
    host.config().version = 0;
    std::string error;
    EXPECT_FALSE(host.load(GetParam().path, &error));
    EXPECT_EQ(host.effect(), nullptr);
}

TEST_P(PluginModuleTest, Identity)
{
    auto host = loadInstance();
    const AEffect* e = host->effect();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->numParams, 549);
    EXPECT_EQ(e->numInputs, 0);
    EXPECT_EQ(e->numOutputs, GetParam().outputs);
    // Compared as a whole, so an extra flag fails the test just as a missing one does.
    EXPECT_EQ(e->flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth);
    EXPECT_EQ(e->uniqueID, GetParam().uniqueId);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_NE(e->process, nullptr);

    // The entry asks the host's version, and the vendor string comes right after it.
    const auto calls = host->calls();
    // Fatal, because the next two lines index the first two recorded calls.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].opcode, audioMasterVersion);
    EXPECT_EQ(calls[1].opcode, audioMasterGetVendorString);
}

TEST_P(PluginModuleTest, OnlyTheEntryPointsAreExported)
{
    std::vector<std::string> symbols = VstTestHost::exportedSymbols(GetParam().path);
    // Sorting makes the comparison independent of the symbol table's order. The equality then
    // fails on any additional symbol as well as on a missing one.
    std::sort(symbols.begin(), symbols.end());
    EXPECT_EQ(symbols, (std::vector<std::string>{"VSTPluginMain", "main_macho"}));
}

TEST_P(PluginModuleTest, BothEntryPointsGiveAnInstance)
{
    for (const char* entry : {"VSTPluginMain", "main_macho"})
    {
        VstTestHost host;
        std::string error;
        EXPECT_TRUE(host.load(GetParam().path, &error, entry)) << entry << ": " << error;
        // Confirms that the instance came through the requested name and not through the other
        // entry.
        EXPECT_EQ(host.entryUsed(), entry);
    }
}

TEST_P(PluginModuleTest, HostWithoutVendorStringLoadsAndPlays)
{
    auto host = loadInstance(
        [](VstTestHost::Config& config)
        {
            // An empty optional stands for a host that supplies no vendor string.
            config.vendor.reset();
            config.timeInfoAvailable = false;
        });
    host->setSampleRate(44100.0f);
    host->setBlockSize(256);
    host->resume();
    host->sendMidi({VstTestHost::noteOn(0, 0, 60, 100)});
    host->processReplacing(256);
    EXPECT_TRUE(host->outputsFinite());
    EXPECT_EQ(host->dispatcher(effEditMouse, 10, 20, nullptr, 1.0f), 0);
}

TEST_P(PluginModuleTest, RendersAnyBlockSizeAtAnyRate)
{
    auto host = loadInstance();
    // Sized once for the largest entry of `sizes`, before any rendering.
    host->prepareBuffers(8192);
    const int sizes[] = {1, 7, 43, 44, 45, 64, 512, 1000, 4096, 8192};
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f})
    {
        // The rate changes only between suspend() and resume(); the block size below changes while
        // the effect is running.
        host->suspend();
        host->setSampleRate(rate);
        host->resume();
        for (int frames : sizes)
        {
            host->setBlockSize(frames);
            // Stale content in the buffers: a sample that the replacing render left alone or added
            // onto would peak near 0.75, far above kSilence.
            host->replacingPrefill = 0.75f;
            host->processReplacing(frames);
            ASSERT_TRUE(host->outputsFinite()) << rate << " Hz, " << frames;
            for (int c = 0; c < GetParam().outputs; ++c)
                EXPECT_LT(host->outputPeak(c), kSilence)
                    << rate << " Hz, " << frames << " frames, output " << c;
            // The engine is silent, so adding onto 0.25 keeps the peak within 0.01 of 0.25, while
            // overwriting the buffer would bring it close to 0.
            host->accumulateBase = 0.25f;
            host->process(frames);
            for (int c = 0; c < GetParam().outputs; ++c)
                EXPECT_NEAR(host->outputPeak(c), 0.25f, kSilence)
                    << "the accumulating render adds onto the buffer";
        }
    }
}

TEST_P(PluginModuleTest, EditorOpcodes)
{
    auto host = loadInstance();
    const std::optional<ERect> rect = host->editGetRect();
    ASSERT_TRUE(rect.has_value());
    EXPECT_GT(rect->right - rect->left, 100);
    EXPECT_GT(rect->bottom - rect->top, 100);
    host->editIdle();
}

TEST_P(PluginModuleTest, TwoInstancesInOneProcess)
{
    // Both closing orders are run, so the survivor is once the younger instance and once the
    // older.
    for (bool firstClosesFirst : {true, false})
    {
        auto a = loadInstance();
        auto b = loadInstance();
        ASSERT_TRUE(a->isLoaded() && b->isLoaded());
        EXPECT_NE(a->effect(), b->effect());
        EXPECT_EQ(a->moduleHandle(), b->moduleHandle()) << "one module, two instances";
        for (VstTestHost* h : {a.get(), b.get()})
        {
            h->setSampleRate(48000.0f);
            h->resume();
            h->processReplacing(128);
            EXPECT_TRUE(h->outputsFinite());
        }
        if (firstClosesFirst)
            a.reset();
        else
            b.reset();
        VstTestHost* survivor = firstClosesFirst ? b.get() : a.get();
        // Note on at frame 0 and note off at frame 10 both fall inside the 128 frames rendered
        // next.
        survivor->sendMidi({VstTestHost::noteOn(0, 0, 60, 100), VstTestHost::noteOff(10, 0, 60)});
        survivor->processReplacing(128);
        EXPECT_TRUE(survivor->outputsFinite()) << "the survivor keeps the shared objects";
    }
    // Everything was released with the last instance and the module unloaded: no thread or
    // object of it outlives the last instance.
    void* stillLoaded = dlopen(GetParam().path, RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD maps nothing: dlopen returns a handle only if the module is still resident. Both
    // instances of the last pass went out of scope with the loop body.
    EXPECT_EQ(stillLoaded, nullptr) << "the module stays mapped after its last instance closed";
    // A handle obtained this way adds a reference, which has to be given back.
    if (stillLoaded != nullptr)
        dlclose(stillLoaded);
    // A new instance builds everything again.
    auto again = loadInstance();
    again->resume();
    again->processReplacing(64);
    EXPECT_TRUE(again->outputsFinite());
}

TEST_P(PluginModuleTest, HostParameterSetsAreStoredAndNotReportedBack)
{
    auto host = loadInstance();
    // Drops the calls recorded during loading, so the count at the end covers only the two sets.
    host->clearCalls();
    host->setParameter(100, 0.25f);
    EXPECT_FLOAT_EQ(host->getParameter(100), 0.25f);
    host->setParameter(546, 0.75f);
    EXPECT_FLOAT_EQ(host->getParameter(546), 0.75f);
    EXPECT_EQ(host->callCount(audioMasterAutomate), 0u) << "the host's own sets are not reported back";
}

// The generator's name becomes the test's suffix, as in Builds/PluginModuleTest.Identity/stereo,
// so build names must be unique and limited to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Builds, PluginModuleTest, ::testing::ValuesIn(kBuilds),
                         [](const ::testing::TestParamInfo<Build>& info)
                         { return std::string(info.param.name); });
} // namespace
