// The instrument's bank exchange files on a real library in a temporary data folder: exports of
// the current preset, sub-bank and bank, their import as new banks of the tree (unique names, the
// selection kept, every parameter back), refused files and the autoloader.
#include "KeywordIds.h"
#include "InstrumentLibraryTest.h"
#include "TestQuorx.h"

#include "Encoder.h"
#include "JuceFileIO.h"
#include "KeywordTable.h"
#include "PresetFiles.h"
#include "PresetModel.h"
#include "PresetTree.h"
#include "PresetTreeListener.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// Compares floats by their bit pattern, so 0.0 and -0.0 count as different and a NaN equals
// itself. The copy through memcpy avoids reading a float through an integer pointer, which the
// language leaves undefined.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Builds one record: four characters of id, the payload length as two bytes with the high one
// first, then the payload. "Abc" under BANK becomes BANK, 00, 03, Abc, and a 512-byte name gets
// the length bytes 02 00. Lengths above 65535 don't fit in the two bytes.
std::string Record(const std::string& id, const std::string& payload)
{
    std::string out = id.substr(0, 4);
    out += char((payload.size() >> 8) & 0xFF);
    out += char(payload.size() & 0xFF);
    return out + payload;
}

// A one-preset exchange file of bank `bank`; withBank false leaves the BANK record out.
std::string OnePresetFile(const std::string& bank, bool withBank = true)
{
    std::string out = Record("QUOR", "0000");
    if (withBank)
        out += Record("BANK", bank);
    // The patch count "00" comes last on purpose: a test can overwrite the final two bytes and
    // append patch records without rebuilding the rest.
    out += Record("NBSB", "01") + Record("SBNK", "Sub") + Record("NBPR", "01") + Record("PRST", "One") +
           Record("NBPA", "01") + Record("PARA", "VOLUME") + Record("PARV", "2.500000e-01") +
           Record("NBPT", "00");
    return out;
}

// Counts bank list notices alone, so a test can tell one notice per import from none or several.
// Sub-bank and preset notices are ignored.
class BankListCounter : public PresetTreeListener
{
  public:
    void BankListChanged() override { ++changes; }
    void SubBankListChanged() override {}
    void PresetListChanged() override {}
    int changes = 0;
};

// Routes import messages into a vector and offers export and import helpers that open, use and
// close a file around a single call. The library tree is a static of Quorx, so the helpers reach
// it without being given an instance.
class QuorxExchange : public quorxtest::InstrumentLibraryTest
{
  protected:
    QuorxExchange() : InstrumentLibraryTest("exchange") {}

    void SetUp() override
    {
        InstrumentLibraryTest::SetUp();
        // The hook captures this fixture and keeps the title only. It has to be removed again in
        // TearDown, before the fixture dies.
        CBank::SetImportMessageHook([this](const char* title, const char*) { messages.emplace_back(title); });
    }
    void TearDown() override
    {
        // Cleared first, because the installed lambda holds a pointer to this fixture and would
        // dangle in the next test.
        CBank::SetImportMessageHook(nullptr);
        InstrumentLibraryTest::TearDown();
    }
    // Folders go by position, not by name: bank 1, sub-bank 0, preset 2 is save/P1/B0/I2. An index
    // found before an import may name another folder afterwards, since banks are sorted.
    fs::path presetFolder(int bank, int subBank, int number) const
    {
        return product / "save" / ("P" + std::to_string(bank)) / ("B" + std::to_string(subBank)) /
               ("I" + std::to_string(number));
    }

