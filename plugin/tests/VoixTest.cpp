// The engine messages of the voice parameters: which codes and fields each voice local sends, in
// which order, for which positions, the PWM cords, and the converters wired to the right slots;
// recorded where the engine applies them.
#include "RecordingQuorx.h"
#include "TestQuorx.h"

#include "ParamConverters.h"
#include "ParamIds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using quorxtest::FakeHost;
using quorxtest::TestQuorx;
namespace qp = quorx::params;

namespace
{
constexpr int kBlock = 1; // the block under test, played by position 1 alone after the patch references

using quorxtest::Codes;
using quorxtest::ExpectMessages;
using quorxtest::Msg;
using quorxtest::Sent;
#define FIELD QUORX_FIELD

// The recording instrument with the voice tests' two shorthands.
class RecordingQuorx : public quorxtest::RecordingQuorx
{
  public:
    // Block c played by position c, as the default patch references say.
    void applyPatchReferences() { setParameter(2000, getParameter(2000)); }
    std::vector<Sent> parameterMessages() const { return messages(); }
};

class VoixTest : public ::testing::Test
{
  protected:
    // Every test starts with block c on position c and an empty log, because the messages caused
    // by applying the references are cleared before the test body runs.
    void SetUp() override
    {
        FakeHost::get().reset();
        q = std::make_unique<RecordingQuorx>();
        q->applyPatchReferences();
        q->sent.clear();
    }
    void TearDown() override
    {
        // Destroys the instrument first, so the count shows whether a test left another instance
        // alive.
        q.reset();
        EXPECT_EQ(Quorx::GetInstanceCount(), 0);
    }

    // Sets voice local d of a block to its stored value again, as a program load does.
    std::vector<Sent> reapply(int block, int local)
    {
        // Empties the log, then writes back the value just read. The stored parameter does not
        // change, yet its handler runs and the log holds only what that one write sent.
        q->sent.clear();
        const int id = ParamIds::kVoiceBlock * block + local;
        q->setParameter(id, q->getParameter(id));
        return q->parameterMessages();
    }

