// The preset tree built from fixture folders: counts and names by index, the All bank, name files,
// the gap rule, leftovers of an interrupted renumbering, parameter files, bank order and listeners.
#include "CPFileIO.h"
#include "HangGuard.h"
#include "LibraryFixture.h"
#include "PresetTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Each test gets a new fixture object and so starts from its own library folder. A test first
// writes bank, sub-bank and preset folders, then calls open(), because the tree reads the folders
// while it is being built; whatever is laid later is not in that tree. The expected values are
// folder numbers and names, so the order in which a test lays its folders matters.
class PresetTreeTest : public ::testing::Test, public LibraryFixture
{
  protected:
    // The caller owns the tree. When the pointer goes, the tree's destructor runs and touches the
    // library folder again, so a test that opens twice in a row should reset the first tree before
    // it builds the second.
    std::unique_ptr<PresetTree> open() { return std::make_unique<PresetTree>(&specific); }

    // bank n: name file text, then sub-banks with their presets.
    void layBank(int n, const std::string& nameFile,
                 const std::vector<std::pair<std::string, std::vector<std::string>>>& subBanks)
    {
        bank(n, nameFile);
        // Positions in the two lists become the folder numbers, counted from 0 without gaps, so a
        // name's place in the literal is also the index to ask the tree for.
        for (size_t m = 0; m < subBanks.size(); ++m)
        {
            subBank(n, int(m), subBanks[m].first);
            for (size_t k = 0; k < subBanks[m].second.size(); ++k)
                preset(n, int(m), int(k), subBanks[m].second[k]);
        }
    }

    // The loop stops at GetNbBank(), which leaves out the All bank sitting at exactly that index.
    // Tests can therefore compare the result with the laid banks alone.
    static std::vector<std::string> bankNames(const PresetTree& tree)
    {
        std::vector<std::string> names;
        for (int b = 0; b < tree.GetNbBank(); ++b)
            names.emplace_back(tree.lectureNomFichier(b));
        return names;
    }
};

// "Lead" is sub-bank 1 of bank 0 and sub-bank 0 of bank 1. In the All bank the two merge into one
// sub-bank at index 1, holding l1, l2 and l3 in bank order, while "Pad" comes last because it is
// first met in bank 1.
TEST_F(PresetTreeTest, AllBankGathersSubBanksByNameInFirstAppearanceOrder)
{
    layBank(0, "Arp", {{"Bass", {"b1", "b2"}}, {"Lead", {"l1"}}});
    layBank(1, "User", {{"Lead", {"l2", "l3"}}, {"Pad", {"p1"}}});
    auto tree = open();
    ASSERT_EQ(tree->GetNbBank(), 2);
    // Two real banks plus the All bank, which takes the index just behind the last real one, here
    // 2.
    ASSERT_EQ(tree->GetNbrFichiers(), 3);
    EXPECT_STREQ(tree->lectureNomFichier(2), "All");
    ASSERT_EQ(tree->GetNbrBanque(2), 3);
    const char* subBanks[] = {"Bass", "Lead", "Pad"};
    for (int s = 0; s < 3; ++s)
        EXPECT_STREQ(tree->lectureNomBanque(2, s), subBanks[s]);
    ASSERT_EQ(tree->GetNbrInstrument(2, 1), 3);
    // Each merged preset with the bank, sub-bank and preset number of the folder it comes from:
    // l3, third in the merged list, is preset 1 of sub-bank 0 in bank 1.
    const struct
    {
        const char* name;
        int bank, subBank, preset;
    } lead[] = {{"l1", 0, 1, 0}, {"l2", 1, 0, 0}, {"l3", 1, 0, 1}};
    for (int p = 0; p < 3; ++p)
    {
        EXPECT_STREQ(tree->lectureNomInstrument(2, 1, p), lead[p].name);
        // Starting from -1 makes an output that was left unwritten fail the comparisons, since 0
        // is a valid expected value.
        int b = -1, s = -1, k = -1;
        ASSERT_EQ(tree->GetPresetOrigin(2, 1, p, b, s, k), 0);
        EXPECT_EQ(b, lead[p].bank) << lead[p].name;
        EXPECT_EQ(s, lead[p].subBank) << lead[p].name;
        EXPECT_EQ(k, lead[p].preset) << lead[p].name;
        EXPECT_STREQ(tree->lectureNomInstrument(b, s, k), lead[p].name) << "the origin names its own folder";
    }
    // This compares pointers, not names: entry 1 of the merged "Lead" is l2, which is preset 0 of
    // sub-bank 0 in bank 1. A change made to a preset through either path is seen through the
    // other.
    EXPECT_EQ(tree->GetBankAll()->GetSubBankAt(1)->GetPresetAt(1),
              tree->GetBankAt(1)->GetSubBankAt(0)->GetPresetAt(0))
        << "the All bank shares the banks' own objects";
}

