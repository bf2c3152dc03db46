// Note names, the picture keyboard's click and frame tables, the range field with its keyboard
// window and mini keyboard, and the ribbon; mouse events go in through the frame control and the
// notes and values come out at a recording instrument.
#include "AKeyboard.h"
#include "AQRKeyboard.h"
#include "ARuban.h"
#include "ARangeChoice.h"
#include "WidgetTestKit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace widgettest;

namespace
{
// The expected strings in the range tests spell these ids out, as in "automate 2050 70", so a new
// id here has to be carried into those strings too.
constexpr int kMinId = 2050;
constexpr int kMaxId = 2051;

// Copies the text out of the stack buffer into a std::string, so the comparisons below look at
// characters and not at pointers.
std::string name(int note)
{
    char text[notes::kTextSize];
    notes::note2string(note, text, sizeof text);
    return text;
}

TEST(Notes, NamesAndTriples)
{
    struct Case
    {
        int note;
        const char* name;
        int octave, step, sharp;
    };
    // Note 24 is C0, so the octave is (note - 24) / 12; step counts the white keys from C = 0 to B
    // = 6, and sharp is 1 on a black key. Note 70 is 46 above 24: octave 3, remainder 10, which is
    // A sharp, so step 5 and sharp 1. The name puts the sharp after the octave: "A3#".
    const Case cases[] = {
        {60, "C3", 3, 0, 0},  {61, "C3#", 3, 0, 1}, {71, "B3", 3, 6, 0},  {24, "C0", 0, 0, 0},
        {120, "C8", 8, 0, 0}, {70, "A3#", 3, 5, 1}, {66, "F3#", 3, 3, 1}, {64, "E3", 3, 2, 0},
        {25, "C0#", 0, 0, 1}, {119, "B7", 7, 6, 0},
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ(name(k.note), k.name) << k.note;
        const NoteTriple t = notes::midi2note(k.note);
        EXPECT_EQ(t.octave, k.octave) << k.note;
        EXPECT_EQ(t.step, k.step) << k.note;
        EXPECT_EQ(t.sharp, k.sharp) << k.note;
        // The triple has to lead back to the note it came from, so the two conversions are checked
        // against each other as well as against the table.
        EXPECT_EQ(notes::note2midi(t.octave, t.step, t.sharp), k.note);
    }
    // Outside the range the name is that of the nearest end, and never longer than the buffer.
    EXPECT_EQ(name(5000000), "C8");
    EXPECT_EQ(name(-300), "C0");
    // "C3#" needs four bytes with its terminator. With room for three, the sharp is dropped and
    // the text still ends in a zero.
    char tiny[3];
    notes::note2string(61, tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "C3");
}

// --- Picture keyboard ----------------------------------------------------------------------------

struct KeyboardEditor : TestEditor
{
    KeyboardEditor()
    {
        keyboard = new AQRKeyboard(&bridge);
        add(keyboard, 100, 300, 760, 127); // the panel gives it room past the top C
    }
    AQRKeyboard* keyboard;
};

TEST(PictureKeyboard, ClicksPlayNotesAtVelocity64OnTheOnScreenChannel)
{
    struct Case
    {
        int x, y;
        int note; // -1: none
    };
    // White keys are 20 px wide: x 280 is white key 14, two octaves above note 36, hence 60. Down
    // to y 82 the black keys answer, from y 83 the white ones. The first black key covers x 14 to
    // 33 and the next starts at 34. The top C has no black key over it and answers at y 0 too; the
    // keys end at x 720.
    const Case cases[] = {
        {25, 50, 37},  {5, 50, -1},   {5, 100, 36},   {710, 50, 96},  {725, 100, -1},
        {14, 50, 37},  {13, 50, -1},  {33, 82, 37},   {34, 50, 39},   {54, 50, -1}, // E-F: no black key
        {139, 50, -1}, {135, 83, 47}, {280, 100, 60}, {699, 100, 95}, {719, 0, 96},
    };
    for (const Case& k : cases)
    {
        KeyboardEditor e;
        e.down(100 + k.x, 300 + k.y);
        // 30 px is more than a white key's width, so the pointer ends up over another key or past
        // the last one. The note-off must still name the note that was pressed, or that note would
        // go on sounding.
        e.drag(100 + k.x + 30, 300 + k.y); // moving does not change the note
        e.up(100 + k.x + 30, 300 + k.y);
        std::vector<std::string> expected;
        // A call reads note, velocity, channel. Velocity 0 is the release, and -1 stands where the
        // on-screen keyboard's channel goes. A press on no key leaves the list empty.
        if (k.note >= 0)
            expected = {"note " + std::to_string(k.note) + " 64 -1",
                        "note " + std::to_string(k.note) + " 0 -1"};
        EXPECT_EQ(e.takeCalls(), expected) << k.x << "," << k.y;
        EXPECT_EQ(e.keyboard->getHeldKey(), -1);
    }
}

TEST(PictureKeyboard, FramesShowEachKeyWithItsLeftNeighbourAndTheBlackKeyBetween)
{
    struct Case
    {
        std::vector<int> down;
        int index;
        int picture, frame;
    };
    // The index is the note less 36. The frame adds 1 for the key itself, 2 for the black key on
    // its left and 4 for the white key on its left: with 36 and 37 down, D gets 2 + 4 = 6. A black
    // key on the right does not count, so F stays at frame 0 while F# is down, and G shows it with
    // frame 2.
    const Case cases[] = {
        {{36, 37}, 2, 5003, 6}, // D of octave 0: C down, C# down, D up
        {{36, 37}, 0, 5000, 1}, // the lowest C: its own state only
        {{}, 0, 5000, 0},
        {{47}, 12, 5001, 4}, // C of octave 1 after a held B, no black key between
        {{47}, 11, 5008, 1},
        {{95, 96}, 60, 5002, 5}, // the top C
        {{42}, 7, 5006, 2},      // G with F# down
        {{42}, 5, 5005, 0},
        {{40, 41}, 5, 5005, 5}, // F after a held E: no black key between
        {{62, 63, 64}, 28, 5004, 7},
    };
    for (const Case& k : cases)
    {
        // Key states and picture choice need no instrument, so the keyboard is built without a
        // bridge.
        AQRKeyboard keyboard(nullptr);
        for (int note : k.down)
            keyboard.setNote(note, true);
        int picture = 0, frame = 0;
        ASSERT_TRUE(keyboard.pictureOf(k.index, picture, frame)) << k.index;
        EXPECT_EQ(picture, k.picture) << "index " << k.index;
        EXPECT_EQ(frame, k.frame) << "index " << k.index;
    }
    AQRKeyboard keyboard(nullptr);
    int picture, frame;
    EXPECT_FALSE(keyboard.pictureOf(1, picture, frame)) << "a black key has no picture of its own";
}

TEST(PictureKeyboard, AllNotesOffReleasesEveryKeyAndOtherNotesOutsideAreIgnored)
{
    AQRKeyboard keyboard(nullptr);
    for (int note : {36, 60, 96})
        keyboard.setNote(note, true);
    // Setting the flag by hand makes the next check tell something: the three notes before have
    // already put the keyboard out of date.
    keyboard.setUpToDate(true);
    keyboard.setNote(30, true);
    keyboard.setNote(97, true);
    EXPECT_FALSE(keyboard.isUpToDate()) << "repainted all the same";
    int down = 0;
    for (int i = 0; i < AQRKeyboard::kKeys; ++i)
        down += keyboard.isDown(i) ? 1 : 0;
    // Notes 30 and 97 lie just outside 36 to 96. They must not change a key, and neither may wrap
    // round or be moved to an end key.
    EXPECT_EQ(down, 3);
    keyboard.setNote(60, false);
    // Index 24 is note 60, since 60 - 36 = 24.
    EXPECT_FALSE(keyboard.isDown(24));
    // Note -1 stands for all notes off; 36 and 96 are still down at this point.
    keyboard.setNote(-1, false);
    for (int i = 0; i < AQRKeyboard::kKeys; ++i)
        EXPECT_FALSE(keyboard.isDown(i)) << i;
}

TEST(PictureKeyboard, ASecondPressReleasesTheHeldNoteFirst)
{
    KeyboardEditor e;
    // These calls go straight to the widget, so the coordinates are its own and two presses can
    // follow each other with no release between them. The off for 36 has to come before the on for
    // 38; in the other order both would sound for a moment, and a lost off would leave 36 hanging.
    e.keyboard->mousePressed(5, 100, kLButton);
    e.keyboard->mousePressed(25, 100, kLButton);
    e.keyboard->mouseReleased(25, 100);
    EXPECT_EQ(e.takeCalls(),
              (std::vector<std::string>{"note 36 64 -1", "note 36 0 -1", "note 38 64 -1", "note 38 0 -1"}));
}

TEST(LibraryKeyboard, KeysAndDragsSendOffThenOn)
{
    struct Case
    {
        int x, y, index;
    };
    // Here keyAt gives an index from 0, not a note, and -1 for no key. The white part begins at y
    // 75: at x 160, y 75 gives key 12 and y 74 gives none. The top C, index 60, answers at y 0 as
    // well.
    const Case cases[] = {{5, 100, 0},  {25, 50, 1},  {5, 50, -1},   {151, 100, 12},
                          {760, 0, 60}, {700, 0, 54}, {160, 75, 12}, {160, 74, -1}};
    for (const Case& k : cases)
        EXPECT_EQ(AKeyboard::keyAt(k.x, k.y), k.index) << k.x << "," << k.y;
    TestEditor e;
    // The keyboard sits at (0, 300), so the editor's (5, 400) is its own (5, 100), the lowest C.
    // Unlike the picture keyboard, this one changes notes during a drag: x 30 is D, so 36 goes off
    // and 38 comes on.
    auto* keyboard = e.add(new AKeyboard(&e.bridge), 0, 300, 780, 127);
    e.down(5, 400);
    e.drag(30, 400);
    e.drag(32, 400); // the same key: nothing
    e.up(32, 400);
    // All notes off pushed in from outside must not be echoed to the instrument, so the list below
    // ends with the release of 38.
    keyboard->setNote(-1, false);
    EXPECT_EQ(e.takeCalls(),
              (std::vector<std::string>{"note 36 64 -1", "note 36 0 -1", "note 38 64 -1", "note 38 0 -1"}));
}

// --- Range choice, keyboard window, mini keyboard ------------------------------------------------

struct RangeEditor : TestEditor
{
    explicit RangeEditor(int x = 200, int y = 100, int low = 60, int high = 80)
    {
        // The values are in the instrument before the field is built, so it can start from them:
        // the 3 px case below reads 60 and 80 although nothing was pushed or sent.
        instrument.values[kMinId] = static_cast<float>(low);
        instrument.values[kMaxId] = static_cast<float>(high);
        range = new ARangeChoice(&bridge, kMinId, kMaxId);
        add(range, x, y, 60, 16);
    }
    // Removing the field from the panel does not delete it; the tests that take it away delete it
    // themselves.
    ARangeChoice* range;
};

TEST(RangeChoice, DragsAndTheWheelEditTheHalfUnderThePointer)
{
    struct Case
    {
        const char* what;
        int pressX, toY; // press at y 108 of the field's panel; x inside the field
        int minNote, maxNote;
        std::vector<std::string> calls;
    };
    // Four pixels make one note, and up is higher: from y 108 to 68 is 40 px, so 60 becomes 70.
    // From 108 to -200 would be 77 notes, but the minimum stops at the maximum, 80. The right half
    // works the same way, held between the minimum and 120. A drag too short for a note sends
    // nothing.
    const Case cases[] = {
        {"40 px up from C3: A3#", 205, 68, 70, 80, {"automate 2050 70"}},
        {"above the maximum: stops there", 205, -200, 80, 80, {"automate 2050 80"}},
        {"3 px is not a note", 205, 105, 60, 80, {}},
        {"the right half: the maximum, down to the minimum", 255, 400, 60, 60, {"automate 2051 60"}},
        {"the right half up to 120", 255, -400, 60, 120, {"automate 2051 120"}},
    };
    for (const Case& k : cases)
    {
        TestClock clock;
        RangeEditor e;
        e.down(k.pressX, 108);
        e.drag(k.pressX, k.toY);
        e.up(k.pressX, k.toY);
        EXPECT_EQ(e.range->getValue(kMinId), k.minNote) << k.what;
        EXPECT_EQ(e.range->getValue(kMaxId), k.maxNote) << k.what;
        EXPECT_EQ(e.takeCalls(), k.calls) << k.what;
    }
    RangeEditor e(200, 100, 60, 119);
    // One unit of the wheel is one note, in the half the pointer is over. The second turn finds
    // the maximum already at 120 and sends nothing, which is why only two calls are expected.
    // Turning by -2 takes the minimum from 60 to 58, the A2# read below.
    e.range->onWheel(50, 5, 1.0f);
    EXPECT_EQ(e.range->getValue(kMaxId), 120);
    e.range->onWheel(50, 5, 1.0f);
    e.range->onWheel(5, 5, -2.0f);
    EXPECT_EQ(e.range->getValue(kMaxId), 120);
    EXPECT_EQ(e.range->getValue(kMinId), 58);
    EXPECT_EQ(e.takeCalls(), (std::vector<std::string>{"automate 2051 120", "automate 2050 58"}));
    EXPECT_STREQ(e.range->getMinText(), "A2#");
}

TEST(RangeChoice, PushedValuesOfAnySizeGiveNamesInRange)
{
    struct Case
    {
        float value;
        const char* text;
    };
    // Fractions are cut off, not rounded: 72.9 is still C4. In C++ converting a float that does
    // not fit an int is undefined, as it is for NaN, so the huge values, infinity and NaN are here
    // to show that a name within C0 to C8 comes out all the same.
    const Case cases[] = {{72.0f, "C4"},
                          {72.9f, "C4"},
                          {1.0e9f, "C8"},
                          {-1.0e9f, "C0"},
                          {3.0e38f, "C8"},
                          {std::numeric_limits<float>::quiet_NaN(), "C0"},
                          {std::numeric_limits<float>::infinity(), "C8"}};
    for (const Case& k : cases)
    {
        RangeEditor e;
        // The value comes in as a push from outside, not as an edit, and reaches the field through
        // its registration for this id.
        e.gui.setParameter(kMinId, k.value);
        const char* text = e.range->getMinText();
        EXPECT_LT(std::strlen(text), static_cast<std::size_t>(notes::kTextSize)) << k.value;
        EXPECT_STREQ(text, k.text) << k.value;
        e.draw(); // painting builds the same names
    }
}

TEST(RangeChoice, TwoPressesWithin500MsOpenTheOneKeyboardWindow)
{
    struct Case
    {
        int64_t gap;
        bool opens;
    };
    // The limit itself is too late: 499 ms opens the window, 500 ms does not. The clock is moved
    // by hand between the clicks, so the gap is exact.
    const Case cases[] = {{300, true}, {499, true}, {500, false}, {600, false}};
    for (const Case& k : cases)
    {
        TestClock clock;
        RangeEditor e;
        e.click(205, 105);
        clock.advance(k.gap);
        e.click(205, 105);
        EXPECT_EQ(e.panel->getWindow() != nullptr, k.opens) << k.gap;
    }

    // Double clicks again and again: always the same window; the field deletes it.
    TestClock clock;
    RangeEditor e;
    AKeyboardWindow* first = nullptr;
    for (int i = 0; i < 4; ++i)
    {
        // A full second keeps the first click of this round from pairing with the last click of
        // the round before; the 100 ms further down make the real pair.
        clock.advance(1000);
        e.click(205, 105);
        clock.advance(100);
        e.click(205, 105);
        ASSERT_NE(e.range->getKeyboardWindow(), nullptr);
        if (first == nullptr)
            first = e.range->getKeyboardWindow();
        EXPECT_EQ(e.range->getKeyboardWindow(), first);
        EXPECT_EQ(e.panel->getWindow(), first);
    }
    // The window is still showing here. Deleting the field has to take it off the panel too, or
    // the panel would keep a pointer to a deleted window.
    e.panel->removeComponent(e.range);
    delete e.range;
    EXPECT_EQ(e.panel->getWindow(), nullptr) << "the field takes its window away";
}

TEST(RangeChoice, TheWindowOpensBesideTheField)
{
    struct Case
    {
        int x, y;
        int windowX, windowY;
    };
    // The field is 60 x 16 and the window 521 x 58. Normally its corner is the field's lower right
    // one: 200 + 60 = 260, 100 + 16 = 116. On the left it ends where the field begins, 600 - 521 =
    // 79, and above it ends at the field's top, 300 - 58 = 242.
    const Case cases[] = {
        {200, 100, 260, 116}, // right of it and below
        {600, 100, 79, 116},  // beyond 500: to its left
        {200, 300, 260, 242}, // beyond 160: above
    };
    for (const Case& k : cases)
    {
        TestClock clock;
        RangeEditor e(k.x, k.y);
        e.range->mousePressed(1, 1, kLButton);
        e.range->mouseReleased(1, 1);
        clock.advance(10);
        // The second press alone opens the window; no release follows it.
        e.range->mousePressed(1, 1, kLButton);
        AKeyboardWindow* w = e.range->getKeyboardWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->getWidth(), 521);
        EXPECT_EQ(w->getHeight(), 58);
        EXPECT_EQ(w->getX(), k.windowX) << k.x << "," << k.y;
        EXPECT_EQ(w->getY(), k.windowY) << k.x << "," << k.y;
    }
}

