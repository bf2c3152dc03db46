// The sound map on an Xvfb of the test's own: the rebuild behind its progress window, which
// shows the steps without a modal loop of its own and whose Cancel waits for the step in
// progress, however much longer than the window's cancel time-out it takes, instead of killing
// the worker; and the compass pad's dump on the system clipboard.
#include "CMorpherComponent.h"
#include "FakeSoundMapSupport.h"
#include "PresetMapBuilder.h"
#include "TestDataRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "XvfbSuite.h"

namespace fs = std::filesystem;
using soundmap_test::FakeSoundMapSupport;

namespace
{
std::string readBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class OnDisplay : public soundmap_test::XvfbSuite
{
  protected:
    void SetUp() override
    {
        XvfbSuite::SetUp();
        if (IsSkipped())
            return;
        folder = quorxtest::TestDataRoot::path() / "Preferences" / "Quorx2" / "save";
        fs::create_directories(folder);
        for (int k = 0; k < 8; ++k)
            support.addPreset("P" + juce::String(k), k,
                              FakeSoundMapSupport::recordWith({{0, k / 8.0f}, {3, k % 2 * 0.5f}}));
    }

    fs::path folder;
    FakeSoundMapSupport support;
};

} // namespace

TEST_F(OnDisplay, CompletesAndReportsItOnTheMessageThread)
{
    int calls = 0;
    bool completed = false;
    bool onMessageThread = false;
    auto builder = std::make_unique<PresetMapBuilder>(&support);
    EXPECT_EQ(builder->getAlertWindow()->getName(), "busy...");
    builder->launch(
        [&](bool done)
        {
            ++calls;
            completed = done;
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        });
    EXPECT_TRUE(builder->getAlertWindow()->isCurrentlyModal(false));
    ASSERT_TRUE(pumpUntil([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(completed);
    EXPECT_TRUE(onMessageThread);
    EXPECT_FALSE(builder->getAlertWindow()->isVisible());
    EXPECT_EQ(support.lockCount(), 0);
    EXPECT_EQ(support.loaded.size(), 8u);
}

TEST_F(OnDisplay, CancelWaitsForTheStepInsteadOfKillingTheWorker)
{
    const std::string oldCache = "1001001,0,1.000000e+01,2.000000e+01,0,0,Old,Bank\n";
    std::ofstream(folder / "presetCache.dat", std::ios::binary | std::ios::trunc) << oldCache;
    std::ofstream(folder / "mapBackground.png", std::ios::binary | std::ios::trunc) << "old picture";

    // Each preset takes 100 ms to load: step 0 lasts far longer than the window's time-out,
    // after which the window's own cancel would kill the worker in the middle of the analysis.
    std::atomic<bool> firstLoaded{false};
    support.onLoad = [&](int)
    {
        firstLoaded = true;
        juce::Thread::sleep(100);
    };
    int calls = 0;
    bool completed = true;
    auto builder = std::make_unique<PresetMapBuilder>(&support, 50);
    builder->launch(
        [&](bool done)
        {
            ++calls;
            completed = done;
        });
    ASSERT_TRUE(pumpUntil([&] { return firstLoaded.load(); }));
    builder->getAlertWindow()->triggerButtonClick("Cancel");
    ASSERT_TRUE(pumpUntil([&] { return calls > 0; }));

    EXPECT_TRUE(builder->wasCancelRequested());
    EXPECT_FALSE(completed);
    EXPECT_EQ(support.loaded.size(), 8u); // the analysis ran to its end
    EXPECT_EQ(support.lockCount(), 0);
    EXPECT_EQ(readBytes(folder / "presetCache.dat"), oldCache);
    EXPECT_EQ(readBytes(folder / "mapBackground.png"), "old picture");
    EXPECT_FALSE(builder->isThreadRunning());
    builder.reset();
}

TEST_F(OnDisplay, SnapshotDumpGoesToTheClipboard)
{
    CMorpherComponent pad(&support);
    CPresetCacheEntry north, south;
    north.x = 10;
    north.y = 10;
    south.x = 13;
    south.y = 14;
    pad.updatePreset(&north, 0);
    pad.updatePreset(&south, 2);
    pad.debugDumpSnapshots();
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "\n\n\nCouple, Dist. carte\nNorth-South, 5\n");
}
