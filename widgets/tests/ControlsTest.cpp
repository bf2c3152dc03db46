// The parameter controls through the frame: slider, switch, kick button and knob gestures, learn
// clicks, the pop-up's texts, placement and timing, highlight levels and the multi look.
#include "AChoice.h"
#include "AControlPopup.h"
#include "AKnob.h"
#include "ASlider.h"
#include "ASwitch.h"
#include "ControlHelpers.h"
#include "ControlTestSupport.h"
#include "TestWidgets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace controltest;
using Calls = std::vector<std::string>;

namespace
{
// Slider style 0 of the editor's table, without pictures.
ASliderStyle sliderStyle(int steps = 0)
{
    // The slider is 20 x 51 with a handle 15 high, which leaves 36 px of travel: position 36 is
    // value 0 and position 0 is value 1. With 0 steps it is continuous.
    return ASliderStyle(nullptr, nullptr, 20, 51, 20, 15, 0, 0, 36, steps, nullptr);
}

// In milliseconds. It moves only when a test assigns it, so the time between two idle calls is
// exactly what the test says.
int64_t fakeNow = 1000;
int64_t fakeClock()
{
    return fakeNow;
}

struct FakeClock
{
    // The clock setting outlives a single control, so the destructor sets it to null on each way
    // out of a test, also when a failed ASSERT returns early.
    FakeClock() { controls::setClock(fakeClock); }
    ~FakeClock() { controls::setClock(nullptr); }
};

float round4(float v)
{
    // Dividing two whole numbers in float gives the float nearest to the decimal, the same one as
    // a literal like 0.5003f, so rounded results can be compared with EXPECT_EQ.
    return std::round(v * 10000.0f) / 10000.0f;
}

constexpr int kSx = 100; // where the tests put their control
constexpr int kSy = 100;
} // namespace

// --- Slider -------------------------------------------------------------------------------------

TEST(Slider, DragGestureValuesAndHostCalls)
{
    struct Case
    {
        const char* what;
        int id;
        long buttons;
        int dy; // pointer movement; up is negative
        float expected;
        Calls host;
    };
    // The plain drag spans 128 px for the full range: 64 px up adds 0.5 to the starting 0.25.
    // Shift or the right button spans 2000 px, so the same 64 px add 0.032. 300 px would add or
    // take away 2.34 and is clamped. Ids 548 and 2100 lie on either side of what the recording
    // instrument passes on to its host list; the value itself is stored for both.
    const Case cases[] = {
        {"64 px up", 12, kLButton, -64, 0.75f, {"BeginEdit 12", "Automate 12", "EndEdit 12"}},
        {"64 px up with Shift",
         12,
         kLButton | kShift,
         -64,
         0.282f,
         {"BeginEdit 12", "Automate 12", "EndEdit 12"}},
        {"64 px up, right button", 12, kRButton, -64, 0.282f, {"BeginEdit 12", "Automate 12", "EndEdit 12"}},
        {"far up stops at 1", 12, kLButton, -300, 1.0f, {"BeginEdit 12", "Automate 12", "EndEdit 12"}},
        {"far down stops at 0", 12, kLButton, 300, 0.0f, {"BeginEdit 12", "Automate 12", "EndEdit 12"}},
        {"an id the host never hears of", 2100, kLButton, -64, 0.75f, {}},
        {"the last id the host hears of",
         548,
         kLButton,
         -64,
         0.75f,
         {"BeginEdit 548", "Automate 548", "EndEdit 548"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Editor editor;
        ASliderStyle style = sliderStyle();
        // Stored before the slider is created, because the slider takes its starting value from
        // the instrument without waiting for a push.
        editor.instrument.values[c.id] = 0.25f;
        // The panel owns the control from here on and deletes it in its destructor; the test keeps
        // the pointer only to ask questions.
        auto* slider = editor.add(new ASlider(&style, &editor.bridge, c.id, true), kSx, kSy);
        // The handle stands at 27 for 0.25, so this press lands above it. The value must not jump
        // to the pointer: a drag counts from the value at the press, and the press alone sends no
        // Automate.
        editor.down(kSx + 10, kSy + 20, c.buttons);
        editor.drag(kSx + 10, kSy + 20 + c.dy, c.buttons);
        editor.up(kSx + 10, kSy + 20 + c.dy);
        EXPECT_NEAR(editor.instrument.values[c.id], c.expected, 1e-6f);
        // Compares the whole list, so a second Automate at the release, which comes at the same
        // point as the drag, would fail too.
        EXPECT_EQ(editor.instrument.host, c.host);
        EXPECT_FALSE(slider->isPressed());
        EXPECT_EQ(slider->getPosition(), slider->value2CursorPos(c.expected));
    }
}

TEST(Slider, PositionOfValues)
{
    struct Case
    {
        int steps;
        float value;
        int position;
    };
    // Without steps the position is 36 times (1 - value), with the value clamped to 0..1. With n
    // steps the step is value times n, rounded down and at most n - 1, and the n positions share
    // the 36 px evenly. For 4 steps 0.3 gives 1.2, so step 1 at 36 - 12 = 24; for 6 steps 0.5
    // gives step 3 at 36 - 21.6 = 14.4, cut to 14.
    const Case cases[] = {
        {0, 1.0f, 0},
        {0, 0.5f, 18},
        {0, 0.25f, 27},
        {0, 0.0f, 36},
        {0, 1.5f, 0},
        {0, -0.5f, 36},
        // Each step on its own pixel: a third of 36 computed in floats falls just short of 24.
        {4, 0.3f, 24},
        {4, 0.0f, 36},
        {4, 0.5f, 12},
        {4, 0.99f, 0},
        {4, 1.0f, 0},
        {3, 0.4f, 18},
        {6, 0.5f, 14},
        {5, 0.5f, 18},
        // One step: no division by zero, the handle rests at the bottom.
        {1, 0.0f, 36},
        {1, 0.7f, 36},
        {1, 1.0f, 36},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.steps) + " steps, value " + std::to_string(c.value));
        ASliderStyle style = sliderStyle(c.steps);
        // No instrument is needed here: the position follows from the style and the value passed
        // in.
        ASlider slider(&style, nullptr, 0, false);
        EXPECT_EQ(slider.value2CursorPos(c.value), c.position);
    }
}

