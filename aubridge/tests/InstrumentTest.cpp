// The VST loader and instrument wrapper against the recording plug-in: module sharing and its log
// line, creation errors and pin checks, forwarding, the MIDI ring's slots, due frames and overflow.
#include "FakeVstPlugin.h"
#include "VstInstrument.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The fixture opens this file itself to reach its exported state. It has to be the very file the
// wrapper loads from the bundle, because dlopen of an already loaded file yields the same module
// and therefore the same State.
const std::string kFakeSo = std::string(QUORX_FAKE_VST_DIR) + "/QUORX2.vst/QUORX2.so";

// Becomes JUCE's current logger for its own lifetime. The logger pointer is not owned by JUCE, so
// a local object in a test is enough, and the destructor must clear it before lines is destroyed.
class LogCapture : public juce::Logger
{
  public:
    LogCapture() { juce::Logger::setCurrentLogger(this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger(nullptr); }
    void logMessage(const juce::String& message) override { lines.push_back(message.toStdString()); }
    std::vector<std::string> lines;
};

// The smallest host that lets an instrument be created: it names itself and answers 0 to every
// other opcode. Tests of real host answers go through the unit instead.
VstIntPtr VSTCALLBACK host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    if (opcode == audioMasterGetVendorString && ptr != nullptr)
        std::strcpy(static_cast<char*>(ptr), "Test");
    return 0;
}

class Instrument : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // The handle is not closed in this fixture, so the module stays mapped and state stays
        // valid even after the last instrument has released its own reference.
        module = dlopen(kFakeSo.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        state = reinterpret_cast<fakevst::StateFunction>(dlsym(module, "quorxFakeState"))();
    }
    // Assigning a fresh State clears the recordings and restores the default answers. A test
    // therefore sets its answers after this point and before create, since the entry reads them.
    void SetUp() override
    {
        ::setenv("QUORX_VST_DIR", QUORX_FAKE_VST_DIR, 1);
        *state = fakevst::State{};
    }

    std::unique_ptr<VstInstrument> create(int& error, const char* name = "QUORX2.vst")
    {
        // The fixture's address goes in as the unit, which lets the first test find it again in
        // the effect's user field.
        return std::unique_ptr<VstInstrument>(VstInstrument::createInstrument(name, host, this, error));
    }

    std::vector<fakevst::Call> callsOf(VstInt32 opcode) const { return fakevst::callsOf(*state, opcode); }

    static inline void* module = nullptr;
    static inline fakevst::State* state = nullptr;
};

TEST_F(Instrument, OneModulePerBundleLoggedOnceAndSharedWhileItLives)
{
    LogCapture log;
    // Starts at a value that is not among the expected codes, so the later comparison with 0 also
    // shows that error was written.
    int error = -1;
    auto first = create(error);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(error, 0);
    auto second = create(error);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(error, 0);
    // Built through juce::File so that the expected text has the same full form as the logged
    // path, whatever form the build's definition has.
    const std::string path =
        juce::File(QUORX_FAKE_VST_DIR).getChildFile("QUORX2.vst").getFullPathName().toStdString();
    ASSERT_EQ(log.lines.size(), 1u) << "a second unit reuses the module silently";
    EXPECT_EQ(log.lines[0], "Attempting to load VST: " + path);
    EXPECT_EQ(state->entryCalls, 2);
    EXPECT_EQ(first->getEffect()->user, this) << "the unit is kept in the instance's user field";
    first.reset();
    second.reset();
    // Both earlier owners are gone here. The fixture's own handle still keeps the code mapped, so
    // the reload shows only as a second log line, not as a changed address.
    auto third = create(error);
    EXPECT_EQ(log.lines.size(), 2u) << "the last release unloaded the module; a new one is loaded";
}

TEST_F(Instrument, CreationErrorsAndTheWorkingFolderRestored)
{
    const juce::File before = juce::File::getCurrentWorkingDirectory();
    // The answers set and the results expected. Error 1 gives no wrapper at all; 2 and 3 give a
    // wrapper whose effect is null; 0 gives both. Outputs stand before inputs, so "false, 2, 3" is
    // a plug-in with two outputs and three inputs.
    const struct
    {
        const char* what;
        const char* name;
        bool noInstance;
        int outputs, inputs;
        int error;
        bool instrument, instance;
    } cases[] = {
        {"missing bundle", "NOPE.vst", false, 2, 0, 1, false, false},
        {"wrong extension", "QUORX2", false, 2, 0, 1, false, false},
        {"no instance from the entry", "QUORX2.vst", true, 2, 0, 2, true, false},
        {"ten outputs do not fit the two pointers", "QUORX2.vst", false, 10, 0, 3, true, false},
        {"three inputs do not fit", "QUORX2.vst", false, 2, 3, 3, true, false},
        {"no output", "QUORX2.vst", false, 0, 0, 3, true, false},
        {"mono", "QUORX2.vst", false, 1, 0, 0, true, true},
        {"stereo with stereo input", "QUORX2.vst", false, 2, 2, 0, true, true},
    };
    // Each wrapper is destroyed at the end of its round, so its closing calls land in the old
    // recording before the next round resets it.
    for (const auto& c : cases)
    {
        *state = fakevst::State{};
        state->noInstance = c.noInstance;
        state->numOutputs = c.outputs;
        state->numInputs = c.inputs;
        int error = -1;
        auto instrument = create(error, c.name);
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(instrument != nullptr, c.instrument) << c.what;
        if (instrument != nullptr)
        {
            EXPECT_EQ(instrument->getEffect() != nullptr, c.instance) << c.what;
        }
        // The wrapper is still alive here, so this one effClose comes from the creation that
        // refused the pins and not from the destructor.
        if (c.error == 3)
        {
            EXPECT_EQ(callsOf(effClose).size(), 1u) << c.what << ": the refused instance is freed";
        }
        EXPECT_EQ(juce::File::getCurrentWorkingDirectory(), before) << c.what;
    }
}