TEST(RangeChoice, TheMiniKeyboardPicksNotesAndShowsTheClampedRange)
{
    struct Case
    {
        const char* what;
        int x, y; // in the mini keyboard
        long buttons;
        int minNote, maxNote;
    };
    // White keys are 9 px wide: x 13 is key 1, D0, or the C# at y 5, where the black keys are. x
    // 512 is key 56, eight octaves up, so C8. x 400 is key 44, E6 or note 100, which stops at the
    // maximum 80. With Shift, D0 would become the maximum but stops at the minimum, 60.
    const Case cases[] = {
        {"(13, 5): C#0 as the minimum", 13, 5, kLButton, 25, 80},
        {"(13, 25): D0", 13, 25, kLButton, 26, 80},
        {"right button at (512, 25): C8 as the maximum", 512, 25, kRButton, 60, 120},
        {"Shift: the maximum", 13, 25, kLButton | kShift, 60, 60},
        {"a minimum above the maximum stops at it", 400, 25, kLButton, 80, 80},
    };
    for (const Case& k : cases)
    {
        TestClock clock;
        RangeEditor e;
        e.click(205, 105);
        clock.advance(100);
        e.click(205, 105);
        AKeyboardWindow* w = e.range->getKeyboardWindow();
        ASSERT_NE(w, nullptr);
        // The click goes through the frame, so the window's place and the keyboard's place inside
        // the window are added to the point.
        const int kx = w->getX() + w->getKeyboard()->getX() + k.x;
        const int ky = w->getY() + w->getKeyboard()->getY() + k.y;
        e.click(kx, ky, k.buttons);
        EXPECT_EQ(e.range->getValue(kMinId), k.minNote) << k.what;
        EXPECT_EQ(e.range->getValue(kMaxId), k.maxNote) << k.what;
        // The marks show the stored notes: the minimum's left edge, the maximum's right edge.
        const NoteTriple low = notes::midi2note(k.minNote);
        // The marks are worked out from the limited notes, not from the key clicked. Note 80 is
        // octave 4, step 4, sharp: its maximum mark is 9 * (4 + 28 + 1) + 3 = 300, and as a
        // minimum it is 9 * 32 + 6 = 294.
        const NoteTriple high = notes::midi2note(k.maxNote);
        EXPECT_EQ(w->getKeyboard()->getMinMark(), 9 * (low.step + 7 * low.octave) + low.sharp * 6) << k.what;
        EXPECT_EQ(w->getKeyboard()->getMaxMark(), 9 * (high.step + 7 * high.octave + 1) + high.sharp * 3)
            << k.what;
    }
}

