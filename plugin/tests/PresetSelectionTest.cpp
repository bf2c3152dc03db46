// The instrument's preset selection and commands on a real library in a temporary data folder:
// wrapping selections, following the tree's changes, saving (renames, new items, the All bank,
// same-named presets, read-only banks), deleting, copying, MIDI program and bank selection, and the
// maker's preset calls.
#include "SelectionLibrary.h"
#include "InstrumentLibraryTest.h"
#include "TestQuorx.h"

#include "ParamIds.h"
#include "PresetTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using quorxtest::FakeHost;
using quorxtest::TestQuorx;

using quorxtest::Item;
using quorxtest::kLibrary;
using quorxtest::kVolume;
// The dispatcher calls of the last test pass this as the index along with effVendorSpecific;
// CCONST packs the four characters into one integer.
constexpr VstInt32 kMaker = CCONST('V', 'e', 'l', 'X');
// The All bank comes after the real banks, so its index equals their number. The value 2 fits
// libraries of two real banks; with one real bank, as in StartUpShowsThePresetItLoaded, it is 1.
constexpr int kAll = 2;

class SelectionQuorx : public quorxtest::SelectionReadout<TestQuorx>
{
  public:
    // The path comes from the program block that getChunk hands to a host, so the tests see what a
    // project would store, not what the tree says at that moment.
    std::string pathName()
    {
        void* data = nullptr;
        getChunk(&data);
        const auto* program = static_cast<const ParamProgramme*>(data);
        // strnlen stops at the field's size, so a path that fills the field without a closing zero
        // is not read past its end.
        return std::string(program->pathName, strnlen(program->pathName, sizeof program->pathName));
    }
    // Goes through the function pointer in the AEffect, the same entry a host uses, so the opcode
    // handling is tested along with the command behind it.
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
    {
        AEffect* e = getAeffect();
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }
};

// The tests write their folders with add() or library() before they construct an instrument,
// because the library is expected to be found when the instance starts. The exact order of those
// two steps matters in a new test too.
class PresetSelection : public quorxtest::InstrumentLibraryTest
{
  protected:
    PresetSelection() : InstrumentLibraryTest("preset-selection") {}

    // A name file's name (up to a space or a zero byte).
    std::string name(const std::string& relative) const
    {
        // The explicit length 2 keeps the zero byte in the set of end marks; built from the
        // literal alone, the string would stop before it. Without an end mark find_first_of gives
        // npos and the whole text is returned. A name with a space is cut: "Gamma FACTORY" would
        // come back as "Gamma".
        const std::string text = get(relative);
        return text.substr(0, text.find_first_of(std::string(" \0", 2)));
    }
    // The bank's and sub-bank's name files are written again for every preset in them, so items
    // that share a folder must carry the same names, or the last one added wins.
    void add(const Item& item) const
    {
        put(folder(item.bank) + "/NomPreset", item.bankName);
        put(folder(item.bank, item.subBank) + "/NomBanque", item.subBankName);
        put(folder(item.bank, item.subBank, item.preset) + "/NomInstrument", item.presetName);
        // to_string writes six decimals, for example "VOLUME 0.110000", which is enough for the
        // two-digit volumes used here to read back as the same float.
        put(folder(item.bank, item.subBank, item.preset) + "/Parametres",
            "VOLUME " + std::to_string(item.volume) + "\n");
    }
    void library() const
    {
        for (const Item& item : kLibrary)
            add(item);
    }
    std::string parametres(int bank, int subBank, int preset) const
    {
        return get(folder(bank, subBank, preset) + "/Parametres");
    }
    // Whether a "Parametres" text stores that VOLUME (as the save writes it or as typed by hand).
    static bool Holds(const std::string& text, float volume)
    {
        // The trailing space keeps longer keywords such as "VOLUME_VCA1 0.25" from matching.
        const std::string keyword = "VOLUME ";
        // A match counts at the start of the text or just after a line feed, so a keyword that
        // merely ends in VOLUME is passed over. The first line that qualifies decides the answer,
        // and its value must be exactly equal, not just close.
        for (size_t at = 0; (at = text.find(keyword, at)) != std::string::npos; at += keyword.size())
            if (at == 0 || text[at - 1] == '\n')
                return std::strtof(text.c_str() + at + keyword.size(), nullptr) == volume;
        return false;
    }
};

// The steps run on one instrument, so each starts where the one before ended: "preset = count"
// asks for index 3 in Alpha / Bass, which holds three presets, and lands on 0. Reordering the
// steps changes their expected results.
TEST_F(PresetSelection, SelectionsWrapAtBothEndsAndStoreIndexOverCount)
{
    library();
    SelectionQuorx q;
    // Maps bank, sub-bank and preset to the volume that identifies the sound. Looking up a key
    // that is absent yields 0, so a step that selects another All entry needs its own line here.
    std::map<std::vector<long>, float> volumes;
    for (const Item& item : kLibrary)
        volumes[{item.bank, item.subBank, item.preset}] = item.volume;
    // A preset reached through the All bank has the volume of the real preset behind it.
    volumes[{kAll, 0, 0}] = 0.11f; // All / Bass / Deep
    volumes[{kAll, 2, 0}] = 0.31f; // All / Pad / Warm

    const struct
    {
        const char* what;
        std::function<int(SelectionQuorx&)> select;
        std::vector<long> selected;
    } steps[] = {
        {"start", [](SelectionQuorx& x) { return x.SetIndicePreset(0, 0, 0); }, {0, 0, 0}},
        {"bank -1 is the All bank",
         [](SelectionQuorx& x) { return x.SetIndicePreset(-1, 2, 0); },
         {kAll, 2, 0}},
        {"bank 3 (the count) is bank 0",
         [](SelectionQuorx& x) { return x.SetIndicePreset(3, 0, 1); },
         {0, 0, 1}},
        {"preset = count is preset 0", [](SelectionQuorx& x) { return x.SetIndiceInstrument(3); }, {0, 0, 0}},
        {"preset -1 is the last", [](SelectionQuorx& x) { return x.SetIndiceInstrument(-1); }, {0, 0, 2}},
        {"sub-bank -1 is the last", [](SelectionQuorx& x) { return x.SetIndiceBanque(-1); }, {0, 2, 0}},
        {"sub-bank = count is sub-bank 0", [](SelectionQuorx& x) { return x.SetIndiceBanque(3); }, {0, 0, 0}},
        {"file -1 is the All bank", [](SelectionQuorx& x) { return x.SetIndiceFichier(-1); }, {kAll, 0, 0}},
        {"file = count is file 0", [](SelectionQuorx& x) { return x.SetIndiceFichier(3); }, {0, 0, 0}},
    };
    for (const auto& step : steps)
    {
        EXPECT_EQ(step.select(q), 0) << step.what;
        EXPECT_EQ(q.selection(), step.selected) << step.what;
        // The fraction is the index over the count, not over the last index: with three banks the
        // All bank stands at 2/3, and a valid index stays below 1.
        EXPECT_EQ(q.fractions(), q.expectedFractions()) << step.what;
        EXPECT_FLOAT_EQ(q.getParameter(kVolume), volumes[step.selected]) << step.what;
    }
    // Two real banks plus the All bank.
    EXPECT_EQ(q.GetNbrFichierCourant(), 3);
}