    // The glue's export into a file outside the data folder, as the editor's chooser opens it.
    int Export(int (Quorx::*exporter)(CCPFileIO*), Quorx& q, const fs::path& target) const
    {
        CJuceFileIO file(Quorx::mPluginSpecific);
        // An EXPECT rather than an ASSERT, because a fatal assertion returns without a value and
        // this helper has to answer an int.
        EXPECT_EQ(file.OpenAbsolute(target.c_str(), "wb"), 0);
        const int result = (q.*exporter)(&file);
        // Closed before the result goes back, as callers read or import the target straight away.
        file.Close();
        return result;
    }
    // Imports from memory, so a test can hand over bytes that no export would write. The answer is
    // the glue's own; whether the import succeeded is read from GetLastImportResult.
    int Import(Quorx& q, const std::string& bytes) const
    {
        CJuceFileIO file(Quorx::mPluginSpecific);
        EXPECT_EQ(file.OpenMemory(bytes.data(), bytes.size()), 0);
        const int result = q.ImportBank(&file);
        file.Close();
        return result;
    }
    int Import(Quorx& q, const fs::path& source) const
    {
        CJuceFileIO file(Quorx::mPluginSpecific);
        EXPECT_EQ(file.OpenAbsolute(source.c_str(), "rb"), 0);
        const int result = q.ImportBank(&file);
        file.Close();
        return result;
    }

    // Looks the bank up afresh at each call, because an import can move the indices of the others.
    // A negative answer means that no bank has the name.
    static int BankNamed(const char* name) { return Quorx::ptree->SearchBankName(name); }

    // Maps each path under the save folder to its contents. Folders are entered too, so an empty
    // folder left by a refused import makes two snapshots differ. The tree's cache file is left
    // out, since it may be rewritten without a change to the presets.
    std::map<std::string, std::string> Snapshot() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(product / "save"))
            if (entry.path().filename() != "pqtz.dat")
                files[entry.path().string()] = entry.is_directory() ? "<dir>" : get(entry.path());
        return files;
    }

    std::vector<std::string> messages;
};

