// The bank exchange file on a real library in a temporary data folder: the records an export
// writes, imports of what it wrote, files that are refused (and leave the library as it was),
// names from the file, the import warning and the autoloader.
#include "BankAutoLoader.h"
#include "CPFileIO.h"
#include "HangGuard.h"
#include "IAutoloaderSupport.h"
#include "JuceFileIO.h"
#include "LibraryFixture.h"
#include "PresetModel.h"
#include "PresetTree.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
// One record of the exchange file without its stored length, which Bytes works out and Parse
// consumes. Equality on both fields lets a test compare a whole record list with one EXPECT_EQ.
struct Record
{
    std::string id;
    std::string payload;
    bool operator==(const Record& other) const { return id == other.id && payload == other.payload; }
};

// GoogleTest finds this operator by argument lookup and uses it to print records when a comparison
// fails, so {"NBSB", "01"} shows as NBSB[01] instead of raw object bytes.
std::ostream& operator<<(std::ostream& out, const Record& record)
{
    return out << record.id << "[" << record.payload << "]";
}

using Records = std::vector<Record>;

// Encodes each record as a four-byte id, a two-byte length with the high byte first, then the
// payload. {"BANK", "Imp"} becomes nine bytes: BANK, 00 03, Imp. Only the low 16 bits of the size
// are stored, so a payload must stay below 65536 bytes for Parse to read it back.
std::string Bytes(const Records& records)
{
    std::string out;
    for (const Record& r : records)
    {
        std::string id = r.id;
        // The id must fill exactly four bytes or the following fields would shift; a shorter id is
        // padded with zero bytes and a longer one is cut.
        id.resize(4, '\0');
        out += id;
        out += char((r.payload.size() >> 8) & 0xFF);
        out += char(r.payload.size() & 0xFF);
        out += r.payload;
    }
    return out;
}

// Splits a file into records; a trailing piece that is no whole record fails the test.
Records Parse(const std::string& bytes)
{
    Records records;
    size_t at = 0;
    while (at < bytes.size())
    {
        // EXPECT is used because ASSERT returns without a value and so cannot stand in a function
        // that returns Records. The break after it keeps the length bytes from being read past the
        // end.
        EXPECT_LE(at + 6, bytes.size()) << "a cut record header";
        if (at + 6 > bytes.size())
            break;
        // The uint8_t casts matter where char is signed: a length byte of 0x80 or more would
        // otherwise turn negative and spoil the sum. Bytes 02 58 give 2 * 256 + 88 = 600.
        const size_t length = (size_t(uint8_t(bytes[at + 4])) << 8) | uint8_t(bytes[at + 5]);
        EXPECT_LE(at + 6 + length, bytes.size()) << "a cut payload";
        // When the payload is cut, substr returns just the bytes that are there, so the failure is
        // already recorded and the short record is still kept. The position then lies beyond the
        // end and the loop stops.
        records.push_back({bytes.substr(at, 4), bytes.substr(at + 6, length)});
        at += 6 + length;
    }
    return records;
}

// The records of one preset: its "Parametres" pairs, then each patch file with its pairs.
using Pairs = std::vector<std::pair<std::string, std::string>>;
// What one patch contributes to a preset: the PATC name and the lines that follow it as PARA and
// PARV records.
struct PatchFile
{
    std::string name;
    Pairs pairs;
};

// Appends the records in the order the tests expect from an export. NBPA occurs once for the
// preset's own lines and once more for each patch, so the first NBPA after PRST is the preset's
// and later ones belong to patches.
void AddPreset(Records& out, const std::string& name, const Pairs& params,
               const std::vector<PatchFile>& patches)
{
    // Counts are decimal text of at least two digits: 3 becomes "03" and 12 stays "12".
    auto count = [](size_t n) { return n < 10 ? "0" + std::to_string(n) : std::to_string(n); };
    out.push_back({"PRST", name});
    out.push_back({"NBPA", count(params.size())});
    for (const auto& [id, value] : params)
    {
        out.push_back({"PARA", id});
        out.push_back({"PARV", value});
    }
    out.push_back({"NBPT", count(patches.size())});
    for (const PatchFile& patch : patches)
    {
        out.push_back({"PATC", patch.name});
        out.push_back({"NBPA", count(patch.pairs.size())});
        for (const auto& [id, value] : patch.pairs)
        {
            out.push_back({"PARA", id});
            out.push_back({"PARV", value});
        }
    }
}

// The three opening records of a file. The zero is simply put in front, so subBanks should be a
// single digit: 2 gives "02", but 10 would give "010".
Records Head(const std::string& bank, int subBanks)
{
    return {{"QUOR", "0000"}, {"BANK", bank}, {"NBSB", "0" + std::to_string(subBanks)}};
}