// Indices are carried over, not names. The names agree here because All lists Alpha's Bass, Lead
// and Pad at 0, 1 and 2, before Beta's Keys at 3.
TEST_F(PresetSelection, ANewFileKeepsTheLowerIndicesThatStillFit)
{
    library();
    SelectionQuorx q;
    ASSERT_EQ(q.SetIndicePreset(0, 1, 1), 0); // Alpha / Lead / Square
    ASSERT_EQ(q.SetIndiceFichier(kAll), 0);   // All / Lead holds Saw, Square: both kept
    EXPECT_EQ(q.selection(), (std::vector<long>{kAll, 1, 1}));
    EXPECT_EQ(q.pathName(), "All/Lead/Square");
    ASSERT_EQ(q.SetIndiceFichier(1), 0); // Beta has one sub-bank of one preset
    EXPECT_EQ(q.selection(), (std::vector<long>{1, 0, 0}));
    EXPECT_FLOAT_EQ(q.getParameter(kVolume), 0.41f);

    ASSERT_EQ(q.SetIndicePreset(0, 0, 2), 0); // Alpha / Bass / Sub
    ASSERT_EQ(q.SetIndiceFichier(kAll), 0);   // All / Bass has three presets: Sub stays
    EXPECT_EQ(q.pathName(), "All/Bass/Sub");
    ASSERT_EQ(q.SetIndicePreset(0, 2, 0), 0);
    ASSERT_EQ(q.SetIndiceFichier(kAll), 0); // All / Pad (index 2) is there, its preset 0 too
    EXPECT_EQ(q.pathName(), "All/Pad/Warm");
    EXPECT_EQ(q.fractions(), q.expectedFractions());
}

TEST_F(PresetSelection, AnotherInstancesEditsAreFollowedByName)
{
    library();
    // Two presets share the name Pad, so their volumes are what tells them apart below.
    add({0, 3, 0, "Alpha", "Twin", "Pad", 0.61f});
    add({0, 3, 1, "Alpha", "Twin", "Pad", 0.62f});
    SelectionQuorx q;
    ASSERT_EQ(q.SetIndicePreset(0, 0, 1), 0); // Bass / Round
    // The tree edited as another instance's editor does.

    char first[PresetTree::kUniqueNameSize] = "Aaa";
    // Aaa takes index 0, which moves Deep to 1, Round from 1 to 2 and Sub to 3.
    ASSERT_EQ(Quorx::ptree->CreerRepertoireInstrument(first, 0, 0), 0); // sorts before Round
    EXPECT_EQ(q.selection(), (std::vector<long>{0, 0, 2})) << "the index follows the name";
    EXPECT_EQ(q.GetNbrInstrumentCourant(), 4);
    EXPECT_EQ(q.fractions(), q.expectedFractions());
    EXPECT_FLOAT_EQ(q.getParameter(kVolume), 0.12f) << "nothing is loaded";

    char renamed[PresetTree::kUniqueNameSize] = "Zed";
    // With Round renamed, a search for the selected name finds nothing, and the old index 2 is the
    // fallback.
    ASSERT_EQ(Quorx::ptree->EcritureNomInstrument(renamed, 0, 0, 2), 0);
    EXPECT_EQ(q.selection(), (std::vector<long>{0, 0, 2})) << "its name is gone: the index stays";

    // Of two presets named Pad, the second one stays selected when a preset lands before both.
    ASSERT_EQ(q.SetIndicePreset(0, 3, 1), 0);
    // Confirms that the second Pad was loaded, so that the index check below is about that one.
    ASSERT_FLOAT_EQ(q.getParameter(kVolume), 0.62f);
    char early[PresetTree::kUniqueNameSize] = "Aaa";
    ASSERT_EQ(Quorx::ptree->CreerRepertoireInstrument(early, 0, 3), 0);
    // The two Pads move from 0 and 1 to 1 and 2. A search that took the first match would give 1,
    // so the place among equal names has to count as well.
    EXPECT_EQ(q.selection(), (std::vector<long>{0, 3, 2}));
    q.setParameter(kVolume, 0.65f);
    ASSERT_EQ(q.WriteModularParameter(), 0);
    // The save has to use the moved index: folder 1, selected before the insertion, now belongs to
    // the first Pad.
    EXPECT_TRUE(Holds(parametres(0, 3, 2), 0.65f));
    EXPECT_TRUE(Holds(parametres(0, 3, 1), 0.61f)) << "the other Pad is untouched";
}