// Walks the whole round trip: save random values, export at each of the three levels, import the
// result, compare the files, then load the new banks and compare the parameters.
TEST_F(QuorxExchange, ExportedItemsImportAsNewBanksWithEveryParameterBack)
{
    preset(0, "User", 0, "Sub", 0, "Init");
    preset(0, "User", 0, "Sub", 1, "Other");
    std::map<int, float> written;
    {
        quorxtest::TestQuorx q;
        ASSERT_EQ(q.SetIndicePreset(0, 0, 0), 0);
        // Values a plain line holds exactly (six decimals), any float for the scrambled ones, and
        // every voice block referred to once: eight patch files.
        std::mt19937 random(5);
        // The seed is fixed, so a failing value comes back on the next run. ValueRange gives the
        // span of each id, and the map keeps what was set for the comparison at the end.
        for (int id : WrittenIds())
        {
            float low = 0.0f, high = 1.0f;
            ASSERT_TRUE(PresetFiles::ValueRange(id, low, high));
            const float value = quorxtest::RoundTripValue(id, low, high, random);
            written[id] = value;
            q.setParameter(id, value);
        }
        ASSERT_EQ(q.WritePresetFiles(), 0);
        // An attribute line after the three header lines, where the save writes them.
        std::string parametres = get(presetFolder(0, 0, 0) / "Parametres");
        // Each turn moves to the character after the next line end, so three turns stop at the
        // start of the fourth line.
        size_t afterHeader = 0;
        for (int n = 0; n < 3; ++n)
            afterHeader = parametres.find('\n', afterHeader) + 1;
        // The line is put on disk after the save and no load follows before the exports. Finding
        // it in the new bank therefore shows that an export carries the lines of the file, not
        // just the program in memory.
        parametres.insert(afterHeader, "@ATTR author=me\n");
        put(presetFolder(0, 0, 0) / "Parametres", parametres);

        BankListCounter listener;
        Quorx::ptree->AddPresetTreeListener(&listener);
        struct Case
        {
            const char* what;
            int (Quorx::*exporter)(CCPFileIO*);
            const char* bankName; // made unique: the name exists once, then also with suffix 0, ...
            int presets;
        };
        // The three exports start from the same bank "User", and each import stays in the tree, so
        // the names taken are User0, User1 and User2 in turn. Sub-bank and bank both carry two
        // presets, as the bank has a single sub-bank.
        const Case cases[] = {
            {"the preset", &Quorx::ExportPreset, "User0", 1},
            {"the sub-bank", &Quorx::ExportSubbank, "User1", 2},
            {"the bank", &Quorx::ExportBank, "User2", 2},
        };
        for (const Case& c : cases)
        {
            const fs::path file = root / "out.qvz2";
            ASSERT_EQ(Export(c.exporter, q, file), 0) << c.what;
            // Taken after the export, so that the difference counts the notices of the import
            // alone: exactly one for a whole new bank.
            const int changes = listener.changes;
            EXPECT_EQ(Import(q, file), 0) << c.what;
            ASSERT_EQ(q.GetLastImportResult(), 0) << c.what;
            EXPECT_EQ(listener.changes, changes + 1) << c.what;
            const int bank = BankNamed(c.bankName);
            ASSERT_GE(bank, 0) << c.what;
            EXPECT_TRUE(Quorx::ptree->IsBankWritable(bank));
            EXPECT_EQ(Quorx::ptree->GetNbrInstrument(bank, 0), c.presets) << c.what;
            EXPECT_STREQ(Quorx::ptree->lectureNomInstrument(bank, 0, 0), "Init") << c.what;
            EXPECT_EQ(get(product / "save" / ("P" + std::to_string(bank)) / "NomPreset"), c.bankName);
            // Both sides are looked up after the import, so the check holds wherever the new bank
            // was sorted in.
            EXPECT_EQ(q.GetIndiceFichier(), BankNamed("User")) << "the selection stays on the loaded preset";

            // The files: "Parametres" without its header lines, the patch files as they were.
            std::istringstream original(get(presetFolder(0, 0, 0) / "Parametres"));
            // Rebuilds the expected text from the fourth line on. The header lines hold the names
            // of the old bank, sub-bank and preset, and the imported file goes without them.
            std::string expected, line;
            for (int n = 0; std::getline(original, line); ++n)
                if (n >= 3)
                    expected += line + "\n";
            EXPECT_EQ(get(presetFolder(bank, 0, 0) / "Parametres"), expected) << c.what;
            // A reverse search limited to position 0 is a test for "starts with".
            EXPECT_EQ(expected.rfind("@ATTR author=me\n", 0), 0u) << "the attribute line travels";
            for (int patch = 1; patch <= 8; ++patch)
            {
                const std::string name = "Patch" + std::to_string(patch);
                EXPECT_EQ(get(presetFolder(bank, 0, 0) / name), get(presetFolder(0, 0, 0) / name))
                    << c.what << " " << name;
            }
        }
        // The tree was given the address of a local object, so it is taken off before that object
        // goes out of scope.
        Quorx::ptree->RemovePresetTreeListener(&listener);

        // Loading an imported preset gives back every parameter, bit for bit.
        for (const char* name : {"User0", "User2"})
        {
            // Back to the defaults first, otherwise a parameter that the load left out would still
            // hold the right value from the export.
            q.QuorxDefaut();
            ASSERT_EQ(q.SetIndicePreset(BankNamed(name), 0, 0), 0) << name;
            for (const auto& [id, value] : written)
                ASSERT_EQ(Bits(q.getParameter(id)), Bits(value)) << name << " id " << id;
        }
    }
    EXPECT_TRUE(messages.empty());
}

