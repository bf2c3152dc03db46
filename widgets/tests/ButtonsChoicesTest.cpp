// Buttons, the name pop-up's timing and placement, choices and their menus, the lamp, the
// animation, the hit zone, the display and the button group; mouse events go in through the
// frame control and time comes from a clock the test moves.
#include "AButton.h"
#include "AChoice.h"
#include "ALamp.h"
#include "AButtonGroup.h"
#include "ACableConnectorStyle.h"
#include "ACheckBox.h"
#include "AAnim.h"
#include "ADisplay.h"
#include "AHitZone.h"
#include "ASwitch.h"
#include "WidgetTestKit.h"
#include "coptionmenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace widgettest;

namespace
{
// Notes the button's status at the moment of each call, so a test sees whether the status changed
// before or after the listener was told.
struct ButtonRecorder : AButtonListener
{
    void buttonPressed(AButton* b, int buttons) override
    {
        events.push_back("pressed " + std::to_string(buttons) + " status " + std::to_string(b->getStatus()));
    }
    void buttonReleased(AButton* b) override
    {
        events.push_back("released status " + std::to_string(b->getStatus()));
    }
    std::vector<std::string> events;
};

// Has no strip, only a size: a button at (100, 100) covers 100 to 117 both ways, which the pointer
// positions in these tests rely on.
AButtonStyle gPlainStyle(nullptr, 18, 18);

// The name is not empty by default, because a button without one gets no name pop-up.
AButton* namedButton(TestEditor& e, int x, int y, const char* name = "Attack")
{
    auto* b = e.add(new AButton(&gPlainStyle, &e.bridge), x, y);
    b->setName(name);
    return b;
}

TEST(Button, AutoReleaseShowsStatusOneExactlyWhileHeld)
{
    TestEditor e;
    ButtonRecorder rec;
    AButton* b = namedButton(e, 100, 100);
    b->setListener(&rec);
    b->setAuto(true);
    e.down(105, 105);
    EXPECT_EQ(b->getStatus(), 1);
    e.up(105, 105);
    EXPECT_EQ(b->getStatus(), 0);
    // The status goes to 1 before the press is reported and back to 0 only after the release is
    // reported, so both events carry status 1. The 2 is the button mask of a plain left press.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"pressed 2 status 1", "released status 1"}));

    // Without auto-release the status only changes through setStatus.
    rec.events.clear();
    b->setAuto(false);
    // Shift adds 16 to the left button's 2, so the listener gets the whole mask, 18.
    e.click(105, 105, kLButton | kShift);
    EXPECT_EQ(b->getStatus(), 0);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"pressed 18 status 0", "released status 0"}));
}

TEST(Button, ADisabledButtonRefusesPressesButReportsReleases)
{
    TestEditor e;
    ButtonRecorder rec;
    AButton* b = namedButton(e, 100, 100);
    b->setListener(&rec);
    b->setAuto(true);
    b->setEnabled(false);
    // Called directly and not through the editor, so that the return values can be checked.
    EXPECT_FALSE(b->mousePressed(1, 1, kLButton));
    EXPECT_TRUE(b->mouseReleased(1, 1));
    EXPECT_EQ(rec.events, std::vector<std::string>{"released status 0"});
    EXPECT_FALSE(b->mouseMoved(1, 1)) << "no hover timing either";
}

TEST(NamePopup, ComesUpAfterMoreThanASecondOfHoverAndGoesOnLeaving)
{
    TestClock clock;
    TestEditor e;
    AButton* b = namedButton(e, 100, 100);
    e.idle(101, 101); // the pointer comes to rest on the button
    // The limit is exclusive: the pop-up is still absent after exactly 1000 ms of rest and appears
    // at 1001.
    clock.advance(1000);
    e.idle(101, 101);
    EXPECT_EQ(e.panel->getWindow(), nullptr) << "1000 ms is not enough";
    clock.advance(1);
    e.idle(101, 101);
    ASSERT_NE(b->getNamePopup(), nullptr);
    EXPECT_EQ(e.panel->getWindow(), b->getNamePopup());
    EXPECT_EQ(b->getNamePopup()->getText(), "Attack");
    EXPECT_EQ(AButton::getLastExited(), 0);

    // Moves the clock so that the time of leaving differs from the time of showing: the clock
    // starts at 100000, the pop-up shows at 101001 and goes at 101008.
    clock.advance(7);
    e.idle(300, 300); // off the button
    EXPECT_EQ(b->getNamePopup(), nullptr);
    EXPECT_EQ(e.panel->getWindow(), nullptr);
    EXPECT_EQ(AButton::getLastExited(), TestClock::now());
}

