// The entry points as a host meets them: what the module exports, the order of the first host
// calls, refusal by an old host, both entry names, and the test host's own helpers.
#include "VstTestHost.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
// Loads the test plugin through VstTestHost and checks both directions: what the plugin asks and
// returns, and what the host answers. Tests that need special answers set host.config(), then call
// load(), during which the plugin already calls back, and afterwards read the recorded calls or
// drive the instance. The query codes below travel through vendorSpecific(), with which the plugin
// reports what it learned from its host. Hosts are built afresh for each test or loop pass, so no
// settings or call records carry over.
const char* const kPlugin = QUORX_VST_TEST_PLUGIN;
constexpr VstInt32 kFlagsQuery = CCONST('f', 'l', 'g', 's');
constexpr VstInt32 kTempoQuery = CCONST('t', 'm', 'p', 'o');
constexpr VstInt32 kPositionQuery = CCONST('s', 'p', 'o', 's');

TEST(VstEntry, ModuleExportsOnlyTheTwoEntryPoints)
{
    // Vector equality also checks order and length, so one extra exported symbol fails the test.
    // Uppercase V sorts before lowercase m in byte order.
    const std::vector<std::string> expected = {"VSTPluginMain", "main_macho"};
    EXPECT_EQ(VstTestHost::exportedSymbols(kPlugin), expected);
}

TEST(VstEntry, VersionIsAskedFirstAndTheVendorStringRightAfter)
{
    VstTestHost host;
    std::string error;
    ASSERT_TRUE(host.load(kPlugin, &error)) << error;
    EXPECT_EQ(host.entryUsed(), "VSTPluginMain");
    const auto calls = host.calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].opcode, audioMasterVersion);
    EXPECT_EQ(calls[1].opcode, audioMasterGetVendorString);
    // The plugin hands over a buffer holding a single space, and the host's answer replaces it.
    EXPECT_EQ(calls[1].textBefore, " ");
    EXPECT_EQ(calls[1].text, "QuorxTestHost");
    EXPECT_EQ(calls.size(), 2u) << "no further host call while the instance is made";
}

TEST(VstEntry, HostWithoutAVersionGetsNoInstance)
{
    VstTestHost host;
    // Must be set before load(), because the version is asked while the instance is being made.
    host.config().version = 0;
    std::string error;
    EXPECT_FALSE(host.load(kPlugin, &error));
    EXPECT_FALSE(host.isLoaded());
    EXPECT_NE(error.find("no effect"), std::string::npos) << error;
    ASSERT_EQ(host.calls().size(), 1u);
    EXPECT_EQ(host.calls()[0].opcode, audioMasterVersion);
}

struct EntryCase
{
    const char* entry;
    std::optional<std::string> vendor;
    VstIntPtr expectedFlags; // 1 standalone, 2 audio unit
};

TEST(VstEntry, BothEntryNamesGiveAWorkingInstanceThatKnowsItsHost)
{
    // The flags follow the vendor string, not the entry name: main_macho appears with both 2 and
    // 0. A host that gives no vendor answer still gets a working instance, with flags 0.
    const EntryCase cases[] = {
        {"VSTPluginMain", std::string("VelorinStandalone"), 1},
        {"main_macho", std::string("VelorinAudioUnit"), 2},
        {"main_macho", std::string("Ardour"), 0},
        {"VSTPluginMain", std::nullopt, 0},
    };
    for (const EntryCase& c : cases)
    {
        VstTestHost host;
        host.config().vendor = c.vendor;
        std::string error;
        ASSERT_TRUE(host.load(kPlugin, &error, c.entry)) << error;
        EXPECT_EQ(host.entryUsed(), c.entry);
        EXPECT_EQ(host.vendorSpecific(kFlagsQuery, 0, nullptr, 0.0f), c.expectedFlags) << c.entry;
        EXPECT_EQ(host.effect()->uniqueID, CCONST('Q', 't', 's', 't'));
    }
}

TEST(VstEntry, MissingModuleOrEntryIsReportedNotFatal)
{
    VstTestHost host;
    std::string error;
    EXPECT_FALSE(host.load("/nonexistent/QuorxNothing.so", &error));
    EXPECT_NE(error.find("dlopen"), std::string::npos);
    // Here the module itself opens but the symbol lookup fails, so load() must also let go of the
    // module; the null handle below checks that.
    EXPECT_FALSE(host.load(kPlugin, &error, "noSuchEntry"));
    EXPECT_NE(error.find("no entry point"), std::string::npos);
    EXPECT_EQ(host.moduleHandle(), nullptr);
}