// A one-preset file: bank "Imp", sub-bank "Sub", preset "One" with one line and one patch file.
Records OnePresetFile(const std::string& bank = "Imp")
{
    // Tests edit this list by position, so its order is part of their contract: 0 QUOR, 1 BANK, 2
    // NBSB, 3 SBNK, 4 NBPR, 5 PRST, 6 NBPA, 7 PARA, 8 PARV, 9 NBPT, 10 PATC, then NBPA, PARA and
    // PARV of the patch.
    Records r = Head(bank, 1);
    r.push_back({"SBNK", "Sub"});
    r.push_back({"NBPR", "01"});
    AddPreset(r, "One", {{"VIB_RATE", "5.000000e-01"}}, {{"Patch1", {{"VOLUME_VCA1", "2.500000e-01"}}}});
    return r;
}

// Begins with three descriptive header lines that an export leaves out; the remaining lines must
// match kSawPairs one for one, or both the export and the round-trip test fail.
const std::string kSawParametres = "Nom du fichier      : Lib\n"
                                   "Nom de la banque    : Leads\n"
                                   "Nom de l'instrument : Saw\n"
                                   "@ATTR author=me\n"
                                   "VIB_RATE 5.000000e-01\n"
                                   "NUM_PATCH_VOIE1 0\n";
const Pairs kSawPairs = {{"@ATTR", "author=me"}, {"VIB_RATE", "5.000000e-01"}, {"NUM_PATCH_VOIE1", "0"}};
// The same keyword stands twice with different values, so a reader or writer that merged lines by
// keyword or reordered them would be caught.
const Pairs kPatch1Pairs = {{"CUTOFF_LOW1", "118"}, {"CUTOFF_LOW1", "300"}};
const Pairs kPatch2Pairs = {{"OSC1_WIDTH", "7.500000e-01"}};
const Pairs kSquarePairs = {{"VOLUME", "1.000000e+00"}};
const Pairs kWarmPairs = {{"PORTAMENTO", "0.000000e+00"}};
const Pairs kWarmPatchPairs = {{"RES_LOW1", "1.250000e-01"}};

// Builds file text from pairs as one "id value" line each. The same form serves to create the
// library and to state what an imported file must contain.
std::string Lines(const Pairs& pairs)
{
    std::string text;
    for (const auto& [id, value] : pairs)
        text += id + " " + value + "\n";
    return text;
}

// Each test gets its own fixture object, and so its own library and message list; the path and
// library helpers come from LibraryFixture.
class BankExchange : public ::testing::Test, public LibraryFixture
{
  protected:
    void SetUp() override
    {
        // The hook collects warnings in messages instead of showing them. It captures this
        // fixture, so it must not stay installed after the test; TearDown removes it.
        CBank::SetImportMessageHook([this](const char* title, const char* message)
                                    { messages.emplace_back(title, message); });
    }
    void TearDown() override { CBank::SetImportMessageHook(nullptr); }

    // Bank P0 "Lib": B0 "Leads" (I0 "Saw" with two patch files, I1 "Square"), B1 "Pads" (I0 "Warm").
    void MakeLibrary() const
    {
        bank(0, "Lib");
        subBank(0, 0, "Leads");
        preset(0, 0, 0, "Saw");
        data.put(presetPath(0, 0, 0, "Parametres").c_str(), kSawParametres);
        data.put(presetPath(0, 0, 0, "Patch1").c_str(), Lines(kPatch1Pairs));
        data.put(presetPath(0, 0, 0, "Patch2").c_str(), Lines(kPatch2Pairs));
        preset(0, 0, 1, "Square");
        data.put(presetPath(0, 0, 1, "Parametres").c_str(), Lines(kSquarePairs));
        subBank(0, 1, "Pads");
        preset(0, 1, 0, "Warm");
        data.put(presetPath(0, 1, 0, "Parametres").c_str(), Lines(kWarmPairs));
        data.put(presetPath(0, 1, 0, "Patch1").c_str(), Lines(kWarmPatchPairs));
    }

    // Resolves under the data root, not the product folder, so files made here do not appear in
    // Snapshot and still go away with the temporary folder.
    std::string AbsolutePath(const std::string& name) const
    {
        return data.root.getChildFile(name).getFullPathName().toStdString();
    }

    // Exports into a file outside the data folder; the result, and the file's bytes in out.
    int Export(int kind, int bankNumber, int sub, int presetNumber, std::string& out)
    {
        const std::string path = AbsolutePath("export.qvz2");
        CJuceFileIO file(&specific);
        EXPECT_EQ(file.OpenAbsolute(path.c_str(), "wb"), 0);
        CBank exporter(&specific);
        // The kind selects the scope: 0 is the whole bank, 1 the sub-bank given by sub, and 2 the
        // single preset given by sub and presetNumber.
        const int result = exporter.ExportBank(&file, kind, "save", bankNumber, sub, presetNumber);
        // The file is closed before it is read back, so the bytes in out are the finished result
        // and not a half-written state.
        file.Close();
        juce::MemoryBlock block;
        juce::File(path).loadFileAsData(block);
        out.assign(static_cast<const char*>(block.getData()), block.getSize());
        return result;
    }

    // Feeds the bytes from memory and returns the result of ImportBank, 0 on success. Pass a bank
    // in into when the test needs to look at it afterwards; otherwise a local one is used and
    // dropped.
    int Import(const std::string& bytes, CBank* into = nullptr)
    {
        CJuceFileIO file(&specific);
        EXPECT_EQ(file.OpenMemory(bytes.data(), bytes.size()), 0);
        CBank own(&specific);
        CBank& target = into != nullptr ? *into : own;
        const int result = target.ImportBank("save", &file);
        file.Close();
        return result;
    }

