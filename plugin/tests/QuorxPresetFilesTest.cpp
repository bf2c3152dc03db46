// The instrument's text preset files on a real library in a temporary data folder: the files a
// save writes, loads of what it wrote and of hand-made files, shared and stale patch files, the
// host's locale, failed saves and the patch numbers of the voice positions.
#include "KeywordIds.h"
#include "InstrumentLibraryTest.h"
#include "TestQuorx.h"

#include "Encoder.h"
#include "KeywordTable.h"
#include "ParamIds.h"
#include "PresetFiles.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using quorxtest::WrittenIds;
namespace fs = std::filesystem;
using quorxtest::FakeHost;

constexpr float kInf = std::numeric_limits<float>::infinity();

// Makes ListedPositions callable from the tests; the using declaration changes its access and
// nothing else.
class FileQuorx : public quorxtest::TestQuorx
{
  public:
    using Quorx::ListedPositions;
};

// Bit patterns instead of float equality, so the tests notice a changed last bit, tell 0.0 from
// -0.0 and can compare a NaN.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The line end that closes a text doesn't add an empty line, so the counts in the tests are those
// of the written lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Writes one value in the scrambled form: encodeFloat splits it into four integers, and each goes
// on a line of its own under the same keyword. Since the keyword is the same four times, only the
// order of the lines tells the parts apart.
std::string Quadruple(const char* keyword, float value)
{
    int q[4];
    Encoder::getInstance()->encodeFloat(value, q[0], q[1], q[2], q[3]);
    std::string text;
    for (int k : q)
        text += std::string(keyword) + " " + std::to_string(k) + "\n";
    return text;
}

class QuorxPresetFiles : public quorxtest::InstrumentLibraryTest
{
  protected:
    QuorxPresetFiles() : InstrumentLibraryTest("preset-files") {}

    // Relative to the product folder, which get, put and exists take as their base. Direct
    // filesystem calls have to add it themselves.
    static constexpr const char* kFolder = "save/P0/B0/I0/";
};

// Fixes the format: the files on disk must equal the text that PresetFiles builds from a default
// program, and a few lines are spelled out, so that a change in both places at once still shows.
TEST_F(QuorxPresetFiles, SavingTheDefaultProgramWritesTheExactFiles)
{
    preset(0, "User", 0, "Sub", 0, "Init");
    FileQuorx q;
    ASSERT_EQ(q.SetIndicePreset(0, 0, 0), 0);
    ASSERT_EQ(q.WritePresetFiles(), 0);

    ParamProgramme defaults{};
    defaults.setToDefaultV1();
    const std::string parametres = get(std::string(kFolder) + "Parametres");
    EXPECT_EQ(parametres, PresetFiles::ParametresText(defaults, {"User", "Sub", "Init"}, {}));
    const auto lines = Lines(parametres);
    // Three header lines and 145 parameter lines.
    ASSERT_EQ(lines.size(), 148u);
    EXPECT_EQ(lines[0], "Nom du fichier      : User");
    EXPECT_EQ(lines[1], "Nom de la banque    : Sub");
    EXPECT_EQ(lines[2], "Nom de l'instrument : Init");
    EXPECT_EQ(lines[3], "VIB_RATE 5.000000e-01");
    // File numbers start at 1 and blocks at 0: Patch1 holds block 0 and Patch8 holds block 7.
    for (int patch = 1; patch <= 8; ++patch)
    {
        const std::string text = get(std::string(kFolder) + "Patch" + std::to_string(patch));
        EXPECT_EQ(Lines(text).size(), 151u) << patch;
        EXPECT_EQ(text, PresetFiles::PatchText(defaults, patch - 1)) << patch;
    }
    EXPECT_EQ(q.GetNbrPatch(), 8);
    // New text is written under a name ending in .new first; after a good save none of these may
    // remain.
    EXPECT_FALSE(exists(std::string(kFolder) + "Parametres.new"));
}

