// Option menus without a display: entries and their prefixes, check marks, submenus, the current
// entry, and the answer of a popup (chosen index, or -1 when dismissed) through the listener.
#include "ViewKitTestSupport.h"

#include <gtest/gtest.h>

using namespace viewkit_test;

namespace
{
// Answers every popup with the given menu and index while it lives.
class ScriptedPopups
{
  public:
    // The lambda captures this, so the object must stay at one address until its destructor clears
    // the hook. The hook is shared by all menus: a second object alive at the same time would take
    // over the answers, and whichever is destroyed first would clear the hook for both.
    explicit ScriptedPopups(std::function<COptionMenu::Answer(COptionMenu&)> answer)
    {
        COptionMenu::setPopupHook([this, answer](COptionMenu& menu) {
            ++shown;
            return answer(menu);
        });
    }
    ~ScriptedPopups() { COptionMenu::setPopupHook(nullptr); }
    int shown = 0;
};

// The caller receives the reference made by new: a test either calls forget itself or passes the
// menu to a frame with addView. Index 3 is the separator and index 4 the greyed "Paste"; the cases
// below count on this order.
COptionMenu* patchMenu(CControlListener* listener)
{
    auto* menu = new COptionMenu(CRect(10, 10, 40, 26), listener, 2096);
    menu->addEntry("1");
    menu->addEntry("2");
    menu->addEntry("New");
    menu->addEntry("-");
    menu->addEntry("-GPaste");
    return menu;
}
} // namespace

TEST(OptionMenu, EntriesSeparatorsAndGreyedEntries)
{
    COptionMenu* menu = patchMenu(nullptr);
    EXPECT_EQ(menu->getNbEntries(), 5);
    EXPECT_TRUE(menu->getEntry(3)->isSeparator());
    EXPECT_FALSE(menu->getEntry(3)->isEnabled());
    EXPECT_STREQ(menu->getEntry(4)->getTitle(), "Paste") << "the prefix is not shown";
    EXPECT_FALSE(menu->getEntry(4)->isEnabled());
    EXPECT_TRUE(menu->getEntry(2)->isEnabled());
    char text[256];
    // This overload writes into a buffer whose length it is not told, so the buffer must have room
    // for the whole title.
    EXPECT_TRUE(menu->getEntry(2, text));
    EXPECT_STREQ(text, "New");
    EXPECT_EQ(menu->getIndex("New"), 2);
    EXPECT_EQ(menu->getIndex("Nothing"), -1);
    EXPECT_TRUE(menu->setEntry(2, "Copy"));
    EXPECT_STREQ(menu->getEntry(2)->getTitle(), "Copy");
    menu->addEntry("first", 0);
    EXPECT_STREQ(menu->getEntry(0)->getTitle(), "first") << "inserted at an index";
    EXPECT_TRUE(menu->removeEntry(0));
    // Five entries are left after the insertion and the removal, so 9 is out of range for removal
    // and lookup alike.
    EXPECT_FALSE(menu->removeEntry(9));
    EXPECT_EQ(menu->getEntry(9), nullptr);
    EXPECT_TRUE(menu->removeAllEntry());
    EXPECT_EQ(menu->getNbEntries(), 0);
    menu->forget();
}

TEST(OptionMenu, CurrentEntryAndNoCurrentEntry)
{
    COptionMenu* menu = patchMenu(nullptr);
    EXPECT_EQ(menu->getCurrentIndex(), 0);
    EXPECT_TRUE(menu->setCurrent(4));
    EXPECT_EQ(menu->getCurrentIndex(), 4);
    // One separator lies before entry 4, so 4 - 1 = 3. The next call goes the other way: 3 without
    // separators is entry 4, while 3 with them would be the separator itself. Greyed "Paste" can
    // be made current here; greying only stops it from being chosen in a popup.
    EXPECT_EQ(menu->getCurrentIndex(false), 3) << "without counting the separator";
    EXPECT_TRUE(menu->setCurrent(3, false));
    EXPECT_EQ(menu->getCurrentIndex(), 4);
    // The result is false although the call does change something: the current entry is cleared.
    // False therefore does not mean that the old entry was kept.
    EXPECT_FALSE(menu->setCurrent(-1));
    EXPECT_EQ(menu->getCurrentIndex(), -1) << "no current entry";
    EXPECT_EQ(menu->getCurrent(), nullptr);
    // The value is read as an entry index, which also brings the menu back from having no current
    // entry.
    menu->setValue(1.f);
    EXPECT_EQ(menu->getCurrentIndex(), 1);
    menu->forget();
}

