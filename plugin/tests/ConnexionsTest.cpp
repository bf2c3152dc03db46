// The stages of each line patched in and out of the engine (high-pass, low-pass, sine stage
// through the voice mixer, the link of line II into line I), read back from the engine's own
// connection table, and the voice preselections: built-in rows, neutral setting, user memory.
#include "RecordingQuorx.h"

#include "ParamConverters.h"
#include "ParamIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using quorxtest::ExpectMessages;
using quorxtest::FakeHost;
using quorxtest::FreeMsg;
using quorxtest::Msg;
using quorxtest::PatchMsg;
using quorxtest::RecordingQuorx;
using quorxtest::Sent;
namespace qp = quorx::params;

namespace
{
// The block that most of these tests write to. A fresh instance plays block n at position n, so
// the same number also names the position whose cords are read back.
constexpr int kBlock = 2;
int Switch(int block, int local)
{
    // The ids of a block's extra parameters lie in one run per block.
    // PreselectionReappliesTheLineInItsOrder counts the same ids as 1000 + 44 * block, so kSine1
    // of block 2 is 1000 + 88 + 3 = 1091.
    return ParamIds::kFirstVoiceExtra + ParamIds::kVoiceExtraBlock * block + local;
}
// Switch locals and their slots.
constexpr int kSine1 = 3, kHigh1 = 4, kLow1 = 5, kSine2 = 13, kHigh2 = 14, kLow2 = 15, kLink = 22;

// The audio inputs of both chains and of the line link, whose cords only the stages set.
constexpr int64_t kChainInputs[] = {22, 38, 47, 48, 57, 30, 46, 49, 50, 64, 51, 52};

// Which stages one line has patched in. Values are given in the order high, low, sine, while the
// slots run sine, high, low (35, 36, 37), so a caller has to reorder them.
struct Stages
{
    bool high, low, sine;
};

// The cords a line's chain must hold: head [-> 22/30 high-pass -> 6/7] [-> 38/46 low-pass -> 8/9]
// -> 57/64 amplifier, or with the sine stage -> 47/49 mixer, 16/17 -> amplifier, 1/4 -> 48/50.
std::map<int64_t, std::vector<int64_t>> ExpectedCords(Stages one, Stages two, bool linked)
{
    // Maps an input number to the list of outputs that feed it. An empty list is a statement too:
    // no cord may end there.
    std::map<int64_t, std::vector<int64_t>> cords;
    // Listing the inputs up front makes the caller check the unused ones as well, so a cord left
    // behind by a stage that was taken out shows up as a difference.
    for (int64_t input : kChainInputs)
        cords[input] = {};
    // The inputs and outputs of one line's chain, so that a single walk below serves both lines.
    // head is the output that the first stage listens to.
    struct Numbers
    {
        int64_t head, highIn, highOut, lowIn, lowOut, mixIn, mixSecond, mixOut, second, amp;
    };
    const Numbers lines[2] = {{linked ? 18 : 0, 22, 6, 38, 8, 47, 48, 16, 1, 57},
                              {3, 30, 7, 46, 9, 49, 50, 17, 4, 64}};
    for (int l = 0; l < 2; ++l)
    {
        // While linked, outputs 0 and 3 go to inputs 51 and 52, and line II's own inputs 30, 46,
        // 49, 50 and 64 keep the empty lists set above. The stages in two are ignored.
        if (l == 1 && linked)
        {
            cords[51] = {0};
            cords[52] = {3};
            continue; // line II plays through line I's chain
        }
        const Numbers& n = lines[l];
        const Stages& s = l == 0 ? one : two;
        int64_t current = n.head;
        if (s.high)
        {
            cords[n.highIn] = {current};
            current = n.highOut;
        }
        if (s.low)
        {
            cords[n.lowIn] = {current};
            current = n.lowOut;
        }
        // The sine stage sits between the filters and the amplifier and needs three cords. For
        // line II with no filter they are 49 from 3, 64 from 17 and 50 from 4.
        if (s.sine)
        {
            cords[n.mixIn] = {current};
            cords[n.amp] = {n.mixOut};
            cords[n.mixSecond] = {n.second};
        }
        else
        {
            cords[n.amp] = {current};
        }
    }
    return cords;
}

// Gives each test its own instance that records what it sends. Tests either compare the recorded
// messages in order, or compare the resulting connection table with the chains derived from the
// stored slots.
class ConnexionsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The host is reset before the instance is built, so the constructor runs against a fresh
        // host and not the state of the previous test.
        FakeHost::get().reset();
        q = std::make_unique<RecordingQuorx>();
        // Drops what construction sent, so that the message checks see what the test itself
        // caused.
        q->sent.clear();
    }
    void TearDown() override
    {
        // The instance has to be destroyed before the count is read, or the fixture's own instance
        // would be counted.
        q.reset();
        EXPECT_EQ(Quorx::GetInstanceCount(), 0);
    }

    // The engine's cords of a position equal the chains that the stored switches of its block say.
    void expectChainsOfStoredSwitches(int position, int block, const std::string& what)
    {
        // A stored value of 0.5 or more means in: 0.5 and 0.7 are in, 0.3 is out. A NaN compares
        // false and so counts as out.
        auto on = [&](int slot) { return q->slot(block, slot) >= 0.5f; };
        const auto want = ExpectedCords({on(36), on(37), on(35)}, {on(75), on(76), on(74)}, on(79));
        for (const auto& [input, sources] : want)
            EXPECT_EQ(q->cords(input, position), sources)
                << what << ": position " << position << ", input " << input;
    }

    // Owned by the fixture so that TearDown can destroy it at a chosen moment and then count the
    // instances.
    std::unique_ptr<RecordingQuorx> q;
};