// Sets every written parameter, saves, wipes the program to its defaults and loads it again.
// Comparing bits rather than rounded values shows that the file form loses nothing for values of
// this kind.
TEST_F(QuorxPresetFiles, SavingAndLoadingGivesBackEveryParameterBitForBit)
{
    preset(0, "User", 0, "Sub", 0, "Init");
    FileQuorx q;
    ASSERT_EQ(q.SetIndicePreset(0, 0, 0), 0);

    // Plain lines hold seven significant digits, so those values have at most six decimals;
    // scrambled values are any float of the span. Every block is referred to once.
    std::mt19937 random(11);
    std::map<int, float> written;
    for (int id : WrittenIds())
    {
        float low = 0.0f, high = 1.0f;
        ASSERT_TRUE(PresetFiles::ValueRange(id, low, high));
        const float value = quorxtest::RoundTripValue(id, low, high, random);
        written[id] = value;
        q.setParameter(id, value);
    }
    // Checked before the save, so that a setter which clamps or rounds isn't mistaken for a loss
    // in the files.
    for (const auto& [id, value] : written)
        ASSERT_EQ(Bits(q.getParameter(id)), Bits(value)) << "the setter kept id " << id;
    ASSERT_EQ(q.WritePresetFiles(), 0);
    EXPECT_EQ(q.GetNbrPatch(), 8);

    // Without this the load could skip a parameter and the test would still find the old value in
    // memory.
    q.QuorxDefaut();
    ASSERT_EQ(q.ReadModularParameter(), 0);
    for (const auto& [id, value] : written)
        EXPECT_EQ(Bits(q.getParameter(id)), Bits(value)) << "id " << id << " written " << value;
    // The references are parameters too, and they decide which block each voice position plays.
    for (int position = 0; position < 8; ++position)
        EXPECT_EQ(q.GetVoicePatch(position), quorxtest::kRoundTripBlocks[position]);
}

// Several positions may refer to one block. A save writes a file for each block in use and removes
// the files of the others, or a later reader would find patches that no longer belong to the
// preset.
TEST_F(QuorxPresetFiles, SharedPatchesAreWrittenOnceAndStalePatchFilesGo)
{
    preset(0, "User", 0, "Sub", 0, "Init");
    FileQuorx q;
    ASSERT_EQ(q.SetIndicePreset(0, 0, 0), 0);
    ASSERT_EQ(q.WritePresetFiles(), 0); // Patch1..Patch8
    // Blocks 1 and 4 stay in use, so of the eight files of the first save Patch2 and Patch5
    // remain.
    const float references[8] = {1, 1, 1, 1, 4, 4, 4, 4};
    // Ids 2000 to 2007 are the references of the eight positions.
    for (int position = 0; position < 8; ++position)
        q.setParameter(2000 + position, references[position]);
    // A block takes 62 ids, so this is id 267. A value that isn't the default shows after the load
    // that Patch5 went back into block 4.
    q.setParameter(62 * 4 + 19, 0.25f); // VOLUME_VCA1 of block 4
    ASSERT_EQ(q.WritePresetFiles(), 0);
    EXPECT_EQ(q.GetNbrPatch(), 2);
    for (int patch = 1; patch <= 8; ++patch)
        EXPECT_EQ(exists(std::string(kFolder) + "Patch" + std::to_string(patch)), patch == 2 || patch == 5)
            << patch;

    q.QuorxDefaut();
    ASSERT_EQ(q.ReadModularParameter(), 0);
    EXPECT_EQ(q.GetNbrPatch(), 2);
    EXPECT_EQ(q.getParameter(62 * 4 + 19), 0.25f);
    int positions[8];
    // The answer is the number of positions that refer to the block, and the array receives them
    // in rising order. Block 0 has none, so its answer is 0.
    ASSERT_EQ(q.ListedPositions(1, positions), 4);
    EXPECT_EQ(std::vector<int>(positions, positions + 4), (std::vector<int>{0, 1, 2, 3}));
    ASSERT_EQ(q.ListedPositions(4, positions), 4);
    EXPECT_EQ(q.ListedPositions(0, positions), 0);
    for (int position = 0; position < 8; ++position)
        EXPECT_EQ(q.GetVoicePatch(position), position < 4 ? 1 : 4);
}