TEST_F(PresetSelection, SavingGivesTheItemsTheirNewNamesInTheTreeAndOnDisk)
{
    library();
    {
        // The block closes this instrument before the next one is built, so the second has to read
        // the folders instead of sharing a tree already in memory.
        SelectionQuorx q;
        ASSERT_EQ(q.SetIndicePreset(0, 0, 1), 0); // Alpha / Bass / Round
        // All three levels are renamed at once, so one save has to move the bank, the sub-bank and
        // the preset to new places in their sorted lists.
        q.SetNouveauxNoms("Delta", "Zzz", "Mellow");
        q.setParameter(kVolume, 0.75f);
        ASSERT_EQ(q.WriteModularParameter(), 0);

        // Delta sorts after Beta (bank 1), Zzz after Lead and Pad (sub-bank 2), Mellow after Deep.
        EXPECT_EQ(name(folder(1) + "/NomPreset"), "Delta");
        // Folder numbers follow the sorted order: when the selected bank moves from 0 to 1, Beta's
        // folder goes from 1 to 0. A folder number is therefore no lasting identity for an item.
        EXPECT_EQ(name(folder(0) + "/NomPreset"), "Beta");
        EXPECT_EQ(name(folder(1, 2) + "/NomBanque"), "Zzz");
        EXPECT_EQ(name(folder(1, 2, 1) + "/NomInstrument"), "Mellow");
        EXPECT_TRUE(Holds(parametres(1, 2, 1), 0.75f));
        EXPECT_EQ(q.selection(), (std::vector<long>{1, 2, 1}));
        EXPECT_EQ(q.fractions(), q.expectedFractions());
        EXPECT_EQ(q.pathName(), "Delta/Zzz/Mellow");
        // Room for 23 bytes and the closing zero.
        char names[3][24];
        q.GetNouveauxNoms(names[0], names[1], names[2]);
        EXPECT_STREQ(names[2], "Mellow");
        EXPECT_STREQ(Quorx::ptree->lectureNomInstrument(1, 2, 1), "Mellow");
    }
    // A tree read afresh from the folders finds the same.
    SelectionQuorx fresh;
    EXPECT_EQ(fresh.SetIndicePreset(1, 2, 1), 0);
    EXPECT_EQ(fresh.pathName(), "Delta/Zzz/Mellow");
    EXPECT_FLOAT_EQ(fresh.getParameter(kVolume), 0.75f);
}

TEST_F(PresetSelection, SavingUnderAPresetNameTheTreeDoesNotHoldCreatesIt)
{
    library();
    SelectionQuorx q;
    ASSERT_EQ(q.SetIndicePreset(0, 1, 0), 0); // Alpha / Lead / Saw
    // A project restores a program whose preset went meanwhile.
    ParamProgramme program = *q.getProgramRecord();
    const char names[3][24] = {"Alpha", "Lead", "Brand"};
    program.buildPathName(names);
    // The record is indexed by float position, not by parameter id, hence the conversion.
    program.floatAt(ParamFloatIndex(kVolume)) = 0.85f;
    // From here the program's path names Brand, which no folder has, while the last selected index
    // was Saw's. A save that trusted the index would overwrite Saw.
    q.setChunk(&program, sizeof program);
    ASSERT_EQ(q.WriteModularParameter(), 0);

    // Brand sorts before Saw, so it takes index 0 and pushes Saw to 1 and Square to 2.
    EXPECT_EQ(name(folder(0, 1, 0) + "/NomInstrument"), "Brand");
    EXPECT_TRUE(Holds(parametres(0, 1, 0), 0.85f));
    EXPECT_EQ(name(folder(0, 1, 1) + "/NomInstrument"), "Saw");
    EXPECT_TRUE(Holds(parametres(0, 1, 1), 0.21f)) << "Saw keeps its sound";
    EXPECT_EQ(q.selection(), (std::vector<long>{0, 1, 0}));
    EXPECT_EQ(q.GetNbrInstrumentCourant(), 3);
}

TEST_F(PresetSelection, SavingInTheAllBankWritesTheOriginFolderAndKeepsTheBanksName)
{
    library();
    // Beta gets a Pad sub-bank of its own, so All / Pad gathers presets from two folders: Warm
    // from (0, 2, 0) and Soft from (1, 1, 0).
    add({1, 1, 0, "Beta", "Pad", "Soft", 0.45f});
    SelectionQuorx q;
    ASSERT_EQ(q.SetIndicePreset(kAll, 2, 1), 0); // All / Pad: Warm, Soft
    ASSERT_EQ(q.pathName(), "All/Pad/Soft");
    // The bank name "Renamed" has to be ignored: the checks below expect Beta to keep its name and
    // the path to go on starting with All.
    q.SetNouveauxNoms("Renamed", "Pad", "Velvet");
    q.setParameter(kVolume, 0.95f);
    ASSERT_EQ(q.WriteModularParameter(), 0);

    // Position (All, 2, 1) has to be turned back into the preset's own folder, (1, 1, 0).
    EXPECT_TRUE(Holds(parametres(1, 1, 0), 0.95f));
    EXPECT_EQ(name(folder(1, 1, 0) + "/NomInstrument"), "Velvet");
    EXPECT_EQ(name(folder(1) + "/NomPreset"), "Beta");
    // rfind with position 0 tests a prefix: it gives 0 just when the text starts with this line.
    // The file is to name the real bank it belongs to, not All.
    EXPECT_EQ(get(folder(1, 1, 0) + "/Parametres").rfind("Nom du fichier      : Beta\n", 0), 0u);
    // Warm shares the All sub-bank with the saved preset but lies in Alpha's folder, and has to
    // keep its sound.
    EXPECT_TRUE(Holds(parametres(0, 2, 0), 0.31f));
    EXPECT_EQ(q.GetIndiceFichier(), kAll);
    EXPECT_EQ(q.pathName(), "All/Pad/Velvet");
    // The indices are asked for again because a rename can move the preset within its list.
    EXPECT_STREQ(Quorx::ptree->lectureNomInstrument(kAll, q.GetIndiceBanque(), q.GetIndiceInstrument()),
                 "Velvet");
}