TEST(RangeChoice, TheCloseBoxHidesTheWindowAndRegistrationEndsWithTheField)
{
    TestClock clock;
    RangeEditor e;
    EXPECT_EQ(e.gui.getListenerCount(kMinId), 1u);
    EXPECT_EQ(e.gui.getListenerCount(kMaxId), 1u);
    e.click(205, 105);
    // The clock is not moved between the two clicks; a gap of 0 ms counts as a double click.
    e.click(205, 105);
    AKeyboardWindow* w = e.range->getKeyboardWindow();
    ASSERT_EQ(e.panel->getWindow(), w);
    ACloseButton* box = w->getCloseBox();
    // The box's position is relative to the window, so both are added; 5 px more lands inside the
    // box.
    e.click(w->getX() + box->getX() + 5, w->getY() + box->getY() + 5);
    EXPECT_EQ(e.panel->getWindow(), nullptr);
    e.panel->removeComponent(e.range);
    delete e.range;
    // A registration left behind would make the next pushed value call a deleted field, so both
    // ids have to be given up.
    EXPECT_EQ(e.gui.getListenerCount(kMinId), 0u);
    EXPECT_EQ(e.gui.getListenerCount(kMaxId), 0u);
}

// --- Ribbon --------------------------------------------------------------------------------------