    // Every file of the product folder with its bytes.
    std::map<std::string, std::string> Snapshot() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry :
             juce::RangedDirectoryIterator(data.product, true, "*", juce::File::findFilesAndDirectories))
        {
            const juce::File file = entry.getFile();
            const std::string relative = file.getRelativePathFrom(data.product).toStdString();
            // Folders are entered with a marker as well, so a leftover empty folder also makes two
            // snapshots differ. The map sorts by path, which keeps the comparison independent of
            // the order in which the folder is walked.
            files[relative] = file.isDirectory() ? std::string("<dir>") : get(relative);
        }
        return files;
    }

    // Title and text of each import warning raised during the test, in order.
    std::vector<std::pair<std::string, std::string>> messages;
};

//==============================================================================
// Export

TEST_F(BankExchange, ExportWritesTheRecordsOfTheSelectionInOrder)
{
    MakeLibrary();
    const PatchFile patch1{"Patch1", kPatch1Pairs}, patch2{"Patch2", kPatch2Pairs};
    Records saw;
    AddPreset(saw, "Saw", kSawPairs, {patch1, patch2});
    Records square;
    AddPreset(square, "Square", kSquarePairs, {});
    Records warm;
    AddPreset(warm, "Warm", kWarmPairs, {{"Patch1", kWarmPatchPairs}});
    // Chains record lists into one, so each expected file below reads as head, sub-bank records
    // and presets in file order.
    auto join = [](std::initializer_list<Records> parts)
    {
        Records all;
        for (const Records& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };

    // For kind 1 the preset number carries no meaning, and for kind 0 neither number does; the
    // table passes 0 there.
    struct Case
    {
        const char* what;
        int kind, subBank, preset;
        Records expected;
    };
    const Case cases[] = {
        {"one preset with two patch files", 2, 0, 0,
         join({Head("Lib", 1), {{"SBNK", "Leads"}, {"NBPR", "01"}}, saw})},
        {"one sub-bank", 1, 1, 0, join({Head("Lib", 1), {{"SBNK", "Pads"}, {"NBPR", "01"}}, warm})},
        {"the whole bank", 0, 0, 0,
         join({Head("Lib", 2),
               {{"SBNK", "Leads"}, {"NBPR", "02"}},
               saw,
               square,
               {{"SBNK", "Pads"}, {"NBPR", "01"}},
               warm})},
    };
    for (const Case& c : cases)
    {
        std::string bytes;
        ASSERT_EQ(Export(c.kind, 0, c.subBank, c.preset, bytes), 0) << c.what;
        EXPECT_EQ(Parse(bytes), c.expected) << c.what;
        // Checks the raw bytes apart from Parse, which would not notice an error it shared with
        // the writer's layout. The explicit size of 10 is needed because the text holds a zero
        // byte, and the literal is split because \x04 would otherwise take in the digits after it.
        EXPECT_EQ(bytes.substr(0, 10), std::string("QUOR\0\x04"
                                                   "0000",
                                                   10))
            << c.what;
    }
}

TEST_F(BankExchange, PatchFilesAreTheFilesWhoseNameBeginsWithPatchInAnyCase)
{
    bank(0, "Lib");
    subBank(0, 0, "S");
    preset(0, 0, 0, "P");
    // Three of the five names begin with "patch" when case is ignored. "Pat3" is too short a match
    // and "Notes" has none, hence the count "03" below.
    for (const char* name : {"Patch1", "PATCHnotes", "Pat3", "patch2", "Notes"})
        data.put(presetPath(0, 0, 0, name).c_str(), "K 1\n");
    std::string bytes;
    ASSERT_EQ(Export(2, 0, 0, 0, bytes), 0);
    std::vector<std::string> exported;
    std::string count;
    for (const Record& r : Parse(bytes))
    {
        if (r.id == "PATC")
            exported.push_back(r.payload);
        if (r.id == "NBPT")
            count = r.payload;
    }
    EXPECT_EQ(count, "03");
    // The order is by byte value, with capitals before small letters: "PATCHnotes" precedes
    // "Patch1" because A sorts before a, and "patch2" comes last because P sorts before p.
    EXPECT_EQ(exported, (std::vector<std::string>{"PATCHnotes", "Patch1", "patch2"}));

    // Only the instrument's own patch file names come back; the others are read past.
    ASSERT_EQ(Import(bytes), 0);
    // The source library occupies P0, so the import lands in bank 1.
    EXPECT_EQ(get(presetPath(1, 0, 0, "Patch1")), "K 1\n");
    for (const char* name : {"PATCHnotes", "patch2", "Pat3"})
        EXPECT_FALSE(exists(presetPath(1, 0, 0, name))) << name;
}

TEST_F(BankExchange, EmptySubBanksAreLeftOutAndANothingExportFailsKeepingTheTarget)
{
    bank(0, "Lib");
    subBank(0, 0, "Empty");
    subBank(0, 1, "Full");
    preset(0, 1, 0, "P");
    std::string bytes;
    ASSERT_EQ(Export(0, 0, 0, 0, bytes), 0);
    const Records records = Parse(bytes);
    // Guards the fixed indexes below; a shorter list ends the test here instead of being read out
    // of range.
    ASSERT_GE(records.size(), 5u);
    // The count must cover just the sub-banks that are written. Had "Empty" been counted, a reader
    // would look for a second SBNK that does not follow.
    EXPECT_EQ(records[2], (Record{"NBSB", "01"}));
    EXPECT_EQ(records[3], (Record{"SBNK", "Full"}));
    EXPECT_EQ(records[4], (Record{"NBPR", "01"}));
    ASSERT_EQ(Import(bytes), 0) << "what is exported imports";

    struct Case
    {
        const char* what;
        int kind, bank, subBank, preset;
    };
    const Case failing[] = {
        {"an empty sub-bank", 1, 0, 0, 0},
        {"a missing bank (the All bank's number)", 0, 7, 0, 0},
        {"a missing preset", 2, 0, 1, 5},
        {"a missing sub-bank", 1, 0, 9, 0},
    };
    for (const Case& c : failing)
    {
        const std::string path = AbsolutePath("export.qvz2");
        // Known contents are put in place first, so the check after Close shows whether opening
        // with "wb" and then failing touched the target.
        juce::File(path).replaceWithText("old contents");
        CJuceFileIO file(&specific);
        ASSERT_EQ(file.OpenAbsolute(path.c_str(), "wb"), 0);
        CBank exporter(&specific);
        // Just a non-zero result is required here; the exact codes are pinned below for a null
        // file (-1) and for a file that was not opened (-8).
        EXPECT_NE(exporter.ExportBank(&file, c.kind, "save", c.bank, c.subBank, c.preset), 0) << c.what;
        file.Close();
        EXPECT_EQ(juce::File(path).loadFileAsString(), "old contents") << c.what;
    }
    CJuceFileIO closed(&specific);
    CBank exporter(&specific);
    EXPECT_EQ(exporter.ExportBank(nullptr, 0, "save", 0, 0, 0), -1);
    EXPECT_EQ(exporter.ExportBank(&closed, 0, "save", 0, 0, 0), -8);
}

//==============================================================================
// Import

TEST_F(BankExchange, ImportingAnExportGivesBackTheSameFilesLineForLine)
{
    MakeLibrary();
    struct Case
    {
        const char* what;
        int kind, subBank, preset;
        // (sub-bank folder, preset folder) of the source for each imported B<m>/I<k>, in order.
        std::vector<std::vector<std::pair<int, int>>> layout;
    };
    // In the bank case the first row says that imported B0/I0 and B0/I1 come from source B0/I0 and
    // B0/I1, and the second row that B1/I0 comes from B1/I0. In the sub-bank case there is one row
    // with both "Leads" presets.
    const Case cases[] = {
        {"a preset", 2, 0, 0, {{{0, 0}}}},
        {"a sub-bank", 1, 0, 0, {{{0, 0}, {0, 1}}}},
        {"a bank", 0, 0, 0, {{{0, 0}, {0, 1}}, {{1, 0}}}},
    };
    // The source is P0 and earlier imports stay in place, so the three cases take P1, P2 and P3 in
    // turn.
    int next = 1;
    for (const Case& c : cases)
    {
        std::string bytes;
        ASSERT_EQ(Export(c.kind, 0, c.subBank, c.preset, bytes), 0) << c.what;
        CBank imported(&specific);
        ASSERT_EQ(Import(bytes, &imported), 0) << c.what;
        const int n = next++;
        EXPECT_EQ(imported.GetIndex(), n) << c.what;
        EXPECT_EQ(get(bankPath(n, "NomPreset")), "Lib") << c.what;
        ASSERT_EQ(imported.GetNbSubBank(), int(c.layout.size())) << c.what;
        for (size_t m = 0; m < c.layout.size(); ++m)
        {
            // The source sub-bank is taken from the row's first preset, so a layout row must not
            // be empty.
            const int sourceSub = c.layout[m].front().first;
            EXPECT_EQ(get(subBankPath(n, int(m), "NomBanque")), get(subBankPath(0, sourceSub, "NomBanque")));
            EXPECT_EQ(imported.GetSubBankAt(int(m))->GetNbPresets(), int(c.layout[m].size()));
            for (size_t k = 0; k < c.layout[m].size(); ++k)
            {
                const auto [s, p] = c.layout[m][k];
                const std::string what =
                    std::string(c.what) + " B" + std::to_string(m) + "/I" + std::to_string(k);
                EXPECT_EQ(get(presetPath(n, int(m), int(k), "NomInstrument")),
                          get(presetPath(0, s, p, "NomInstrument")))
                    << what;
                // The header lines stay behind; every other line, "@ATTR" included, comes back as it was.
                std::string source = get(presetPath(0, s, p, "Parametres"));
                // Saw is the one source file with header lines, so its expected text is rebuilt
                // from the pairs; the other presets are compared with their source files as they
                // stand.
                if (source.rfind("Nom du fichier", 0) == 0)
                    source = Lines(kSawPairs);
                EXPECT_EQ(get(presetPath(n, int(m), int(k), "Parametres")), source) << what;
                // No source preset has a Patch3, so this name checks that the import does not
                // create a patch of its own.
                for (const char* patch : {"Patch1", "Patch2", "Patch3"})
                {
                    EXPECT_EQ(exists(presetPath(n, int(m), int(k), patch)),
                              exists(presetPath(0, s, p, patch)))
                        << what << " " << patch;
                    EXPECT_EQ(get(presetPath(n, int(m), int(k), patch)), get(presetPath(0, s, p, patch)))
                        << what << " " << patch;
                }
            }
        }
    }
    for (const auto& [path, contents] : Snapshot())
        EXPECT_EQ(path.find(".import"), std::string::npos) << path << ": no hidden folder is left";
    EXPECT_TRUE(messages.empty());

    // A library scan finds the imported banks as they were written.
    PresetTree tree(&specific);
    // Four banks are the source plus three imports. Bank 3 is the whole-bank import, so its second
    // sub-bank must hold "Warm".
    ASSERT_EQ(tree.GetNbBank(), 4);
    EXPECT_STREQ(tree.lectureNomInstrument(3, 1, 0), "Warm");
    EXPECT_TRUE(tree.IsBankWritable(3));
}

TEST_F(BankExchange, AFileWhoseSecondRecordIsNotBankShowsTheWarningAndChangesNothing)
{
    MakeLibrary();
    Records records = OnePresetFile();
    records.erase(records.begin() + 1); // QUOR, NBSB, ...
    // Taken after MakeLibrary, so the comparison covers the existing library as well as anything
    // the refused import might have added.
    const auto before = Snapshot();
    EXPECT_EQ(Import(Bytes(records)), -1);
    EXPECT_EQ(Snapshot(), before);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, "Import failed");
    EXPECT_EQ(messages[0].second, "Your file seems to be corrupted !");
}