TEST(NamePopup, NeverForAnEmptyNameOrWhenTheInstrumentSaysNo)
{
    TestClock clock;
    TestEditor e;
    // Two seconds are well past the delay, so only the empty name can keep this pop-up away.
    AButton* unnamed = namedButton(e, 100, 100, "");
    e.idle(101, 101);
    clock.advance(2000);
    e.idle(101, 101);
    EXPECT_EQ(unnamed->getNamePopup(), nullptr);

    TestEditor f;
    // A second editor with a named button, so that the bridge's refusal is the only difference
    // from a button that gets its pop-up.
    f.bridge.popupOnMouseOver = false;
    AButton* b = namedButton(f, 100, 100);
    f.idle(101, 101);
    clock.advance(2000);
    f.idle(101, 101);
    EXPECT_EQ(b->getNamePopup(), nullptr);
}

TEST(NamePopup, SweepingAlongARowShowsTheNextAtOnceWhenThePreviousWentWithin49Ms)
{
    struct Case
    {
        int64_t gap;
        bool atOnce;
    };
    // The gap runs from the moment the first pop-up goes to the moment the pointer reaches the
    // second button; 49 and 50 ms lie on either side of the limit.
    const Case cases[] = {{0, true}, {30, true}, {49, true}, {50, false}, {60, false}};
    for (const Case& k : cases)
    {
        TestClock clock;
        TestEditor e;
        AButton* first = namedButton(e, 100, 100, "First");
        AButton* second = namedButton(e, 130, 100, "Second");
        e.idle(101, 101);
        clock.advance(1001);
        e.idle(101, 101);
        ASSERT_NE(first->getNamePopup(), nullptr) << k.gap;
        // The first button ends at x 117 and the second starts at 130, so 123 lies on neither and
        // the leave time is taken here.
        e.idle(123, 101); // between the buttons: the first pop-up goes
        ASSERT_EQ(first->getNamePopup(), nullptr) << k.gap;
        clock.advance(k.gap);
        e.idle(131, 101);
        EXPECT_EQ(second->getNamePopup() != nullptr, k.atOnce) << "gap " << k.gap;
        // For the short gaps the pop-up is already up and must stay; for the long ones the
        // ordinary delay has now passed.
        clock.advance(1001);
        e.idle(131, 101);
        EXPECT_NE(second->getNamePopup(), nullptr)
            << "gap " << k.gap << ": after the hover delay in any case";
    }
}

TEST(NamePopup, PlacementBesideTheButton)
{
    struct Case
    {
        int x, y;
        int popupX, popupY;
    };
    // The pop-up is 100 by 20 and the button 18 by 18. To the left x is 701 - 100 = 601, to the
    // right 700 + 18 = 718; below y is 400 + 18 = 418, above 401 - 20 = 381. The two axes are
    // decided independently.
    const Case cases[] = {
        {701, 100, 601, 118}, // beyond 700: to the left
        {700, 100, 718, 118}, // to the right
        {300, 400, 318, 418}, // above 401: below the button
        {300, 401, 318, 381}, // from 401: above it
    };
    for (const Case& k : cases)
    {
        TestEditor e;
        AButton* b = namedButton(e, k.x, k.y);
        b->showControlPopup();
        ANamePopup* popup = b->getNamePopup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->getWidth(), 100);
        EXPECT_EQ(popup->getHeight(), 20);
        EXPECT_EQ(popup->getX(), k.popupX) << k.x << "," << k.y;
        EXPECT_EQ(popup->getY(), k.popupY) << k.x << "," << k.y;
        b->hideControlPopup();
    }
}

