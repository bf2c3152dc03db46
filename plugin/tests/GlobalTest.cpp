// The global and performance parameters: which codes and fields each id sends, with the stored
// values converted; pitch bend, wheel and expression from MIDI; the trap doors, zones, cards,
// tuning, tempo-synchronised times and the preset selection with its load on program change.
#include "RecordingQuorx.h"

#include "ParamConverters.h"
#include "ParamIds.h"
#include "PresetModel.h"
#include "PresetTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using quorxtest::ExpectMessages;
using quorxtest::FakeHost;
using quorxtest::Msg;
using quorxtest::RecordingQuorx;
using quorxtest::Sent;
namespace qp = quorx::params;

namespace
{
// Checks what the instrument sends to its engine by writing stored values, re-applying parameter
// ids or feeding MIDI and chunks, and comparing the recorded messages. Two numberings run through
// it: ids name parameters as the host sets them, while indices address floats in the program
// record, so id 530 and index 1184 are the same level. A table covers the plain conversions, and
// separate tests cover what depends on order or state: position lists, tempo, preset loading and a
// held engine. The fixture gives each test a new instrument and a reset host.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class GlobalTest : public ::testing::Test
{
  protected:
    // The host is reset before the instrument is constructed, so answers changed by an earlier
    // test cannot reach the constructor. Clearing the record afterwards leaves a test with only
    // the messages it causes itself.
    void SetUp() override
    {
        FakeHost::get().reset();
        q = std::make_unique<RecordingQuorx>();
        q->sent.clear();
    }
    // The instrument is destroyed before the count is read; anything other than 0 means that a
    // test left an instance alive.
    void TearDown() override
    {
        q.reset();
        EXPECT_EQ(Quorx::GetInstanceCount(), 0);
    }
    std::unique_ptr<RecordingQuorx> q;
};

// One row of the table: the values to store, the ids to re-apply and the messages each of these
// ids must produce on its own.
struct Case
{
    std::string what;
    std::vector<int> ids; // every id sends the same messages
    // Pairs of program record index and stored value. They are written into the one instrument the
    // whole table shares and are not undone, so a row must store whatever its expected fields
    // depend on.
    std::vector<std::pair<int, float>> floats;
    // The messages expected from one id, naming just the fields the row is about; an empty list
    // stands for an id that stores its value and sends nothing.
    std::vector<Msg> expected;
    int position = -1; // every message's position, -1 for none checked
};

// Keeps the table rows short; the argument is a message field, which may be an array element such
// as envelope[0].
#define F QUORX_FIELD

// Builds the table in two parts: rows written out for the shared settings, then a loop for those
// that exist once per position. Expected values are either literal numbers, which pin a conversion
// down, or calls to the converters, which check only that the right stored value reaches the right
// field.
std::vector<Case> GlobalCases()
{
    using namespace qp;
    // Many amounts are stored inverted: touch speed 0.25 is sent as 0.75. Choices divide the range
    // into equal bands: waveform 0.4 x 6 = 2.4 lies in the third sixth and gives 65, and
    // arpeggiator pattern 0.7 x 5 = 3.5 lies in the fourth fifth and gives 1. Zone values lose
    // their fraction, so 36.2 becomes key 36, and out-of-range ones are limited, so -40 becomes 0
    // and 1e30 becomes 127. The card count is one more than the stored extra cards: 2.5 gives 2 +
    // 1 = 3, and 7 stops at 4.
    std::vector<Case> cases = {
        {"global LFO fastest, random hold", {496, 2040}, {{1231, 0}, {1235, 0.1f}},
         {{kMsgLfoGlobal, {F(rate, 60), F(waveform, 70), F(tempo, 120), F(tempoSync, 0)}}}},
        {"global LFO slowest, sine", {496, 2040}, {{1231, 1}, {1235, 0.9f}},
         {{kMsgLfoGlobal, {F(rate, 0.0125), F(waveform, 64)}}}},
        {"global LFO waveforms by sixths", {2040}, {{1231, 0.5f}, {1235, 0.2f}},
         {{kMsgLfoGlobal, {F(rate, ParamToFreqVib(0.5f)), F(waveform, 69)}}}},
        {"global LFO square", {2040}, {{1235, 0.4f}}, {{kMsgLfoGlobal, {F(waveform, 65)}}}},
        {"global LFO rising saw", {2040}, {{1235, 0.6f}}, {{kMsgLfoGlobal, {F(waveform, 66)}}}},
        {"global LFO falling saw", {2040}, {{1235, 0.7f}}, {{kMsgLfoGlobal, {F(waveform, 67)}}}},
        {"vibrato and touch amounts",
         {497, 498, 499, 509, 510},
         {{1232, 0.2f}, {1245, 0.4f}, {1233, 0.3f}, {1246, 0.6f}, {1234, 0.1f}},
         {{kMsgOscFm1, {F(valueA, ParamToVibAmount(0.8f)), F(valueB, ParamToVibAmount(0.6f))}},
          {kMsgOscFm2, {F(valueA, ParamToVibAmount(0.8f)), F(valueB, ParamToVibAmount(0.6f))}},
          {kMsgFilterFm3, {F(valueA, 0.7), F(valueB, 0.4)}},
          {kMsgFilterFm4, {F(valueA, 0.7), F(valueB, 0.4)}},
          {kMsgFilterFm1, {F(valueA, 0.7), F(valueB, 0.4)}},
          {kMsgFilterFm2, {F(valueA, 0.7), F(valueB, 0.4)}},
          {kMsgVcaAmount5First, {F(valueA, 0.9)}},
          {kMsgVcaAmount5Second, {F(valueA, 0.9)}}}},
        {"ring modulator",
         {500, 501, 502, 503, 504, 2106},
         {{1345, 1}, {1239, 0.3f}, {1240, 0.25f}, {1236, 0.1f}, {1237, 0.2f}, {1238, 0.4f}},
         {{kMsgRingMod,
           {F(option, 1), F(rate, ParamToFreqRing(0.7f)), F(valueA, 0.75), F(envelope[0], ParamToMilliSecAttRing(0.9f)),
            F(envelope[1], ParamToMilliSecDecRing(0.8f)), F(envelope[4], 0.6)}}}},
        {"brilliance and resonance", {505, 506}, {{1241, 0.2f}, {1242, 0.9f}},
         {{kMsgFilterOffset, {F(valueA, 0.5f * ParamToBrillance(0.2f)), F(valueB, ParamToBrillance(0.9f))}}}},
        {"portamento, touch at 0", {507, 516}, {{1267, 1}, {1252, 0.3f}, {1243, 0}},
         {{kMsgGlide, {F(option, 1), F(glideTime, ParamToMilliSecPort(0.3f)), F(valueA, 1.5)}}}},
        {"portamento from the glissando switch", {2049}, {{1267, 1}, {1252, 0.3f}, {1243, 0}},
         {{kMsgGlide, {F(option, 1), F(glideTime, ParamToMilliSecPort(0.3f)), F(valueA, 1)}}}},
        {"touch speed", {508}, {{1244, 0.25f}}, {{kMsgLfoGlobalDepth, {F(valueA, 0.75)}}}},
        {"keyboard scaling", {511, 512, 513, 514}, {{1247, 0.1f}, {1248, 0.2f}, {1249, 0.3f}, {1250, 0.4f}},
         {{kMsgKeyboardScaling, {F(valueA, 0.1f), F(valueB, 0.2f), F(valueC, 0.3f), F(valueD, 0.4f)}}}},
        {"volume", {515}, {{1251, 0.75f}}, {{kMsgMasterVolume, {F(amount, ParamToVolGen(0.75f))}}}},
        {"chorus on, first type", {517, 518, 2041, 2042}, {{1255, 1}, {1256, 0.2f}, {1253, 0.5f}, {1254, 0.6f}},
         {{kMsgChorus, {F(option, 1), F(waveform, 1), F(rate, ParamToLowFreq(0.5f)), F(valueA, 0.6f)}}}},
        {"chorus off, second type", {2041}, {{1255, 0}, {1256, 0.7f}}, {{kMsgChorus, {F(option, 0), F(waveform, 0)}}}},
        {"delay synchronised at its slowest division", {519, 520, 521, 2043, 2044},
         {{1260, 1}, {1261, 1}, {1257, 0}, {1258, 0.4f}, {1259, 0.3f}},
         {{kMsgDelay, {F(option, 1), F(division, 8), F(tempo, 120), F(tempoSync, 1), F(periodMs, 0.2),
                       F(amount, 0.4f), F(valueA, 0.3f)}}}},
        {"delay free", {2044}, {{1260, 0}, {1261, 0}, {1257, 0}},
         {{kMsgDelay, {F(option, 0), F(division, 1), F(tempo, 120), F(tempoSync, 0), F(periodMs, 0.2)}}}},
        {"pedals", {2045, 2046, 2047, 2048, 2050, 2051},
         {{1262, 1}, {1263, 0}, {1264, 0.5f}, {1266, 1}, {1268, 1}, {1269, 0}},
         {{kMsgSustainSettings, {F(selector, 0), F(option, 1), F(mode, 1), F(envelope[2], ParamToMilliSecSustain(0.5f))}},
          {kMsgExpressionMode, {F(selector, 1), F(mode, 0)}}}},
        {"pitch bend at the centre", {546}, {{1208, 0.5f}}, {{kMsgPitchBend, {F(bend, 0)}}}},
        {"pitch bend down", {546}, {{1208, 0}}, {{kMsgPitchBend, {F(bend, -1)}}}},
        {"pitch bend up", {546}, {{1208, 1}}, {{kMsgPitchBend, {F(bend, 1)}}}},
        {"pitch bend not a number", {546}, {{1208, kNaN}}, {{kMsgPitchBend, {F(bend, -1)}}}},
        {"modulation wheel", {547}, {{1209, 0.4f}}, {{kMsgWheel, {F(controller, 0.4f)}}}},
        {"expression", {548}, {{1210, 0.6f}}, {{kMsgExpression, {F(controller, 0.6f)}}}},
        {"bend range and the wheel on the vibrato", {2090, 2091, 2092}, {{1280, 1}, {1265, 1}, {1279, 0.5f}},
         {{kMsgBendRange, {F(selector, 1), F(option, 1), F(bend, 0.5)}}}},
        {"bend off", {2091}, {{1280, 0}, {1265, 0}, {1279, 1}},
         {{kMsgBendRange, {F(selector, 0), F(option, 0), F(bend, 1)}}}},
        {"two extra cards", {2096}, {{1335, 2.5f}}, {{kMsgCardCount, {F(count, 3)}}}},
        {"cards beyond the engine", {2096}, {{1335, 7}}, {{kMsgCardCount, {F(count, 4)}}}},
        {"cards not a number", {2096}, {{1335, kNaN}}, {{kMsgCardCount, {F(count, 1)}}}},
        {"master tune", {2105}, {{1336, 1}}, {{kMsgMasterTune, {F(factor, 1.032354)}}}},
        {"stored only", {2060, 2107, 2108}, {{1346, 1}, {1347, 1}}, {}},
        {"zone 2, first mode", {2066, 2067, 2068, 2069, 2070},
         {{1216, 3.6f}, {1217, 36.2f}, {1218, 96.9f}, {1219, 0}, {1220, 1}},
         {{kMsgZone, {F(zone, 1), F(zoneChannel, 3), F(zoneLowKey, 36), F(zoneHighKey, 96), F(zoneMode, 7),
                      F(selector, 1)}}}},
        {"zone 2, mode 9 is 6", {2069}, {{1219, 9}, {1220, 0}}, {{kMsgZone, {F(zoneMode, 6), F(selector, 0)}}}},
        {"zone 4, mode 3, all channels", {2076, 2077, 2078, 2079, 2080},
         {{1226, 16}, {1227, 0}, {1228, 127}, {1229, 3.5f}, {1230, 0}},
         {{kMsgZone, {F(zone, 3), F(zoneChannel, 16), F(zoneLowKey, 0), F(zoneHighKey, 127), F(zoneMode, 3)}}}},
        {"zone 3, mode 5, channel 10", {2071, 2072, 2073, 2074, 2075},
         {{1221, 9}, {1222, 60}, {1223, 72}, {1224, 5}, {1225, 0.5f}},
         {{kMsgZone, {F(zone, 2), F(zoneChannel, 9), F(zoneLowKey, 60), F(zoneHighKey, 72), F(zoneMode, 5),
                      F(selector, 1)}}}},
        {"zone 1 from values no selector holds", {2061, 2062, 2063, 2064, 2065},
         {{1211, kNaN}, {1212, -40}, {1213, 1e30f}, {1214, -kInf}, {1215, kNaN}},
         {{kMsgZone, {F(zone, 0), F(zoneChannel, 16), F(zoneLowKey, 0), F(zoneHighKey, 127), F(zoneMode, 6),
                      F(selector, 0)}}}},
        {"arpeggiator free at its slowest", {2081, 2082, 2083, 2084, 2085, 2086, 2087},
         {{1270, 0.1f}, {1271, 0}, {1272, 0}, {1273, 1}, {1274, 0.3f}, {1275, 1}, {1276, 0.8f}},
         {{kMsgArpeggiator, {F(arpOn, 1), F(arpHold, 2), F(mode, 4), F(arpRepeats, 4), F(arpOctaves, 2),
                             F(tempo, 120), F(tempoSync, 0), F(division, 1), F(periodMs, 5000)}}}},
        {"arpeggiator free at its fastest", {2082}, {{1270, 0.9f}, {1271, 1}, {1273, 0}, {1274, 0}, {1275, 0}, {1276, 0.6f}},
         {{kMsgArpeggiator, {F(arpOn, 0), F(arpHold, 0), F(mode, 0), F(arpRepeats, 3), F(arpOctaves, 1),
                             F(periodMs, 0.2)}}}},
        {"arpeggiator synchronised", {2083}, {{1270, 0.5f}, {1271, 0.5f}, {1272, 1}},
         {{kMsgArpeggiator, {F(mode, 2), F(tempoSync, 1), F(tempo, 120), F(division, -2),
                             F(periodMs, ParamToMilliSecDelaiSte(0.5f))}}}},
        {"arpeggiator patterns in fifths", {2081}, {{1270, 0.3f}}, {{kMsgArpeggiator, {F(mode, 3)}}}},
        {"arpeggiator pattern at 0.7", {2081}, {{1270, 0.7f}}, {{kMsgArpeggiator, {F(mode, 1)}}}},
    };
    // Ids and indices advance together with the position, and the last member of each row makes
    // the test check that the message is addressed to that same position.
    for (int p = 0; p < 8; ++p)
    {
        const std::string n = std::to_string(p + 1);
        cases.push_back({"pan " + n, {522 + p}, {{1176 + p, 0.3f}}, {{kMsgPan, {F(pan, 0.3f)}}}, p});
        cases.push_back({"level " + n, {530 + p}, {{1184 + p, 1}}, {{kMsgLevel, {F(amount, 0.997241)}}}, p});
        // Fine tune and transposition have separate ids, but either one sends both values, and
        // sends them twice, once under each of the two pitch factor codes. A stored transposition
        // of 0.75 arrives as 18 semitones.
        cases.push_back({"tuning " + n,
                         {538 + p, 2052 + p},
                         {{1192 + p, 0.25f}, {1200 + p, 0.75f}},
                         {{kMsgPitchFactorsCD1, {F(factor, ParamToFineTune(0.25f)), F(semitones, 18)}},
                          {kMsgPitchFactorsCD2, {F(factor, ParamToFineTune(0.25f)), F(semitones, 18)}}},
                         p});
        // The zone number loses its fraction, so 2.7 is zone 2. The two rows after it take the
        // edges: 9 is limited to 4, which stands for no zone, and a value that is not a number
        // becomes zone 0.
        cases.push_back({"zone of position " + n, {2008 + p}, {{1144 + p, 2.7f}}, {{kMsgZonePosition, {F(zone, 2)}}}, p});
        cases.push_back({"no zone for position " + n, {2008 + p}, {{1144 + p, 9}}, {{kMsgZonePosition, {F(zone, 4)}}}, p});
        cases.push_back({"zone of position " + n + " not a number", {2008 + p}, {{1144 + p, kNaN}},
                         {{kMsgZonePosition, {F(zone, 0)}}}, p});
        // A stored 0.5 already counts as on here, while the effects send below shows 0.4 as off.
        cases.push_back({"portamento switch " + n, {2016 + p}, {{1152 + p, 0.5f}}, {{kMsgPortamentoSwitch, {F(selector, 1)}}}, p});
        cases.push_back({"ring send " + n, {2024 + p}, {{1160 + p, 1}}, {{kMsgRingSend, {F(selector, 1)}}}, p});
        cases.push_back({"effects send " + n, {2032 + p}, {{1168 + p, 0.4f}}, {{kMsgEffectsSend, {F(selector, 0)}}}, p});
        cases.push_back({"detune spread " + n, {2097 + p}, {{1337 + p, 0.3f}}, {{kMsgDetuneSpread, {F(factor, 0.3f)}}}, p});
    }
    return cases;
}

// --- Every id -------------------------------------------------------------------------------------

TEST_F(GlobalTest, EveryGlobalAndPerformanceIdSendsItsMessagesWithItsValuesConverted)
{
    // Collects the ids that had a row, so that the loops at the end can find those that had none.
    std::set<int> covered;
    for (const Case& c : GlobalCases())
    {
        // Writing through the reference only changes the stored float; the conversion under test
        // happens when the id is re-applied below.
        for (const auto& [index, value] : c.floats)
            q->at(index) = value;
        for (int id : c.ids)
        {
            covered.insert(id);
            // Each id of a row is checked separately against the full list, because changing any
            // one of several related settings has to send the complete message.
            ExpectMessages(q->reapply(id), c.expected, c.position, c.what + ", id " + std::to_string(id));
        }
    }
    // The trap doors, the patch references and the selection have tests of their own.
    const std::set<int> elsewhere = {2088, 2089, 2093, 2094, 2095};
    // A new id inside these two ranges makes the test fail until it gets a row above or is listed
    // as tested elsewhere.
    for (int id = 496; id <= 548; ++id)
        EXPECT_TRUE(covered.count(id)) << "id " << id << " has no case";
    for (int id = 2008; id <= 2108; ++id)
        EXPECT_TRUE(covered.count(id) || elsewhere.count(id)) << "id " << id << " has no case";
}

// Id 532 is two above the first level id, 530, so the message must carry position 2. A stored 1 is
// sent as 0.997241, not as exactly 1.
TEST_F(GlobalTest, VolumeOfTheThirdPositionAtFull)
{
    ExpectMessages(q->set(532, 1.0f), {{kMsgLevel, {F(amount, 0.997241)}}}, 2, "VOLUME_VOIE3 at 1");
}

// Both ids send the glide message but with different factors, 1.5 from id 507 and 1 from id 2049,
// so the one set last decides. The order of the two calls is therefore the point of the test.
TEST_F(GlobalTest, GlissandoAfterTouchInitialDropsTheFactor)
{
    ExpectMessages(q->set(507, 0.0f), {{kMsgGlide, {F(valueA, 1.5)}}}, -1, "TOUCH_INITIAL at 0");
    ExpectMessages(q->set(2049, 0.0f), {{kMsgGlide, {F(valueA, 1)}}}, -1, "GLISSENDO afterwards");
}

// --- MIDI -----------------------------------------------------------------------------------------

TEST_F(GlobalTest, PitchBendWheelAndExpressionFromMidiReachTheEngine)
{
    q->setSampleRate(44100.0f);
    q->resume();
    q->render(64);
    // A bend is the 14-bit number d1 + 128 x d2, scaled to -1 up to just below 1: bytes 0 and 64
    // give 8192 and so 0, while 127 and 127 give 16383 and so about 0.99988. Controllers are
    // divided by 127, so 32 becomes about 0.252. Controllers 11 and 4 both arrive as expression,
    // and the statuses 0xE3 and 0xB5 show that other channels are accepted as well.
    const std::pair<quorxtest::TestQuorx::Midi, std::pair<long, double>> steps[] = {
        {{0, 0xE0, 0, 0}, {kMsgPitchBend, -1.0}},
        {{0, 0xE0, 0, 64}, {kMsgPitchBend, 0.0}},
        {{0, 0xE3, 127, 127}, {kMsgPitchBend, 2.0 * 16383.0 / 16384.0 - 1.0}},
        {{0, 0xB0, 1, 127}, {kMsgWheel, 1.0}},
        {{0, 0xB5, 1, 32}, {kMsgWheel, 32.0 / 127.0}},
        {{0, 0xB0, 11, 64}, {kMsgExpression, 64.0 / 127.0}},
        {{0, 0xB0, 4, 127}, {kMsgExpression, 1.0}},
    };
    for (const auto& [midi, want] : steps)
    {
        // Cleared at each step, so that the count of exactly one below refers to this MIDI event
        // alone.
        q->sent.clear();
        q->sendMidi({midi});
        q->render(1);
        const std::vector<Sent> sent = q->withCode(want.first);
        ASSERT_EQ(sent.size(), 1u) << "status " << int(midi.status) << " " << int(midi.d1);
        // Bend messages carry their value in a field of their own; wheel and expression share the
        // controller field.
        const double got = want.first == kMsgPitchBend ? sent[0].m.bend : sent[0].m.controller;
        EXPECT_NEAR(got, want.second, 1e-6) << "status " << int(midi.status) << " " << int(midi.d1);
    }
}

// --- Patch references and the multi trap door -------------------------------------------------------

TEST_F(GlobalTest, PatchReferencesAllZeroPutEveryPositionOnBlockZeroAndResendTheVoices)
{
    for (int c = 0; c < 8; ++c)
        q->at(1136 + c) = 0.0f;
    // Recording is switched on just around the call, so the list holds the ids set by this one
    // re-application and nothing from the preparation.
    q->sets.clear();
    q->recordSets = true;
    // Only the first of the eight references is re-applied, yet all eight positions must move:
    // handling one reference rebuilds the lists from all the stored ones.
    q->reapply(2000);
    q->recordSets = false;
    EXPECT_EQ(q->positionsOf(0), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    for (int block = 1; block < 8; ++block)
        EXPECT_TRUE(q->positionsOf(block).empty()) << block;
    // The voice ids form two runs, 0 to 495 and 1000 to 1351, which makes 848 ids to be found in
    // this order.
    std::vector<int> expected;
    for (int id = 0; id < 496; ++id)
        expected.push_back(id);
    for (int id = 1000; id < 1352; ++id)
        expected.push_back(id);
    // Each voice id in order after the reference itself (the sine stages also re-send their
    // filter level: only first times count).
    ASSERT_FALSE(q->sets.empty());
    EXPECT_EQ(q->sets.front(), 2000);
    std::vector<int> firstTimes;
    std::set<int> seen;
    // Starts at 1 to skip the reference itself. The insertion reports true only for an id not met
    // before, so repeats are dropped while the order of first appearance is kept.
    for (size_t i = 1; i < q->sets.size(); ++i)
        if (seen.insert(q->sets[i]).second)
            firstTimes.push_back(q->sets[i]);
    EXPECT_EQ(firstTimes, expected);
    // Block 0's cutoff now reaches all eight positions.
    std::set<int64_t> positions;
    // Gathered as a set because a position may receive the message more than once; what counts is
    // that all eight are reached.
    for (const Sent& s : q->withCode(kMsgFilter1))
        positions.insert(s.m.position);
    EXPECT_EQ(positions.size(), 8u);
}

TEST_F(GlobalTest, SinglePatchModePlaysOneBlockEverywhereAndMultiModeRestoresThePositions)
{
    // These values differ from the neutral ones that single patch mode sends, apart from none of
    // the levels being full, so a stored value that leaked through would show.
    for (int p = 0; p < 8; ++p)
    {
        q->at(1176 + p) = 0.1f * static_cast<float>(p);  // pans
        q->at(1184 + p) = 0.6f;                          // levels
        q->at(1192 + p) = 0.2f;                          // fine tunes
        q->at(1200 + p) = 1.0f;                          // transpositions
    }
    // One extra card means a count of 2 in multi mode, whereas single patch mode must send 1
    // despite this setting.
    q->at(1335) = 1.0f; // one extra card
    // The value is one more than the block to play, since 0 is multi mode: 3 selects block 2.
    q->at(1278) = 3.0f;
    const std::vector<Sent> single = q->reapply(2089);
    ASSERT_FALSE(single.empty());
    ExpectMessages({single.front()}, {{kMsgCardCount, {F(count, 1)}}}, -1, "one card");
    EXPECT_EQ(q->positionsOf(2), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // The last 32 messages: pans, levels, then the tuning pair of each position.
    ASSERT_GE(single.size(), 32u);
    // The neutral values must come last, or the re-sent settings could replace them. For position
    // 3 they sit at places 3 (pan), 11 (level), and 22 and 23 (the tuning pair).
    const std::vector<Sent> tail(single.end() - 32, single.end());
    for (int p = 0; p < 8; ++p)
    {
        ExpectMessages({tail[p]}, {{kMsgPan, {F(pan, 0.5)}}}, p, "centred pan");
        ExpectMessages({tail[8 + p]}, {{kMsgLevel, {F(amount, 0.997241)}}}, p, "full level");
        ExpectMessages({tail[16 + 2 * p], tail[17 + 2 * p]},
                       {{kMsgPitchFactorsCD1, {F(factor, 0.99931771), F(semitones, 0)}},
                        {kMsgPitchFactorsCD2, {F(factor, 0.99931771), F(semitones, 0)}}},
                       p, "no tuning offset");
    }
    // Block 2's values reach every position.
    std::set<int64_t> reached;
    for (const Sent& s : single)
        if (s.code == kMsgEnvelope)
            reached.insert(s.m.position);
    EXPECT_EQ(reached.size(), 8u);
    // Neutral values are only sent, never written to the record; otherwise the return to multi
    // mode would have nothing to restore.
    for (int p = 0; p < 8; ++p)
        EXPECT_FLOAT_EQ(q->at(1176 + p), 0.1f * static_cast<float>(p)) << "the stored pans stay";

    // Back to multi mode: the cards, then the stored per-position values and the patch references.
    q->at(1278) = 0.0f;
    q->sets.clear();
    q->recordSets = true;
    const std::vector<Sent> multi = q->reapply(2089);
    q->recordSets = false;
    ASSERT_FALSE(multi.empty());
    ExpectMessages({multi.front()}, {{kMsgCardCount, {F(count, 2)}}}, -1, "cards again");
    // Every block is back to exactly its own position, so no list still holds an entry from single
    // patch mode.
    for (int block = 0; block < 8; ++block)
        EXPECT_EQ(q->positionsOf(block), std::vector<int>{block});
    // One pan for each position, in position order, with the stored values 0 to 0.7 in place of
    // the centred ones.
    const std::vector<Sent> pans = q->withCode(kMsgPan);
    ASSERT_EQ(pans.size(), 8u);
    for (int p = 0; p < 8; ++p)
        EXPECT_FLOAT_EQ(pans[p].m.pan, 0.1f * static_cast<float>(p));
    std::vector<int> order; // the non-voice ids in the order they were re-applied
    // Drops the voice ids, 0 to 495 and 1000 to 1999, and keeps the trap door, the references and
    // the settings per position or zone.
    for (int id : q->sets)
        if ((id >= 496 && id < 1000) || id >= 2000)
            order.push_back(id);
    std::vector<int> expected = {2089};
    // The references come first, then pans, levels and fine tunes as one run of 24 ids, then the
    // transpositions. The sequence is not numeric: the effects sends, 2032 to 2039, precede the
    // ring sends, 2024 to 2031, and the comparison below insists on that.
    const std::pair<int, int> ranges[] = {{2000, 2007}, {522, 545}, {2052, 2059}, {2008, 2015},
                                          {2061, 2065}, {2016, 2023}, {2032, 2039}, {2024, 2031}};
    for (const auto& [first, last] : ranges)
        for (int id = first; id <= last; ++id)
            expected.push_back(id);
    EXPECT_EQ(order, expected);
}

// The stored value can come from outside the program, so it must be limited before it chooses a
// block or indexes a list. The test walks through all lists after each value and checks who plays
// what.
TEST_F(GlobalTest, MultiTrapDoorValuesOutsideItsRangeNeverLeaveThePositionLists)
{
    const struct
    {
        float stored;
        // The fraction is dropped first: 8.9 becomes 8 and selects block 7, the last one, and
        // larger values stay there. Whatever becomes 0, such as 0.5 or -0.5, means multi mode, and
        // so does a value that is not a number. Other negative values select block 0.
        int block; // every position plays this block; -1: each its own (multi mode)
    } cases[] = {{1.0f, 0}, {8.0f, 7}, {8.9f, 7}, {9.0f, 7}, {1e30f, 7}, {kInf, 7}, {-3.0f, 0},
                 {-kInf, 0}, {0.5f, -1}, {kNaN, -1}, {-0.5f, -1}};
    for (const auto& c : cases)
    {
        q->at(1278) = c.stored;
        q->reapply(2089);
        // Counts how often each position is listed over all blocks. The final comparison with
        // eight ones catches a position that was lost as well as one that was listed twice.
        std::vector<int> seen(8, 0);
        for (int block = 0; block < 8; ++block)
            for (int position : q->positionsOf(block))
            {
                // These two checks abort the test before the position is used as an index into the
                // counters.
                ASSERT_GE(position, 0);
                ASSERT_LT(position, 8);
                ++seen[position];
                // In multi mode the references still have their defaults, so position and block
                // are the same number.
                const int expected = c.block >= 0 ? c.block : position;
                EXPECT_EQ(block, expected) << "TRAPPE_MULTI " << c.stored;
            }
        EXPECT_EQ(seen, std::vector<int>(8, 1)) << "TRAPPE_MULTI " << c.stored << ": every position once";
        for (const Sent& s : q->withCode(kMsgCardCount))
        {
            EXPECT_GE(s.m.count, 0);
            EXPECT_LE(s.m.count, 4);
        }
    }
}

// Restores a program whose references are extreme or not numbers, the way a host hands back a
// saved state, and checks that each position still ends up in one valid list.
TEST_F(GlobalTest, PatchReferencesFromAChunkStayInsideTheLists)
{
    // Works on a copy of the current record, so only the references differ from a valid program.
    ParamProgramme program = *q->getProgramRecord();
    const float references[8] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 7.99f, 3.5f, -0.9f};
    // The block each reference must lead to: the fraction is dropped and the result limited to 0
    // to 7, so 7.99 gives 7, 3.5 gives 3 and -0.9 gives 0. A value that is not a number gives 0.
    const int blocks[8] = {0, 7, 0, 7, 0, 7, 3, 0};
    for (int c = 0; c < 8; ++c)
        program.floatAt(1136 + c) = references[c];
    q->setChunk(&program, sizeof program);
    for (int c = 0; c < 8; ++c)
    {
        const std::vector<int> listed = q->positionsOf(blocks[c]);
        EXPECT_NE(std::find(listed.begin(), listed.end(), c), listed.end()) << "position " << c;
    }
    // Each position was found in its expected list above; a total of 8 then leaves no room for
    // duplicates or strays.
    size_t total = 0;
    for (int block = 0; block < 8; ++block)
        total += q->positionsOf(block).size();
    EXPECT_EQ(total, 8u);
}

// --- Tempo ----------------------------------------------------------------------------------------

TEST_F(GlobalTest, AHostTempoOfZeroOrNoneTimesTheSynchronisedSettingsAt120)
{
    q->at(1261) = 1.0f; // delay synchronised
    q->at(1272) = 1.0f; // arpeggiator synchronised
    // Block 1 is used so that the test covers the offset as well: its id below is the one of block
    // 0 plus 44.
    q->slot(1, 19) = 1.0f; // per-voice LFO I of block 1 synchronised
    q->setSampleRate(44100.0f);
    q->resume();
    const struct
    {
        // Usable tempos stand before the zero, negative and not-a-number ones, so an instrument
        // that merely kept the last good value would send 90, 140 or 100 instead of 120. In the
        // last step the host gives no time at all, and its 60 must not appear.
        bool hasTime;
        double hostTempo;
        float expected;
    } steps[] = {{true, 90.0, 90.0f},    {true, 0.0, 120.0f}, {true, 140.0, 140.0f},
                 {true, -5.0, 120.0f},   {true, 100.0, 100.0f}, {true, std::nan(""), 120.0f},
                 {false, 60.0, 120.0f}};
    for (const auto& step : steps)
    {
        FakeHost::get().hasTime = step.hasTime;
        FakeHost::get().tempo = step.hostTempo;
        // Rendering comes after the host's answer changes and before the settings are sent, so the
        // instrument has a callback in which to take up the new tempo. What this callback sends is
        // dropped.
        q->render(64);
        q->sent.clear();
        q->setParameter(2044, 1.0f);
        q->setParameter(2083, 1.0f);
        q->setParameter(1009 + 44, 1.0f);
        q->render(1);
        for (long code : {long(kMsgDelay), long(kMsgArpeggiator), long(kMsgLfoPoly)})
        {
            // Each of the three settings must send exactly one message, still marked as
            // synchronised even when the tempo is the substitute.
            const std::vector<Sent> sent = q->withCode(code);
            ASSERT_EQ(sent.size(), 1u) << code;
            EXPECT_EQ(sent[0].m.tempoSync, 1) << code;
            EXPECT_FLOAT_EQ(sent[0].m.tempo, step.expected) << "code " << code << ", host tempo " << step.hostTempo;
        }
    }
}

// --- Preset selection -------------------------------------------------------------------------------

// A library in memory: `banks` banks of one sub-bank with `presets` presets (no files on disk: a
// load resets the program to its defaults, which is how a test sees that it happened).
void FillTree(int banks, int presets)
{
    // The banks are all built alike, so a selected preset index remains valid when the bank
    // changes.
    for (int b = 0; b < banks; ++b)
    {
        auto* bank = new CBank(("Bank" + std::to_string(b)).c_str(), true);
        auto* sub = new CSubBank("Sub", true);
        for (int p = 0; p < presets; ++p)
            sub->AddPreset(new CPreset(("P" + std::to_string(p)).c_str()));
        bank->AddSubBank(sub);
        Quorx::ptree->AddBank(bank);
    }
    // Announced once, after the last bank is in place, so that the selection works with the
    // complete list.
    Quorx::ptree->NotifyBankList();
}

constexpr int kMarker = 530; // VOLUME_VOIE1: 0.5 by default
bool Loaded(RecordingQuorx& q)
{
    // An exact comparison is sound because 0.5 has an exact float representation. The answer means
    // something only if the marker was first moved away from its default.
    return q.getParameter(kMarker) == 0.5f;
}

// Selecting stores a fraction of the list length, which has to be turned back into an index and
// must never pass the end of the list.
TEST_F(GlobalTest, SelectionIndicesComeFromTheStoredFractions)
{
    FillTree(4, 3);
    // Four added banks give a count of 5, and this is the number the fractions below are
    // multiplied by.
    ASSERT_EQ(q->GetNbrFichierCourant(), 5);
    q->setParameter(kMarker, 0.9f);
    // The index is count x value + 0.5 without its fraction, limited to the list. For banks, 5 x
    // 0.3 + 0.5 = 2 and 5 x 0.2 + 0.5 = 1.5, so 1; for the three presets, 3 x 0.3 + 0.5 = 1.4, so
    // 1, while 0.99 gives 3.47 and is limited to 2. The steps build on each other: the last one
    // changes the bank and keeps preset 2.
    const struct
    {
        int id;
        float value;
        long bank, subBank, preset;
    } steps[] = {
        {2093, 0.95f, 4, 0, 0}, // 5 x 0.95 + 0.5 = 5.25: the last file
        {2093, 0.0f, 0, 0, 0},  {2093, 0.3f, 2, 0, 0}, {2093, kNaN, 0, 0, 0}, {2093, 1e30f, 4, 0, 0},
        {2093, 0.0f, 0, 0, 0},  {2095, 0.5f, 0, 0, 2}, {2095, 0.3f, 0, 0, 1}, {2095, -4.0f, 0, 0, 0},
        {2095, 0.99f, 0, 0, 2}, {2094, 0.7f, 0, 0, 2}, {2093, 0.2f, 1, 0, 2},
    };
    for (const auto& s : steps)
    {
        q->setParameter(s.id, s.value);
        EXPECT_EQ(q->GetIndiceFichier(), s.bank) << s.id << " = " << s.value;
        EXPECT_EQ(q->GetIndiceBanque(), s.subBank) << s.id << " = " << s.value;
        EXPECT_EQ(q->GetIndiceInstrument(), s.preset) << s.id << " = " << s.value;
    }
    EXPECT_EQ(q->GetNbrInstrumentCourant(), 3);
    EXPECT_FALSE(Loaded(*q)) << "moving the selection loads nothing";
}

// Follows one instrument through a series of selections, program changes and chunk restores, so a
// load request left over from one step would show in a later one.
TEST_F(GlobalTest, OnlyAProgramChangeLoadsAndItNeverLeavesTheRequestBehind)
{
    FillTree(1, 3);
    q->setParameter(2093, 0.0f);
    q->setParameter(2094, 0.0f);
    ASSERT_EQ(q->GetNbrInstrumentCourant(), 3);

    q->setParameter(kMarker, 0.9f);
    // 3 x 1/3 + 0.5 = 1.5, which gives preset 1.
    q->setParameter(2095, 1.0f / 3.0f); // the editor moves the selection
    EXPECT_EQ(q->GetIndiceInstrument(), 1);
    EXPECT_FALSE(Loaded(*q));

    q->sendMidi({{0, 0xC0, 2, 0}}); // a program change loads, at the start of the next callback
    EXPECT_EQ(q->GetIndiceInstrument(), 2);
    EXPECT_FALSE(Loaded(*q)) << "the MIDI input waits for no lock";
    q->render(64);
    EXPECT_TRUE(Loaded(*q));

    // The same program again loads nothing, and nothing is left to load later.
    q->setParameter(kMarker, 0.9f);
    q->sendMidi({{0, 0xC0, 2, 0}});
    q->render(64);
    EXPECT_FALSE(Loaded(*q));
    // Moves the selection from preset 2 to 0 without MIDI; a request still pending from the
    // program change would be carried out here.
    q->setParameter(2094, 0.0f);
    q->setParameter(2095, 0.0f);
    EXPECT_FALSE(Loaded(*q)) << "a later selection change from the editor loaded a preset";

    q->sendMidi({{0, 0xC0, 0, 0}});
    q->render(64);
    ParamProgramme program = *q->getProgramRecord();
    program.floatAt(1184) = 0.8f; // the marker
    // This float holds the preset fraction: 3 x 2/3 + 0.5 = 2.5 gives preset 2. The restored
    // program thus differs from the current selection, and restoring it must move the selection
    // without loading that preset.
    program.floatAt(1293) = 2.0f / 3.0f;
    q->setChunk(&program, sizeof program);
    EXPECT_FLOAT_EQ(q->getParameter(kMarker), 0.8f) << "a chunk restore loaded a preset over itself";
    EXPECT_EQ(q->GetIndiceInstrument(), 2);

    // A chunk that arrives after a program change, before the callback that would load it, wins.
    q->sendMidi({{0, 0xC0, 1, 0}});
    // A value different from the 0.8 of the first restore, so the check after the callback can
    // tell this chunk from the previous one and from a load.
    program.floatAt(1184) = 0.7f;
    q->setChunk(&program, sizeof program);
    q->render(64);
    EXPECT_FLOAT_EQ(q->getParameter(kMarker), 0.7f);
}

// Holds the engine from another thread, as a whole-program operation does.
class HoldingQuorx : public RecordingQuorx
{
  public:
    // Keeps the engine for as long as the access object lives, that is until the function returns.
    // It must run on a thread other than the one that renders, which meanwhile carries on with its
    // callbacks.
    void holdEngineUntil(std::atomic<bool>& held, std::atomic<bool>& release)
    {
        EngineAccess access(*this, false);
        // Set only once the access has been obtained, so a caller that waits for it knows that the
        // engine is really taken.
        held = true;
        // A limit of five seconds, so that a thread stuck waiting for the engine gets it in the
        // end and the test cannot hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!release && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
};

// Covers the callback that cannot have the engine: it must neither load the preset nor lose the
// request, which the following callback carries out.
TEST_F(GlobalTest, AProgramChangeWhileAnotherThreadHoldsTheEngineLoadsAtTheNextCallback)
{
    // The fixture's instrument goes first, so that the one made here is the only instance and the
    // library is filled after it exists.
    q.reset();
    auto h = std::make_unique<HoldingQuorx>();
    FillTree(1, 3);
    h->setParameter(2093, 0.0f);
    h->setParameter(2094, 0.0f);
    h->setSampleRate(44100.0f);
    h->resume();
    h->render(64); // this thread is the audio thread
    h->setParameter(kMarker, 0.9f);

    std::atomic<bool> held{false}, release{false};
    std::thread other([&] { h->holdEngineUntil(held, release); });
    // Without this wait the MIDI event and the callback might run before the other thread has
    // taken the engine, and the test would prove nothing.
    while (!held)
        std::this_thread::yield();
    h->sendMidi({{0, 0xC0, 1, 0}});
    const bool returnedWhileHeld = !release;
    h->render(64); // the engine is still taken: silence, no load
    // Read before the release, because afterwards a load would be legitimate.
    const bool loadedWhileHeld = Loaded(*h);
    // Has to precede the join, which would otherwise last until the holder's time limit runs out.
    release = true;
    other.join();
    EXPECT_TRUE(returnedWhileHeld) << "the audio thread waited for the engine";
    EXPECT_FALSE(loadedWhileHeld);
    h->render(64);
    EXPECT_TRUE(Loaded(*h)) << "the next callback made the load";
    EXPECT_EQ(h->GetIndiceInstrument(), 1);
    h.reset();
}
} // namespace
