// ParamProgramme: the program record (5,396 bytes), which is also the VST chunk and the unit of morphing.
#pragma once

#include <cstddef>
#include <cstdint>

// One modulation record of a voice block. The selectors hold plain entry numbers, not 0..1.
struct ParamModul
{
    float selector1;
    float selector2;
    float amount;
};

// One voice block: 82 scalar slots, then twenty modulation records (142 floats, 568 bytes).
struct ParamSem
{
    static constexpr int kNbScalars = 82;
    static constexpr int kNbModulations = 20;
    static constexpr int kNbFloats = kNbScalars + 3 * kNbModulations;

    float param[kNbScalars];
    ParamModul modul[kNbModulations];

    // Slot 0..141 as one float (slots from 82 are the modulation records' fields).
    float& slot(int index);
    float slot(int index) const;

    void setToDefault();
    static void ModulationDefaut(ParamModul* modulation);
};

// Byte layout (native byte order):
//   0..4543     eight voice blocks, block v at 568 * v          (floats 0..1135)
//   4544..5191  global and performance floats                   (floats 1136..1297)
//   5192..5289  path name "bank/sub-bank/preset", zero-padded
//   5290..5339  program name
//   5340..5391  further performance floats                      (floats 1335..1347)
//   5392..5395  id of the control-map configuration
struct ParamProgrammeV1
{
    static constexpr int kNbVoices = 8;
    static constexpr int kFirstGlobalFloat = 1136;
    static constexpr int kNbGlobalFloats = 162;
    static constexpr int kFirstPerformanceFloat = 1335;
    static constexpr int kNbPerformanceFloats = 13;
    static constexpr int kPathNameSize = 98;
    static constexpr int kProgramNameSize = 50;

    ParamSem sem[kNbVoices];
    float global[kNbGlobalFloats];
    char pathName[kPathNameSize];
    char programName[kProgramNameSize];
    float performance[kNbPerformanceFloats];
    int32_t controlMapId;

    // True for the float indices that exist (0..1297 and 1335..1347).
    static bool hasFloat(int index);
    // The float at byte offset 4 * index; index must satisfy hasFloat.
    float& floatAt(int index);
    float floatAt(int index) const;

    void setToDefaultV1();
    void normalizeV1() {}

    // --- Byte order of a chunk ------------------------------------------------------------------
    // Bytes of the record that are 4-byte words in the machine's byte order: everything except
    // the two names (the control-map id included).
    static constexpr int kNbProbes = 18;
    // Byte offsets of the floats whose range tells a foreign chunk from a native one.
    static const int kProbeOffsets[kNbProbes];
    enum SwapVerdict
    {
        kSwapUndecided = 0,
        kSwapNeeded = 1,
        kSwapKeep = 2
    };
    // Whether one stored float says the chunk is byte-reversed: it decides only when exactly one
    // of the value and its byte-reversed form lies in [0, 1] (a NaN lies in no range).
    static SwapVerdict shouldSwapChunk(float stored);
    // The first deciding probe among the first chunkBytes bytes (the rest holds our own native
    // values and says nothing about the chunk); no decision keeps the native order.
    bool needsSwap(size_t chunkBytes) const;
    // Reverses the bytes of every whole 4-byte word among the first chunkBytes bytes, names excepted.
    void swapChunk(size_t chunkBytes);

    // --- Path name ------------------------------------------------------------------------------
    // The three preset-name texts (bank, sub-bank, preset): 23 characters and a terminator each.
    static constexpr int kNameTextSize = 24;
    // pathName = bank "/" sub-bank "/" preset, cut to the field and zero-padded.
    void buildPathName(const char names[3][kNameTextSize]);
    // Bank up to the first "/", sub-bank up to the next, the rest (further "/" included) the
    // preset; each cut to 23 characters. A field without a terminator is read to its end only.
    void splitPathName(char names[3][kNameTextSize]) const;
};

struct ParamProgramme : ParamProgrammeV1
{
};

static_assert(sizeof(ParamModul) == 12, "ParamModul is three floats");
static_assert(sizeof(ParamSem) == 568, "ParamSem is 142 floats");
static_assert(sizeof(ParamProgramme) == 5396, "the program record is the 5,396-byte chunk");
static_assert(offsetof(ParamProgrammeV1, global) == 4544, "global floats start at byte 4544");
static_assert(offsetof(ParamProgrammeV1, pathName) == 5192, "path name at byte 5192");
static_assert(offsetof(ParamProgrammeV1, programName) == 5290, "program name at byte 5290");
static_assert(offsetof(ParamProgrammeV1, performance) == 5340, "performance floats at byte 5340");
static_assert(offsetof(ParamProgrammeV1, controlMapId) == 5392, "control-map id in the last four bytes");
