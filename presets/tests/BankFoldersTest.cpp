// Sub-bank and preset folders on disk: creation, deletion, counting, sorting and renumbering,
// including a renumbering whose renames fail part-way.
#include "LibraryFixture.h"
#include "PresetModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Runs the bank, sub-bank and preset objects against folders in a temporary data root and checks
// that list and disk still agree afterwards. For sorting and removal, a test writes the name files
// and builds the matching objects separately, so both must use the same order: list position m
// stands for folder Bm, and preset position k for folder Ik. The operations get the bank folder as
// the relative path save/P0, which therefore also fits a second fixture with its own root.
class BankFolders : public ::testing::Test, public LibraryFixture
{
  protected:
    // A bank object over folder P0 whose sub-banks are named as given, in folders B0, B1, ...
    void makeSubBanks(CBank& bank, const std::vector<std::string>& names)
    {
        for (size_t m = 0; m < names.size(); ++m)
        {
            subBank(0, int(m), names[m]);
            // Adding by pointer alone changes the list, while the fixture has already written the
            // folder. The pointer is not deleted here; a test deletes a sub-bank only after
            // RemoveSubBankAt has handed it back.
            auto* s = new CSubBank(&specific);
            s->SetName(names[m].c_str());
            bank.AddSubBank(s);
        }
    }

    std::vector<std::string> subBankNames(const CBank& bank) const
    {
        std::vector<std::string> names;
        for (int m = 0; m < bank.GetNbSubBank(); ++m)
            names.emplace_back(bank.GetSubBankAt(m)->GetName());
        return names;
    }

    // The name each folder B0, B1, ... holds on disk, up to the first missing one.
    std::vector<std::string> subBankFolders() const
    {
        // A gap cuts the result short: with B0 and B2 present but no B1, only B0's name is
        // returned. Comparing with the full list of names therefore also proves that the numbering
        // has no holes.
        std::vector<std::string> names;
        for (int m = 0; exists(subBankPath(0, m, "NomBanque")); ++m)
            names.push_back(get(subBankPath(0, m, "NomBanque")));
        return names;
    }

    const std::string folder = bankPath(0);
};

TEST_F(BankFolders, SortOrdersSubBanksByNameAndRenumbersTheirFolders)
{
    CBank bank(&specific);
    makeSubBanks(bank, {"b", "a", "c"});
    preset(0, 1, 0, "inA"); // a's preset travels with its folder
    EXPECT_EQ(bank.Sort(folder.c_str()), 0);
    EXPECT_EQ(subBankNames(bank), (std::vector<std::string>{"a", "b", "c"}));
    for (int m = 0; m < 3; ++m)
        EXPECT_EQ(bank.GetSubBankAt(m)->GetIndex(), m);
    EXPECT_EQ(subBankFolders(), (std::vector<std::string>{"a", "b", "c"}));
    // Sub-bank a began as B1 and sorts to position 0, so its preset must now be found under B0.
    EXPECT_EQ(get(presetPath(0, 0, 0, "NomInstrument")), "inA");
    for (const char* bare : {"save/P0/0", "save/P0/1", "save/P0/2"})
        EXPECT_FALSE(exists(bare)) << bare << ": no temporary folder is left";
}

TEST_F(BankFolders, SortIsByteOrderAndStable)
{
    CSubBank s(&specific);
    // By byte value 1 (0x31) comes before P (0x50), b (0x62) and p (0x70), so capitals sort ahead
    // of small letters and bass lands between Pad and pad.
    const char* names[] = {"pad", "Pad", "bass", "Pad", "1x"};
    for (int k = 0; k < 5; ++k)
    {
        preset(0, 0, k, names[k]);
        auto* p = new CPreset(names[k]);
        // The parameter records the starting position, the only thing that tells the two presets
        // named Pad apart after sorting.
        p->AddParam(new CParam("order", std::to_string(k).c_str()));
        s.AddPreset(p);
    }
    EXPECT_EQ(s.Sort(folder.c_str(), 0), 0);
    const char* expectedNames[] = {"1x", "Pad", "Pad", "bass", "pad"};
    const char* expectedOrder[] = {"4", "1", "3", "2", "0"}; // equal names keep their order
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_STREQ(s.GetPresetAt(k)->GetName(), expectedNames[k]) << k;
        EXPECT_STREQ(s.GetPresetAt(k)->GetParamAt(0)->GetValue(), expectedOrder[k]) << k;
        EXPECT_EQ(get(presetPath(0, 0, k, "NomInstrument")), expectedNames[k]) << k;
    }
}

TEST_F(BankFolders, AFailedRenameLeavesFoldersAndListInAgreement)
{
    // Something already sits at a temporary name, so a rename of the first pass fails.
    for (const char* blocker : {"0", "1"})
    {
        // A new root for each blocker keeps the folders renamed in one pass out of the next.
        LibraryFixture fresh;
        CBank bank(&fresh.specific);
        for (int m = 0; m < 3; ++m)
        {
            const std::string name[] = {"b", "a", "c"};
            fresh.subBank(0, m, name[m]);
            auto* s = new CSubBank(&fresh.specific);
            s->SetName(name[m].c_str());
            bank.AddSubBank(s);
        }
        // The file inside makes the blocking folder non-empty, and a POSIX rename cannot replace a
        // non-empty folder.
        fresh.data.put((std::string("save/P0/") + blocker + "/keep").c_str(), "x");
        EXPECT_EQ(bank.Sort(folder.c_str()), 0) << blocker;
        for (int m = 0; m < 3; ++m)
        {
            const CSubBank* s = bank.GetSubBankAt(m);
            EXPECT_EQ(s->GetIndex(), m) << blocker;
            // Only agreement is required, not sorted order: b, a, c passes as well as a, b, c,
            // provided each folder holds the name listed at its position.
            EXPECT_EQ(fresh.get(subBankPath(0, m, "NomBanque")), s->GetName())
                << blocker << " position " << m;
        }
        EXPECT_EQ(fresh.get(std::string("save/P0/") + blocker + "/keep"), "x");
    }
}

