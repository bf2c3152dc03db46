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

#include "X11TestSupport.h"

namespace fs = std::filesystem;
using soundmap_test::FakeSoundMapSupport;

namespace
{
// JUCE uses these atoms unchecked; a server without a window manager has none yet. The
// connection stays open: when its last client leaves, the server resets and forgets them.
Display* internWindowManagerAtoms(const std::string& displayName)
{
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr)
        return nullptr;
    const char* names[] = {"WM_PROTOCOLS",
                           "WM_TAKE_FOCUS",
                           "WM_DELETE_WINDOW",
                           "_NET_WM_PING",
                           "WM_CHANGE_STATE",
                           "WM_STATE",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_HIDDEN",
                           "_NET_WM_WINDOW_TYPE_NORMAL",
                           "_MOTIF_WM_HINTS",
                           "_NET_WM_WINDOW_TYPE_COMBO",
                           "_NET_WM_ALLOWED_ACTIONS",
                           "_NET_FRAME_EXTENTS",
                           "_NET_WM_STATE_FULLSCREEN",
                           "KWM_WIN_DECORATION",
                           "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
                           "_WIN_HINTS",
                           "_NET_WORKAREA"};
    constexpr int count = (int)(sizeof(names) / sizeof(names[0]));
    Atom atoms[count];
    XInternAtoms(display, const_cast<char**>(names), count, 0, atoms);
    XSync(display, 0);
    return display;
}

std::string readBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class OnDisplay : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        server = new viewkit_test::Xvfb();
        if (!server->running())
            return;
        ::setenv("DISPLAY", server->display().c_str(), 1);
        atomHolder = internWindowManagerAtoms(server->display());
        juce = new juce::ScopedJuceInitialiser_GUI();
    }
    static void TearDownTestSuite()
    {
        delete juce;
        juce = nullptr;
        if (atomHolder != nullptr)
            XCloseDisplay(atomHolder);
        atomHolder = nullptr;
        delete server;
        server = nullptr;
        ::unsetenv("DISPLAY");
    }
    void SetUp() override
    {
        if (!server->running())
            GTEST_SKIP() << "Xvfb is not available";
        folder = quorxtest::TestDataRoot::path() / "Preferences" / "Quorx2" / "save";
        fs::create_directories(folder);
        for (int k = 0; k < 8; ++k)
            support.addPreset("P" + juce::String(k), k,
                              FakeSoundMapSupport::recordWith({{0, k / 8.0f}, {3, k % 2 * 0.5f}}));
    }

    // Runs the message loop until done() or about 60 s.
    static bool pumpUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 3000 && !done(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        return done();
    }

    static viewkit_test::Xvfb* server;
    static juce::ScopedJuceInitialiser_GUI* juce;
    static Display* atomHolder;
    fs::path folder;
    FakeSoundMapSupport support;
};

viewkit_test::Xvfb* OnDisplay::server = nullptr;
juce::ScopedJuceInitialiser_GUI* OnDisplay::juce = nullptr;
Display* OnDisplay::atomHolder = nullptr;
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