// Banks 0 to 2 are real, 3 is the All bank and 4 is out of range. The three banks share the
// sub-bank name "s", so the All bank shows one sub-bank with three presets.
TEST_F(PresetTreeTest, CountsAndNamesByIndex)
{
    layBank(0, "A", {{"s", {"p"}}});
    layBank(1, "B", {{"s", {"p"}}});
    layBank(2, "C", {{"s", {"p"}}});
    auto tree = open();
    // Each answer depends on just the indices it needs: with a wrong sub-bank number the bank
    // name, sub-bank count and writable flag stay those of the bank. A missing sub-bank gives a
    // preset count of -1 in a real bank but 0 in the All bank, so callers must not test for -1
    // alone.
    struct Case
    {
        const char* what;
        int bank, subBank, preset;
        const char* bankName;
        const char* subBankName;
        const char* presetName;
        int subBanks, presets;
        bool writable;
    } cases[] = {
        {"a real bank", 1, 0, 0, "B", "s", "p", 1, 1, true},
        {"the All bank", 3, 0, 0, "All", "s", "p", 1, 3, false},
        {"past the All bank", 4, 0, 0, "Error", "Error", "Error", 0, -1, false},
        {"negative", -1, 0, 0, "Error", "Error", "Error", 0, -1, false},
        {"sub-bank beyond a real bank's", 0, 5, 0, "A", "Error", "Error", 1, -1, true},
        {"sub-bank beyond the All bank's", 3, 5, 0, "All", "Error", "Error", 1, 0, false},
        {"preset beyond", 0, 0, 9, "A", "s", "Error", 1, 1, true},
    };
    EXPECT_EQ(tree->GetNbrFichiers(), 4);
    for (const auto& c : cases)
    {
        EXPECT_STREQ(tree->lectureNomFichier(c.bank), c.bankName) << c.what;
        EXPECT_STREQ(tree->lectureNomBanque(c.bank, c.subBank), c.subBankName) << c.what;
        EXPECT_STREQ(tree->lectureNomInstrument(c.bank, c.subBank, c.preset), c.presetName) << c.what;
        EXPECT_EQ(tree->GetNbrBanque(c.bank), c.subBanks) << c.what;
        EXPECT_EQ(tree->GetNbPresets(c.bank, c.subBank), c.presets) << c.what;
        EXPECT_EQ(tree->IsBankWritable(c.bank), c.writable) << c.what;
    }
    EXPECT_EQ(tree->SearchBankName("C"), 2);
    // The search covers real banks; the name "All" is not found although that bank has index 3.
    EXPECT_EQ(tree->SearchBankName("All"), -1);
    EXPECT_EQ(tree->GetBankAt(3), tree->GetBankAll());
    EXPECT_EQ(tree->GetBankAt(4), nullptr);
    // The path is made from the number alone, so it can be asked for a bank that does not exist
    // yet, such as 12 here.
    EXPECT_EQ(tree->getBankPath(12), "save/P12");
    EXPECT_EQ(tree->getBankPath(0), "save/P0");
}

