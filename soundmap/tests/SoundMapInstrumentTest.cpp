// The instrument's side of the sound map on real libraries in a temporary data folder: the preset
// walk, names and categories, weights and morphing methods, the default record, the file names,
// and the preset cache built, placed and drawn through the instrument.
#include "InstrumentLibraryTest.h"
#include "TestQuorx.h"

#include "CPresetCache.h"
#include "ISoundMapSupport.h"
#include "PresetMapBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
using quorxtest::TestQuorx;

// One preset to write to disk. Its numbers count from 0 while the map's ids count from 1: bank 0,
// sub-bank 1, preset 0 becomes 1 * 1000000 + 2 * 1000 + 1 = 1002001.
struct Preset
{
    int bank, subBank, preset;
    const char* bankName;
    const char* subBankName;
    const char* name;
    float volume;
};

// Fixture that writes a small library into the temporary data folder. The tests lay down the files
// first and create TestQuorx afterwards, then reach the library through its ISoundMapSupport side.
class SoundMapInstrument : public quorxtest::InstrumentLibraryTest
{
  protected:
    SoundMapInstrument() : InstrumentLibraryTest("soundmap") {}

    void library(const std::vector<Preset>& presets) const
    {
        for (const Preset& p : presets)
            preset(p.bank, p.bankName, p.subBank, p.subBankName, p.preset, p.name,
                   "VOLUME " + std::to_string(p.volume) + "\n");
    }
    // A sub-bank folder with its name and no preset.
    void emptySubBank(int bank, const char* bankName, int subBank, const char* name) const
    {
        // The bank name is written here too, so the sub-bank can stand in a bank that has no
        // presets. For an existing bank the same name is simply written again.
        put(folder(bank) + "/NomPreset", bankName);
        put(folder(bank, subBank) + "/NomBanque", name);
    }
    static std::vector<int> walk(ISoundMapSupport& s)
    {
        std::vector<int> ids;
        // -1 asks for the first id and a negative answer ends the walk. The limit of 100 turns a
        // walk that loops into a failed comparison instead of a hung test.
        for (int id = s.getNextPresetID(-1); id >= 0 && ids.size() < 100; id = s.getNextPresetID(id))
            ids.push_back(id);
        return ids;
    }
};

TEST_F(SoundMapInstrument, ThePresetWalkCoversEveryRealBankAndNothingOfAnEmptyLibrary)
{
    // In the last case the empty sub-bank sits at index 2, between Pads and Synth, so its id
    // 1003001 has to appear in the middle of the walk and not at its end.
    const struct
    {
        const char* what;
        std::vector<Preset> presets;
        bool emptySubBank; // an empty sub-bank "Qempty" at P0/B2
        std::vector<int> ids;
    } cases[] = {
        {"an empty library yields no id", {}, false, {}},
        {"P0 with sub-banks of 2 and 1 presets",
         {{0, 0, 0, "P0", "Leads", "A1", 0.1f},
          {0, 0, 1, "P0", "Leads", "A2", 0.2f},
          {0, 1, 0, "P0", "Pads", "B1", 0.3f}},
         false,
         {1001001, 1001002, 1002001}},
        {"an empty sub-bank still yields its preset 0, and a second bank follows",
         {{0, 0, 0, "P0", "Leads", "A1", 0.1f},
          {0, 1, 0, "P0", "Pads", "B1", 0.3f},
          {0, 3, 0, "P0", "Synth", "C1", 0.4f},
          {1, 0, 0, "P1", "Bass", "D1", 0.5f}},
         true,
         {1001001, 1002001, 1003001, 1004001, 2001001}},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        // A data folder of its own per library.
        const std::filesystem::path caseRoot = root / ("library" + std::to_string(++n));
        ::setenv("QUORX_DATA_ROOT", caseRoot.c_str(), 1);
        // The fixture's helpers write below product, so it must move together with the environment
        // variable.
        product = caseRoot / "Preferences" / "Quorx2";
        std::filesystem::create_directories(product);
        library(c.presets);
        if (c.emptySubBank)
            emptySubBank(0, "P0", 2, "Qempty");
        TestQuorx q;
        const std::vector<int> ids = walk(q);
        EXPECT_EQ(ids, c.ids) << c.what;
        if (!ids.empty())
        {
            // The walk must not run on into the bank that gathers all sub-banks, or presets would
            // be visited a second time.
            EXPECT_EQ(q.getNextPresetID(ids.back()), -1)
                << c.what << ": the last preset of the last real bank";
        }
    }
}