TEST_F(BankExchange, RefusedFilesChangeNothingAndSayWhy)
{
    MakeLibrary();
    const auto before = Snapshot();
    // Each case starts from a fresh valid file and changes one thing, so the refusal can be put
    // down to that change alone.
    auto edited = [](std::function<void(Records&)> change)
    {
        Records r = OnePresetFile();
        change(r);
        return Bytes(r);
    };
    // Finds the nth record with this id, counting from 0; nth goes down only on a matching id.
    // With no match it returns the first record, so a new case must name a record that
    // OnePresetFile really has. NBPA 0 is the preset's count and NBPA 1 the patch's.
    auto at = [](Records& r, const char* id, int nth) -> Record&
    {
        for (Record& record : r)
            if (record.id == id && nth-- == 0)
                return record;
        return r.front();
    };
    std::string oversized = Bytes(OnePresetFile());
    // The offset skips the QUOR record (6 + 4) and the BANK record (6 + 3), then the four id bytes
    // of NBSB, which leads to its length bytes at 23 and 24. It holds as long as the bank name is
    // three characters long.
    oversized[6 + 4 + 6 + 3 + 4] = char(0x02); // NBSB claims 600 bytes
    oversized[6 + 4 + 6 + 3 + 5] = char(0x58);

    struct Case
    {
        const char* what;
        std::string bytes;
        int expected;
    };
    // The codes group the reasons: -5 for a count that cannot be accepted, -6 for an overlong
    // payload, -1 for text that may not become a file name or line, and -2 for a file that ends
    // too early. The oversized record also runs past the end of the file, so -6 shows that the
    // length limit is checked first. A line end inside a value matters because it would add a
    // second parameter line to the stored file.
    const Case cases[] = {
        {"no sub-bank", edited([&](Records& r) { at(r, "NBSB", 0).payload = "00"; }), -5},
        {"sub-bank count with no number", edited([&](Records& r) { at(r, "NBSB", 0).payload = "x"; }), -5},
        {"huge sub-bank count", edited([&](Records& r) { at(r, "NBSB", 0).payload = "2147483647"; }), -5},
        {"huge preset count", edited([&](Records& r) { at(r, "NBPR", 0).payload = "99999999"; }), -5},
        {"negative preset count", edited([&](Records& r) { at(r, "NBPR", 0).payload = "-1"; }), -5},
        {"huge parameter count", edited([&](Records& r) { at(r, "NBPA", 0).payload = "99999999"; }), -5},
        {"huge patch count", edited([&](Records& r) { at(r, "NBPT", 0).payload = "1000000"; }), -5},
        {"huge patch line count", edited([&](Records& r) { at(r, "NBPA", 1).payload = "500"; }), -5},
        {"only an empty sub-bank",
         Bytes({{"QUOR", "0000"}, {"BANK", "Imp"}, {"NBSB", "01"}, {"SBNK", "S"}, {"NBPR", "00"}}), -5},
        {"a payload longer than 512 bytes", oversized, -6},
        {"patch name ../x", edited([&](Records& r) { at(r, "PATC", 0).payload = "../x"; }), -1},
        {"patch name /tmp/x", edited([&](Records& r) { at(r, "PATC", 0).payload = "/tmp/x"; }), -1},
        {"patch name ..", edited([&](Records& r) { at(r, "PATC", 0).payload = ".."; }), -1},
        {"patch name .", edited([&](Records& r) { at(r, "PATC", 0).payload = "."; }), -1},
        {"empty patch name", edited([&](Records& r) { at(r, "PATC", 0).payload = ""; }), -1},
        {"patch name with a line end", edited([&](Records& r) { at(r, "PATC", 0).payload = "Patch1\n"; }),
         -1},
        {"keyword with a space", edited([&](Records& r) { at(r, "PARA", 0).payload = "VIB RATE"; }), -1},
        {"value with a line end",
         edited([&](Records& r) { at(r, "PARV", 0).payload = "0.5\nNUM_PATCH_VOIE1 3"; }), -1},
        {"empty value", edited([&](Records& r) { at(r, "PARV", 1).payload = ""; }), -1},
        {"the last record missing", edited([&](Records& r) { r.pop_back(); }), -2},
        {"empty file", std::string(), -2},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case so that the count below means exactly one warning for this file.
        messages.clear();
        EXPECT_EQ(Import(c.bytes), c.expected) << c.what;
        EXPECT_EQ(Snapshot(), before) << c.what;
        EXPECT_EQ(messages.size(), 1u) << c.what << ": the user is told";
    }
}

