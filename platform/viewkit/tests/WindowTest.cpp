// Frames in real X11 windows: each test starts its own Xvfb, makes a plain parent window as a
// Linux host does, drives the editor's idle from this thread about every 15 ms, reads the window
// back from the X server and sends input through it with XTEST.
#include "ViewKitTestSupport.h"
#include "viewkitthreads.h"

#include <gtest/gtest.h>

// After the test framework and JUCE (Xlib's macros).
#include "X11TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>

using namespace viewkit_test;

namespace
{
constexpr int kWidth = 300;
constexpr int kHeight = 200;
constexpr int kPassMs = 15;
constexpr int kMaxPasses = 600; // the bound of every wait for the X server (about 9 s)

// The views every window test shows: a background, three coloured views, a keyed strip and text.
class TestEditor : public AEffGUIEditor
{
  public:
    // A null effect is enough here, since the tests drive the editor directly. The rect matches
    // the parent window's size, so the frame fills it.
    TestEditor() : AEffGUIEditor(nullptr)
    {
        rect.top = 0;
        rect.left = 0;
        rect.bottom = kHeight;
        rect.right = kWidth;
    }

    bool open(void* ptr) override
    {
        AEffGUIEditor::open(ptr);
        frame = new CFrame(CRect(0, 0, kWidth, kHeight), ptr, this);
        frame->setBackgroundColor(CColor{30, 60, 90, 255});
        // The next view overlaps this one's corner from (100, 60) to (120, 80). Redrawing the
        // probe alone therefore has to keep the later view on top, which the pixel comparison
        // after setDirty checks.
        probe = new ProbeView(CRect(20, 20, 120, 80), CColor{250, 120, 0, 255});
        frame->addView(probe);
        frame->addView(new ProbeView(CRect(100, 60, 160, 140), CColor{0, 200, 100, 255}));
        // At 40 by 40 the strip is twice the height of the 40 by 20 button, so it holds two
        // pictures stacked. The keyed patch covers rows 10 to 29 and so cuts into both.
        juce::Image strip = solidImage(40, 40, juce::Colours::white);
        strip.clear({10, 10, 20, 20}, juce::Colour(255, 0, 255));
        auto* bitmap = new CBitmap(strip);
        bitmap->setTransparentColor(CColor{255, 0, 255, 0});
        auto* button = new COnOffButton(CRect(200, 20, 240, 40), &listener, 7, bitmap);
        button->setTransparency(true);
        // Gives up the reference from new; the button keeps the bitmap from here on.
        bitmap->forget();
        frame->addView(button);
        menu = new COptionMenu(CRect(180, 100, 280, 120), &listener, 2096);
        for (const char* entry : {"x1", "x2", "x3", "x4"})
            menu->addEntry(entry);
        menu->setFont(kNormalFontSmall);
        menu->setFontColor(kGreenCColor);
        frame->addView(menu);
        edit = new CTextEdit(CRect(20, 150, 160, 170), &listener, 5003, "Preset");
        edit->setFont(kNormalFontSmall);
        edit->setFontColor(kGreenCColor);
        frame->addView(edit);
        // Counted after the whole view tree is built, so the reopening test can compare it with
        // its number of cycles.
        ++opens;
        return true;
    }

    void close() override
    {
        // Tests close the editor themselves and TearDown closes it again, so a call without a
        // frame must pass through harmlessly.
        if (frame != nullptr)
        {
            frame->forget();
            frame = nullptr;
        }
        // The views belong to the frame and go with it, so these pointers would dangle. After a
        // close, a test must not reach through them until the next open.
        probe = nullptr;
        menu = nullptr;
        edit = nullptr;
        AEffGUIEditor::close();
    }