// The name cannot tell the save which folder is meant, so the selected index has to decide between
// the two Pads.
TEST_F(PresetSelection, SavingOneOfTwoSameNamedPresetsWritesThatOneOnly)
{
    add({0, 0, 0, "User", "Sub", "Pad", 0.1f});
    add({0, 0, 1, "User", "Sub", "Pad", 0.2f});
    add({0, 0, 2, "User", "Sub", "Qux", 0.3f});
    SelectionQuorx q;
    ASSERT_EQ(q.SetIndicePreset(0, 0, 1), 0);
    ASSERT_FLOAT_EQ(q.getParameter(kVolume), 0.2f);
    q.setParameter(kVolume, 0.7f);
    ASSERT_EQ(q.WriteModularParameter(), 0);
    EXPECT_TRUE(Holds(parametres(0, 0, 1), 0.7f));
    EXPECT_TRUE(Holds(parametres(0, 0, 0), 0.1f));
    EXPECT_EQ(q.selection(), (std::vector<long>{0, 0, 1}));

    // A third one renamed to their name is saved into its own folder.
    ASSERT_EQ(q.SetIndicePreset(0, 0, 2), 0);
    // Qux becomes the third Pad. It keeps index 2, behind the two that already had the name, so
    // the save must not settle on the first or second folder.
    q.SetNouveauxNoms("User", "Sub", "Pad");
    q.setParameter(kVolume, 0.33f);
    ASSERT_EQ(q.WriteModularParameter(), 0);
    EXPECT_EQ(q.selection(), (std::vector<long>{0, 0, 2}));
    EXPECT_EQ(name(folder(0, 0, 2) + "/NomInstrument"), "Pad");
    EXPECT_TRUE(Holds(parametres(0, 0, 2), 0.33f));
    EXPECT_TRUE(Holds(parametres(0, 0, 1), 0.7f));
    EXPECT_TRUE(Holds(parametres(0, 0, 0), 0.1f));
}

TEST_F(PresetSelection, AReadOnlyBankIsNeverWritten)
{
    // Factory banks come first; the All bank (2) gathers Pad (Glass) and Bass (Deep).
    add({0, 0, 0, "Gamma FACTORY", "Pad", "Glass", 0.51f});
    add({1, 0, 0, "Alpha", "Bass", "Deep", 0.11f});
    SelectionQuorx q;
    ASSERT_EQ(q.SetIndicePreset(0, 0, 0), 0);
    // A precondition: on a writable bank the refusals below would prove nothing.
    ASSERT_FALSE(q.IsBankWritable(0));
    // Maps the path of each regular file in bank 0 to its bytes, so a changed, added or removed
    // file makes two snapshots differ. A folder without files leaves no entry; the counts asked of
    // the tree below cover new items.
    const auto snapshot = [this]
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(product / folder(0)))
            if (entry.is_regular_file())
                files[entry.path().string()] = get(fs::relative(entry.path(), product).string());
        return files;
    };
    const auto before = snapshot();
    q.setParameter(kVolume, 0.9f);
    q.SetNouveauxNoms("Gamma", "Pad", "Other");
    // A refused save answers 1, where a successful one answers 0.
    EXPECT_EQ(q.WriteModularParameter(), 1);
    // These two commands give no result to check, so their refusal shows in the snapshot and in
    // the tree's counts.
    q.NewInstrument();
    q.NewBanque();
    char name[] = "Mine";
    EXPECT_EQ(q.EcritureNomInstrument(name, 0, 0, 0), 1);
    EXPECT_EQ(q.EcritureNomFichier(name, 0), 1);
    // A refused deletion answers -1, which cannot be mistaken for the number of items left that a
    // deletion may return.
    EXPECT_EQ(q.SupprimeRepertoireInstrument(0, 0, 0), -1);
    EXPECT_EQ(q.SupprimeRepertoireFichier(0), -1);
    EXPECT_EQ(q.SupprimeRepertoireFichier(2), -1) << "the All bank";
    // Nor through the All bank.
    ASSERT_EQ(q.SetIndicePreset(2, 0, 0), 0);
    ASSERT_EQ(q.pathName(), "All/Pad/Glass");
    q.setParameter(kVolume, 0.9f);
    EXPECT_EQ(q.WriteModularParameter(), 1);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(Quorx::ptree->GetNbrInstrument(0, 0), 1);
    EXPECT_EQ(Quorx::ptree->GetNbrBanque(0), 1);
    EXPECT_STREQ(Quorx::ptree->lectureNomInstrument(0, 0, 0), "Glass");

    // A new bank leaves it: the program goes into a user bank the tree names.
    q.NewFichier();
    // GetNbBank counts the real banks without All. The new bank sorts after Alpha and takes index
    // 2, which moves the All bank from 2 to 3.
    EXPECT_EQ(Quorx::ptree->GetNbBank(), 3);
    const long bank = q.GetIndiceFichier();
    EXPECT_EQ(bank, 2);
    EXPECT_TRUE(q.IsBankWritable(bank));
    EXPECT_STREQ(Quorx::ptree->lectureNomFichier(static_cast<int>(bank)), "Default0");
    // The 0.9 set before the refused save is still in the program, and that unsaved sound is what
    // the new bank receives.
    EXPECT_TRUE(Holds(parametres(static_cast<int>(bank), 0, 0), 0.9f));
    EXPECT_EQ(q.pathName(), "Default0/Default0/Default0");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(PresetSelection, NewItemsAreMadeBesideTheSelectedOnesAndBecomeTheSelection)
{
    library();
    SelectionQuorx q;
    ASSERT_EQ(q.SetIndicePreset(0, 1, 1), 0); // Alpha / Lead / Square
    q.setParameter(kVolume, 0.66f);
    // Default0 sorts before Saw, so it becomes preset 0 and Square moves from 1 to 2. The new
    // preset starts with the current sound, 0.66, rather than a reset one.
    q.NewInstrument();
    EXPECT_EQ(q.pathName(), "Alpha/Lead/Default0");
    EXPECT_EQ(q.GetNbrInstrumentCourant(), 3);
    EXPECT_STREQ(Quorx::ptree->lectureNomInstrument(0, 1, static_cast<int>(q.GetIndiceInstrument())),
                 "Default0");
    EXPECT_TRUE(Holds(parametres(0, 1, static_cast<int>(q.GetIndiceInstrument())), 0.66f));
    EXPECT_EQ(q.GetIndiceInstrument(), 0);
    EXPECT_TRUE(Holds(parametres(0, 1, 2), 0.22f)) << "Square keeps its sound";
    EXPECT_EQ(q.fractions(), q.expectedFractions());

    // Default0 is inserted between Bass and Lead, which makes four sub-banks, and it comes with
    // one preset of the same name.
    q.NewBanque();
    EXPECT_EQ(q.pathName(), "Alpha/Default0/Default0");
    EXPECT_EQ(q.GetNbrBanqueCourante(), 4);

    // Save as, the editor's way: the sound moves to an existing preset without being reset.
    q.setParameter(kVolume, 0.44f);
    // While this is on, selecting Piano takes over its path and indices but not its volume of
    // 0.41, so the save that follows writes 0.44 into Piano's folder.
    q.CopieEnCours(1);
    ASSERT_EQ(q.SetIndicePreset(1, 0, 0), 0); // Beta / Keys / Piano
    q.CopieEnCours(0);
    EXPECT_FLOAT_EQ(q.getParameter(kVolume), 0.44f) << "the copy keeps the sound";
    EXPECT_EQ(q.pathName(), "Beta/Keys/Piano");
    ASSERT_EQ(q.WriteModularParameter(), 0);
    EXPECT_TRUE(Holds(parametres(1, 0, 0), 0.44f));
}