// --- Chains ---------------------------------------------------------------------------------------

TEST_F(ConnexionsTest, AFreshInstanceHasBothLinesThroughTheirLowPassFilter)
{
    // The position doubles as the block number here, which holds as long as no position has been
    // given another block.
    for (int position = 0; position < Quorx::kNbPositions; ++position)
        expectChainsOfStoredSwitches(position, position, "defaults");
    // Literal numbers pin the default itself. The loop above would also pass if the stored
    // switches and the cords agreed on some other chain.
    EXPECT_EQ(q->cords(38, 0), std::vector<int64_t>{0});
    EXPECT_EQ(q->cords(57, 0), std::vector<int64_t>{8});
}

TEST_F(ConnexionsTest, AnyOrderOfStageSwitchesKeepsEachChainWhole)
{
    // Sharing one block between two positions makes one switch change repatch two chains.
    q->setParameter(2005, static_cast<float>(kBlock)); // block 2 now plays at positions 2 and 5
    ASSERT_EQ(q->positionsOf(kBlock), (std::vector<int>{2, 5}));
    const int locals[] = {kSine1, kHigh1, kLow1, kSine2, kHigh2, kLow2, kLink};
    // The values lie on both sides of the 0.5 threshold and exactly on it, and the NaN checks that
    // such a value still leaves the cords and the stored switch in agreement.
    const float values[] = {0.0f, 1.0f, 0.3f, 0.7f, 0.5f, std::numeric_limits<float>::quiet_NaN()};
    // A fixed seed replays the same sequence in each run, so the step number in a failure message
    // is enough to find it again.
    std::mt19937 random(20240611);
    for (int step = 0; step < 600; ++step)
    {
        const int local = locals[random() % 7];
        const float value = values[random() % 6];
        q->setParameter(Switch(kBlock, local), value);
        const std::string what = "step " + std::to_string(step) + ", local " + std::to_string(local) + " = " +
                                 std::to_string(value);
        // Checking after every step, and not just at the end, catches a chain that is broken for a
        // while and repaired by a later switch.
        expectChainsOfStoredSwitches(2, kBlock, what);
        expectChainsOfStoredSwitches(5, kBlock, what);
        // Stops at the first broken step, as later steps start from the broken chain and would
        // only repeat the failure.
        if (HasFailure())
            return;
    }
}