    ProbeView* probe = nullptr;
    COptionMenu* menu = nullptr;
    CTextEdit* edit = nullptr;
    // Lives in the editor, not in the frame, so its recorded calls can still be checked after
    // close() has destroyed the controls that report to it.
    RecordingListener listener;
    int opens = 0;
};

class X11Frame : public ::testing::Test
{
  protected:
    // The order matters: host.open() points DISPLAY at the new server, and startGui() then opens
    // that display to create the atoms. Started the other way round, the GUI would look for a
    // different server.
    void SetUp() override
    {
        if (!host.open(kWidth, kHeight))
            GTEST_SKIP() << "Xvfb is not available";
        // host.open() also returns true when the server runs but the connection failed, so the
        // connection is checked separately. Leaving here keeps started false, and TearDown then
        // skips stopGui().
        ASSERT_NE(display, nullptr);
        viewkit::startGui();
        started = true;
    }

    // Undoes SetUp from the inside out. The frame goes first so that it no longer holds the GUI,
    // then JUCE shuts down while its X server is still alive, and the server stops last; losing
    // the server earlier would end the process with an X I/O error.
    void TearDown() override
    {
        editor.close();
        if (started)
            viewkit::stopGui();
        host.close();
    }

    // The window id itself travels in the pointer, not the address of a variable holding it.
    void* windowHandle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(parent)); }

    // Idles like a host until done() or the bound.
    bool pumpUntil(const std::function<bool()>& done, int passes = kMaxPasses)
    {
        for (int i = 0; i < passes; ++i)
        {
            // The condition is tested after an idle, so even one that already holds costs one
            // pass.
            editor.idle();
            XSync(display, False);
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(kPassMs));
        }
        return false;
    }

    // The condition never holds, so all passes run: pump(30) idles for at least 450 ms.
    void pump(int passes)
    {
        pumpUntil([] { return false; }, passes);
    }

    // Pixels of the window that differ from the frame drawn offscreen.
    int mismatches()
    {
        COffscreenContext expected(editor.getFrame(), kWidth, kHeight, kBlackCColor);
        editor.getFrame()->draw(&expected);
        // Reading the parent includes the embedded child window. A failed read counts as all 60000
        // pixels differing, so a caller waiting for 0 keeps waiting.
        XImage* image = XGetImage(display, parent, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        if (image == nullptr)
            return kWidth * kHeight;
        int differ = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                // The shifts fit the server's 24-bit screen, with red in bits 16 to 23, green in 8
                // to 15 and blue in 0 to 7.
                const unsigned long p = XGetPixel(image, x, y);
                const CColor got{static_cast<unsigned char>((p & image->red_mask) >> 16),
                                 static_cast<unsigned char>((p & image->green_mask) >> 8),
                                 static_cast<unsigned char>(p & image->blue_mask), 255};
                if (!near(got, pixel(expected, x, y), 0))
                    ++differ;
            }
        XDestroyImage(image);
        return differ;
    }

    // Takes screen coordinates, which equal frame coordinates here because the parent sits at (0,
    // 0) without a border.
    void click(int x, int y, unsigned button, bool withShift = false)
    {
        clickAt(display, x, y, button, withShift);
    }

    void type(KeySym symbol)
    {
        // A key code names a key, not a character: XK_P and XK_p give the same one. No Shift is
        // pressed, so XK_P types a small p.
        const KeyCode code = XKeysymToKeycode(display, symbol);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XSync(display, False);
    }

    // Viewable children of the root except the host's parent window. Tests compare two of these
    // sets to notice a popup appearing or going.
    std::set<::Window> topLevelWindows()
    {
        std::set<::Window> found;
        ::Window root = 0, parentOfRoot = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parentOfRoot, &children, &count))
        {
            for (unsigned i = 0; i < count; ++i)
            {
                XWindowAttributes a;
                if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
                    children[i] != parent)
                    found.insert(children[i]);
            }
            XFree(children);
        }
        return found;
    }

    HostSession host;
    // References into host, which must be declared before them. They follow it as open() fills in
    // the connection and window and close() clears the connection.
    Display*& display = host.display;
    ::Window& parent = host.parent;
    bool started = false;
    TestEditor editor;
};
} // namespace