TEST_F(SoundMapInstrument, NamesAuthorsAndCategoriesOfWalkedPresets)
{
    // "Basses2" and "basses2" differ only in case, and "Zither" is no known category, so the two
    // ways of falling back to category 0 are both covered.
    library({{0, 0, 0, "Factory", "Basses2", "Deep", 0.1f},
             {0, 1, 0, "Factory", "Leads", "Saw", 0.2f},
             {0, 2, 0, "Factory", "Zither", "Odd", 0.3f},
             {1, 0, 0, "User", "basses2", "Low", 0.4f}});
    emptySubBank(1, "User", 1, "Pads");
    TestQuorx q;
    const struct
    {
        int id;
        const char* name;
        const char* author;
        int instrument;
    } cases[] = {
        {1001001, "Deep", "Factory", 2},
        {1002001, "Saw", "Factory", 3},
        {1003001, "Odd", "Factory", 0}, // no row for the name
        {2001001, "Low", "User", 0},    // the map is case-sensitive
        {2002001, "", "User", 1},       // the empty sub-bank's preset 0: no name, its sub-bank's category
        {1004001, "", "Factory", 0},    // no such sub-bank
        {4001001, "", "", 0},           // no such bank (bank 2 gathers all sub-banks)
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(q.getPresetName(c.id), juce::String(c.name)) << c.id;
        EXPECT_EQ(q.getPresetAuthor(c.id), juce::String(c.author)) << c.id;
        EXPECT_EQ(q.getPresetInstrument(c.id), c.instrument) << c.id;
    }
    // The walk leaves out 1004001 and 4001001: the lookups above answer for ids that do not exist,
    // but the walk never yields them.
    EXPECT_EQ(walk(q), (std::vector<int>{1001001, 1002001, 1003001, 2001001, 2002001}));
}

