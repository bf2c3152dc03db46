// Both plug-in shared objects asked who they are, as a host asks: names, vendor and version, output
// pins, capabilities, MIDI-program calls, program and parameter names, and the maker's vendor call.
#include "ModuleLibrary.h"
#include "TestDataRoot.h"
#include "VstTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// CCONST packs four characters into one integer. It goes in as the index of the vendor call, and
// the plug-in answers its selectors under this index only: 'VelY' and 0 are both expected to give
// 0.
constexpr VstInt32 kMaker = CCONST('V', 'e', 'l', 'X');
// Neither zero nor a character that ends an expected text, so a terminator or a last letter
// written by the plug-in stands out from bytes it left alone.
constexpr unsigned char kFill = 0x5A; // what a host's record holds before the call

// What one output is expected to report. The position in Build::pins is the output index asked
// for.
struct Pin
{
    const char* label;
    VstInt32 flags;
};

// One shared object with the answers expected of it. The name becomes the suffix of each test's
// name, so it may hold only letters, digits and underscores; the number of pins must equal the
// effect's numOutputs.
struct Build
{
    const char* name;
    const char* path;
    const char* effectName;
    std::vector<Pin> pins;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Build's namespace.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Build& build, std::ostream* out)
{
    *out << build.name;
}

constexpr VstInt32 kStereoPin = kVstPinIsActive | kVstPinIsStereo;

// The multi build expects 2 + 8 = 10 outputs: a stereo master pair first, then eight outputs with
// the active flag alone.
const Build kBuilds[] = {
    {"stereo", QUORX_VST_PATH, "QUORX2", {{"QUOR-V2", kStereoPin}, {"QUOR-V2", kStereoPin}}},
    {"multi",
     QUORX_VST_MULTI_PATH,
     "QUORX2 (10 Voices)",
     {{"QUORX Master", kStereoPin},
      {"QUORX Master", kStereoPin},
      {"QR V1", kVstPinIsActive},
      {"QR V2", kVstPinIsActive},
      {"QR V3", kVstPinIsActive},
      {"QR V4", kVstPinIsActive},
      {"QR V5", kVstPinIsActive},
      {"QR V6", kVstPinIsActive},
      {"QR V7", kVstPinIsActive},
      {"QR V8", kVstPinIsActive}}},
};

// Usable only for plain records without constructors or owned memory, since every byte is
// overwritten. The test then sets just the fields that the call reads.
template <class Record> Record Filled()
{
    Record record;
    std::memset(static_cast<void*>(&record), kFill, sizeof record);
    return record;
}

// Compares the whole record, so it suits calls that must write nothing at all. A write of the fill
// value itself would go unnoticed.
template <class Record> bool Untouched(const Record& record)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    for (std::size_t i = 0; i < sizeof record; ++i)
        if (bytes[i] != kFill)
            return false;
    return true;
}

// The same check for a single field, for records where the call, or the test itself, changes other
// fields.
bool FilledBytes(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != kFill)
            return false;
    return true;
}

// The vendor call carries a float as its bit pattern inside an integer: 3.7f travels as
// 0x406CCCCD. Going through an unsigned 32-bit value keeps the upper half of a 64-bit VstIntPtr
// zero for negative floats too, where a signed one would extend the sign.
VstIntPtr FloatBits(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return static_cast<VstIntPtr>(bits);
}

class IdentityModuleTest : public ::testing::TestWithParam<Build>
{
  protected:
    // A failed assertion here keeps the test body from running, so the tests may use the host
    // without checking that it loaded.
    void SetUp() override
    {
        // Has to come before the load, because the plug-in looks for its library as it starts.
        quorxtest::UseEmptyUserLibrary(); // the preset walk and names of an empty library
        std::string error;
        ASSERT_TRUE(host.load(GetParam().path, &error)) << error;
    }