TEST_F(BankExchange, AFileCutAnywhereIsRefusedAndLeavesNothing)
{
    MakeLibrary();
    std::string bytes;
    ASSERT_EQ(Export(0, 0, 0, 0, bytes), 0);
    const auto before = Snapshot();
    // Tries every proper prefix, including those that end neatly between two records; there the
    // counts read earlier are what reveals that something is absent. ASSERT stops at the first
    // wrong cut, since an accepted import would change the library for all later ones.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        ASSERT_NE(Import(bytes.substr(0, length)), 0) << "cut at " << length;
        ASSERT_EQ(Snapshot(), before) << "cut at " << length;
    }
    // The uncut bytes do import, which shows that the refusals above came from the cuts and not
    // from the content.
    EXPECT_EQ(Import(bytes), 0);
    EXPECT_TRUE(exists(bankPath(1, "NomPreset")));
}

TEST_F(BankExchange, NamesFromTheFileAreOneTokenCutToTheNameBuffersAndNeverFactory)
{
    // 512 bytes is the longest payload accepted, so this name passes the length check and is then
    // cut to 127 characters when stored.
    const std::string longName(512, 'a');
    // The name ends at the first space, so the second word is dropped and "Evil" is stored.
    Records r = OnePresetFile("Evil FACTORY");
    r[3].payload = longName;               // SBNK
    r[5].payload = "  spaced preset name"; // PRST
    ASSERT_EQ(Import(Bytes(r)), 0);
    EXPECT_EQ(get(bankPath(0, "NomPreset")), "Evil");
    EXPECT_EQ(get(subBankPath(0, 0, "NomBanque")), std::string(127, 'a'));
    EXPECT_EQ(get(presetPath(0, 0, 0, "NomInstrument")), "spaced");

    // The 504 letters and the 8 characters of " FACTORY" add up to 512. The cut to 127 characters
    // happens inside the letters, so the last word does not reach the stored name.
    Records bigBank = OnePresetFile(std::string(504, 'a') + " FACTORY"); // a full 512-byte payload
    ASSERT_EQ(Import(Bytes(bigBank)), 0);
    EXPECT_EQ(get(bankPath(1, "NomPreset")), std::string(127, 'a'));

    // The name consists of control characters alone and leaves nothing usable, so the bank falls
    // back to "Default".
    Records unnamed = OnePresetFile("\x01\x02");
    ASSERT_EQ(Import(Bytes(unnamed)), 0);
    EXPECT_EQ(get(bankPath(2, "NomPreset")), "Default");

    PresetTree tree(&specific);
    ASSERT_EQ(tree.GetNbBank(), 3);
    for (int b = 0; b < 3; ++b)
        EXPECT_TRUE(tree.IsBankWritable(b)) << tree.lectureNomFichier(b);
}

