// The learn window: its build and texts, where it opens beside a widget, what it shows of an
// assignment, editing through its menus, box and buttons, the range through the ids the bridge
// carries, closing, and following what learning assigns while it is open.
#include "ADisplay.h"
#include "AMidiLearnPanel.h"
#include "ASlider.h"
#include "LearnTestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace learntest;

namespace
{
// The sliders learnClick makes are given this style by address, so it sits at namespace scope and
// outlives every editor in the tests. Its two 20s give the widget the 20 x 20 size behind the +20
// offsets that the placement test expects.
ASliderStyle gLearnableStyle(nullptr, nullptr, 20, 20, 0, 0, 0, 0, 10, 0, nullptr);

// The tests drive the window with simulated mouse input and then read both ends: the widgets, and
// the client the edits have to reach. Each LearnEditor is built on *client, so an editor has to be
// gone before fresh() or release() is called.
class LearnWindow : public ControlFolder
{
  protected:
    // A learnable slider on parameter at (x, y), clicked in learn mode: the bridge opens the window.
    AMidiLearnWindow* learnClick(LearnEditor& e, int parameter, int x = 100, int y = 100)
    {
        widget = new ASlider(&gLearnableStyle, &e.bridge, parameter, true);
        widget->setLocation(x, y);
        e.panel->addComponent(widget);
        // Learn mode has to be on before the click, since it is what makes the click open the
        // window. Nothing here turns it off again, so the later clicks of a test happen in learn
        // mode too.
        client->learnMode.store(true);
        e.click(x + 5, y + 5);
        e.idle();
        // The bridge keeps hold of the window and the caller gets a plain pointer, which is null
        // if the click opened nothing.
        return e.bridge.window.get();
    }
    // Picks an entry of a menu without a user. The answer has to exist before the click that opens
    // the menu, and it stays in scope until clickOn returns.
    static void choose(LearnEditor& e, AChoice* choice, long index)
    {
        const MenuAnswer answer(index);
        e.clickOn(choice);
    }