TEST(NamePopup, ARefusedShowDeletesThePopupAndDestroyingAButtonTakesItsPopupAway)
{
    TestEditor e;
    // The second argument makes a window that cannot hide itself, so the panel has to turn down
    // whatever asks to be shown after it.
    Popup modal(CColor{1, 2, 3, 255}, false);
    modal.setBounds(500, 500, 10, 10);
    AButton* b = namedButton(e, 100, 100);
    ASSERT_TRUE(e.panel->showWindow(&modal));
    b->showControlPopup();
    EXPECT_EQ(b->getNamePopup(), nullptr) << "a pop-up that cannot auto-hide keeps its place";
    // Frees the panel's single window place, without which the next show would be refused as well.
    e.panel->hideWindow(&modal);

    b->showControlPopup();
    ASSERT_NE(e.panel->getWindow(), nullptr);
    // The button is deleted by hand here, so it is first taken off the panel; its pop-up is still
    // up at that point and has to go with the delete.
    e.panel->removeComponent(b);
    delete b;
    EXPECT_EQ(e.panel->getWindow(), nullptr);
}

TEST(LearnButton, Texts)
{
    EXPECT_STREQ(ALearnButton::textFor(0), "Learn");
    EXPECT_STREQ(ALearnButton::textFor(1), "Learning...");
    // States other than 0 and 1 have no text and give a null pointer, so a caller must check
    // before using the result as a string.
    EXPECT_EQ(ALearnButton::textFor(2), nullptr);
    ALearnButton learn;
    EXPECT_EQ(learn.getWidth(), 128);
    EXPECT_EQ(learn.getHeight(), 16);
    ACloseButton close;
    EXPECT_EQ(close.getWidth(), 12);
    EXPECT_EQ(close.getHeight(), 12);
}

TEST(ButtonStyle, SizesFromTheStripAndOffsets)
{
    AButtonStyle s(nullptr, 18, 21);
    // With look -1 the status alone is the frame, so status 3 is 3 * 21 = 63. With a look of 0 or
    // 1 each status takes two frames: status 1, look 1 is frame 3, again 63.
    EXPECT_EQ(s.getOffset(0, -1), 0);
    EXPECT_EQ(s.getOffset(3, -1), 63);
    EXPECT_EQ(s.getOffset(1, 0), 42) << "look 0 of status 1 is frame 2";
    EXPECT_EQ(s.getOffset(1, 1), 63);
}

// --- Choices -------------------------------------------------------------------------------------

AChoiceStyle* textStyle(int count)
{
    auto* s =
        new AChoiceStyle(count, kNormalFont, 10, 0, CColor{0, 230, 0, 255}, CColor{0, 128, 0, 255}, nullptr);
    for (int i = 0; i < count; ++i)
        std::snprintf(s->getText(i), AChoiceStyle::kTextSize, "Entry %d", i);
    return s;
}