TEST_F(ConnexionsTest, ASwitchAlreadyInItsStateChangesNothing)
{
    // Puts the high-pass in first; its messages are then cleared, so the identical call below is
    // the one being tested.
    q->ConnectFiltreHight1(1, 3);
    q->sent.clear();
    q->ConnectFiltreHight1(1, 3);
    q->ConnectFiltreLow1(1, 3); // the default has it in
    // Sine II is out by default, so taking it out is also a request for the state it already has.
    q->ConnectSinus2(0, 3);
    EXPECT_TRUE(q->messages().empty()) << quorxtest::Codes(q->messages());
    // Any value other than 1 means out.
    q->ConnectFiltreHight1(2, 3);
    EXPECT_FALSE(q->GetCordFlag(3, Quorx::kCordHighPass1));
}

TEST_F(ConnexionsTest, HighPassInWithLowPassAndSineInMovesOnlyTheHeadCord)
{
    const int p = 4;
    // With both later stages in, the chain is 0 to 38, 8 to 47, 16 to 57. Putting the high-pass in
    // front should touch nothing behind input 38.
    q->ConnectSinus1(1, p); // low-pass already in
    q->sent.clear();
    q->ConnectFiltreHight1(1, p);
    // The two helpers take their arguments in opposite order: FreeMsg(38, 0) names the input
    // first, PatchMsg(0, 22) the output first. Both describe a cord from an output to an input.
    ExpectMessages(q->messages(), {FreeMsg(38, 0), PatchMsg(0, 22), PatchMsg(6, 38)}, p, "high-pass I in");
    EXPECT_EQ(q->cords(47, p), std::vector<int64_t>{8}) << "the low-pass output keeps feeding the mixer";

    // Linked, the head of line I is the third mixer output.
    q->ConnectFiltreHight1(0, p);
    // Setting the flag directly, without the link switch, isolates the choice of head. The
    // expected messages then name 18 where they named 0 before, so the operation takes its source
    // from this flag.
    q->ExchangeCordFlag(p, Quorx::kCordLineLink, true);
    q->sent.clear();
    q->ConnectFiltreHight1(1, p);
    ExpectMessages(q->messages(), {FreeMsg(38, 18), PatchMsg(18, 22), PatchMsg(6, 38)}, p,
                   "high-pass I in while linked");
}

TEST_F(ConnexionsTest, EveryStageOperationSendsItsCordsInOrder)
{
    const int p = 6;
    // One step of a running sequence. The order of the rows matters, because each expected list is
    // valid only for the state the rows above it leave behind.
    struct Case
    {
        const char* what;
        // Pointer to a member of Quorx taking the switch value and the position, which lets the
        // six stage operations share one loop.
        void (Quorx::*op)(long, long);
        long on;
        // The messages in the order they must be sent. In each row an input is freed of its old
        // source before a new one is patched into it, as 57 is freed from 8 before 0 goes there.
        std::vector<Msg> expected;
    };
    // From the defaults (low-pass in, sine and high-pass out), each step from the previous state.
    const Case steps[] = {
        {"low-pass I out", &Quorx::ConnectFiltreLow1, 0, {FreeMsg(38, 0), FreeMsg(57, 8), PatchMsg(0, 57)}},
        {"high-pass I in, nothing behind it", &Quorx::ConnectFiltreHight1, 1,
         {FreeMsg(57, 0), PatchMsg(6, 57), PatchMsg(0, 22)}},
        {"low-pass I in behind the high-pass", &Quorx::ConnectFiltreLow1, 1,
         {FreeMsg(57, 6), PatchMsg(8, 57), PatchMsg(6, 38)}},
        {"sine I in", &Quorx::ConnectSinus1, 1, {FreeMsg(57, 8), PatchMsg(8, 47), PatchMsg(16, 57), PatchMsg(1, 48)}},
        {"high-pass I out ahead of the low-pass", &Quorx::ConnectFiltreHight1, 0,
         {FreeMsg(22, 0), FreeMsg(38, 6), PatchMsg(0, 38)}},
        {"sine I out", &Quorx::ConnectSinus1, 0, {FreeMsg(47, 8), FreeMsg(57, 16), PatchMsg(8, 57), FreeMsg(48, 1)}},
        {"sine II in", &Quorx::ConnectSinus2, 1, {FreeMsg(64, 9), PatchMsg(9, 49), PatchMsg(17, 64), PatchMsg(4, 50)}},
        {"high-pass II in with sine II in", &Quorx::ConnectFiltreHight2, 1,
         {FreeMsg(46, 3), PatchMsg(3, 30), PatchMsg(7, 46)}},
        {"low-pass II out with sine II in", &Quorx::ConnectFiltreLow2, 0,
         {FreeMsg(46, 7), FreeMsg(49, 9), PatchMsg(7, 49)}},
        {"high-pass II out while sine II is in", &Quorx::ConnectFiltreHight2, 0,
         {FreeMsg(30, 3), FreeMsg(49, 7), PatchMsg(3, 49)}},
    };
    for (const Case& c : steps)
    {
        // Clears the record but not the cords: the state carries over while the comparison sees
        // this step alone.
        q->sent.clear();
        (q.get()->*c.op)(c.on, p);
        ExpectMessages(q->messages(), c.expected, p, c.what);
    }
    // After the last row line II has the sine stage and no filter, so its head 3 feeds the mixer
    // directly and the mixer output 17 feeds the amplifier.
    EXPECT_EQ(q->cords(49, p), std::vector<int64_t>{3});
    EXPECT_EQ(q->cords(64, p), std::vector<int64_t>{17});
}