TEST_F(BankFolders, RemovingAPresetAndSortingClosesTheGap)
{
    CSubBank s(&specific);
    for (int k = 0; k < 3; ++k)
    {
        const std::string name = "p" + std::to_string(k);
        preset(0, 0, k, name);
        s.AddPreset(new CPreset(name.c_str()));
    }
    data.put(presetPath(0, 0, 1, "Patch1").c_str(), "single patch");
    // The sub-bank gives up the removed preset, so the caller has to delete it.
    CPreset* removed = s.RemovePresetAt(folder.c_str(), 0, 1);
    ASSERT_NE(removed, nullptr);
    EXPECT_STREQ(removed->GetName(), "p1");
    delete removed;
    EXPECT_FALSE(exists(presetPath(0, 0, 1))) << "the folder goes with every file left in it";
    EXPECT_EQ(CBank::GetNbPrstFile(&specific, folder.c_str(), 0), 1) << "the gap ends the count";

    // p0 and p2 are already in name order, yet I2 must become I1: sorting renumbers folders even
    // when the order does not change.
    EXPECT_EQ(s.Sort(folder.c_str(), 0), 0);
    EXPECT_EQ(CBank::GetNbPrstFile(&specific, folder.c_str(), 0), 2);
    EXPECT_EQ(get(presetPath(0, 0, 1, "NomInstrument")), "p2");
    EXPECT_EQ(s.GetPresetAt(1)->GetIndex(), 1);
    EXPECT_FALSE(exists(presetPath(0, 0, 2)));
}

TEST_F(BankFolders, CreatingWritesNameFilesOfExactlyTheName)
{
    CBank bank(&specific);
    auto* s = new CSubBank(&specific);
    s->SetName("Lead");
    // With a folder and true, adding also writes to disk. The sub-bank goes first because the
    // preset's folder I0 lies inside its B0.
    bank.AddSubBank(s, folder.c_str(), true);
    auto* p = new CPreset("Sync");
    s->AddPreset(p, folder.c_str(), 0, true);
    EXPECT_EQ(get(subBankPath(0, 0, "NomBanque")), "Lead");
    EXPECT_EQ(get(presetPath(0, 0, 0, "NomInstrument")), "Sync");
    EXPECT_TRUE(exists(presetPath(0, 0, 0, "Parametres")));
    EXPECT_EQ(get(presetPath(0, 0, 0, "Parametres")), "");
    // These checks return 0 for present and -1 for absent, so the result must not be tested as a
    // boolean.
    EXPECT_EQ(CBank::IsSubBankExisting(&specific, folder.c_str(), 0), 0);
    EXPECT_EQ(CBank::IsPresetExisting(&specific, folder.c_str(), 0, 0), 0);
    EXPECT_EQ(CBank::IsPresetExisting(&specific, folder.c_str(), 0, 1), -1);
}

TEST_F(BankFolders, CountsStopAtTheFirstGapOrMissingNameFile)
{
    struct Case
    {
        const char* what;
        std::vector<int> banksWithNameFile;
        std::vector<int> foldersOnly;
        int expected;
    } cases[] = {
        {"P0, P1 and P3", {0, 1, 3}, {}, 2},
        {"P0 without its name file", {1}, {0}, 0},
        {"none", {}, {}, 0},
    };
    for (const auto& c : cases)
    {
        LibraryFixture fresh;
        for (int n : c.banksWithNameFile)
            fresh.bank(n, "Bank" + std::to_string(n));
        for (int n : c.foldersOnly)
            fresh.data.product.getChildFile(bankPath(n)).createDirectory();
        EXPECT_EQ(CBank::GetNbBank(&fresh.specific), c.expected) << c.what;
    }
    subBank(0, 0, "s0");
    subBank(0, 2, "s2");
    // B0 and B2 exist, so the count ends at the absent B1 and gives 1.
    EXPECT_EQ(CBank::GetNbSubBankFile(&specific, folder.c_str()), 1);
    EXPECT_EQ(CBank::IsBankExisting(&specific, 0), -1) << "P0 has no NomPreset here";
}

TEST_F(BankFolders, DeletingASubBankRemovesItsPresetFoldersFirst)
{
    CBank bank(&specific);
    makeSubBanks(bank, {"Bass"});
    for (int k = 0; k < 2; ++k)
    {
        preset(0, 0, k, "p");
        bank.GetSubBankAt(0)->AddPreset(new CPreset("p"));
    }
    data.put(presetPath(0, 0, 1, "Patch3").c_str(), "x");
    // The list holds one sub-bank, so index 5 is refused with -1 before anything on disk is
    // removed.
    EXPECT_EQ(bank.DeleteSubBankFile(folder.c_str(), 5), -1);
    EXPECT_TRUE(exists(subBankPath(0, 0))) << "an index beyond the list touches nothing";

    CSubBank* removed = bank.RemoveSubBankAt(folder.c_str(), 0);
    ASSERT_NE(removed, nullptr);
    delete removed;
    EXPECT_FALSE(exists(subBankPath(0, 0)));
    // Removing the last sub-bank leaves the bank's own folder in place.
    EXPECT_TRUE(exists(folder));
    EXPECT_EQ(bank.GetNbSubBank(), 0);
}
} // namespace