TEST_F(X11Frame, ShowsWhatItDrawsOffscreen)
{
    ASSERT_TRUE(editor.open(windowHandle()));
    CFrame* frame = editor.getFrame();
    ASSERT_TRUE(frame->hasWindow()) << "embedded in the parent window";
    ASSERT_TRUE(pumpUntil([&] { return frame->getPaintCount() > 0; })) << "the window was never painted";
    int differ = kWidth * kHeight;
    // The condition stores the count as well as testing it, so after a timeout differ holds the
    // last comparison for the message. 100 passes allow at least 1.5 s.
    pumpUntil([&] { return (differ = mismatches()) == 0; }, 100);
    EXPECT_EQ(differ, 0) << "pixels of the window that differ from the offscreen picture";

    // A view marked dirty is redrawn at the next idle and reaches the screen.
    editor.probe->colour = CColor{200, 0, 200, 255};
    editor.probe->setDirty(true);
    pumpUntil([&] { return (differ = mismatches()) == 0; }, 100);
    EXPECT_EQ(differ, 0) << "after the dirty view's redraw";
}

TEST_F(X11Frame, ARealClickReachesTheViewUnderIt)
{
    ASSERT_TRUE(editor.open(windowHandle()));
    ASSERT_TRUE(pumpUntil([&] { return editor.getFrame()->getPaintCount() > 0; }));
    click(50, 40, 1);
    // Waiting for the release means the press before it has been recorded too, so downs can be
    // checked at once.
    ASSERT_TRUE(pumpUntil([&] { return !editor.probe->ups.empty(); })) << "no press arrived";
    ASSERT_EQ(editor.probe->downs.size(), 1u);
    // The view receives frame coordinates; relative to its own corner at (20, 20) this would be
    // (30, 20).
    EXPECT_EQ(editor.probe->downs[0], CPoint(50, 40));
    EXPECT_EQ(editor.probe->lastButtons, kLButton);

    click(60, 45, 3, true);
    ASSERT_TRUE(pumpUntil([&] { return editor.probe->downs.size() == 2; }));
    EXPECT_EQ(editor.probe->downs[1], CPoint(60, 45));
    EXPECT_EQ(editor.probe->lastButtons, kRButton | kShift) << "right button with Shift";

    // The on/off button under a click flips and tells its listener.
    click(210, 30, 1);
    // The probe views were not given the listener, so the earlier clicks left it empty and the
    // first call is the button's.
    ASSERT_TRUE(pumpUntil([&] { return !editor.listener.calls.empty(); }));
    EXPECT_EQ(editor.listener.calls[0].tag, 7);
    EXPECT_EQ(editor.listener.calls[0].value, 1.f);
}

TEST_F(X11Frame, AMenuPopsUpAndAnswersTheEntryClickedOrMinusOne)
{
    ASSERT_TRUE(editor.open(windowHandle()));
    ASSERT_TRUE(pumpUntil([&] { return editor.getFrame()->getPaintCount() > 0; }));
    // Windows already viewable before any menu opens; a popup is recognised as one missing from
    // this set.
    const std::set<::Window> before = topLevelWindows();
    struct Pick
    {
        const char* what;
        int item;     // -1: a click outside the menu
        float value;
    };
    for (const Pick& pick : {Pick{"third entry", 2, 2.f}, Pick{"outside", -1, -1.f}})
    {
        editor.listener.calls.clear();
        click(200, 110, 1);
        ::Window popup = 0;
        ASSERT_TRUE(pumpUntil([&] {
            for (::Window w : topLevelWindows())
                if (before.count(w) == 0)
                    popup = w;
            return popup != 0;
        })) << pick.what << ": no popup window appeared";
        EXPECT_TRUE(editor.menu->isPopupShowing());
        EXPECT_TRUE(editor.listener.calls.empty()) << "no answer while it shows";
        pump(30); // menus ignore a click that comes right after they opened
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(display, popup, &a));
        if (pick.item >= 0)
        {
            // Four entries of equal height inside the menu's border.
            const int itemHeight = a.height / 4;
            // The window's position is relative to the root, so it serves as screen coordinates.
            // For a popup 84 high, itemHeight is 21 and item 2 is clicked at 2 * 21 + 10 = 52,
            // near the middle of the third entry. Dividing the border in with the entries shifts
            // this by too little to matter.
            click(a.x + a.width / 2, a.y + pick.item * itemHeight + itemHeight / 2, 1);
        }
        else
            click(250, 185, 1); // the frame's background
        ASSERT_TRUE(pumpUntil([&] { return !editor.listener.calls.empty(); })) << pick.what;
        EXPECT_EQ(editor.listener.calls[0].control, editor.menu) << pick.what;
        EXPECT_EQ(editor.listener.calls[0].value, pick.value) << pick.what;
        EXPECT_FALSE(editor.menu->isPopupShowing()) << pick.what;
        // The old popup is not in before either, so if it lingered the next round would take it
        // for its own.
        pumpUntil([&] { return topLevelWindows().count(popup) == 0; });
    }

    // Closing the editor while a popup shows takes the popup away without an answer.
    editor.listener.calls.clear();
    click(200, 110, 1);
    // Needs both the menu's flag and a mapped window; otherwise the close below could come before
    // there is a popup on screen to remove.
    ASSERT_TRUE(pumpUntil([&] { return editor.menu->isPopupShowing() && topLevelWindows().size() > before.size(); }))
        << "showing " << editor.menu->isPopupShowing() << ", windows " << topLevelWindows().size() << " before "
        << before.size();
    editor.close();
    // Gives a late answer the chance to arrive before the listener is checked.
    pump(5);
    EXPECT_TRUE(editor.listener.calls.empty());
    EXPECT_EQ(topLevelWindows().size(), before.size()) << "the popup went with the editor";
}

