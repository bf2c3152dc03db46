// The parameter id space: transforms and the id -> program-slot table.
#include "ParamIds.h"

#include "ParamProgramme.h"

namespace
{
constexpr int kNone = -1;

// Voice block slot of each local voice id 0..51 (52..61 are the modulation amounts).
constexpr int kVoiceSlot[52] = {15, 16, 1,  3,  5,  6,  7,  8,  9,  2,  24, 25, 20, 21, 23, 26, 27, 28,
                                29, 10, 11, 12, 13, 14, 54, 55, 40, 42, 44, 45, 46, 47, 48, 41, 63, 64,
                                59, 60, 62, 65, 66, 67, 68, 49, 50, 51, 52, 53, 80, 81, 4,  43};
// Voice block slot of each local extra id 0..23 (24..43 are the modulation selectors).
constexpr int kVoiceExtraSlot[24] = {32, 33, 34, 35, 36, 37, 38, 17, 18, 19, 71, 72,
                                     73, 74, 75, 76, 77, 56, 57, 58, 0,  39, 79, 78};

constexpr int kModulationSlot = ParamSem::kNbScalars; // record k at slot 82 + 3k

// The tests check upper bounds only, so they must stay in ascending order. The slots do not follow
// the id order: 521 gives 1259, while 522 goes back to 1176.
int GlobalFloat(int local) // local = id - 496
{
    const int id = local + 496;
    if (id <= 499)
        return 1231 + (id - 496);
    if (id <= 518)
        return 1236 + (id - 500);
    if (id <= 521)
        return 1257 + (id - 519);
    if (id <= 545)
        return 1176 + (id - 522);
    if (id <= 548)
        return 1208 + (id - 546);
    return kNone;
}

// Same ascending chain as GlobalFloat, but with its own range check, because ParamFloatIndex
// passes on whatever lies at or above 2000, editor commands included.
int PerformanceFloat(int local) // local = id - 2000
{
    const int id = local + 2000;
    if (id < 2000 || id > 2108)
        return kNone;
    if (id <= 2039)
        return 1136 + (id - 2000);
    if (id == 2040)
        return 1235;
    if (id <= 2042)
        return 1255 + (id - 2041);
    if (id == 2043)
        return 1260;
    if (id <= 2047)
        return 1261 + (id - 2044);
    if (id <= 2051)
        return 1266 + (id - 2048);
    if (id <= 2059)
        return 1200 + (id - 2052);
    // Must come before the next test, which would turn 2060 into 1210, the slot that GlobalFloat
    // gives to id 548.
    if (id == 2060)
        return kNone;
    if (id <= 2080)
        return 1211 + (id - 2061);
    if (id <= 2089)
        return 1270 + (id - 2081);
    if (id <= 2091)
        return 1279 + (id - 2090);
    if (id == 2092)
        return 1265;
    if (id <= 2095)
        return 1291 + (id - 2093);
    if (id == 2096)
        return 1335;
    if (id <= 2104)
        return 1337 + (id - 2097);
    // The slot of 2105 lies just before those of 2097 to 2104, so it cannot join their range.
    if (id == 2105)
        return 1336;
    if (id == 2106)
        return 1345;
    return 1346 + (id - 2107);
}
} // namespace

void TransformIndexMultiToIndexVoix(long id, long& local, long& voice, long& kind, long& base)
{
    using namespace ParamIds;
    if (id < kVoiceBlock)
    {
        // Negative ids also end here and keep a negative local, which ParamFloatIndex turns away.
        local = id;
        voice = 0;
        kind = kKindVoice;
        base = 0;
    }
    else if (id < kFirstGlobal)
    {
        // For example, id 130 gives voice 2 and local 130 - 124 = 6.
        voice = id / kVoiceBlock;
        local = id - kVoiceBlock * voice;
        kind = kKindVoice;
        base = 0;
    }
    else if (id < kFirstVoiceExtra)
    {
        local = id - kFirstGlobal;
        voice = -1;
        kind = kKindGlobal;
        base = kFirstGlobal;
    }
    else if (id < kFirstPerformance)
    {
        voice = (id - kFirstVoiceExtra) / kVoiceExtraBlock;
        // Ids 1352 to 1999 lie past the eighth block. Holding the voice at 7 pushes their local to
        // 44 or more (1352 gives 44), which ParamFloatIndex answers with -1, and the inverse still
        // returns the same id.
        if (voice > 7)
            voice = 7;
        local = id - kFirstVoiceExtra - kVoiceExtraBlock * voice;
        kind = kKindVoiceExtra;
        base = kFirstVoiceExtra;
    }
    else
    {
        local = id - kFirstPerformance;
        kind = kKindPerformance;
        base = kFirstPerformance;
        // The first eight performance ids, 2000 to 2007, belong to one voice position each; the
        // others have none.
        voice = (local >= 0 && local <= 7) ? local : -1;
    }
}

long TransformIndexVoixToIndexMulti(long& id, long local, long voice, long kind)
{
    using namespace ParamIds;
    // The voice is used by the two voice kinds only, so the -1 that the split gives for the others
    // does no harm here.
    switch (kind)
    {
    case kKindVoice:
        id = local + kVoiceBlock * voice;
        break;
    case kKindVoiceExtra:
        id = local + kFirstVoiceExtra + kVoiceExtraBlock * voice;
        break;
    case kKindGlobal:
        id = local + kFirstGlobal;
        break;
    default:
        id = local + kFirstPerformance;
        break;
    }
    return id;
}

int ParamFloatIndex(int id)
{
    using namespace ParamIds;
    long local = 0, voice = 0, kind = 0, base = 0;
    TransformIndexMultiToIndexVoix(id, local, voice, kind, base);
    switch (kind)
    {
    case kKindVoice:
    {
        // Has to precede the table lookup, as a negative local would read before kVoiceSlot.
        if (local < 0)
            return kNone;
        const int block = static_cast<int>(voice) * ParamSem::kNbFloats;
        if (local < 52)
            return block + kVoiceSlot[local];
        // The amount is the third float of its record: id 53 is record 1, slot 82 + 3 + 2 = 87.
        if (local < 62)
            return block + kModulationSlot + 3 * static_cast<int>(local - 52) + 2;
        return kNone;
    }
    case kKindVoiceExtra:
    {
        const int block = static_cast<int>(voice) * ParamSem::kNbFloats;
        if (local < 24)
            return block + kVoiceExtraSlot[local];
        // Selectors come in pairs, two locals to a record. As 24 is even, local % 2 tells first
        // from second: id 1071 is voice 1, local 27, so record 1, second selector, slot 86 of that
        // voice's block.
        if (local < 44)
            return block + kModulationSlot + 3 * static_cast<int>((local - 24) / 2) +
                   static_cast<int>(local % 2);
        return kNone;
    }
    case kKindGlobal:
        // Locals above 52 are ids 549 to 999, which have no slot.
        return local <= 52 ? GlobalFloat(static_cast<int>(local)) : kNone;
    default:
        return PerformanceFloat(static_cast<int>(local));
    }
}