TEST(VstEntry, InstanceRendersReceivesMidiAndKeepsItsChunkAcrossReloads)
{
    // Lives outside the loop: round 0 sets the parameter and saves the chunk, and round 1 gets 0.5
    // back from that chunk alone, in a new host.
    std::vector<std::uint8_t> saved;
    for (int round = 0; round < 2; ++round)
    {
        VstTestHost host;
        std::string error;
        ASSERT_TRUE(host.load(kPlugin, &error)) << error;
        host.open();
        host.setSampleRate(48000.0f);
        host.setBlockSize(64);
        host.resume();
        EXPECT_TRUE(host.wantsMidi());
        if (round == 0)
            host.setParameter(0, 0.5f);
        else
            EXPECT_EQ(host.setChunk(saved), 1);
        EXPECT_FLOAT_EQ(host.getParameter(0), 0.5f);

        // More events than the block's declared two; the last one holds the note. Blocks of odd
        // sizes, in both render modes.
        host.sendMidi({VstTestHost::noteOn(0, 0, 60, 100), VstTestHost::noteOff(1, 0, 60),
                       VstTestHost::controller(2, 0, 7, 100), VstTestHost::noteOn(3, 0, 62, 90)});
        // The RMS check needs the level over the whole block: a 0.5 signal starting at frame 3 of
        // 37 would give about 0.479.
        host.processReplacing(37);
        EXPECT_EQ(host.lastFrames(), 37);
        EXPECT_NEAR(host.outputRms(0), 0.5, 1e-6);
        EXPECT_NEAR(host.outputRms(1), 0.5, 1e-6);
        // process() adds to what the buffer holds, so 0.25 + 0.5 gives 0.75, where replacing would
        // give 0.5. The 4097 frames also go far beyond the 64 announced, and index 4096 is the
        // last of them.
        host.accumulateBase = 0.25f;
        host.process(4097);
        EXPECT_FLOAT_EQ(host.output(1)[4096], 0.75f);
        host.sendMidi({VstTestHost::noteOff(3, 0, 60)});
        host.processReplacing(1);
        EXPECT_FLOAT_EQ(host.outputPeak(0), 0.0f);
        EXPECT_TRUE(host.outputsFinite());

        auto name = host.getString(effGetEffectName, 0, 256);
        EXPECT_EQ(name.text, "QuorxTestPlugin");
        EXPECT_TRUE(name.terminated);
        // The 256 bytes offered exceed the name limit, so a write past the limit shows up in the
        // count.
        EXPECT_LE(name.bytesTouched, static_cast<std::size_t>(kVstMaxEffectNameLen));
        EXPECT_EQ(host.canDo("receiveVstMidiEvent"), 1);
        EXPECT_EQ(host.canDo("sendVstMidiEvent"), -1);

        // The chunk has to be fetched while the instance is still open; close() ends the instance,
        // and the module is unloaded after it.
        saved = host.getChunk();
        EXPECT_EQ(saved.size(), 8u);
        host.close();
        EXPECT_FALSE(host.isLoaded());
        host.unload();
    }
}

TEST(VstTestHostAnswers, TimeInfoFollowsTheConfigurationAndTheRenderPosition)
{
    VstTestHost host;
    std::string error;
    ASSERT_TRUE(host.load(kPlugin, &error)) << error;
    host.setSampleRate(48000.0f);
    host.config().tempo = 90.0;
    host.processReplacing(480);
    host.processReplacing(20);
    // The plugin reports tempo times 1000, so 90.0 comes back as 90000. The position is the sum of
    // the rendered blocks, 480 + 20 = 500.
    EXPECT_EQ(host.vendorSpecific(kTempoQuery, kVstTempoValid, nullptr, 0.0f), 90000);
    EXPECT_EQ(host.vendorSpecific(kPositionQuery, 0, nullptr, 0.0f), 500);
    const auto asked = host.callsOf(audioMasterGetTime);
    // One request per query, so rendering the two blocks asked for no time info.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].value, kVstTempoValid);
    EXPECT_EQ(host.callCount(audioMasterGetTime), 2u);

    VstTimeInfo fixed{};
    fixed.tempo = 0.0; // a host stopped at tempo 0
    fixed.samplePos = 12345.0;
    fixed.flags = kVstTempoValid;
    // A fixed time info takes the place of the computed one, so the position jumps from 500 to
    // 12345. A valid tempo of 0 must come back as 0, distinct from the -1 for missing time info.
    host.config().timeInfo = fixed;
    EXPECT_EQ(host.vendorSpecific(kTempoQuery, kVstTempoValid, nullptr, 0.0f), 0);
    EXPECT_EQ(host.vendorSpecific(kPositionQuery, 0, nullptr, 0.0f), 12345);

    // This setting wins over the fixed time info, which is still configured.
    host.config().timeInfoAvailable = false;
    EXPECT_EQ(host.vendorSpecific(kTempoQuery, kVstTempoValid, nullptr, 0.0f), -1);
}

TEST(VstTestHostAnswers, HookReplacesTheBuiltInAnswer)
{
    VstTestHost host;
    // An engaged 0 is a final answer, while nullopt falls through to the built-in one. That keeps
    // the version request answered, without which load() would fail.
    host.config().hook = [](VstInt32 opcode, VstInt32, VstIntPtr, void*, float) -> std::optional<VstIntPtr>
    {
        if (opcode == audioMasterGetTime)
            return 0; // this host has no transport
        return std::nullopt;
    };
    std::string error;
    ASSERT_TRUE(host.load(kPlugin, &error)) << error;
    EXPECT_EQ(host.vendorSpecific(kTempoQuery, kVstTempoValid, nullptr, 0.0f), -1);
    // Calls answered by the hook are still recorded, along with the hook's answer.
    EXPECT_EQ(host.callsOf(audioMasterGetTime).at(0).answer, 0);
}

} // namespace
