// SoundMapSupportImpl: the parameter walk over the range table, preset ids and the instrument map.
#include "SoundMapSupportImpl.h"

#include "CPFileIO.h"
#include "PluginSpecific.h"

namespace
{
// Weights of voice block 1 by slot; slots 0..23 and 24..47 are the voice's two synthesis lines.
constexpr float kVoiceWeights[62] = {
    9,  3, 16, 16, 18, 18, 18, 18, 12, 16, 10, 10, 15, 15, 15, 12, 12, 8, 8, 4, 4.5f, 4.5f, 3, 3, // line 1
    9,  3, 16, 16, 18, 18, 18, 18, 12, 16, 10, 10, 15, 15, 15, 12, 12, 8, 8, 4, 4.5f, 4.5f, 3, 3, // line 2
    16, 8, 16, 16, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0};
// Weights of the further parameters of voice 1 (ids 1000..1043) by slot.
constexpr float kVoiceExtraWeights[44] = {16, 16, 16, 16, 8, 8, 6, 3, 3, 3, 16, 16, 16, 16, 8,
                                          8,  6,  3,  3,  3, 8, 8, 8, 8, 0, 0,  0,  0,  0,  0,
                                          0,  0,  0,  0,  0, 0, 0, 0, 0, 0, 0,  0,  0,  0};
// Ids 0..495 form eight voice blocks of 62 slots (8 x 62 = 496); only the first block carries
// weights.
constexpr int kVoiceBlock = 62;
constexpr int kLastVoiceId = 495;
constexpr int kFirstGlobal = 496;
constexpr int kLastGlobal = 548;
constexpr int kFirstVoiceExtra = 1000;
// Program floats 1336..1347 (bytes 5344..5391) of the default record.
constexpr int kFirstTailFloat = 1336;
constexpr float kDefaultTail[12] = {0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 0.25f};
} // namespace

SoundMapSupportImpl::SoundMapSupportImpl()
{
    fillInstMap(mInstMap);
}

SoundMapSupportImpl::~SoundMapSupportImpl() = default;

void SoundMapSupportImpl::addParamSection(int first, int last, int kind)
{
    // The bounds are narrowed to 16 bits, so ids must fit that range. The order of calls matters:
    // the walk visits the ranges as they were added, and lookupParam returns the first match.
    mSections.push_back(
        {static_cast<int16_t>(first), static_cast<int16_t>(last), static_cast<int32_t>(kind)});
}

const ParamSection* SoundMapSupportImpl::lookupParam(int id) const
{
    for (const ParamSection& section : mSections)
        if (section.contains(id))
            return &section;
    return nullptr;
}

int SoundMapSupportImpl::getNextParameterID(int id) const
{
    if (mSections.empty())
        return -1;
    if (id < 0)
        return mSections.front().first;
    // With ranges 0..61 and 1000..1043, id 60 leads to 61, 61 to 1000, and 1043 to -1. An id that
    // lies in no range ends the walk as well.
    for (size_t i = 0; i < mSections.size(); ++i)
    {
        if (!mSections[i].contains(id))
            continue;
        if (id < mSections[i].last)
            return id + 1;
        // The end of a range leads to the first id of the next one, even when that range is empty.
        return i + 1 < mSections.size() ? mSections[i + 1].first : -1;
    }
    return -1;
}

bool SoundMapSupportImpl::isParameterAutomated(int id) const
{
    const ParamSection* section = lookupParam(id);
    return section != nullptr && section->isAutomated();
}

void SoundMapSupportImpl::getPresetVector(std::vector<float>& out, const ParamProgramme* program) const
{
    // Appends to out without clearing it. An id of weight 0 still takes a place, so equal
    // positions mean the same parameter in every vector built from the same sections.
    for (int id = getNextParameterID(-1); id >= 0; id = getNextParameterID(id))
        out.push_back(getParameterValue(id, program) * getParameterWeight(id));
}

void SoundMapSupportImpl::encodeID(int a, int b, int c, int& id)
{
    // Bank 0, sub-bank 2, preset 4 becomes 1003005. Sub-bank and preset indices must not exceed
    // 998, or they carry into the next field.
    id = (a + 1) * 1000000 + (b + 1) * 1000 + (c + 1);
}

void SoundMapSupportImpl::decodeID(int& a, int& b, int& c, int id)
{
    c = id % 1000 - 1;
    // The quotient still has the bank in front: 1003005 gives 1003, less 1 x 1000 leaves 3, so b
    // is 2.
    b = (id / 1000) - (id / 1000000) * 1000 - 1;
    a = id / 1000000 - 1;
}

int SoundMapSupportImpl::lookupInstrument(const std::string& subBankName) const
{
    // The match is exact and case-sensitive: "Pads" gives 1, "pads" gives 0.
    const auto found = mInstMap.find(subBankName);
    return found == mInstMap.end() ? 0 : found->second;
}

