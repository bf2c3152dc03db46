// Edits of the tree on real folders while readers walk it: a reader holding the tree's lock sees
// either the tree before an edit or after it, never half of one. Run under ThreadSanitizer.
#include "LibraryFixture.h"
#include "PresetTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
// One walk under one hold: every name read, the All bank checked against the banks. Answers
// false when the two disagree (an edit seen half-way).
bool WalkAgrees(const PresetTree& tree, size_t& bytes)
{
    // Counts the presets of the real banks, to be compared with what the All bank lists. The
    // caller must hold the lock for the whole walk, because an edit between two calls would make
    // the counts and indexes disagree.
    int presets = 0;
    for (int b = 0; b < tree.GetNbBank(); ++b)
    {
        bytes += std::strlen(tree.lectureNomFichier(b));
        for (int m = 0; m < tree.GetNbrBanque(b); ++m)
        {
            bytes += std::strlen(tree.lectureNomBanque(b, m));
            for (int k = 0; k < tree.GetNbrInstrument(b, m); ++k)
            {
                bytes += std::strlen(tree.lectureNomInstrument(b, m, k));
                ++presets;
            }
        }
    }
    // The number after the last real bank addresses the All bank. An origin must lie below it, in
    // a real bank.
    const int all = tree.GetNbBank();
    int gathered = 0;
    for (int m = 0; m < tree.GetNbrBanque(all); ++m)
        for (int k = 0; k < tree.GetNbrInstrument(all, m); ++k)
        {
            int ob = -1, os = -1, op = -1;
            if (tree.GetPresetOrigin(all, m, k, ob, os, op) != 0 || ob < 0 || ob >= all)
                return false;
            const CSubBank* home = tree.GetBankAt(ob)->GetSubBankAt(os);
            // Compares pointers, not names: the All bank lists the banks' own preset objects, so a
            // copy or a stale entry counts as a disagreement.
            if (home == nullptr ||
                home->GetPresetAt(op) != tree.GetBankAll()->GetSubBankAt(m)->GetPresetAt(k))
                return false;
            bytes += std::strlen(tree.lectureNomInstrument(all, m, k));
            ++gathered;
        }
    // The checks above cover what the All bank lists; the totals also catch a preset it lacks.
    return gathered == presets;
}

class ReadingListener : public PresetTreeListener
{
  public:
    explicit ReadingListener(PresetTree& t) : tree(t) {}
    void BankListChanged() override { read(); }
    void SubBankListChanged() override { read(); }
    void PresetListChanged() override { read(); }
    void read()
    {
        PresetTree::ReadLock lock(tree);
        if (!WalkAgrees(tree, bytes))
            ++disagreements;
        ++heard;
    }
    PresetTree& tree;
    int heard = 0;
    int disagreements = 0;
    size_t bytes = 0;
};

class TreeEditThreads : public ::testing::Test, public LibraryFixture
{
};

TEST_F(TreeEditThreads, ReadersNeverSeeHalfAnEdit)
{
    // Both banks have a sub-bank Lead, so the All bank has to merge presets from two homes.
    bank(0, "Arp");
    subBank(0, 0, "Lead");
    preset(0, 0, 0, "l0");
    bank(1, "Keys");
    subBank(1, 0, "Lead");
    preset(1, 0, 0, "k0");
    PresetTree tree(&specific);
    ReadingListener listener(tree);
    tree.AddPresetTreeListener(&listener);

    std::atomic<bool> done{false};
    std::atomic<int> started{0};
    std::atomic<int> disagreements{0};
    std::atomic<long> walks{0}, audioPasses{0};
    constexpr int kReaders = 3;
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
        readers.emplace_back(
            [&]
            {
                ++started;
                // Each reader adds up into its own variable, so the walks share no unguarded data.
                size_t bytes = 0;
                while (!done)
                {
                    PresetTree::ReadLock lock(tree);
                    if (!WalkAgrees(tree, bytes))
                        ++disagreements;
                    ++walks;
                }
            });
    // The audio thread's form: try, and skip this buffer when an edit holds the tree.
    std::thread audio(
        [&]
        {
            ++started;
            while (!done)
                if (PresetTree::TryReadLock lock(tree); lock)
                {
                    const int all = tree.GetNbBank();
                    // No step of a round leaves a sub-bank without presets, so an empty one in the
                    // All bank would be an edit seen half-way.
                    for (int m = 0; m < tree.GetNbrBanque(all); ++m)
                        if (tree.GetNbrInstrument(all, m) < 1)
                            ++disagreements;
                    ++audioPasses;
                }
        });

    // Waits for the three readers and the audio thread, so the edits overlap with reading.
    while (started < kReaders + 1)
        std::this_thread::yield();
    constexpr int kRounds = 25;
    for (int round = 0; round < kRounds; ++round)
    {
        // The buffers are filled anew each round because a creation writes the final name back
        // into them.
        char bankName[PresetTree::kUniqueNameSize] = "Tmp";
        char subName[PresetTree::kUniqueNameSize] = "Lead";
        char presetName[PresetTree::kUniqueNameSize] = "t";
        ASSERT_EQ(tree.CreerRepertoireFichier(bankName, subName, presetName), 0);
        // The new bank is sorted in, so its number is looked up by name. "Tmp" comes after "Arp"
        // and "Keys" and lands at 2.
        const int made = tree.SearchBankName("Tmp");
        ASSERT_GE(made, 0);
        // "t" is already in use in this sub-bank, so the second preset becomes "t0". It also keeps
        // the sub-bank filled when preset 0 is deleted below.
        char more[PresetTree::kUniqueNameSize] = "t";
        ASSERT_EQ(tree.CreerRepertoireInstrument(more, made, 0), 0);
        char renamed[PresetTree::kUniqueNameSize] = "Pad";
        ASSERT_EQ(tree.EcritureNomBanque(renamed, made, 0), 0);
        tree.SuprimeRepertoireInstrument(made, 0, 0);
        ASSERT_EQ(tree.SuprimeRepertoireFichier(made), 0);
    }
    // Must come before the joins, as the threads loop until they see it.
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    audio.join();
    tree.RemovePresetTreeListener(&listener);

    EXPECT_EQ(disagreements, 0);
    EXPECT_EQ(listener.disagreements, 0);
    // Creating a bank tells three lists; creating a preset, renaming a sub-bank, deleting a preset
    // and deleting a bank tell one each. That is 7 notices a round and 175 in all.
    EXPECT_EQ(listener.heard, kRounds * (3 + 1 + 1 + 1 + 1));
    EXPECT_GT(walks, 0);
    EXPECT_GT(audioPasses, 0);
    EXPECT_EQ(tree.GetNbBank(), 2) << "every bank made was deleted again";
    EXPECT_FALSE(exists(bankPath(2)));
    EXPECT_EQ(get(bankPath(1, "NomPreset")), "Keys");
}
} // namespace