TEST(Choice, AParameterValueSelectsItsEntryClampedIntoTheEntries)
{
    struct Case
    {
        float value;
        int entry;
    };
    // Values are cut to whole numbers, then held within 0 to 4: 3.7 gives 3 and 5.0 gives 4. The
    // two huge values do not fit an int, so they must be limited before any conversion, and NaN,
    // which compares false with everything, must still end at 0.
    const Case cases[] = {
        {3.7f, 3},
        {3.0f, 3},
        {-0.5f, 0},
        {0.0f, 0},
        {4.0f, 4},
        {5.0f, 4},
        {99.0f, 4},
        {-7.0f, 0},
        {1.0e20f, 4},
        {-1.0e20f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    std::unique_ptr<AChoiceStyle> style(textStyle(5));
    for (const Case& k : cases)
    {
        TestEditor e;
        // Set before the choice is built, because the constructor already reads the parameter's
        // value.
        e.instrument.values[2096] = k.value;
        auto* c = e.add(new AChoice(style.get(), &e.bridge, 2096), 10, 10, 60, 16);
        EXPECT_EQ(c->getValue(), k.entry) << "construction " << k.value;
        EXPECT_EQ(e.gui.getListenerCount(2096), 1u);
        // Moves the choice to entry 1 first, so that the pushed value is what produces the result
        // and not the value left from construction.
        c->setParameter(0, 1.0f);
        e.gui.setParameter(2096, k.value); // pushed through the bridge
        EXPECT_EQ(c->getValue(), k.entry) << "pushed " << k.value;
        // Changes the instrument without telling the choice; only refresh, which reads the value
        // again, brings it to entry 1.
        e.instrument.values[2096] = 1.0f;
        c->refresh();
        EXPECT_EQ(c->getValue(), 1);
    }
}

TEST(Choice, ItemListValuesAreLookedUpAndAnUnknownValueShowsEntryZero)
{
    AChoiceStyle items(kNormalFont, 10, 0, kWhiteCColor, kGreyCColor, nullptr);
    items.addChoice("ten", 10);
    items.addChoice("twenty", 20);
    items.addChoice("next", -1); // the item's index: 2
    EXPECT_EQ(items.getNbChoice(), 3);
    EXPECT_EQ(items.getChoiceValue(2), 2);
    struct Case
    {
        float value;
        int entry;
    };
    // The value is cut to a whole number and searched among 10, 20 and 2: 10.9 becomes 10, which
    // is entry 0. The value -1 finds nothing, since the third item was stored as 2, and so falls
    // back to 0.
    const Case cases[] = {{20.0f, 1}, {10.9f, 0}, {2.0f, 2}, {25.0f, 0}, {-1.0f, 0}};
    // A typed null pointer, so that the call picks the constructor that takes a listener.
    AChoiceListener* none = nullptr;
    AChoice c(&items, none);
    for (const Case& k : cases)
    {
        // Starts each case from entry 1, so that a fall back to entry 0 is a visible change.
        c.setParameter(7, 20.0f);
        c.setParameter(7, k.value);
        EXPECT_EQ(c.getValue(), k.entry) << k.value;
    }
    std::unique_ptr<AChoiceStyle> texts(textStyle(2));
    texts->addChoice("ignored", 5);
    EXPECT_EQ(texts->getNbChoice(), 2) << "addChoice does nothing in the text-array form";
}

// Keeps the index of the chosen entry, which is what this listener is given, not the value stored
// with the item.
struct ChoiceRecorder : AChoiceListener
{
    void choiceChanged(AChoice*, int index) override { indexes.push_back(index); }
    std::vector<int> indexes;
};

TEST(Choice, TheMenuOpensAtTheChoiceAndSendsTheEntryValueRaw)
{
    struct Case
    {
        const char* what;
        long answer;
        std::vector<std::string> calls;
        int value;
    };
    // The answer is an entry's index, or -1 for a menu closed without a choice. Index 2 makes the
    // instrument receive 30, the item's value, while the choice itself then reports 2.
    const Case cases[] = {
        {"entry 2: its value 30, not a 0..1 value", 2, {"automate 2000 30"}, 2},
        {"the entry already selected is sent again", 1, {"automate 2000 20"}, 1},
        {"dismissed: nothing", -1, {}, 1},
    };
    for (const Case& k : cases)
    {
        TestEditor e;
        AChoiceStyle items(kNormalFont, 10, 0, kWhiteCColor, kGreyCColor, nullptr);
        items.addChoice("ten", 10);
        items.addChoice("twenty", 20);
        items.addChoice("thirty", 30);
        e.instrument.values[2000] = 20.0f;
        auto* c = e.add(new AChoice(&items, &e.bridge, 2000), 300, 200, 60, 16);
        ChoiceRecorder rec;
        CRect shownAt(-1, -1, -1, -1);
        long perColumn = 0;
        long entries = 0;
        // The hook stands in for the real menu and answers at once, so the whole choice is over
        // when the click returns. It holds references to the locals above.
        COptionMenu::setPopupHook(
            [&](COptionMenu& m)
            {
                shownAt = m.getViewSize();
                perColumn = m.getNbItemsPerColumn();
                entries = m.getNbEntries();
                return COptionMenu::Answer{&m, k.answer};
            });
        // Empties the record, so that what is compared below comes from the click alone.
        e.takeCalls();
        e.click(310, 205);
        // The hook is global and refers to locals of this round, so it has to be removed before
        // they go out of scope.
        COptionMenu::setPopupHook(nullptr);
        // The menu opens at the choice's top left corner with an empty rectangle, not at the
        // click, which was at (310, 205).
        EXPECT_EQ(shownAt, CRect(300, 200, 300, 200)) << k.what;
        EXPECT_EQ(perColumn, 24) << k.what;
        EXPECT_EQ(entries, 3) << k.what;
        EXPECT_EQ(e.takeCalls(), k.calls) << k.what;
        EXPECT_EQ(c->getValue(), k.value) << k.what;
        EXPECT_EQ(e.frame->getShownMenu(), nullptr) << k.what;
        (void)rec;
    }
}

TEST(Choice, AListenerChoiceHearsEveryChoiceAndADisabledOneOpensNothing)
{
    TestEditor e;
    std::unique_ptr<AChoiceStyle> style(textStyle(30));
    ChoiceRecorder rec;
    auto* c = e.add(new AChoice(style.get(), &rec), 10, 10, 60, 16);
    int shows = 0;
    COptionMenu::setPopupHook(
        [&](COptionMenu& m)
        {
            ++shows;
            return COptionMenu::Answer{&m, 27};
        });
    // The same entry is picked twice on purpose: the listener hears the second pick although the
    // value does not change.
    e.click(12, 12);
    e.click(12, 12);
    c->setEnabled(false);
    e.click(12, 12);
    COptionMenu::setPopupHook(nullptr);
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(rec.indexes, (std::vector<int>{27, 27}));
    EXPECT_STREQ(c->getStringValue(), "Entry 27");
    EXPECT_TRUE(e.takeCalls().empty()) << "no instrument, nothing sent";
}

TEST(Choice, ANewStyleRefillsTheMenuAndClampsTheValue)
{
    std::unique_ptr<AChoiceStyle> big(textStyle(10));
    std::unique_ptr<AChoiceStyle> small(textStyle(3));
    AChoice c(big.get(), static_cast<AChoiceListener*>(nullptr));
    // Entry 8 exists among ten but not among three, so the new style has to bring the value down
    // to the last entry, 2.
    c.setValue(8);
    c.setStyle(small.get());
    EXPECT_EQ(c.getValue(), 2);
    EXPECT_EQ(c.getMenu()->getNbEntries(), 3);
    // Writes straight into the style's text, which tells nobody; styleChanged is the call that
    // brings the menu in line.
    std::snprintf(small->getText(0), AChoiceStyle::kTextSize, "Renamed");
    c.styleChanged();
    char text[256];
    ASSERT_TRUE(c.getMenu()->getEntry(0, text));
    EXPECT_STREQ(text, "Renamed");
}

TEST(Choice, RegistrationFollowsTheIdAndEndsWithTheChoice)
{
    TestEditor e;
    std::unique_ptr<AChoiceStyle> style(textStyle(4));
    // Never added to the editor, so the test can delete it itself and see the registration end.
    auto* c = new AChoice(style.get(), &e.bridge, 1024);
    EXPECT_EQ(e.gui.getListenerCount(1024), 1u);
    c->setParameterIndex(1026);
    EXPECT_EQ(e.gui.getListenerCount(1024), 0u);
    EXPECT_EQ(e.gui.getListenerCount(1026), 1u);
    delete c;
    EXPECT_EQ(e.gui.getListenerCount(1026), 0u);
}

// --- Lamp, animation, hit zone, display ----------------------------------------------------------

TEST(Lamp, StaysLitAtLeast100MsAfterTheLastValue)
{
    TestClock clock;
    ASwitchStyle style(nullptr, 10, 10, 2, true, nullptr);
    struct Step
    {
        int64_t advance;
        const char* action; // "1", "0" or "idle"
        int lit;
    };
    // The hold counts from the last lit value. In the first sequence the 0 arrives at 20 ms and is
    // kept back; at 100 ms the lamp is still lit, at 101 it goes out. In the third the 1 at 30 ms
    // restarts the hold, and idle alone does not put out a lamp whose value is still 1.
    const std::vector<std::vector<Step>> sequences = {
        {{0, "1", 1}, {20, "0", 1}, {80, "idle", 1}, {1, "idle", 0}},
        {{0, "1", 1}, {101, "0", 0}},
        {{0, "1", 1}, {20, "0", 1}, {10, "1", 1}, {101, "idle", 1}, {0, "0", 0}},
        {{0, "0", 0}, {500, "idle", 0}},
    };
    for (std::size_t s = 0; s < sequences.size(); ++s)
    {
        // Each sequence gets a new lamp, but the clock runs on, so only the differences in time
        // count.
        ALamp lamp(&style);
        for (const Step& step : sequences[s])
        {
            clock.advance(step.advance);
            if (std::string(step.action) == "idle")
                lamp.idle();
            else
                lamp.setValue(std::stoi(step.action));
            EXPECT_EQ(lamp.getValue(), step.lit) << "sequence " << s << " at " << step.action;
        }
    }
}

TEST(Lamp, ThePollingFormReadsItsLedAndFramesAreClamped)
{
    TestClock clock;
    TestEditor e;
    ASwitchStyle style(nullptr, 10, 10, 3, true, nullptr);
    ALamp lamp(&style, &e.bridge, 4);
    e.instrument.leds[4] = 2;
    lamp.idle();
    EXPECT_EQ(lamp.getValue(), 2);
    EXPECT_EQ(lamp.getFrameShown(), 2);
    e.instrument.leds[4] = 0;
    // The LED already reads 0 here, but no time has passed since it was lit, so the lamp goes on
    // showing 2.
    lamp.idle();
    EXPECT_EQ(lamp.getValue(), 2) << "held";
    clock.advance(101);
    lamp.idle();
    EXPECT_EQ(lamp.getValue(), 0);
    e.instrument.leds[4] = 9;
    lamp.idle();
    EXPECT_EQ(lamp.getFrameShown(), 2) << "beyond the strip: the last frame";
    // Counts from the other end after the clamping: the last frame, 2, becomes 2 - 2 = 0. Nothing
    // is polled in between, so the style's flag takes effect as soon as the frame is asked for.
    style.reversed = true;
    EXPECT_EQ(lamp.getFrameShown(), 0);
    e.instrument.leds[4] = 1;
    // Longer than the hold, so the new value certainly shows. Value 1 of three frames is the
    // middle one and stays 1 when reversed.
    clock.advance(200);
    lamp.idle();
    EXPECT_EQ(lamp.getFrameShown(), 1);
}

TEST(Anim, RunsThroughItsStripFiveTimesASecondCarryingTheRemainder)
{
    TestClock clock;
    AAnim anim(nullptr, nullptr, 10, 10, 10);
    struct Step
    {
        int64_t advance;
        int frame;
    };
    // A 10-frame strip: one frame every 20 ms; a 50 ms gap jumps two frames and keeps 10 ms.
    const Step steps[] = {{0, 0},  {20, 1}, {20, 2},  {19, 2}, {1, 3},
                          {50, 5}, {10, 6}, {200, 6}, {5, 6},  {15, 7}};
    anim.idle(); // starts the timing
    // After the 50 ms step 10 ms are left over, so 10 more are enough for frame 6. The 200 ms step
    // is one full run of ten frames and ends on 6 again; then 5 and 15 ms together make the 20 for
    // frame 7.
    for (const Step& s : steps)
    {
        clock.advance(s.advance);
        anim.idle();
        EXPECT_EQ(anim.getFrame(), s.frame) << "after " << s.advance;
    }
}

TEST(Anim, PlayStopFreezesAndResumesWithoutAJump)
{
    TestClock clock;
    AAnim anim(nullptr, nullptr, 10, 10, 4);
    anim.idle();
    clock.advance(50); // 4 frames: one every 50 ms
    anim.idle();
    ASSERT_EQ(anim.getFrame(), 1);
    // The result is the new state: false once stopped, true once running again.
    EXPECT_FALSE(anim.playStop());
    clock.advance(1000);
    anim.idle();
    EXPECT_EQ(anim.getFrame(), 1);
    EXPECT_TRUE(anim.playStop());
    anim.idle(); // timing restarts here
    EXPECT_EQ(anim.getFrame(), 1);
    clock.advance(50);
    anim.idle();
    EXPECT_EQ(anim.getFrame(), 2);
}

// One object listens to both controls, so the test can set their handling of a disabled press side
// by side.
struct Clicks : AHitZoneListener, AAnimListener
{
    void ClicInZone(int zone) override { zones.push_back(zone); }
    void movieClicked() override { ++movies; }
    std::vector<int> zones;
    int movies = 0;
};

TEST(HitZoneAndAnim, PressesReachTheirListeners)
{
    TestEditor e;
    Clicks clicks;
    auto* zone = e.add(new AHitZone(42, &clicks), 10, 10, 30, 30);
    auto* anim = e.add(new AAnim(nullptr, nullptr, 20, 20, 4), 100, 10, 20, 20);
    anim->setListener(&clicks);
    e.click(15, 15);
    // Disabling does not silence the hit zone, whose second press is still reported; the disabled
    // animation reports nothing, which leaves one movie click.
    zone->setEnabled(false);
    e.click(15, 15);
    e.click(105, 15);
    anim->setEnabled(false);
    e.click(105, 15);
    EXPECT_EQ(clicks.zones, (std::vector<int>{42, 42}));
    EXPECT_EQ(clicks.movies, 1);
}

TEST(Display, TextsAreCutAt255Characters)
{
    ADisplayStyle style(nullptr, 50, 20, 10, kWhiteCColor, 0, 0);
    ASSERT_NE(style.font, nullptr);
    EXPECT_STREQ(style.font->getName(), "Default");
    // The copy must hold a font object of its own; copying the pointer would tie both styles to
    // one font.
    ADisplayStyle copy(style);
    EXPECT_NE(copy.font, style.font) << "each style its own font";
    const std::string longText(400, 'x');
    ADisplay display(&style, longText.c_str(), false);
    EXPECT_EQ(std::string(display.getText()), std::string(255, 'x'));
    EXPECT_EQ(display.getWidth(), 50);
    // A short text after a long one must end where it ends, with none of the earlier characters
    // showing behind it.
    display.setText("ASSIGNED");
    EXPECT_STREQ(display.getText(), "ASSIGNED");
}

// Records the id given to addButton, and keeps selecting apart from toggling, because a plain
// click and a Shift click reach different callbacks.
struct GroupRecorder : AButtonGroupListener
{
    void buttonSelected(AButtonGroup*, AButton* b) override
    {
        events.push_back("selected " + std::to_string(b->getUserId()));
    }
    void buttonToggled(AButtonGroup*, AButton* b) override
    {
        events.push_back("toggled " + std::to_string(b->getUserId()));
    }
    std::vector<std::string> events;
};

TEST(ButtonGroup, SelectsOneAndTogglesWithShift)
{
    TestEditor e;
    GroupRecorder rec;
    AButtonGroup group(&rec);
    AButton* a = e.add(new AButton(&gPlainStyle, nullptr), 10, 10);
    AButton* b = e.add(new AButton(&gPlainStyle, nullptr), 40, 10);
    group.addButton(a, 1);
    group.addButton(b, 2);
    e.click(12, 12);
    EXPECT_EQ(a->getStatus(), 1);
    // With Shift the second button joins the first, where a plain click would make it the only one
    // on; the next Shift click then takes the first one out again.
    e.click(42, 12, kLButton | kShift);
    EXPECT_EQ(b->getStatus(), 1);
    e.click(12, 12, kLButton | kShift);
    EXPECT_EQ(a->getStatus(), 0);
    e.click(42, 12, kLButton | kShift); // the only one on stays on
    EXPECT_EQ(b->getStatus(), 1);
    // The group has two buttons with ids 1 and 2, so 5 matches neither a position nor an id.
    // Selecting from code does not reach the listener, which is why the record ends with the three
    // clicks that changed something.
    group.selectButton(5, true);
    group.selectButtonId(1);
    EXPECT_EQ(a->getStatus(), 1);
    EXPECT_EQ(b->getStatus(), 0);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"selected 1", "toggled 2", "toggled 1"}));
}
} // namespace

namespace
{
struct BoxRecorder : ACheckBoxListener
{
    void checkBoxChanged(ACheckBox*, bool value) override { values.push_back(value); }
    std::vector<bool> values;
};

TEST(CheckBox, APressTogglesAndReportsEvenWhenDisabled)
{
    TestEditor e;
    BoxRecorder rec;
    auto* box = e.add(new ACheckBox(&rec), 10, 10, 13, 13);
    e.click(12, 12);
    box->setEnabled(false);
    e.click(12, 12);
    // Setting the value from code changes the box but is not reported, so only the two presses are
    // recorded.
    box->setValue(true);
    EXPECT_TRUE(box->getValue());
    EXPECT_EQ(rec.values, (std::vector<bool>{true, false}));
}

TEST(TestClockSource, ReplacesTheClockUntilRemoved)
{
    {
        // The inner block ends the clock's life, and its destructor gives the time back to the
        // real source.
        TestClock clock;
        EXPECT_EQ(getTimeMillis(), 100000);
        clock.advance(25);
        EXPECT_EQ(getTimeMillis(), 100025);
    }
    const int64_t a = getTimeMillis();
    EXPECT_GE(getTimeMillis(), a) << "the monotonic clock again";
}
} // namespace