TEST_F(BankExchange, APatchRecordNeverReplacesThePresetsOwnFiles)
{
    Records r = Head("Imp", 1);
    r.push_back({"SBNK", "Sub"});
    r.push_back({"NBPR", "01"});
    // The first two patch names are valid file names, but they belong to the preset's own files.
    // Their lines must be read past without being stored, and the reader must still be in step for
    // Patch3 behind them.
    AddPreset(
        r, "One", {{"VIB_RATE", "5.000000e-01"}},
        {{"Parametres", {{"EVIL", "1"}}}, {"NomInstrument", {{"EVIL", "2"}}}, {"Patch3", {{"K", "3"}}}});
    ASSERT_EQ(Import(Bytes(r)), 0);
    EXPECT_EQ(get(presetPath(0, 0, 0, "Parametres")), "VIB_RATE 5.000000e-01\n");
    EXPECT_EQ(get(presetPath(0, 0, 0, "NomInstrument")), "One");
    EXPECT_EQ(get(presetPath(0, 0, 0, "Patch3")), "K 3\n");
}

TEST_F(BankExchange, OlderFilesWithEmptySubBanksImportWithoutThem)
{
    // Two of the three announced sub-banks are empty. The remaining one moves from position 1 to
    // 0, so the stored folders are numbered without gaps.
    Records r = Head("Old", 3);
    r.push_back({"SBNK", "Empty"});
    r.push_back({"NBPR", "00"});
    r.push_back({"SBNK", "Full"});
    r.push_back({"NBPR", "01"});
    // Writes both counts as "00"; a preset without lines or patches is still valid and ends up
    // with an empty Parametres.
    AddPreset(r, "P", {}, {});
    r.push_back({"SBNK", "Empty2"});
    r.push_back({"NBPR", "00"});
    CBank imported(&specific);
    ASSERT_EQ(Import(Bytes(r), &imported), 0);
    ASSERT_EQ(imported.GetNbSubBank(), 1);
    EXPECT_STREQ(imported.GetSubBankAt(0)->GetName(), "Full");
    EXPECT_EQ(get(subBankPath(0, 0, "NomBanque")), "Full");
    EXPECT_EQ(get(presetPath(0, 0, 0, "Parametres")), "");
    EXPECT_FALSE(exists(subBankPath(0, 1)));
}

