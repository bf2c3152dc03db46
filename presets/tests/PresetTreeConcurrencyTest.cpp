// One tree shared by an editing thread, host threads, an audio thread and listeners coming and
// going: run under ThreadSanitizer, any unguarded access is reported.
#include "JuceFileIO.h"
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
std::string record(const char* id, const std::string& payload)
{
    std::string bytes(id, 4);
    bytes += char((payload.size() >> 8) & 0xFF);
    bytes += char(payload.size() & 0xFF);
    return bytes + payload;
}

// A cache of `banks` banks of two sub-banks of three presets each; names carry the generation.
std::string library(int banks, int generation)
{
    std::string bytes = record("QUOR", "0000") + record("NBBK", std::to_string(banks));
    for (int b = 0; b < banks; ++b)
    {
        bytes += record("BANK", "Bank" + std::to_string(b) + "g" + std::to_string(generation)) +
                 record("TYPE", b % 2 == 0 ? "USER" : "FACTORY") + record("NBSB", "02");
        for (const char* sub : {"Lead", "Pad"})
        {
            bytes += record("SBNK", sub) + record("NBPR", "03");
            for (int p = 0; p < 3; ++p)
                bytes += record("PRST", std::string(sub) + std::to_string(p));
        }
    }
    return bytes;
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
        for (int b = 0; b < tree.GetNbrFichiers(); ++b)
            names += std::strlen(tree.lectureNomFichier(b));
        ++heard;
    }
    PresetTree& tree;
    std::atomic<int> heard{0};
    size_t names = 0;
};

class TreeThreads : public ::testing::Test, public LibraryFixture
{
};

TEST_F(TreeThreads, EditorHostAudioAndListenersShareTheTree)
{
    PresetTree tree(&specific);
    std::atomic<bool> done{false};
    std::atomic<int> started{0};
    std::atomic<long> audioPasses{0}, audioSkips{0}, hostReads{0};
    constexpr int kWorkers = 4;

    // The editor: replaces the whole bank list and gathers the All bank again, then tells.
    std::thread editor(
        [&]
        {
            while (started < kWorkers) // every other thread is at work before the first edit
                std::this_thread::yield();
            for (int generation = 0; generation < 150; ++generation)
            {
                const std::string bytes = library(1 + generation % 4, generation);
                {
                    PresetTree::WriteLock lock(tree);
                    tree.CleanBanks();
                    CJuceFileIO io(&specific);
                    io.OpenMemory(bytes.data(), bytes.size());
                    EXPECT_EQ(tree.BuildTreeCache(&io), 0);
                    tree.RefreshBankAll();
                }
                tree.NotifyBankList();
            }
            done = true;
        });

    // Host threads: walk everything under one read, and single queries without one.
    auto host = [&]
    {
        ++started;
        do
        {
            {
                PresetTree::ReadLock lock(tree);
                const int banks = tree.GetNbBank();
                EXPECT_EQ(tree.GetNbrFichiers(), banks + 1);
                for (int b = 0; b <= banks; ++b)
                    for (int s = 0; s < tree.GetNbrBanque(b); ++s)
                        for (int p = 0; p < tree.GetNbrInstrument(b, s); ++p)
                            EXPECT_NE(std::strcmp(tree.lectureNomInstrument(b, s, p), "Error"), 0);
            }
            char name[24];
            tree.CopyBankName(0, name, int(sizeof name));
            tree.IsBankWritable(1);
            tree.SearchBankName("Bank0g3");
            ++hostReads;
        } while (!done);
    };
    std::thread host1(host), host2(host);

    // The audio thread: a program change looks its preset up only when it gets the tree at once.
    std::thread audio(
        [&]
        {
            ++started;
            do
            {
                PresetTree::TryReadLock lock(tree);
                if (!lock)
                {
                    ++audioSkips; // no change this buffer
                    continue;
                }
                const int all = tree.GetNbBank();
                char name[24];
                int b = -1, s = -1, p = -1;
                if (tree.GetNbrInstrument(all, 0) > 0 && tree.GetPresetOrigin(all, 0, 0, b, s, p) == 0)
                    tree.CopyPresetName(b, s, p, name, int(sizeof name));
                ++audioPasses;
            } while (!done || audioPasses == 0);
        });

    // Instances coming and going register and remove themselves while notices run.
    std::thread instances(
        [&]
        {
            ++started;
            do
            {
                ReadingListener listener(tree);
                tree.AddPresetTreeListener(&listener);
                std::this_thread::yield();
                tree.RemovePresetTreeListener(&listener);
            } while (!done);
        });

    editor.join();
    host1.join();
    host2.join();
    audio.join();
    instances.join();
    EXPECT_GT(audioPasses.load(), 0);
    EXPECT_GT(hostReads.load(), 0);
    EXPECT_EQ(tree.GetNbListeners(), 0);
    EXPECT_STREQ(tree.lectureNomFichier(0), "Bank0g149");
}

TEST_F(TreeThreads, TheAudioThreadNeverWaitsForAnEdit)
{
    PresetTree tree(&specific);
    std::atomic<bool> editing{false}, release{false};
    std::thread editor(
        [&]
        {
            PresetTree::WriteLock lock(tree);
            editing = true;
            while (!release)
                std::this_thread::yield();
        });
    while (!editing)
        std::this_thread::yield();
    bool got = true;
    std::thread audio([&] { got = static_cast<bool>(PresetTree::TryReadLock(tree)); });
    audio.join(); // returns while the edit still holds the tree
    EXPECT_FALSE(got);
    release = true;
    editor.join();
    PresetTree::TryReadLock after(tree);
    EXPECT_TRUE(static_cast<bool>(after));
}

TEST_F(TreeThreads, LocksNestOnOneThread)
{
    PresetTree tree(&specific);
    {
        PresetTree::WriteLock edit(tree);
        PresetTree::WriteLock nested(tree);
        PresetTree::ReadLock read(tree);
        PresetTree::TryReadLock tryRead(tree);
        EXPECT_TRUE(static_cast<bool>(tryRead));
        EXPECT_EQ(tree.GetNbrFichiers(), 1); // a query inside an edit
    }
    {
        PresetTree::ReadLock read(tree);
        PresetTree::ReadLock nested(tree);
        std::thread other([&] { EXPECT_TRUE(static_cast<bool>(PresetTree::TryReadLock(tree))); });
        other.join();
    }
    bool edited = false;
    std::thread writer(
        [&]
        {
            PresetTree::WriteLock lock(tree);
            edited = true;
        });
    writer.join();
    EXPECT_TRUE(edited) << "every hold was released";
}
} // namespace
