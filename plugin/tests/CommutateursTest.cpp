// The voice switches: waveform sets, footage and sync, filter types, per-voice LFO trigger modes
// with their gate cords, and the modulation-matrix selectors with their cords and write-back.
#include "RecordingQuorx.h"

#include "ParamConverters.h"
#include "ParamIds.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

using quorxtest::ExpectMessages;
using quorxtest::FakeHost;
using quorxtest::FreeMsg;
using quorxtest::Msg;
using quorxtest::PatchMsg;
using quorxtest::RecordingQuorx;
using quorxtest::Sent;

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Blocks and locals count from 0, and equal locals of neighbouring blocks lie kVoiceExtraBlock ids
// apart.
int Switch(int block, int local)
{
    return ParamIds::kFirstVoiceExtra + ParamIds::kVoiceExtraBlock * block + local;
}

class CommutateursTest : public ::testing::Test
{
  protected:
    // The host is reset first so that the new instance starts from a known state; clearing sent
    // drops whatever construction recorded, leaving a test its own messages.
    void SetUp() override
    {
        FakeHost::get().reset();
        q = std::make_unique<RecordingQuorx>();
        q->sent.clear();
    }
    void TearDown() override
    {
        // The instance has to be destroyed before the count is read, so a nonzero count means that
        // one was left behind.
        q.reset();
        EXPECT_EQ(Quorx::GetInstanceCount(), 0);
    }
    std::unique_ptr<RecordingQuorx> q;
};

// --- Waveform sets and filter types -----------------------------------------------------------------

struct WaveCase
{
    const char* what;
    std::vector<int> locals; // every one sends the line's whole set
    std::vector<std::pair<int, float>> slots;
    Msg expected;
};

TEST_F(CommutateursTest, WaveformSetsFootageAndFilterTypes)
{
    constexpr int block = 1; // played by position 1
    // Locals that resend the set of their oscillator line. Running a row for each of them shows
    // that any one yields the complete message, not just its own part.
    const std::vector<int> line1 = {0, 1, 2, 20, 23}, line2 = {10, 11, 12, 21};
    // Slots keep their values from row to row, so the RANGE1 rows write slot 0 alone and name just
    // the semitones. Slot 32 makes three choices: 0.2 neither wave, 0.5 waveC, 0.9 waveA. Slot 0
    // lowers the pitch as it rises: 0.1 gives 24, 0.2 gives 19, 0.4 gives 12, 0.5 gives 7, 0.7
    // gives 0 and 1 gives -12. The first line II row sets slot 78 to show that oscOption stays 0
    // there.
    const WaveCase cases[] = {
        {"saw/triangle off, 24 semitones up", line1, {{32, 0.2f}, {33, 0}, {34, 0}, {0, 0.1f}, {78, 0}},
         {kMsgOscWave1, {QUORX_FIELD(waveA, 0), QUORX_FIELD(waveC, 0), QUORX_FIELD(waveB, 0),
                         QUORX_FIELD(fixedPitch, 0), QUORX_FIELD(oscOption, 0), QUORX_FIELD(semitones, 24)}}},
        {"triangle, square, fixed pitch, sync, 19", line1, {{32, 0.5f}, {33, 0.6f}, {34, 0.5f}, {0, 0.2f}, {78, 0.7f}},
         {kMsgOscWave1, {QUORX_FIELD(waveA, 0), QUORX_FIELD(waveC, 1), QUORX_FIELD(waveB, 1),
                         QUORX_FIELD(fixedPitch, 1), QUORX_FIELD(oscOption, 1), QUORX_FIELD(semitones, 19)}}},
        {"saw, 12", line1, {{32, 0.9f}, {33, 0.4f}, {34, 0.2f}, {0, 0.4f}, {78, 0.2f}},
         {kMsgOscWave1, {QUORX_FIELD(waveA, 1), QUORX_FIELD(waveC, 0), QUORX_FIELD(waveB, 0),
                         QUORX_FIELD(oscOption, 0), QUORX_FIELD(semitones, 12)}}},
        {"RANGE1 at 0.5 is 7", line1, {{0, 0.5f}}, {kMsgOscWave1, {QUORX_FIELD(semitones, 7)}}},
        {"RANGE1 at 0.7 is 0", line1, {{0, 0.7f}}, {kMsgOscWave1, {QUORX_FIELD(semitones, 0)}}},
        {"RANGE1 at 1 is -12", line1, {{0, 1.0f}}, {kMsgOscWave1, {QUORX_FIELD(semitones, -12)}}},
        {"not a number: the first footage, all off", line1, {{0, kNaN}, {32, kNaN}, {33, kNaN}, {78, kNaN}},
         {kMsgOscWave1, {QUORX_FIELD(semitones, 24), QUORX_FIELD(waveA, 0), QUORX_FIELD(waveC, 0),
                         QUORX_FIELD(waveB, 0), QUORX_FIELD(oscOption, 0)}}},
        {"line II: saw, square, fixed pitch, 7; no sync option", line2,
         {{71, 1.0f}, {72, 1.0f}, {73, 1.0f}, {39, 0.55f}, {78, 1.0f}},
         {kMsgOscWave2, {QUORX_FIELD(waveA, 1), QUORX_FIELD(waveC, 0), QUORX_FIELD(waveB, 1),
                         QUORX_FIELD(fixedPitch, 1), QUORX_FIELD(oscOption, 0), QUORX_FIELD(semitones, 7)}}},
        {"line II default footage 0.8 is 0", line2, {{39, 0.8f}}, {kMsgOscWave2, {QUORX_FIELD(semitones, 0)}}},
        {"filter type I 24 dB", {6}, {{38, 0.5f}}, {kMsgPoles1, {QUORX_FIELD(option, 1)}}},
        {"filter type I 12 dB", {6}, {{38, 0.49f}}, {kMsgPoles1, {QUORX_FIELD(option, 0)}}},
        {"filter type II", {16}, {{77, 1.0f}}, {kMsgPoles2, {QUORX_FIELD(option, 1)}}},
    };
    for (const WaveCase& c : cases)
    {
        for (const auto& [slot, value] : c.slots)
            q->slot(block, slot) = value;
        for (int local : c.locals)
            ExpectMessages(q->reapply(Switch(block, local)), {c.expected}, block,
                           std::string(c.what) + ", local " + std::to_string(local));
    }
    // No position plays block 6 once position 6 plays block 0: stored, nothing sent.
    q->setParameter(2006, 0.0f);
    EXPECT_TRUE(q->set(Switch(6, 0), 0.9f).empty());
    EXPECT_EQ(q->getParameter(Switch(6, 0)), 0.9f);
}