TEST_F(X11Frame, ATextEditTakesTypedTextUntilReturn)
{
    ASSERT_TRUE(editor.open(windowHandle()));
    ASSERT_TRUE(pumpUntil([&] { return editor.getFrame()->getPaintCount() > 0; }));
    click(60, 160, 1);
    ASSERT_TRUE(pumpUntil([&] { return editor.edit->isEditingText(); }));
    pump(5);
    // The whole text is selected: typing replaces it.
    for (KeySym key : {XK_P, XK_a, XK_d, XK_s})
        type(key);
    // The keys travel through the server and reach the edit during later idles, so the text is
    // waited for.
    ASSERT_TRUE(pumpUntil([&] { return editor.edit->getEditorText() == "pads"; }))
        << "typed: " << editor.edit->getEditorText();
    type(XK_Return);
    ASSERT_TRUE(pumpUntil([&] { return !editor.edit->isEditingText(); }));
    EXPECT_STREQ(editor.edit->getText(), "pads");
    // Exactly one call after four letters and Return: typing itself told the listener nothing.
    ASSERT_EQ(editor.listener.calls.size(), 1u);
    EXPECT_EQ(editor.listener.calls[0].tag, 5003);
    int differ = kWidth * kHeight;
    pumpUntil([&] { return (differ = mismatches()) == 0; }, 100);
    EXPECT_EQ(differ, 0) << "the edit draws its new text";
}

TEST_F(X11Frame, OpenIdleCloseCloseAgainAndReopenAHundredTimes)
{
    for (int cycle = 0; cycle < 100; ++cycle)
    {
        ASSERT_TRUE(editor.open(windowHandle())) << cycle;
        ASSERT_TRUE(editor.getFrame()->hasWindow()) << cycle;
        ASSERT_TRUE(pumpUntil([&] { return editor.getFrame()->getPaintCount() > 0; })) << cycle;
        // Cycles 0, 25, 50 and 75 also send a click, to show that input still arrives after many
        // reopenings. Each open makes a new probe, so its ups start empty.
        if (cycle % 25 == 0)
        {
            click(50, 40, 1);
            ASSERT_TRUE(pumpUntil([&] { return !editor.probe->ups.empty(); })) << cycle;
        }
        editor.close();
        editor.close(); // the protocol allows a second close
        editor.idle();  // a host may still idle a closed editor
    }
    // Checked before the final open below, which would make it 101.
    EXPECT_EQ(editor.opens, 100);
    ASSERT_TRUE(editor.open(windowHandle()));
    ASSERT_TRUE(pumpUntil([&] { return editor.getFrame()->getPaintCount() > 0; }));
    int differ = kWidth * kHeight;
    pumpUntil([&] { return (differ = mismatches()) == 0; }, 100);
    EXPECT_EQ(differ, 0) << "the reopened window shows its views";
}