TEST(Slider, StepsAtTheirOwnHeightAndAPushMovesTheHandle)
{
    Editor editor;
    ASliderStyle style = sliderStyle(4);
    editor.instrument.values[12] = 0.3f;
    auto* slider = editor.add(new ASlider(&style, &editor.bridge, 12, true), kSx, kSy);
    EXPECT_EQ(slider->getPosition(), 24);
    // A stepped slider drags over its own height, 51 px, and not over the 128 px of a continuous
    // one.
    EXPECT_EQ(slider->getCurrentSpan(), 51.0f);
    // Draws until nothing is marked for repainting, so that the checks of isUpToDate below see the
    // effect of the next push alone.
    editor.settle();
    editor.gui.setParameter(12, 1.0f);
    EXPECT_EQ(slider->getPosition(), 0);
    EXPECT_FALSE(slider->isUpToDate());
    editor.settle();
    // 0.99 times 4 is 3.96, step 3, and 1.0 is held to step 3 as well, so the handle stays at 0.
    editor.gui.setParameter(12, 0.99f); // the same step: nothing to repaint
    EXPECT_TRUE(slider->isUpToDate());
}

TEST(Slider, ClickStepsWrapAndNeverDivideByZero)
{
    struct Case
    {
        int steps;
        float start;
        int clickY; // in the slider
        float expected;
    };
    // One click moves the value by 1 / steps. From 0.75 with 2 steps that gives 1.25, which wraps
    // to 0, although the click at 40 is below the handle. From 0.1 with 4 steps it gives -0.15,
    // which wraps to 1. The side is judged from the handle's top edge: at 0.1 the handle covers 36
    // to 50, so a click at 45 is on it and still counts as below.
    const Case cases[] = {
        {2, 0.75f, 40, 0.0f}, // fewer than 3 steps: always up, wrapping from the top
        {4, 0.3f, 5, 0.55f},  // above the handle (at 24): one step up
        {4, 0.3f, 45, 0.05f}, // below it: one step down
        {4, 0.1f, 45, 1.0f},  // below zero wraps to the top
        {0, 0.3f, 5, 0.3f},   // continuous: nothing to step by
        {-2, 0.3f, 5, 0.3f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.steps) + " steps from " + std::to_string(c.start));
        Editor editor;
        ASliderStyle style = sliderStyle(c.steps);
        // Set before the slider is pressed: with it a press changes the value by itself, without a
        // drag.
        style.clickSteps = true;
        editor.instrument.values[12] = c.start;
        editor.add(new ASlider(&style, &editor.bridge, 12, true), kSx, kSy);
        editor.down(kSx + 10, kSy + c.clickY);
        editor.up(kSx + 10, kSy + c.clickY);
        EXPECT_NEAR(editor.instrument.values[12], c.expected, 1e-6f);
        EXPECT_TRUE(std::isfinite(editor.instrument.values[12]));
        // Only the ends of the list are checked, since the rows differ in whether the click
        // changes the value; the edit must be opened and closed in each of them.
        EXPECT_EQ(editor.instrument.host.front(), "BeginEdit 12");
        EXPECT_EQ(editor.instrument.host.back(), "EndEdit 12");
    }
}

TEST(Slider, DisabledDeclinesAndADragWithoutPressIsIgnored)
{
    Editor editor;
    ASliderStyle style = sliderStyle();
    editor.instrument.values[12] = 0.25f;
    auto* slider = editor.add(new ASlider(&style, &editor.bridge, 12, true), kSx, kSy);
    // Called on the slider directly, in its own coordinates, to send a drag that no press came
    // before. The slider reports it as handled but must not change the value, as it has no
    // starting point to count from.
    EXPECT_TRUE(slider->mouseDragged(10, 0));
    EXPECT_EQ(editor.instrument.values[12], 0.25f);
    slider->setEnabled(false);
    // False tells the caller that the disabled slider did not take the event.
    EXPECT_FALSE(slider->mousePressed(10, 20, kLButton));
    EXPECT_FALSE(slider->mouseDragged(10, 0));
    // Covers both halves of the test: neither the stray drag nor the refused press may reach the
    // host.
    EXPECT_TRUE(editor.instrument.host.empty());
}

// --- Learn clicks -------------------------------------------------------------------------------