// An item whose name file cannot be opened is missing to the tree, and so is every item after it,
// but their folders and sounds stay on disk. A new item would be numbered into the first of those
// folders: the command fails instead, and the library stays as it was.
TEST_F(PresetSelection, ANewItemNeverTakesTheFolderOfAHiddenOne)
{
    // In the first case the tree lists Deep alone, so the next number would be 1, the folder where
    // Round still lies with its 0.12. The other two cases repeat this one and two levels higher.
    const struct
    {
        const char* what;
        std::string hidden; // the name file that goes
        std::function<void(SelectionQuorx&)> command;
        int banks, subBanks, presets; // what the tree lists: banks, sub-banks of Alpha, presets of Bass
    } cases[] = {
        {"a preset after Deep", folder(0, 0, 1) + "/NomInstrument", [](SelectionQuorx& x) { x.NewInstrument(); },
         2, 3, 1},
        {"a sub-bank after Bass", folder(0, 1) + "/NomBanque", [](SelectionQuorx& x) { x.NewBanque(); }, 2, 1, 3},
        {"a bank after Alpha", folder(1) + "/NomPreset", [](SelectionQuorx& x) { x.NewFichier(); }, 1, 3, 3},
    };
    // Every folder and file of the library with its bytes.
    const auto snapshot = [this]
    {
        std::map<std::string, std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(product / "save"))
        {
            const std::string relative = fs::relative(entry.path(), product).string();
            entries[relative] = entry.is_regular_file() ? get(relative) : std::string("<folder>");
        }
        return entries;
    };
    for (const auto& c : cases)
    {
        std::error_code ignored;
        // Each case starts from an empty folder, because the one before left a name file missing.
        // The error_code form reports a failure without throwing.
        fs::remove_all(product, ignored);
        library();
        fs::remove(product / c.hidden);
        const auto before = snapshot();
        {
            // The inner block ends the instrument's life before the second comparison, so a write
            // made while closing would be noticed.
            SelectionQuorx q;
            ASSERT_EQ(q.SetIndicePreset(0, 0, 0), 0) << c.what;
            ASSERT_EQ(q.pathName(), "Alpha/Bass/Deep") << c.what;
            q.setParameter(kVolume, 0.9f);
            c.command(q);
            EXPECT_EQ(q.pathName(), "Alpha/Bass/Deep") << c.what << ": the selection stays";
            EXPECT_EQ(q.selection(), (std::vector<long>{0, 0, 0})) << c.what;
            EXPECT_EQ(Quorx::ptree->GetNbBank(), c.banks) << c.what;
            EXPECT_EQ(Quorx::ptree->GetNbrBanque(0), c.subBanks) << c.what;
            EXPECT_EQ(Quorx::ptree->GetNbrInstrument(0, 0), c.presets) << c.what;
            EXPECT_EQ(snapshot(), before) << c.what << ": nothing on disk changes";
        }
        EXPECT_EQ(snapshot(), before) << c.what << ": nor when the instance closes";
        // These are the sounds in the folders that the first and the last case would have reused.
        EXPECT_TRUE(Holds(get(folder(0, 0, 1) + "/Parametres"), 0.12f)) << c.what;
        EXPECT_TRUE(Holds(get(folder(1, 0, 0) + "/Parametres"), 0.41f)) << c.what;
    }

    // With its name file back, every hidden item is found again, its sound whole.
    library();
    SelectionQuorx q;
    // The last case had hidden Beta, so the count goes from 1 back to 2.
    EXPECT_EQ(Quorx::ptree->GetNbBank(), 2);
    ASSERT_EQ(q.SetIndicePreset(1, 0, 0), 0);
    EXPECT_EQ(q.pathName(), "Beta/Keys/Piano");
    EXPECT_FLOAT_EQ(q.getParameter(kVolume), 0.41f);
}