TEST_F(ConnexionsTest, PositionsOutsideTheEngineAreIgnored)
{
    // One value below the range, the first one above it and one far beyond, tried with a filter
    // and with the sine stage.
    for (long position : {-1L, 8L, 1000L})
    {
        q->ConnectFiltreHight1(1, position);
        q->ConnectSinus2(1, position);
    }
    EXPECT_TRUE(q->messages().empty()) << quorxtest::Codes(q->messages());
}

TEST_F(ConnexionsTest, SineStageReappliesTheLevelsInTheFormOfTheNewStage)
{
    // Writing slots directly changes the stored values without going through setParameter; the
    // messages come from the reapply call that follows.
    q->slot(kBlock, 9) = 0.4f;
    q->slot(kBlock, 10) = 0.7f;
    q->slot(kBlock, 35) = 1.0f;
    const std::vector<Sent> in = q->reapply(Switch(kBlock, kSine1));
    // The size is asserted first because the next statement steps back two elements from the end.
    ASSERT_GE(in.size(), 2u) << quorxtest::Codes(in);
    // The four cords of the sine stage, then the levels through the mixer.
    ExpectMessages(std::vector<Sent>(in.end() - 2, in.end()),
                   {{kMsgMixerGain, {QUORX_FIELD(which, 0), QUORX_FIELD(amount, qp::ParamToVolVcf(0.4f))}},
                    {kMsgVcaLevel1, {QUORX_FIELD(amount, qp::ParamToVolVca(0.7f))}}},
                   kBlock, "sine I in");
    q->slot(kBlock, 35) = 0.0f;
    // With the stage out there is no mixer gain to carry the filter level, so it is folded into
    // the amplifier level. A maintainer who drops one factor loses the level of slot 9 in this
    // state.
    const std::vector<Sent> out = q->reapply(Switch(kBlock, kSine1));
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().code, kMsgVcaLevel1);
    EXPECT_FLOAT_EQ(out.back().m.amount, qp::ParamToVolVcf(0.4f) * qp::ParamToVolVca(0.7f));
    // Line II's level re-application keeps its mixer input.
    q->slot(kBlock, 74) = 1.0f;
    const std::vector<Sent> two = q->reapply(Switch(kBlock, kSine2));
    ASSERT_GE(two.size(), 2u);
    EXPECT_EQ(two[two.size() - 2].code, kMsgMixerGain);
    EXPECT_EQ(two[two.size() - 2].m.which, 2);
}

// --- Line link ------------------------------------------------------------------------------------

