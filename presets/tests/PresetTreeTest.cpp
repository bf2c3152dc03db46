// The preset tree: counts and names of an empty library and of banks given to it, the All bank,
// and the listeners.
#include "PluginSpecific.h"
#include "PresetTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
CBank* makeBank(const char* name, std::vector<std::pair<const char*, std::vector<const char*>>> subBanks)
{
    auto* bank = new CBank(name, true);
    for (auto& [subName, presets] : subBanks)
    {
        auto* sub = new CSubBank(subName, true);
        for (const char* preset : presets)
            sub->AddPreset(new CPreset(preset));
        bank->AddSubBank(sub);
    }
    return bank;
}

class PresetTreeTest : public ::testing::Test
{
  protected:
    PluginSpecific specific{"Quorx2", "QUOR"};
    PresetTree tree{&specific};
};

TEST_F(PresetTreeTest, EmptyLibraryHoldsOnlyTheAllBank)
{
    EXPECT_EQ(tree.GetNbBank(), 0);
    EXPECT_EQ(tree.GetNbrFichiers(), 1);
    EXPECT_EQ(tree.GetBankAt(0), tree.GetBankAll());
    EXPECT_STREQ(tree.lectureNomFichier(0), "All");
    EXPECT_STREQ(tree.lectureNomFichier(1), "Error");
    EXPECT_EQ(tree.GetNbrBanque(0), 0);
    EXPECT_EQ(tree.GetNbrInstrument(0, 0), 0); // a missing sub-bank of the All bank
    EXPECT_EQ(tree.GetNbrInstrument(1, 0), -1);
    EXPECT_STREQ(tree.lectureNomBanque(0, 8), "Error");
    EXPECT_STREQ(tree.lectureNomInstrument(0, 8, 19), "Error");
    EXPECT_FALSE(tree.IsBankWritable(0));
    EXPECT_EQ(tree.getBankPath(12), "save/P12");
}

TEST_F(PresetTreeTest, AllBankGathersSubBanksByName)
{
    tree.AddBank(makeBank("Arp", {{"Bass", {"b1", "b2"}}, {"Lead", {"l1"}}}));
    tree.AddBank(makeBank("User", {{"Lead", {"l2", "l3"}}, {"Pad", {"p1"}}}));
    ASSERT_EQ(tree.GetNbrFichiers(), 3);
    EXPECT_STREQ(tree.lectureNomFichier(2), "All");
    EXPECT_FALSE(tree.IsBankWritable(2));
    EXPECT_TRUE(tree.IsBankWritable(1));
    ASSERT_EQ(tree.GetNbrBanque(2), 3);
    EXPECT_STREQ(tree.lectureNomBanque(2, 0), "Bass");
    EXPECT_STREQ(tree.lectureNomBanque(2, 1), "Lead");
    EXPECT_STREQ(tree.lectureNomBanque(2, 2), "Pad");
    ASSERT_EQ(tree.GetNbrInstrument(2, 1), 3);
    const char* expected[] = {"l1", "l2", "l3"};
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(tree.lectureNomInstrument(2, 1, i), expected[i]);
    const CPreset* l3 = tree.GetBankAll()->GetSubBankAt(1)->GetPresetAt(2);
    EXPECT_EQ(l3->GetOriginBank(), 1);
    EXPECT_EQ(l3->GetOriginSubBank(), 0);
    EXPECT_EQ(l3->GetOriginPreset(), 1);
    EXPECT_EQ(tree.GetNbrInstrument(2, 7), 0);
    EXPECT_EQ(tree.GetNbrInstrument(0, 7), -1);
    EXPECT_EQ(tree.SearchBankName("User"), 1);
    EXPECT_EQ(tree.SearchBankName("user"), -1);
}

class CountingListener : public PresetTreeListener
{
  public:
    void BankListChanged() override { ++banks; }
    void SubBankListChanged() override { ++subBanks; }
    void PresetListChanged() override { ++presets; }
    int banks = 0, subBanks = 0, presets = 0;
};

TEST_F(PresetTreeTest, ListenersHearEachRegistration)
{
    CountingListener once, twice, never;
    tree.AddPresetTreeListener(&once);
    tree.AddPresetTreeListener(&twice);
    tree.AddPresetTreeListener(&twice);
    tree.RemovePresetTreeListener(&never);
    tree.NotifyBankList();
    tree.NotifySubBankList();
    tree.NotifyPresetList();
    EXPECT_EQ(once.banks + once.subBanks + once.presets, 3);
    EXPECT_EQ(twice.banks, 2);
    tree.RemovePresetTreeListener(&twice); // removes one of its two entries
    tree.NotifyPresetList();
    EXPECT_EQ(twice.presets, 3);
    tree.ClearAll();
    tree.NotifyPresetList();
    EXPECT_EQ(once.presets, 2);
}
} // namespace