TEST_F(PresetSelection, RenamingTheSelectedItemSavesOtherItemsAreOnlyRenamed)
{
    library();
    SelectionQuorx q;
    ASSERT_EQ(q.SetIndicePreset(0, 0, 0), 0); // Alpha / Bass / Deep
    q.setParameter(kVolume, 0.17f);
    char renamed[] = "Zulu";
    // Renaming the selected preset also stores the edited 0.17. Zulu sorts last, so preset and
    // folder move from 0 to 2 and the selection goes with them.
    EXPECT_EQ(q.EcritureNomInstrument(renamed, 0, 0, 0), 0);
    EXPECT_EQ(q.pathName(), "Alpha/Bass/Zulu");
    EXPECT_EQ(q.selection(), (std::vector<long>{0, 0, 2}));
    EXPECT_TRUE(Holds(parametres(0, 0, 2), 0.17f));
    EXPECT_EQ(name(folder(0, 0, 2) + "/NomInstrument"), "Zulu");

    char other[] = "Aardvark";
    // Square becomes Aardvark and moves ahead of Saw to index 0. Its file must still hold 0.22 and
    // not the 0.17 now playing.
    EXPECT_EQ(q.EcritureNomInstrument(other, 0, 1, 1), 0); // Lead / Square
    EXPECT_EQ(name(folder(0, 1, 0) + "/NomInstrument"), "Aardvark");
    EXPECT_TRUE(Holds(parametres(0, 1, 0), 0.22f)) << "not saved over";
    EXPECT_EQ(q.selection(), (std::vector<long>{0, 0, 2}));

    // Names are kept to 23 bytes, never inside a character.
    std::string accented;
    // Cutting at 23 bytes would split the twelfth character, so eleven whole ones remain, which is
    // 22 bytes.
    for (int i = 0; i < 12; ++i)
        accented += "\xC3\xA9"; // 24 bytes of two-byte characters
    q.SetNouveauxNoms(accented.c_str(), "x", "y");
    char names[3][24];
    q.GetNouveauxNoms(names[0], names[1], names[2]);
    EXPECT_EQ(std::string(names[0]), accented.substr(0, 22));
}

TEST_F(PresetSelection, DeletingTheSelectedPresetLoadsTheFirstOfItsSubBank)
{
    library();
    SelectionQuorx q;
    ASSERT_EQ(q.SetIndicePreset(0, 0, 1), 0); // Bass / Round
    // Deleting the selected preset answers 0 although two presets remain; the deletion of an
    // unselected one below answers the number left.
    EXPECT_EQ(q.SupprimeRepertoireInstrument(0, 0, 1), 0);
    EXPECT_EQ(q.selection(), (std::vector<long>{0, 0, 0}));
    EXPECT_FLOAT_EQ(q.getParameter(kVolume), 0.11f);
    EXPECT_EQ(q.pathName(), "Alpha/Bass/Deep");
    EXPECT_EQ(q.GetNbrInstrumentCourant(), 2);
    EXPECT_EQ(q.fractions(), q.expectedFractions());

    // Another preset before the selected one: the selection follows, nothing loads.
    ASSERT_EQ(q.SetIndicePreset(0, 0, 1), 0); // Sub
    // An unsaved value serves as the marker: any load would replace 0.99 with a stored volume.
    q.setParameter(kVolume, 0.99f);
    EXPECT_EQ(q.SupprimeRepertoireInstrument(0, 0, 0), 1); // the count left
    // With Deep gone, Sub moves from 1 to 0 and the index follows it.
    EXPECT_EQ(q.selection(), (std::vector<long>{0, 0, 0}));
    EXPECT_FLOAT_EQ(q.getParameter(kVolume), 0.99f);

    // The selected sub-bank: its bank's first sub-bank and preset.
    ASSERT_EQ(q.SetIndicePreset(0, 1, 1), 0);
    EXPECT_EQ(q.SupprimeRepertoireBanque(0, 1), 0);
    // Deep and Round were deleted above, so Sub is now the first preset of Bass.
    EXPECT_EQ(q.pathName(), "Alpha/Bass/Sub");
    EXPECT_FALSE(q.subbankNameExists("Lead", 0));
    EXPECT_TRUE(q.subbankNameExists("Pad", 0));
    // Pad moved from sub-bank 2 to 1 when Lead was deleted.
    EXPECT_TRUE(q.presetNameExists("Warm", 0, 1));
    // Indices beyond the lists are accepted and simply find nothing.
    EXPECT_FALSE(q.presetNameExists("Warm", 0, 7));
    EXPECT_FALSE(q.subbankNameExists("Pad", 9));

    // The selected bank: bank 0's first preset.
    ASSERT_EQ(q.SetIndicePreset(1, 0, 0), 0);
    EXPECT_EQ(q.SupprimeRepertoireFichier(1), 0);
    EXPECT_FALSE(q.bankNameExists("Beta"));
    EXPECT_EQ(q.selection(), (std::vector<long>{0, 0, 0}));
    EXPECT_EQ(q.pathName(), "Alpha/Bass/Sub");
}

TEST_F(PresetSelection, QueriesAnswerForTheCurrentBankAndSubBankWhenAskedWithNegativeIndices)
{
    library();
    SelectionQuorx q;
    ASSERT_EQ(q.SetIndicePreset(0, 1, 0), 0);
    char text[24];
    // The arguments are preset, bank and sub-bank: -1 stands for the current one, here Alpha /
    // Lead, while 0, 1, 0 below means the first preset of Beta / Keys.
    q.GetNomInstrument(text, 1, -1, -1);
    EXPECT_STREQ(text, "Square");
    q.GetNomBanque(text, 2, -1);
    EXPECT_STREQ(text, "Pad");
    q.GetNomInstrument(text, 0, 1, 0);
    EXPECT_STREQ(text, "Piano");
    q.GetNomFichier(text, kAll);
    EXPECT_STREQ(text, "All");
    // The bank comes first here, unlike in GetNomBanque, which takes the sub-bank first.
    EXPECT_STREQ(q.LectureNomBanque(kAll, 3), "Keys");
    EXPECT_EQ(q.GetNbrFichiers(), 3);
    EXPECT_EQ(q.GetNbrBanque(kAll), 4);
    EXPECT_EQ(q.GetNbrInstrument(kAll, 2), 1);

    // Looks the name up in the current list and sets the index. The result is the length of that
    // list, not the index found.
    EXPECT_EQ(q.MajIndiceInstrument("Saw"), 2);
    EXPECT_EQ(q.GetIndiceInstrument(), 0);
    EXPECT_EQ(q.MajIndiceBanque("Bass"), 3);
    EXPECT_EQ(q.GetIndiceBanque(), 0);
    EXPECT_EQ(q.MajIndiceFichier("Beta"), 3);
    EXPECT_EQ(q.GetIndiceFichier(), 1);
    // An unknown name still returns the count and leaves the index where it was, so the result
    // does not tell whether the name was found.
    EXPECT_EQ(q.MajIndiceFichier("Nowhere"), 3);
    EXPECT_EQ(q.GetIndiceFichier(), 1);
}

