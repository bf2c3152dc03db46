// The picture cache used at once by threads that build instances and open editors.
#include "BitmapManager.h"
#include "ResourceFolder.h"
#include "cbitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
constexpr int kThreads = 4;
constexpr int kRounds = 200;
constexpr int kIds = 5;

TEST(BitmapManagerThreads, OneBitmapPerIdWhateverTheThread)
{
    widgettest::ResourceFolder resources;
    for (int id = 1; id <= kIds; ++id)
        resources.write(id, 8, 8, juce::Colours::red, juce::Colours::blue);
    BitmapManager::forgetAll();
    BitmapManager::regist(); // holds the cache for the whole run

    // Each thread writes only its own row, so the table needs no lock; the rows are compared with
    // each other once the threads are joined.
    std::array<std::array<CBitmap*, kIds>, kThreads> seen{};
    std::atomic<bool> mismatch{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < kRounds; ++round)
                {
                    BitmapManager::regist();
                    // The start is shifted by t, so in round 0 the threads ask for ids 1, 2, 3 and
                    // 4, and 200 rounds bring each id 40 times per thread.
                    const int id = 1 + (round + t) % kIds;
                    // With an odd number of ids, an id returns five rounds later with the other
                    // parity, so both getters must give the same pointer: thread 0 asks for id 1
                    // in round 0 and again, transparent, in round 5.
                    CBitmap* b =
                        (round & 1) ? BitmapManager::getTransparentBitmap(id) : BitmapManager::getBitmap(id);
                    CBitmap*& first = seen[static_cast<std::size_t>(t)][static_cast<std::size_t>(id - 1)];
                    if (first == nullptr)
                        first = b;
                    else if (first != b)
                        mismatch = true;
                    if (b->getWidth() != 8)
                        mismatch = true;
                    BitmapManager::unregist();
                }
            });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_FALSE(mismatch.load());
    for (int id = 0; id < kIds; ++id)
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[static_cast<std::size_t>(t)][static_cast<std::size_t>(id)],
                      seen[0][static_cast<std::size_t>(id)]);
    // Every thread paired its calls, so the one registration left is the one made before the
    // threads started.
    EXPECT_EQ(BitmapManager::getEditorCount(), 1);
    EXPECT_EQ(BitmapManager::getCachedCount(), kIds);
    BitmapManager::unregist();
    EXPECT_EQ(BitmapManager::getCachedCount(), 0);
}
} // namespace