// A hand-made file may hold any number. Each is brought into its parameter's span: a reference of
// -5 becomes -1, which means no patch, 9 becomes 7, and 1e30 stops at the top of its own
// parameter's range. The last part plays the result, because a value out of range would show up in
// the sound.
TEST_F(QuorxPresetFiles, LoadingKeepsEveryValueInsideItsSpanAndThePresetPlays)
{
    preset(0, "User", 0, "Sub", 0, "Init",
           "NUM_PATCH_VOIE1 -5\nNUM_PATCH_VOIE2 0\nNUM_PATCH_VOIE3 9\nTRAPPE_MULTI 20\nVOLUME 1e30\n"
           "ZONE1_SUP 1e30\nNBR_POLY_CARTE 99\n");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Scrambled lines can carry values with no place in a range. The checks below expect the
    // default for a NaN, the top of the span for infinity and the bottom for -1e30.
    put(std::string(kFolder) + "Patch1", Quadruple("CUTOFF_LOW1", nan) + Quadruple("RES_LOW1", kInf) +
                                             Quadruple("OSC1_WIDTH", -1e30f) + "MODULATION01_INPUT 77\n");
    put(std::string(kFolder) + "Patch8", "VOLUME_VCA1 0.5\n");
    FileQuorx q;
    ASSERT_EQ(q.SetIndicePreset(0, 0, 0), 0);
    EXPECT_EQ(q.getParameter(2000), -1.0f);
    EXPECT_EQ(q.GetVoicePatch(0), -1);
    // References count from 0, so the highest is 7, which is the file Patch8.
    EXPECT_EQ(q.GetVoicePatch(2), 7);
    EXPECT_EQ(q.getParameter(2089), 8.0f);
    EXPECT_EQ(q.getParameter(515), 1.0f);
    EXPECT_EQ(q.getParameter(2063), 127.0f);
    EXPECT_EQ(q.getParameter(2096), 3.0f);
    EXPECT_EQ(q.getParameter(6), 1.0f) << "a NaN loads as the default";
    EXPECT_EQ(q.getParameter(7), 1.0f);
    EXPECT_EQ(q.getParameter(2), 0.0f);
    EXPECT_LE(q.getParameter(1025), 14.0f);
    // Id 453, parameter 19 of block 7.
    EXPECT_EQ(q.getParameter(62 * 7 + 19), 0.5f) << "a reference of 9 loads Patch8";
    EXPECT_EQ(q.GetNbrPatch(), 2);

    q.resume();
    q.sendMidi({{0, 0x90, 60, 100}});
    float peak = 0.0f;
    // Twenty buffers of 512 frames, 10240 in all. Each buffer is checked for a finite peak, as
    // std::max alone could pass over a NaN.
    for (int block = 0; block < 20; ++block)
    {
        q.render(512);
        ASSERT_TRUE(std::isfinite(q.peak()));
        peak = std::max(peak, q.peak());
    }
    EXPECT_LT(peak, 8.0f);
}

// The C library's number functions follow the process locale, so a host that has set a comma could
// break a save or a load. Both have to use the point whatever the locale is.
TEST_F(QuorxPresetFiles, NumbersAreWrittenAndReadTheSameUnderACommaLocale)
{
    preset(0, "User", 0, "Sub", 0, "Init");
    FileQuorx q;
    ASSERT_EQ(q.SetIndicePreset(0, 0, 0), 0);
    q.setParameter(515, 0.75f);
    q.setParameter(62 * 2 + 7, 0.3f); // RES_LOW1: scrambled

    ::setenv("LOCPATH", QUORX_LOCALE_DIR, 0);
    const char* chosen = nullptr;
    // The names differ between systems. A call that fails returns null and leaves the locale as it
    // was, so skipping the test needs no clean-up.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if ((chosen = std::setlocale(LC_ALL, name)) != nullptr)
            break;
    if (chosen == nullptr)
        GTEST_SKIP() << "no comma-decimal locale available";
    // Proves that the locale really changes number output; otherwise the test would pass without
    // having tried anything.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    // The results are stored and not asserted here, because a fatal assertion would leave the test
    // before the locale is set back and the comma would reach the tests after it.
    const int saved = q.WritePresetFiles();
    q.QuorxDefaut();
    const int loaded = q.ReadModularParameter();
    std::setlocale(LC_ALL, "C");

    EXPECT_STREQ(probe, "0,5") << "the locale uses a decimal comma";
    ASSERT_EQ(saved, 0);
    ASSERT_EQ(loaded, 0);
    const std::string parametres = get(std::string(kFolder) + "Parametres");
    EXPECT_NE(parametres.find("\nVOLUME 7.500000e-01\n"), std::string::npos);
    EXPECT_EQ(parametres.find(','), std::string::npos);
    EXPECT_EQ(get(std::string(kFolder) + "Patch3").find(','), std::string::npos);
    EXPECT_EQ(q.getParameter(515), 0.75f);
    // This value has no exact decimal form, yet plain equality holds because the scrambled form
    // keeps every bit.
    EXPECT_EQ(q.getParameter(62 * 2 + 7), 0.3f);
}

