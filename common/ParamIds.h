// The parameter id space: ranges, the id <-> (local, voice, kind) transforms and the record slot of each id.
#pragma once

namespace ParamIds
{
constexpr int kNbVstParameters = 549; // ids 0..548, the only ones the host sees

constexpr int kVoiceBlock = 62;        // ids 0..495: eight blocks of 62
constexpr int kFirstGlobal = 496;      // 496..548 stored, 549..999 read as 0
constexpr int kFirstVoiceExtra = 1000; // 1000..1351: eight blocks of 44
constexpr int kVoiceExtraBlock = 44;
constexpr int kFirstPerformance = 2000; // 2000..2108 stored, 2109..2146 editor commands
constexpr int kLastPerformance = 2108;
constexpr int kHighlightOffset = 100000; // id + 100000 sent to the editor asks for a highlight

constexpr int kPitchBend = 546;
constexpr int kModWheel = 547;
constexpr int kExpression = 548;
constexpr int kBendRange = 2090;       // semitones / 24
constexpr int kBendRangeSwitch = 2091; // 1 when the range is not 0
constexpr int kBankSelection = 2093;   // index / count
constexpr int kSubBankSelection = 2094;
constexpr int kPresetSelection = 2095;
constexpr int kFirstTuning = 2097; // 2097..2104 detune 1..8, 2105 master tune
constexpr int kLastTuning = 2105;
// A tuning value from outside (a chunk, the preferences file) is taken only inside 0..1: it
// reaches the preferences and every later instance. NaN is not.
constexpr bool IsTuningValue(float value)
{
    return value >= 0.0f && value <= 1.0f;
}

enum Kind
{
    kKindVoice = 0,
    kKindVoiceExtra = 1,
    kKindGlobal = 2,
    kKindPerformance = 3
};
} // namespace ParamIds

// Splits an id into its local index, voice position (-1 for none), kind and the base of its range.
void TransformIndexMultiToIndexVoix(long id, long& local, long& voice, long& kind, long& base);
// The inverse: kind 0 -> local + 62 * voice, 1 -> local + 1000 + 44 * voice, 2 -> local + 496,
// any other -> local + 2000. The result is stored in id and returned.
long TransformIndexVoixToIndexMulti(long& id, long local, long voice, long kind);
// Float index in ParamProgramme of an id; -1 for ids without a slot.
int ParamFloatIndex(int id);