TEST(LearnClick, TakesThePressAndEndsNothingItDidNotBegin)
{
    struct Case
    {
        const char* what;
        bool assignable;
        bool learning;
        Calls learn;
        Calls host;
    };
    // A learn click needs both flags. It opens the window first and then starts learning, and it
    // begins no edit, so the release must send no EndEdit: a host would get an end without a
    // beginning. In the other two rows the press is an ordinary edit.
    const Case cases[] = {
        {"learning, assignable", true, true, {"open 12", "learn 12"}, {}},
        {"learning, not assignable", false, true, {}, {"BeginEdit 12", "EndEdit 12"}},
        {"not learning", true, false, {}, {"BeginEdit 12", "EndEdit 12"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        {
            SCOPED_TRACE("slider");
            Editor editor;
            editor.bridge.learning = c.learning;
            ASliderStyle style = sliderStyle(4);
            style.clickSteps = true;
            editor.instrument.values[12] = 0.3f;
            editor.add(new ASlider(&style, &editor.bridge, 12, c.assignable), kSx, kSy);
            // With 4 steps the handle for 0.3 is at 24, so a click at 45 steps down once; that is
            // the one Automate added to the expected list below.
            editor.down(kSx + 10, kSy + 45);
            editor.up(kSx + 10, kSy + 45);
            EXPECT_EQ(editor.bridge.learn, c.learn);
            Calls host = c.host;
            // An empty list means that learning took the click, so there is no step to report and
            // no second place to insert at.
            if (!host.empty())
                host.insert(host.begin() + 1, "Automate 12"); // the click's step
            EXPECT_EQ(editor.instrument.host, host);
        }
        {
            SCOPED_TRACE("knob");
            Editor editor;
            editor.bridge.learning = c.learning;
            AKnobStyle style(nullptr, 26, 26, 64, true, nullptr);
            editor.instrument.values[12] = 0.3f;
            editor.add(new AKnob(&style, &editor.bridge, 12, -1, c.assignable), kSx, kSy);
            // The bridge's default knob mode is 2, linear, where a press alone changes nothing.
            // The expected list therefore has no Automate, as it would have with a round knob,
            // which jumps to the pointer.
            editor.down(kSx + 13, kSy + 2);
            editor.up(kSx + 13, kSy + 2);
            EXPECT_EQ(editor.bridge.learn, c.learn);
            EXPECT_EQ(editor.instrument.host, c.host);
            // A learn click must leave the value exactly as it was, hence the comparison without
            // tolerance.
            if (!c.learn.empty())
            {
                EXPECT_EQ(editor.instrument.values[12], 0.3f);
            }
        }
        {
            SCOPED_TRACE("switch");
            Editor editor;
            editor.bridge.learning = c.learning;
            ASwitchStyle style(nullptr, 17, 37, 3, true, nullptr);
            editor.instrument.values[12] = 0.1f;
            editor.add(new ASwitch(&style, &editor.bridge, 12, c.assignable), kSx, kSy);
            editor.down(kSx + 5, kSy + 5);
            editor.up(kSx + 5, kSy + 5);
            EXPECT_EQ(editor.bridge.learn, c.learn);
            // The host list is not compared, because a switch sends Automate without BeginEdit and
            // EndEdit and does not fit the table. 0.1 is position 0 of 3; a normal click goes to
            // position 1, whose middle is 1.5 / 3 = 0.5.
            EXPECT_EQ(editor.instrument.values[12], c.learn.empty() ? 0.5f : 0.1f);
        }
    }
}

TEST(LearnClick, KickButtonAlwaysChecksAndKnobLearnsItsSecondIdUnderShift)
{
    Editor editor;
    editor.bridge.learning = true;
    ASwitchStyle kickStyle(nullptr, 18, 18, 2, true, nullptr);
    editor.instrument.values[30] = 0.0f;
    // Unlike the other controls, the kick button has no assignable argument: learning mode alone
    // decides.
    auto* kick = editor.add(new AKickButton(&kickStyle, &editor.bridge, 30), 300, 100);
    kick->setEnabled(false); // checked before anything, also when disabled
    editor.down(305, 105);
    editor.up(305, 105);
    EXPECT_EQ(editor.bridge.learn, (Calls{"open 30", "learn 30"}));
    // A normal press would have written 1 and the release 0; the host checks of the knob cases
    // below do not cover this button.
    EXPECT_EQ(editor.instrument.values[30], 0.0f);

    struct Case
    {
        bool midi;
        long buttons;
        int expectedId;
    };
    // Shift picks the second id, 41, only when the instrument answers that the first, 40, is
    // already a MIDI parameter. Otherwise the first is learned, with or without Shift.
    const Case cases[] = {
        {true, kLButton | kShift, 41}, {true, kLButton, 40}, {false, kLButton | kShift, 40}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.midi) + " " + std::to_string(c.buttons));
        Editor knobEditor;
        knobEditor.bridge.learning = true;
        if (c.midi)
            knobEditor.instrument.midi[40] = true;
        AKnobStyle style(nullptr, 26, 26, 64, true, nullptr);
        knobEditor.add(new AKnob(&style, &knobEditor.bridge, 40, 41, true), kSx, kSy);
        knobEditor.down(kSx + 13, kSy + 2, c.buttons);
        knobEditor.up(kSx + 13, kSy + 2);
        const std::string id = std::to_string(c.expectedId);
        // Both calls must name the same id, so the choice between the two ids has to be made
        // before the window opens.
        EXPECT_EQ(knobEditor.bridge.learn, (Calls{"open " + id, "learn " + id}));
        EXPECT_TRUE(knobEditor.instrument.host.empty());
    }
}

// --- Switch and kick button ---------------------------------------------------------------------