TEST_F(SoundMapInstrument, WeightsMorphingMethodsAndTheParameterWalk)
{
    TestQuorx q;
    // Spot checks around the edges of the weighted ranges, such as 51 against 52, 495 against 496,
    // and 1023 against 1024.
    const struct
    {
        int id;
        float weight;
    } weights[] = {{0, 9},      {1, 3},      {2, 16},     {7, 18},     {19, 4},     {20, 4.5f},  {24, 9},
                   {49, 8},     {50, 16},    {51, 16},    {52, 0},     {61, 0},     {62, 0},     {495, 0},
                   {496, 1.5f}, {500, 1.0f}, {504, 1.0f}, {505, 1.5f}, {517, 2.0f}, {521, 2.0f}, {522, 1.0f},
                   {537, 1.0f}, {538, 1.5f}, {548, 1.5f}, {1000, 16},  {1004, 8},   {1006, 6},   {1007, 3},
                   {1023, 8},   {1024, 0},   {1043, 0},   {1044, 0},   {1351, 0},   {2000, 0}};
    for (const auto& c : weights)
        EXPECT_EQ(q.getParameterWeight(c.id), c.weight) << c.id;
    // Every slot of voice 1 and of its further parameters, row by row of the weight tables.
    const struct
    {
        int first; // id of slot 0
        std::vector<int> slots;
        float weight;
    } rows[] = {
        {0, {0, 24}, 9},
        {0, {1, 22, 23, 25, 46, 47}, 3},
        {0, {2, 3, 9, 26, 27, 33, 48, 50, 51}, 16},
        {0, {4, 5, 6, 7, 28, 29, 30, 31}, 18},
        {0, {8, 15, 16, 32, 39, 40}, 12},
        {0, {10, 11, 34, 35}, 10},
        {0, {12, 13, 14, 36, 37, 38}, 15},
        {0, {17, 18, 41, 42, 49}, 8},
        {0, {19, 43}, 4},
        {0, {20, 21, 44, 45}, 4.5f},
        {0, {52, 53, 54, 55, 56, 57, 58, 59, 60, 61}, 0},
        {1000, {0, 1, 2, 3, 10, 11, 12, 13}, 16},
        {1000, {4, 5, 14, 15, 20, 21, 22, 23}, 8},
        {1000, {6, 16}, 6},
        {1000, {7, 8, 9, 17, 18, 19}, 3},
    };
    // Collects each id the rows mention, to check the table itself: a slot that was forgotten or
    // listed twice would otherwise go unnoticed.
    std::vector<int> covered;
    for (const auto& row : rows)
        for (int slot : row.slots)
        {
            EXPECT_EQ(q.getParameterWeight(row.first + slot), row.weight) << "id " << row.first + slot;
            covered.push_back(row.first + slot);
        }
    for (int id = 1024; id <= 1043; ++id)
        covered.push_back(id);
    // adjacent_find sees only neighbouring duplicates, so the ids have to be sorted first.
    std::sort(covered.begin(), covered.end());
    EXPECT_EQ(std::adjacent_find(covered.begin(), covered.end()), covered.end()) << "a slot in two rows";
    // 62 slots of voice 1 (ids 0 to 61) and 44 further parameters (1000 to 1043). With duplicates
    // ruled out above, the right count means that none is missing.
    EXPECT_EQ(covered.size(), size_t(62 + 44)) << "every slot has its row";
    for (int id = 1024; id <= 1043; ++id)
        EXPECT_EQ(q.getParameterWeight(id), 0.0f) << id;
    // Voice blocks 2 to 8 and the further parameters of voices 2 to 8 weigh nothing.
    for (int id = 62; id <= 495; ++id)
        ASSERT_EQ(q.getParameterWeight(id), 0.0f) << id;
    for (int id = 1044; id <= 1351; ++id)
        ASSERT_EQ(q.getParameterWeight(id), 0.0f) << id;

    // Method 1 belongs to slots 50 and 51 of a voice block, and the same slots recur every 62 ids:
    // 50 + 62 = 112 and 50 + 7 * 62 = 484. Their neighbours 49 and 52 use method 0.
    const struct
    {
        int id;
        int method;
    } methods[] = {{50, 1}, {51, 1}, {112, 1}, {113, 1}, {484, 1}, {485, 1},  {49, 0},
                   {52, 0}, {62, 0}, {496, 0}, {546, 0}, {547, 0}, {1000, 0}, {2000, 0}};
    for (const auto& c : methods)
        EXPECT_EQ(q.getMorphingMethod(c.id), c.method) << c.id;

    std::vector<int> ids;
    for (int id = q.getNextParameterID(-1); id >= 0 && ids.size() < 2000; id = q.getNextParameterID(id))
        ids.push_back(id);
    // 549 ids from 0 to 548, 352 from 1000 to 1351, and the single id 2000 make 902. Position and
    // id therefore part at index 549, which matters to code that indexes a feature vector by id.
    ASSERT_EQ(ids.size(), 902u);
    EXPECT_EQ(ids[548], 548);
    EXPECT_EQ(ids[549], 1000);
    EXPECT_EQ(ids.back(), 2000);
    EXPECT_TRUE(q.isParameterAutomated(548));
    EXPECT_FALSE(q.isParameterAutomated(1000));
}

TEST_F(SoundMapInstrument, TheDefaultRecordAndTheFileNames)
{
    TestQuorx q;
    const ParamProgramme record = q.getDefaultChunk();
    EXPECT_EQ(record.controlMapId, 0);
    // The last twelve floats of the record, which differ from the plain defaults and are checked
    // apart from them.
    const float tail[12] = {0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 0.25f};
    for (int k = 0; k < 12; ++k)
    {
        float stored = -1;
        // Read by byte offset, which pins the position in the record as well as the value. memcpy
        // avoids any assumption about alignment or type.
        std::memcpy(&stored, reinterpret_cast<const char*>(&record) + 5344 + 4 * k, 4);
        EXPECT_EQ(stored, tail[k]) << "byte " << 5344 + 4 * k;
    }
    // Zeroed before the defaults are set, so bytes that setToDefaultV1 might not write have a
    // known value in the memcmp.
    ParamProgramme plain{};
    plain.setToDefaultV1();
    EXPECT_EQ(std::memcmp(&record, &plain, 5344), 0) << "the rest is the defaults";

    EXPECT_EQ(q.getDefPresetCacheFName(), "save/presetCache.dat");
    EXPECT_EQ(q.getDefMapImageFName(false), "save/mapBackground.png");
    // With true the name becomes a full path under the product folder; with false it stays
    // relative to it.
    EXPECT_EQ(q.getDefMapImageFName(true), juce::String((product / "save" / "mapBackground.png").string()));
}

