// ParamProgramme: slot access and the defaults of the program record.
#include "ParamProgramme.h"

#include <algorithm>
#include <cstring>

namespace
{
// Default of every scalar slot of a voice block.
constexpr float kVoiceDefaults[ParamSem::kNbScalars] = {
    0.8f, 0, 0, 0, 0.5f, 0, 0, 1, 0, 1, 1, 0,    0, 0,    0, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,   0,    0,
    1,    0, 0, 1, 1,    0, 0, 0, 0, 1, 0, 0.8f, 0, 0.5f, 0, 0.5f, 0, 0, 1, 0, 1, 1, 0, 0, 0,    0,   0.5f, 0,
    0,    0, 0, 0, 0,    0, 0, 0, 0, 0, 0, 1,    0, 0,    1, 0,    1, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f};

// In the order selector1, selector2, amount, as ModulationDefaut reads them.
constexpr float kModulationDefault[3] = {38.0f, 12.0f, 0.5f};
} // namespace

// Treats the scalars and the modulation records behind them as one run of floats. With 82 scalars,
// index 87 is 5 past them: record 1, remainder 2, its amount. The index is not checked; it must
// lie in 0..kNbFloats - 1.
float& ParamSem::slot(int index)
{
    if (index < kNbScalars)
        return param[index];
    const int k = (index - kNbScalars) / 3;
    switch ((index - kNbScalars) % 3)
    {
    case 0:
        return modul[k].selector1;
    case 1:
        return modul[k].selector2;
    default:
        return modul[k].amount;
    }
}

float ParamSem::slot(int index) const
{
    // Borrows the writable overload so that the mapping exists once. That overload changes nothing
    // itself, and the value is copied out here.
    return const_cast<ParamSem*>(this)->slot(index);
}

void ParamSem::ModulationDefaut(ParamModul* modulation)
{
    modulation->selector1 = kModulationDefault[0];
    modulation->selector2 = kModulationDefault[1];
    modulation->amount = kModulationDefault[2];
}

void ParamSem::setToDefault()
{
    // The byte count comes from param, so kVoiceDefaults must stay as long as that array.
    std::memcpy(param, kVoiceDefaults, sizeof(param));
    for (ParamModul& m : modul)
        ModulationDefaut(&m);
}

// True for the two runs of floats, below and above the gap where the names lie. floatAt does no
// such check, so an index that may be out of range, such as the -1 of ParamFloatIndex, has to be
// tested here first.
bool ParamProgrammeV1::hasFloat(int index)
{
    return (index >= 0 && index < kFirstGlobalFloat + kNbGlobalFloats) ||
           (index >= kFirstPerformanceFloat && index < kFirstPerformanceFloat + kNbPerformanceFloats);
}

float& ParamProgrammeV1::floatAt(int index)
{
    // The quotient picks the voice and the remainder the slot inside it, the reverse of the block
    // offset that ParamFloatIndex adds.
    if (index < kFirstGlobalFloat)
        return sem[index / ParamSem::kNbFloats].slot(index % ParamSem::kNbFloats);
    if (index < kFirstGlobalFloat + kNbGlobalFloats)
        return global[index - kFirstGlobalFloat];
    return performance[index - kFirstPerformanceFloat];
}

float ParamProgrammeV1::floatAt(int index) const
{
    return const_cast<ParamProgrammeV1*>(this)->floatAt(index);
}

// Resets the voices and most of the global and performance floats in place. Some slots are left
// out on purpose, so a record that was never filled does not become fully defined by this call.
void ParamProgrammeV1::setToDefaultV1()
{
    for (ParamSem& voice : sem)
        voice.setToDefault();

    // Both ends are included.
    auto fill = [this](int first, int last, float value)
    {
        for (int i = first; i <= last; ++i)
            floatAt(i) = value;
    };
    for (int i = 1136; i <= 1143; ++i) // voice position i - 1136 plays patch i - 1136
        floatAt(i) = static_cast<float>(i - 1136);
    fill(1144, 1175, 0.0f);
    fill(1176, 1199, 0.5f);
    fill(1200, 1207, 0.5f);
    floatAt(1208) = 0.5f; // pitch bend centre
    floatAt(1209) = 0.0f;
    floatAt(1210) = 0.0f;
    // Five slots a zone: zone 2 starts at 1211 + 10 = 1221, and the last one ends at 1230.
    for (int group = 0; group < 4; ++group) // the four keyboard zones
    {
        const int first = 1211 + 5 * group;
        floatAt(first + 0) = 0.5f;
        floatAt(first + 1) = 24.0f;
        floatAt(first + 2) = 108.0f;
        floatAt(first + 3) = 0.5f;
        floatAt(first + 4) = 0.0f;
    }
    fill(1231, 1234, 0.5f);
    floatAt(1235) = 0.5f;
    fill(1236, 1254, 0.5f);
    fill(1255, 1256, 0.0f);
    floatAt(1257) = 0.5f;
    floatAt(1258) = 0.5f;
    floatAt(1259) = 0.0f;
    floatAt(1260) = 1.0f;
    fill(1261, 1264, 0.0f);
    floatAt(1265) = 0.0f;
    fill(1266, 1269, 0.0f);
    fill(1270, 1278, 0.0f);
    floatAt(1279) = 1.0f; // bend range 24 semitones
    // Goes with the line above: this switch is 1 whenever the bend range is not 0.
    floatAt(1280) = 1.0f;
    fill(1281, 1290, 0.0f);
    // 1291..1293 (the selection) and 1297 keep their values.
    fill(1294, 1296, 0.0f);
    floatAt(1335) = 0.0f;
    // 1336..1344 (tuning) and 1346..1347 (pop-up options) keep their values.
    floatAt(1345) = 0.0f;

    static constexpr char kDefaultName[] = "default";
    // Copies the eight bytes of the text with its terminator; what follows in programName stays as
    // it was.
    std::memcpy(programName, kDefaultName, sizeof(kDefaultName));
}