    // The maker's call with a 256-byte buffer: the answer and the text left in the buffer.
    VstTestHost::StringAnswer maker(VstIntPtr value, float selector)
    {
        VstTestHost::StringAnswer answer;
        std::vector<char> buffer(256, static_cast<char>(kFill));
        answer.result = host.vendorSpecific(kMaker, value, buffer.data(), selector);
        // The buffer starts without any zero, so one found here was written by the plug-in. If
        // there is none, the text is all 256 bytes and terminated is false.
        const auto end = std::find(buffer.begin(), buffer.end(), '\0');
        answer.terminated = end != buffer.end();
        answer.text.assign(buffer.begin(), end);
        // Searches from the back for the last changed byte, so that writes beyond the terminator
        // count as well. "Sub Speed" with its terminator touches 10 bytes if nothing is written
        // after it.
        for (std::size_t i = buffer.size(); i > 0; --i)
            if (static_cast<unsigned char>(buffer[i - 1]) != kFill)
            {
                answer.bytesTouched = i;
                break;
            }
        return answer;
    }

    VstTestHost host;
};

TEST_P(IdentityModuleTest, NamesVendorAndVersion)
{
    // The capacity limits every byte written, terminator and any padding included, not just the
    // length of the text.
    const struct
    {
        VstInt32 opcode;
        const char* text;
        std::size_t capacity;
    } cases[] = {
        {effGetEffectName, GetParam().effectName, kVstMaxEffectNameLen},
        {effGetProductString, GetParam().effectName, kVstMaxProductStrLen},
        {effGetVendorString, "Velorin", kVstMaxVendorStrLen},
    };
    for (const auto& c : cases)
    {
        const auto answer = host.getString(c.opcode);
        EXPECT_EQ(answer.result, 1) << c.opcode;
        EXPECT_EQ(answer.text, c.text) << c.opcode;
        EXPECT_TRUE(answer.terminated) << c.opcode;
        EXPECT_LE(answer.bytesTouched, c.capacity) << c.opcode;
    }
    // The version is the return value of the call itself; no buffer is involved.
    EXPECT_EQ(host.dispatcher(effGetVendorVersion), 2540);
}

TEST_P(IdentityModuleTest, OutputPinsWriteOnlyLabelAndFlags)
{
    const std::vector<Pin>& pins = GetParam().pins;
    ASSERT_EQ(static_cast<std::size_t>(host.effect()->numOutputs), pins.size());
    // Runs from one below the first pin to two past the last: -1 to 3 for the stereo build, whose
    // valid indices are 0 and 1.
    for (VstInt32 index = -1; index <= static_cast<VstInt32>(pins.size()) + 1; ++index)
    {
        SCOPED_TRACE(index);
        // A fresh record for each index, so that nothing written for the previous pin can pass for
        // this one's answer.
        auto properties = Filled<VstPinProperties>();
        const VstIntPtr answer = host.dispatcher(effGetOutputProperties, index, 0, &properties);
        if (index < 0 || index >= static_cast<VstInt32>(pins.size()))
        {
            EXPECT_EQ(answer, 0);
            EXPECT_TRUE(Untouched(properties));
            continue;
        }
        EXPECT_EQ(answer, 1);
        EXPECT_STREQ(properties.label, pins[static_cast<std::size_t>(index)].label);
        EXPECT_EQ(properties.flags, pins[static_cast<std::size_t>(index)].flags);
        // The arrangement and the short label stay as the host set them.
        EXPECT_TRUE(FilledBytes(&properties.arrangementType, sizeof properties.arrangementType));
        EXPECT_TRUE(FilledBytes(properties.shortLabel, sizeof properties.shortLabel));
        EXPECT_TRUE(FilledBytes(properties.future, sizeof properties.future));
    }
    auto input = Filled<VstPinProperties>();
    EXPECT_EQ(host.dispatcher(effGetInputProperties, 0, 0, &input), 0) << "an instrument has no inputs";
    // A null record must be answered with 0 even though output 0 exists.
    EXPECT_EQ(host.dispatcher(effGetOutputProperties, 0, 0, nullptr), 0);
}