// --- LFO trigger modes --------------------------------------------------------------------------------

TEST_F(CommutateursTest, LfoTriggerModesPatchTheGateAndChooseTheProgram)
{
    // A position plays the block of its own number until id 2000 + position says otherwise, so
    // position 2 is already on block 2 and just position 5 has to be moved.
    constexpr int block = 2;
    q->setParameter(2005, 2.0f); // positions 2 and 5 play block 2
    struct Step
    {
        float trigger;
        bool gateCord;      // source 22 (gate) feeds the LFO's retrigger input afterwards
        int cordMessages;   // per position: patched or freed
        int64_t selector;   // code 102: the LFO every position follows, -1 its own
    };
    // Order matters, because cordMessages depends on the cord the step before left: 0.5 patches
    // the gate, a second 0.5 finds it there, 0.2 frees it, and 0.9 then has nothing to free.
    // Selector 2 is position 2, the first of positions 2 and 5. NaN acts like a low value and
    // chooses the shared LFO.
    const Step steps[] = {
        {0.5f, true, 1, -1},  // one LFO per voice, restarted by its note
        {0.5f, true, 0, -1},  // already so
        {0.2f, false, 1, 2},  // one LFO for the block: the first listed position's
        {0.9f, false, 0, -1}, // free running per voice
        {0.4f, true, 1, -1},
        {0.9f, false, 1, -1},
        {kNaN, false, 0, 2},
    };
    for (int which = 0; which < 2; ++which)
    {
        const int triggerSlot = which == 0 ? 18 : 57;
        const int local = which == 0 ? 8 : 18;
        const int64_t gateInput = which == 0 ? 76 : 77;
        for (const Step& step : steps)
        {
            const std::string what = "LFO " + std::to_string(which + 1) + " trigger " + std::to_string(step.trigger);
            q->slot(block, triggerSlot) = step.trigger;
            const std::vector<Sent> sent = q->reapply(Switch(block, local));
            // Both positions get kMsgLfoPoly, a cord message if one is due, then
            // kMsgLfoPolyProgram: 6 messages with a cord change, 4 without. The ASSERT stops on a
            // wrong count, so the indexing below stays in range.
            ASSERT_EQ(sent.size(), 2u * (2 + step.cordMessages)) << what << ": " << quorxtest::Codes(sent);
            size_t i = 0;
            for (int position : {2, 5})
            {
                EXPECT_EQ(sent[i].code, kMsgLfoPoly) << what;
                EXPECT_EQ(sent[i].m.which, which) << what;
                EXPECT_EQ(sent[i].m.position, position) << what;
                ++i;
                if (step.cordMessages == 1)
                {
                    // Mind the argument order: PatchMsg takes source then input, FreeMsg input
                    // then source.
                    ExpectMessages({sent[i]}, {step.gateCord ? PatchMsg(22, gateInput) : FreeMsg(gateInput, 22)},
                                   position, what);
                    ++i;
                }
                ExpectMessages({sent[i]},
                               {{kMsgLfoPolyProgram, {QUORX_FIELD(which, which), QUORX_FIELD(selector, step.selector)}}},
                               position, what);
                ++i;
                EXPECT_EQ(q->cords(gateInput, position),
                          step.gateCord ? std::vector<int64_t>{22} : std::vector<int64_t>{})
                    << what;
            }
        }
    }
}

