// The parameter controls' receptors on another thread: pushed values and highlights only store
// numbers and mark, while the GUI thread drags and paints the same controls through the frame.
#include "AKnob.h"
#include "ASlider.h"
#include "ASwitch.h"
#include "ControlTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace controltest;

TEST(ControlThreads, PushesWhileTheGuiThreadDragsAndPaints)
{
    Editor editor;
    ASliderStyle sliderStyle(nullptr, nullptr, 20, 51, 20, 15, 0, 0, 36, 0, nullptr);
    AKnobStyle knobStyle(nullptr, 26, 26, 64, true, nullptr);
    ASwitchStyle switchStyle(nullptr, 17, 37, 3, true, nullptr);
    auto* slider = editor.add(new ASlider(&sliderStyle, &editor.bridge, 1, true), 100, 100);
    auto* knob = editor.add(new AKnob(&knobStyle, &editor.bridge, 2, 3, true), 200, 100);
    editor.add(new ASwitch(&switchStyle, &editor.bridge, 4, true), 300, 100);

    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            for (unsigned n = 0; !stop.load(std::memory_order_relaxed); ++n)
            {
                // 101 and 4 share no factor, so in time each of the four ids gets values across 0
                // to 1 in hundredths. Id 3 is the knob's second parameter.
                const float v = static_cast<float>(n % 101) / 100.0f;
                editor.gui.setParameter(1 + static_cast<int>(n % 4), v);
                // Id and level both follow the parity of n: the slider (id 1) gets -1, 1 and 3,
                // the knob (id 2) gets 0, 2 and 4.
                if (n % 5 == 0)
                    editor.gui.setHighlight(1 + static_cast<int>(n % 2), static_cast<float>(n % 6) - 1.0f);
            }
        });
    for (int round = 0; round < 200; ++round)
    {
        editor.down(110, 120);
        editor.drag(110, 120 - round % 40);
        editor.up(110, 80);
        editor.down(213, 113);
        editor.drag(213, 100);
        editor.up(213, 100);
        editor.draw();
    }
    stop.store(true);
    // Joined before the last two pushes, so that no late push from the thread can overwrite them.
    audio.join();
    editor.gui.setParameter(1, 0.5f);
    editor.gui.setParameter(2, 1.0f);
    // Half of the 36 px travel is 18; 1.0 times 64 frames is cut to the last frame, 63.
    EXPECT_EQ(slider->getPosition(), 18);
    EXPECT_EQ(knob->getFrame(), 63);
}