struct RibbonEditor : TestEditor
{
    RibbonEditor()
    {
        ribbon = new ARuban(&bridge, &gui, 2100);
        add(ribbon, 100, 500, 226, 14);
    }
    ARuban* ribbon;
};

TEST(Ribbon, FollowsThePointerFromThePressAndSpringsBack)
{
    TestClock clock;
    RibbonEditor e;
    // Drops whatever was sent while the editor was being set up, so the list below starts with the
    // press.
    e.takeCalls();
    // Wherever the press lands becomes the middle, 0.5, and 400 px would be a change of 1. From x
    // 50 to 150 gives 0.5 + 100 / 400 = 0.75; x 350 is held at 200 and gives 0.5 + 150 / 400 =
    // 0.875. The release itself sends nothing.
    e.down(150, 505); // x 50 of the strip
    EXPECT_EQ(e.ribbon->getState(), ARuban::kDragging);
    e.drag(250, 505); // x 150
    e.drag(450, 505); // beyond the end: the range's end, 200
    e.drag(250, 505);
    e.up(250, 505);
    EXPECT_EQ(e.takeCalls(), (std::vector<std::string>{"automate 2100 0.5", "automate 2100 0.75",
                                                       "automate 2100 0.875", "automate 2100 0.75"}));
    EXPECT_TRUE(e.ribbon->isHandleVisible()) << "released, spring-back pending";
    // The spring-back happens in idle, not in the release: it sends 0.5, returns the position to
    // the pressed x 50 and hides the handle. A second idle must find nothing left to do.
    e.idle();
    EXPECT_EQ(e.takeCalls(), std::vector<std::string>{"automate 2100 0.5"});
    EXPECT_EQ(e.ribbon->getState(), ARuban::kIdle);
    EXPECT_EQ(e.ribbon->getPosition(), 50);
    EXPECT_FALSE(e.ribbon->isHandleVisible());
    e.idle();
    EXPECT_TRUE(e.takeCalls().empty());
}

