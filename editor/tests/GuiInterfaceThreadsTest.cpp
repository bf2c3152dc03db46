// GuiInterface under threads: the GUI thread builds and destroys receptors while an audio thread
// and a host thread push values and highlights. Run under -DQUORX_TSAN=ON (and ASan) as well.
#include "AParameterReceptor.h"
#include "GuiInterface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int kLoneId = 7;    // one receptor, registered for the whole run
constexpr int kChurnIds = 16; // ids 100.. whose receptors come and go
constexpr int kRounds = 3000;

// Stores what it is pushed, as a widget does, and nothing else; its memory is freed right after
// its removal, so a push that still reaches it is a use after free.
class Widget : public AParameterReceptor
{
  public:
    virtual ~Widget() { mAlive.store(false, std::memory_order_relaxed); }
    void setParameter(int, float value) override
    {
        EXPECT_TRUE(mAlive.load(std::memory_order_relaxed));
        mValue.store(value, std::memory_order_relaxed);
        mUpToDate.store(false, std::memory_order_relaxed);
        mPushes.fetch_add(1, std::memory_order_relaxed);
    }
    void setHighlight(float level) override
    {
        mHighlight.store(level, std::memory_order_relaxed);
        mUpToDate.store(false, std::memory_order_relaxed);
    }
    long pushes() const { return mPushes.load(std::memory_order_relaxed); }

  private:
    std::atomic<bool> mAlive{true};
    std::atomic<float> mValue{0.0f};
    std::atomic<float> mHighlight{0.0f};
    std::atomic<bool> mUpToDate{false};
    std::atomic<long> mPushes{0};
};

TEST(GuiInterfaceThreads, PushesFromOtherThreadsMeetRegistrationsOnTheGuiThread)
{
    GuiInterface gui;
    Widget lone;
    gui.addParameterListener(kLoneId, &lone);

    std::atomic<bool> stop{false};
    std::atomic<long> lonePushes{0};
    auto pusher = [&](bool highlight)
    {
        for (unsigned n = 0; !stop.load(std::memory_order_relaxed); ++n)
        {
            const int id = 100 + static_cast<int>(n % kChurnIds);
            if (highlight)
                gui.setHighlight(id, 0.5f);
            else
                gui.setParameter(id, static_cast<float>(n & 255) / 255.0f);
            gui.setParameter(kLoneId, 0.25f);
            lonePushes.fetch_add(1, std::memory_order_relaxed);
        }
    };
    std::thread audio(pusher, false);
    std::thread host(pusher, true);

    // The GUI thread: panels built and torn down, widgets deleted right after they unregister.
    for (int round = 0; round < kRounds; ++round)
    {
        std::vector<std::unique_ptr<Widget>> widgets;
        for (int i = 0; i < kChurnIds; ++i)
        {
            widgets.push_back(std::make_unique<Widget>());
            gui.addParameterListener(100 + i, widgets.back().get());
            if (i % 3 == 0)
                gui.addParameterListener(100 + i, widgets.back().get()); // twice under one id
        }
        for (int i = kChurnIds - 1; i >= 0; --i)
        {
            gui.removeParameterListener(100 + i, widgets[static_cast<std::size_t>(i)].get());
            if (i % 3 == 0)
                gui.removeParameterListener(100 + i, widgets[static_cast<std::size_t>(i)].get());
            widgets[static_cast<std::size_t>(i)].reset();
        }
    }
    stop.store(true, std::memory_order_relaxed);
    audio.join();
    host.join();

    // The receptor that stayed registered missed no push.
    EXPECT_EQ(lone.pushes(), lonePushes.load());
    EXPECT_EQ(gui.getListenerCount(kLoneId), 1u);
    for (int i = 0; i < kChurnIds; ++i)
        EXPECT_EQ(gui.getListenerCount(100 + i), 0u);
}
} // namespace