// A save must not leave a mixture of old and new files. It is made to fail at two places, and
// names and contents of the whole folder are compared each time.
TEST_F(QuorxPresetFiles, AFailedSaveLeavesThePreviousPresetAsItWas)
{
    preset(0, "User", 0, "Sub", 0, "Init");
    FileQuorx q;
    ASSERT_EQ(q.SetIndicePreset(0, 0, 0), 0);
    q.setParameter(515, 0.25f);
    ASSERT_EQ(q.WritePresetFiles(), 0);
    std::map<std::string, std::string> before;
    for (const auto& entry : fs::directory_iterator(product / kFolder))
        before[entry.path().filename().string()] =
            get(std::string(kFolder) + entry.path().filename().string());

    q.setParameter(515, 0.75f);
    // Only blocks 0 and 2 stay in use, so a successful save would also remove six patch files. A
    // failed one has to leave those in place as well.
    for (int position = 0; position < 8; ++position)
        q.setParameter(2000 + position, position == 0 ? 0.0f : 2.0f); // Patch1, Patch3, Parametres
    // Something stands where a new file goes: first the last file written, then one in the middle.
    for (const char* blocker : {"Parametres.new", "Patch3.new"})
    {
        // A folder under that name can't be opened as a file for writing, which makes the save
        // fail at this point. With Patch3.new the failure comes in the middle, with other files
        // still to be written.
        fs::create_directories(product / kFolder / blocker);
        EXPECT_EQ(q.WritePresetFiles(), 1) << blocker;
        fs::remove(product / kFolder / blocker);
        // Comparing the maps catches a missing file, a changed one and a leftover .new file alike.
        std::map<std::string, std::string> after;
        for (const auto& entry : fs::directory_iterator(product / kFolder))
            after[entry.path().filename().string()] =
                get(std::string(kFolder) + entry.path().filename().string());
        EXPECT_EQ(after, before) << blocker << ": every old file as it was, no new file left";
    }
    // The changes are still in memory, so once the obstacle is gone the same save goes through and
    // the unused Patch2 disappears.
    ASSERT_EQ(q.WritePresetFiles(), 0);
    EXPECT_TRUE(exists(std::string(kFolder) + "Patch1"));
    EXPECT_TRUE(exists(std::string(kFolder) + "Patch3"));
    EXPECT_FALSE(exists(std::string(kFolder) + "Patch2"));
    EXPECT_NE(get(std::string(kFolder) + "Parametres").find("\nVOLUME 7.500000e-01\n"), std::string::npos);
}