TEST(Switch, ClickModesWithAutomateOnly)
{
    struct Case
    {
        int positions;
        int mode;
        float start;
        int clickY;
        float expected;
    };
    // Mode 0 goes to the next position, wrapping after the last, and writes the middle of it,
    // (position + 0.5) / positions. From 0.9 with 3 positions, position 2 wraps to 0 and gives
    // 1/6; from 1.0 with 2 positions, the position is held to 1 and wraps to 0, giving 0.25. Mode
    // 1 writes the click's height as a share of the switch, 10 / 37, without rounding to a
    // position. Mode 2 ignores the click.
    const Case cases[] = {
        {3, 0, 0.9f, 5, 1.0f / 6.0f}, {3, 0, 0.1f, 5, 0.5f},  {3, 0, 0.5f, 5, 5.0f / 6.0f},
        {2, 0, 0.0f, 5, 0.75f},       {2, 0, 1.0f, 5, 0.25f}, {3, 1, 0.0f, 10, 10.0f / 37.0f},
        {3, 2, 0.4f, 10, 0.4f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.positions) + " positions, mode " + std::to_string(c.mode) + " from " +
                     std::to_string(c.start));
        Editor editor;
        ASwitchStyle style(nullptr, 17, 37, c.positions, true, nullptr);
        style.clickMode = c.mode;
        editor.instrument.values[12] = c.start;
        editor.add(new ASwitch(&style, &editor.bridge, 12, true), kSx, kSy);
        editor.down(kSx + 5, kSy + c.clickY);
        editor.up(kSx + 5, kSy + c.clickY);
        EXPECT_NEAR(editor.instrument.values[12], c.expected, 1e-6f);
        // A switch sends a single Automate, with no BeginEdit or EndEdit around it, and mode 2
        // sends nothing at all.
        EXPECT_EQ(editor.instrument.host, c.mode < 2 ? Calls{"Automate 12"} : Calls{});
    }
}

TEST(Switch, PositionsReversedDisabledAndIdChange)
{
    Editor editor;
    ASwitchStyle style(nullptr, 17, 18, 5, true, nullptr);
    style.reversed = true;
    auto* control = editor.add(new ASwitch(&style, &editor.bridge, 12, true), kSx, kSy);
    // Reversed, the position is 4 minus the usual one. 0.99 times 5 is 4.95, so position 4 becomes
    // 0, and 7.0 is held to the last position before it is turned round.
    EXPECT_EQ(control->positionOf(0.0f), 4);
    EXPECT_EQ(control->positionOf(0.99f), 0);
    EXPECT_EQ(control->positionOf(7.0f), 0);
    control->setEnabled(false);
    EXPECT_FALSE(control->mousePressed(5, 5, kLButton));
    // Disabling stops clicks but not listening: the switch still follows pushed values.
    EXPECT_EQ(editor.gui.getListenerCount(12), 1u);
    control->setParameterIndex(13);
    // The old registration must go when the id changes, or pushes for 12 would still reach a
    // switch that now shows 13.
    EXPECT_EQ(editor.gui.getListenerCount(12), 0u);
    EXPECT_EQ(editor.gui.getListenerCount(13), 1u);

    ASwitch loose(&style, nullptr, 5, false); // no instrument: registers and reads nothing
    EXPECT_EQ(editor.gui.getListenerCount(5), 0u);
}

TEST(KickButton, HoldsOneWhilePressed)
{
    Editor editor;
    ASwitchStyle style(nullptr, 18, 18, 2, true, nullptr);
    auto* kick = editor.add(new AKickButton(&style, &editor.bridge, 30), kSx, kSy);
    editor.down(kSx + 5, kSy + 5);
    // Checked between press and release, since the value lasts only as long as the button is held.
    EXPECT_EQ(editor.instrument.values[30], 1.0f);
    EXPECT_TRUE(kick->isPressed());
    editor.up(kSx + 5, kSy + 5);
    EXPECT_EQ(editor.instrument.values[30], 0.0f);
    EXPECT_FALSE(kick->isPressed());
}

// --- Pop-up -------------------------------------------------------------------------------------

TEST(ControlPopup, TextsSizesAndCuts)
{
    RecordingInstrument instrument;
    Bridge bridge(&instrument);
    instrument.names[7] = "Cutoff";
    instrument.texts[7] = "1.2 kHz";
    instrument.names[8] = "Resonance";
    instrument.texts[8] = "40 %";

    // The -1 means no second parameter, which leaves two lines and a height of 30. A second id
    // adds a third line and 13 px.
    AControlPopup one(&bridge, 7, -1, nullptr, nullptr);
    EXPECT_EQ(one.getWidth(), 192);
    EXPECT_EQ(one.getHeight(), 30);
    // The pop-up reads its texts here and not when it is created, so this must be called again
    // after the instrument's answers change.
    one.composeTexts();
    // The recording instrument returns every text in one shared buffer, so each answer overwrites
    // the one before. Name and value can both be right only if the pop-up copies the first before
    // it asks for the second.
    EXPECT_STREQ(one.getLine(0), "Cutoff");
    EXPECT_STREQ(one.getLine(1), "1.2 kHz");
    EXPECT_EQ(one.getLineCount(), 2);

    AControlPopup two(&bridge, 7, 8, nullptr, nullptr);
    EXPECT_EQ(two.getHeight(), 43);
    two.composeTexts();
    EXPECT_STREQ(two.getLine(0), "Cutoff");
    EXPECT_STREQ(two.getLine(1), "1.2 kHz");
    EXPECT_STREQ(two.getLine(2), "Resonance : 40 % (shift + click)");

    // Texts longer than the buffers are cut, never overrun.
    instrument.names[7] = std::string(600, 'n');
    instrument.texts[7] = std::string(700, 'v');
    instrument.names[8] = std::string(300, 'a');
    instrument.texts[8] = std::string(300, 'b');
    one.composeTexts();
    // 512 bytes to a line, the last one for the terminating zero.
    EXPECT_EQ(std::strlen(one.getLine(0)), 511u);
    EXPECT_EQ(std::strlen(one.getLine(1)), 511u);
    two.composeTexts();
    EXPECT_EQ(std::strlen(two.getLine(0)), 511u);
    const std::string third = two.getLine(2);
    EXPECT_EQ(third.size(), 511u);
    // The second name is first cut to 255 characters. With the 3 of the separator that makes 258,
    // which leaves 511 - 258 = 253 for the value, so the end of the value and the whole shift hint
    // fall away.
    EXPECT_EQ(third.substr(0, 258), std::string(255, 'a') + " : ");
    EXPECT_EQ(third.substr(258), std::string(253, 'b'));
}