TEST_P(IdentityModuleTest, CapabilitiesAgreeWithTheMidiProgramCalls)
{
    // An unsupported capability is answered with -1, a definite no, and not with 0. The match is
    // case-sensitive: "ReceiveVstEvents" is refused although "receiveVstEvents" is accepted.
    const struct
    {
        const char* text;
        VstIntPtr answer;
    } cases[] = {
        {"receiveVstEvents", 1},
        {"receiveVstMidiEvent", 1},
        {"midiProgramNames", -1}, // effGetMidiProgramName offers none
        {"sendVstMidiEvent", -1},
        {"sendVstEvents", -1},
        {"receiveVstTimeInfo", -1},
        {"ReceiveVstEvents", -1},
        {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host.canDo(c.text), c.answer) << c.text;

    auto name = Filled<MidiProgramName>();
    // The host names the program it asks about in this field, so the record is no longer all fill.
    // That is why the checks below look at the index and the name separately instead of using
    // Untouched.
    name.thisProgramIndex = 0;
    EXPECT_EQ(host.dispatcher(effGetMidiProgramName, 0, 0, &name), 0) << "no MIDI programs";
    EXPECT_EQ(name.thisProgramIndex, 0);
    EXPECT_TRUE(FilledBytes(name.name, sizeof name.name));
    auto current = Filled<MidiProgramName>();
    // Here "none" is -1, since 0 would be the index of a first program.
    EXPECT_EQ(host.dispatcher(effGetCurrentMidiProgram, 0, 0, &current), -1);
    EXPECT_TRUE(Untouched(current));
    auto category = Filled<MidiProgramCategory>();
    EXPECT_EQ(host.dispatcher(effGetMidiProgramCategory, 0, 0, &category), 0);
    EXPECT_TRUE(Untouched(category));
    EXPECT_EQ(host.dispatcher(effHasMidiProgramsChanged, 0), 0);
    auto key = Filled<MidiKeyName>();
    EXPECT_EQ(host.dispatcher(effGetMidiKeyName, 0, 0, &key), 0);
    EXPECT_TRUE(Untouched(key));
}

TEST_P(IdentityModuleTest, ParameterNamesLabelsAndDisplaysFitTheHostsEightBytes)
{
    // The eight voices' parameters lie 62 apart, so voice 8 starts at 62 * 7 = 434 and its first
    // name differs from that of index 0 only in the voice digit. Seven characters and the
    // terminator fill the eight bytes exactly.
    const struct
    {
        VstInt32 index;
        const char* name;
    } cases[] = {{0, "s1lf1Sp"}, {62 * 7, "s8lf1Sp"}, {52, "s1M01Am"}, {497, "subAvco"},
                 {545, "Tunv8"}, {548, "exp"},        {549, "def"}};
    for (const auto& c : cases)
        EXPECT_EQ(host.getString(effGetParamName, c.index).text, c.name) << c.index;

    // Assertions that stop at the first bad index, so that one general fault does not report every
    // parameter.
    for (VstInt32 index = 0; index < host.effect()->numParams; ++index)
    {
        const auto name = host.getString(effGetParamName, index);
        ASSERT_TRUE(name.terminated && !name.text.empty()) << index;
        ASSERT_LE(name.bytesTouched, std::size_t(kVstMaxParamStrLen)) << index;
        const auto label = host.getString(effGetParamLabel, index);
        ASSERT_EQ(label.text, " ") << index;
        ASSERT_LE(label.bytesTouched, std::size_t(kVstMaxParamStrLen)) << index;
        const auto display = host.getString(effGetParamDisplay, index);
        ASSERT_EQ(display.text, "") << index;
        ASSERT_LE(display.bytesTouched, std::size_t(kVstMaxParamStrLen)) << index;
    }
}

TEST_P(IdentityModuleTest, ProgramNamesAreCutToTheHostsBuffer)
{
    // Longer than the host's buffer, and with a first letter of its own, so that a name cut at the
    // wrong end would show.
    std::string longName(60, 'n');
    longName[0] = 'A';
    host.dispatcher(effSetProgramName, 0, 0, longName.data());
    // The casts give both opcodes one type, which the braced list needs for the loop variable to
    // be deduced.
    for (VstInt32 opcode : {VstInt32(effGetProgramName), VstInt32(effGetProgramNameIndexed)})
    {
        const auto name = host.getString(opcode, 0);
        EXPECT_TRUE(name.terminated) << opcode;
        EXPECT_LE(name.bytesTouched, std::size_t(kVstMaxProgNameLen)) << opcode;
        // One byte of the buffer is kept for the terminator, so the text is one character shorter
        // than kVstMaxProgNameLen.
        EXPECT_EQ(name.text, longName.substr(0, kVstMaxProgNameLen - 1)) << opcode;
    }
    EXPECT_EQ(host.getString(effGetProgramNameIndexed, 0).result, 1);
    EXPECT_EQ(host.getString(effGetProgramNameIndexed, 1).result, 0) << "one program only";
}

TEST_P(IdentityModuleTest, MakerVendorCallSelectors)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Selector 11 reads the value as float bits and cuts towards zero, so -42.9 gives -42 where
    // rounding down would give -43. NaN gives 0 and 1e20 is held at the largest int. The integer 5
    // taken as float bits is a number just above zero, hence 0.
    const struct
    {
        const char* what;
        VstIntPtr value;
        float selector;
        VstIntPtr answer;
    } cases[] = {
        {"interface version", 0, 0.0f, 12},
        {"interface version, any value", 496, 0.4f, 12},
        {"identification", 0, -1.0f, CCONST('V', 'L', 'X', '2')},
        {"float value 3.7", FloatBits(3.7f), 11.0f, 3},
        {"float value -42.9", FloatBits(-42.9f), 11.0f, -42},
        {"float value from the low 32 bits only", FloatBits(9.5f) | (VstIntPtr(1) << 40), 11.0f, 9},
        {"small integers are tiny floats", 5, 11.0f, 0},
        {"float value NaN", FloatBits(nan), 11.0f, 0},
        {"float value beyond int", FloatBits(1e20f), 11.0f, std::numeric_limits<int>::max()},
        {"no operation 10", 496, 10.0f, 0},
        {"no operation 15", 496, 15.0f, 0},
        {"unknown selector", 496, 7.0f, 0},
        {"selector not a number", 496, nan, 0},
        {"selector beyond int", 496, 1e12f, 0},
        {"walk of an empty library ends at once", -1, 12.0f, -1},
        {"load of a preset that does not exist", 1001001, 13.0f, 0},
    };
    // Passes no buffer, so none of these selectors may depend on one.
    for (const auto& c : cases)
        EXPECT_EQ(host.vendorSpecific(kMaker, c.value, nullptr, c.selector), c.answer) << c.what;

    // Selector 0 answers 12 under the maker's index, so a 0 here shows that the index is checked
    // first.
    EXPECT_EQ(host.vendorSpecific(CCONST('V', 'e', 'l', 'Y'), 0, nullptr, 0.0f), 0) << "other index";
    EXPECT_EQ(host.vendorSpecific(0, 0, nullptr, 0.0f), 0) << "other index";

    // An id without a long name still answers 1 with an empty text, even 548, which has the short
    // name "exp". The empty text needs a terminator written at the first byte; an untouched buffer
    // would read as 256 fill characters.
    const struct
    {
        VstIntPtr id;
        float selector;
        const char* name;
    } names[] = {
        {496, 25.0f, "Sub Speed"},
        {2024, 25.0f, "Voice 1 Ring Modulation On"},
        {2085, 25.9f, "Arpeggiator Octave "}, // the selector is truncated
        {548, 25.0f, ""},
        {100000, 25.0f, ""},
    };
    for (const auto& c : names)
    {
        const auto answer = maker(c.id, c.selector);
        EXPECT_EQ(answer.result, 1) << c.id;
        EXPECT_EQ(answer.text, c.name) << c.id;
        EXPECT_LE(answer.bytesTouched, 32u) << c.id;
    }
    // Unlike selector 25, selector 14 reports an unknown id by answering 0, yet it must still
    // leave an empty string in the buffer.
    const auto missing = maker(1001001, 14.0f);
    EXPECT_EQ(missing.result, 0);
    EXPECT_EQ(missing.text, "") << "an id naming no preset has no name";
    EXPECT_LE(missing.bytesTouched, 32u);
}

TEST_P(IdentityModuleTest, WheelMessageWithoutAnOpenEditorAnswersZero)
{
    // The fixture loads the plug-in but opens no editor, so the message has nothing to act on and
    // must be answered without one.
    EXPECT_EQ(host.vendorSpecific(CCONST('s', 't', 'C', 'A'), CCONST('W', 'h', 'e', 'e'), nullptr, 1.0f), 0);
    EXPECT_EQ(host.vendorSpecific(CCONST('s', 't', 'C', 'A'), 0, nullptr, 1.0f), 0);
}

// Runs every test once per build, with names ending in /stereo or /multi.
INSTANTIATE_TEST_SUITE_P(Builds, IdentityModuleTest, ::testing::ValuesIn(kBuilds),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
