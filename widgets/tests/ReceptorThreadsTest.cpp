// The threading rule of the widgets end to end: an audio thread pushes values through the GUI
// bridge into widgets that only store and mark, while the GUI thread builds and tears down panels
// and paints them into an offscreen picture.
#include "AParameterReceptor.h"
#include "GuiInterface.h"
#include "TestWidgets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace widgettest;

namespace
{
constexpr int kIds = 8;
constexpr int kRounds = 300;

// Shows a parameter as a grey level: the push stores the value and marks the widget; the paint,
// on the GUI thread, reads it.
class Level : public AComponent, public AParameterReceptor
{
  public:
    Level(GuiInterface& gui, int id) : gui(gui), id(id) { gui.addParameterListener(id, this); }
    ~Level() override { gui.removeParameterListener(id, this); }

    void setParameter(int, float v) override
    {
        value.store(v, std::memory_order_relaxed);
        repaint();
    }
    void setHighlight(float) override { repaint(); }

    using AComponent::paint;
    void paint(CDrawContext* context, int atX, int atY) override
    {
        const auto grey = static_cast<unsigned char>(value.load(std::memory_order_relaxed) * 255.0f);
        context->setFillColor(CColor{grey, grey, grey, 255});
        context->fillRect(CRect(atX, atY, atX + width, atY + height));
    }

  private:
    GuiInterface& gui;
    int id;
    std::atomic<float> value{0.0f};
};

TEST(ReceptorThreads, PushesOnlyStoreAndMarkWhileTheGuiThreadPaints)
{
    GuiInterface gui;
    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            for (unsigned n = 0; !stop.load(std::memory_order_relaxed); ++n)
            {
                gui.setParameter(static_cast<int>(n % kIds), static_cast<float>(n % 100) / 100.0f);
                if (n % 7 == 0)
                    gui.setHighlight(static_cast<int>(n % kIds), 1.0f);
            }
        });

    COffscreenContext offscreen(nullptr, 400, 100, kBlackCColor);
    for (int round = 0; round < kRounds; ++round)
    {
        ColourPanel panel(CColor{0, 0, 40, 255});
        panel.setBounds(0, 0, 400, 100);
        for (int i = 0; i < kIds; ++i)
        {
            auto* level = new Level(gui, i);
            level->setBounds(i * 50, 10, 40, 80);
            panel.addComponent(level);
        }
        for (int pass = 0; pass < 3; ++pass)
        {
            panel.idle();
            CRect painted(-1, -1, -1, -1);
            panel.update(&offscreen, 0, 0, painted);
        }
        // The panel's destructor deletes the widgets, which leave the bridge first.
    }
    stop.store(true, std::memory_order_relaxed);
    audio.join();
    for (int i = 0; i < kIds; ++i)
        EXPECT_EQ(gui.getListenerCount(i), 0u);
}
} // namespace
