// The widget core headless: panels of test widgets updated into offscreen pictures, pop-ups, focus,
// hover, idle and event routing.
#include "AFrame.h"
#include "TestWidgets.h"
#include "WidgetHelpers.h"
#include "cframe.h"

#include <gtest/gtest.h>

#include <memory>

using namespace widgettest;

namespace
{
// The four colours differ, so a single pixel tells which widget painted it last.
constexpr CColor kBack{10, 20, 30, 255};
constexpr CColor kRed{200, 0, 0, 255};
constexpr CColor kGreen{0, 200, 0, 255};
constexpr CColor kBlue{0, 0, 200, 255};

::testing::AssertionResult sameColour(CColor a, CColor b)
{
    if (a == b)
        return ::testing::AssertionSuccess();
    // The int conversions make the channels print as numbers; a char-sized value would be streamed
    // as a character.
    return ::testing::AssertionFailure() << "(" << int(a.red) << "," << int(a.green) << "," << int(a.blue)
                                         << "," << int(a.alpha) << ") vs (" << int(b.red) << ","
                                         << int(b.green) << "," << int(b.blue) << "," << int(b.alpha) << ")";
}

// Comparing text gives a readable failure. The last two numbers are the right and bottom edges,
// not a size: 40 x 40 at (10, 10) is "10,10,50,50".
std::string rectText(const CRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// A root panel 200 x 100 with three boxes: a (10,10 40x40), b over a's right part (40,20 40x40),
// c apart (120,10 40x40).
struct ThreeBoxes
{
    ThreeBoxes()
    {
        panel.setBounds(0, 0, 200, 100);
        a = new Box(kRed);
        a->setBounds(10, 10, 40, 40);
        b = new Box(kGreen);
        b->setBounds(40, 20, 40, 40);
        c = new Box(kBlue);
        c->setBounds(120, 10, 40, 40);
        // The order of adding is the stacking order, so b lies over a where the two overlap.
        panel.addComponent(a);
        panel.addComponent(b);
        panel.addComponent(c);
        // New widgets start out of date. They are painted until nothing is left, and only then are
        // the counters cleared, so a test counts just the painting it causes itself.
        settle(panel, offscreen);
        a->paints = b->paints = c->paints = 0;
        panel.backPaints = 0;
    }

    CRect update()
    {
        // -1 on all sides means nothing has been painted; update leaves it like that when there is
        // nothing to do.
        CRect painted(-1, -1, -1, -1);
        panel.update(&offscreen, 0, 0, painted);
        return painted;
    }

    // Black is none of the test colours, so a spot that was not painted cannot pass for
    // background.
    COffscreenContext offscreen{nullptr, 200, 100, kBlackCColor};
    ColourPanel panel{kBack};
    Box* a;
    Box* b;
    Box* c;
};

// The flags say what is marked before one update; the counts and the rectangle say what that
// update must do.
struct UpdateCase
{
    const char* what;
    bool outA, outB, outC, outPanel;
    int paintsA, paintsB, paintsC, backPaints;
    const char* painted;
};

class PanelUpdate : public ::testing::TestWithParam<UpdateCase>
{
};

TEST_P(PanelUpdate, RepaintsOnlyWhatIsOutOfDateAndWhatLiesOverIt)
{
    const UpdateCase& k = GetParam();
    ThreeBoxes t;
    EXPECT_TRUE(t.panel.isUpToDate());
    // repaint only marks a widget; the painting is done by the update further down, so marks made
    // before it are handled together.
    if (k.outA)
        t.a->repaint();
    if (k.outB)
        t.b->repaint();
    if (k.outC)
        t.c->repaint();
    if (k.outPanel)
        t.panel.repaint();
    const CRect painted = t.update();
    EXPECT_EQ(t.a->paints, k.paintsA) << k.what;
    EXPECT_EQ(t.b->paints, k.paintsB) << k.what;
    EXPECT_EQ(t.c->paints, k.paintsC) << k.what;
    EXPECT_EQ(t.panel.backPaints, k.backPaints) << k.what;
    EXPECT_EQ(rectText(painted), k.painted) << k.what;
}

// With a out of date, b has to be painted after it, since a would otherwise cover b's left edge;
// the result joins 10,10,50,50 and 40,20,80,60 into 10,10,80,60. Marking b alone leaves a
// untouched. With a and c marked the result spans the gap between them, yet the background is not
// painted.
const UpdateCase kUpdateCases[] = {
    {"all up to date: nothing painted, empty result", false, false, false, false, 0, 0, 0, 0, "-1,-1,-1,-1"},
    {"first child out of date: it and the later sibling over it", true, false, false, false, 1, 1, 0, 0,
     "10,10,80,60"},
    {"the later sibling alone: the earlier one under it stays", false, true, false, false, 0, 1, 0, 0,
     "40,20,80,60"},
    {"a child apart from the others", false, false, true, false, 0, 0, 1, 0, "120,10,160,50"},
    {"two children apart", true, false, true, false, 1, 1, 1, 0, "10,10,160,60"},
    {"the panel itself: painted whole", false, false, false, true, 1, 1, 1, 1, "0,0,200,100"},
};

INSTANTIATE_TEST_SUITE_P(Panel, PanelUpdate, ::testing::ValuesIn(kUpdateCases));

TEST(Panel, UpdatedPixelsShowTheRepaintedWidget)
{
    ThreeBoxes t;
    t.a->colour = kBlue;
    // Changing the colour does not mark the box; without this call the update would leave the old
    // red in place.
    t.a->repaint();
    t.update();
    EXPECT_TRUE(sameColour(pixelAt(t.offscreen, 15, 15), kBlue));
    // b was repainted over a, so a's right part is b's again.
    EXPECT_TRUE(sameColour(pixelAt(t.offscreen, 45, 45), kGreen));
    EXPECT_TRUE(sameColour(pixelAt(t.offscreen, 100, 80), kBack));
}

TEST(Panel, APanelPaintedWholeKeepsItsChildrensFlags)
{
    ThreeBoxes t;
    t.panel.repaint();
    t.c->repaint();
    t.update();
    EXPECT_EQ(t.c->paints, 1);
    // Painting the panel whole paints c too, but c's own mark stays. The panel's answer includes
    // its children, so it is still out of date, and a second update paints c once more before
    // things are quiet.
    EXPECT_FALSE(t.c->isUpToDate());
    EXPECT_FALSE(t.panel.isUpToDate());
    t.update();
    EXPECT_EQ(t.c->paints, 2);
    EXPECT_TRUE(t.panel.isUpToDate());
}

TEST(Panel, ChildrenAreClippedToTheirRectangles)
{
    COffscreenContext offscreen(nullptr, 100, 100, kBlackCColor);
    ColourPanel panel(kBack);
    panel.setBounds(0, 0, 100, 100);
    auto* box = new Box(kRed, 10);
    // The box covers pixels 30 to 49 in both directions. The checks take the first and last pixel
    // inside and the nearest ones outside, where the background has to be intact.
    box->setBounds(30, 30, 20, 20);
    panel.addComponent(box);
    CRect painted(-1, -1, -1, -1);
    panel.update(&offscreen, 0, 0, painted);
    EXPECT_TRUE(sameColour(pixelAt(offscreen, 30, 30), kRed));
    EXPECT_TRUE(sameColour(pixelAt(offscreen, 49, 49), kRed));
    EXPECT_TRUE(sameColour(pixelAt(offscreen, 29, 35), kBack));
    EXPECT_TRUE(sameColour(pixelAt(offscreen, 50, 35), kBack));
    EXPECT_TRUE(sameColour(pixelAt(offscreen, 35, 50), kBack));
}

TEST(Panel, NestedPanelsUpdateInRootCoordinatesAndShowTheRootBackground)
{
    COffscreenContext offscreen(nullptr, 300, 200, kBlackCColor);
    ColourPanel root(kBack);
    root.setBounds(0, 0, 300, 200);
    auto* inner = new InnerPanel;
    inner->setBounds(100, 50, 150, 100);
    auto* box = new Box(kRed);
    box->setBounds(10, 20, 30, 30);
    inner->addComponent(box);
    root.addComponent(inner);
    // A panel painted whole leaves its children's marks standing, so it takes three rounds to
    // settle, one for each level.
    EXPECT_EQ(settle(root, offscreen), 3); // root, inner panel, box
    CRect painted(-1, -1, -1, -1);
    EXPECT_TRUE(sameColour(pixelAt(offscreen, 115, 75), kRed));

    // The inner panel painted whole asks the root for its background at its own place.
    root.backPaints = 0;
    inner->repaint();
    // Sets the same rectangle back to the empty mark, so nothing of an earlier result can show up
    // in the next one.
    painted(-1, -1, -1, -1);
    root.update(&offscreen, 0, 0, painted);
    EXPECT_EQ(rectText(painted), "100,50,250,150");
    EXPECT_EQ(root.backPaints, 1);
    EXPECT_EQ(rectText(root.lastBackArea), "100,50,250,150");
    // The offset tells the root where the inner panel lies, so a patterned background would
    // continue without a break.
    EXPECT_EQ(root.lastBackOffset, CPoint(100, 50));

    // A widget inside it alone: only its rectangle, in root coordinates.
    box->repaint();
    // The box is at (10, 20) in a panel at (100, 50), so at (110, 70) in the root; being 30 x 30,
    // it ends at (140, 100).
    painted(-1, -1, -1, -1);
    root.update(&offscreen, 0, 0, painted);
    EXPECT_EQ(rectText(painted), "110,70,140,100");

    // Positions in the root panel's coordinates.
    EXPECT_EQ(box->getAbsolutePosX(false), 110);
    EXPECT_EQ(box->getAbsolutePosY(false), 70);
}

// Removing two children, or hiding two pop-ups, before one update repaints both areas.
TEST(Panel, TwoRemovalsBeforeOneUpdateRepaintBothAreas)
{
    ThreeBoxes t;
    t.panel.removeComponent(t.a);
    t.panel.removeComponent(t.c);
    EXPECT_TRUE(t.panel.isUpToDate()); // the dirty rectangle is not part of the answer
    const CRect painted = t.update();
    // The areas left by a, 10,10,50,50, and c, 120,10,160,50, are joined into one dirty rectangle.
    // If the second removal replaced the first, a would stay visible.
    EXPECT_EQ(rectText(painted), "10,10,160,50");
    EXPECT_TRUE(sameColour(pixelAt(t.offscreen, 15, 15), kBack));
    EXPECT_TRUE(sameColour(pixelAt(t.offscreen, 150, 40), kBack));
    EXPECT_TRUE(sameColour(pixelAt(t.offscreen, 45, 45), kGreen)); // b, under the area, is painted again
    EXPECT_TRUE(t.panel.getDirtyRect().isEmpty());
    // A removed child belongs to the caller again, so both are deleted here.
    delete t.a;
    delete t.c;
}

TEST(Panel, TwoHiddenPopupsBeforeOneUpdateRepaintBothAreas)
{
    ThreeBoxes t;
    Popup first(kBlue, true), second(kBlue, true);
    first.setBounds(0, 60, 30, 30);
    second.setBounds(170, 60, 30, 30);
    for (Popup* p : {&first, &second})
    {
        ASSERT_TRUE(t.panel.showWindow(p));
        CRect painted(-1, -1, -1, -1);
        // A pop-up is painted by its own call, not by the panel's update, and the rectangle it
        // reports is its own.
        t.panel.paintWindow(&t.offscreen, 0, 0, painted);
        EXPECT_EQ(rectText(painted), rectText(p->getRectAt(p->getX(), p->getY())));
        t.panel.hideWindow(p);
    }
    EXPECT_EQ(t.panel.getWindow(), nullptr);
    // One update has to clear both places: (5, 65) lay in the first pop-up and (195, 85) in the
    // second.
    t.update();
    EXPECT_TRUE(sameColour(pixelAt(t.offscreen, 5, 65), kBack));
    EXPECT_TRUE(sameColour(pixelAt(t.offscreen, 195, 85), kBack));
}

TEST(Panel, AWidgetRemovedFromANestedPanelIsRepaintedAway)
{
    COffscreenContext offscreen(nullptr, 300, 200, kBlackCColor);
    ColourPanel root(kBack);
    root.setBounds(0, 0, 300, 200);
    auto* inner = new InnerPanel;
    inner->setBounds(100, 50, 150, 100);
    auto* box = new Box(kRed);
    box->setBounds(10, 20, 30, 30);
    inner->addComponent(box);
    root.addComponent(inner);
    settle(root, offscreen);
    inner->removeComponent(box);
    // The root does not call itself out of date after a removal further down, but its next update
    // still repaints the area, given in root coordinates, and its background shows through the
    // inner panel.
    EXPECT_TRUE(root.isUpToDate());
    CRect painted(-1, -1, -1, -1);
    root.update(&offscreen, 0, 0, painted);
    EXPECT_EQ(rectText(painted), "110,70,140,100");
    EXPECT_TRUE(sameColour(pixelAt(offscreen, 115, 75), kBack));
    delete box;
}

TEST(Panel, RemovingSomethingThatIsNotAChildIsIgnored)
{
    ThreeBoxes t;
    Box stranger(kRed);
    // The stranger's rectangle lies over a, so treating it as a child would leave a dirty area
    // behind; it must stay empty.
    stranger.setBounds(0, 0, 50, 50);
    t.panel.removeComponent(&stranger);
    EXPECT_TRUE(t.panel.getDirtyRect().isEmpty());
    EXPECT_EQ(t.panel.getComponentCount(), 3);
}

// Pop-ups of the root panel are kept inside the frame control's view, less 30 px at the bottom.
struct ClampCase
{
    const char* what;
    int x, y, w, h;
    int expectX, expectY;
};

class PopupClamp : public ::testing::TestWithParam<ClampCase>
{
};

TEST_P(PopupClamp, IntoTheFrame)
{
    const ClampCase& k = GetParam();
    CRect frameRect(0, 0, 1008, 608);
    CFrame host(frameRect, nullptr, nullptr);
    // The view begins at row 21 and ends at 608; less the 30 px band, pop-ups may use x 0 to 1008
    // and y 21 to 578.
    CRect controlRect(0, 21, 1008, 608);
    CPoint offset(0, 0);
    auto* frame = new AFrame(controlRect, nullptr, 0, nullptr, offset, &host, nullptr, nullptr);
    auto* root = new ColourPanel(kBack);
    root->setBounds(0, 0, 1008, 600);
    frame->setContentPanel(root);
    Popup popup(kBlue, true);
    popup.setBounds(k.x, k.y, k.w, k.h);
    EXPECT_TRUE(root->showWindow(&popup)) << k.what;
    EXPECT_EQ(popup.getX(), k.expectX) << k.what;
    EXPECT_EQ(popup.getY(), k.expectY) << k.what;
    EXPECT_EQ(popup.getContainer(), root) << k.what;
    EXPECT_EQ(popup.shows, 1) << k.what;
    // The pop-up is on the stack and the panel only points to it, so it is taken down before the
    // frame is released.
    root->hideWindow(nullptr);
    frame->forget();
}

// 300 px at x 900 would end at 1200, so it moves to 1008 - 300 = 708; 100 px high at y 500 moves
// to 578 - 100 = 478. When the pop-up is larger than the view the left and top limits win: 1008 -
// 1200 is negative, so x is 0, and 578 - 700 gives y 21.
const ClampCase kClampCases[] = {
    {"inside: unchanged", 100, 100, 300, 200, 100, 100},
    {"300 px wide at x 900 moves left", 900, 100, 300, 200, 708, 100},
    {"wider than the view sticks to the left", 900, 100, 1200, 200, 0, 100},
    {"its bottom in the 30 px band moves up", 100, 500, 300, 100, 100, 478},
    {"never in the top 21 rows", 100, 0, 300, 100, 100, 21},
    {"taller than the view sticks to the top", 100, 300, 300, 700, 100, 21},
    {"left of the view", -50, 100, 300, 100, 0, 100},
};

INSTANTIATE_TEST_SUITE_P(Panel, PopupClamp, ::testing::ValuesIn(kClampCases));

TEST(Panel, NestedPanelsHandTheirPopupsToTheRoot)
{
    ColourPanel root(kBack);
    root.setBounds(0, 0, 500, 500);
    auto* inner = new InnerPanel;
    inner->setBounds(100, 50, 200, 200);
    root.addComponent(inner);
    Popup popup(kBlue, true);
    popup.setBounds(10, 10, 50, 50);
    // The position was given in the inner panel's coordinates, so handing the pop-up on adds (100,
    // 50) to it: (10, 10) becomes (110, 60). Both panels then answer with the same window, and
    // either can hide it.
    EXPECT_TRUE(inner->showWindow(&popup));
    EXPECT_EQ(root.getWindow(), &popup);
    EXPECT_EQ(inner->getWindow(), &popup);
    EXPECT_EQ(popup.getX(), 110); // root coordinates; without a frame, nothing is clamped
    EXPECT_EQ(popup.getY(), 60);
    inner->hideWindow(&popup);
    EXPECT_EQ(root.getWindow(), nullptr);
}

// Whether a new pop-up displaces the one shown.
struct AutoHideCase
{
    const char* what;
    bool shownAutoHides;
    bool newAutoHides;
    bool shown; // the answer of showWindow
};

TEST(Panel, AnAutoHidingPopupNeverDisplacesOneThatCannot)
{
    // Only one of the four pairs is refused: a pop-up that hides by itself may not push away one
    // that does not.
    const AutoHideCase cases[] = {
        {"hover pop-up replaces hover pop-up", true, true, true},
        {"learn window replaces a hover pop-up", true, false, true},
        {"hover pop-up refused over the learn window", false, true, false},
        {"learn window replaces a learn window", false, false, true},
    };
    for (const AutoHideCase& k : cases)
    {
        ColourPanel root(kBack);
        root.setBounds(0, 0, 500, 500);
        Popup old(kBlue, k.shownAutoHides), next(kRed, k.newAutoHides);
        old.setBounds(0, 0, 50, 50);
        next.setBounds(100, 100, 50, 50);
        ASSERT_TRUE(root.showWindow(&old));
        EXPECT_TRUE(root.showWindow(&old)) << "the same pop-up again";
        EXPECT_EQ(root.showWindow(&next), k.shown) << k.what;
        // After a refusal nothing may have changed: the old pop-up stays, the new one is not told
        // it was shown, and no area is dirty. After a change the old one's rectangle is dirty, so
        // the next update removes its picture.
        EXPECT_EQ(root.getWindow(), k.shown ? &next : &old) << k.what;
        EXPECT_EQ(next.shows, k.shown ? 1 : 0) << k.what;
        EXPECT_EQ(rectText(root.getDirtyRect()), k.shown ? "0,0,50,50" : "-1,-1,-1,-1") << k.what;
    }
}

TEST(Panel, APressOnEmptySpaceClearsTheFocusAndRepaints)
{
    ThreeBoxes t;
    EXPECT_TRUE(t.panel.mousePressed(15, 15, kLButton));
    EXPECT_EQ(t.panel.getFocusComponent(), t.a);
    // The focus comes before the press, and the press arrives in the box's own coordinates: 15 -
    // 10 = 5.
    EXPECT_EQ(t.a->events, (std::vector<std::string>{"gained", "pressed 5,5"}));
    EXPECT_TRUE(t.panel.isUpToDate());

    // No child lies at (100, 80), so the press answers false, a loses the focus and the panel is
    // marked to be painted whole.
    EXPECT_FALSE(t.panel.mousePressed(100, 80, kLButton));
    EXPECT_EQ(t.panel.getFocusComponent(), nullptr);
    EXPECT_EQ(t.a->events.back(), "lost");
    EXPECT_FALSE(t.panel.isUpToDate());
    t.update();
    EXPECT_EQ(t.panel.backPaints, 1); // painted whole
    EXPECT_TRUE(t.panel.isUpToDate());
}

TEST(Panel, PressesGoToTheTopmostVisibleChildThatTakesThem)
{
    ThreeBoxes t;
    // (45, 25) lies in a and in b, b on top.
    t.b->takesPresses = false;
    EXPECT_TRUE(t.panel.mousePressed(45, 25, kLButton));
    // b is on top and is asked first. It gets the focus before its answer is known, so on refusing
    // the press it has to lose it again before a is tried.
    EXPECT_EQ(t.b->events, (std::vector<std::string>{"gained", "pressed 5,5", "lost"}));
    EXPECT_EQ(t.a->events, (std::vector<std::string>{"gained", "pressed 35,15"}));
    EXPECT_EQ(t.panel.getFocusComponent(), t.a);

    // An invisible child is passed over.
    t.a->events.clear();
    t.b->events.clear();
    t.b->takesPresses = true;
    t.b->setVisible(false);
    EXPECT_TRUE(t.panel.mousePressed(45, 25, kLButton));
    EXPECT_TRUE(t.b->events.empty());
    // No "gained" this time: a still has the focus from the press before.
    EXPECT_EQ(t.a->events, (std::vector<std::string>{"pressed 35,15"}));

    // Drags and releases go to the focus component, in its coordinates, wherever the pointer is.
    EXPECT_TRUE(t.panel.mouseDragged(150, 90));
    EXPECT_TRUE(t.panel.mouseReleased(0, 0));
    EXPECT_EQ(t.a->events, (std::vector<std::string>{"pressed 35,15", "dragged 140,80", "released -10,-10"}));
}

TEST(Panel, HoverFollowsTheChildThatTakesTheMove)
{
    ThreeBoxes t;
    EXPECT_TRUE(t.panel.mouseMoved(15, 15));
    EXPECT_EQ(t.panel.getHoverComponent(), t.a);
    EXPECT_TRUE(t.panel.mouseMoved(130, 20));
    EXPECT_EQ(t.panel.getHoverComponent(), t.c);
    // a is told it has been left once c takes the move. A move over nothing ends c's hover in the
    // same way.
    EXPECT_EQ(t.a->events, (std::vector<std::string>{"moved 5,5", "exited"}));
    EXPECT_FALSE(t.panel.mouseMoved(100, 90));
    EXPECT_EQ(t.panel.getHoverComponent(), nullptr);
    EXPECT_EQ(t.c->events.back(), "exited");
    EXPECT_FALSE(t.panel.mouseDragged(1, 1)); // no focus component
    EXPECT_FALSE(t.panel.mouseReleased(1, 1));
}

TEST(Panel, APopupTakesTheMouseInsideItAndTheWheelOutsideHidesIt)
{
    ThreeBoxes t;
    Popup popup(kBlue, true);
    popup.setBounds(10, 10, 60, 60); // over a and b
    auto* inside = new Box(kRed);
    inside->setBounds(5, 5, 10, 10);
    popup.addComponent(inside);
    ASSERT_TRUE(t.panel.showWindow(&popup));

    // Two offsets come off on the way down: (20, 20) is (10, 10) in the pop-up and (5, 5) in the
    // box. The panel's focus is the pop-up, which passes the press on to its own child. The
    // covered box a hears nothing.
    EXPECT_TRUE(t.panel.mousePressed(20, 20, kLButton));
    EXPECT_EQ(t.panel.getFocusComponent(), &popup);
    EXPECT_EQ(inside->events, (std::vector<std::string>{"gained", "pressed 5,5"}));
    EXPECT_TRUE(t.a->events.empty());
    // A press inside the pop-up on nothing of it still answers true.
    EXPECT_TRUE(t.panel.mousePressed(60, 60, kLButton));
    EXPECT_TRUE(t.panel.mouseMoved(60, 60));

    // The wheel outside hides the pop-up and still does its work in the same call: c gets the
    // focus and then the wheel. On empty space the answer is still true, but the focus is cleared.
    EXPECT_TRUE(t.panel.onWheel(130, 20, 1.0f)); // outside the pop-up, on c
    EXPECT_EQ(t.panel.getWindow(), nullptr);
    EXPECT_EQ(t.panel.getFocusComponent(), t.c);
    EXPECT_EQ(t.c->events, (std::vector<std::string>{"gained", "wheel 10,10"}));
    EXPECT_TRUE(t.panel.onWheel(100, 90, 1.0f)); // on nothing
    EXPECT_EQ(t.panel.getFocusComponent(), nullptr);
}

TEST(Panel, KeysGoToTheChildrenFirstToLast)
{
    ThreeBoxes t;
    VstKeyCode key{};
    // With no taker the key has been offered to the boxes and the answer is false; the records are
    // cleared after it for the next round.
    EXPECT_FALSE(t.panel.onKeyDown(key));
    t.b->takesKeys = true;
    t.a->events.clear();
    t.b->events.clear();
    t.c->events.clear();
    // a sees the key and declines, b takes it, and c is no longer asked. None of the boxes has the
    // focus, so keys do not depend on it.
    EXPECT_TRUE(t.panel.onKeyDown(key));
    EXPECT_EQ(t.a->events, std::vector<std::string>{"key"});
    EXPECT_EQ(t.b->events, std::vector<std::string>{"key"});
    EXPECT_TRUE(t.c->events.empty());
}

TEST(Panel, AChildWhoseIdleRemovesASiblingEndsThePass)
{
    ThreeBoxes t;
    // The check keeps the second pass from removing b again, so that pass runs to its end.
    t.a->onIdle = [&]
    {
        if (t.panel.containsComponent(t.b))
            t.panel.removeComponent(t.b);
    };
    t.panel.idle();
    EXPECT_EQ(t.a->idles, 1);
    // The list changed under the loop, so the pass stops after a. c misses one turn, which the
    // next pass makes up for.
    EXPECT_EQ(t.b->idles, 0);
    EXPECT_EQ(t.c->idles, 0);
    t.panel.idle();
    EXPECT_EQ(t.a->idles, 2);
    EXPECT_EQ(t.c->idles, 1);
    delete t.b;
}

TEST(Panel, ComponentAtAndVisibilityReachTheChildren)
{
    ThreeBoxes t;
    // This search runs from first to last, the other way round from presses: at (45, 25) it gives
    // a, although b is on top and would get the press.
    EXPECT_EQ(t.panel.getComponentAt(45, 25), t.a); // first to last
    EXPECT_EQ(t.panel.getComponentAt(100, 90), &t.panel);
    // The call goes to the children and leaves the panel's own flag alone. It also marks them out
    // of date.
    t.panel.setVisible(false);
    EXPECT_TRUE(t.panel.isVisible());
    EXPECT_FALSE(t.a->isVisible());
    EXPECT_FALSE(t.c->isVisible());
    EXPECT_FALSE(t.a->isUpToDate());
}

TEST(Panel, RemoveDeleteAllEmptiesTheList)
{
    ColourPanel panel(kBack);
    auto* box = new Box(kRed);
    panel.addComponent(box);
    EXPECT_EQ(box->getContainer(), &panel);
    EXPECT_EQ(box->getContainerPanel(), &panel);
    // The panel deletes the box here, so the pointer must not be used after this call.
    panel.removeDeleteAllComponents();
    EXPECT_EQ(panel.getComponentCount(), 0);
}
} // namespace