TEST_F(ConnexionsTest, LineLinkChangesTheCordsOnceAndSendsTheMixEveryTime)
{
    // The balance between the lines. While linked it becomes two mixer gains, 0.25 on input 4 and
    // 1 - 0.25 = 0.75 on input 5, and the balance message itself is sent as 1.
    q->slot(kBlock, 81) = 0.25f;
    q->slot(kBlock, 79) = 1.0f;
    // The second pass repeats the request with the link already in, so it must send the mix again
    // and no cords.
    for (int pass = 0; pass < 2; ++pass)
    {
        const std::vector<Sent> sent = q->reapply(Switch(kBlock, kLink));
        std::vector<Sent> mix, cords;
        // Sorts the messages into cords and mix, since the two are expected to differ between the
        // passes. The relative order within each group is kept.
        for (const Sent& s : sent)
            (s.code == Quorx::kCordPatch || s.code == Quorx::kCordFree ? cords : mix).push_back(s);
        ExpectMessages(mix,
                       {{kMsgBalance, {QUORX_FIELD(amount, 1)}},
                        {kMsgMixerGain, {QUORX_FIELD(which, 4), QUORX_FIELD(amount, 0.25)}},
                        {kMsgMixerGain, {QUORX_FIELD(which, 5), QUORX_FIELD(amount, 0.75)}}},
                       kBlock, "link on, pass " + std::to_string(pass));
        // Cords are expected on pass 0 and none on pass 1.
        EXPECT_EQ(cords.empty(), pass == 1) << quorxtest::Codes(cords);
        expectChainsOfStoredSwitches(kBlock, kBlock, "linked");
    }
    // Off: the balance again, line II's stages as stored.
    q->slot(kBlock, 79) = 0.0f;
    // Stored while the link is still in place in the engine. The switch-off has to read it from
    // the slot, which is why input 30 is expected to be fed from 3 afterwards.
    q->slot(kBlock, 75) = 1.0f;
    const std::vector<Sent> off = q->reapply(Switch(kBlock, kLink));
    ASSERT_FALSE(off.empty());
    // Only the first message is compared; what follows it is judged by the resulting cords.
    ExpectMessages({off.front()}, {{kMsgBalance, {QUORX_FIELD(amount, 0.25)}}}, kBlock, "link off");
    expectChainsOfStoredSwitches(kBlock, kBlock, "unlinked");
    EXPECT_EQ(q->cords(30, kBlock), std::vector<int64_t>{3}) << "the stored high-pass II came back";
}

TEST_F(ConnexionsTest, LineTwoStagesWaitWhileLinkedAndApplyWhenUnlinked)
{
    q->setParameter(Switch(kBlock, kLink), 1.0f);
    q->slot(kBlock, 79) = 1.0f;
    // The rest of the test means nothing without the link, so a failure here ends it.
    ASSERT_TRUE(q->GetCordFlag(kBlock, Quorx::kCordLineLink));
    q->sent.clear();
    for (int local : {kHigh2, kLow2, kSine2})
    {
        // The switch is stored while linked but may not patch anything: line II has no chain of
        // its own at that time.
        const std::vector<Sent> sent = q->set(Switch(kBlock, local), 1.0f);
        for (const Sent& s : sent)
            EXPECT_NE(s.code, Quorx::kCordPatch) << "local " << local << ": " << quorxtest::Codes(sent);
        EXPECT_EQ(q->getParameter(Switch(kBlock, local)), 1.0f);
    }
    EXPECT_TRUE(q->cords(30, kBlock).empty());
    // Unlinking has to build line II from the three stored switches together: 30 from 3, 46 from
    // 7, 49 from 9 and 64 from 17.
    q->setParameter(Switch(kBlock, kLink), 0.0f);
    expectChainsOfStoredSwitches(kBlock, kBlock, "unlinked with all of line II's stages in");
    EXPECT_EQ(q->cords(64, kBlock), std::vector<int64_t>{17});
}

// --- Program loads --------------------------------------------------------------------------------

TEST_F(ConnexionsTest, ChunkLoadsRebuildTheChainsOfEveryPosition)
{
    std::mt19937 random(7);
    for (int load = 0; load < 12; ++load)
    {
        // A copy of the current program, so that slots other than the switches keep valid values
        // when it is loaded back.
        ParamProgramme program = *q->getProgramRecord();
        for (int block = 0; block < 8; ++block)
            for (int slot : {35, 36, 37, 74, 75, 76, 79})
                program.sem[block].slot(slot) = static_cast<float>(random() % 2);
        // The chunk is the raw program record. Each load starts from the chains of the previous
        // one, so stages are taken out as well as put in.
        q->setChunk(&program, sizeof program);
        for (int position = 0; position < 8; ++position)
            expectChainsOfStoredSwitches(position, position, "load " + std::to_string(load));
        if (HasFailure())
            return;
    }
}