TEST_F(BankExchange, ImportTakesTheFirstFreeBankNumberAndNeverAFolderInTheWay)
{
    bank(0, "A");
    bank(1, "B");
    const std::string file = Bytes(OnePresetFile());
    CBank first(&specific);
    ASSERT_EQ(Import(file, &first), 0);
    EXPECT_EQ(first.GetIndex(), 2);
    EXPECT_EQ(get(bankPath(2, "NomPreset")), "Imp");

    // A given number whose folder holds something, or names a plain file, is refused.
    data.put("save/P3/stray", "x");
    data.put("save/P4", "plain");
    for (int n : {3, 4})
    {
        CJuceFileIO in(&specific);
        ASSERT_EQ(in.OpenMemory(file.data(), file.size()), 0);
        CBank bank(&specific);
        // Uses the two steps separately: reading succeeds, and just the placing under a fixed
        // number may fail. This reaches the occupied numbers directly, which a plain import would
        // pass over.
        ASSERT_EQ(bank.ReadExchangeFile(&in, "save"), 0);
        EXPECT_EQ(bank.CreateBankDirectory("save", n), -1) << n;
    }
    EXPECT_EQ(get("save/P3/stray"), "x");
    EXPECT_EQ(get("save/P4"), "plain");
    // Runs after the loop's banks have been destroyed, so a refused placement has had its chance
    // to clean up.
    for (const auto& [path, contents] : Snapshot())
        EXPECT_EQ(path.find(".import"), std::string::npos) << path;

    // A bank read but never placed leaves nothing behind.
    {
        CJuceFileIO in(&specific);
        ASSERT_EQ(in.OpenMemory(file.data(), file.size()), 0);
        // The bank lives in an inner block so that its destructor has run before the folder is
        // searched below.
        CBank bank(&specific);
        ASSERT_EQ(bank.ReadExchangeFile(&in, "save"), 0);
    }
    for (const auto& [path, contents] : Snapshot())
        EXPECT_EQ(path.find(".import"), std::string::npos) << path;
}

TEST_F(BankExchange, TheWarningGoesToStandardErrorWithoutAMessageLoop)
{
    // Removes the fixture's hook, which would otherwise catch the warning before it reached
    // standard error.
    CBank::SetImportMessageHook(nullptr);
    // The path under test needs a process without a message manager. The query is the variant that
    // does not create one, as asking through getInstance would alter the condition being checked.
    ASSERT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
    ::testing::internal::CaptureStderr();
    CBank::ErrImportMsg();
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find("Import failed"), std::string::npos);
    EXPECT_NE(written.find("Your file seems to be corrupted !"), std::string::npos);
}

//==============================================================================
// Autoload

class FakeSupport : public IAutoloaderSupport
{
  public:
    FakeSupport(PluginSpecific* specific, juce::File folder) : mSpecific(specific), mFolder(std::move(folder))
    {
    }

    bool bankExists(const char* name) override { return banks.count(name) != 0; }
    // Runs a real import, then remembers the bank under the name stored in the file and not under
    // the file's own name. That difference is what makes "Other.qvz2" look new again on a later
    // run.
    bool importBankFile(CCPFileIO* file) override
    {
        CBank bank(mSpecific);
        const int result = bank.ImportBank("save", file);
        if (result == 0)
            banks.insert(bank.GetName());
        imported.push_back(result == 0 ? bank.GetName() : "failed");
        return result == 0;
    }
    // The path ends with a slash, so a file name or pattern can be appended directly.
    juce::String getAutoLoadPath() override { return mFolder.getFullPathName() + "/"; }
    PluginSpecific* getPluginSpecific() override { return mSpecific; }

