// AFrame headless: drawing into the host frame's picture, the idle pass, mouse and wheel routing,
// scrolling, menus for widgets, resizing and closing.
#include "AFrame.h"
#include "InstrumentInterface.h"
#include "TestWidgets.h"
#include "cframe.h"
#include "coptionmenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace widgettest;

namespace
{
constexpr CColor kBack{10, 20, 30, 255};
constexpr CColor kRed{200, 0, 0, 255};
constexpr int kToolbar = 21; // the band above the frame control, as the editor places it

// The instrument side of resize: what setFrameSize was told.
class SizeBridge : public NoLearnInstrumentInterface
{
  public:
    SizeBridge() : NoLearnInstrumentInterface(nullptr) {}
    bool setFrameSize(int w, int h) override
    {
        sizes.emplace_back(w, h);
        return true;
    }

    std::vector<std::pair<int, int>> sizes;
};

// A host frame 1008 x 608 holding the frame control below the toolbar band, with a content panel
// 1008 x 600 (one box at (100, 100), 50 x 50) and the control height given.
struct Editor
{
    // Builds the frame before the panel, and adds it to the host last. With the default height the
    // control spans rows 21 to 608, the host's full height, and shows 587 of the panel's 600 rows,
    // so 13 are left to scroll. A height of 308 ends it at row 329 and leaves 292.
    explicit Editor(int controlHeight = 587, bool withContent = true)
    {
        CRect controlRect(0, kToolbar, 1008, kToolbar + controlHeight);
        CPoint offset(0, 0);
        // The addresses of host and bridge can be passed here because members are initialised
        // before the constructor's body runs, although they are declared further down.
        frame = new AFrame(controlRect, nullptr, 0, nullptr, offset, &host, &bridge, nullptr);
        frame->setFrame(&host);
        if (withContent)
        {
            panel = new ColourPanel(kBack);
            panel->setBounds(0, 0, 1008, 600);
            box = new Box(kRed);
            box->setBounds(100, 100, 50, 50);
            panel->addComponent(box);
            frame->setContentPanel(panel);
        }
        host.addView(frame); // the host frame takes the reference
    }

    void draw() { frame->draw(&screen); }
    // Draws until the tree is up to date.
    void settle()
    {
        // The bound of ten draws makes a tree that never gets up to date fail a later check
        // instead of hanging the run. Nothing is reported, so callers test isUpToDate()
        // themselves. Needs a content panel.
        for (int i = 0; i < 10 && !panel->isUpToDate(); ++i)
            draw();
    }
    // Positions are the host frame's, as in move and up: content row 0 is y = 21 while the offset
    // is 0.
    CMouseEventResult down(int x, int y, long buttons = kLButton)
    {
        CPoint p(x, y);
        return frame->onMouseDown(p, buttons);
    }
    CMouseEventResult move(int x, int y, long buttons = kLButton)
    {
        CPoint p(x, y);
        return frame->onMouseMoved(p, buttons);
    }
    // The button mask defaults to 0 here, unlike in down and move, since no button is held after
    // the release.
    CMouseEventResult up(int x, int y, long buttons = 0)
    {
        CPoint p(x, y);
        return frame->onMouseUp(p, buttons);
    }
    int movesSeen() const
    {
        int n = 0;
        // rfind with position 0 can only match at the start, so this is a prefix test: "moved
        // 50,39" counts, "pressed 50,39" does not.
        for (const auto& e : box->events)
            n += e.rfind("moved", 0) == 0 ? 1 : 0;
        return n;
    }

