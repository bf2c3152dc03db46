// QuorGuiInterface under threads: an audio thread and a host thread push values and highlights while
// the GUI thread toggles the voice-edit flags, swaps the line and preset listeners (deleting the old
// ones), and closes and opens bridges with their style tables. Run under -DQUORX_TSAN=ON as well.
#include "AParameterReceptor.h"
#include "QuorGuiInterface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int kRounds = 20000;
constexpr int kPushed[] = {191, 5, 129, 1056, 500, 2003, 2093, 24, 1318};
constexpr int kReceptorIds[] = {5, 24, 500, 1010, 1012, 2003, 2093};

class Widget : public AParameterReceptor
{
  public:
    virtual ~Widget() = default;
    void setParameter(int, float value) override
    {
        mValue.store(value, std::memory_order_relaxed);
        mPushes.fetch_add(1, std::memory_order_relaxed);
    }
    void setHighlight(float level) override { mHighlight.store(level, std::memory_order_relaxed); }
    long pushes() const { return mPushes.load(std::memory_order_relaxed); }

  private:
    std::atomic<float> mValue{0.0f};
    std::atomic<float> mHighlight{0.0f};
    std::atomic<long> mPushes{0};
};

// Deleted right after it is replaced: a notice that still reaches it is a use after free, and one
// that arrives after its replacement returned fails the check.
class Notices : public QuorLineChangeListener, public QuorPresetModifListener
{
  public:
    virtual ~Notices() = default;
    void lineChanged(int line) override
    {
        EXPECT_FALSE(mRetired.load(std::memory_order_relaxed));
        EXPECT_TRUE(line == 0 || line == 1);
        mLines.fetch_add(1, std::memory_order_relaxed);
    }
    void presetModified() override
    {
        EXPECT_FALSE(mRetired.load(std::memory_order_relaxed));
        mModified.fetch_add(1, std::memory_order_relaxed);
    }
    void presetClean() override {}
    void retire() { mRetired.store(true, std::memory_order_relaxed); }

  private:
    std::atomic<bool> mRetired{false};
    std::atomic<long> mLines{0};
    std::atomic<long> mModified{0};
};

// What an editor does around its bridge: pushes go through a published pointer, and closing
// unpublishes it and waits for pushes in flight before the bridge goes.
class Gate
{
  public:
    void publish(QuorGuiInterface* gui) { mTarget.store(gui, std::memory_order_seq_cst); }
    void retire()
    {
        mTarget.store(nullptr, std::memory_order_seq_cst);
        for (int pass = 0; pass < 2; ++pass)
        {
            const unsigned old = mPhase.fetch_xor(1u, std::memory_order_seq_cst) & 1u;
            while (mPushers[old].load(std::memory_order_seq_cst) != 0)
                std::this_thread::yield();
        }
    }
    template <class Push> void push(Push&& push)
    {
        const unsigned phase = mPhase.load(std::memory_order_seq_cst) & 1u;
        mPushers[phase].fetch_add(1, std::memory_order_seq_cst);
        if (QuorGuiInterface* gui = mTarget.load(std::memory_order_seq_cst))
            push(*gui);
        mPushers[phase].fetch_sub(1, std::memory_order_release);
    }

  private:
    std::atomic<QuorGuiInterface*> mTarget{nullptr};
    std::atomic<unsigned> mPhase{0};
    std::atomic<int> mPushers[2] = {};
};

struct OpenBridge
{
    OpenBridge()
    {
        for (int id : kReceptorIds)
        {
            widgets.push_back(std::make_unique<Widget>());
            gui.addParameterListener(id, widgets.back().get());
        }
        // A panel asks for its looks while it is built.
        QuorGuiInterface::getKnobStyle(3);
        QuorGuiInterface::getChoiceStyle(1);
    }
    ~OpenBridge()
    {
        gui.setLineListener(nullptr);
        gui.setPresetModifListener(nullptr);
        for (std::size_t i = 0; i < widgets.size(); ++i)
            gui.removeParameterListener(kReceptorIds[i], widgets[i].get());
    }
    QuorGuiInterface gui;
    std::vector<std::unique_ptr<Widget>> widgets;
};

TEST(QuorGuiInterfaceThreads, PushesMeetFlagTogglesListenerSwapsAndBridgesComingAndGoing)
{
    ASSERT_EQ(QuorGuiInterface::getRegisterCount(), 0);
    Gate gate;
    auto open = std::make_unique<OpenBridge>();
    auto notices = std::make_unique<Notices>();
    open->gui.setLineListener(notices.get());
    open->gui.setPresetModifListener(notices.get());
    gate.publish(&open->gui);

    std::atomic<bool> stop{false};
    std::atomic<long> pushes{0};
    auto pusher = [&](bool highlights)
    {
        for (unsigned n = 0; !stop.load(std::memory_order_relaxed); ++n)
        {
            const int id = kPushed[n % (sizeof kPushed / sizeof kPushed[0])];
            gate.push(
                [&](QuorGuiInterface& gui)
                {
                    if (highlights)
                        gui.setHighlight(id, 0.5f);
                    else
                        gui.setParameter(id, static_cast<float>(n % 100) / 100.0f);
                });
            pushes.fetch_add(1, std::memory_order_relaxed);
        }
    };
    std::thread audio(pusher, false);
    std::thread host(pusher, true);

    for (int round = 0; round < kRounds; ++round)
    {
        QuorGuiInterface& gui = open->gui;
        gui.setVoiceEdit(round % 8, (round / 8) % 2 == 0);
        gui.setVoiceEdit((round + 3) % 8, true);

        // Another instance's editor opens and closes meanwhile.
        {
            QuorGuiInterface other;
            QuorGuiInterface::getSwitchStyle(round % QuorGuiInterface::kNbSwitchStyles);
            other.setVoiceEdit(round % 8, true);
        }

        if (round % 3 == 0)
        {
            auto fresh = std::make_unique<Notices>();
            gui.setLineListener(fresh.get());
            gui.setPresetModifListener(fresh.get());
            notices->retire();
            notices = std::move(fresh);
        }

        if (round % 200 == 199)
        {
            // Close and reopen: the last bridge goes, and with it the tables.
            gate.retire();
            open.reset();
            EXPECT_EQ(QuorGuiInterface::getRegisterCount(), 0);
            EXPECT_EQ(QuorGuiInterface::getBuiltStyleTables(), 0);
            open = std::make_unique<OpenBridge>();
            open->gui.setLineListener(notices.get());
            open->gui.setPresetModifListener(notices.get());
            gate.publish(&open->gui);
        }
    }

    // Both pushers have run through the churn at least once before they stop.
    const long seen = pushes.load(std::memory_order_relaxed);
    while (pushes.load(std::memory_order_relaxed) < seen + 2)
        std::this_thread::yield();
    stop.store(true, std::memory_order_relaxed);
    audio.join();
    host.join();

    gate.retire();
    open.reset();
    EXPECT_EQ(QuorGuiInterface::getRegisterCount(), 0);
    EXPECT_EQ(QuorGuiInterface::getBuiltStyleTables(), 0);
}
} // namespace