TEST(ControlPopup, ModulationKnobNamesItsSourceAndDestination)
{
    Editor editor;
    AChoiceStyle sources(3, nullptr, 8, 0, CColor{0, 230, 0, 255}, CColor{0, 128, 0, 255}, nullptr);
    AChoiceStyle targets(3, nullptr, 8, 0, CColor{0, 230, 0, 255}, CColor{0, 128, 0, 255}, nullptr);
    const char* sourceTexts[] = {"LFO 1", "LFO 2", "Off"};
    const char* targetTexts[] = {"VCO 1 Freq", "VCO 1 PW", "Off"};
    for (int i = 0; i < 3; ++i)
    {
        // The texts are copied into the styles' own storage, so each must fit the space that
        // getText gives.
        std::strcpy(sources.getText(i), sourceTexts[i]);
        std::strcpy(targets.getText(i), targetTexts[i]);
    }
    // The cast gives the null pointer a type, so that the constructor taking a listener is chosen.
    // Nobody needs to hear of changes here.
    AChoice source(&sources, static_cast<AChoiceListener*>(nullptr));
    AChoice target(&targets, static_cast<AChoiceListener*>(nullptr));
    source.setValue(1);
    target.setValue(0);
    AKnobStyle style(nullptr, 26, 26, 64, true, nullptr);
    auto* knob = editor.add(new AKnob(&style, &editor.bridge, 12, -1, true), kSx, kSy);
    // With both choices set, the first line is built from their selected texts, entry 1 of the
    // sources and entry 0 of the targets, in place of the parameter's name, which would be
    // \"Cutoff\" here.
    knob->setRelativeChoices(&source, &target);
    knob->getPopup()->composeTexts();
    EXPECT_STREQ(knob->getPopup()->getLine(0), "LFO 2 -> VCO 1 Freq");
    // The value line still comes from the knob's own parameter; 0.50 is the recording instrument's
    // answer for an id without a text.
    EXPECT_STREQ(knob->getPopup()->getLine(1), "0.50");
}

TEST(ControlPopup, PlacementBesideTheControl)
{
    struct Case
    {
        int absX, absY;
        int x, y;
    };
    // A 20 x 51 control at (500, 300) in its panel, a 192 x 30 pop-up.
    const Case cases[] = {
        {500, 400, 520, 351}, {501, 400, 308, 351}, {500, 401, 520, 270}, {501, 401, 308, 270}};
    for (const Case& c : cases)
    {
        // The first two arguments only choose the side; the result is in the panel's coordinates.
        // Up to 500 across, the pop-up goes right, to 500 + 20 = 520, and beyond that left, to 500
        // - 192 = 308. Up to 400 down, it goes below, to 300 + 51 = 351, and beyond that above, to
        // 300 - 30 = 270.
        const CPoint p = controls::popupPlace(c.absX, c.absY, 500, 300, 20, 51, 192, 30);
        EXPECT_EQ(p.x, c.x) << c.absX << "," << c.absY;
        EXPECT_EQ(p.y, c.y) << c.absX << "," << c.absY;
    }

    // Through a panel: the host-view position decides.
    struct Placed
    {
        int x, y;
        bool right, below;
    };
    // The limits apply to the position in the host view, which lies 21 px lower than in the panel:
    // a slider at 379 in the panel is at 400 there and still gets its pop-up below.
    const Placed placed[] = {{500, 400 - kBand, true, true},
                             {501, 400 - kBand, false, true},
                             {500, 401 - kBand, true, false},
                             {501, 401 - kBand, false, false}};
    for (const Placed& c : placed)
    {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Editor editor;
        editor.bridge.popupOnClick = true;
        ASliderStyle style = sliderStyle();
        auto* slider = editor.add(new ASlider(&style, &editor.bridge, 12, true), c.x, c.y);
        // Makes sure that the absolute position includes the band; if it did not, the rows would
        // no longer sit on either side of the limit.
        ASSERT_EQ(slider->getAbsolutePosY(true) - c.y, kBand);
        editor.down(c.x + 5, c.y + 20);
        // The position checks below only mean something if this slider's pop-up is the one on
        // show.
        ASSERT_EQ(editor.panel->getWindow(), slider->getPopup());
        EXPECT_EQ(slider->getPopup()->getX(), c.right ? c.x + 20 : c.x - 192);
        EXPECT_EQ(slider->getPopup()->getY(), c.below ? c.y + 51 : c.y - 30);
        editor.up(c.x + 5, c.y + 20);
        EXPECT_EQ(editor.panel->getWindow(), nullptr);
    }
}

