// The protocol's binary layout on x86_64 Linux: record sizes, field offsets, opcode numbers and
// flag values, against the values that hosts and plug-ins in the wild use.
#include "pluginterfaces/vst2.x/aeffectx.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <iterator>

namespace
{
// Pins the binary contract between separately built hosts and plug-ins by turning sizes, offsets
// and constants into rows of plain numbers. The macros build each row from the type, field or
// constant as the compiler sees it, with its own spelling as the label, and one helper compares
// the rows with the expected numbers. The layout tables assume eight-byte pointers, which the
// first test enforces at compile time. The last test leaves the tables and runs the bounded string
// helpers on a small buffer. The tests share no state and can run in any order.
struct Fact
{
    // Points at a string literal made by the macros, so it needs no owner and stays valid for the
    // whole run.
    const char* what;
    // Both numbers use one wide signed type, so sizes, enumerators, flags and four-character codes
    // can sit in the same table.
    long long actual;
    long long expected;
};

// The # operator turns the type name into text: QX_SIZE(ERect, 8) becomes a Fact holding "sizeof
// ERect", the real size and 8.
#define QX_SIZE(T, n)                                                                                        \
    Fact                                                                                                     \
    {                                                                                                        \
        "sizeof " #T, static_cast<long long>(sizeof(T)), n                                                   \
    }
// Adjacent literals join, so the label for AEffect and magic reads "AEffect.magic". This has to be
// a macro because offsetof takes a type and a member name, which a function cannot receive.
#define QX_OFFSET(T, f, n)                                                                                   \
    Fact                                                                                                     \
    {                                                                                                        \
#T "." #f, static_cast < long long>(offsetof(T, f)), n                                               \
    }
// The label keeps the argument as written while the cast uses its value, so a failure names the
// constant and not just a number. An argument with commas inside its own parentheses, such as
// CCONST('N', 'v', 'E', 'f'), still counts as one.
#define QX_VALUE(v, n)                                                                                       \
    Fact                                                                                                     \
    {                                                                                                        \
#v, static_cast < long long>(v), n                                                                   \
    }

// EXPECT_EQ does not stop the test, so one run reports every wrong row of a table. A failure
// points at the comparison in this helper, which leaves the streamed label as the only sign of
// which row was wrong.
void expectFacts(const Fact* facts, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ(facts[i].actual, facts[i].expected) << facts[i].what;
}

// The records below are built from these types, so a wrong width here would explain many offset
// failures at once.
TEST(VstAbi, BasicTypesArePointerSizedWhereTheProtocolSaysSo)
{
    // Fails the build on a 32-bit target, where the pointer offsets in the tables would not apply.
    static_assert(sizeof(void*) == 8, "these tests describe a 64-bit target");
    EXPECT_EQ(sizeof(VstInt16), 2u);
    EXPECT_EQ(sizeof(VstInt32), 4u);
    EXPECT_EQ(sizeof(VstInt64), 8u);
    // Pointers travel through this integer type, for example a time record returned as the result
    // of a host call, so it must be able to hold one without loss.
    EXPECT_EQ(sizeof(VstIntPtr), sizeof(void*));
}

// Host and plug-in read and call through this record directly, so a field that moves makes the
// other side read the wrong data or call the wrong address.
TEST(VstAbi, AEffectLayout)
{
    // Offsets show padding as well as order: flags sits at 56 and resvd1 at 64, so the
    // pointer-sized field starts on an eight-byte boundary. The tail from future at 136 to the end
    // at 192 is 56 bytes, and shrinking it would change the size of the record.
    const Fact facts[] = {
        QX_SIZE(AEffect, 192),
        QX_OFFSET(AEffect, magic, 0),
        QX_OFFSET(AEffect, dispatcher, 8),
        QX_OFFSET(AEffect, process, 16),
        QX_OFFSET(AEffect, setParameter, 24),
        QX_OFFSET(AEffect, getParameter, 32),
        QX_OFFSET(AEffect, numPrograms, 40),
        QX_OFFSET(AEffect, numParams, 44),
        QX_OFFSET(AEffect, numInputs, 48),
        QX_OFFSET(AEffect, numOutputs, 52),
        QX_OFFSET(AEffect, flags, 56),
        QX_OFFSET(AEffect, resvd1, 64),
        QX_OFFSET(AEffect, resvd2, 72),
        QX_OFFSET(AEffect, initialDelay, 80),
        QX_OFFSET(AEffect, realQualities, 84),
        QX_OFFSET(AEffect, offQualities, 88),
        QX_OFFSET(AEffect, ioRatio, 92),
        QX_OFFSET(AEffect, object, 96),
        QX_OFFSET(AEffect, user, 104),
        QX_OFFSET(AEffect, uniqueID, 112),
        QX_OFFSET(AEffect, version, 116),
        QX_OFFSET(AEffect, processReplacing, 120),
        QX_OFFSET(AEffect, processDoubleReplacing, 128),
        QX_OFFSET(AEffect, future, 136),
    };
    // std::size works only while facts is still an array, as it is here. It follows the table, so
    // a new row needs no count to be updated.
    expectFacts(facts, std::size(facts));
}

// Event records are passed as VstEvent pointers and read as the kind their type names, so the
// leading fields must line up across the kinds.
TEST(VstAbi, EventLayouts)
{
    // VstEvent and VstMidiEvent are both 32 bytes with deltaFrames at 8, which is what makes the
    // pointer cast between them workable. A VstMidiSysexEvent takes 48, so an array of plain
    // VstEvent records could not hold one. VstEvents ends at 32: its pointers start at 16, leaving
    // room for two of eight bytes.
    const Fact facts[] = {
        QX_SIZE(VstEvent, 32),
        QX_OFFSET(VstEvent, deltaFrames, 8),
        QX_OFFSET(VstEvent, data, 16),
        QX_SIZE(VstEvents, 32),
        QX_OFFSET(VstEvents, numEvents, 0),
        QX_OFFSET(VstEvents, reserved, 8),
        QX_OFFSET(VstEvents, events, 16),
        QX_SIZE(VstMidiEvent, 32),
        QX_OFFSET(VstMidiEvent, type, 0),
        QX_OFFSET(VstMidiEvent, byteSize, 4),
        QX_OFFSET(VstMidiEvent, deltaFrames, 8),
        QX_OFFSET(VstMidiEvent, flags, 12),
        QX_OFFSET(VstMidiEvent, noteLength, 16),
        QX_OFFSET(VstMidiEvent, noteOffset, 20),
        QX_OFFSET(VstMidiEvent, midiData, 24),
        QX_OFFSET(VstMidiEvent, detune, 28),
        QX_OFFSET(VstMidiEvent, noteOffVelocity, 29),
        QX_OFFSET(VstMidiEvent, reserved1, 30),
        QX_OFFSET(VstMidiEvent, reserved2, 31),
        QX_SIZE(VstMidiSysexEvent, 48),
        QX_OFFSET(VstMidiSysexEvent, dumpBytes, 16),
        QX_OFFSET(VstMidiSysexEvent, resvd1, 24),
        QX_OFFSET(VstMidiSysexEvent, sysexDump, 32),
        QX_OFFSET(VstMidiSysexEvent, resvd2, 40),
        QX_VALUE(kVstMidiType, 1),
        QX_VALUE(kVstSysExType, 6),
    };
    expectFacts(facts, std::size(facts));
}

// The record is read in place by the plug-in, and its flags tell which of the other fields hold
// usable values.
TEST(VstAbi, TimeInfoLayoutAndFlags)
{
    // Eight doubles fill bytes 0 to 63, then six four-byte fields run from 64 to 87, giving 88
    // with no padding. The flags are single bits that combine: asking for kVstPpqPosValid and
    // kVstTempoValid together is 512 + 1024 = 1536. Powers of two absent from the table, such as 4
    // and 4096, are not checked here.
    const Fact facts[] = {
        QX_SIZE(VstTimeInfo, 88),
        QX_OFFSET(VstTimeInfo, samplePos, 0),
        QX_OFFSET(VstTimeInfo, sampleRate, 8),
        QX_OFFSET(VstTimeInfo, nanoSeconds, 16),
        QX_OFFSET(VstTimeInfo, ppqPos, 24),
        QX_OFFSET(VstTimeInfo, tempo, 32),
        QX_OFFSET(VstTimeInfo, barStartPos, 40),
        QX_OFFSET(VstTimeInfo, cycleStartPos, 48),
        QX_OFFSET(VstTimeInfo, cycleEndPos, 56),
        QX_OFFSET(VstTimeInfo, timeSigNumerator, 64),
        QX_OFFSET(VstTimeInfo, timeSigDenominator, 68),
        QX_OFFSET(VstTimeInfo, smpteOffset, 72),
        QX_OFFSET(VstTimeInfo, smpteFrameRate, 76),
        QX_OFFSET(VstTimeInfo, samplesToNextClock, 80),
        QX_OFFSET(VstTimeInfo, flags, 84),
        QX_VALUE(kVstTransportChanged, 1),
        QX_VALUE(kVstTransportPlaying, 2),
        QX_VALUE(kVstTransportRecording, 8),
        QX_VALUE(kVstNanosValid, 256),
        QX_VALUE(kVstPpqPosValid, 512),
        QX_VALUE(kVstTempoValid, 1024),
        QX_VALUE(kVstBarsValid, 2048),
        QX_VALUE(kVstTimeSigValid, 8192),
        QX_VALUE(kVstClockValid, 32768),
    };
    expectFacts(facts, std::size(facts));
}

// These records hold fixed-size text inside them, so a changed text length moves the fields that
// follow it.
TEST(VstAbi, PinSpeakerAndNameLayouts)
{
    // Some sizes can be worked out from their parts: VstSpeakerArrangement is 8 bytes of header
    // plus eight speakers of 112, so 904. In VstPinProperties the label takes 64 bytes, which puts
    // flags at 64. ERect is four 16-bit numbers with left at 2 and right at 6, so the vertical and
    // horizontal edges alternate.
    const Fact facts[] = {
        QX_SIZE(VstPinProperties, 128),
        QX_OFFSET(VstPinProperties, label, 0),
        QX_OFFSET(VstPinProperties, flags, 64),
        QX_OFFSET(VstPinProperties, arrangementType, 68),
        QX_OFFSET(VstPinProperties, shortLabel, 72),
        QX_OFFSET(VstPinProperties, future, 80),
        QX_VALUE(kVstPinIsActive, 1),
        QX_VALUE(kVstPinIsStereo, 2),
        QX_VALUE(kVstPinUseSpeaker, 4),
        QX_SIZE(ERect, 8),
        QX_OFFSET(ERect, left, 2),
        QX_OFFSET(ERect, right, 6),
        QX_SIZE(VstParameterProperties, 152),
        QX_OFFSET(VstParameterProperties, label, 12),
        QX_OFFSET(VstParameterProperties, flags, 76),
        QX_OFFSET(VstParameterProperties, shortLabel, 96),
        QX_OFFSET(VstParameterProperties, displayIndex, 104),
        QX_OFFSET(VstParameterProperties, categoryLabel, 112),
        QX_SIZE(VstSpeakerProperties, 112),
        QX_OFFSET(VstSpeakerProperties, type, 80),
        QX_SIZE(VstSpeakerArrangement, 904),
        QX_OFFSET(VstSpeakerArrangement, speakers, 8),
        QX_SIZE(MidiProgramName, 80),
        QX_OFFSET(MidiProgramName, midiProgram, 68),
        QX_OFFSET(MidiProgramName, parentCategoryIndex, 72),
        QX_SIZE(MidiProgramCategory, 76),
        QX_SIZE(MidiKeyName, 80),
        QX_OFFSET(MidiKeyName, keyName, 8),
        QX_SIZE(VstKeyCode, 8),
        QX_OFFSET(VstKeyCode, virt, 4),
        QX_OFFSET(VstKeyCode, modifier, 5),
        QX_SIZE(VstPatchChunkInfo, 64),
    };
    expectFacts(facts, std::size(facts));
}

// The dispatcher receives a bare integer, so renumbering an operation would still compile and then
// run a different one in a plug-in built elsewhere.
TEST(VstAbi, PluginOpcodeNumbers)
{
    // The list has gaps but still catches shifts. With effSetProgram at 2 and effGetProgramName at
    // 5, an extra enumerator slipped in between without its own number would push the second to 6
    // and fail.
    const Fact facts[] = {
        QX_VALUE(effOpen, 0),
        QX_VALUE(effClose, 1),
        QX_VALUE(effSetProgram, 2),
        QX_VALUE(effGetProgramName, 5),
        QX_VALUE(effGetParamName, 8),
        QX_VALUE(effSetSampleRate, 10),
        QX_VALUE(effSetBlockSize, 11),
        QX_VALUE(effMainsChanged, 12),
        QX_VALUE(effEditGetRect, 13),
        QX_VALUE(effEditOpen, 14),
        QX_VALUE(effEditClose, 15),
        QX_VALUE(effEditMouse, 17),
        QX_VALUE(effEditIdle, 19),
        QX_VALUE(effGetChunk, 23),
        QX_VALUE(effSetChunk, 24),
        QX_VALUE(effProcessEvents, 25),
        QX_VALUE(effCanBeAutomated, 26),
        QX_VALUE(effGetProgramNameIndexed, 29),
        QX_VALUE(effCopyProgram, 30),
        QX_VALUE(effGetInputProperties, 33),
        QX_VALUE(effGetOutputProperties, 34),
        QX_VALUE(effGetPlugCategory, 35),
        QX_VALUE(effSetSpeakerArrangement, 42),
        QX_VALUE(effSetBypass, 44),
        QX_VALUE(effGetEffectName, 45),
        QX_VALUE(effGetVendorString, 47),
        QX_VALUE(effGetProductString, 48),
        QX_VALUE(effGetVendorVersion, 49),
        QX_VALUE(effVendorSpecific, 50),
        QX_VALUE(effCanDo, 51),
        QX_VALUE(effGetTailSize, 52),
        QX_VALUE(effGetParameterProperties, 56),
        QX_VALUE(effGetVstVersion, 58),
        QX_VALUE(effEditKeyDown, 59),
        QX_VALUE(effSetEditKnobMode, 61),
        QX_VALUE(effGetMidiProgramName, 62),
        QX_VALUE(effGetCurrentMidiProgram, 63),
        QX_VALUE(effGetMidiProgramCategory, 64),
        QX_VALUE(effHasMidiProgramsChanged, 65),
        QX_VALUE(effGetMidiKeyName, 66),
        QX_VALUE(effGetSpeakerArrangement, 69),
        QX_VALUE(effShellGetNextPlugin, 70),
        QX_VALUE(effStartProcess, 71),
        QX_VALUE(effStopProcess, 72),
        QX_VALUE(effSetProcessPrecision, 77),
        QX_VALUE(effGetNumMidiInputChannels, 78),
        QX_VALUE(effGetNumMidiOutputChannels, 79),
    };
    expectFacts(facts, std::size(facts));
}

// Calls from plug-in to host have their own numbering: 0 means effOpen in one direction and
// audioMasterAutomate in the other, so each direction needs its own table.
TEST(VstAbi, HostOpcodeNumbers)
{
    // Here too, numbers jump where operations are not listed, for example from 3 to 6, and the
    // entries after a gap guard the enumerators inside it against being added or dropped.
    const Fact facts[] = {
        QX_VALUE(audioMasterAutomate, 0),
        QX_VALUE(audioMasterVersion, 1),
        QX_VALUE(audioMasterCurrentId, 2),
        QX_VALUE(audioMasterIdle, 3),
        QX_VALUE(audioMasterWantMidi, 6),
        QX_VALUE(audioMasterGetTime, 7),
        QX_VALUE(audioMasterProcessEvents, 8),
        QX_VALUE(audioMasterIOChanged, 13),
        QX_VALUE(audioMasterSizeWindow, 15),
        QX_VALUE(audioMasterGetSampleRate, 16),
        QX_VALUE(audioMasterGetBlockSize, 17),
        QX_VALUE(audioMasterGetCurrentProcessLevel, 23),
        QX_VALUE(audioMasterGetVendorString, 32),
        QX_VALUE(audioMasterGetProductString, 33),
        QX_VALUE(audioMasterGetVendorVersion, 34),
        QX_VALUE(audioMasterVendorSpecific, 35),
        QX_VALUE(audioMasterCanDo, 37),
        QX_VALUE(audioMasterGetLanguage, 38),
        QX_VALUE(audioMasterGetDirectory, 41),
        QX_VALUE(audioMasterUpdateDisplay, 42),
        QX_VALUE(audioMasterBeginEdit, 43),
        QX_VALUE(audioMasterEndEdit, 44),
        QX_VALUE(audioMasterOpenFileSelector, 45),
        QX_VALUE(audioMasterCloseFileSelector, 46),
    };
    expectFacts(facts, std::size(facts));
}

// Flags must remain separate bits, while the text limits are buffer sizes that callers on both
// sides allocate by.
TEST(VstAbi, FlagsLimitsAndConstants)
{
    // CCONST packs its first character into the highest byte: 'N' is 0x4E, 'v' 0x76, 'E' 0x45 and
    // 'f' 0x66, giving 0x4E764566. The other order would give a different identity on the same
    // machine.
    const Fact facts[] = {
        QX_VALUE(kEffectMagic, 0x56737450),
        QX_VALUE(kVstVersion, 2400),
        QX_VALUE(effFlagsHasEditor, 1),
        QX_VALUE(effFlagsCanReplacing, 16),
        QX_VALUE(effFlagsProgramChunks, 32),
        QX_VALUE(effFlagsIsSynth, 256),
        QX_VALUE(effFlagsNoSoundInStop, 512),
        QX_VALUE(effFlagsCanDoubleReplacing, 4096),
        QX_VALUE(kVstMaxProgNameLen, 24),
        QX_VALUE(kVstMaxParamStrLen, 8),
        QX_VALUE(kVstMaxVendorStrLen, 64),
        QX_VALUE(kVstMaxProductStrLen, 64),
        QX_VALUE(kVstMaxEffectNameLen, 32),
        QX_VALUE(kVstMaxNameLen, 64),
        QX_VALUE(kVstMaxLabelLen, 64),
        QX_VALUE(kVstMaxShortLabelLen, 8),
        QX_VALUE(kPlugCategSynth, 2),
        QX_VALUE(kPlugCategShell, 10),
        QX_VALUE(kPlugCategGenerator, 11),
        QX_VALUE(kSpeakerArrStereo, 1),
        QX_VALUE(kSpeakerArr51, 15),
        QX_VALUE(kSpeakerArr102, 28),
        QX_VALUE(kSpeakerSl, 10),
        QX_VALUE(kSpeakerLfe2, 19),
        QX_VALUE(kVstSmpte239fps, 10),
        QX_VALUE(kVstSmpte60fps, 13),
        QX_VALUE(CCONST('N', 'v', 'E', 'f'), 0x4E764566),
    };
    expectFacts(facts, std::size(facts));
}

// The length passed to both helpers counts text characters without the terminator, so a buffer of
// 8 is used with 7.
TEST(VstAbi, StringHelpersCutAndTerminate)
{
    char buffer[8];
    // Filling with a non-zero byte means that a terminator found later was written by the helper
    // and was not there by luck.
    std::memset(buffer, 'x', sizeof(buffer));
    // Ten characters against a limit of 7: "abcdefg" is kept and the terminator takes the eighth
    // byte.
    vst_strncpy(buffer, "abcdefghij", 7);
    EXPECT_STREQ(buffer, "abcdefg");
    // The limit is for the whole result, unlike std::strncat, where it counts the characters to
    // add. The buffer already holds 7, so nothing is appended.
    vst_strncat(buffer, "zz", 7);
    EXPECT_STREQ(buffer, "abcdefg");
    vst_strncpy(buffer, "ab", 7);
    // Two characters are present, so five more fit: "cdefg" is taken from the eight offered.
    vst_strncat(buffer, "cdefghij", 7);
    EXPECT_STREQ(buffer, "abcdefg");
}
} // namespace