    // Answers bankExists from memory, apart from the library on disk, so a test can declare a bank
    // known without creating it.
    std::set<std::string> banks;
    // One entry for each importBankFile call, in call order: the bank's name, or "failed".
    std::vector<std::string> imported;

  private:
    PluginSpecific* mSpecific;
    juce::File mFolder;
};

TEST_F(BankExchange, AutoloadImportsTheFilesWhoseBaseNameIsNoBank)
{
    const juce::File folder = data.root.getChildFile("Preferences/Quorx/autoload");
    FakeSupport support(&specific, folder);
    support.loadNewBanksIfNeeded(); // no folder yet: nothing
    EXPECT_TRUE(support.imported.empty());

    ASSERT_TRUE(folder.createDirectory());
    auto put = [&](const char* name, const std::string& bytes)
    { folder.getChildFile(name).replaceWithData(bytes.data(), bytes.size()); };
    put("Known.qvz2", Bytes(OnePresetFile("Known")));
    put("Fresh.qvz2", Bytes(OnePresetFile("Fresh")));
    put("Other.qvz2", Bytes(OnePresetFile("Fresh"))); // imported as Fresh: asked again, still new
    put("Broken.qvz2", "not an exchange file");
    put("Fresh.txt", Bytes(OnePresetFile("Txt")));
    ASSERT_TRUE(folder.getChildFile("Dir.qvz2").createDirectory());
    support.banks = {"Known"};

    support.loadNewBanksIfNeeded();
    // Files are taken in name order: Broken fails, Fresh imports, Known is skipped as a known
    // bank, and Other imports under the name Fresh. The text file and the folder ending in .qvz2
    // do not appear.
    EXPECT_EQ(support.imported, (std::vector<std::string>{"failed", "Fresh", "Fresh"}));
    EXPECT_EQ(messages.size(), 1u);

    // A second run imports again only what its base name does not name.
    support.imported.clear();
    support.banks.insert("Broken");
    support.loadNewBanksIfNeeded();
    // Fresh is known since the first run and Broken was added by hand, so Other is the single base
    // name left; it again imports as Fresh.
    EXPECT_EQ(support.imported, (std::vector<std::string>{"Fresh"}));

    // Every file named after a bank: nothing to do.
    support.imported.clear();
    support.banks.insert("Other");
    support.loadNewBanksIfNeeded();
    EXPECT_TRUE(support.imported.empty());
}

TEST_F(BankExchange, AutoloadSkipsWhatIsNoRegularFileWithoutBlocking)
{
    const juce::File folder = data.root.getChildFile("Preferences/Quorx/autoload");
    ASSERT_TRUE(folder.createDirectory());
    auto put = [&](const juce::File& file, const std::string& bytes)
    { file.replaceWithData(bytes.data(), bytes.size()); };
    put(folder.getChildFile("Fresh.qvz2"), Bytes(OnePresetFile("Fresh")));
    put(data.root.getChildFile("elsewhere.qvz2"), Bytes(OnePresetFile("Linked")));
    // The link stands in the autoload folder while its target lies outside it; a link to a regular
    // file is expected to be followed.
    ASSERT_TRUE(
        data.root.getChildFile("elsewhere.qvz2").createSymbolicLink(folder.getChildFile("Link.qvz2"), false));
    const std::string pipe = folder.getChildFile("Pipe.qvz2").getFullPathName().toStdString();
    ASSERT_TRUE(quorxtest::makeFifo(pipe));
    FakeSupport support(&specific, folder);
    // Opening a FIFO for reading normally waits until somebody writes to it, so the call runs
    // under a time limit and a hang becomes a test failure.
    ASSERT_TRUE(quorxtest::returnsWithin([&] { support.loadNewBanksIfNeeded(); }, {pipe}))
        << "the import blocked";
    // The pipe leaves not even a "failed" entry, which shows that it was passed over before
    // importBankFile was called.
    EXPECT_EQ(support.imported, (std::vector<std::string>{"Fresh", "Linked"})) << "the FIFO cannot be opened";
    EXPECT_TRUE(quorxtest::isFifo(pipe));
}

TEST_F(BankExchange, TheAutoloaderIsAThreadNamedAutoloadOverTheFileList)
{
    PluginSpecific bare("Quorx2", "QUOR");
    // Here the extension is given without its dot; the pattern must come out with exactly one dot
    // either way.
    bare.bankFileExtension = "qvz2";
    EXPECT_EQ(BankAutoLoader::filePattern(&bare), "*.qvz2");
    EXPECT_EQ(BankAutoLoader::filePattern(&specific), "*.qvz2");

    FakeSupport support(&specific, data.root);
    juce::Array<juce::File> files;
    files.add(data.root.getChildFile("missing.qvz2"));
    // The last argument is the number of new banks, which getNewCount returns unchanged. The
    // thread is not started here; importNewBanks is called directly, so its result can be checked
    // at once.
    BankAutoLoader loader(support, files, 1);
    EXPECT_EQ(loader.getThreadName(), "autoload");
    EXPECT_EQ(loader.getNewCount(), 1);
    EXPECT_EQ(loader.importNewBanks(), 0) << "a file that does not open is skipped";
}
} // namespace