// --- Preselections --------------------------------------------------------------------------------

// Relative slots of a line that preselections write, and the values common to all of them.
const int kWritten[] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 21, 22, 23,
                        24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37};
// Values shared by the built-in rows and the neutral setting. Relative slot 37 is the low-pass
// switch, so a preselection puts that filter in.
const std::pair<int, float> kCommon[] = {{9, 1.0f}, {10, 1.0f}, {22, 0.0f}, {30, 0.0f},
                                         {31, 1.0f}, {34, 0.0f}, {37, 1.0f}};
// Slots outside kWritten that a preselection also sets, to these fixed values. The user memory
// test skips the same four.
const std::pair<int, float> kReset[] = {{17, 1.0f}, {18, 0.0f}, {19, 0.0f}, {38, 0.0f}};

int Absolute(int line, int relative)
{
    // A line takes 39 slots. Relative slots 35, 36 and 37 of line II are therefore 74, 75 and 76,
    // and slots from 78 on belong to both lines.
    return 39 * line + relative;
}

TEST_F(ConnexionsTest, EveryPreselectionWritesItsLineAndTheEngineFollows)
{
    for (int line = 0; line < 2; ++line)
    {
        // Collects the rows of one line to find duplicates. It is emptied per line, so the two
        // lines may share a row.
        std::set<std::vector<float>> rows;
        // Number 11 is left out because it recalls the user memory, which has its own test. Number
        // 12 is the neutral setting.
        for (long preset : {0L, 1L, 2L, 3L, 4L, 5L, 6L, 7L, 8L, 9L, 10L, 12L, 40L})
        {
            const std::string what = "line " + std::to_string(line + 1) + ", preselection " + std::to_string(preset);
            q->slot(kBlock, Absolute(line, 0)) = 0.3f; // footage and transpose are left alone
            q->slot(kBlock, Absolute(line, 4)) = 0.7f;
            // Set to 1 before each preselection so that the zeros expected below prove a write.
            q->slot(kBlock, 78) = 1.0f;
            q->slot(kBlock, 79) = 1.0f;
            q->sent.clear();
            q->SetPreselection(line, preset, kBlock);

            EXPECT_EQ(q->slot(kBlock, Absolute(line, 0)), 0.3f) << what;
            EXPECT_EQ(q->slot(kBlock, Absolute(line, 4)), 0.7f) << what;
            EXPECT_EQ(q->slot(kBlock, 78), 0.0f) << what;
            EXPECT_EQ(q->slot(kBlock, 79), 0.0f) << what;
            for (const auto& [relative, value] : kCommon)
                EXPECT_EQ(q->slot(kBlock, Absolute(line, relative)), value) << what << ", slot " << relative;
            for (const auto& [relative, value] : kReset)
                EXPECT_EQ(q->slot(kBlock, Absolute(line, relative)), value) << what << ", slot " << relative;
            std::vector<float> row;
            for (int relative : kWritten)
            {
                const float v = q->slot(kBlock, Absolute(line, relative));
                EXPECT_GE(v, 0.0f) << what << ", slot " << relative;
                EXPECT_LE(v, 1.0f) << what << ", slot " << relative;
                row.push_back(v);
            }
            // One of saw and square; with both off the line would be silent.
            EXPECT_NE(q->slot(kBlock, Absolute(line, 32)) == 1.0f, q->slot(kBlock, Absolute(line, 33)) == 1.0f)
                << what;
            // The uniqueness check covers numbers 0 to 10 and leaves out 12 and 40.
            if (preset <= 10)
            {
                EXPECT_TRUE(rows.insert(row).second) << what << " repeats another row";
            }

            // The engine: the line's amplifier envelope and filters from the stored slots, and the
            // chain of the stored stage switches.
            const int s = Absolute(line, 0);
            const std::vector<Sent> envelopes = q->withCode(kMsgEnvelope);
            // The loop below checks nothing if no message matches, so this flag makes a missing
            // amplifier envelope a failure.
            bool amplifier = false;
            for (const Sent& e : envelopes)
                if (e.m.which == (line == 0 ? 1 : 3))
                {
                    amplifier = true;
                    // The message's field order differs from the slot order: slots 26, 27, 28 and
                    // 29 land in fields 0, 1, 5 and 2, and slot 28 is sent without conversion.
                    EXPECT_FLOAT_EQ(e.m.envelope[0], qp::ParamToMilliSecAttaque(q->slot(kBlock, s + 26))) << what;
                    EXPECT_FLOAT_EQ(e.m.envelope[1], qp::ParamToMilliSecDecay(q->slot(kBlock, s + 27))) << what;
                    EXPECT_FLOAT_EQ(e.m.envelope[5], q->slot(kBlock, s + 28)) << what;
                    EXPECT_FLOAT_EQ(e.m.envelope[2], qp::ParamToMilliSecRelease(q->slot(kBlock, s + 29))) << what;
                }
            EXPECT_TRUE(amplifier) << what;
            const std::vector<Sent> lowPass = q->withCode(line == 0 ? kMsgFilter3 : kMsgFilter4);
            ASSERT_FALSE(lowPass.empty()) << what;
            // The last message is the one compared, since it decides the cutoff the filter is left
            // with.
            EXPECT_FLOAT_EQ(lowPass.back().m.cutoff, qp::ParamToFreq(q->slot(kBlock, s + 7))) << what;
            expectChainsOfStoredSwitches(kBlock, kBlock, what);
        }
    }
}

