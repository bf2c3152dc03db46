// SoundMapSupportImpl: the parameter walk over the range table, preset ids and the instrument map.
#include "SoundMapSupportImpl.h"

SoundMapSupportImpl::SoundMapSupportImpl()
{
    fillInstMap(mInstMap);
}

SoundMapSupportImpl::~SoundMapSupportImpl() = default;

void SoundMapSupportImpl::addParamSection(int first, int last, int kind)
{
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
    if (id == -1)
        return mSections.front().first;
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
    for (int id = getNextParameterID(-1); id >= 0; id = getNextParameterID(id))
        out.push_back(getParameterValue(id, program) * getParameterWeight(id));
}

void SoundMapSupportImpl::encodeID(int a, int b, int c, int& id)
{
    id = (a + 1) * 1000000 + (b + 1) * 1000 + (c + 1);
}

void SoundMapSupportImpl::decodeID(int& a, int& b, int& c, int id)
{
    c = id % 1000 - 1;
    b = (id / 1000) - (id / 1000000) * 1000 - 1;
    a = id / 1000000 - 1;
}

int SoundMapSupportImpl::lookupInstrument(const std::string& subBankName) const
{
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
    for (const auto& row : kRows)
        map.emplace(row.name, row.instrument);
}