TEST(OptionMenu, CheckMarks)
{
    auto* menu = new COptionMenu(CRect(0, 0, 10, 10), nullptr, 99001, nullptr, nullptr, 3073);
    // Index -1 appends, so the names keep their order: "-" is at 3, "A" at 4 and "B" at 5. The
    // dash makes a separator with flags 0 too.
    for (const char* name : {"New Config", "Save Config As", "Delete Current Config", "-", "A", "B"})
        menu->addEntry(name, -1, 0);
    EXPECT_TRUE(menu->checkEntry(4, true));
    EXPECT_TRUE(menu->checkEntry(5, true));
    EXPECT_TRUE(menu->isCheckEntry(4));
    EXPECT_FALSE(menu->checkEntry(3, true)) << "a separator takes no check mark";
    // Both 4 and 5 are checked at this point, so the call has to clear a mark as well as keep one.
    EXPECT_TRUE(menu->checkEntryAlone(5));
    EXPECT_FALSE(menu->isCheckEntry(4));
    EXPECT_TRUE(menu->isCheckEntry(5));
    menu->addEntry("C", -1, CMenuItem::kChecked);
    EXPECT_TRUE(menu->isCheckEntry(6)) << "the check-mark flag of addEntry";
    menu->forget();
}

TEST(OptionMenu, ShownOnTakeFocusAnsweringTheChosenIndexOrMinusOne)
{
    struct Case
    {
        const char* what;
        // What the scripted popup returns as its index; reported is the value the listener then
        // reads from the menu. For a dismissal that value is -1 while the current entry stays at
        // 1, so value and current index differ.
        long answer;
        float reported;
        long current; // afterwards
    };
    const Case cases[] = {
        {"an entry", 2, 2.f, 2},
        {"dismissed", -1, -1.f, 1},
        {"a greyed entry counts as dismissed", 4, -1.f, 1},
        {"a separator counts as dismissed", 3, -1.f, 1},
        {"an index beyond the entries", 17, -1.f, 1},
    };
    for (const Case& c : cases)
    {
        // Each case gets its own frame, listener and menu, so the counts start at zero. Locals go
        // in reverse order: the popup hook is cleared before the listener and the frame disappear.
        CFrame frame(CRect(0, 0, 100, 100), nullptr, nullptr);
        RecordingListener listener;
        COptionMenu* menu = patchMenu(&listener);
        // Entry 1 is neither the default 0 nor one of the scripted answers, so a current index of
        // 1 afterwards shows that it was kept.
        menu->setCurrent(1);
        ScriptedPopups popups([&](COptionMenu& m) { return COptionMenu::Answer{&m, c.answer}; });
        // As the frame control shows a widget's menu.
        frame.addView(menu);
        // The popup is answered inside this call, so the results can be checked straight after it.
        menu->takeFocus();
        EXPECT_EQ(popups.shown, 1) << c.what;
        ASSERT_EQ(listener.calls.size(), 1u) << c.what;
        EXPECT_EQ(listener.calls[0].control, menu) << c.what;
        EXPECT_EQ(listener.calls[0].value, c.reported) << c.what;
        EXPECT_EQ(menu->getLastResult(), c.answer == 2 ? 2 : -1) << c.what;
        EXPECT_EQ(menu->getCurrentIndex(), c.current) << c.what;
        // A dismissal is bracketed by one begin and one end just like a choice.
        EXPECT_EQ(listener.begins, 1) << c.what;
        EXPECT_EQ(listener.ends, 1) << c.what;
        EXPECT_FALSE(menu->isPopupShowing()) << c.what;
    }
}

TEST(OptionMenu, AClickOpensItAndWithoutAnswerAnOffscreenFrameDismisses)
{
    CFrame frame(CRect(0, 0, 100, 100), nullptr, nullptr);
    RecordingListener listener;
    COptionMenu* menu = patchMenu(&listener);
    frame.addView(menu);
    // The point lies inside the menu, which covers (10, 10) to (40, 26). No popup hook is set in
    // this test.
    CPoint p(12, 12);
    EXPECT_EQ(frame.onMouseDown(p, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].value, -1.f) << "nowhere to show it";
    EXPECT_EQ(menu->getCurrentIndex(), 0) << "the previous entry stays current";
}