TEST(ControlPopup, PreferencesAndHoverTiming)
{
    FakeClock clock;
    struct Case
    {
        bool onOver, onClick;
        bool shownAtPress;
        bool shownAfterHover;
    };
    // The two preferences work apart from each other: the press follows onClick alone and the
    // hover follows onOver alone.
    const Case cases[] = {{true, false, false, true},
                          {false, true, true, false},
                          {true, true, true, true},
                          {false, false, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.onOver) + " " + std::to_string(c.onClick));
        for (int kind = 0; kind < 2; ++kind)
        {
            SCOPED_TRACE(kind == 0 ? "slider" : "knob");
            // A new editor for each kind, so that no hover time or open window carries over from
            // the one before.
            Editor editor;
            editor.bridge.popupOnOver = c.onOver;
            editor.bridge.popupOnClick = c.onClick;
            ASliderStyle sStyle = sliderStyle();
            AKnobStyle kStyle(nullptr, 26, 26, 64, true, nullptr);
            // The casts give both branches one type, which the conditional operator needs; the two
            // classes are otherwise unrelated pointers to it.
            AComponent* control =
                kind == 0 ? static_cast<AComponent*>(new ASlider(&sStyle, &editor.bridge, 12, true))
                          : static_cast<AComponent*>(new AKnob(&kStyle, &editor.bridge, 12, -1, true));
            editor.add(control, kSx, kSy);

            fakeNow = 5000;
            editor.idle(kSx + 5, kSy + 5); // the pointer arrives: timing starts
            fakeNow = 6000;
            // The pointer has moved by one pixel inside the control. That must not restart the
            // timing, or the call at 6001 would be too early to show anything.
            editor.idle(kSx + 6, kSy + 5); // exactly 1000 ms: not yet
            EXPECT_EQ(editor.panel->getWindow(), nullptr);
            fakeNow = 6001;
            editor.idle(kSx + 6, kSy + 5);
            EXPECT_EQ(editor.panel->getWindow() != nullptr, c.shownAfterHover);
            // Takes away a pop-up that the hover may have opened, so that the check after the
            // press sees only what the press does.
            editor.panel->hideWindow(nullptr);

            editor.down(kSx + 5, kSy + 5);
            EXPECT_EQ(editor.panel->getWindow() != nullptr, c.shownAtPress);
            editor.up(kSx + 5, kSy + 5);
            EXPECT_EQ(editor.panel->getWindow(), nullptr);
        }
    }
}

TEST(ControlPopup, SliderWithoutANameShowsNone)
{
    Editor editor;
    // With this on, a press on a named slider opens a pop-up, so the null window below is down to
    // the name and not to the preference.
    editor.bridge.popupOnClick = true;
    editor.instrument.names[12] = "";
    ASliderStyle style = sliderStyle();
    editor.add(new ASlider(&style, &editor.bridge, 12, true), kSx, kSy);
    editor.down(kSx + 5, kSy + 5);
    EXPECT_EQ(editor.panel->getWindow(), nullptr);
    editor.up(kSx + 5, kSy + 5);
}

// --- Highlight and multi ------------------------------------------------------------------------

TEST(Highlight, LevelsColoursAndThePanelRepaint)
{
    struct Case
    {
        float level;
        bool framed;
        CColor colour;
    };
    const CColor back{40, 40, 44, 255};
    // Levels 0 to 3 choose the colour, with the fraction dropped. 5 has no colour and leaves the
    // background, and so does a negative level, which also marks the panel.
    const Case cases[] = {{0.0f, true, {255, 0, 0, 255}},
                          {1.0f, true, {255, 255, 0, 255}},
                          {2.7f, true, {0, 255, 0, 255}},
                          {3.0f, true, {0, 0, 255, 255}},
                          {5.0f, false, back},
                          {-1.0f, false, back}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        for (int kind = 0; kind < 2; ++kind)
        {
            SCOPED_TRACE(kind == 0 ? "slider" : "knob");
            Editor editor(back);
            ASliderStyle sStyle = sliderStyle();
            AKnobStyle kStyle(nullptr, 26, 26, 64, true, nullptr);
            AComponent* control =
                kind == 0 ? static_cast<AComponent*>(new ASlider(&sStyle, &editor.bridge, 12, true))
                          : static_cast<AComponent*>(new AKnob(&kStyle, &editor.bridge, 12, -1, true));
            editor.add(control, kSx, kSy);
            // Starts each row from a painted green frame, so that the levels without a frame have
            // something to wipe away and 2.7 meets a stored 2.
            editor.gui.setHighlight(12, 2.0f);
            editor.settle();
            editor.gui.setHighlight(12, c.level);
            if (c.level < 0.0f)
            {
                // The qualified call goes past any override and asks for the panel's own mark,
                // apart from the state of its children.
                EXPECT_FALSE(editor.panel->AComponent::isUpToDate()); // the whole panel repaints
            }
            else
            {
                EXPECT_TRUE(editor.panel->AComponent::isUpToDate());
                // For levels from 0 up the control repaints alone, and only if the stored number
                // changed.
                EXPECT_EQ(control->isUpToDate(), c.level == 2.7f); // 2.7 is stored as 2: no change
            }
            editor.settle();
            const int w = control->getWidth();
            const int h = control->getHeight();
            // Two opposite corners and the middles of the top and left edges. The band is added
            // because the screen is in host view coordinates, while the control's place is in the
            // panel's.
            for (auto [px, py] :
                 {std::pair{0, 0}, std::pair{w - 1, h - 1}, std::pair{w / 2, 0}, std::pair{0, h / 2}})
                EXPECT_EQ(widgettest::pixelAt(editor.screen, kSx + px, kSy + py + kBand), c.colour)
                    << px << "," << py;
            // The first pixel to the right of the control must keep the background: the frame is
            // drawn inside the control's bounds.
            EXPECT_EQ(widgettest::pixelAt(editor.screen, kSx + w, kSy + kBand), back);
        }
    }
}

TEST(Multi, RefreshReadsTheVoicesAndADragClearsIt)
{
    Editor editor;
    ASliderStyle style = sliderStyle();
    editor.instrument.values[12] = 0.5f;
    auto* slider = editor.add(new ASlider(&style, &editor.bridge, 12, true), kSx, kSy);
    AKnobStyle kStyle(nullptr, 26, 26, 64, true, nullptr);
    auto* knob = editor.add(new AKnob(&kStyle, &editor.bridge, 12, -1, true), 200, kSy);
    // Changing the bridge's answer tells the controls nothing; they ask for it in refresh. Both
    // share id 12, so one entry serves the two.
    editor.bridge.multiIds[12] = true;
    slider->refresh();
    knob->refresh();
    EXPECT_TRUE(slider->isMulti());
    EXPECT_TRUE(knob->isMulti());
    editor.down(kSx + 5, kSy + 20);
    editor.drag(kSx + 5, kSy + 10);
    editor.up(kSx + 5, kSy + 10);
    // The bridge still answers that 12 is multiple, so it is the drag that clears the look, not a
    // new reading.
    EXPECT_FALSE(slider->isMulti());
    editor.down(213, kSy + 13);
    editor.drag(213, kSy + 3);
    editor.up(213, kSy + 3);
    EXPECT_FALSE(knob->isMulti());
}