TEST_F(SoundMapInstrument, ARecordSetThroughTheMapBecomesTheSound)
{
    TestQuorx q;
    // A copy of the current sound. Edits to it stay silent until setChunk hands it back.
    ParamProgramme record = q.getCurrentChunk();
    q.setParameterValue(515, &record, 0.375f); // VOLUME, in the copy only
    EXPECT_NE(q.getParameter(515), 0.375f);
    EXPECT_EQ(q.getParameterValue(515, &record), 0.375f);
    q.setChunk(&record);
    EXPECT_EQ(q.getParameter(515), 0.375f);
    // A null record makes getParameterValue read the current sound instead of a copy.
    EXPECT_EQ(q.getParameterValue(515, nullptr), 0.375f);
    EXPECT_EQ(q.getProcessLock()->load(), 0);
}

TEST_F(SoundMapInstrument, TheCacheIsBuiltPlacedAndDrawnFromTheLibrary)
{
    library({{0, 0, 0, "Factory", "Leads", "Lead1", 0.25f},
             {0, 0, 1, "Factory", "Leads", "AVeryLongPresetNameOfThirty", 0.5f},
             {0, 1, 0, "Factory", "Pads", "Warm", 0.75f}});
    TestQuorx q;
    CPresetCache cache;
    CPresetCache::FeatureList features;
    // Fills the entries and the feature vectors side by side, so features[k] belongs to entry k in
    // walk order.
    cache.buildCache(&q, features);
    EXPECT_EQ(q.getProcessLock()->load(), 0) << "the lock is lowered";
    ASSERT_EQ(cache.getNbEntries(), 3);
    ASSERT_EQ(features.size(), 3u);

    // The 27-character name is expected cut to 23 characters, while the shorter ones stay whole.
    const struct
    {
        int id, instrument;
        const char* name;
        float volume;
    } expected[] = {{1001001, 3, "Lead1", 0.25f},
                    {1001002, 3, "AVeryLongPresetNameOfTh", 0.5f},
                    {1002001, 1, "Warm", 0.75f}};
    for (size_t k = 0; k < 3; ++k)
    {
        const CPresetCacheEntry& e = cache.getEntries()[k];
        const auto& c = expected[k];
        EXPECT_EQ(e.id, c.id);
        EXPECT_EQ(e.instrument, c.instrument) << c.id;
        EXPECT_STREQ(e.name, c.name) << c.id;
        EXPECT_STREQ(e.author, "Factory") << c.id;
        // Entries have no place yet; positions arrive only with updateCache below.
        EXPECT_EQ(e.x, 0.0f);
        EXPECT_EQ(e.flag1 + e.flag2, 0);
        const std::vector<float>& v = features[k];
        ASSERT_EQ(v.size(), 914u) << c.id;
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(v[size_t(i)], i == c.instrument ? 7.0f : 0.0f) << c.id << " instrument entry " << i;
        // VOLUME (515, weight 1.5) is the 516th id of the walk; times the "Par" weight 7.
        EXPECT_FLOAT_EQ(v[12 + 515], c.volume * 1.5f * 7.0f) << c.id;
        EXPECT_EQ(v[12 + 62], 0.0f) << "voice block 2 weighs nothing";
    }
    // Building loads the presets into the instrument itself, so the sound that was there before is
    // gone. A caller that wants to keep it has to save and restore it.
    EXPECT_EQ(q.getParameter(515), 0.75f) << "the last preset of the walk stays loaded";

    // Positions are matched to entries by index, so the list must be in walk order and hold one
    // point for each entry.
    cache.updateCache(&q, {{100, 200}, {1023, 0}, {512.5f, 7.25f}});
    // Each line holds the id, category, x, y, two flags, name and author. The coordinates use
    // exponent form with six decimals, which brings 512.5 back exactly when the file is read
    // below.
    EXPECT_EQ(get("save/presetCache.dat"),
              "1001001,3,1.000000e+02,2.000000e+02,0,0,Lead1,Factory\n"
              "1001002,3,1.023000e+03,0.000000e+00,0,0,AVeryLongPresetNameOfTh,Factory\n"
              "1002001,1,5.125000e+02,7.250000e+00,0,0,Warm,Factory\n");
    CPresetCache view;
    view.loadCache(q.getDefPresetCacheFName().toRawUTF8(), q.getPluginSpecific());
    ASSERT_EQ(view.getNbEntries(), 3);
    EXPECT_EQ(view.lookupEntry(1002001)->x, 512.5f);

    // An older file that is no image stands in the way, so loading a valid picture afterwards
    // proves it was replaced.
    put("save/mapBackground.png", "an old picture");
    cache.computeBackImage(&q);
    const juce::File png(q.getDefMapImageFName(true));
    const juce::Image image = juce::ImageFileFormat::loadFrom(png);
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), 1024);
    EXPECT_EQ(image.getHeight(), 1024);
    const auto expectedImage = cache.createBackground();
    // Samples the three placed presets, with 512.5 and 7.25 cut to pixel 512, 7, plus a far corner
    // and a point in between. PNG is lossless, so the pixels must match exactly.
    for (const auto& [i, j] : {std::pair{100, 200}, {1023, 0}, {512, 7}, {0, 1023}, {700, 300}})
        EXPECT_EQ(image.getPixelAt(i, j), expectedImage->getPixelAt(i, j)) << i << "," << j;
}