    // The slider of the latest learnClick, null before the first one. Use it only together with
    // the editor passed to that call.
    ASlider* widget = nullptr;
};

TEST_F(LearnWindow, SizesPlacesOfItsFieldsAndTheirTexts)
{
    LearnEditor e(*client);
    e.bridge.openLearnWindow(e.panel, CPoint(10, 10), 10);
    AMidiLearnWindow* w = e.bridge.window.get();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(e.panel->getWindow(), w);
    EXPECT_EQ(w->getRectAt(w->getX(), w->getY()), CRect(10, 10, 290, 124)) << "280 x 114 at the point";
    EXPECT_FALSE(w->canAutoHide());
    AMidiLearnPanel* p = w->getPanel();
    // The panel leaves a margin of 4 at the left, right and bottom of the 280 x 114 window (280 -
    // 276, 114 - 110). The 16 above it make room for the close button, which spans 2 to 14.
    EXPECT_EQ(p->getRectAt(p->getX(), p->getY()), CRect(4, 16, 276, 110));
    AButton* close = w->getCloseButton();
    EXPECT_EQ(close->getRectAt(close->getX(), close->getY()), CRect(264, 2, 276, 14));
    // The button is placed as a 12 x 12 rectangle while its style says 13 x 13, so place and style
    // are checked separately.
    EXPECT_EQ(close->getStyle()->width, 13);
    EXPECT_EQ(close->getStyle()->height, 13);
    EXPECT_STREQ(p->getParameterName(), "Cutoff");

    struct Field
    {
        const char* what;
        AComponent* widget;
        CRect rect;
    };
    // The order of this table is part of the check, because the loop compares it index by index
    // with the panel's components. The controller choice and the MSB choice share one rectangle,
    // which works because only one of the two is visible at a time.
    const std::vector<Field> fields = {
        {"controller", p->getControllerChoice(), CRect(8, 68, 99, 89)},
        {"state", p->getStateDisplay(), CRect(8, 28, 108, 48)},
        {"clear", p->getClearButton(), CRect(133, 28, 197, 48)},
        {"min", p->getMinSlider(), CRect(208, 28, 230, 89)},
        {"max", p->getMaxSlider(), CRect(238, 28, 260, 89)},
        {"nrpn box", p->getNrpnBox(), CRect(8, 50, 21, 63)},
        {"msb", p->getMsbChoice(), CRect(8, 68, 99, 89)},
        {"lsb", p->getLsbChoice(), CRect(108, 68, 199, 89)},
    };
    // This is an ASSERT because the loop below indexes the components by the table's length.
    ASSERT_EQ(p->getComponents().size(), fields.size());
    for (size_t i = 0; i < fields.size(); ++i)
    {
        SCOPED_TRACE(fields[i].what);
        EXPECT_EQ(p->getComponents()[i], fields[i].widget) << "added in this order";
        AComponent* c = fields[i].widget;
        EXPECT_EQ(c->getRectAt(c->getX(), c->getY()), fields[i].rect);
    }
    // Learn mode stays on while the window is open, so the range sliders must not offer themselves
    // for learning when they are dragged.
    EXPECT_FALSE(p->getMinSlider()->isAssignable());
    EXPECT_FALSE(p->getMaxSlider()->isAssignable());

    struct Texts
    {
        AChoice* choice;
        int count;
        const char* first;
        const char* last;
    };
    // The controller list ends at 119 because MIDI reserves controller numbers 120 to 127 for
    // channel mode messages. Both halves of an NRPN number have 7 bits, hence 128 entries each,
    // from 0 to 127.
    for (const Texts& t : {Texts{p->getControllerChoice(), 120, "Control #0", "Control #119"},
                           Texts{p->getMsbChoice(), 128, "MSB #0", "MSB #127"},
                           Texts{p->getLsbChoice(), 128, "LSB #0", "LSB #127"}})
    {
        SCOPED_TRACE(t.first);
        ASSERT_EQ(t.choice->getStyle()->getNbChoice(), t.count);
        EXPECT_STREQ(t.choice->getStyle()->getChoice(0), t.first);
        EXPECT_STREQ(t.choice->getStyle()->getChoice(t.count - 1), t.last);
        EXPECT_EQ(t.choice->getStyle()->fontSize, 10);
    }
    e.draw(); // the window with its pictures missing draws without them
}

struct PlaceCase
{
    const char* what;
    int x, y; // the widget's place (20 x 20) in the root panel
    int windowX, windowY;
};

TEST_F(LearnWindow, OpensBesideTheWidgetLeftOrRightAboveOrBelow)
{
    // Up to x 500 the window starts at the widget's right edge, x + 20; beyond that it ends at the
    // left edge, x - 280. Up to y 160 it starts below, at y + 20; beyond that it ends above, at y
    // - 114. So (501, 161) gives 501 - 280 = 221 and 161 - 114 = 47.
    const PlaceCase cases[] = {
        {"right half, top: left and below", 600, 100, 600 - 280, 120},
        {"left half, top: right and below", 100, 100, 120, 120},
        {"left half, lower: right and above", 100, 300, 120, 300 - 114},
        {"right half, lower: left and above", 600, 300, 320, 186},
        {"at x 500 and y 160: still right and below", 500, 160, 520, 180},
        {"at x 501 and y 161: left and above", 501, 161, 221, 47},
    };
    for (const PlaceCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Called first in each round, when the editor of the round before has already been
        // destroyed at the end of the loop body.
        fresh();
        LearnEditor e(*client);
        AMidiLearnWindow* w = learnClick(e, 10, c.x, c.y);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(e.panel->getWindow(), w);
        EXPECT_EQ(w->getX(), c.windowX);
        EXPECT_EQ(w->getY(), c.windowY);
        EXPECT_TRUE(widget->hasMoved()) << "the click's release is no click on the widget";
        EXPECT_EQ(client->getLearntParameter(), 10);
        // rfind with position 0 can match only at the start of the string, so this rejects calls
        // that begin with "begin" and not those that merely contain it.
        for (const std::string& call : e.instrument.calls)
            EXPECT_EQ(call.rfind("begin", 0), std::string::npos) << "no gesture began: " << call;
    }
}

struct ShowCase
{
    const char* what;
    const char* config;
    int parameter;
    const char* state;
    bool nrpn;      // the MSB and LSB choices shown instead of the controller choice
    int controller; // the controller choice's entry
    int msb, lsb;
    int box;
    float min, max;
};

TEST_F(LearnWindow, ShowsTheAssignmentOfItsParameter)
{
    // NRPN ids follow the controllers and start at 128: id = 128 + MSB * 128 + LSB. Id 258 is
    // therefore NRPN 130, shown as MSB 1 and LSB 2. A parameter without an assignment shows
    // controller 0 and the full range 0 to 1.
    const ShowCase cases[] = {
        {"controller 7", "a", 10, "ASSIGNED", false, 7, 0, 0, 0, 0.25f, 0.75f},
        {"NRPN 130 (id 258)", "b", 20, "ASSIGNED", true, 0, 1, 2, 1, 0.0f, 0.5f},
        {"unassigned", "a", 30, "UNASSIGNED", false, 0, 0, 0, 0, 0.0f, 1.0f},
    };
    for (const ShowCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        fresh();
        client->load(c.config);
        LearnEditor e(*client);
        AMidiLearnWindow* w = learnClick(e, c.parameter);
        ASSERT_NE(w, nullptr);
        AMidiLearnPanel* p = w->getPanel();
        EXPECT_STREQ(p->getStateDisplay()->getText(), c.state);
        EXPECT_EQ(p->getStateStyle()->colour,
                  std::string(c.state) == "ASSIGNED" ? kWhiteCColor : kGreyCColor);
        EXPECT_EQ(p->getControllerChoice()->isVisible(), !c.nrpn);
        EXPECT_EQ(p->getMsbChoice()->isVisible(), c.nrpn);
        EXPECT_EQ(p->getLsbChoice()->isVisible(), c.nrpn);
        // Only the choices that are visible for the type have their values checked; what the
        // hidden ones hold is left open.
        if (c.nrpn)
        {
            EXPECT_EQ(p->getMsbChoice()->getValue(), c.msb);
            EXPECT_EQ(p->getLsbChoice()->getValue(), c.lsb);
        }
        else
            EXPECT_EQ(p->getControllerChoice()->getValue(), c.controller);
        EXPECT_EQ(p->getNrpnBox()->getStatus(), c.box);
        EXPECT_EQ(p->getMin(), c.min);
        EXPECT_EQ(p->getMax(), c.max);
        // The expected place comes from the slider's own conversion, so this checks that the
        // sliders were moved to the range without fixing pixel positions here.
        EXPECT_EQ(p->getMinSlider()->getPosition(), p->getMinSlider()->value2CursorPos(c.min));
        EXPECT_EQ(p->getMaxSlider()->getPosition(), p->getMaxSlider()->value2CursorPos(c.max));
        e.draw();
    }
}

struct EditStep
{
    enum Kind
    {
        kController,
        kMsb,
        kLsb,
        kBox
    } kind;
    // The menu index to pick. A kBox step ignores it, since clicking the box just toggles it, and
    // the table fills in 0.
    int entry;
};

struct EditCase
{
    const char* what;
    const char* config;
    int parameter;
    std::vector<EditStep> steps;
    ControlMap::Type type;
    int id;
    int msb, lsb; // shown afterwards (NRPN)
};

TEST_F(LearnWindow, EditsAssignThroughTheBridgeAndShowWhatTheyAssigned)
{
    using S = EditStep;
    // Switching the type keeps the raw id, so controller 7 becomes NRPN type with id 7, below the
    // base of 128. It shows as MSB 0 and LSB 0, and the next edit counts from there: LSB 3 gives
    // 128 + 0 + 3 = 131. The top is 128 + 127 * 128 + 127 = 16511.
    const std::vector<EditCase> cases = {
        {"controller entry", "a", 10, {{S::kController, 12}}, T::kTypeController, 12, 0, 0},
        {"box on for controller 7: NRPN type, id kept", "a", 10, {{S::kBox, 0}}, T::kTypeNRPN, 7, 0, 0},
        {"LSB after the box below the base counts MSB 0",
         "a",
         10,
         {{S::kBox, 0}, {S::kLsb, 3}},
         T::kTypeNRPN,
         128 + 3,
         0,
         3},
        {"MSB after the box below the base counts LSB 0",
         "a",
         10,
         {{S::kBox, 0}, {S::kMsb, 2}},
         T::kTypeNRPN,
         128 + 256,
         2,
         0},
        {"LSB of NRPN 130", "b", 20, {{S::kLsb, 9}}, T::kTypeNRPN, 128 + 128 + 9, 1, 9},
        {"MSB of NRPN 130", "b", 20, {{S::kMsb, 4}}, T::kTypeNRPN, 128 + 512 + 2, 4, 2},
        {"top NRPN", "b", 20, {{S::kMsb, 127}, {S::kLsb, 127}}, T::kTypeNRPN, 16511, 127, 127},
        {"box off for an NRPN: controller type, id kept",
         "b",
         20,
         {{S::kBox, 0}},
         T::kTypeController,
         258,
         0,
         0},
        {"box on unassigned: NRPN 0", "a", 30, {{S::kBox, 0}}, T::kTypeNRPN, 0, 0, 0},
        {"then an LSB", "a", 30, {{S::kBox, 0}, {S::kLsb, 5}}, T::kTypeNRPN, 133, 0, 5},
    };
    for (const EditCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        fresh();
        client->load(c.config);
        LearnEditor e(*client);
        AMidiLearnWindow* w = learnClick(e, c.parameter);
        ASSERT_NE(w, nullptr);
        AMidiLearnPanel* p = w->getPanel();
        for (const EditStep& s : c.steps)
        {
            switch (s.kind)
            {
            case S::kController:
                choose(e, p->getControllerChoice(), s.entry);
                break;
            case S::kMsb:
                choose(e, p->getMsbChoice(), s.entry);
                break;
            case S::kLsb:
                choose(e, p->getLsbChoice(), s.entry);
                break;
            case S::kBox:
                e.clickOn(p->getNrpnBox());
                break;
            }
            // Idling after each step lets the window catch up before the next edit, which builds
            // on the half of the number left unchanged: after MSB 127, choosing LSB 127 has to
            // keep that MSB.
            e.idle();
        }
        EXPECT_EQ(client->getControlType(c.parameter), c.type);
        EXPECT_EQ(client->getControlId(c.parameter), c.id);
        EXPECT_EQ(e.bridge.assigned.size(), c.steps.size()) << "one assignment per edit";
        EXPECT_STREQ(p->getStateDisplay()->getText(), "ASSIGNED");
        EXPECT_EQ(p->getNrpnBox()->getStatus(), c.type == T::kTypeNRPN ? 1 : 0);
        // With the box switched off the id stays 258, which has no entry among the 120
        // controllers, so for the controller type only the visibility is checked and not the
        // value.
        if (c.type == T::kTypeNRPN)
        {
            EXPECT_EQ(p->getMsbChoice()->getValue(), c.msb);
            EXPECT_EQ(p->getLsbChoice()->getValue(), c.lsb);
            EXPECT_FALSE(p->getControllerChoice()->isVisible());
        }
        else
            EXPECT_TRUE(p->getControllerChoice()->isVisible());
    }
}

TEST_F(LearnWindow, ClearUnassignsAndShowsItsPressWhileHeld)
{
    LearnEditor e(*client);
    AMidiLearnPanel* p = learnClick(e, 10)->getPanel();
    AButton* clear = p->getClearButton();
    // Press and release are sent separately here, unlike with clickOn, so that the state in
    // between can be read. The assignment is expected to be gone on the press already, before the
    // release.
    const int cx = clear->getAbsolutePosX(true) + 5;
    const int cy = clear->getAbsolutePosY(true) + 5;
    e.down(cx, cy);
    EXPECT_EQ(clear->getStatus(), 1);
    EXPECT_EQ(client->getControlId(10), -1);
    EXPECT_STREQ(p->getStateDisplay()->getText(), "UNASSIGNED");
    EXPECT_EQ(p->getStateStyle()->colour, kGreyCColor);
    e.up(cx, cy);
    EXPECT_EQ(clear->getStatus(), 0);
    e.idle();
    EXPECT_STREQ(p->getStateDisplay()->getText(), "UNASSIGNED");
}

TEST_F(LearnWindow, TheRangeSlidersSetTheLearntEntrysRangeThroughTheirIds)
{
    {
        LearnEditor e(*client);
        AMidiLearnPanel* p = learnClick(e, 10)->getPanel();
        EXPECT_EQ(e.bridge.getParameter(kMinId), 0.25f);
        EXPECT_EQ(e.bridge.getParameter(kMaxId), 0.75f);

        ASlider* minSlider = p->getMinSlider();
        const int mx = minSlider->getAbsolutePosX(true) + 11;
        const int my = minSlider->getAbsolutePosY(true) + 30;
        // One pixel of drag is worth 1/128, and dragging down lowers the value. The minimum goes
        // from 0.25 down by 13/128 to 0.1484375 and the maximum from 0.75 up by 12/128 to 0.84375.
        // These fractions are exact in binary, so the checks below can use EXPECT_EQ on floats.
        e.down(mx, my);
        e.drag(mx, my + 13);
        e.up(mx, my + 13);
        ASlider* maxSlider = p->getMaxSlider();
        const int xx = maxSlider->getAbsolutePosX(true) + 11;
        const int xy = maxSlider->getAbsolutePosY(true) + 30;
        e.down(xx, xy);
        e.drag(xx, xy - 12);
        e.up(xx, xy - 12);
        e.idle();

        EXPECT_EQ(client->getMin(T::kTypeController, 7, 10), 0.25f - 13.0f / 128.0f);
        EXPECT_EQ(client->getMax(T::kTypeController, 7, 10), 0.75f + 12.0f / 128.0f);
        EXPECT_EQ(p->getMin(), 0.25f - 13.0f / 128.0f) << "the window reads the range back";
        EXPECT_EQ(minSlider->getPosition(), minSlider->value2CursorPos(0.25f - 13.0f / 128.0f));
        EXPECT_TRUE(e.instrument.values.find(kMinId) == e.instrument.values.end())
            << "the range ids are no parameters of the instrument";
    }
    // The block above has ended, so the editor no longer refers to the client when it is released.
    // Only then is the file read; the minimum 0.1484375 appears there rounded to six digits.
    release();
    EXPECT_EQ(entriesOnDisk("a.xml"), std::vector<std::string>{"cc 7 -> 10 0.148438..0.84375"});
}

TEST_F(LearnWindow, ClosingHidesItAndDeselectsTheParameterButLearningStaysOn)
{
    LearnEditor e(*client);
    AMidiLearnWindow* w = learnClick(e, 10);
    ASSERT_NE(w, nullptr);
    e.clickOn(w->getCloseButton());
    EXPECT_EQ(e.panel->getWindow(), nullptr);
    // The window is hidden, not destroyed, so w may still be read after the close. With the learnt
    // parameter back at -1, learn() has no target and queues nothing, although learn mode is still
    // on.
    EXPECT_EQ(w->getPanel()->getParameter(), -1);
    EXPECT_EQ(client->getLearntParameter(), -1);
    EXPECT_TRUE(client->learnMode.load());
    client->learn(T::kTypeController, 9, 1.0f);
    EXPECT_EQ(client->getPendingAssignmentCount(), 0) << "controllers moved now queue nothing";

    // The bridge's close of an already hidden window changes nothing more.
    e.bridge.closeLearnWindow();
    EXPECT_TRUE(client->learnMode.load());
}

TEST_F(LearnWindow, FollowsWhatLearningAssignsWhileItIsOpen)
{
    LearnEditor e(*client);
    AMidiLearnPanel* p = learnClick(e, 30)->getPanel();
    EXPECT_STREQ(p->getStateDisplay()->getText(), "UNASSIGNED");
    // The id is 128 + 5 * 128 + 6 = 774, which has to come out as MSB 5 and LSB 6. learn() only
    // queues the request, handleAssignmentRequest() applies it, and the idle after that refreshes
    // the open window.
    client->learn(T::kTypeNRPN, 128 + 5 * 128 + 6, 0.5f);
    ASSERT_EQ(client->getPendingAssignmentCount(), 1);
    client->handleAssignmentRequest();
    e.idle();
    EXPECT_STREQ(p->getStateDisplay()->getText(), "ASSIGNED");
    EXPECT_TRUE(p->getMsbChoice()->isVisible());
    EXPECT_EQ(p->getMsbChoice()->getValue(), 5);
    EXPECT_EQ(p->getLsbChoice()->getValue(), 6);
    EXPECT_EQ(p->getNrpnBox()->getStatus(), 1);
}

TEST_F(LearnWindow, AnAutoHidingPopUpDoesNotDisplaceIt)
{
    LearnEditor e(*client);
    AMidiLearnWindow* w = learnClick(e, 10);
    ANamePopup popup("name");
    // The learn window reports canAutoHide() as false, so the panel has to refuse the pop-up and
    // leave the current window in place.
    EXPECT_FALSE(e.panel->showWindow(&popup));
    EXPECT_EQ(e.panel->getWindow(), w);
}
} // namespace