// Without real banks the All bank moves down to index 0, so index 0 cannot be taken to mean a
// real, writable bank.
TEST_F(PresetTreeTest, EmptyLibraryHoldsOnlyTheAllBank)
{
    auto tree = open();
    EXPECT_EQ(tree->GetNbBank(), 0);
    EXPECT_EQ(tree->GetNbrFichiers(), 1);
    EXPECT_EQ(tree->GetBankAt(0), tree->GetBankAll());
    EXPECT_STREQ(tree->lectureNomFichier(0), "All");
    EXPECT_EQ(tree->GetNbrBanque(0), 0);
    // Sub-bank 0 does not exist here; the answer 0 makes a loop over its presets run zero times.
    EXPECT_EQ(tree->GetNbrInstrument(0, 0), 0);
    EXPECT_FALSE(tree->IsBankWritable(0));
}

// The name is the first token of the file, and a second word counts only when it is exactly
// FACTORY, which makes the bank read-only. Each case becomes a bank of its own, so a single scan
// checks them together.
TEST_F(PresetTreeTest, NameFilesGiveOneTokenAndTheFactoryMark)
{
    struct Case
    {
        const char* what;
        // A std::string built with an explicit length keeps embedded zero bytes: "Ab\0cd" with
        // length 5 puts all five bytes in the file, where a plain C string would stop after two.
        std::string nameFile;
        const char* name;
        bool writable;
    } cases[] = {
        {"factory mark", "Arp FACTORY", "Arp", false},
        {"name alone", "Arp", "Arp", true},
        {"name and a zero byte", std::string("Arp\0", 4), "Arp", true},
        {"factory mark and a zero byte", std::string("Arp FACTORY\0", 12), "Arp", false},
        {"another second word", "My Bank", "My", true},
        {"a longer mark is not the mark", "Arp FACTORYX", "Arp", true},
        {"a brace ends the name", "Ab{c", "Ab", true},
        {"a tilde ends the name", "Ab~c", "Ab", true},
        {"an accented letter ends the name", "Caf\xC3\xA9", "Caf", true},
        {"a zero byte ends the name", std::string("Ab\0cd", 5), "Ab", true},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        layBank(int(i), cases[i].nameFile, {{"s", {"p"}}});
    auto tree = open();
    // Checked before the names because one unreadable bank would leave a gap, hide the banks
    // behind it and make the later indices meaningless.
    ASSERT_EQ(tree->GetNbBank(), int(sizeof cases / sizeof cases[0]));
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    {
        EXPECT_STREQ(tree->lectureNomFichier(int(i)), cases[i].name) << cases[i].what;
        EXPECT_EQ(tree->IsBankWritable(int(i)), cases[i].writable) << cases[i].what;
    }
}

// Every bank, sub-bank and preset name of the tree, the All bank included.
std::string layout(const PresetTree& tree)
{
    // The whole tree becomes one string, so two scans can be compared with a single test. One bank
    // with one preset reads as "Arp{Bass(b1 )}All{Bass(b1 )}".
    std::string text;
    for (int b = 0; b < tree.GetNbrFichiers(); ++b)
    {
        text += std::string(tree.lectureNomFichier(b)) + "{";
        for (int s = 0; s < tree.GetNbrBanque(b); ++s)
        {
            text += std::string(tree.lectureNomBanque(b, s)) + "(";
            for (int k = 0; k < tree.GetNbrInstrument(b, s); ++k)
                text += std::string(tree.lectureNomInstrument(b, s, k)) + " ";
            text += ")";
        }
        text += "}";
    }
    return text;
}

// A name file that is a FIFO or a folder cannot be opened: the tree is the one it would be without
// that file, nothing blocks, and the thing in its place stays as it was.
TEST_F(PresetTreeTest, ANameFileThatIsNoRegularFileReadsAsMissing)
{
    // One name file for each level, chosen from the middle of its row: bank 1 of 0 to 2, sub-bank
    // 1 of 0 to 2, preset 1 of 0 to 2. Losing it opens a gap with a neighbour behind it.
    const std::vector<std::string> nameFiles = {bankPath(1, "NomPreset"), subBankPath(0, 1, "NomBanque"),
                                                presetPath(0, 0, 1, "NomInstrument")};
    // The save folder is wiped first, so a FIFO or folder left at the path by the previous step
    // cannot leak into the next one.
    const auto lay = [this]
    {
        data.product.getChildFile("save").deleteRecursively();
        layBank(0, "Arp", {{"Bass", {"b1", "b2", "b3"}}, {"Lead", {"l1"}}, {"Pad", {"p1"}}});
        layBank(1, "User", {{"Keys", {"k1"}}});
        layBank(2, "More", {{"Keys", {"k2"}}});
    };
    const auto build = [this](const std::string& fifo)
    {
        // The destructor scans the folders again to write the cache: inside the guard too.
        std::string text;
        // The tree is a temporary that lives until the end of this statement, so both its
        // construction and its destruction run inside the guarded call.
        EXPECT_TRUE(quorxtest::returnsWithin([&] { text = layout(*open()); }, {fifo})) << "the scan blocked";
        // Deleted after the tree is gone, because its destructor writes the cache. The next build
        // then depends on the folders alone.
        data.product.getChildFile("pqtz.dat").deleteFile();
        return text;
    };
    for (const std::string& nameFile : nameFiles)
    {
        SCOPED_TRACE(nameFile);
        const juce::File file = data.product.getChildFile(nameFile);
        const std::string path = file.getFullPathName().toStdString();
        lay();
        const std::string whole = build(path);
        file.deleteFile();
        const std::string missing = build(path);
        // If removing the file changed nothing, the comparisons below would pass without proving
        // anything.
        ASSERT_NE(missing, whole) << "the file counts";

        lay();
        // The regular file has to go first, since a FIFO cannot be created at a path that is
        // already taken.
        file.deleteFile();
        ASSERT_TRUE(quorxtest::makeFifo(path));
        EXPECT_EQ(build(path), missing) << "a FIFO";
        // Equal layouts are not enough: a scan that deleted or replaced the FIFO would also give
        // the layout without the file.
        EXPECT_TRUE(quorxtest::isFifo(path));

        lay();
        file.deleteFile();
        ASSERT_TRUE(file.createDirectory().wasOk());
        EXPECT_EQ(build(path), missing) << "a folder";
        EXPECT_TRUE(file.isDirectory());
    }
}

// Bank 3 lies behind the missing number 2 and is not listed, because the numbering ends at the
// first gap. A plain gap like this one is not closed by the scan, unlike one next to a
// bare-numbered leftover folder.
TEST_F(PresetTreeTest, OnlyConsecutiveBanksAreSeen)
{
    for (int n : {0, 1, 3})
        layBank(n, "Bank" + std::to_string(n), {{"s", {"p"}}});
    auto tree = open();
    EXPECT_EQ(bankNames(*tree), (std::vector<std::string>{"Bank0", "Bank1"}));
}

// Names are cut to kTextSize characters when read, and the copy functions cut again to the size of
// the caller's buffer, always leaving room for the terminator.
TEST_F(PresetTreeTest, LongNamesNeverOverflowAFixedField)
{
    const std::string longName(600, 'x');
    layBank(0, longName, {{longName, {longName}}});
    auto tree = open();
    ASSERT_EQ(tree->GetNbBank(), 1);
    EXPECT_EQ(std::string(tree->lectureNomFichier(0)), std::string(PresetTree::kTextSize, 'x'));
    // Index 1 is the All bank, so the cut name is reached by that way too.
    EXPECT_EQ(std::strlen(tree->lectureNomInstrument(1, 0, 0)), size_t(PresetTree::kTextSize));

    char field[24];
    // The buffers are filled with a visible byte, so a missing terminator or a write past the
    // given size shows up. A size of 24 allows 23 characters and the zero.
    std::memset(field, '#', sizeof field);
    char guard[8];
    std::memset(guard, '#', sizeof guard);
    EXPECT_EQ(tree->CopyBankName(0, field, int(sizeof field)), 0);
    EXPECT_EQ(std::string(field), std::string(23, 'x'));
    EXPECT_EQ(tree->CopyPresetName(1, 0, 0, field, int(sizeof field)), 0);
    EXPECT_EQ(std::strlen(field), 23u);
    // A missing sub-bank returns -1 but still writes "Error", so the buffer holds a valid string
    // even when the caller ignores the result.
    EXPECT_EQ(tree->CopySubBankName(0, 3, field, int(sizeof field)), -1);
    EXPECT_STREQ(field, "Error");
    // The size passed is 3 although the array has 8 bytes: "Al" and the zero fill bytes 0 to 2,
    // and byte 3 must keep its mark.
    EXPECT_EQ(tree->CopyBankName(1, guard, 3), 0);
    EXPECT_STREQ(guard, "Al");
    EXPECT_EQ(guard[3], '#');
}

// Renumbering can leave folders named by a bare number, without their letter prefix. The next scan
// must give them a proper numbered place and lose no bank. With P0, 0 and P2, the bare 0 cannot
// become P0, so the three banks have to end up in P0, P1 and P2.
TEST_F(PresetTreeTest, LeftoversOfAnInterruptedRenumberingAreRecovered)
{
    struct Case
    {
        const char* what;
        // Each bank carries its folder's name as its own, so it can be recognised after its folder
        // has been renamed.
        std::vector<std::string> bankFolders; // folder name -> bank named after it
        std::vector<std::string> expected;    // bank names by index after the scan
    } cases[] = {
        {"pass two interrupted: a bare number in its own place", {"P0", "1", "P2"}, {"P0", "1", "P2"}},
        {"pass one interrupted: the bare number is taken", {"P0", "0", "P2"}, {"P0", "0", "P2"}},
        {"after a removal: the gap behind the bare number closes", {"P0", "1", "P3"}, {"P0", "1", "P3"}},
        {"two bare numbers", {"0", "1"}, {"0", "1"}},
    };
    for (const auto& c : cases)
    {
        // Each case needs an empty library, so it uses its own fixture instead of the one the test
        // inherits.
        LibraryFixture fresh;
        for (const std::string& name : c.bankFolders)
        {
            fresh.data.put(("save/" + name + "/NomPreset").c_str(), name);
            fresh.data.put(("save/" + name + "/B0/NomBanque").c_str(), "s");
        }
        PresetTree tree(&fresh.specific);
        std::vector<std::string> names = bankNames(tree);
        // Sorted copies are compared because the check is that no bank is lost or doubled, not
        // which index a recovered bank receives.
        std::vector<std::string> sortedNames = names, sortedExpected = c.expected;
        std::sort(sortedNames.begin(), sortedNames.end());
        std::sort(sortedExpected.begin(), sortedExpected.end());
        EXPECT_EQ(sortedNames, sortedExpected) << c.what << ": every bank is seen";
        // The numbering on disk must match the one in memory: each listed index has a prefixed
        // folder holding a name file.
        for (int n = 0; n < int(names.size()); ++n)
            EXPECT_TRUE(fresh.exists(bankPath(n, "NomPreset"))) << c.what;
        // The bare folders must be gone; one left behind would be picked up again by the next
        // scan.
        for (const char* bare : {"save/0", "save/1", "save/2"})
            EXPECT_FALSE(fresh.exists(bare)) << c.what << ": " << bare;
    }
}

// The same rule applies one and two levels down, with the prefixes B and I. The bare 1 becomes
// sub-bank 1 of bank 0, and the bare 2 becomes preset 2 behind the existing presets 0 and 1.
TEST_F(PresetTreeTest, RecoveryReachesSubBanksAndPresets)
{
    layBank(0, "Arp", {{"Bass", {"a"}}});
    data.put("save/P0/1/NomBanque", "Lead");
    data.put("save/P0/B0/2/NomInstrument", "c");
    data.put("save/P0/B0/I1/NomInstrument", "b");
    auto tree = open();
    ASSERT_EQ(tree->GetNbrBanque(0), 2);
    EXPECT_STREQ(tree->lectureNomBanque(0, 1), "Lead");
    ASSERT_EQ(tree->GetNbrInstrument(0, 0), 3);
    EXPECT_STREQ(tree->lectureNomInstrument(0, 0, 2), "c");
}

TEST_F(PresetTreeTest, UnfinishedSavesAndStrayFoldersAreIgnored)
{
    layBank(0, "Arp", {{"s", {"p"}}});
    // A save of bank 1's name file that never completed, a bare folder without a name file and a
    // folder with leading zeros: none of them is a bank, and nothing of them is moved.
    data.put("save/P1/.NomPreset.part-123-1", "Half");
    data.put("save/7/readme", "mine");
    data.put("save/P01/NomPreset", "Odd");
    // This partial file lies beside the finished name file of bank 0, whose name must stay "Arp".
    data.put("save/P0/.NomPreset.part-99-4", "Other");
    auto tree = open();
    EXPECT_EQ(bankNames(*tree), (std::vector<std::string>{"Arp"}));
    // A bare number by itself does not make a folder a leftover bank; without a name file it is
    // left where it is.
    EXPECT_TRUE(exists("save/7/readme"));
    EXPECT_TRUE(exists("save/P01/NomPreset"));
}

// The tree turns bank, sub-bank and preset numbers into a path and opens the file there, giving
// null when that fails. The caller owns the returned object, hence the unique_ptr around each
// successful result.
TEST_F(PresetTreeTest, ParameterFilesOpenByFolderNumbers)
{
    layBank(0, "Arp", {{"s", {"p"}}});
    data.put(presetPath(0, 0, 0, "Parametres").c_str(), "VCO1 0.5\n");
    data.put(presetPath(0, 0, 0, "Patch2").c_str(), "LFO 0.1\n");
    auto tree = open();

    std::unique_ptr<CCPFileIO> multi(tree->OuvrirFichierMultiPatchLecture(0, 0, 0));
    ASSERT_NE(multi, nullptr);
    char token[16];
    // The scan stops at white space, so the first token of "VCO1 0.5" is "VCO1"; the size passed
    // is that of the whole array, terminator included.
    ASSERT_EQ(multi->ScanString(token, int(sizeof token)), 0);
    EXPECT_STREQ(token, "VCO1");
    multi->Close();
    std::unique_ptr<CCPFileIO> single(tree->OuvrirFichierSinglePatchLecture(0, 0, 0, 2));
    ASSERT_NE(single, nullptr);
    single->Close();

    // The All bank has no folder, so its index 1 fails like any other missing bank. To open a
    // preset listed there, its own numbers must first be fetched with GetPresetOrigin.
    struct Missing
    {
        const char* what;
        long bank, subBank, preset, patch;
    } missing[] = {{"no such patch", 0, 0, 0, 1},
                   {"no such preset", 0, 0, 1, 2},
                   {"negative bank", -1, 0, 0, 2},
                   {"negative patch", 0, 0, 0, -1},
                   {"the All bank's index", 1, 0, 0, 2}};
    for (const auto& m : missing)
        EXPECT_EQ(tree->OuvrirFichierSinglePatchLecture(m.bank, m.subBank, m.preset, m.patch), nullptr)
            << m.what;

    // The file is removed after the scan and the open still fails, so the answer comes from the
    // disk at the time of the call, not from what the scan saw.
    data.product.getChildFile(presetPath(0, 0, 0, "Parametres")).deleteFile();
    EXPECT_EQ(tree->OuvrirFichierMultiPatchLecture(0, 0, 0), nullptr) << "a preset folder without its file";

    // Writing creates the missing file again, because the preset's folder still exists.
    std::unique_ptr<CCPFileIO> out(tree->OuvrirFichierMultiPatchEcriture(0, 0, 0));
    ASSERT_NE(out, nullptr);
    // The text is 9 bytes long, the newline included, and a result of 0 means success.
    ASSERT_EQ(out->Write("VCF 0.25\n", 9, 1), 0);
    // The file is closed before its text is read back, so that buffered data has reached it.
    EXPECT_EQ(out->Close(), 0);
    EXPECT_EQ(get(presetPath(0, 0, 0, "Parametres")), "VCF 0.25\n");
    EXPECT_EQ(tree->OuvrirFichierSinglePatchEcriture(0, 0, 5, 1), nullptr) << "no folder to write into";
}

TEST_F(PresetTreeTest, BankOrderIsFactoryFirstThenByName)
{
    // The constructor's second argument says whether the bank is writable, so the factory flag is
    // inverted.
    auto bankOf = [](const char* name, bool factory) { return CBank(name, !factory); };
    // The factory mark is compared first and the name only decides between banks of the same kind.
    // The byte 0xC3 is 195 and must follow "a", which is 97; compared as signed chars it would be
    // negative and come first.
    struct Case
    {
        const char* what;
        const char* a;
        bool aFactory;
        const char* b;
        bool bFactory;
        bool aBeforeB;
    } cases[] = {
        {"user banks by name", "Alpha", false, "Beta", false, true},
        {"the same name is not before", "Alpha", false, "Alpha", false, false},
        {"factory before user whatever the names", "Zeta", true, "Alpha", false, true},
        {"user never before factory", "Alpha", false, "Zeta", true, false},
        {"bytes compare unsigned", "a", false, "\xC3", false, true},
        {"a prefix is smaller", "Pad", false, "Pads", false, true},
        {"uppercase before lowercase", "Zed", false, "abc", false, true},
    };
    for (const auto& c : cases)
    {
        const CBank a = bankOf(c.a, c.aFactory);
        const CBank b = bankOf(c.b, c.bFactory);
        EXPECT_EQ(PresetTree::CompareBanks(&a, &b), c.aBeforeB) << c.what;
        // A sort needs a strict order: when a comes before b, the reverse must be false. Equal
        // names are false in their own case above, so they are skipped here.
        if (c.aBeforeB)
        {
            EXPECT_FALSE(PresetTree::CompareBanks(&b, &a)) << c.what << ": asymmetric";
        }
    }
}

// Zeta goes from 0 to 1, Alpha from 1 to 2 and Beta from 2 to 0. Each target number is held by
// another bank, so the folders cannot simply be renamed one after the other to their final names.
TEST_F(PresetTreeTest, SortingBanksRenumbersTheirFolders)
{
    layBank(0, "Zeta FACTORY", {{"z", {"zp"}}});
    layBank(1, "Alpha", {{"a", {"ap"}}});
    layBank(2, "Beta FACTORY", {{"b", {"bp"}}});
    auto tree = open();
    EXPECT_EQ(tree->Sort(), 0);
    EXPECT_EQ(bankNames(*tree), (std::vector<std::string>{"Beta", "Zeta", "Alpha"}));
    // The name file moves with its folder unchanged, so the FACTORY mark survives.
    EXPECT_EQ(get(bankPath(0, "NomPreset")), "Beta FACTORY");
    EXPECT_EQ(get(bankPath(1, "NomPreset")), "Zeta FACTORY");
    EXPECT_EQ(get(bankPath(2, "NomPreset")), "Alpha");
    EXPECT_EQ(get(presetPath(0, 0, 0, "NomInstrument")), "bp");
    // The bank objects must also know their new numbers, or later work by index would reach
    // another bank's folder.
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(tree->GetBankAt(b)->GetIndex(), b);
    EXPECT_STREQ(tree->lectureNomBanque(3, 0), "b") << "the All bank follows the new order";
    // A fresh scan sees the same library.
    tree.reset();
    EXPECT_EQ(bankNames(*open()), (std::vector<std::string>{"Beta", "Zeta", "Alpha"}));
}

// With its second argument true, AddBank gives the bank the next free number, 0 in an empty
// library, and writes its folder and name file.
TEST_F(PresetTreeTest, AddBankWithItsFolder)
{
    auto tree = open();
    auto* bank = new CBank("Mine", true, &specific);
    tree->AddBank(bank, true);
    EXPECT_EQ(bank->GetIndex(), 0);
    EXPECT_EQ(get(bankPath(0, "NomPreset")), "Mine");
    EXPECT_EQ(tree->GetNbBank(), 1);
    EXPECT_EQ(tree->GetNbrBanque(1), 0) << "no rebuild of the All bank";
    // A null bank is ignored and the count stays at 1.
    tree->AddBank(nullptr);
    EXPECT_EQ(tree->GetNbBank(), 1);
}

// Counts each kind of call separately, so a notification sent to the wrong method is noticed.
class CountingListener : public PresetTreeListener
{
  public:
    void BankListChanged() override { ++banks; }
    void SubBankListChanged() override { ++subBanks; }
    void PresetListChanged() override { ++presets; }
    int banks = 0, subBanks = 0, presets = 0;
};

// The tree keeps one entry per registration and does not merge duplicates: a listener added twice
// is told twice, and must be removed twice to fall silent.
TEST_F(PresetTreeTest, ListenersHearEachRegistration)
{
    auto tree = open();
    CountingListener once, twice, never;
    tree->AddPresetTreeListener(&once);
    tree->AddPresetTreeListener(&twice);
    tree->AddPresetTreeListener(&twice);
    // Removing a listener that was never added has no effect; the three entries remain.
    tree->RemovePresetTreeListener(&never);
    EXPECT_EQ(tree->GetNbListeners(), 3);
    tree->NotifyBankList();
    tree->NotifySubBankList();
    tree->NotifyPresetList();
    EXPECT_EQ(once.banks + once.subBanks + once.presets, 3);
    EXPECT_EQ(twice.banks, 2);
    EXPECT_EQ(twice.subBanks, 2);
    tree->RemovePresetTreeListener(&twice); // one of its two entries
    tree->NotifyPresetList();
    // Two calls came from the first round with both entries, and one from the second round with
    // the entry that was left.
    EXPECT_EQ(twice.presets, 3);
    // ClearAll also drops the listeners: "once" heard two preset notifications before it and does
    // not hear the third.
    tree->ClearAll();
    tree->NotifyPresetList();
    EXPECT_EQ(once.presets, 2);
    EXPECT_EQ(tree->GetNbBank(), 0);
}

// A listener that takes itself off while it is told.
class LeavingListener : public PresetTreeListener
{
  public:
    explicit LeavingListener(PresetTree& t) : tree(t) {}
    void BankListChanged() override
    {
        ++heard;
        // This changes the listener list while the tree is still going through it, so the
        // notifying loop must not rely on the list staying the same.
        tree.RemovePresetTreeListener(this);
        names = tree.GetNbrFichiers();
    }
    void SubBankListChanged() override {}
    void PresetListChanged() override {}
    // Held as a reference, so the tree must live at least until the last notification this
    // listener receives.
    PresetTree& tree;
    int heard = 0;
    int names = 0;
};

TEST_F(PresetTreeTest, AListenerMayLeaveWhileItIsTold)
{
    layBank(0, "Arp", {{"s", {"p"}}});
    auto tree = open();
    LeavingListener leaving(*tree);
    CountingListener after;
    tree->AddPresetTreeListener(&leaving);
    // Registered behind the leaving listener on purpose: a loop that steps by index over the live
    // list would skip this one when the entry before it disappears.
    tree->AddPresetTreeListener(&after);
    tree->NotifyBankList();
    tree->NotifyBankList();
    // The second notification no longer reaches it, as it took itself off during the first.
    EXPECT_EQ(leaving.heard, 1);
    // One real bank plus the All bank.
    EXPECT_EQ(leaving.names, 2) << "a listener reads the tree while it is told";
    EXPECT_EQ(after.banks, 2) << "the others are still told";
}
} // namespace