// Rate 0 with sync on gives division -8, matching the display text Tempo/8, and wave 0.95 gives
// waveform 64. The test sets no tempo, so 120 is what the reset host and the new instance supply.
TEST_F(CommutateursTest, LfoWaveAndSyncSendTheVoiceLfoWithTheCurrentTempo)
{
    constexpr int block = 3;
    q->slot(block, 15) = 0.0f; // rate
    q->slot(block, 17) = 0.95f; // sine
    q->slot(block, 19) = 1.0f; // synchronised
    for (int local : {7, 9})
    {
        const std::vector<Sent> sent = q->reapply(Switch(block, local));
        // front needs at least one message. Just the first is compared, so whatever follows the
        // LFO message is left open.
        ASSERT_FALSE(sent.empty());
        ExpectMessages({sent.front()},
                       {{kMsgLfoPoly, {QUORX_FIELD(which, 0), QUORX_FIELD(waveform, 64), QUORX_FIELD(tempoSync, 1),
                                       QUORX_FIELD(tempo, 120), QUORX_FIELD(division, -8)}}},
                       block, "local " + std::to_string(local));
    }
}

// --- Matrix selectors ---------------------------------------------------------------------------------

constexpr int kMatrixOn = 2088;
// Destination and source selectors alternate from local 24: slot 3 has them at 30 and 31, slot 9
// at 42 and 43.
int Destination(int block, int k)
{
    return Switch(block, 24 + 2 * k);
}
int Source(int block, int k)
{
    return Switch(block, 25 + 2 * k);
}

// A new instance has the matrix off. 20 is no valid source, yet it stays stored as it is; with the
// matrix on, the same value is replaced by 13.
TEST_F(CommutateursTest, MatrixSelectorsOnlyStoreWhileTheMatrixIsOff)
{
    EXPECT_TRUE(q->set(Destination(1, 0), 6.0f).empty());
    EXPECT_TRUE(q->set(Source(1, 0), 20.0f).empty());
    EXPECT_EQ(q->getParameter(Source(1, 0)), 20.0f) << "no write-back while off";
    EXPECT_TRUE(q->cords(17, 1).empty());
}

TEST_F(CommutateursTest, MatrixDestinationsAndSourcesPatchTheirCords)
{
    // Matrix slot k feeds its destination as source 32 + k and receives its own source at input
    // 102 + k: for k = 3 these are 35 and 105.
    constexpr int block = 1, k = 3;
    q->setParameter(kMatrixOn, 1.0f);
    // Every default source selector (12, key position) is patched, no destination (38) is.
    for (int position = 0; position < 8; ++position)
        for (int slot = 0; slot < 10; ++slot)
        {
            // Selector 12 stands for source 19; matrixInput reports -1 while a slot has no
            // destination.
            ASSERT_EQ(q->cords(102 + slot, position), std::vector<int64_t>{19}) << position << "/" << slot;
            ASSERT_EQ(q->matrixInput(slot, position), -1);
        }

    struct Step
    {
        const char* what;
        bool destination;
        float value;
        std::vector<Msg> expected;
        int64_t memory;
    };
    // Each step starts from the cord the last one left, and the old cord is freed before the new
    // one is patched. Fractions are cut off, so 8.7 selects 8. Values outside the table and NaN
    // send nothing and leave input 33 in place, whereas 38 is a real choice, none, and frees it.
    // The source steps begin with the default 19 at input 105.
    const Step steps[] = {
        {"destination 6: filter F1 cutoff", true, 6.0f, {PatchMsg(35, 17)}, 17},
        {"destination 8.7 counts as 8: F3 cutoff", true, 8.7f, {FreeMsg(17, 35), PatchMsg(35, 33)}, 33},
        {"destination 39 is outside: nothing", true, 39.0f, {}, 33},
        {"destination -2 is outside: nothing", true, -2.0f, {}, 33},
        {"destination not a number: nothing", true, kNaN, {}, 33},
        {"destination huge: nothing", true, 1e30f, {}, 33},
        {"destination 38 is none", true, 38.0f, {FreeMsg(33, 35)}, -1},
        {"destination 37: E4 release time", true, 37.0f, {PatchMsg(35, 101)}, 101},
        {"source 10: modulation wheel", false, 10.0f, {FreeMsg(105, 19), PatchMsg(23, 105)}, 23},
        {"source 0: per-voice LFO I", false, 0.0f, {FreeMsg(105, 23), PatchMsg(29, 105)}, 29},
        {"source 13 is none", false, 13.0f, {FreeMsg(105, 29)}, -1},
        {"source 14 is none, nothing to free", false, 14.0f, {}, -1},
        {"source 5: E3", false, 5.0f, {PatchMsg(14, 105)}, 14},
    };
    for (const Step& step : steps)
    {
        const int id = step.destination ? Destination(block, k) : Source(block, k);
        ExpectMessages(q->set(id, step.value), step.expected, block, step.what);
        EXPECT_EQ(step.destination ? q->matrixInput(k, block) : q->matrixSource(k, block), step.memory) << step.what;
    }
    // One entry on each input at the end: cords were replaced along the way, not piled up.
    EXPECT_EQ(q->cords(101, block), std::vector<int64_t>{35});
    EXPECT_EQ(q->cords(105, block), std::vector<int64_t>{14});
}

