// PresetFiles: the text preset files "Parametres" (global lines and the voice positions' patch
// references) and "Patch1".."Patch8" (one voice block each, fifteen values scrambled): their text
// written from a program record, and their readers.
#pragma once

#include "ParamProgramme.h"

#include <string>
#include <vector>

class CCPFileIO;

namespace PresetFiles
{
inline constexpr int kNbPatches = 8;         // voice blocks, files "Patch1".."Patch8"
inline constexpr int kTokenSize = 40;        // a token read from a file: 39 bytes and a terminator
inline constexpr int kContinuationSize = 32; // keyword of a scrambled value's continuation lines
inline constexpr int kNbGlobalEntries = 53;  // keyword groups written into "Parametres"
inline constexpr int kNbPerformanceEntries = 109;
inline constexpr int kNbVoiceEntries = 62; // keyword groups written into a patch file
inline constexpr int kNbExtraVoiceEntries = 44;
// Most bytes the readers take from one file. A written "Parametres" or patch file holds about 5 KB;
// a file that runs past this is no preset, and a MIDI program change reads on the audio thread.
inline constexpr long kMaxFileBytes = 65536;

// --- Values ---------------------------------------------------------------------------------------
// The span of values a stored parameter can mean: 0..1 for most; -1..1 for modulation amounts;
// entry numbers for the matrix selectors (0..38, 0..14); small integers for the patch references
// (-1 none, 0..7), zone assignments, key limits, zone modes, the multi-mode block and the card count.
// False for ids without a slot.
bool ValueRange(long id, float& low, float& high);
// What a file value may store: clamped into its range, a NaN replaced by the id's default.
float SanitizeValue(long id, float value);
// The patch a reference names: the value truncated toward zero, 8 or more counting as 7; -1 for
// none (a negative or NaN value). Defined for every float.
int PatchNumber(float value);

// --- Keyword table on a program record ------------------------------------------------------------
// The writer's entry: keyword and stored value of entry `index` of a group (voice < 0: the global
// groups, 0..7: voice block `voice`'s groups; kind != 0 the host-visible group, 0 the other). The
// keyword is empty for an entry without one; attribute (5 bytes or more) receives "None". Answers 1
// for the patch references, else 0.
long NomParametre(const ParamProgramme& program, char* keyword, float* value, long index, char* attribute,
                  long voice, long kind);
// The reader's store: the id a value read for keyword goes to (-1: it stores nothing) and the
// sanitised value to store there. *patchVoice receives the voice position of a "NUM_PATCH_VOIE"
// keyword read with voice < 0, else -1.
long Assignment(const char* keyword, float value, long voice, float* stored, int* patchVoice);

// --- Writing --------------------------------------------------------------------------------------
struct Header
{
    const char* bank;
    const char* subBank;
    const char* preset;
};
struct Attribute
{
    const char* key;
    const char* value;
};

// The whole text of "Parametres": the three name lines, the "@ATTR" lines, the 53 global and the
// 109 performance entries. Numbers never depend on the process's locale.
std::string ParametresText(const ParamProgramme& program, const Header& header,
                           const std::vector<Attribute>& attributes);
// The whole text of Patch<block + 1>: the 62 voice entries (the scrambled set as four lines each)
// and the 44 further voice entries.
std::string PatchText(const ParamProgramme& program, int block);
// The patch numbers 0..7 the eight voice positions refer to, each once, in order of first reference.
std::vector<int> ReferencedPatches(const ParamProgramme& program);
// Writes text through an open file; 0, or the first failure of the file layer.
int WriteText(CCPFileIO& file, const std::string& text);

// --- Reading --------------------------------------------------------------------------------------
// What a reader hands on. The reader itself keeps no state between files.
class ReadTarget
{
  public:
    // The token that follows "@ATTR" (key=value); answers false when it holds no "=".
    virtual bool Attribute(const char* keyValue) = 0;
    // A value read for keyword: voice < 0 in "Parametres", the voice block in a patch file.
    virtual void Store(const char* keyword, float value, long voice) = 0;
    // Voice position `position` plays patch `patch` (0..7).
    virtual void PatchReference(int position, int patch) = 0;
    // Patch<patch + 1> opened for reading, or null when it does not open; the reader closes and
    // deletes it.
    virtual CCPFileIO* OpenPatch(int patch) = 0;

  protected:
    ~ReadTarget() = default;
};

// The load's progress over the patch files.
struct PatchState
{
    bool loaded[kNbPatches] = {};
    long count = 0; // patch files met (missing ones included)
};

enum ReadResult
{
    kReadComplete = 0, // the end of the file was reached
    kReadStopped = 1   // a scrambled value's continuation lines failed, or a file ran past
                       // kMaxFileBytes (a value the bound cuts is not stored): the load ends here
};

// Parses an open "Parametres": header phase ("Nom" and "#" lines skipped, "@ATTR" attributes), then
// keyword and value pairs; each first reference to a patch loads that patch file.
ReadResult ReadParametres(CCPFileIO& file, ReadTarget& target, PatchState& patches);
// Parses an open patch file into voice block `block` (0..7).
ReadResult ReadPatch(CCPFileIO& file, int block, ReadTarget& target);
} // namespace PresetFiles