// --- Knob ---------------------------------------------------------------------------------------

TEST(Knob, AnglesAreTheSinglePrecisionConstants)
{
    uint32_t start;
    uint32_t end;
    // The bits are compared, not decimals, so that even a last-place difference shows. The angles
    // are about 0.5233 and 5.7567 radians, and the circular cases below depend on them.
    std::memcpy(&start, &AKnobStyle::kStartAngle, 4);
    std::memcpy(&end, &AKnobStyle::kEndAngle, 4);
    EXPECT_EQ(start, 0x3F05F92Cu);
    EXPECT_EQ(end, 0x40B8369Du);
}

TEST(Knob, CircularPressesJumpToThePointer)
{
    struct Case
    {
        const char* where;
        int x, y; // in the 26 x 26 knob (0..25), centre (13, 13)
        float expected;
    };
    // The angle runs from straight down, by way of the left, and the value is (angle - 0.5233) /
    // 5.2333. Left is a quarter turn: (1.5708 - 0.5233) / 5.2333 = 0.2002. Up gives 0.5003 and not
    // 0.5, because the middle of the two end angles is 3.14, a little less than half a turn.
    // Straight down is angle 0, before the start, and gives 0.
    const Case cases[] = {
        {"up", 13, 0, 0.5003f}, {"left", 0, 13, 0.2002f}, {"right", 25, 13, 0.8005f}, {"down", 13, 25, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        Editor editor;
        editor.bridge.knobMode = 0;
        editor.instrument.values[12] = 0.5f;
        AKnobStyle style(nullptr, 26, 26, 64, true, nullptr);
        auto* knob = editor.add(new AKnob(&style, &editor.bridge, 12, -1, true), kSx, kSy);
        editor.down(kSx + c.x, kSy + c.y);
        EXPECT_EQ(knob->getMode(), AKnob::kCircular);
        EXPECT_EQ(round4(editor.instrument.values[12]), c.expected);
        editor.up(kSx + c.x, kSy + c.y);
        // The jump at the press is the one Automate; the release at the same point adds none.
        EXPECT_EQ(editor.instrument.host, (Calls{"BeginEdit 12", "Automate 12", "EndEdit 12"}));
    }
}

TEST(Knob, GapRuleJustEitherSideOfStraightDown)
{
    struct Case
    {
        const char* what;
        int x; // one pixel left or right of the centre, below it
        float current;
        bool wrap;
        float expected;
    };
    // One pixel aside and 13 below the centre is about 0.077 radians from straight down, inside
    // the gap between the end angles. Left of down belongs to 0 and right of down to 1. The near
    // end is taken, but a move to the far end is refused and the current value kept, unless wrap
    // allows it.
    const Case cases[] = {
        {"just right of down, from 0.95", 14, 0.95f, false, 1.0f},
        {"just left of down, from 0.95", 12, 0.95f, false, 0.95f},
        {"just left of down, from 0.95, wrap", 12, 0.95f, true, 0.0f},
        {"just right of down, from 0.05", 14, 0.05f, false, 0.05f},
        {"just right of down, from 0.05, wrap", 14, 0.05f, true, 1.0f},
        {"just left of down, from 0.05", 12, 0.05f, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AKnobStyle style(nullptr, 26, 26, 64, true, nullptr);
        style.wrap = c.wrap;
        AKnob knob(&style, nullptr, 12, -1, false);
        // Exact comparison works because the result is 0, 1 or the current value passed back
        // unchanged.
        EXPECT_EQ(knob.getValueFromPosition(c.x, 26, c.current), c.expected);
    }

    // Dragged round through the frame: a knob at 0.95 keeps its value in the gap.
    Editor editor;
    editor.bridge.knobMode = 0;
    editor.instrument.values[12] = 0.95f;
    AKnobStyle style(nullptr, 26, 26, 64, true, nullptr);
    editor.add(new AKnob(&style, &editor.bridge, 12, -1, true), kSx, kSy);
    editor.down(kSx + 20, kSy + 20); // about 0.95
    // The press at 45 degrees right of down gives about 0.9505, not the 0.95 stored before, so the
    // drag is compared with what the press really wrote.
    const float atPress = editor.instrument.values[12];
    editor.drag(kSx + 12, kSy + 26);
    EXPECT_EQ(editor.instrument.values[12], atPress);
    editor.up(kSx + 12, kSy + 26);
}

TEST(Knob, ModeFromTheHostAndOption)
{
    struct Case
    {
        int hostMode;
        bool option;
        bool circularAllowed;
        int expected;
    };
    // Host mode 2 is linear, 0 and 1 are circular, and Option swaps the two. A style that does not
    // allow circular stays linear whatever the host mode or Option says.
    const Case cases[] = {
        {2, false, true, AKnob::kLinear},   {2, true, true, AKnob::kCircular},
        {0, false, true, AKnob::kCircular}, {0, true, true, AKnob::kLinear},
        {1, false, true, AKnob::kCircular}, {1, true, true, AKnob::kLinear},
        {0, false, false, AKnob::kLinear},  {2, true, false, AKnob::kLinear},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.hostMode) + (c.option ? " with Option" : "") +
                     (c.circularAllowed ? "" : ", linear style"));
        Editor editor;
        editor.bridge.knobMode = c.hostMode;
        editor.instrument.values[12] = 0.25f;
        AKnobStyle style(nullptr, 26, 26, 64, true, nullptr);
        style.circularAllowed = c.circularAllowed;
        auto* knob = editor.add(new AKnob(&style, &editor.bridge, 12, -1, true), kSx, kSy);
        editor.down(kSx + 13, kSy + 13, kLButton | (c.option ? kAlt : 0));
        EXPECT_EQ(knob->getMode(), c.expected);
        // Linear: 64 px up from 0.25 gives 0.75; round: the pointer decides.
        editor.drag(kSx + 13, kSy + 13 - 64, kLButton | (c.option ? kAlt : 0));
        // The drag ends straight above the centre, where the two modes give clearly different
        // values, so this also shows that the mode governs the drag and not just getMode.
        if (c.expected == AKnob::kLinear)
        {
            EXPECT_NEAR(editor.instrument.values[12], 0.75f, 1e-6f);
        }
        else
        {
            EXPECT_EQ(round4(editor.instrument.values[12]), 0.5003f);
        }
        editor.up(kSx + 13, kSy - 51);
    }
}