TEST_F(SoundMapInstrument, ACancelledRebuildLeavesTheUsersSoundPlaying)
{
    library({{0, 0, 0, "Factory", "Leads", "Lead1", 0.25f},
             {0, 0, 1, "Factory", "Leads", "Lead2", 0.5f},
             {0, 1, 0, "Factory", "Pads", "Warm", 0.75f}});
    // A recognisable old cache, so that any write by the cancelled run would show.
    put("save/presetCache.dat", "1001001,0,1.000000e+01,2.000000e+01,0,0,Old,Bank\n");
    TestQuorx q;
    // The instrument is made ready to play before the run, because the end of the test renders
    // sound without setting it up again.
    q.setSampleRate(44100.0f);
    q.setBlockSize(256);
    q.resume();
    q.setParameter(515, 0.625f); // the user's own VOLUME, in no preset
    const ParamProgramme userSound = q.getCurrentChunk();

    // Cancel pressed during the analysis: honoured at the next step boundary.
    MapBuildRun run(&q);
    // Starts as true, so the false expected below can only come from run.
    bool completed = true;
    // The cancel check turns true once a step has begun, so the run starts step 0 and goes no
    // further. The lambda refers to locals, which is fine because the thread is joined before they
    // go out of scope.
    std::thread worker([&] { completed = run.run([&] { return run.getStep() >= 0; }); });
    worker.join();
    EXPECT_FALSE(completed);
    EXPECT_EQ(run.getStep(), 0);

    EXPECT_EQ(q.getProcessLock()->load(), 0);
    EXPECT_EQ(q.getParameter(515), 0.625f);
    const ParamProgramme now = q.getCurrentChunk();
    // Analysis loads presets over the current sound, so equality here means that the cancelled run
    // put the saved record back.
    EXPECT_EQ(std::memcmp(&now, &userSound, sizeof now), 0) << "the record is the user's, byte for byte";
    EXPECT_EQ(get("save/presetCache.dat"), "1001001,0,1.000000e+01,2.000000e+01,0,0,Old,Bank\n");

    q.sendMidi({{0, 0x90, 60, 100}});
    float peak = 0.0f;
    // Eight blocks of 256 are 2048 samples, about 46 ms at 44100 Hz. The highest peak is kept, so
    // the note may start slowly.
    for (int block = 0; block < 8; ++block)
    {
        q.render(256);
        peak = std::max(peak, q.peak());
    }
    EXPECT_GT(peak, 0.0f) << "not silenced";
    EXPECT_TRUE(std::isfinite(peak));
}

TEST_F(SoundMapInstrument, AnEmptyLibraryBuildsAnEmptyCacheFile)
{
    // A leftover entry that must vanish: an empty library has to clear the old file, not leave it
    // standing.
    put("save/presetCache.dat", "1001001,0,1,1,0,0,Stale,Entry\n");
    TestQuorx q;
    CPresetCache cache;
    CPresetCache::FeatureList features;
    cache.buildCache(&q, features);
    EXPECT_EQ(cache.getNbEntries(), 0);
    EXPECT_TRUE(features.empty());
    cache.updateCache(&q, {});
    // Existence is checked apart from the content, so an emptied file is told from a missing one.
    EXPECT_TRUE(exists("save/presetCache.dat"));
    EXPECT_EQ(get("save/presetCache.dat"), "");
}
} // namespace
