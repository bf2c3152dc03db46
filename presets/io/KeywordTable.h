// The preset keyword table: which parameter id each keyword of the text preset files names.
#pragma once

#include "KeywordTableData.h"

namespace PresetKeywords
{
// The four groups; the index of an entry within its group gives the parameter id.
enum class Group
{
    Voice,      // id 62 * voice + index, single-patch files
    ExtraVoice, // id 1000 + 44 * voice + index, single-patch files
    Global,     // id 496 + index, "Parametres"
    Performance // id 2000 + index, "Parametres"
};

inline constexpr int kVoiceCount = 62;
inline constexpr int kExtraVoiceCount = 44;
inline constexpr int kGlobalCount = 53;
inline constexpr int kPerformanceCount = 109;
inline constexpr int kVoiceBlocks = 8;

inline constexpr int kModulationCount = 10;      // modulation connections per voice block
inline constexpr int kVoiceModulationFirst = 52; // voice index of "MODULATION01_AMOUNT"
inline constexpr int kExtraModulationFirst = 24; // extra voice index of "MODULATION01_OUTPUT"
inline constexpr int kPatchReferenceCount = 8;   // performance indices 0-7, "NUM_PATCH_VOIE1".."8"

inline constexpr int kFixedWritten = 221;
inline constexpr int kModulationForms = 30;
inline constexpr int kWritten = kFixedWritten + kModulationForms; // 251
inline constexpr int kLookupOnly = 3;
inline constexpr int kRecognised = kWritten + kLookupOnly; // 254

inline constexpr int kMaxKeywordLength = 24;
inline constexpr int kKeywordBufferSize = kMaxKeywordLength + 1;

// A recognised keyword: its group and index; lookup-only keywords are performance indices 93-95.
struct KeywordRef
{
    Group group;
    int index;
    bool lookupOnly;
};

constexpr int GroupSize(Group group)
{
    return group == Group::Voice        ? kVoiceCount
           : group == Group::ExtraVoice ? kExtraVoiceCount
           : group == Group::Global     ? kGlobalCount
                                        : kPerformanceCount;
}

// The parameter id of an entry; voice matters only for the two voice groups.
constexpr long ParameterId(Group group, int index, long voice)
{
    switch (group)
    {
    case Group::Voice:
        return 62 * voice + index;
    case Group::ExtraVoice:
        return 1000 + 44 * voice + index;
    case Group::Global:
        return 496 + index;
    case Group::Performance:
        break;
    }
    return 2000 + index;
}

// The keyword written for an entry, fixed text or modulation form ("MODULATION" + "%.2d_" + suffix),
// into out, cut to capacity - 1 bytes (25 bytes hold every keyword). Empty text when the entry has
// none or lies outside the group. Answers the keyword's length (0 for none).
int KeywordOf(Group group, int index, char* out, int capacity);

// Classifies a whole token, byte for byte with case; modulation forms are tried first.
bool FindKeyword(const char* keyword, KeywordRef* out);

// The reader's classification: for a recognised keyword *id receives its id (voice keywords use
// voice in the formula, whatever it is; lookup-only keywords 2093-2095). An unrecognised keyword
// leaves *id unchanged. Answers n - 1 for "NUM_PATCH_VOIE<n>", -1 for every other keyword.
long TypeParametre(const char* keyword, long* id, long voice);

// The writer's entry: voice < 0 selects the global groups, 0-7 a voice block's groups; kind != 0
// selects the voice or global group, kind 0 the extra voice or performance group. The keyword goes
// into out (empty when the entry has none or voice > 7) and *id (optional) receives its parameter
// id, or -1 for none. Answers 1 for the patch references (performance indices 0-7), else 0.
long NomParametre(long index, long voice, long kind, char* out, int capacity, long* id);

// The reader's store: the parameter id that a value read for keyword goes to, or -1 when it
// stores nothing (voice keywords in "Parametres", global keywords in a patch file, lookup-only and
// unrecognised keywords, voice > 7). *patchVoice (optional) receives the voice position 0-7 of a
// "NUM_PATCH_VOIE" keyword read with voice < 0, else -1.
long AffecteTarget(const char* keyword, long voice, int* patchVoice);
} // namespace PresetKeywords
