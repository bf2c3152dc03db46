// A real third-party instrument (Debian's amsynth) loaded and played through our protocol
// headers and test host: proves the AEffect layout, the opcode numbers and the event records.
#include "VstTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace
{
// Plays one note on an installed amsynth plug-in and checks everything around it, from loading to
// unloading. The fixture first points the home and XDG folders at a temporary directory, and
// restores them afterwards. The test then follows a host's order: load, open, ask for texts and
// parameters, set rate and block size, resume, render, suspend, close and unload. Sound is judged
// by the RMS level of channel 0 before, during and after the note. The plug-in's path comes from a
// macro set by the build.
const char* const kAmsynth = QUORX_AMSYNTH_VST;
// The plug-in is told this block size, and render asks for exactly this many frames per call, so
// the two must stay equal.
constexpr VstInt32 kBlock = 512;
constexpr double kAudibleRms = 1e-3; // about -60 dBFS

// amsynth reads and writes its settings under the home folder: give it a temporary one.
class AmsynthFixture : public ::testing::Test
{
  protected:
    // GTEST_SKIP and a failed ASSERT both return from here at once, and googletest still runs
    // TearDown, which then finds nothing saved and no folder to remove.
    void SetUp() override
    {
        if (access(kAmsynth, R_OK) != 0)
            GTEST_SKIP() << "amsynth's VST plug-in is not installed at " << kAmsynth
                         << " (Debian package amsynth); skipping the real-plug-in check";
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/quorx-amsynth-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        {
            const char* old = std::getenv(name);
            // The old value is copied before setenv, which may invalidate the pointer from getenv.
            // An empty optional records that the variable was not set, which differs from being
            // set to empty text.
            saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            setenv(name, home.c_str(), 1);
        }
    }
    // Variables that did not exist before are removed again, not set to empty, so later tests in
    // the process see the original environment.
    void TearDown() override
    {
        for (const auto& [name, value] : saved)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        // The name is empty when SetUp skipped or could not create the folder.
        if (!home.empty())
            std::filesystem::remove_all(home);
    }

    // Renders seconds of audio in host blocks; answers the RMS of channel 0 over all of it.
    double render(VstTestHost& host, double seconds, bool& finite)
    {
        // Rounds up to whole blocks: 0.1 seconds is 4410 frames, or 8.6 blocks, so 9 are rendered.
        // The duration must be above zero, because the mean below divides by the block count.
        const int blocks = static_cast<int>(std::ceil(seconds * 44100.0 / kBlock));
        double sum = 0.0;
        finite = true;
        for (int b = 0; b < blocks; ++b)
        {
            host.processReplacing(kBlock);
            // Once false it stays false, so a single bad block is remembered to the end.
            finite = finite && host.outputsFinite();
            const double rms = host.outputRms(0);
            // Levels are averaged as squares, which is exact because the blocks are equally long.
            // Two blocks at 0.3 and 0.1 give the root of 0.05, about 0.224, not 0.2.
            sum += rms * rms;
        }
        return std::sqrt(sum / blocks);
    }

    std::string home;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// The terminator counts towards the bytes touched but not towards the text. With a limit of 24, 24
// bytes may be written but the text may have at most 23 characters.
void expectBoundedText(VstTestHost& host, VstInt32 opcode, std::size_t limit, const char* what)
{
    const VstTestHost::StringAnswer answer = host.getString(opcode, 0, 512);
    EXPECT_TRUE(answer.terminated) << what;
    EXPECT_LE(answer.bytesTouched, limit) << what;
    EXPECT_LT(answer.text.size(), limit) << what;
    EXPECT_FALSE(answer.text.empty()) << what;
}

TEST_F(AmsynthFixture, LoadsPlaysANoteAndClosesThroughOurAbi)
{
    VstTestHost host;
    std::string error;
    // Fatal on failure, because everything below uses the effect pointer.
    ASSERT_TRUE(host.load(kAmsynth, &error)) << error;
    AEffect* e = host.effect();
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_NE(e->flags & effFlagsIsSynth, 0);
    EXPECT_NE(e->flags & effFlagsCanReplacing, 0);
    EXPECT_GT(e->numParams, 0);
    EXPECT_NE(e->processReplacing, nullptr);
    // This runs before open, so it sees what the plug-in asked while loading. Opcode 5 is the one
    // number inside the range that is refused.
    for (const auto& call : host.calls())
        EXPECT_TRUE(call.opcode >= audioMasterAutomate &&
                    call.opcode <= audioMasterGetInputSpeakerArrangement && call.opcode != 5)
            << "unknown host opcode " << call.opcode;

    host.open();
    expectBoundedText(host, effGetEffectName, kVstMaxEffectNameLen, "effect name");
    expectBoundedText(host, effGetVendorString, kVstMaxVendorStrLen, "vendor");
    expectBoundedText(host, effGetProductString, kVstMaxProductStrLen, "product");
    EXPECT_EQ(host.canDo("receiveVstMidiEvent"), 1);
    EXPECT_EQ(host.dispatcher(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(host.dispatcher(effGetVstVersion), kVstVersion);

    // The parameter slots of the AEffect, and the program opcodes.
    const float first = host.getParameter(0);
    EXPECT_TRUE(std::isfinite(first));
    EXPECT_GE(first, 0.0f);
    EXPECT_LE(first, 1.0f);
    host.setParameter(0, 0.3f);
    EXPECT_NEAR(host.getParameter(0), 0.3f, 1e-4);
    // Program numbers start at 0, so selecting number 5 needs at least six programs.
    if (e->numPrograms > 5)
    {
        host.dispatcher(effSetProgram, 0, 5);
        EXPECT_EQ(host.dispatcher(effGetProgram), 5);
        expectBoundedText(host, effGetProgramName, kVstMaxProgNameLen, "program name");
    }
    if (e->flags & effFlagsProgramChunks)
    {
        EXPECT_FALSE(host.getChunk().empty()) << "a plug-in that keeps its state in chunks hands one over";
    }

    // Rate and block size are set while processing is still off, so the plug-in can prepare for
    // them before resume.
    host.setSampleRate(44100.0f);
    host.setBlockSize(kBlock);
    host.resume();

    bool finite = false;
    EXPECT_LT(render(host, 0.1, finite), kAudibleRms) << "silent before any note";
    EXPECT_TRUE(finite);

    host.sendMidi({VstTestHost::noteOn(0, 0, 60, 100)});
    const double held = render(host, 0.5, finite);
    EXPECT_GT(held, kAudibleRms) << "note 60 at velocity 100 should sound";
    EXPECT_TRUE(finite);

    host.sendMidi({VstTestHost::noteOff(0, 0, 60)});
    // The level of these three seconds is ignored: they only give the release and any effects time
    // to fade before the next measurement.
    render(host, 3.0, finite);
    EXPECT_TRUE(finite);
    const double after = render(host, 0.1, finite);
    // Compares with the held level instead of a fixed one, so a long quiet tail is accepted. A
    // note held at 0.05 must drop below 0.005.
    EXPECT_LT(after, held * 0.1) << "the note ends after its note-off";

    host.suspend();
    host.close();
    EXPECT_FALSE(host.isLoaded());
    // Closing ends the plug-in instance, while the shared library stays loaded until this call.
    host.unload();
    EXPECT_EQ(host.moduleHandle(), nullptr);
}
} // namespace