TEST(OptionMenu, AChoiceInASubmenuIsReportedByTheSubmenu)
{
    CFrame frame(CRect(0, 0, 100, 100), nullptr, nullptr);
    RecordingListener listener;
    auto* banks = new COptionMenu(CRect(0, 0, 10, 10), &listener, 2093, nullptr, nullptr, 3073);
    auto* presets = new COptionMenu(CRect(0, 0, 10, 10), &listener, 2095, nullptr, nullptr, 3073);
    presets->addEntry("Init");
    presets->addEntry("Brass");
    banks->addEntry(presets, "Factory");
    // The creation reference is dropped once addEntry has taken its own, which leaves the count of
    // 1 checked below. Calling forget before addEntry would destroy the submenu.
    presets->forget(); // the bank menu holds it
    banks->addEntry("-");
    banks->addEntry("New bank ...");
    EXPECT_EQ(banks->getSubMenu(0), presets);
    EXPECT_EQ(presets->getNbReference(), 1);

    frame.addView(banks);
    // The hook is called for the bank menu but names presets in its answer: the menu in the answer
    // decides who reports, and the index counts that menu's entries.
    ScriptedPopups popups([&](COptionMenu&) { return COptionMenu::Answer{presets, 1}; });
    banks->takeFocus();
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].control, presets);
    EXPECT_EQ(listener.calls[0].tag, 2095);
    EXPECT_EQ(listener.calls[0].value, 1.f);
    // Neither a valid index nor the -1 of a dismissal, so a call that leaves it unwritten would
    // show.
    long index = -2;
    EXPECT_EQ(banks->getLastItemMenu(index), presets);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(presets->getCurrentIndex(), 1);

    // The submenu entry itself is no choice.
    listener.calls.clear();
    // Replaces the hook that popups installed, so popups.shown no longer counts. The destructor of
    // popups still clears this one at the end of the test.
    COptionMenu::setPopupHook([&](COptionMenu&) { return COptionMenu::Answer{banks, 0}; });
    banks->takeFocus();
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].control, banks);
    EXPECT_EQ(listener.calls[0].value, -1.f);
}

TEST(OptionMenu, ChooseAppliesAnAnswerDirectly)
{
    RecordingListener listener;
    COptionMenu* menu = patchMenu(&listener);
    menu->setNbItemsPerColumn(24);
    EXPECT_EQ(menu->getNbItemsPerColumn(), 24);
    // No frame and no popup hook are needed. The second call reports -1 but leaves entry 1
    // current, as a dismissed popup does.
    menu->choose(1);
    menu->choose(4);
    ASSERT_EQ(listener.calls.size(), 2u);
    EXPECT_EQ(listener.calls[0].value, 1.f);
    EXPECT_EQ(listener.calls[1].value, -1.f) << "greyed";
    EXPECT_EQ(menu->getCurrentIndex(), 1);
    menu->forget();
}

namespace
{
// Removes the menu from the frame while it reports, as a widget's menu is taken away.
struct RemovingListener : public CControlListener
{
    // Must be set before the first report, since valueChanged uses it unchecked.
    CFrame* frame = nullptr;
    void valueChanged(CControl* control) override { frame->removeView(control, true); }
};

// Logs a begin as the tag and an end as its negative, so one list shows both kinds and their
// order. Tag 0 would look the same for both.
class EditRecorder : public AEffGUIEditor
{
  public:
    EditRecorder() : AEffGUIEditor(nullptr) {}
    void beginEdit(VstInt32 index) override { log.push_back(index); }
    void endEdit(VstInt32 index) override { log.push_back(-index); }
    std::vector<VstInt32> log;
};
} // namespace

TEST(OptionMenu, EditEndsAtTheEditorEvenWhenTheListenerRemovedTheMenu)
{
    EditRecorder editor;
    CFrame frame(CRect(0, 0, 100, 100), nullptr, &editor);
    RemovingListener listener;
    listener.frame = &frame;
    COptionMenu* menu = patchMenu(&listener);
    frame.addView(menu);
    ScriptedPopups popups([](COptionMenu& m) { return COptionMenu::Answer{&m, 0}; });
    // The listener makes the frame drop its reference during this call, and the test holds none of
    // its own. The menu pointer must not be used afterwards; only the frame and the editor are
    // checked.
    menu->takeFocus();
    EXPECT_EQ(frame.getNbViews(), 0);
    EXPECT_EQ(editor.log, (std::vector<VstInt32>{2096, -2096}));
}

TEST(OptionMenu, DrawsItsCurrentEntryUnlessNoTextStyle)
{
    for (long style : {0L, static_cast<long>(kNoTextStyle)})
    {
        CFrame frame(CRect(0, 0, 60, 20), nullptr, nullptr);
        auto* menu = new COptionMenu(CRect(0, 0, 60, 20), nullptr, 0, nullptr, nullptr, style);
        menu->addEntry("x4");
        menu->setFont(kNormalFontSmall);
        menu->setFontColor(kGreenCColor);
        menu->setBackColor(kBlackCColor);
        menu->setFrameColor(kBlackCColor);
        frame.addView(menu);
        COffscreenContext context(&frame, 60, 20, kBlackCColor);
        frame.draw(&context);
        int green = 0;
        // Back and frame are black, so only the text can bring green above 100. The test asks for
        // more than 5 such pixels rather than an exact picture, because glyph shapes and edge
        // smoothing depend on the font.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 60; ++x)
                green += context.getImage().getPixelAt(x, y).getGreen() > 100 ? 1 : 0;
        if (style == 0)
            EXPECT_GT(green, 5) << "the current entry's text";
        else
            EXPECT_EQ(green, 0) << "no text";
    }
}