TEST_F(PresetSelection, AFailedLoadAppliesTheResetProgram)
{
    library();
    // Round keeps its name file and so stays in the tree; just its sound cannot be read.
    fs::remove(product / folder(0, 0, 1) / "Parametres");
    SelectionQuorx q;
    ASSERT_EQ(q.SetIndicePreset(0, 0, 0), 0);
    // Recording is switched on for the failing call alone, so the list holds none of the
    // parameters set by the load before it.
    q.sets.clear();
    q.recordSets = true;
    EXPECT_EQ(q.SetIndicePreset(0, 0, 1), 1);
    q.recordSets = false;
    EXPECT_FLOAT_EQ(q.getParameter(kVolume), 0.5f);
    int applied = 0;
    for (int id : q.sets)
        applied += id == kVolume ? 1 : 0;
    EXPECT_EQ(applied, 1) << "the engine hears the reset program";
    // The selection moves to the preset even though its load failed.
    EXPECT_EQ(q.selection(), (std::vector<long>{0, 0, 1}));
    EXPECT_EQ(q.fractions(), q.expectedFractions());
}

TEST_F(PresetSelection, StartUpShowsThePresetItLoaded)
{
    // Warm sorts after Cold but lies in folder 0, and it is the one expected first.
    add({0, 0, 0, "User", "Pads", "Warm", 0.25f});
    add({0, 0, 1, "User", "Pads", "Cold", 0.35f});
    SelectionQuorx q; // All bank, sub-bank 8 and preset 19 do not exist: the first of each
    // With one real bank the All bank has index 1 of 2, hence the fraction 0.5 on the next line.
    EXPECT_EQ(q.selection(), (std::vector<long>{1, 0, 0}));
    EXPECT_EQ(q.fractions(), (std::vector<float>{0.5f, 0.0f, 0.0f}));
    EXPECT_FLOAT_EQ(q.getParameter(kVolume), 0.25f);
    EXPECT_EQ(q.pathName(), "All/Pads/Warm");
    q.setProgram(0); // a re-application keeps the selection
    EXPECT_EQ(q.selection(), (std::vector<long>{1, 0, 0}));
}

TEST_F(PresetSelection, AnEmptyLibraryStartsOnTheDefaultsAndTheFirstSaveMakesABank)
{
    SelectionQuorx q;
    EXPECT_EQ(q.selection(), (std::vector<long>{0, 0, 0}));
    EXPECT_EQ(q.fractions(), (std::vector<float>{0.0f, 0.0f, 0.0f})) << "no division by an empty count";
    q.setParameter(kVolume, 0.3f);
    ASSERT_EQ(q.WriteModularParameter(), 0);
    EXPECT_EQ(Quorx::ptree->GetNbBank(), 1);
    EXPECT_EQ(q.pathName(), "Default0/Default0/Default0");
    EXPECT_TRUE(Holds(parametres(0, 0, 0), 0.3f));
}

TEST_F(PresetSelection, MidiBankSelectAndProgramChangeLoadWhatTheySelect)
{
    library();
    SelectionQuorx q;
    q.resume();
    ASSERT_EQ(q.SetIndicePreset(0, 0, 0), 0);
    // Controller 0 picks the bank, controller 32 the sub-bank and the program change the preset.
    // Bank select 2 gives bank 1, one less than the value sent. In the last step program 9 falls
    // back to 0, because All / Pad holds a single preset.
    const struct
    {
        const char* what;
        std::vector<TestQuorx::Midi> midi;
        std::vector<long> selected;
        float volume;
    } steps[] = {
        {"program 2", {{0, 0xC0, 2, 0}}, {0, 0, 2}, 0.13f},
        {"sub-bank 1, program 1", {{0, 0xB0, 32, 1}, {0, 0xC0, 1, 0}}, {0, 1, 1}, 0.22f},
        {"bank select 2 is bank 1", {{0, 0xB0, 0, 2}, {0, 0xB0, 32, 0}, {0, 0xC0, 0, 0}}, {1, 0, 0}, 0.41f},
        {"bank beyond: the All bank",
         {{0, 0xB0, 0, 100}, {0, 0xB0, 32, 2}, {0, 0xC0, 9, 0}},
         {kAll, 2, 0},
         0.31f},
    };
    for (const auto& step : steps)
    {
        // Silences the volume first, so that a step whose load does not happen cannot pass on the
        // value left by the one before.
        q.setParameter(kVolume, 0.0f);
        q.sendMidi(step.midi);
        // The load is expected within this one buffer.
        q.render(64);
        EXPECT_EQ(q.selection(), step.selected) << step.what;
        EXPECT_FLOAT_EQ(q.getParameter(kVolume), step.volume) << step.what;
        EXPECT_EQ(q.fractions(), q.expectedFractions()) << step.what;
    }
}