// Bank indices follow the sorted names, so a new bank can push the current one along. "Abc" takes
// index 0, "Zed" moves from 0 to 1, and the selection has to move with it.
TEST_F(QuorxExchange, TheSelectionFollowsItsPresetWhenAnImportSortsBeforeIt)
{
    preset(0, "Zed", 0, "Sub", 0, "Init");
    quorxtest::TestQuorx q;
    ASSERT_EQ(q.SetIndicePreset(0, 0, 0), 0);
    EXPECT_EQ(Import(q, OnePresetFile("Abc")), 0);
    EXPECT_EQ(q.GetLastImportResult(), 0);
    EXPECT_EQ(BankNamed("Abc"), 0);
    EXPECT_EQ(BankNamed("Zed"), 1);
    EXPECT_EQ(q.GetIndiceFichier(), 1);
    EXPECT_EQ(q.GetNbrFichierCourant(), 3) << "two banks and All";
    // The folders are renumbered with the tree: P0 belonged to "Zed" before the import and holds
    // "Abc" now.
    EXPECT_EQ(get(product / "save/P0/NomPreset"), "Abc");
    // The only PARA and PARV pair of the file becomes one line, keyword and value as they were
    // sent, without header lines.
    EXPECT_EQ(get(product / "save/P0/B0/I0/Parametres"), "VOLUME 2.500000e-01\n");
}

// The word FACTORY is dropped from the name, which leaves "Pads". That is taken, and so is
// "Pads0", so the counter stops at "Pads1", and the bank stays writable.
TEST_F(QuorxExchange, ANameThatExistsTwiceTakesSuffixOneAndNeverMakesAFactoryBank)
{
    preset(0, "Pads", 0, "Sub", 0, "Init");
    preset(1, "Pads0", 0, "Sub", 0, "Init");
    quorxtest::TestQuorx q;
    ASSERT_EQ(q.SetIndicePreset(0, 0, 0), 0);
    EXPECT_EQ(Import(q, OnePresetFile("Pads FACTORY")), 0);
    const int bank = BankNamed("Pads1");
    ASSERT_GE(bank, 0);
    EXPECT_TRUE(Quorx::ptree->IsBankWritable(bank));
    EXPECT_EQ(get(product / "save" / ("P" + std::to_string(bank)) / "NomPreset"), "Pads1");

    // A 512-byte name leaves room for the counter within the 127 bytes of a bank name.
    const std::string longName(512, 'x');
    EXPECT_EQ(Import(q, OnePresetFile(longName)), 0);
    EXPECT_EQ(Import(q, OnePresetFile(longName)), 0);
    EXPECT_GE(BankNamed(std::string(127, 'x').c_str()), 0);
    EXPECT_GE(BankNamed((std::string(126, 'x') + "0").c_str()), 0);
    char name[24];
    // The caller's buffer has 24 bytes, so the long name arrives as 23 characters and the
    // terminator.
    q.GetNomFichier(name, BankNamed(std::string(127, 'x').c_str()));
    EXPECT_EQ(std::string(name), std::string(23, 'x'));
}

// A refusal has to be complete: the same bank count, the same files and folders, and one message.
// The glue answers 0 all the same, so callers must ask GetLastImportResult for the outcome.
TEST_F(QuorxExchange, ARefusedFileIsReportedLeavesNothingAndTheGlueStillAnswersZero)
{
    preset(0, "User", 0, "Sub", 0, "Init");
    quorxtest::TestQuorx q;
    ASSERT_EQ(q.SetIndicePreset(0, 0, 0), 0);
    const auto before = Snapshot();
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    std::string hostilePatch = OnePresetFile("Bad");
    // The last two bytes are the patch count. Changing 00 to 01 announces one patch, and the
    // records appended next supply it, with a name that points out of the preset's folder and no
    // parameters.
    hostilePatch.replace(hostilePatch.size() - 2, 2, "01");
    hostilePatch += Record("PATC", "../x") + Record("NBPA", "00");
    // The truncated case ends after 40 bytes. The records before take 10, 9, 8 and 9 bytes, 36
    // together, so the cut falls right behind the id NBPR, before its length.
    const Case cases[] = {
        {"second record not BANK", OnePresetFile("Bad", false)},
        {"truncated", OnePresetFile("Bad").substr(0, 40)},
        {"patch name ../x", hostilePatch},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, so that exactly one message belongs to this import.
        messages.clear();
        EXPECT_EQ(Import(q, c.bytes), 0) << c.what;
        EXPECT_NE(q.GetLastImportResult(), 0) << c.what;
        EXPECT_EQ(Quorx::ptree->GetNbBank(), 1) << c.what;
        EXPECT_EQ(Snapshot(), before) << c.what;
        ASSERT_EQ(messages.size(), 1u) << c.what;
        EXPECT_EQ(messages[0], "Import failed");
    }
    // A null file is refused the same way: the glue answers 0, the stored result is not 0, and
    // importBankFile, which reports directly, answers false.
    EXPECT_EQ(q.ImportBank(nullptr), 0);
    EXPECT_NE(q.GetLastImportResult(), 0);
    EXPECT_FALSE(q.importBankFile(nullptr));
}