TEST_F(Instrument, WithoutAnInstanceEveryCallIsANoOp)
{
    state->noInstance = true;
    int error = -1;
    auto instrument = create(error);
    ASSERT_NE(instrument, nullptr);
    EXPECT_EQ(instrument->dispatch(effGetProgram), -1);
    EXPECT_EQ(instrument->getNumParameters(), 0);
    EXPECT_EQ(instrument->getParameter(3), 0.0f);
    // Odd starting values show that a failed size query, answered with 2, leaves the caller's
    // numbers alone.
    int width = 7, height = 9;
    EXPECT_EQ(instrument->getEditorSize(width, height), 2);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 9);
    // Both frames, 0 and 5, fall inside the block of 16 below. The process call must empty the
    // queue even though nobody can receive the events.
    instrument->queueMidiEvent(0x90, 0, 60, 100, 0);
    instrument->queueMidiEvent(0x80, 0, 60, 0, 5);
    float l[16] = {}, r[16] = {};
    instrument->process(nullptr, nullptr, l, r, 16);
    EXPECT_EQ(instrument->getPendingEvents(), 0) << "the queue is dropped";
}

TEST_F(Instrument, ForwardsAndClosesWithEditCloseThenCloseButNeverOpens)
{
    int error = -1;
    auto instrument = create(error);
    ASSERT_NE(instrument, nullptr);
    EXPECT_EQ(instrument->getNumParameters(), 549);
    EXPECT_FLOAT_EQ(instrument->getParameter(500), 0.5f);
    int width = 0, height = 0;
    // The rectangle is stored as top, left, bottom, right: {0, 0, 608, 1008} gives width 1008 - 0
    // and height 608 - 0.
    EXPECT_EQ(instrument->getEditorSize(width, height), 0);
    EXPECT_EQ(width, 1008);
    EXPECT_EQ(height, 608);
    EXPECT_EQ(instrument->dispatch(effGetVendorVersion), 4242);
    // numCalls is also the index of the next free slot, so calls[before] is the first call made by
    // the reset.
    const int before = state->numCalls;
    instrument.reset();
    ASSERT_EQ(state->numCalls, before + 2);
    EXPECT_EQ(state->calls[before].opcode, effEditClose);
    EXPECT_EQ(state->calls[before + 1].opcode, effClose);
    EXPECT_TRUE(callsOf(effOpen).empty());
}

TEST_F(Instrument, CloseSendsNothingToAnInstanceWithoutTheMagic)
{
    int error = -1;
    auto instrument = create(error);
    ASSERT_NE(instrument, nullptr);
    // Without the magic number the pointer cannot be taken for a live effect. close must then
    // forget it without dispatching, and the destructor later finds nothing left to close.
    instrument->getEffect()->magic = 0;
    const int before = state->numCalls;
    instrument->close();
    EXPECT_EQ(state->numCalls, before);
    EXPECT_EQ(instrument->getEffect(), nullptr);
}

TEST_F(Instrument, RingSlotsCarryTheMessageAndNothingElse)
{
    int error = -1;
    auto instrument = create(error);
    ASSERT_NE(instrument, nullptr);
    // Status and channel are joined into one byte, 0x90 | 3 = 0x93. It is read back as unsigned
    // below because a signed char would hold -109.
    instrument->queueMidiEvent(0x90, 3, 64, 99, 7);
    float l[32] = {}, r[32] = {};
    instrument->process(nullptr, nullptr, l, r, 32);
    ASSERT_EQ(state->numEvents, 1);
    const VstMidiEvent& e = state->events[0];
    EXPECT_EQ(e.type, kVstMidiType);
    EXPECT_EQ(e.byteSize, 32);
    EXPECT_EQ(e.deltaFrames, 7);
    EXPECT_EQ(e.flags, 0);
    EXPECT_EQ(e.noteLength, 0);
    EXPECT_EQ(e.noteOffset, 0);
    EXPECT_EQ(static_cast<unsigned char>(e.midiData[0]), 0x93);
    EXPECT_EQ(e.midiData[1], 64);
    EXPECT_EQ(e.midiData[2], 99);
    EXPECT_EQ(e.midiData[3], 0);
    EXPECT_EQ(e.detune, 0);
    EXPECT_EQ(e.noteOffVelocity, 0);
    EXPECT_EQ(state->processCalls, 1);
    EXPECT_EQ(state->processFrames, 32);
}