TEST_F(PresetSelection, AProgramChangeToAPresetWithAnOverlongFileStopsItsReadingAndOthersStillLoad)
{
    library();
    // Megabytes of comment lines before the values: Round's "Parametres", Sub's patch file.
    std::string padding;
    // Each line is 73 bytes, so the loop stops after 57457 lines, just past 4 MiB.
    while (padding.size() < (4u << 20))
        padding += "# " + std::string(70, '-') + "\n";
    // The 0.77 stands behind the padding; reading it back would show that the whole file had been
    // taken in.
    put(folder(0, 0, 1) + "/Parametres", "Nom du fichier      : Alpha\n" + padding + "VOLUME 0.77\n");
    // The patch is named before the volume. Its overlong file ends the whole load, so the 0.66 on
    // the following line is not applied and the volume stays at the reset 0.5.
    put(folder(0, 0, 2) + "/Parametres", "NUM_PATCH_VOIE1 0\nVOLUME 0.66\n");
    // One keyword on both sides of the padding: 0.25 shows that the part before the bound was
    // applied, 0.75 would show that reading went on.
    put(folder(0, 0, 2) + "/Patch1", "VOLUME_VCA1 0.25\n" + padding + "VOLUME_VCA1 0.75\n");
    constexpr int kAmplitude = 19; // VOLUME_VCA1 of block 0

    SelectionQuorx q;
    q.resume();
    ASSERT_EQ(q.SetIndicePreset(0, 0, 0), 0);
    const struct
    {
        const char* what;
        uint8_t program;
        float volume;    // 0.5: the reset program's, nothing past the padding was read
        float amplitude; // 1: the reset program's
    } steps[] = {
        {"the parameter file runs past the bound", 1, 0.5f, 1.0f},
        {"an ordinary preset", 0, 0.11f, 1.0f},
        {"a patch file runs past the bound: what came before it stays", 2, 0.5f, 0.25f},
        {"an ordinary preset again", 0, 0.11f, 1.0f},
    };
    for (const auto& step : steps)
    {
        q.setParameter(kVolume, 0.0f);
        q.sendMidi({{0, 0xC0, step.program, 0}});
        q.render(64);
        EXPECT_EQ(q.selection(), (std::vector<long>{0, 0, step.program})) << step.what;
        EXPECT_FLOAT_EQ(q.getParameter(kVolume), step.volume) << step.what;
        EXPECT_FLOAT_EQ(q.getParameter(kAmplitude), step.amplitude) << step.what;
        // The comparison is also false for a peak that is not a number.
        EXPECT_TRUE(q.peak() < 1e30f) << step.what;
    }
    // From the editor the bound is the same, and the load says it stopped.
    EXPECT_EQ(q.SetIndicePreset(0, 0, 1), 1);
    EXPECT_FLOAT_EQ(q.getParameter(kVolume), 0.5f);
    EXPECT_EQ(q.pathName(), "Alpha/Bass/Round");
    EXPECT_EQ(q.SetIndicePreset(0, 0, 0), 0);
}

TEST_F(PresetSelection, AProgramChangeWhileTheTreeIsEditedLoadsOnceTheEditIsDone)
{
    library();
    SelectionQuorx q;
    q.setSampleRate(44100.0f);
    q.resume();
    ASSERT_EQ(q.SetIndicePreset(0, 0, 0), 0);
    q.render(64); // this thread is the audio thread

    std::atomic<bool> held{false}, release{false}, gaveUp{false};
    std::thread editor(
        [&]
        {
            // The tree stays locked for writing on this thread until the test releases it or the
            // deadline passes.
            PresetTree::WriteLock edit(*Quorx::ptree);
            held = true;
            // Without a limit, an audio thread that waited for the lock would hang the test
            // forever, since the release comes after its buffers.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!release)
            {
                if (std::chrono::steady_clock::now() > deadline)
                {
                    gaveUp = true; // the audio thread never came back: it waited for the tree
                    break;
                }
                std::this_thread::yield();
            }
        });
    // The program change must not be sent before the lock is really held, or the load could finish
    // unhindered.
    while (!held)
        std::this_thread::yield();
    q.sendMidi({{0, 0xB0, 32, 1}, {0, 0xC0, 1, 0}}); // Lead / Square
    q.render(64);
    q.render(64);
    // Read before the release, while the load is still impossible. The checks wait until the
    // thread is joined.
    const float during = q.getParameter(kVolume);
    release = true;
    editor.join();
    EXPECT_FALSE(gaveUp) << "the audio thread waited for the tree";
    EXPECT_FLOAT_EQ(during, 0.11f) << "the sound stays while the tree is busy";
    q.render(64);
    EXPECT_EQ(q.selection(), (std::vector<long>{0, 1, 1}));
    EXPECT_FLOAT_EQ(q.getParameter(kVolume), 0.22f) << "the load came at the next callback";
}

TEST_F(PresetSelection, TheMakersPresetCallsWalkNameAndLoadTheLibrary)
{
    library();
    SelectionQuorx q;
    std::vector<VstIntPtr> walked;
    // Starts from -1 and feeds each answer back in as the next question. The limit of 50 ends a
    // walk that would go round in circles.
    for (VstIntPtr id = -1; walked.size() < 50;)
    {
        // The last argument picks the call: 12 asks for the id that follows, 14 for a preset's
        // name and 13 loads it. A negative answer ends the walk.
        id = q.dispatch(effVendorSpecific, kMaker, id, nullptr, 12.0f);
        if (id < 0)
            break;
        walked.push_back(id);
    }
    ASSERT_EQ(walked.size(), std::size(kLibrary)) << "every preset of the real banks once";
    for (size_t i = 0; i < walked.size(); ++i)
    {
        const Item& item = kLibrary[i];
        // Each part is counted from 1: Alpha / Lead / Square at (0, 1, 1) has the id 1002002.
        EXPECT_EQ(walked[i], (item.bank + 1) * 1000000 + (item.subBank + 1) * 1000 + (item.preset + 1));
        char text[64] = {};
        EXPECT_EQ(q.dispatch(effVendorSpecific, kMaker, walked[i], text, 14.0f), 0);
        EXPECT_STREQ(text, item.presetName);
        EXPECT_EQ(q.dispatch(effVendorSpecific, kMaker, walked[i], nullptr, 13.0f), 0);
        EXPECT_EQ(q.selection(), (std::vector<long>{item.bank, item.subBank, item.preset}));
        EXPECT_FLOAT_EQ(q.getParameter(kVolume), item.volume) << item.presetName;
    }
}
} // namespace