TEST_F(CommutateursTest, AMatrixSourceOutsideItsTableIsWrittenBackAsNone)
{
    constexpr int block = 4, k = 9;
    q->setParameter(kMatrixOn, 1.0f);
    // 14 still counts as none in the test above, so 15 is the first whole number outside the
    // table.
    for (float bad : {20.0f, -1.5f, 15.0f, kNaN, std::numeric_limits<float>::infinity()})
    {
        // Each round starts again from selector 2, source 31, so that there is a cord to free;
        // after the first bad value the input would otherwise be empty already.
        q->setParameter(Source(block, k), 2.0f); // global LFO
        ASSERT_EQ(q->cords(111, block), std::vector<int64_t>{31});
        ExpectMessages(q->set(Source(block, k), bad), {FreeMsg(111, 31)}, block, "source " + std::to_string(bad));
        EXPECT_EQ(q->getParameter(Source(block, k)), 13.0f) << bad << ": the program holds none";
        EXPECT_EQ(q->matrixSource(k, block), -1);
        EXPECT_TRUE(q->cords(111, block).empty());
    }
}

TEST_F(CommutateursTest, TheMatrixTrapDoorRemovesEveryMatrixCordAndPutsThemBack)
{
    q->setParameter(2003, 1.0f); // positions 1 and 3 play block 1
    q->setParameter(kMatrixOn, 1.0f);
    q->setParameter(Destination(1, 0), 14.0f); // amplifier I gain
    q->setParameter(Source(1, 0), 8.0f);       // pressure
    q->setParameter(Destination(6, 2), 18.0f); // per-voice LFO 1 rate
    for (int position : {1, 3})
    {
        // Slot 0 is source 32 and input 102: destination 14 leads to input 63, and pressure
        // arrives from source 25. Both positions have the cords because both play block 1.
        ASSERT_EQ(q->cords(63, position), std::vector<int64_t>{32});
        ASSERT_EQ(q->cords(102, position), std::vector<int64_t>{25});
    }
    ASSERT_EQ(q->cords(72, 6), std::vector<int64_t>{34});

    q->setParameter(kMatrixOn, 0.0f);
    // Covers all 8 positions and 10 slots, as the default source cords of slots this test never
    // set have to go too.
    for (int position = 0; position < 8; ++position)
        for (int k = 0; k < 10; ++k)
        {
            EXPECT_TRUE(q->cords(102 + k, position).empty()) << position << "/" << k;
            EXPECT_EQ(q->matrixInput(k, position), -1);
            EXPECT_EQ(q->matrixSource(k, position), -1);
        }
    EXPECT_TRUE(q->cords(63, 1).empty());
    EXPECT_TRUE(q->cords(72, 6).empty());
    // These stored selectors are what the cords are rebuilt from when the matrix is switched on
    // again.
    EXPECT_EQ(q->getParameter(Destination(1, 0)), 14.0f) << "the selectors stay stored";

    // Open again: the stored selectors return, each once (no cord twice on a six-cord input).
    q->setParameter(kMatrixOn, 1.0f);
    for (int position : {1, 3})
    {
        EXPECT_EQ(q->cords(63, position), std::vector<int64_t>{32});
        EXPECT_EQ(q->cords(102, position), std::vector<int64_t>{25});
    }
    EXPECT_EQ(q->cords(72, 6), std::vector<int64_t>{34});
    // Switching on a matrix that is already on must not patch a second time: input 63 still lists
    // source 32 once.
    q->setParameter(kMatrixOn, 1.0f);
    EXPECT_EQ(q->cords(63, 1), std::vector<int64_t>{32});
}
} // namespace