TEST_F(Instrument, DueEventsArriveAtTheirFrameAndNeverWithANegativeDelta)
{
    struct Event
    {
        int key, frame;
    };
    struct Arrival
    {
        int key, block, delta;
    };
    // A queued frame counts from the start of the next process call and loses one block length for
    // each block it waits: 600 in blocks of 512 arrives in block 1 at 600 - 512 = 88, and 200 in
    // blocks of 64 arrives in block 3 at 200 - 192 = 8. Events due in one block are sorted by
    // frame, with ties kept in queue order.
    const struct
    {
        const char* what;
        int blockSize;
        std::vector<Event> queued;
        int blocks;
        std::vector<Arrival> expected;
    } cases[] = {
        {"on at 10, off at 600, blocks of 512", 512, {{60, 10}, {61, 600}}, 2, {{60, 0, 10}, {61, 1, 88}}},
        {"queued out of order", 512, {{61, 600}, {60, 10}}, 2, {{60, 0, 10}, {61, 1, 88}}},
        {"a late one ahead of two due ones",
         64,
         {{62, 200}, {60, 3}, {61, 63}},
         4,
         {{60, 0, 3}, {61, 0, 63}, {62, 3, 8}}},
        {"three not due age once per block",
         100,
         {{60, 250}, {61, 260}, {62, 370}},
         4,
         {{60, 2, 50}, {61, 2, 60}, {62, 3, 70}}},
        {"same frame keeps queue order",
         128,
         {{60, 5}, {61, 5}, {62, 4}},
         1,
         {{62, 0, 4}, {60, 0, 5}, {61, 0, 5}}},
        {"frame equal to the block is next block's 0", 256, {{60, 256}}, 2, {{60, 1, 0}}},
    };
    for (const auto& c : cases)
    {
        *state = fakevst::State{};
        int error = -1;
        auto instrument = create(error);
        ASSERT_NE(instrument, nullptr);
        for (const auto& e : c.queued)
            instrument->queueMidiEvent(0x90, 0, e.key, 100, e.frame);
        std::vector<float> l(static_cast<size_t>(c.blockSize)), r(static_cast<size_t>(c.blockSize));
        for (int b = 0; b < c.blocks; ++b)
            instrument->process(nullptr, nullptr, l.data(), r.data(), c.blockSize);
        // This has to stop the test on a mismatch, since the loop below indexes the recorded
        // events by the expected count.
        ASSERT_EQ(state->numEvents, static_cast<int>(c.expected.size())) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_EQ(state->events[i].midiData[1], c.expected[i].key) << c.what << " #" << i;
            EXPECT_EQ(state->eventBlock[i], c.expected[i].block) << c.what << " #" << i;
            EXPECT_EQ(state->events[i].deltaFrames, c.expected[i].delta) << c.what << " #" << i;
        }
        EXPECT_EQ(instrument->getPendingEvents(), 0) << c.what;
    }
}

TEST_F(Instrument, AFullRingDropsTheNewestAndCountsIt)
{
    int error = -1;
    auto instrument = create(error);
    ASSERT_NE(instrument, nullptr);
    int accepted = 0;
    // Each event carries its own number in two data bytes, i % 128 and i / 128, so number 200 is
    // sent as 72 and 1. All have frame 0, which makes them due in the first block.
    for (int i = 0; i < 300; ++i)
        accepted += instrument->queueMidiEvent(0xB0, 0, i % 128, i / 128, 0) ? 1 : 0;
    // One slot of the ring stays free to tell full from empty, so it holds kRingSize - 1 events.
    // The rest of the 300 are refused and counted.
    EXPECT_EQ(accepted, VstInstrument::kRingSize - 1);
    EXPECT_EQ(instrument->getDroppedEvents(), 300u - (VstInstrument::kRingSize - 1));
    float l[8] = {}, r[8] = {};
    instrument->process(nullptr, nullptr, l, r, 8);
    ASSERT_EQ(state->numEvents, VstInstrument::kRingSize - 1);
    for (int i = 0; i < state->numEvents; ++i)
    {
        ASSERT_EQ(state->events[i].midiData[1], i % 128) << "the oldest are kept, in order";
        ASSERT_EQ(state->events[i].midiData[2], i / 128);
    }
    EXPECT_TRUE(instrument->queueMidiEvent(0x90, 0, 1, 1, 0)) << "room again once delivered";
}
} // namespace