// Unlike an import, an export reports its failure through the return value: 1 for the All bank and
// 1 for a null file.
TEST_F(QuorxExchange, ExportsFailWithoutAFileOrWithTheAllBankAndKeepTheTarget)
{
    preset(0, "User", 0, "Sub", 0, "Init");
    quorxtest::TestQuorx q;
    // The All bank comes last in the list, so its index is the count less one. It does list the
    // preset, so the refusal is not for want of something to export.
    const long all = q.GetNbrFichierCourant() - 1;
    ASSERT_EQ(Quorx::ptree->GetNbrInstrument(int(all), 0), 1);
    q.SetIndicePreset(all, 0, 0);
    ASSERT_EQ(q.GetIndiceFichier(), all);
    const fs::path target = root / "kept.qvz2";
    for (auto exporter : {&Quorx::ExportPreset, &Quorx::ExportSubbank, &Quorx::ExportBank})
    {
        // Written anew for each exporter. The target is opened for writing before the export
        // fails, and the old contents have to survive that.
        put(target, "old contents");
        EXPECT_EQ(Export(exporter, q, target), 1);
        EXPECT_EQ(get(target), "old contents");
        EXPECT_EQ((q.*exporter)(nullptr), 1);
    }
}

// The autoloader compares file names with bank names: the base name decides whether a file is
// read, not the bank name stored inside it.
TEST_F(QuorxExchange, AutoloadImportsTheFilesOfTheAutoloadFolderThatNameNoBank)
{
    preset(0, "User", 0, "Sub", 0, "Init");
    quorxtest::TestQuorx q;
    // This folder lies under Quorx, beside the product folder and not in it.
    const fs::path folder = root / "Preferences" / "Quorx" / "autoload";
    EXPECT_EQ(q.getAutoLoadPath().toStdString(), folder.string() + "/");
    q.loadNewBanksIfNeeded(); // no folder: nothing
    EXPECT_EQ(Quorx::ptree->GetNbBank(), 1);

    put(folder / "Fresh.qvz2", OnePresetFile("Fresh"));
    put(folder / "User.qvz2", OnePresetFile("Imported")); // its base name is a bank already
    put(folder / "Fresh.txt", OnePresetFile("Text"));
    q.loadNewBanksIfNeeded();
    // GetNbBank leaves the All bank out, so 2 stands for "User" and "Fresh".
    EXPECT_EQ(Quorx::ptree->GetNbBank(), 2);
    EXPECT_GE(BankNamed("Fresh"), 0);
    EXPECT_LT(BankNamed("Imported"), 0);
    EXPECT_LT(BankNamed("Text"), 0);
    // The file is still in the folder, but its base name is now a bank, so a second call adds
    // nothing and no "Fresh0" appears.
    q.loadNewBanksIfNeeded(); // Fresh is a bank now
    EXPECT_EQ(Quorx::ptree->GetNbBank(), 2);
}
} // namespace