TEST_F(ConnexionsTest, PreselectionZeroAndTheNeutralSettingHoldTheirValues)
{
    // The slots of kWritten without the seven of kCommon, 33 - 7 = 26. Column i of the table below
    // belongs to relatives[i]: 0.4946874 in column 3 is relative slot 5.
    const int relatives[] = {1, 2, 3, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 20, 21, 23, 24, 25, 26, 27, 28, 29, 32, 33, 35, 36};
    const float zero[2][26] = {
        {0, 0, 0, 0.4946874f, 0.50125f, 0.739375f, 0.3828125f, 0.1796875f, 0.25f, 0, 0.09375f, 0.5f, 0,
         0.37725f, 0.4871875f, 0.50375f, 0.875f, 0.48875f, 0.4315625f, 0.7734375f, 0.5703125f, 0.1015325f, 1, 0, 0, 1},
        {0, 0, 0, 0.5865624f, 0.673125f, 0.9284375f, 0.8984375f, 0.0234375f, 0.078125f, 0, 0.27125f, 0.5f, 0,
         0, 0, 0.035f, 0, 0, 0.08f, 0, 1, 0.205f, 1, 0, 0, 1}};
    for (int line = 0; line < 2; ++line)
    {
        q->SetPreselection(line, 0, kBlock);
        for (int i = 0; i < 26; ++i)
            EXPECT_EQ(q->slot(kBlock, Absolute(line, relatives[i])), zero[line][i])
                << "line " << line + 1 << ", relative slot " << relatives[i];
        q->SetPreselection(line, 12, kBlock);
        for (int relative : kWritten)
        {
            // Neutral means 1 for these slots, 0.5 for slot 15 and 0 for the others. Among the
            // stages this leaves the low-pass in, with the high-pass and the sine out.
            const float neutral = relative == 7 || relative == 9 || relative == 10 || relative == 28 ||
                                          relative == 31 || relative == 32 || relative == 37
                                      ? 1.0f
                                  : relative == 15 ? 0.5f
                                                   : 0.0f;
            EXPECT_EQ(q->slot(kBlock, Absolute(line, relative)), neutral)
                << "neutral, line " << line + 1 << ", relative slot " << relative;
        }
    }
}