// The positions refer to blocks 0, 1 and 3, so 2 is the lowest free number. Patch3 on disk belongs
// to block 2, to which no position refers, and block 2 is therefore not present.
TEST_F(QuorxPresetFiles, ANewSinglePatchTakesTheLowestFreeNumber)
{
    preset(0, "User", 0, "Sub", 0, "Init",
           "NUM_PATCH_VOIE1 0\nNUM_PATCH_VOIE2 1\nNUM_PATCH_VOIE3 3\nNUM_PATCH_VOIE4 3\nNUM_PATCH_VOIE5 3\n"
           "NUM_PATCH_VOIE6 3\nNUM_PATCH_VOIE7 3\nNUM_PATCH_VOIE8 3\n");
    put(std::string(kFolder) + "Patch3", "VOLUME_VCA1 0.125\n");
    FileQuorx q;
    ASSERT_EQ(q.SetIndicePreset(0, 0, 0), 0);
    EXPECT_EQ(q.GetNbrPatch(), 3);
    EXPECT_TRUE(q.PatchPresent(3));
    EXPECT_FALSE(q.PatchPresent(2));
    q.setParameter(62 * 2 + 19, 0.125f); // block 2 holds something that is not its default

    // The new number is also set as the reference of the given position, as the next check shows.
    EXPECT_EQ(q.NewSinglePatch(4), 2);
    EXPECT_EQ(q.GetVoicePatch(4), 2);
    EXPECT_EQ(q.getParameter(62 * 2 + 19), 1.0f) << "the new patch starts from the defaults";
    EXPECT_EQ(q.GetNbrPatch(), 4);
    // Blocks 0 to 3 are in use by now, so the next free number is 4.
    EXPECT_EQ(q.NewSinglePatch(5), 4);
    // Positions run from 0 to 7, and anything outside answers -1.
    EXPECT_EQ(q.NewSinglePatch(-1), -1);
    EXPECT_EQ(q.NewSinglePatch(8), -1);
    // Spreads the positions until each has a block of its own. A position's present block counts
    // as taken, so after that not even the caller's own number is on offer.
    for (int voice = 0; voice < 8; ++voice)
        q.NewSinglePatch(voice);
    EXPECT_EQ(q.NewSinglePatch(0), -1) << "every number is taken";
}

// The All bank shows sub-banks of other banks and has no folder of its own. Loading and saving
// through it must find the way back to bank 1, sub-bank 0, preset 1.
TEST_F(QuorxPresetFiles, ThroughTheAllBankTheFilesAreThoseOfThePresetsOwnFolder)
{
    preset(0, "Alpha", 0, "Lead", 0, "One");
    preset(1, "Beta", 0, "Pad", 0, "Two");
    preset(1, "Beta", 0, "Pad", 1, "Three", "VOLUME 0.125\n");
    FileQuorx q;
    // The All bank (index 2) gathers Lead and Pad; Pad lists Two and Three.
    ASSERT_EQ(q.SetIndicePreset(2, 1, 1), 0);
    EXPECT_EQ(q.getParameter(515), 0.125f);
    q.setParameter(515, 0.375f);
    ASSERT_EQ(q.WritePresetFiles(), 0);
    const auto lines = Lines(get("save/P1/B0/I1/Parametres"));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Nom du fichier      : Beta") << "the bank the preset comes from";
    EXPECT_EQ(lines[1], "Nom de la banque    : Pad");
    EXPECT_EQ(lines[2], "Nom de l'instrument : Three");
    EXPECT_NE(get("save/P1/B0/I1/Parametres").find("\nVOLUME 3.750000e-01\n"), std::string::npos);
    // Index 2 is the All bank, and a save that took the shown index for the folder number would
    // have created this one.
    EXPECT_FALSE(exists("save/P2"));
}

// A failed load must not leave the sound of the preset before it under the new name, so the
// program goes back to its defaults and the caller gets 1.
TEST_F(QuorxPresetFiles, APresetWithoutParametresLeavesTheDefaultsAndAnswers1)
{
    preset(0, "User", 0, "Sub", 0, "Init", "VOLUME 0.125\n");
    preset(0, "User", 0, "Sub", 1, "Gone");
    // Removed before the instance is made, so the preset is listed while its main file is missing.
    fs::remove(product / "save/P0/B0/I1/Parametres");
    FileQuorx q;
    ASSERT_EQ(q.SetIndicePreset(0, 0, 0), 0);
    EXPECT_EQ(q.getParameter(515), 0.125f);
    EXPECT_EQ(q.SetIndicePreset(0, 0, 1), 1);
    // 0.5 is the default; 0.125 would be the value left over from the first preset.
    EXPECT_EQ(q.getParameter(515), 0.5f);
}
} // namespace
