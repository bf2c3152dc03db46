// JUCE's VST hosting, compiled against our protocol headers, loads and plays real modules: the
// third-party amsynth and our own test instrument built on AudioEffectX.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace
{
// Runs plugin modules through JUCE's VST format from scan to sound: each case's file is scanned,
// its description checked, an instance created from it, and a held note rendered and compared with
// a minimum level. Modules that can't be read are skipped. Settings are redirected to a temporary
// directory before any module loads.
struct HostedCase
{
    const char* what;
    const char* path;
    const char* name; // the effect name JUCE reads
    double minRms;    // of channel 0 while a note is held
};

// Returns the RMS of channel 0 over all blocks by averaging the squares of the block values, which
// works because the blocks are equally long: 0 and 0.4 give sqrt(0.16 / 2), about 0.283. blocks
// must be above zero.
double renderHeldNote(juce::AudioPluginInstance& plugin, int blocks)
{
    constexpr int kBlock = 512;
    juce::AudioBuffer<float> buffer(std::max(2, plugin.getTotalNumOutputChannels()), kBlock);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0);
    double sum = 0.0;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        plugin.processBlock(buffer, midi);
        // Without this the note-on would be sent again with every block.
        midi.clear();
        const double rms = buffer.getRMSLevel(0, 0, kBlock);
        sum += rms * rms;
    }
    return std::sqrt(sum / blocks);
}

TEST(VstJuceHosting, JuceFindsLoadsAndPlaysModulesThroughOurHeaders)
{
    const HostedCase cases[] = {
        {"third-party synth", QUORX_AMSYNTH_VST, "amsynth", 1e-3},
        {"our AudioEffectX", QUORX_VST_TEST_PLUGIN, "QuorxTestPlugin", 0.2},
    };
    // mkdtemp writes the final name into this array, so it must be writable; it then serves as the
    // path.
    char pattern[] = "/tmp/quorx-juce-host-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    setenv("HOME", pattern, 1); // amsynth keeps its settings there
    setenv("XDG_DATA_HOME", pattern, 1);
    setenv("XDG_CONFIG_HOME", pattern, 1);

    // Declared before the format and the plugins, so it is destroyed after them.
    juce::ScopedJuceInitialiser_GUI juceRunning;
    juce::VSTPluginFormat format;
    for (const HostedCase& c : cases)
    {
        if (access(c.path, R_OK) != 0)
        {
            std::cout << "skipping " << c.what << ": " << c.path << " is not installed\n";
            continue;
        }
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile(types, c.path);
        // Fatal on mismatch, since types[0] is dereferenced below.
        ASSERT_EQ(types.size(), 1) << c.what;
        EXPECT_TRUE(types[0]->isInstrument) << c.what;
        EXPECT_EQ(types[0]->descriptiveName.toStdString(), c.name) << c.what; // effGetEffectName
        EXPECT_EQ(types[0]->numOutputChannels, 2) << c.what;

        juce::String error;
        std::unique_ptr<juce::AudioPluginInstance> plugin =
            format.createInstanceFromDescription(*types[0], 44100.0, 512, error);
        ASSERT_NE(plugin, nullptr) << c.what << ": " << error;
        plugin->prepareToPlay(44100.0, 512);
        // 40 blocks of 512 frames are 20480 frames, about 0.46 s at 44100 Hz.
        EXPECT_GT(renderHeldNote(*plugin, 40), c.minRms) << c.what;
        plugin->releaseResources();
    }
    std::filesystem::remove_all(pattern);
}
} // namespace