    CFrame host{CRect(0, 0, 1008, 608), nullptr, nullptr};
    COffscreenContext screen{nullptr, 1008, 608, kBlackCColor};
    SizeBridge bridge;
    AFrame* frame = nullptr;
    ColourPanel* panel = nullptr;
    Box* box = nullptr;
};

TEST(Frame, MouseResultsAreThreeWithoutAContentPanelElseOne)
{
    Editor bare(587, false);
    EXPECT_EQ(bare.down(10, 30), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FALSE(bare.frame->onWheel(nullptr, CPoint(10, 30), 1.0f));
    VstKeyCode key{};
    EXPECT_FALSE(bare.frame->keyDown(key));
    bare.frame->idle(5, 5); // nothing to do, nothing breaks
    bare.draw();

    // (10, 30) is (10, 9) in the content, outside the box, so the handled result does not depend
    // on a widget taking the press.
    Editor editor;
    EXPECT_EQ(editor.down(10, 30), kMouseEventHandled);
    EXPECT_EQ(editor.move(12, 30), kMouseEventHandled);
    EXPECT_EQ(editor.up(12, 30), kMouseEventHandled);
}

TEST(Frame, DrawsTheContentBelowTheToolbarBand)
{
    Editor editor;
    editor.settle();
    EXPECT_TRUE(editor.panel->isUpToDate());
    // Content point (120, 120) lies in the box, which covers 100 to 149 both ways. The next check
    // reads column 99, the last one before its left edge.
    EXPECT_EQ(pixelAt(editor.screen, 120, kToolbar + 120), kRed);
    EXPECT_EQ(pixelAt(editor.screen, 99, kToolbar + 120), kBack);
    EXPECT_EQ(pixelAt(editor.screen, 500, kToolbar), kBack);
    EXPECT_EQ(pixelAt(editor.screen, 500, kToolbar - 1), kBlackCColor); // the toolbar's band is not drawn
    ASSERT_NE(editor.frame->getOffscreen(), nullptr);
    // The offscreen picture has the panel's full height, not the 587 rows the control shows.
    EXPECT_EQ(editor.frame->getOffscreen()->getHeight(), 600);
    EXPECT_EQ(editor.frame->getLastContext(), &editor.screen);

    // Scrolled, the content moves up by the offset (at most 600 - 587 rows).
    editor.frame->enableScroll(true);
    editor.frame->setScrollOffset(50);
    EXPECT_EQ(editor.frame->getScrollOffset(), 13);
    editor.draw();
    EXPECT_EQ(pixelAt(editor.screen, 120, kToolbar + 120 - 13), kRed);
    // The box's top edge is now at 21 + 100 - 13 = 108, so row 107 must show the background.
    EXPECT_EQ(pixelAt(editor.screen, 120, kToolbar + 100 - 13 - 1), kBack);
}

TEST(Frame, PositionsInTheHostView)
{
    // Built by hand instead of with Editor, because the control needs a left edge and an offset
    // that are not zero for the sums below to tell them apart.
    CFrame host(CRect(0, 0, 1008, 608), nullptr, nullptr);
    CRect controlRect(4, 30, 1012, 617);
    CPoint offset(4, 9);
    auto* frame = new AFrame(controlRect, nullptr, 0, nullptr, offset, &host, nullptr, nullptr);
    auto* panel = new ColourPanel(kBack);
    panel->setBounds(0, 0, 1008, 600);
    auto* box = new Box(kRed);
    box->setBounds(100, 200, 10, 10);
    panel->addComponent(box);
    frame->setContentPanel(panel);
    // The box was added before the panel had a frame, so this also checks that a widget finds its
    // frame through its parents later on.
    EXPECT_EQ(panel->getFrame(), frame);
    EXPECT_EQ(box->getFrame(), frame);
    // Control edge plus offset: 4 + 4 = 8 across and 30 + 9 = 39 down. The box at (100, 200) is
    // therefore at (108, 239), and scrolling by 5 lifts it to 234.
    EXPECT_EQ(frame->getOffsetX(), 8);
    EXPECT_EQ(frame->getOffsetY(), 39);
    EXPECT_EQ(box->getAbsolutePosX(true), 108);
    EXPECT_EQ(box->getAbsolutePosY(true), 239);
    frame->enableScroll(true);
    frame->setScrollOffset(5);
    EXPECT_EQ(box->getAbsolutePosY(true), 234);
    CRect view;
    frame->getViewRect(view);
    // The view rectangle is the control's own with the scroll offset added to top and bottom: 30 +
    // 5 and 617 + 5. The constructor's offset plays no part in it.
    EXPECT_EQ(view, CRect(4, 35, 1012, 622));
    // This frame was never added to the host, so the test still holds its reference and has to
    // drop it.
    frame->forget();
}

// The scroll arithmetic, each case from a fresh editor whose control is 308 rows high over a
// content panel of 600 (so the offset runs from 0 to 292).
enum Act
{
    kEnable,     // enableScroll(true)
    kAutoScroll, // setAutoScroll(true)
    kSetScroll,  // setScrollOffset(a)
    kPressEmpty, // press at (500, a) on empty content
    kPressBox,   // press at (110, a) on the box, which takes it
    kMove,       // move to (500, a) with the left button
    kMoves,      // b moves to (500, a)
    kWheel,      // wheel of a / 10
};

// Operands an action does not use stay 0, so a row can write {kEnable} alone.
struct Step
{
    Act act;
    int a = 0;
    int b = 0;
};

struct ScrollCase
{
    const char* what;
    std::vector<Step> steps;
    int expected;
};

class FrameScroll : public ::testing::TestWithParam<ScrollCase>
{
};

TEST_P(FrameScroll, Arithmetic)
{
    const ScrollCase& k = GetParam();
    Editor editor(308);
    // The column spans x 100 to 149 over the whole content height. A press at x = 110 therefore
    // hits the box at any scroll offset, and one at x = 500 never does.
    editor.box->setBounds(100, 0, 50, 600); // a column the box takes presses in
    editor.box->takesDrags = false;
    // Starts true so that cases without a wheel step pass. After one unanswered wheel the && below
    // skips the later ones, and the case fails.
    bool answers = true;
    for (const Step& s : k.steps)
    {
        switch (s.act)
        {
        case kEnable:
            editor.frame->enableScroll(true);
            break;
        case kAutoScroll:
            editor.frame->setAutoScroll(true);
            break;
        case kSetScroll:
            editor.frame->setScrollOffset(s.a);
            break;
        case kPressEmpty:
            editor.down(500, s.a);
            break;
        case kPressBox:
            editor.down(110, s.a);
            break;
        case kMove:
            editor.move(500, s.a);
            break;
        case kMoves:
            for (int i = 0; i < s.b; ++i)
                editor.move(500, s.a);
            break;
        case kWheel:
            answers = answers && editor.frame->onWheel(nullptr, CPoint(500, 200), s.a / 10.0f);
            break;
        }
    }
    EXPECT_EQ(editor.frame->getScrollOffset(), k.expected) << k.what;
    EXPECT_TRUE(answers) << k.what << ": the wheel is always answered";
}

// Drags add the press row minus the current row to the offset held at the press: 100 + (300 - 260)
// = 140, where adding to the running offset would give 160. One wheel unit is 30 px, so 1.5 takes
// 100 to 55. Row 21 + 308 - 5 = 324 is 5 px above the control's bottom edge at 329; 3 moves there
// give 30, while 40 would give 400 and are clamped to 292. Four moves at row 10, above the
// control's top, take 100 back to 60.
const ScrollCase kScrollCases[] = {
    {"a drag of 50 px upward on empty content pulls the page 50 down",
     {{kEnable}, {kPressEmpty, 300}, {kMove, 250}},
     50},
    {"a drag far upward is clamped", {{kEnable}, {kPressEmpty, 320}, {kMove, 0}}, 292},
    {"a drag downward at the top stays at 0", {{kEnable}, {kPressEmpty, 100}, {kMove, 300}}, 0},
    {"scrolling disabled: the drag moves nothing", {{kPressEmpty, 300}, {kMove, 250}}, 0},
    {"a press a widget took does not scroll", {{kEnable}, {kPressBox, 300}, {kMove, 250}}, 0},
    {"the drag follows from the offset at the press",
     {{kEnable}, {kSetScroll, 100}, {kPressEmpty, 300}, {kMove, 280}, {kMove, 260}},
     140},
    {"wheel 1.5 scrolls 45 toward the top", {{kEnable}, {kSetScroll, 100}, {kWheel, 15}}, 55},
    {"wheel -0.9 scrolls 27 the other way (truncated)", {{kEnable}, {kSetScroll, 100}, {kWheel, -9}}, 127},
    {"the wheel stops at the top", {{kEnable}, {kSetScroll, 20}, {kWheel, 15}}, 0},
    {"scrolling disabled: the wheel moves nothing", {{kWheel, 15}, {kWheel, -9}}, 0},
    {"auto-scroll 5 px above the bottom edge: 10 px per move",
     {{kEnable}, {kAutoScroll}, {kPressBox, 300}, {kMoves, 21 + 308 - 5, 3}},
     30},
    {"auto-scroll stops at the clamp",
     {{kEnable}, {kAutoScroll}, {kPressBox, 300}, {kMoves, 21 + 308 - 5, 40}},
     292},
    {"auto-scroll near the top goes back",
     {{kEnable}, {kAutoScroll}, {kSetScroll, 100}, {kPressBox, 300}, {kMoves, 10, 4}},
     60},
    {"auto-scroll needs scrolling enabled", {{kAutoScroll}, {kPressBox, 300}, {kMoves, 21 + 308 - 5, 3}}, 0},
};

// Each row becomes a test of its own, so a failing case does not stop the others.
INSTANTIATE_TEST_SUITE_P(Frame, FrameScroll, ::testing::ValuesIn(kScrollCases));

TEST(Frame, ResizeClampsTheOffsetAndReportsTheSize)
{
    struct Case
    {
        const char* what;
        int startScroll;
        int height;
        // -1 keeps the current offset, which is still clamped to the new height.
        int scroll;
        int expected;
    };
    const Case cases[] = {
        {"reduced height, offset kept at 0", 0, 308, -1, 0},
        {"an offset given is clamped to 600 - 308", 0, 308, 500, 292},
        {"the full height clamps a kept offset", 200, 587, -1, 13},
        {"an offset given as is", 0, 308, 40, 40},
    };
    for (const Case& k : cases)
    {
        Editor editor(308);
        editor.frame->enableScroll(true);
        // The control is still 308 rows high here, so 200 is within its limit of 292. Only the
        // later growth to 587 rows forces it down to 600 - 587 = 13.
        editor.frame->setScrollOffset(k.startScroll);
        EXPECT_TRUE(editor.frame->resize(1008, k.height, k.scroll)) << k.what;
        EXPECT_EQ(editor.frame->getScrollOffset(), k.expected) << k.what;
        // One resize must give exactly one report. This is an ASSERT because the next line reads
        // element 0.
        ASSERT_EQ(editor.bridge.sizes.size(), 1u) << k.what;
        // The size reported is the whole editor's, band included: a control of 308 rows gives 329.
        // The host frame must end up at the same size.
        EXPECT_EQ(editor.bridge.sizes[0], std::make_pair(1008, kToolbar + k.height)) << k.what;
        EXPECT_EQ(editor.frame->getViewSize(), CRect(0, kToolbar, 1008, kToolbar + k.height)) << k.what;
        EXPECT_EQ(editor.frame->getMouseableArea(), CRect(0, kToolbar, 1008, kToolbar + k.height)) << k.what;
        CRect hostSize;
        editor.host.getSize(hostSize);
        EXPECT_EQ(hostSize.width(), 1008) << k.what;
        EXPECT_EQ(hostSize.height(), kToolbar + k.height) << k.what;
    }
}

TEST(Frame, NoMouseMovedWhileTheMouseIsStillOrAButtonIsHeld)
{
    Editor editor;
    // Any point over the content now lands on the box, so movesSeen() misses no move that is
    // passed on.
    editor.box->setBounds(0, 0, 1008, 600); // the box is everywhere
    editor.frame->idle(50, 60);
    EXPECT_EQ(editor.movesSeen(), 1);
    EXPECT_EQ(editor.box->events.back(), "moved 50,39"); // host frame to content coordinates
    // Both idle passes compare against one shared last position, so neither repeats the move.
    editor.frame->idle(50, 60);
    editor.frame->idlevst(50, 60);
    EXPECT_EQ(editor.movesSeen(), 1) << "the mouse did not move";

    editor.down(50, 60);
    // Positions polled while the button is held are not passed on but are remembered. That is why
    // (75, 85) after the release counts as no movement, and (76, 85) does.
    editor.frame->idle(70, 80);
    editor.frame->idlevst(75, 85);
    EXPECT_EQ(editor.movesSeen(), 1) << "a button is held";
    editor.up(75, 85);
    editor.frame->idle(75, 85);
    EXPECT_EQ(editor.movesSeen(), 1) << "the last polled position";
    editor.frame->idlevst(76, 85);
    EXPECT_EQ(editor.movesSeen(), 2);
}

TEST(Frame, IdleMarksTheControlDirtyOnlyWhenTheTreeIsOutOfDate)
{
    Editor editor;
    editor.settle();
    // Cleared by hand, so that a set flag afterwards can only come from the idle pass.
    editor.frame->setDirty(false);
    editor.frame->idle(0, 0);
    // The qualified call reads the control's own flag through CView and bypasses any override in
    // AFrame.
    EXPECT_FALSE(editor.frame->CView::isDirty());
    EXPECT_EQ(editor.box->idles, 1); // the widgets' idle ran

    editor.box->repaint();
    editor.frame->idle(0, 0);
    EXPECT_TRUE(editor.frame->CView::isDirty());

    // A pop-up painted by the draw is up to date too.
    Popup popup(kRed, true);
    // The pop-up is a local that is destroyed before the editor, so it is hidden again before the
    // test ends.
    popup.setBounds(200, 200, 40, 40);
    ASSERT_TRUE(editor.panel->showWindow(&popup));
    editor.settle();
    EXPECT_TRUE(editor.panel->isUpToDate());
    EXPECT_EQ(pixelAt(editor.screen, 210, kToolbar + 210), kRed); // at (200, 200) of the content
    editor.frame->setDirty(false);
    editor.frame->idle(0, 0);
    EXPECT_FALSE(editor.frame->CView::isDirty());
    editor.panel->hideWindow(&popup);
    EXPECT_TRUE(editor.frame->CView::isDirty()); // hiding asks for a redraw
    editor.draw();
    EXPECT_EQ(pixelAt(editor.screen, 210, kToolbar + 210), kBack);

    // idlevst asks the host frame to redraw the control at once.
    editor.host.clearInvalidArea();
    editor.box->repaint();
    editor.frame->idlevst(0, 0);
    EXPECT_EQ(editor.host.getInvalidArea(), CRect(0, kToolbar, 1008, 608));
}

// Records what a menu reported, and hides it as the choice widget does.
class MenuListener : public CControlListener
{
  public:
    // Keeps a reference to the caller's pointer, so the editor must outlive the listener.
    explicit MenuListener(AFrame*& frame) : frame(frame) {}
    void valueChanged(CControl* control) override
    {
        values.push_back(static_cast<long>(control->getValue()));
        // Hides the menu from inside its own callback. Passing false leaves the menu's reference
        // with the test, which drops it at the end.
        frame->hideMenu(false);
    }
    AFrame*& frame;
    std::vector<long> values;
};

TEST(Frame, MenusOpenAtTheirWidgetAndGiveTheChosenIndexOrMinusOne)
{
    struct Case
    {
        const char* what;
        // The offset shifts where the menu opens: content row 200 appears at 21 + 200 - 13 = 208
        // when scrolled by 13.
        int scroll;
        long answer;
        long reported;
        int expectTop;
    };
    const Case cases[] = {
        {"entry 2 chosen", 0, 2, 2, kToolbar + 200},
        {"dismissed", 0, -1, -1, kToolbar + 200},
        {"scrolled content", 13, 1, 1, kToolbar + 200 - 13},
        {"a greyed entry is a dismissal", 0, 3, -1, kToolbar + 200},
    };
    for (const Case& k : cases)
    {
        Editor editor;
        editor.frame->enableScroll(true);
        editor.frame->setScrollOffset(k.scroll);
        MenuListener listener(editor.frame);
        // A choice at (100, 200) of the content asks for its menu there, as a zero-size rectangle.
        auto* menu = new COptionMenu(CRect(100, 200, 100, 200), &listener, 7);
        menu->addEntry("zero");
        menu->addEntry("one");
        menu->addEntry("two");
        menu->addEntry("-Ggrey");
        // Neither start value can satisfy the checks below, so a hook that never runs fails the
        // case.
        CRect shownAt(-1, -1, -1, -1);
        bool inHost = false;
        // The hook answers in place of a user. Position and parent are sampled inside it, because
        // the listener has already taken the menu out of the host when showMenu returns.
        COptionMenu::setPopupHook(
            [&](COptionMenu& m)
            {
                shownAt = m.getViewSize();
                inHost = editor.host.isChild(&m);
                return COptionMenu::Answer{&m, k.answer};
            });
        editor.frame->showMenu(menu);
        // The hook captures this pass's locals by reference, so it must be gone before they are.
        COptionMenu::setPopupHook(nullptr);
        EXPECT_EQ(shownAt.left, 100) << k.what;
        EXPECT_EQ(shownAt.top, k.expectTop) << k.what;
        EXPECT_TRUE(inHost) << k.what;
        // Comparing with a one-element list also checks that the listener was called exactly once.
        EXPECT_EQ(listener.values, std::vector<long>{k.reported}) << k.what;
        EXPECT_EQ(editor.frame->getShownMenu(), nullptr) << k.what;
        EXPECT_FALSE(editor.host.isChild(menu)) << k.what;
        menu->forget(); // hidden without release: still the choice's
    }
}

TEST(Frame, ASecondMenuTakesThePlaceOfTheFirst)
{
    Editor editor;
    // Dismisses each menu at once. With no listener to call hideMenu, the menu stays the shown
    // one, which gives the second a first to replace.
    COptionMenu::setPopupHook([](COptionMenu& m) { return COptionMenu::Answer{&m, -1}; });
    auto* first = new COptionMenu(CRect(10, 10, 10, 10), nullptr, 1);
    auto* second = new COptionMenu(CRect(20, 20, 20, 20), nullptr, 2);
    editor.frame->showMenu(first);
    EXPECT_EQ(editor.frame->getShownMenu(), first);
    editor.frame->showMenu(second);
    COptionMenu::setPopupHook(nullptr);
    EXPECT_EQ(editor.frame->getShownMenu(), second);
    EXPECT_FALSE(editor.host.isChild(first));
    EXPECT_EQ(first->getNbReference(), 1); // removed without release
    // The second menu is taken out of the host before the test drops its reference.
    editor.frame->hideMenu(false);
    first->forget();
    second->forget();
}

TEST(Frame, CloseTwiceIsHarmlessAndADrawAfterItPaintsAgain)
{
    Editor editor;
    editor.settle();
    ASSERT_NE(editor.frame->getOffscreen(), nullptr);
    editor.frame->close();
    EXPECT_EQ(editor.frame->getOffscreen(), nullptr);
    EXPECT_FALSE(editor.box->isVisible());
    editor.frame->close();
    EXPECT_EQ(editor.frame->getOffscreen(), nullptr);
    editor.draw();
    ASSERT_NE(editor.frame->getOffscreen(), nullptr);
    // (20, 40) is (20, 19) in the content, background away from the box, which close left
    // invisible.
    EXPECT_EQ(pixelAt(editor.screen, 20, 40), kBack);
}
} // namespace
