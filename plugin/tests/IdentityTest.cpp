// The instrument's names, vendor call, host wheel, host detection, editor position and MIDI-learn
// forwarding, called as the host (through the dispatcher) and the editor call them.
#include "TestQuorx.h"

#include "ParamIds.h"
#include "PresetTree.h"
#include "aeffeditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using quorxtest::FakeHost;
using quorxtest::TestQuorx;

namespace
{
// Checks what the instrument answers when a host or its editor asks for names, value texts,
// presets, wheel handling, host type, window position and control assignments. Most checks go
// through Dispatch, which enters by the effect's C function pointer as a host does; the rest call
// the instance directly. Texts written into a caller's buffer are mostly captured by WriteInto,
// which also shows how far the write went. Each test builds its own instance after the fake host
// is reset, and that instance must be gone by the time the fixture is torn down.
constexpr VstInt32 kMaker = CCONST('V', 'e', 'l', 'X');
constexpr VstInt32 kWheel = CCONST('s', 't', 'C', 'A');
constexpr VstIntPtr kWheelValue = CCONST('W', 'h', 'e', 'e');
// Not zero, so a byte nobody wrote can't pass for a terminator.
constexpr char kSentinel = 0x7F;

// A text the plug-in wrote into a host buffer larger than the protocol's, pre-filled with a sentinel.
struct HostText
{
    // Stops at the terminator; without one it holds exactly the first `limit` bytes.
    std::string text;
    bool terminated = false;      // a terminator lies inside the first `limit` bytes
    bool untouchedBeyond = false; // nothing written at or past `limit`
};

// Hands `write` a 256-byte buffer but judges it as if only `limit` bytes were allowed, so an
// overrun lands in memory the test owns and can be inspected. `limit` must not exceed 256. With
// limit 8, a seven-character name ends in a terminator at index 7 and bytes 8 to 255 must still
// hold the sentinel.
template <class Write> HostText WriteInto(std::size_t limit, Write write)
{
    char buffer[256];
    std::memset(buffer, kSentinel, sizeof buffer);
    write(buffer);
    HostText result;
    // The search covers only the first `limit` bytes. The strlen below runs only when it succeeds,
    // so it can't run off an unterminated buffer.
    result.terminated = std::memchr(buffer, 0, limit) != nullptr;
    result.text.assign(buffer, result.terminated ? std::strlen(buffer) : limit);
    result.untouchedBeyond = true;
    for (std::size_t i = limit; i < sizeof buffer; ++i)
        result.untouchedBeyond = result.untouchedBeyond && buffer[i] == kSentinel;
    return result;
}

// Goes through the AEffect's dispatcher pointer rather than a C++ method, so the opcode routing is
// tested along with the override behind it.
VstIntPtr Dispatch(Quorx& q, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    AEffect* e = q.getAeffect();
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

class IdentityTest : public ::testing::Test
{
  protected:
    void SetUp() override { FakeHost::get().reset(); }
    // A test's local instance is destroyed when its body ends, before TearDown runs, so any count
    // above zero means an instance was left behind.
    void TearDown() override { EXPECT_EQ(Quorx::GetInstanceCount(), 0); }
};

// --- Names ------------------------------------------------------------------------------------------

TEST_F(IdentityTest, ShortNamesLabelAndLongNamesThroughTheHostOpcodesAndTheVendorCall)
{
    TestQuorx q;
    // The first 496 ids are eight blocks of 62, and the short name carries the one-based block
    // number. Id 62 * 3 + 61 = 247 is the last entry of the fourth block, hence "s4M10Am", while
    // 62 * 7 = 434 opens the eighth, hence "s8lf1Sp". The long name leaves the block out, so ids 0
    // and 434 share one. The last row covers an id below the range.
    const struct
    {
        int id;
        const char* shortName; // effGetParamName
        const char* longName;  // ParamName and 'VelX' selector 25
    } cases[] = {
        {0, "s1lf1Sp", "Lfo1 Speed"},
        {62 * 7, "s8lf1Sp", "Lfo1 Speed"},
        {52, "s1M01Am", "Amount Mod0"},
        {62 * 3 + 61, "s4M10Am", "Amount Mod9"},
        {62 * 5 + 34, "s6ev3In", "VCF2 Initial Level"},
        {496, "subfrq", "Sub Speed"},
        {515, "volume", "General Level"},
        {529, "panv8", "Voice8 Panorama"},
        {546, "Bend", ""},
        {547, "Mod", "Modulation Wheel"},
        {548, "exp", ""},
        {549, "def", ""},
        {1000 + 44 * 7 + 23, "def", "Osc Synchro"},
        {2024, "def", "Voice 1 Ring Modulation On"},
        {2085, "def", "Arpeggiator Octave "},
        {2105, "def", "QUORX General Tune"},
        {-1, "def", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        const HostText name =
            WriteInto(kVstMaxParamStrLen, [&](char* b) { Dispatch(q, effGetParamName, c.id, 0, b, 0); });
        EXPECT_EQ(name.text, c.shortName);
        EXPECT_TRUE(name.untouchedBeyond);
        const HostText label =
            WriteInto(kVstMaxParamStrLen, [&](char* b) { Dispatch(q, effGetParamLabel, c.id, 0, b, 0); });
        EXPECT_EQ(label.text, " ");
        const HostText display =
            WriteInto(kVstMaxParamStrLen, [&](char* b) { Dispatch(q, effGetParamDisplay, c.id, 0, b, 0); });
        // The host opcode gives an empty display text for these ids; readable values come from
        // ParamToValue, tested further down.
        EXPECT_EQ(display.text, "");

        EXPECT_STREQ(q.ParamName(c.id), c.longName);
        // Starts at 0 so that the 1 expected below can only come from the call.
        VstIntPtr answer = 0;
        // In the vendor call the index carries the maker's code, the value carries the parameter
        // id and the float carries the selector, here 25. The buffer is judged at 32 bytes instead
        // of the eight allowed for host names.
        const HostText vendor =
            WriteInto(32, [&](char* b) { answer = Dispatch(q, effVendorSpecific, kMaker, c.id, b, 25.0f); });
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(vendor.text, c.longName);
        EXPECT_TRUE(vendor.untouchedBeyond);
    }
}

TEST_F(IdentityTest, HostNameCallsWriteNoMoreThanTheProtocolsEightBytes)
{
    TestQuorx q;
    // Runs from below zero, across the end of the voice blocks at 496 and into the ids from 1000
    // on, so gaps and invalid indices are held to the same size limit as named parameters.
    for (int index = -2; index < 1100; ++index)
    {
        // The override itself, handed a buffer of exactly the protocol's size.
        const HostText name = WriteInto(kVstMaxParamStrLen, [&](char* b) { q.getParameterName(index, b); });
        // ASSERT ends the test at the first bad index; EXPECT could repeat the same failure for
        // over a thousand of them.
        ASSERT_TRUE(name.terminated && name.untouchedBeyond) << index;
        ASSERT_FALSE(name.text.empty()) << index;
        const HostText label = WriteInto(kVstMaxParamStrLen, [&](char* b) { q.getParameterLabel(index, b); });
        ASSERT_TRUE(label.untouchedBeyond && label.text == " ") << index;
        const HostText display =
            WriteInto(kVstMaxParamStrLen, [&](char* b) { q.getParameterDisplay(index, b); });
        ASSERT_TRUE(display.untouchedBeyond && display.text.empty()) << index;
    }
}

TEST_F(IdentityTest, ChorusOrTremoloLongNamesFollowTheStoredChorusType)
{
    TestQuorx q;
    constexpr int kChorusType = 2042;
    const struct
    {
        // The change falls at exactly 0.5: 0.49 still reads as chorus, 0.5 already as tremolo.
        float type;
        const char* speed;
        const char* depth;
    } cases[] = {{0.0f, "Chorus Speed", "Chorus Depth"},
                 {0.49f, "Chorus Speed", "Chorus Depth"},
                 {0.5f, "Tremolo Speed", "Tremolo Depth"},
                 {1.0f, "Tremolo Speed", "Tremolo Depth"}};
    for (const auto& c : cases)
    {
        q.setParameter(kChorusType, c.type);
        EXPECT_STREQ(q.ParamName(517), c.speed) << c.type;
        // Matches the 32 bytes the long-name call may fill.
        char text[32];
        Dispatch(q, effVendorSpecific, kMaker, 518, text, 25.0f);
        EXPECT_STREQ(text, c.depth) << c.type;
        const HostText host =
            WriteInto(kVstMaxParamStrLen, [&](char* b) { Dispatch(q, effGetParamName, 517, 0, b, 0); });
        // The short name stays the same for both types; only the long name follows the setting.
        EXPECT_EQ(host.text, "specho");
    }
}

TEST_F(IdentityTest, DisplayTextsReadTheStoredValueOfTheCurrentProgram)
{
    TestQuorx q;
    const struct
    {
        int id;
        float value;
        const char* text;
    } cases[] = {
        {3, 0.0f, "-200 dB"},      {3 + 62 * 4, 1.0f, "7.00 dB"},
        {530, 1.0f, "0.0 dB"},     {515, 0.75f, "0.00 dB"},
        {1000 + 7, 0.0f, "Rand"},  {1000 + 44 * 2 + 20, 0.7f, "Default"},
        {2087, 0.5f, "3 Repeat "}, {548, 0.3f, ""},
        {5000, 0.0f, ""},
    };
    for (const auto& c : cases)
    {
        // ParamToValue takes just an id and reads the stored value, so the value has to be set
        // first. The rows with ids 548 and 5000 expect an empty text whatever was set.
        q.setParameter(c.id, c.value);
        EXPECT_STREQ(q.ParamToValue(c.id), c.text) << c.id;
    }
}

TEST_F(IdentityTest, NamesAndValuesAskedFromSeveralThreadsAtOnceEachKeepTheirOwnResult)
{
    TestQuorx q;
    q.setParameter(3, 0.0f); // "-200 dB"
    // The threads only count mismatches; the main thread makes the one assertion after they have
    // all ended.
    std::atomic<int> wrong{0};
    // Holds the threads back until all four exist; otherwise the first could finish its loop
    // before the last one starts, and the calls would hardly overlap.
    std::atomic<bool> go{false};
    auto ask = [&](int id, bool value, const char* expected)
    {
        while (!go.load())
            std::this_thread::yield();
        for (int i = 0; i < 20000; ++i)
        {
            // The returned pointer is kept and read again below, so the text behind it has to
            // survive calls made by other threads in the meantime.
            const char* text = value ? q.ParamToValue(id) : q.ParamName(id);
            // Read the result twice with a yield between: another caller must not change it.
            if (std::strcmp(text, expected) != 0)
                ++wrong;
            // Yielding on every 64th pass gives other threads a chance to ask between the two
            // reads, without slowing each pass.
            if (i % 64 == 0)
                std::this_thread::yield();
            if (std::strcmp(text, expected) != 0)
                ++wrong;
        }
    };
    std::vector<std::thread> threads;
    threads.emplace_back(ask, 0, false, "Lfo1 Speed");
    threads.emplace_back(ask, 2105, false, "QUORX General Tune");
    threads.emplace_back(ask, 3, true, "-200 dB");
    threads.emplace_back(ask, 548, false, "");
    go = true;
    // The lambda holds q, wrong and go by reference, so every thread must end before these locals
    // go out of scope.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// --- The maker's vendor call ------------------------------------------------------------------------

CBank* MakeBank(const char* name, std::vector<std::pair<const char*, std::vector<std::string>>> subBanks)
{
    // Nothing in this test deletes the bank, its sub-banks or its presets; they are handed on as
    // raw pointers through AddPreset, AddSubBank and AddBank.
    auto* bank = new CBank(name, true);
    for (auto& [subName, presets] : subBanks)
    {
        auto* sub = new CSubBank(subName, true);
        for (const std::string& preset : presets)
            sub->AddPreset(new CPreset(preset.c_str()));
        bank->AddSubBank(sub);
    }
    return bank;
}

// Packs three zero-based indices into one number, each stored one higher: PresetId(0, 2, 0) is
// 1003001 and PresetId(1, 0, 0) is 2001001. No valid position therefore gives 0, and a zero field
// names nothing. The fields stay apart only while the sub-bank and preset indices are below 999.
int PresetId(int bank, int subBank, int preset)
{
    return (bank + 1) * 1000000 + (subBank + 1) * 1000 + (preset + 1);
}

TEST_F(IdentityTest, PresetWalkNamesAndLoadsFollowTheTree)
{
    // The instance comes first because the shared tree is used through Quorx::ptree, which is null
    // once no instance is left.
    TestQuorx q;
    const std::string longName(40, 'x'); // more than the call's 32 bytes
    Quorx::ptree->AddBank(MakeBank("Factory", {{"Bass", {"b1", "b2"}}, {"Empty", {}}, {"Lead", {longName}}}));
    Quorx::ptree->AddBank(MakeBank("User", {{"Bass", {"u1"}}}));
    Quorx::ptree->RefreshBankAll();
    Quorx::ptree->NotifyBankList(); // as the tree does when its banks change
    // Two banks were added; the third is the All bank, which gathers their presets.
    ASSERT_EQ(Quorx::ptree->GetNbrFichiers(), 3);

    // The walk visits every preset of the real banks once, never the All bank (index 2); an empty
    // sub-bank still yields its preset 0, which has no name.
    std::vector<VstIntPtr> walked;
    // Starting at -1 asks for the first preset, and each answer is passed back to get the next. A
    // negative answer ends the walk; the limit of 100 keeps a walk that never ends from hanging
    // the test.
    for (VstIntPtr id = -1; walked.size() < 100;)
    {
        id = Dispatch(q, effVendorSpecific, kMaker, id, nullptr, 12.0f);
        if (id < 0)
            break;
        walked.push_back(id);
    }
    // As numbers: 1001001, 1001002, 1002001, 1003001 and 2001001.
    const std::vector<VstIntPtr> expected = {PresetId(0, 0, 0), PresetId(0, 0, 1), PresetId(0, 1, 0),
                                             PresetId(0, 2, 0), PresetId(1, 0, 0)};
    EXPECT_EQ(walked, expected);

    const struct
    {
        VstIntPtr id;
        const char* name;
    } names[] = {
        {PresetId(0, 0, 1), "b2"},
        {PresetId(1, 0, 0), "u1"},
        {PresetId(0, 2, 0), "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}, // 31 characters and the terminator
        {PresetId(2, 0, 2), "u1"},                              // the All bank's Bass: b1, b2, u1
        {PresetId(0, 1, 0), ""},                                // an empty sub-bank
        {PresetId(5, 0, 0), ""},
        {-1, ""},
        {0, ""},
        {VstIntPtr(1) << 40, ""},
    };
    for (const auto& c : names)
    {
        // A start value the call isn't expected to return, so the 0 checked below must have been
        // written by it.
        VstIntPtr answer = -7;
        const HostText text =
            WriteInto(32, [&](char* b) { answer = Dispatch(q, effVendorSpecific, kMaker, c.id, b, 14.0f); });
        // Selector 14 answers 0 whether or not the id names a preset, unlike selector 25, which
        // answers 1 once it has written a name. Only the text tells the two cases apart.
        EXPECT_EQ(answer, 0);
        EXPECT_TRUE(text.terminated && text.untouchedBeyond) << c.id;
        EXPECT_EQ(text.text, c.name) << c.id;
    }

    // Loading selects the preset; an id naming no preset leaves the selection alone.
    EXPECT_EQ(Dispatch(q, effVendorSpecific, kMaker, PresetId(1, 0, 0), nullptr, 13.0f), 0);
    EXPECT_EQ(q.GetIndiceFichier(), 1);
    EXPECT_EQ(q.GetIndiceBanque(), 0);
    EXPECT_EQ(q.GetIndiceInstrument(), 0);
    EXPECT_EQ(Dispatch(q, effVendorSpecific, kMaker, PresetId(0, 0, 1), nullptr, 13.0f), 0);
    EXPECT_EQ(q.GetIndiceFichier(), 0);
    EXPECT_EQ(q.GetIndiceInstrument(), 1);
    // Loading also moves the preset selection parameter: index 1 in the two-preset Bass sub-bank
    // reads back as 0.5.
    EXPECT_NEAR(q.getParameter(ParamIds::kPresetSelection), 0.5f, 1e-6f);
    // A preset past the end, a sub-bank past the end and a negative id. The current selection is
    // preset 1, so falling back to the first preset would show up as a change.
    for (VstIntPtr bad : {VstIntPtr(PresetId(0, 0, 7)), VstIntPtr(PresetId(0, 9, 0)), VstIntPtr(-1)})
    {
        EXPECT_EQ(Dispatch(q, effVendorSpecific, kMaker, bad, nullptr, 13.0f), 0);
        EXPECT_EQ(q.GetIndiceFichier(), 0) << bad;
        EXPECT_EQ(q.GetIndiceInstrument(), 1) << bad;
    }
}

TEST_F(IdentityTest, LongNameCallWithoutABufferWritesNothing)
{
    TestQuorx q;
    // With a buffer this selector answers 1, so the 0 shows that nothing was written.
    EXPECT_EQ(Dispatch(q, effVendorSpecific, kMaker, 496, nullptr, 25.0f), 0);
    EXPECT_EQ(Dispatch(q, effVendorSpecific, kMaker, PresetId(0, 0, 0), nullptr, 14.0f), 0);
}

// --- The host wheel ---------------------------------------------------------------------------------

class WheelEditor : public AEffEditor
{
  public:
    // Keeps each distance and returns a value the test chooses, so both the forwarding and the way
    // back to the host can be seen.
    bool onWheel(float distance) override
    {
        distances.push_back(distance);
        return answer;
    }
    // The SDK's AEffEditor counts as open while systemWindow is not null. Any non-null pointer
    // will do, and no window is created.
    void openWindow() { systemWindow = this; }
    bool answer = true;
    std::vector<float> distances;
};

TEST_F(IdentityTest, WheelMessageReachesAnOpenEditorOnly)
{
    TestQuorx q;
    WheelEditor wheel;
    AEffEditor* own = q.getEditor();
    q.setEditor(&wheel);
    // Locals are destroyed in reverse order, so this puts q's own editor back before `wheel`
    // disappears and before q's destructor runs, even when the test leaves early.
    struct Restore
    {
        TestQuorx& q;
        AEffEditor* own;
        ~Restore() { q.setEditor(own); }
    } restore{q, own};

    EXPECT_EQ(Dispatch(q, effVendorSpecific, kWheel, kWheelValue, nullptr, 3.0f), 0) << "closed editor";
    EXPECT_TRUE(wheel.distances.empty());

    wheel.openWindow();
    // The 1 is the editor's own answer passed back; with `answer` false the next call gives 0
    // although the distance still arrives.
    EXPECT_EQ(Dispatch(q, effVendorSpecific, kWheel, kWheelValue, nullptr, -2.5f), 1);
    wheel.answer = false;
    EXPECT_EQ(Dispatch(q, effVendorSpecific, kWheel, kWheelValue, nullptr, 1.0f), 0);
    // The right index with another value must not reach the editor. `answer` is false here, so the
    // return value alone proves nothing; the list below does, by holding just two distances.
    EXPECT_EQ(Dispatch(q, effVendorSpecific, kWheel, CCONST('W', 'h', 'e', 'x'), nullptr, 1.0f), 0);
    EXPECT_EQ(wheel.distances, (std::vector<float>{-2.5f, 1.0f}));
}

// --- Host detection ---------------------------------------------------------------------------------

// A host whose vendor and product strings each test sets; it counts how often it is asked.
struct NamedHost
{
    // Static because the host callback is a plain function with no context pointer of its own. An
    // empty optional makes the host answer 0 and leave the buffer alone, which differs from
    // answering with an empty string.
    static inline std::optional<std::string> vendor;
    static inline std::optional<std::string> product;
    static inline int asks = 0;

    static VstIntPtr VSTCALLBACK callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
    {
        const std::optional<std::string>* answer = nullptr;
        // Answered before the counter, so version questions don't add to `asks`.
        if (opcode == audioMasterVersion)
            return 2400;
        if (opcode == audioMasterGetVendorString)
            answer = &vendor;
        else if (opcode == audioMasterGetProductString)
            answer = &product;
        else
            return 0;
        // Counted before the check for an answer, so a question the host declines counts too.
        ++asks;
        if (!answer->has_value())
            return 0;
        // strncpy adds no terminator when the text fills the bound; the names used here are far
        // shorter, so the rest is padded with zeros.
        std::strncpy(static_cast<char*>(ptr), (*answer)->c_str(), kVstMaxVendorStrLen - 1);
        return 1;
    }
};

TEST_F(IdentityTest, HostDetectionAsksTheHostEveryTime)
{
    // Set before construction, so the instance first sees a host that matches none of the known
    // ones. An answer remembered from then would fail the rows below.
    NamedHost::vendor = "QuorxTestHost";
    NamedHost::product = "QuorxTestHost";
    Quorx q(&NamedHost::callback);

    using Opt = std::optional<std::string>;
    // One instance goes through all the rows, so each answer has to follow the strings as they are
    // now. An Apple vendor with an empty product counts as Logic, and so does a host that answers
    // neither question. A trailing space in "ProTools " is enough to prevent a match.
    const struct
    {
        Opt vendor, product;
        bool audioUnit, mas, rtas, dxi, logic;
    } cases[] = {
        {"VelorinAudioUnit", "Bridge", true, false, false, false, false},
        {"DigitalPerformer", "DP", false, true, false, false, false},
        {"ProTools", "Pro Tools", false, false, true, false, false},
        {"FXpansion Audio", "DXi host", false, false, false, true, false},
        {"Apple", "Logic Pro", false, false, false, false, true},
        {"Apple", "LogicX", false, false, false, false, true},
        {"Apple", "", false, false, false, false, true},
        {std::nullopt, std::nullopt, false, false, false, false, true}, // no answers: empty texts
        {"ProTools ", "logic", false, false, false, false, false},      // exact and case-sensitive
        {"VelorinStandalone", "QuorxTestHost", false, false, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.vendor.value_or("(none)") + " / " + c.product.value_or("(none)"));
        NamedHost::vendor = c.vendor;
        NamedHost::product = c.product;
        NamedHost::asks = 0;
        EXPECT_EQ(q.isRunningAudioUnit(), c.audioUnit);
        EXPECT_EQ(q.isRunningMAS(), c.mas);
        EXPECT_EQ(q.isRunningRTAS(), c.rtas);
        EXPECT_EQ(q.isRunningDXI(), c.dxi);
        EXPECT_EQ(q.isRunningLogic(), c.logic);
        EXPECT_FALSE(q.isRunningFL4());
        // The six queries above must put exactly five vendor or product questions to the host in
        // each row; reusing an earlier answer would lower the count.
        EXPECT_EQ(NamedHost::asks, 5);
    }
}

// --- Editor position and MIDI learn -----------------------------------------------------------------

TEST_F(IdentityTest, ViewPositionIsRememberedFromTheHost)
{
    TestQuorx q;
    // Starts at -1 so that the zeros expected before any host message must have been written by
    // the call.
    int64_t x = -1, y = -1;
    q.getViewPosition(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // The horizontal position travels in the index and the vertical one in the value; the negative
    // number checks that the sign survives.
    EXPECT_EQ(Dispatch(q, effSetViewPosition, 120, -40, nullptr, 0.0f), 1);
    q.getViewPosition(x, y);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, -40);
}

TEST_F(IdentityTest, LearnOperationsReachTheControlMapClient)
{
    TestQuorx q;
    ControlMapClient& client = q.getControlManager().getClient();

    // Set directly on the client, so the instrument's answer has to come from there and not from a
    // flag of its own.
    client.learnMode = true;
    EXPECT_TRUE(q.isLearningControl());
    client.learnMode = false;
    EXPECT_FALSE(q.isLearningControl());

    client.create("identity learn");
    // ASSERT, so the assignment steps don't run without a current map.
    ASSERT_NE(client.getCurrent(), nullptr);
    // The arguments are the control's type, its number and then the parameter; the client is asked
    // by parameter, 100, and gives back the other two.
    q.assignControl(ControlMap::kTypeController, 7, 100);
    EXPECT_EQ(client.getControlType(100), ControlMap::kTypeController);
    EXPECT_EQ(client.getControlId(100), 7);
    // The range goes to the control just assigned.
    q.setControlMin(0.2f);
    q.setControlMax(0.8f);
    EXPECT_FLOAT_EQ(q.getControlMin(ControlMap::kTypeController, 7, 100), 0.2f);
    EXPECT_FLOAT_EQ(q.getControlMax(ControlMap::kTypeController, 7, 100), 0.8f);
    // Clearing takes the parameter, not the control number, and leaves the parameter with no
    // control type.
    q.clearControl(100);
    EXPECT_EQ(client.getControlType(100), ControlMap::kTypeNone);
}
} // namespace