// --- Byte order -----------------------------------------------------------------------------------

namespace
{
// Everything from pathName up to performance is text and has no byte order, so swapChunk leaves it
// alone.
constexpr size_t kNamesBegin = offsetof(ParamProgrammeV1, pathName);
constexpr size_t kNamesEnd = offsetof(ParamProgrammeV1, performance);

float Reversed(float value)
{
    // Copying the bits through an integer avoids reading a float through a pointer of another
    // type.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits = __builtin_bswap32(bits);
    std::memcpy(&value, &bits, sizeof bits);
    return value;
}

bool InUnitRange(float value)
{
    // NaN fails both comparisons and counts as out of range.
    return value >= 0.0f && value <= 1.0f;
}
} // namespace

// Volume, master tune, then envelope and touch slots of voices 0 and 1: values that are rarely
// all 0, 0.5 or 1 (those three are in range either way round and never decide).
const int ParamProgrammeV1::kProbeOffsets[kNbProbes] = {5004, 5344, 80,  84,  88,  92,  104, 108, 112,
                                                        116,  236,  240, 244, 248, 260, 264, 268, 272};

ParamProgrammeV1::SwapVerdict ParamProgrammeV1::shouldSwapChunk(float stored)
{
    const bool asStored = InUnitRange(stored);
    const bool reversed = InUnitRange(Reversed(stored));
    // One value decides only if exactly one reading is in range. 0.8 reversed is a large negative
    // number, so it says keep; 0.5 reversed is a tiny positive one, so both fit and it says
    // nothing.
    if (asStored == reversed)
        return kSwapUndecided;
    return reversed ? kSwapNeeded : kSwapKeep;
}

// Expects the chunk's bytes to be in this record already. The first probe that decides settles the
// matter and later ones are not consulted; if none does, the bytes are kept as they are.
bool ParamProgrammeV1::needsSwap(size_t chunkBytes) const
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(this);
    for (int offset : kProbeOffsets)
    {
        // Skips rather than stops, because the largest offsets come first: a short chunk can still
        // be judged by the later probes.
        if (static_cast<size_t>(offset) + 4 > chunkBytes)
            continue;
        float value;
        std::memcpy(&value, bytes + offset, sizeof value);
        const SwapVerdict verdict = shouldSwapChunk(value);
        if (verdict != kSwapUndecided)
            return verdict == kSwapNeeded;
    }
    return false;
}

void ParamProgrammeV1::swapChunk(size_t chunkBytes)
{
    auto* bytes = reinterpret_cast<unsigned char*>(this);
    // Limits the work to the record and to whole floats: 4099 bytes give 4096, and the last three
    // stay untouched. A second call would undo the first.
    const size_t end = std::min(chunkBytes, sizeof(ParamProgrammeV1)) / 4 * 4;
    for (size_t at = 0; at < end; at += 4)
    {
        if (at >= kNamesBegin && at < kNamesEnd)
            continue;
        std::swap(bytes[at], bytes[at + 3]);
        std::swap(bytes[at + 1], bytes[at + 2]);
    }
}

// --- Path name ------------------------------------------------------------------------------------

void ParamProgrammeV1::buildPathName(const char names[3][kNameTextSize])
{
    // Built in a zeroed buffer and copied whole, so no tail of a longer earlier path remains. The
    // length stops at kPathNameSize - 1, which keeps a terminator.
    char path[kPathNameSize] = {};
    size_t length = 0;
    for (int part = 0; part < 3; ++part)
    {
        // The separator is written even for an empty name: "A", "" and "C" give "A//C", which
        // splitPathName takes apart into the same three.
        if (part > 0 && length < kPathNameSize - 1)
            path[length++] = '/';
        const char* name = names[part];
        for (size_t i = 0; i < kNameTextSize - 1 && name[i] != '\0' && length < kPathNameSize - 1; ++i)
            path[length++] = name[i];
    }
    std::memcpy(pathName, path, sizeof path);
}

void ParamProgrammeV1::splitPathName(char names[3][kNameTextSize]) const
{
    size_t lengths[3] = {};
    for (int part = 0; part < 3; ++part)
        std::memset(names[part], 0, kNameTextSize);
    int part = 0;
    // The size bound also ends the loop when pathName has no terminator.
    for (size_t i = 0; i < kPathNameSize && pathName[i] != '\0'; ++i)
    {
        const char c = pathName[i];
        // Only the first two slashes separate; a later one stays in the third name.
        if (c == '/' && part < 2)
        {
            ++part;
            continue;
        }
        // Surplus characters are dropped but still walked over, so the next separator is found.
        // The last byte stays 0 from the memset and ends the text.
        if (lengths[part] < kNameTextSize - 1)
            names[part][lengths[part]++] = c;
    }
}