void SoundMapSupportImpl::fillInstMap(std::map<std::string, int>& map)
{
    static constexpr struct
    {
        const char* name;
        int instrument;
    } kRows[] = {
        {"Arpeggio", 8},    {"Bass", 2},        {"Basses", 2},    {"Basses2", 2},       {"Brass", 6},
        {"Brasses", 6},     {"WoodWind", 6},    {"WoodWinds", 6}, {"Effects", 4},       {"EFX", 4},
        {"RK_Arpeggio", 8}, {"RK_Basses", 2},   {"RK_Horns", 6},  {"RK_Keyboards", 11}, {"RK_Leads", 3},
        {"Horns", 6},       {"Fugaro", 9},      {"Guitar", 10},   {"Guitars", 10},      {"Keyboards", 11},
        {"Organ", 11},      {"Leads", 3},       {"Pads", 1},      {"Percussion", 7},    {"Percussions", 7},
        {"Percussive", 7},  {"Percussives", 7}, {"Sequenced", 8}, {"Sequences", 8},     {"Sequences_arp", 8},
        {"SFX", 4},         {"FM", 5},          {"Synth", 5}};
    // emplace leaves an existing key alone, so a row already in the map wins over this table.
    for (const auto& row : kRows)
        map.emplace(row.name, row.instrument);
}

float SoundMapSupportImpl::instrumentParameterWeight(int id)
{
    if (id >= 0 && id < kVoiceBlock)
        return kVoiceWeights[id];
    if (id >= kFirstGlobal && id <= kLastGlobal)
    {
        if ((id >= 500 && id <= 504) || (id >= 522 && id <= 537))
            return 1.0f;
        if (id >= 517 && id <= 521)
            return 2.0f;
        // What is left here is 496..499, 505..516 and 538..548.
        return 1.5f;
    }
    // The bound 44 is the table's length; id 1010 reads entry 10, which is 16.
    if (id >= kFirstVoiceExtra && id < kFirstVoiceExtra + 44)
        return kVoiceExtraWeights[id - kFirstVoiceExtra];
    return 0.0f;
}

int SoundMapSupportImpl::instrumentMorphingMethod(int id)
{
    // The remainder is the slot within a block: 112 is slot 50 of the second block. The upper
    // limit is needed because ids beyond the voices can share a remainder, as 1042 does with 50.
    if (id >= 0 && id <= kLastVoiceId && (id % kVoiceBlock == 50 || id % kVoiceBlock == 51))
        return 1;
    return 0;
}

ParamProgramme SoundMapSupportImpl::makeDefaultChunk()
{
    ParamProgramme program{};
    program.controlMapId = 0;
    program.setToDefaultV1();
    // Written after setToDefaultV1, so these twelve values win over whatever that call left in the
    // same words.
    for (int i = 0; i < 12; ++i)
        program.floatAt(kFirstTailFloat + i) = kDefaultTail[i];
    return program;
}

int SoundMapSupportImpl::nextPresetID(int id, const PresetCounts& counts)
{
    const int realBanks = counts.banks() - 1; // the last bank gathers all sub-banks
    if (realBanks <= 0)
        return -1;
    // Stays -1 unless a branch below finds a successor, which is how the walk ends.
    int next = -1;
    if (id < 0)
    {
        encodeID(0, 0, 0, next);
        return next;
    }
    int a = 0, b = 0, c = 0;
    decodeID(a, b, c, id);
    // Tries the next preset, then the next sub-bank, then the next bank. One real bank with
    // sub-banks of 2 and 0 presets yields 1001001, 1001002, 1002001 and then -1.
    if (c + 1 < counts.presets(a, b))
        encodeID(a, b, c + 1, next);
    else if (b + 1 < counts.subBanks(a))
        encodeID(a, b + 1, 0, next); // an empty sub-bank still yields its preset 0
    else if (a + 1 < realBanks)
        encodeID(a + 1, 0, 0, next);
    return next;
}

// Root and separator fall back independently, so an empty root can still be joined with the given
// separator. "save" replaces a missing root and is not appended to a known one.
static juce::String SavePath(const PluginSpecific* specific, const char* file)
{
    const bool known = specific != nullptr && !specific->presetRoot.empty();
    const juce::String root = known ? juce::String(specific->presetRoot) : juce::String("save");
    const juce::String separator =
        specific != nullptr && !specific->pathSeparator.empty() ? juce::String(specific->pathSeparator) : "/";
    return root + separator + file;
}

juce::String SoundMapSupportImpl::cacheFileName(const PluginSpecific* specific)
{
    return SavePath(specific, CCPFileIO::PRESETMAPCACHE);
}

juce::String SoundMapSupportImpl::mapImageFileName(const PluginSpecific* specific)
{
    return SavePath(specific, CCPFileIO::PRESETMAPIMAGE);
}