TEST(Ribbon, APushedValueShowsTheHandleFor750Ms)
{
    TestClock clock;
    RibbonEditor e;
    // With no press the middle is at 100, and the position is (value - 0.25) * 400 held within 0
    // to 200: 0.75 gives 200, 0.5 gives 100, and 0.0 would give -100 and stops at 0.
    e.gui.setParameter(2100, 0.75f);
    EXPECT_EQ(e.ribbon->getPosition(), 200);
    EXPECT_TRUE(e.ribbon->isHandleVisible());
    // At exactly 750 ms the handle is still there, one millisecond later it is gone. Time alone
    // does not hide it; an idle has to run.
    clock.advance(750);
    e.idle();
    EXPECT_TRUE(e.ribbon->isHandleVisible());
    clock.advance(1);
    e.idle();
    EXPECT_FALSE(e.ribbon->isHandleVisible());
    e.gui.setParameter(2100, 0.5f);
    EXPECT_EQ(e.ribbon->getPosition(), 100);
    e.gui.setParameter(2100, 0.0f);
    EXPECT_EQ(e.ribbon->getPosition(), 0);
    e.gui.setParameter(2100, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(e.ribbon->getPosition(), 0);
    e.gui.setParameter(2100, 1.0e30f);
    EXPECT_EQ(e.ribbon->getPosition(), 200);
    EXPECT_TRUE(e.takeCalls().empty()) << "no gestures, nothing sent back";
}

TEST(Ribbon, ThePointerIsHiddenWhileHeldAndComesBackHoweverTheHoldEnds)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough since the lambdas capture nothing; what they need
        // comes in through the editor.
        void (*end)(RibbonEditor&);
    };
    const Case cases[] = {
        {"released", [](RibbonEditor& e) { e.up(150, 505); }},
        {"the editor closes mid-drag", [](RibbonEditor& e) { e.frame->close(); }},
        {"another widget takes the mouse",
         [](RibbonEditor& e)
         {
             auto* other = e.add(new Box(CColor{1, 1, 1, 255}), 10, 10, 20, 20);
             e.down(15, 15);
             e.up(15, 15);
             (void)other;
         }},
        {"the strip is deleted mid-drag",
         [](RibbonEditor& e)
         {
             e.panel->removeComponent(e.ribbon);
             delete e.ribbon;
             // The loop reads this pointer after the hold has ended, so it has to be null once the
             // strip is gone.
             e.ribbon = nullptr;
         }},
    };
    for (const Case& k : cases)
    {
        TestClock clock;
        // The hide count outlives the editor, so a case that left it raised would spoil the next
        // one.
        ASSERT_EQ(getMousePointerHideCount(), 0) << k.what;
        RibbonEditor e;
        e.down(150, 505);
        e.drag(200, 505);
        EXPECT_EQ(getMousePointerHideCount(), 1) << k.what;
        k.end(e);
        EXPECT_EQ(getMousePointerHideCount(), 0) << k.what;
        if (e.ribbon != nullptr)
        {
            // The hold may already have ended by another way. Showing the pointer a second time
            // would take the count to -1.
            e.ribbon->mouseReleased(0, 0); // a late release changes nothing more
            EXPECT_EQ(getMousePointerHideCount(), 0) << k.what;
            e.takeCalls();
            e.ribbon->idle();
            EXPECT_EQ(e.ribbon->getState(), ARuban::kIdle) << k.what << ": sprung back";
        }
    }
    EXPECT_EQ(getMousePointerHideCount(), 0);
}

TEST(Ribbon, RegistersForItsIdWhileItLives)
{
    TestEditor e;
    e.instrument.values[2100] = 0.5f;
    // This ribbon is not added to a panel, so the test deletes it itself and can look at the
    // listener count afterwards.
    auto* ribbon = new ARuban(&e.bridge, &e.gui, 2100);
    EXPECT_EQ(e.gui.getListenerCount(2100), 1u);
    ribbon->setBounds(0, 0, 226, 14);
    EXPECT_FLOAT_EQ(ribbon->pos2value(100), 0.5f);
    EXPECT_FLOAT_EQ(ribbon->pos2value(200), 0.75f);
    EXPECT_EQ(ribbon->value2pos(0.25f), 0);
    EXPECT_EQ(ribbon->value2pos(0.625f), 150);
    delete ribbon;
    EXPECT_EQ(e.gui.getListenerCount(2100), 0u);
}
} // namespace