    std::unique_ptr<RecordingQuorx> q;
};

// One row of the table: the slots are stored first, then each local is applied again and must send
// exactly the expected messages in that order.
struct Case
{
    std::string what;
    std::vector<int> locals; // every local of the handler sends the same messages
    // Slot index within the block's record and the raw value to store. Slots are numbered
    // differently from locals: local 0 reads slots 15, 17 and 19.
    std::vector<std::pair<int, float>> slots;
    std::vector<Msg> expected;
};

std::vector<Case> VoiceCases()
{
    using namespace qp;
    // Expectations written with a converter check that the right slot reaches the right field,
    // while plain numbers pin the result itself. For semitones, 0.75 gives 6 and 0 gives -12.
    // Stored values below the range are limited, so a cutoff of -1 sends 20. Detune runs
    // backwards: 0.25 is converted as 0.75. With the lines linked, a mix of 0.3 becomes two mixer
    // gains, 0.3 and 0.7.
    std::vector<Case> cases = {
        {"per-voice LFO I, free running",
         {0},
         {{15, 0.6f}, {17, 0.4f}, {19, 0.0f}},
         {{kMsgLfoPoly,
           {FIELD(which, 0), FIELD(waveform, 65), FIELD(tempoSync, 0), FIELD(tempo, 120), FIELD(division, 1),
            FIELD(rate, ParamToLfoSpeed(0.6f))}}}},
        {"per-voice LFO II, tempo-synchronised",
         {24},
         {{54, 0.6f}, {56, 0.9f}, {58, 1.0f}},
         {{kMsgLfoPoly,
           {FIELD(which, 1), FIELD(waveform, 64), FIELD(tempoSync, 1), FIELD(tempo, 120), FIELD(division, 3),
            FIELD(rate, ParamToLfoSpeed(0.6f))}}}},
        {"PWM I patches the LFO into the pulse width",
         {1},
         {{16, 0.3f}},
         {{kMsgPwmDepth1, {FIELD(which, 0), FIELD(valueA, ParamToAmountPwm(0.3f))}},
          {Quorx::kCordPatch, {FIELD(selector, 29), FIELD(which, 4)}}}},
        {"PWM II",
         {25},
         {{55, 0.3f}},
         {{kMsgPwmDepth2, {FIELD(which, 1), FIELD(valueA, ParamToAmountPwm(0.3f))}},
          {Quorx::kCordPatch, {FIELD(selector, 30), FIELD(which, 12)}}}},
        {"oscillator line I",
         {2, 3, 50},
         {{1, 0.5f}, {3, 0.7f}, {4, 0.75f}},
         {{kMsgOscShape1,
           {FIELD(width, 1.0f - ParamToWidth(0.5f)), FIELD(amount, ParamToVolNoise(0.7f)),
            FIELD(semitones, 6)}}}},
        {"oscillator line II",
         {26, 27, 51},
         {{40, -0.5f}, {42, 0.1f}, {43, 0.0f}},
         {{kMsgOscShape2,
           {FIELD(width, 0.52), FIELD(amount, ParamToVolNoise(0.1f)), FIELD(semitones, -12)}}}},
        {"filters of line I",
         {4, 5, 6, 7},
         {{5, 0.55f}, {6, 0.3f}, {7, 0.8f}, {8, 0.1f}},
         {{kMsgFilter1, {FIELD(cutoff, 425), FIELD(resonance, ParamToResonnance(0.3f))}},
          {kMsgFilter3, {FIELD(cutoff, ParamToFreq(0.8f)), FIELD(resonance, ParamToResonnance(0.1f))}}}},
        {"filters of line II",
         {28, 29, 30, 31},
         {{44, 1.0f}, {45, 1.0f}, {46, 0.0f}, {47, -1.0f}},
         {{kMsgFilter2, {FIELD(cutoff, 20000), FIELD(resonance, 10.614)}},
          {kMsgFilter4, {FIELD(cutoff, 20), FIELD(resonance, 0)}}}},
        {"levels of line I",
         {8, 19},
         {{9, 0.4f}, {10, 0.7f}},
         {{kMsgVcaLevel1, {FIELD(amount, ParamToVolVcf(0.4f) * ParamToVolVca(0.7f))}}}},
        {"levels of line II",
         {32, 43},
         {{48, 0.45f}, {49, 0.65f}},
         {{kMsgVcaLevel2, {FIELD(amount, ParamToVolVcf(0.45f) * ParamToVolVca(0.65f))}}}},
        {"sine level I",
         {9},
         {{2, 0.35f}},
         {{kMsgMixerGain, {FIELD(amount, ParamToVolSinus(0.35f)), FIELD(which, 1)}}}},
        {"sine level II",
         {33},
         {{41, 0.85f}},
         {{kMsgMixerGain, {FIELD(amount, ParamToVolSinus(0.85f)), FIELD(which, 3)}}}},
        {"filter envelope of line I",
         {10, 11, 12, 13, 14},
         {{20, 0.1f}, {21, 0.2f}, {23, 0.3f}, {24, 0.4f}, {25, 0.5f}},
         {{kMsgEnvelope,
           {FIELD(which, 0), FIELD(envelope[0], ParamToMilliSecAttaque(0.1f)),
            FIELD(envelope[1], ParamToMilliSecDecay(0.2f)), FIELD(envelope[2], ParamToMilliSecRelease(0.3f)),
            FIELD(envelope[3], -ParamToInitialLevel(0.4f)), FIELD(envelope[4], ParamToAttaqueLevel(0.5f)),
            FIELD(envelope[5], 0)}}}},
        {"amplifier envelope of line I",
         {15, 16, 17, 18},
         {{26, 0.15f}, {27, 0.25f}, {28, 0.65f}, {29, 0.35f}},
         {{kMsgEnvelope,
           {FIELD(which, 1), FIELD(envelope[0], ParamToMilliSecAttaque(0.15f)),
            FIELD(envelope[1], ParamToMilliSecDecay(0.25f)),
            FIELD(envelope[2], ParamToMilliSecRelease(0.35f)), FIELD(envelope[3], 0), FIELD(envelope[4], 1),
            FIELD(envelope[5], 0.65f)}}}},
        {"filter envelope of line II",
         {34, 35, 36, 37, 38},
         {{59, 0.6f}, {60, 0.7f}, {62, 0.8f}, {63, 0.9f}, {64, 1.0f}},
         {{kMsgEnvelope,
           {FIELD(which, 2), FIELD(envelope[0], ParamToMilliSecAttaque(0.6f)),
            FIELD(envelope[1], ParamToMilliSecDecay(0.7f)), FIELD(envelope[2], ParamToMilliSecRelease(0.8f)),
            FIELD(envelope[3], -ParamToInitialLevel(0.9f)), FIELD(envelope[4], 1), FIELD(envelope[5], 0)}}}},
        {"amplifier envelope of line II",
         {39, 40, 41, 42},
         {{65, 0.05f}, {66, 0.95f}, {67, 0.45f}, {68, 0.55f}},
         {{kMsgEnvelope,
           {FIELD(which, 3), FIELD(envelope[0], ParamToMilliSecAttaque(0.05f)),
            FIELD(envelope[1], ParamToMilliSecDecay(0.95f)),
            FIELD(envelope[2], ParamToMilliSecRelease(0.55f)), FIELD(envelope[3], 0), FIELD(envelope[4], 1),
            FIELD(envelope[5], 0.45f)}}}},
        {"brilliance touch",
         {20, 22, 44, 46},
         {{11, 0.1f}, {13, 0.2f}, {50, 0.3f}, {52, 0.4f}},
         {{kMsgFilterAmounts1, {FIELD(valueA, 0.1f), FIELD(valueB, 0.2f)}},
          {kMsgFilterAmounts3, {FIELD(valueA, 0.1f), FIELD(valueB, 0.2f)}},
          {kMsgFilterAmounts2, {FIELD(valueA, 0.3f), FIELD(valueB, 0.4f)}},
          {kMsgFilterAmounts4, {FIELD(valueA, 0.3f), FIELD(valueB, 0.4f)}}}},
        {"level touch",
         {21, 23, 45, 47},
         {{12, 0.15f}, {14, 0.25f}, {51, 0.35f}, {53, 0.45f}},
         {{kMsgVcaAmounts1, {FIELD(valueA, 0.15f), FIELD(valueB, 0.25f)}},
          {kMsgVcaAmounts2, {FIELD(valueA, 0.35f), FIELD(valueB, 0.45f)}}}},
        {"detune at 0 sharpens", {48}, {{80, 0.0f}}, {{kMsgPitchFactorA2, {FIELD(factor, 1.032354)}}}},
        {"detune at 1 flattens", {48}, {{80, 1.0f}}, {{kMsgPitchFactorA2, {FIELD(factor, 0.97)}}}},
        {"detune at 0.25",
         {48},
         {{80, 0.25f}},
         {{kMsgPitchFactorA2, {FIELD(factor, ParamToFineTune(0.75f))}}}},
        {"line mix with the lines apart",
         {49},
         {{79, 0.0f}, {81, 0.3f}},
         {{kMsgBalance, {FIELD(amount, 0.3f)}}}},
        {"line mix with line II linked into line I",
         {49},
         {{79, 1.0f}, {81, 0.3f}},
         {{kMsgMixerGain, {FIELD(amount, 0.3f), FIELD(which, 4)}},
          {kMsgMixerGain, {FIELD(amount, 0.7f), FIELD(which, 5)}}}},
    };
    // Amount k belongs to local 52 + k and slot 84 + 3k, so k = 9 means local 61 and slot 111. A
    // stored 0.5 is the centre and must send exactly 0.
    for (int k = 0; k < 10; ++k)
        cases.push_back({"modulation amount " + std::to_string(k) + " at the centre",
                         {52 + k},
                         {{84 + 3 * k, 0.5f}},
                         {{kMsgMatrixAmount, {FIELD(which, k), FIELD(amount, 0)}}}});
    // Stored value and the amount it must send. From 0 to 1 the range is bipolar, so 0 sends -1. A
    // negative value sends the negated conversion of its magnitude, so -0.25 gives the opposite of
    // 0.25. Values beyond 1 either way are limited to 1 or -1, and NaN sends 0.
    const std::pair<float, double> amounts[] = {{1.0f, 1.0},
                                                {-1.0f, -1.0},
                                                {0.0f, -1.0},
                                                {0.25f, ParamToGainModul(0.25f)},
                                                {-0.25f, -ParamToGainModul(0.25f)},
                                                {3.0f, 1.0},
                                                {-7.0f, -1.0},
                                                {std::numeric_limits<float>::quiet_NaN(), 0.0}};
    // These rows all use k = 2, hence local 54, slot 90 and a which of 2.
    for (const auto& [stored, sentAmount] : amounts)
        cases.push_back({"modulation amount 3 stored " + std::to_string(stored),
                         {54},
                         {{90, stored}},
                         {{kMsgMatrixAmount, {FIELD(which, 2), FIELD(amount, sentAmount)}}}});
    return cases;
}

// --- Every voice local ----------------------------------------------------------------------------

TEST_F(VoixTest, EveryVoiceLocalSendsItsMessagesWithItsSlotsConverted)
{
    // Marks the locals the table exercises. A local without a row fails at the end of the test, so
    // a new voice parameter cannot go unnoticed.
    std::vector<bool> covered(ParamIds::kVoiceBlock, false);
    for (const Case& c : VoiceCases())
    {
        // A fresh instance per case: the cord flags of one case must not shape the next.
        q = std::make_unique<RecordingQuorx>();
        q->applyPatchReferences();
        // Written straight into the record, so the values are in place before any handler runs. A
        // handler that reads several slots then sees all of them.
        for (const auto& [slot, value] : c.slots)
            q->slot(kBlock, slot) = value;
        // The locals of a case run one after the other on the same instance, so each must send the
        // full set again. The PWM cases list a single local because their cord message is sent
        // only when the cord changes.
        for (int local : c.locals)
        {
            covered[static_cast<size_t>(local)] = true;
            ExpectMessages(reapply(kBlock, local), c.expected, kBlock,
                           c.what + ", local " + std::to_string(local));
        }
    }
    for (int local = 0; local < ParamIds::kVoiceBlock; ++local)
        EXPECT_TRUE(covered[static_cast<size_t>(local)]) << "local " << local << " has no case";
}

TEST_F(VoixTest, AVoiceParameterReachesEveryPositionPlayingItsBlockInListOrder)
{
    // Parameter 2000 + c takes the block number itself, not a value from 0 to 1.
    q->setParameter(2005, 2.0f); // position 5 plays block 2 as well as position 2
    int positions[Quorx::kNbPositions];
    // The call fills the array and returns how many entries are valid. Position 5 left block 5
    // when it took block 2, so block 5 has none.
    ASSERT_EQ(q->ListedPositions(2, positions), 2);
    EXPECT_EQ(q->ListedPositions(5, positions), 0);

    q->slot(2, 5) = 0.55f;
    const std::vector<Sent> sent = reapply(2, 4); // "CUTOFF_HIGHT1" of block 2
    ASSERT_EQ(sent.size(), 4u) << Codes(sent);
    // Pairs of code and position. One position gets both filter messages before the next position
    // gets its own, and positions follow in ascending order.
    const std::pair<long, int64_t> order[] = {{3, 2}, {5, 2}, {3, 5}, {5, 5}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(sent[i].code, order[i].first) << i;
        EXPECT_EQ(sent[i].m.position, order[i].second) << i;
    }
    // The stored 0.55 must arrive as 425 at both positions, in the first message of each pair.
    EXPECT_FLOAT_EQ(sent[0].m.cutoff, 425.0f);
    EXPECT_FLOAT_EQ(sent[2].m.cutoff, 425.0f);

    // Block 5 now plays nowhere: its values are stored and nothing is sent.
    q->sent.clear();
    // Id 314 is local 4 of block 5. The value must still be kept, so that it is there when a
    // position takes up the block again.
    q->setParameter(62 * 5 + 4, 0.9f);
    EXPECT_EQ(q->getParameter(62 * 5 + 4), 0.9f);
    EXPECT_TRUE(q->parameterMessages().empty()) << Codes(q->parameterMessages());
}

TEST_F(VoixTest, PatchReferencesAboveSevenCountAsSevenAndNegativeOnesAsZero)
{
    ParamProgramme* p = q->getProgramRecord();
    // Positions 0 to 3 get 9, which must count as 7, and positions 4 to 7 get -3, which must count
    // as 0.
    for (int c = 0; c < 8; ++c)
        p->floatAt(1136 + c) = c < 4 ? 9.0f : -3.0f;
    // Replaces the reference of position 7 (1136 + 7), so NaN has to count as 0 like the negative
    // ones.
    p->floatAt(1143) = std::numeric_limits<float>::quiet_NaN();
    // The floats were written straight into the record. Writing one reference back through the
    // setter makes the instrument take up all eight.
    q->applyPatchReferences();
    int positions[Quorx::kNbPositions];
    ASSERT_EQ(q->ListedPositions(7, positions), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(positions[i], i);
    ASSERT_EQ(q->ListedPositions(0, positions), 4);
    // The last of the four positions on block 0 is 7, the one whose reference is NaN.
    EXPECT_EQ(positions[3], 7);
}

TEST_F(VoixTest, AChangeToAnotherProgramRecordOnlyStoresIt)
{
    ParamProgramme other{};
    other.setToDefaultV1();
    const float before = q->getParameter(62 + 4);
    // Same id as the parameter read above, but aimed at a record that is not playing. The live
    // value must stay as it was and no message may go out.
    q->setParameterEx(62 + 4, 0.9f, &other);
    EXPECT_EQ(q->getParameterEx(62 + 4, &other), 0.9f);
    EXPECT_EQ(q->getParameter(62 + 4), before);
    EXPECT_TRUE(q->parameterMessages().empty()) << Codes(q->parameterMessages());
}

// --- Cords and flags ------------------------------------------------------------------------------

TEST_F(VoixTest, PwmDepthPatchesTheLfoOnceAndRemovesItOnceAtZero)
{
    // The steps run on one instance and their order matters: a cord message is sent only when the
    // depth moves between zero and non-zero. So 0.3 patches, 0.5 sends no cord, the first 0 frees
    // and the second 0 does nothing. NaN is not equal to zero, so it patches again.
    const struct
    {
        float depth;
        int cords; // cord messages after the depth message
        long cordCode;
    } steps[] = {{0.3f, 1, Quorx::kCordPatch},
                 {0.5f, 0, 0},
                 {0.0f, 1, Quorx::kCordFree},
                 {0.0f, 0, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 1, Quorx::kCordPatch}};
    for (const auto& step : steps)
    {
        q->sent.clear();
        q->setParameter(62 * kBlock + 1, step.depth);
        const std::vector<Sent> sent = q->parameterMessages();
        // The depth message is sent on every step and comes first, with the cord message after it
        // if there is one.
        ASSERT_EQ(sent.size(), 1u + step.cords) << step.depth << ": " << Codes(sent);
        EXPECT_EQ(sent[0].code, kMsgPwmDepth1);
        // The last step stores NaN, and the converted depth must still be a finite number.
        EXPECT_TRUE(std::isfinite(sent[0].m.valueA));
        if (step.cords == 1)
        {
            EXPECT_EQ(sent[1].code, step.cordCode);
            EXPECT_EQ(sent[1].m.selector, 29) << "per-voice LFO I";
            EXPECT_EQ(sent[1].m.which, 4) << "PWM input of oscillator I";
            EXPECT_EQ(sent[1].m.position, kBlock);
        }
        // The flag is down only for a depth of exactly zero. NaN fails the comparison, so the flag
        // is expected to be up for it.
        EXPECT_EQ(q->GetCordFlag(kBlock, Quorx::kCordPwm1), !(step.depth == 0.0f));
    }
}

TEST_F(VoixTest, LevelsGoThroughTheVoiceMixerWhileTheSineStageIsIn)
{
    q->slot(kBlock, 9) = 0.4f;
    q->slot(kBlock, 10) = 0.7f;
    q->slot(kBlock, 48) = 0.45f;
    q->slot(kBlock, 49) = 0.65f;
    // Raises the two sine flags directly instead of going through the parameters that normally
    // patch the cords, so the level handlers below take their other branch.
    q->ExchangeCordFlag(kBlock, Quorx::kCordSine1, true);
    q->ExchangeCordFlag(kBlock, Quorx::kCordSine2, true);
    using namespace qp;
    // With the sine stage in, the two levels are no longer multiplied into one VCA level. The
    // converted 0.4 goes to mixer input 0 and the converted 0.7 alone to the VCA. Without the
    // flag, one message would carry their product.
    ExpectMessages(reapply(kBlock, 8),
                   {{kMsgMixerGain, {FIELD(amount, ParamToVolVcf(0.4f)), FIELD(which, 0)}},
                    {kMsgVcaLevel1, {FIELD(amount, ParamToVolVca(0.7f))}}},
                   kBlock, "LEVEL_VCF1 with sine I in");
    // Line II splits the same way, on mixer input 2. Local 43 is the amplifier side of the pair,
    // and it too must resend both levels.
    ExpectMessages(reapply(kBlock, 43),
                   {{kMsgMixerGain, {FIELD(amount, ParamToVolVcf(0.45f)), FIELD(which, 2)}},
                    {kMsgVcaLevel2, {FIELD(amount, ParamToVolVca(0.65f)), FIELD(valueA, 0)}}},
                   kBlock, "VOLUME_VCA2 with sine II in");
}

TEST_F(VoixTest, TempoSynchronisedLfoCarriesTheHostTempo)
{
    FakeHost::get().tempo = 90.0;
    q->setSampleRate(44100.0f);
    q->resume();
    // Rendering a buffer first lets the instrument pick up the host's 90 BPM. The tempo must be
    // known before the parameter change that sends it.
    q->render(64);
    q->slot(kBlock, 15) = 0.0f;
    q->slot(kBlock, 19) = 1.0f;
    q->sent.clear();
    q->setParameter(62 * kBlock, 0.0f);
    q->render(1); // the message waits in the queue for the callback
    const std::vector<Sent> sent = q->parameterMessages();
    ASSERT_EQ(sent.size(), 1u) << Codes(sent);
    EXPECT_EQ(sent[0].m.tempoSync, 1);
    EXPECT_FLOAT_EQ(sent[0].m.tempo, 90.0f);
    EXPECT_EQ(sent[0].m.division, -8);
}

// --- Program loads and host automation ------------------------------------------------------------

TEST_F(VoixTest, ProgramLoadDrivesEveryPositionWithTheBlockItPlays)
{
    ParamProgramme* p = q->getProgramRecord();
    // Gives each block its own cutoff, from 0 for block 0 to 0.7 for block 7, so a received cutoff
    // tells which block it came from.
    for (int block = 0; block < 8; ++block)
        p->sem[block].param[5] = 0.1f * static_cast<float>(block); // high-pass cutoff I, per block
    // Block 3 plays on two positions and block 4 on none, so a load that sends block c to position
    // c cannot pass.
    const int plays[8] = {3, 3, 0, 7, 1, 6, 2, 5};                 // position -> block
    // Stored directly in the record, so nothing takes effect until one of the loads below applies
    // it.
    for (int c = 0; c < 8; ++c)
        p->floatAt(1136 + c) = static_cast<float>(plays[c]);

    // The same expectations are checked for both ways of loading: selecting the program, then
    // handing the record back as a chunk.
    for (int load = 0; load < 2; ++load)
    {
        q->sent.clear();
        if (load == 0)
        {
            q->dispatcher(effSetProgram, 0, 0, nullptr, 0.0f);
        }
        else
        {
            std::vector<unsigned char> chunk(5396);
            // The chunk is a separate copy, so the load does not read from the very record it is
            // writing.
            std::memcpy(chunk.data(), p, chunk.size());
            q->dispatcher(effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), chunk.data(), 0.0f);
        }
        // The last cutoff each position received is the one of the block it plays.
        float last[8];
        // The entries of last have no initial value and may be read only where seen is true.
        bool seen[8] = {};
        for (const Sent& s : q->parameterMessages())
            if (s.code == kMsgFilter1)
            {
                // The position indexes the two arrays of eight, so it is checked before use and
                // stops the test if it is out of range.
                ASSERT_GE(s.m.position, 0);
                ASSERT_LT(s.m.position, 8);
                // A load may send the cutoff of a position more than once. Later messages
                // overwrite earlier ones, as only the final value is what the position plays with.
                last[s.m.position] = s.m.cutoff;
                seen[s.m.position] = true;
            }
        for (int c = 0; c < 8; ++c)
        {
            ASSERT_TRUE(seen[c]) << (load == 0 ? "program" : "chunk") << " load, position " << c;
            // Position 0 plays block 3, so it must end on the frequency for 0.3, while position 2
            // plays block 0 and must end on the one for 0.
            EXPECT_FLOAT_EQ(last[c], qp::ParamToFreq(0.1f * static_cast<float>(plays[c])))
                << (load == 0 ? "program" : "chunk") << " load, position " << c;
        }
    }
}

TEST_F(VoixTest, HostAutomationReachesThePositionThroughTheEffect)
{
    AEffect* effect = q->getAeffect();
    q->sent.clear();
    // Calls through the function pointer of the effect structure, the way a host does, with id 192
    // for local 6 of block 3.
    effect->setParameter(effect, 62 * 3 + 6, 0.55f); // "CUTOFF_LOW1" of block 3
    const std::vector<Sent> sent = q->parameterMessages();
    // One cutoff change sends both filters of the line: the high-pass message first, then the
    // low-pass one checked here.
    ASSERT_EQ(sent.size(), 2u) << Codes(sent);
    EXPECT_EQ(sent[1].code, kMsgFilter3);
    EXPECT_EQ(sent[1].m.position, 3);
    EXPECT_FLOAT_EQ(sent[1].m.cutoff, 425.0f);
}

TEST_F(VoixTest, ChunkLoadsAndAutomationFromAHostThreadWhileTheAudioThreadPlays)
{
    TestQuorx player;
    player.setSampleRate(44100.0f);
    player.resume();
    // Copied before the host thread exists, so building the chunk never reads the live record
    // during playback.
    ParamProgramme program = *player.getProgramRecord();
    for (int block = 0; block < 8; ++block)
        for (int slot = 0; slot < 82; ++slot)
            program.sem[block].param[slot] = static_cast<float>((block * 7 + slot * 3) % 10) / 10.0f;
    std::vector<unsigned char> chunk(sizeof program);
    std::memcpy(chunk.data(), &program, chunk.size());

    std::atomic<bool> done{false};
    std::thread host(
        [&]
        {
            // Each round loads the chunk and then overwrites all 496 voice parameters, eight
            // blocks of 62. The last write to each id is therefore known, and the final check
            // relies on that.
            for (int load = 0; load < 3; ++load)
            {
                player.setChunk(chunk.data(), static_cast<VstInt32>(chunk.size()));
                for (int id = 0; id < 496; ++id)
                    player.setParameter(id, static_cast<float>(id % 13) / 12.0f);
            }
            done = true;
        });
    int buffers = 0;
    // Plays until the host thread is done, and for at least 40 buffers even if it finishes sooner.
    while (!done.load() || buffers < 40)
    {
        player.sendMidi({{0, static_cast<uint8_t>(buffers % 2 == 0 ? 0x90 : 0x80), 60, 100}});
        player.render(128);
        ASSERT_TRUE(std::isfinite(player.peak())) << "buffer " << buffers;
        ++buffers;
    }
    // The parameters are compared only after the join, when no thread can still change them.
    host.join();
    player.render(128);
    EXPECT_TRUE(std::isfinite(player.peak()));
    // Compared for exact equality, since the setter must keep the value as given. The same
    // expression computes both sides: id 14 gives 1/12.
    for (int id = 0; id < 496; ++id)
        ASSERT_EQ(player.getParameter(id), static_cast<float>(id % 13) / 12.0f) << id;
}

// --- Values no converter expects ------------------------------------------------------------------

bool AllFloatsFinite(const ParamQuor& m)
{
    // The list is kept by hand, so a float field added to the message has to be added here as well
    // or it goes unchecked. Fields that a given code does not use must be finite too.
    const float values[] = {m.sampleRate,  m.width,       m.factor,      m.resonance,   m.cutoff,
                            m.bend,        m.controller,  m.pressure,    m.glideTime,   m.amount,
                            m.pan,         m.valueA,      m.valueB,      m.valueC,      m.valueD,
                            m.rate,        m.tempo,       m.periodMs,    m.envelope[0], m.envelope[1],
                            m.envelope[2], m.envelope[3], m.envelope[4], m.envelope[5]};
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

TEST_F(VoixTest, NonFiniteAndOutOfRangeStoredValuesSendDefinedMessagesAndRenderFinite)
{
    q->setSampleRate(44100.0f);
    q->resume();
    // Covers NaN, both infinities, values just outside and far outside the range, and a negative
    // number too small for normal float precision.
    const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            -3.0f,
                            4.0f,
                            1e30f,
                            -1e-40f};
    for (float bad : values)
    {
        SCOPED_TRACE(bad);
        // Fills every float of the block before any setter runs, so handlers that combine several
        // slots find bad values in all of them, not only in the one being set.
        for (int n = 0; n < ParamSem::kNbFloats; ++n)
            q->slot(kBlock, n) = bad;
        q->sent.clear();
        // Sends the same bad value through the setter of every voice local, which runs all the
        // handlers of the block.
        for (int local = 0; local < ParamIds::kVoiceBlock; ++local)
            q->setParameter(62 * kBlock + local, bad);
        q->render(1); // while processing, the callback applies what the setter queued
        const std::vector<Sent> sent = q->parameterMessages();
        ASSERT_FALSE(sent.empty());
        for (const Sent& s : sent)
        {
            EXPECT_TRUE(AllFloatsFinite(s.m)) << "code " << s.code;
            // These limits are checked on every message whatever its code, so messages that do not
            // use semitones or width must leave them within range too.
            EXPECT_GE(s.m.semitones, -12);
            EXPECT_LE(s.m.semitones, 12);
            EXPECT_GE(s.m.width, 0.0f);
            EXPECT_LE(s.m.width, 1.0f);
            // The amount field is shared by several codes, and the range from -1 to 1 is required
            // only of modulation amounts.
            if (s.code == kMsgMatrixAmount)
            {
                EXPECT_GE(s.m.amount, -1.0f);
                EXPECT_LE(s.m.amount, 1.0f);
            }
        }
        // A note has to sound for the bad values to reach the audio. Eight buffers of 256 frames
        // follow, and the key is released before the next value is tried on the same instance.
        q->sendMidi({{0, 0x90, 60, 100}});
        for (int buffer = 0; buffer < 8; ++buffer)
        {
            q->render(256);
            ASSERT_TRUE(std::isfinite(q->peak())) << "buffer " << buffer;
        }
        q->sendMidi({{0, 0x80, 60, 0}});
    }
}
} // namespace