TEST(Knob, SecondIdUnderShiftOrTheRightButton)
{
    struct Case
    {
        long buttons;
        int editedId;
        float firstAfter;
        float secondAfter;
    };
    // Both ids start at different values, so an edit of the wrong one shows. 64 px of 128 add 0.5:
    // 0.25 becomes 0.75, or 0.5 becomes 1.0, and the other id keeps its value.
    const Case cases[] = {
        {kLButton, 40, 0.75f, 0.5f},
        {kLButton | kShift, 41, 0.25f, 1.0f}, // the second id keeps the 128 px span
        {kRButton, 41, 0.25f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.buttons);
        Editor editor;
        editor.instrument.values[40] = 0.25f;
        editor.instrument.values[41] = 0.5f;
        AKnobStyle style(nullptr, 26, 26, 64, true, nullptr);
        auto* knob = editor.add(new AKnob(&style, &editor.bridge, 40, 41, true), kSx, kSy);
        EXPECT_EQ(editor.gui.getListenerCount(41), 1u);
        editor.down(kSx + 13, kSy + 13, c.buttons);
        EXPECT_EQ(knob->getCurrentId(), c.editedId);
        EXPECT_EQ(knob->getCurrentSpan(), 128.0);
        editor.drag(kSx + 13, kSy + 13 - 64, c.buttons);
        editor.up(kSx + 13, kSy - 51);
        // The release returns the knob to its first id, so the next plain press edits 40 again.
        EXPECT_EQ(knob->getCurrentId(), 40);
        EXPECT_NEAR(editor.instrument.values[40], c.firstAfter, 1e-6f);
        EXPECT_NEAR(editor.instrument.values[41], c.secondAfter, 1e-6f);
        const std::string id = std::to_string(c.editedId);
        // EndEdit must carry the id that BeginEdit had, so the release has to send it before the
        // knob goes back to its first id.
        EXPECT_EQ(editor.instrument.host, (Calls{"BeginEdit " + id, "Automate " + id, "EndEdit " + id}));
    }

    // Without a second id Shift is the fine span.
    Editor editor;
    editor.instrument.values[40] = 0.25f;
    AKnobStyle style(nullptr, 26, 26, 64, true, nullptr);
    editor.add(new AKnob(&style, &editor.bridge, 40, -1, true), kSx, kSy);
    editor.down(kSx + 13, kSy + 13, kLButton | kShift);
    editor.drag(kSx + 13, kSy + 13 - 64, kLButton | kShift);
    editor.up(kSx + 13, kSy - 51);
    // 64 px of the 2000 px fine span add 0.032 to 0.25.
    EXPECT_NEAR(editor.instrument.values[40], 0.282f, 1e-6f);
}

TEST(Knob, FramesPushesAndRegistrations)
{
    Editor editor;
    AKnobStyle style(nullptr, 26, 26, 64, true, nullptr);
    style.reversed = true;
    editor.instrument.values[40] = 0.5f;
    auto* knob = editor.add(new AKnob(&style, &editor.bridge, 40, 41, true), kSx, kSy);
    // 0.5 times 64 is frame 32. Reversing changes only the picture shown, 63 - 32 = 31, and not
    // the frame kept.
    EXPECT_EQ(knob->getFrame(), 32);
    EXPECT_EQ(knob->getShownFrame(), 31);
    editor.settle();
    editor.gui.setParameter(41, 1.0f); // the second id only refreshes the pop-up
    EXPECT_EQ(knob->getFrame(), 32);
    EXPECT_TRUE(knob->isUpToDate());
    editor.gui.setParameter(40, 1.0f);
    EXPECT_EQ(knob->getFrame(), 63);
    EXPECT_FALSE(knob->isUpToDate());
    // Negative values are held to frame 0, and 0.999 times 64 is 63.9, rounded down to 63.
    EXPECT_EQ(AKnob::computeFrame(-0.5f, 64), 0);
    EXPECT_EQ(AKnob::computeFrame(0.999f, 64), 63);

    // Moves only the first id's registration; the second stays with 41.
    knob->changeParameterId(50);
    EXPECT_EQ(editor.gui.getListenerCount(40), 0u);
    EXPECT_EQ(editor.gui.getListenerCount(50), 1u);
    EXPECT_EQ(editor.gui.getListenerCount(41), 1u);
    // Taken out of the panel before the delete, since the panel deletes the components it still
    // holds and would delete the knob a second time.
    editor.panel->removeComponent(knob);
    delete knob;
    // The destructor must give up both registrations, or a later push would reach a deleted knob.
    EXPECT_EQ(editor.gui.getListenerCount(50), 0u);
    EXPECT_EQ(editor.gui.getListenerCount(41), 0u);
}
