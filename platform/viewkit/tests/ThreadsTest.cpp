// The GUI threads without a display: the plug-in's own message thread serves JUCE while no editor
// holds the host's GUI thread; a HostGuiScope makes the calling thread the message thread and runs
// what is pending when asked; the last stop waits for the last scope.
#include "viewkitthreads.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
constexpr int kWaitMs = 10000; // bound of a wait for the other thread, not a timing check

// Runs f on the message thread and waits for it; answers whether it ran on the calling thread.
bool ranHere(juce::WaitableEvent& done, std::atomic<bool>& onCaller)
{
    const auto caller = std::this_thread::get_id();
    juce::MessageManager::callAsync([&, caller] {
        onCaller = std::this_thread::get_id() == caller;
        done.signal();
    });
    return done.wait(kWaitMs);
}
} // namespace

TEST(GuiThreads, ThePluginMessageThreadServesJuceUntilAScopeTakesOver)
{
    ASSERT_FALSE(viewkit::isGuiRunning());
    viewkit::startGui();
    ASSERT_TRUE(viewkit::isGuiRunning());
    ASSERT_NE(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
    EXPECT_FALSE(juce::MessageManager::getInstance()->isThisTheMessageThread())
        << "the plug-in's own thread is the message thread";
    {
        juce::WaitableEvent done;
        std::atomic<bool> onCaller{true};
        ASSERT_TRUE(ranHere(done, onCaller)) << "nobody pumps here: the message thread runs it";
        EXPECT_FALSE(onCaller);
    }
    {
        viewkit::HostGuiScope scope;
        EXPECT_TRUE(scope.isActive());
        EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
        std::atomic<int> ran{0};
        juce::MessageManager::callAsync([&] { ++ran; });
        EXPECT_EQ(ran.load(), 0) << "waits for the host's idle";
        scope.processPendingEvents();
        EXPECT_EQ(ran.load(), 1);
        {
            viewkit::HostGuiScope nested;
            EXPECT_TRUE(nested.isActive());
        }
        EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread()) << "still held by the outer";
    }
    EXPECT_FALSE(juce::MessageManager::getInstance()->isThisTheMessageThread()) << "given back";
    {
        juce::WaitableEvent done;
        std::atomic<bool> onCaller{true};
        ASSERT_TRUE(ranHere(done, onCaller)) << "the message thread runs again";
        EXPECT_FALSE(onCaller);
    }
    viewkit::stopGui();
    EXPECT_FALSE(viewkit::isGuiRunning());
    EXPECT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
}

TEST(GuiThreads, StartsAreCountedAndTheLastStopWaitsForTheLastScope)
{
    viewkit::startGui();
    viewkit::startGui();
    viewkit::stopGui();
    EXPECT_TRUE(viewkit::isGuiRunning()) << "one start left";
    {
        viewkit::HostGuiScope scope; // a frame that outlives its instance
        viewkit::stopGui();
        EXPECT_NE(juce::MessageManager::getInstanceWithoutCreating(), nullptr) << "still in use";
        EXPECT_TRUE(scope.isActive());
    }
    EXPECT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr) << "shut down with the scope";
    EXPECT_FALSE(viewkit::isGuiRunning());
    viewkit::HostGuiScope idle;
    EXPECT_FALSE(idle.isActive()) << "no GUI: a scope does nothing";
    viewkit::processPendingEvents();
}

TEST(GuiThreads, AScopeOnThePluginMessageThreadStaysInactive)
{
    viewkit::startGui();
    juce::WaitableEvent done;
    std::atomic<bool> active{true};
    juce::MessageManager::callAsync([&] {
        viewkit::HostGuiScope scope; // would otherwise stop the thread it runs on
        active = scope.isActive();
        viewkit::processPendingEvents();
        done.signal();
    });
    ASSERT_TRUE(done.wait(kWaitMs));
    EXPECT_FALSE(active);
    viewkit::stopGui();
}
