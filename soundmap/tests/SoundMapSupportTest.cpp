// The sound-map support base: the parameter walk over the range table, the automation bit and
// the preset id.
#include "SoundMapSupportImpl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace
{
// The instrument's table, filled the way the instrument fills it.
class TableSupport : public SoundMapSupportImpl
{
  public:
    TableSupport()
    {
        // These three sections meet without a gap and both ends count, so the walk goes straight
        // from 61 to 62 and from 495 to 496.
        addParamSection(0, 61, 3);
        addParamSection(62, 495, 1);
        addParamSection(496, 548, 3);
        addParamSection(1000, 1043, 2);
        addParamSection(1044, 1351, 0);
        // The second number lies below the first here, yet the walk is expected to visit 2000 once
        // and then end.
        addParamSection(2000, 604, 2);
    }
    float getParameterWeight(int) const override { return 1.0f; }
    int getMorphingMethod(int) const override { return 0; }
    ParamProgramme getDefaultChunk() const override { return {}; }
    ParamProgramme getCurrentChunk() const override { return {}; }
    void setChunk(const ParamProgramme*) override {}
    void normalizeChunk(ParamProgramme*) override {}
    void getMatrixCellVector(std::vector<float>&, const ParamProgramme*) const override {}
    void programChanged() override {}
    void closeSoundMap() override {}
    float getParameterValue(int id, const ParamProgramme*) const override { return static_cast<float>(id); }
    void setParameterValue(int, ParamProgramme*, float) override {}
    int getNextPresetID(int) const override { return -1; }
    void loadPreset(int) override {}
    juce::String getPresetName(int) override { return {}; }
    juce::String getPresetAuthor(int) override { return {}; }
    int getPresetInstrument(int) override { return 0; }
    PluginSpecific* getPluginSpecific() override { return nullptr; }
    juce::String getDefPresetCacheFName() const override { return {}; }
    juce::String getDefMapImageFName(bool) const override { return {}; }
};

TEST(SoundMapSupport, WalkVisitsEveryRangeThenIdTwoThousandOnce)
{
    TableSupport support;
    std::vector<int> ids;
    // Passing -1 asks for the first id, and a negative result ends the walk.
    for (int id = support.getNextParameterID(-1); id >= 0; id = support.getNextParameterID(id))
    {
        ids.push_back(id);
        // The walk should give 902 ids. This bound fails the test instead of letting a walk that
        // never returns -1 run on and fill memory.
        ASSERT_LT(ids.size(), 2000u);
    }
    // 0 to 548 gives 549 ids, 1000 to 1351 gives 352, and 2000 adds one.
    ASSERT_EQ(ids.size(), 549u + 352u + 1u);
    EXPECT_EQ(ids.front(), 0);
    // Up to 548 the index equals the id, because the ranges start at 0 without holes. The jump to
    // 1000 comes at index 549.
    EXPECT_EQ(ids[548], 548);
    EXPECT_EQ(ids[549], 1000);
    EXPECT_EQ(ids[549 + 351], 1351);
    EXPECT_EQ(ids.back(), 2000);
    // 700 lies in the hole between 548 and 1000. The walk ends there and does not skip ahead to
    // 1000.
    EXPECT_EQ(support.getNextParameterID(700), -1);
    EXPECT_EQ(support.getNextParameterID(5000), -1);

    std::vector<float> vector;
    // The vector must have one entry for each id of the walk. A null programme will do, since the
    // overrides above ignore it.
    support.getPresetVector(vector, nullptr);
    EXPECT_EQ(vector.size(), ids.size());
}

TEST(SoundMapSupport, EachStepOfTheWalk)
{
    TableSupport support;
    // Any negative id leads to 0, the last id of a section leads to the first of the next, and an
    // id in a hole gives -1, even 999, right below a section.
    const struct
    {
        int id, next;
    } cases[] = {{-1, 0},      {-2, 0},      {INT32_MIN, 0}, {0, 1},    {61, 62},  {495, 496}, {548, 1000},
                 {1043, 1044}, {1351, 2000}, {2000, -1},     {549, -1}, {999, -1}, {1352, -1}, {1999, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(support.getNextParameterID(c.id), c.next) << c.id;
}

TEST(SoundMapSupport, AutomatedRanges)
{
    TableSupport support;
    // The automated ids are those of the first three sections, so the edge to watch is 548 against
    // 549.
    const struct
    {
        int id;
        bool automated;
    } cases[] = {{0, true},    {61, true},    {62, true},    {495, true},   {548, true},
                 {549, false}, {1000, false}, {1351, false}, {2000, false}, {-1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(support.isParameterAutomated(c.id), c.automated) << c.id;
}

TEST(SoundMapSupport, PresetIdRoundTrip)
{
    // Each part is stored plus one, in groups of three decimal digits: 1, 2, 3 becomes 2,003,004.
    // In the last row 998 fills its group as 999; one more would carry into the group above.
    const struct
    {
        int a, b, c, id;
    } cases[] = {{0, 0, 0, 1001001}, {1, 2, 3, 2003004}, {2, 8, 19, 3009020}, {11, 998, 998, 12999999}};
    for (const auto& c : cases)
    {
        int id = 0;
        SoundMapSupportImpl::encodeID(c.a, c.b, c.c, id);
        EXPECT_EQ(id, c.id);
        // No row expects -5, so an output that decodeID leaves unwritten fails the checks below.
        int a = -5, b = -5, p = -5;
        SoundMapSupportImpl::decodeID(a, b, p, id);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(p, c.c);
    }
}

TEST(SoundMapSupport, ProcessLockStartsAtZero)
{
    TableSupport support;
    ISoundMapSupport::ProcessLock* lock = support.getProcessLock();
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->load(), 0);
    // Repeated calls must return the same counter, or holders would not see each other.
    EXPECT_EQ(lock, support.getProcessLock());
    {
        // The lock is a count of holders, not a mutex: a second holder on the same thread raises
        // it to 2 without blocking, and each scope's end takes one off.
        ISoundMapSupport::ScopedProcessLock outer(&support);
        EXPECT_EQ(lock->load(), 1);
        {
            ISoundMapSupport::ScopedProcessLock inner(&support);
            EXPECT_EQ(lock->load(), 2) << "holders nest";
        }
        EXPECT_EQ(lock->load(), 1);
    }
    EXPECT_EQ(lock->load(), 0);
}

TEST(SoundMapSupport, TheInstrumentMapHoldsItsRowsExactlyAndCaseSensitively)
{
    const std::map<std::string, int> rows = {
        {"Arpeggio", 8},    {"Bass", 2},        {"Basses", 2},    {"Basses2", 2},       {"Brass", 6},
        {"Brasses", 6},     {"WoodWind", 6},    {"WoodWinds", 6}, {"Effects", 4},       {"EFX", 4},
        {"RK_Arpeggio", 8}, {"RK_Basses", 2},   {"RK_Horns", 6},  {"RK_Keyboards", 11}, {"RK_Leads", 3},
        {"Horns", 6},       {"Fugaro", 9},      {"Guitar", 10},   {"Guitars", 10},      {"Keyboards", 11},
        {"Organ", 11},      {"Leads", 3},       {"Pads", 1},      {"Percussion", 7},    {"Percussions", 7},
        {"Percussive", 7},  {"Percussives", 7}, {"Sequenced", 8}, {"Sequences", 8},     {"Sequences_arp", 8},
        {"SFX", 4},         {"FM", 5},          {"Synth", 5}};
    std::map<std::string, int> filled;
    SoundMapSupportImpl::fillInstMap(filled);
    // Comparing whole maps catches an extra or changed row as well as a lost one.
    EXPECT_EQ(filled, rows);
    // A name listed twice above would silently collapse into one entry, which this count shows.
    EXPECT_EQ(filled.size(), 33u);

    TableSupport support;
    // The lookup neither folds case nor trims blanks. Unknown and empty names give 0, a number no
    // row of the map uses.
    const struct
    {
        const char* name;
        int instrument;
    } lookups[] = {{"Basses2", 2}, {"basses2", 0}, {"Leads", 3},   {"Leads ", 0}, {"LEADS", 0},
                   {"Synth", 5},   {"", 0},        {"Strings", 0}, {"Fugaro", 9}, {"RK_Keyboards", 11}};
    for (const auto& c : lookups)
        EXPECT_EQ(support.lookupInstrument(c.name), c.instrument) << c.name;
}
} // namespace
