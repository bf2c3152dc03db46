// The receptors of the choice, the range field and the ribbon, and the picture keyboard's note
// display, fed from an "audio" thread while the GUI thread paints them and plays with the mouse;
// a ThreadSanitizer pass selects this by its label.
#include "AChoice.h"
#include "AQRKeyboard.h"
#include "ARangeChoice.h"
#include "ARuban.h"
#include "WidgetTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace widgettest;

namespace
{
TEST(PlayThreads, PushesAndNotesFromAnotherThreadOnlyStoreAndMark)
{
    TestClock clock;
    TestEditor e;
    AChoiceStyle style(4, kNormalFont, 10, 0, kWhiteCColor, kGreyCColor, nullptr);
    auto* choice = e.add(new AChoice(&style, &e.bridge, 2096), 10, 10, 60, 16);
    e.instrument.values[2050] = 40.0f;
    e.instrument.values[2051] = 90.0f;
    auto* range = e.add(new ARangeChoice(&e.bridge, 2050, 2051), 100, 10, 60, 16);
    auto* ribbon = e.add(new ARuban(&e.bridge, &e.gui, 2100), 200, 10, 226, 14);
    auto* keyboard = e.add(new AQRKeyboard(&e.bridge), 10, 100, 720, 127);

    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            for (unsigned n = 0; !stop.load(std::memory_order_relaxed); ++n)
            {
                e.gui.setParameter(2096, static_cast<float>(n % 5));
                e.gui.setParameter(2050 + static_cast<int>(n % 2), static_cast<float>(20 + n % 110));
                e.gui.setParameter(2100, static_cast<float>(n % 10) / 9.0f);
                keyboard->setNote(n % 80 == 0 ? -1 : 36 + static_cast<int>(n % 61), n % 3 != 0);
            }
        });
    for (int round = 0; round < 200; ++round)
    {
        e.draw();
        e.idle();
        (void)choice->getValue();
        (void)range->getMinText();
        (void)ribbon->getPosition();
    }
    stop = true;
    audio.join();
    e.draw();
    EXPECT_TRUE(e.panel->isUpToDate());
}
} // namespace