TEST_F(ConnexionsTest, UserMemoryStoresAndRecallsALineOfOneBlock)
{
    std::mt19937 random(3);
    auto randomise = [&](int block, int line)
    {
        // Gives values from 0 to 1 inclusive, as the remainder runs from 0 to 999. All 39 slots
        // are filled, including those a recall resets.
        for (int r = 0; r < 39; ++r)
            q->slot(block, Absolute(line, r)) = static_cast<float>(random() % 1000) / 999.0f;
    };
    randomise(kBlock, 0);
    randomise(kBlock, 1);
    randomise(5, 0);
    // These are copies, not references, so later preselections cannot change what the test
    // compares with.
    const ParamSem before = q->getProgramRecord()->sem[kBlock];
    const ParamSem otherBefore = q->getProgramRecord()->sem[5];

    q->sent.clear();
    q->SetPreselection(0, -1, kBlock); // store: nothing re-applied
    EXPECT_TRUE(q->messages().empty()) << quorxtest::Codes(q->messages());
    for (int n = 0; n < ParamSem::kNbFloats; ++n)
        ASSERT_EQ(q->getProgramRecord()->sem[kBlock].slot(n), before.slot(n)) << "the store changes nothing, slot " << n;

    // Overwrites both lines with built-in rows, so the recall of number 11 has something to undo
    // in line I.
    q->SetPreselection(0, 4, kBlock);
    q->SetPreselection(1, 6, kBlock);
    q->SetPreselection(0, 11, kBlock);
    for (int r = 0; r < 39; ++r)
    {
        // A recall gives these four slots their fixed values and not the remembered ones, so they
        // are left out of the comparison.
        const bool reset = r == 17 || r == 18 || r == 19 || r == 38;
        if (!reset)
        {
            EXPECT_EQ(q->slot(kBlock, r), before.slot(r)) << "line I relative slot " << r;
        }
    }
    EXPECT_EQ(q->slot(kBlock, 78), 0.0f);
    EXPECT_EQ(q->slot(kBlock, 79), 0.0f);
    // Line II of the block and the other blocks have memories of their own.
    q->SetPreselection(1, 11, kBlock);
    for (int r = 0; r < 39; ++r)
        if (r != 17 && r != 18 && r != 19 && r != 38)
        {
            EXPECT_EQ(q->slot(kBlock, Absolute(1, r)), 0.0f) << "line II memory is still empty, slot " << r;
        }
    for (int n = 0; n < ParamSem::kNbFloats; ++n)
        EXPECT_EQ(q->getProgramRecord()->sem[5].slot(n), otherBefore.slot(n)) << "block 5, slot " << n;
}

TEST_F(ConnexionsTest, PreselectionReappliesTheLineInItsOrder)
{
    for (int line = 0; line < 2; ++line)
    {
        q->sets.clear();
        // Recording is on for this one call, so the list holds nothing but the parameters the
        // preselection sets.
        q->recordSets = true;
        q->SetPreselection(line, 3, kBlock);
        q->recordSets = false;
        // For block 2, c is 124 and x is 1088. Line II's parameters lie 24 further on in the first
        // group and 10 further on in the extras.
        const int c = 62 * kBlock, x = 1000 + 44 * kBlock, v = line == 0 ? 0 : 24, w = line == 0 ? 0 : 10;
        std::vector<int> expected;
        for (int d = 0; d <= 9; ++d)
            expected.push_back(c + v + d);
        expected.push_back(c + v + 19);
        for (int d = 10; d <= 18; ++d)
            expected.push_back(c + v + d);
        for (int d = 20; d <= 22; ++d)
            expected.push_back(c + v + d);
        for (int e : {0, 1, 3, 4, 5, 6, 7, 8, 9})
            expected.push_back(x + w + e);
        // Offset 23 and then the link switch at 22 close the list, after the stage switches of the
        // line.
        expected.push_back(x + 23);
        expected.push_back(x + 22);
        // The sine stage's switch re-applies the filter level of its line as well.
        std::vector<int> direct;
        for (size_t i = 0; i < q->sets.size(); ++i)
        {
            direct.push_back(q->sets[i]);
            if (q->sets[i] == x + w + 3)
                ++i; // its own re-application of LEVEL_VCF
        }
        EXPECT_EQ(direct, expected) << "line " << line + 1;
    }
}

TEST_F(ConnexionsTest, PreselectionOfABlockOutsideTheProgramDoesNothing)
{
    const ParamProgramme before = *q->getProgramRecord();
    for (long block : {-1L, 8L, 99L})
        q->SetPreselection(0, 3, block);
    // A byte comparison covers the whole record, so a write that lands in a neighbouring block is
    // noticed too.
    EXPECT_EQ(std::memcmp(&before, q->getProgramRecord(), sizeof before), 0);
    EXPECT_TRUE(q->messages().empty());
}
} // namespace
