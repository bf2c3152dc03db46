// The built plug-in's front panel played through a real X server: our test host opens the editor in
// a plain X11 window on an Xvfb of the test's own, idles it as a Linux host does, and the mouse is
// moved by the server (XTest). A drag on a voice-panel slider and on a keyboard-panel knob must
// reach the host as an edit gesture and change the sound; a click on a key must sound a note.
#include "ModuleLibrary.h"
#include "PanelLayout.h"
#include "TestDataRoot.h"
#include "VstTestHost.h"

#include <gtest/gtest.h>

// After the test framework (Xlib's macros).
#include "X11TestSupport.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace
{
constexpr int kWidth = PanelLayout::kWindowWidth;
constexpr int kHeight = PanelLayout::kWindowHeight;
constexpr int kPassMs = 15;
constexpr int kMaxPasses = 400;
constexpr int kBlock = 512;
constexpr int kSampleRate = 44100;
constexpr int kLeftButton = 1;

// The middle of a control of the layout table, in the editor window.
struct Point
{
    int x, y;
};
Point centre(PanelLayout::Origin panel, const PanelLayout::Widget& w)
{
    const PanelLayout::Rect r = PanelLayout::bounds(w);
    return {panel.x + r.x + r.w / 2, panel.y + r.y + r.h / 2};
}

class FrontPanelWindow : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!session.open(kWidth, kHeight))
            GTEST_SKIP() << "Xvfb is not available";
        ASSERT_NE(session.display, nullptr);
        quorxtest::UseEmptyUserLibrary();
        std::string error;
        ASSERT_TRUE(host.load(QUORX_VST_PATH, &error)) << error;
        host.open();
        host.setSampleRate(static_cast<float>(kSampleRate));
        host.setBlockSize(kBlock);
        host.prepareBuffers(kBlock);
        host.resume();
        ASSERT_EQ(host.editOpen(viewkit_test::windowHandle(session.parent)), 1);
        // Shown once the first idles have applied the page and drawn it.
        ASSERT_TRUE(idleUntil([&] { return !viewkit_test::mappedChildren(session.display, session.parent).empty(); }));
        idle(20);
    }

    void TearDown() override
    {
        if (host.isLoaded())
        {
            host.editClose();
            host.suspend();
            host.unload();
        }
        session.close();
    }

    bool idleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < kMaxPasses; ++i)
        {
            host.editIdle();
            XSync(session.display, False);
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(kPassMs));
        }
        return false;
    }

    // The same, while nudging the pointer by a pixel and back between passes: an event that the
    // toolkit's connection has already read into its queue is only dispatched when more input
    // wakes it, so the nudge stands in for the next movement a user's hand always makes.
    bool idleNudgingUntil(Point at, const std::function<bool()>& done)
    {
        for (int i = 0; i < kMaxPasses; ++i)
        {
            XTestFakeMotionEvent(session.display, -1, at.x + (i & 1), at.y, CurrentTime);
            XSync(session.display, False);
            host.editIdle();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(kPassMs));
        }
        return false;
    }

    void idle(int passes)
    {
        for (int i = 0; i < passes; ++i)
        {
            host.editIdle();
            XSync(session.display, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(kPassMs));
        }
    }

    bool called(VstInt32 opcode, int id)
    {
        for (const auto& c : host.calls())
            if (c.opcode == opcode && c.index == id)
                return true;
        return false;
    }

    // Presses at from, moves the pointer by (dx, dy) in steps with the host idling between, and
    // releases; each event is waited for (the editor's toolkit takes them at its idles).
    void drag(int id, Point from, int dx, int dy)
    {
        Display* d = session.display;
        XTestFakeMotionEvent(d, -1, from.x, from.y, CurrentTime);
        XSync(d, False);
        idle(4);
        XTestFakeButtonEvent(d, kLeftButton, True, CurrentTime);
        XSync(d, False);
        EXPECT_TRUE(idleNudgingUntil(from, [&] { return called(audioMasterBeginEdit, id); }))
            << "no press reached " << id;
        const int steps = 10;
        for (int i = 1; i <= steps; ++i)
        {
            XTestFakeMotionEvent(d, -1, from.x + dx * i / steps, from.y + dy * i / steps, CurrentTime);
            XSync(d, False);
            idle(3);
        }
        XTestFakeButtonEvent(d, kLeftButton, False, CurrentTime);
        XSync(d, False);
        const Point end{from.x + dx, from.y + dy};
        EXPECT_TRUE(idleNudgingUntil(end, [&] { return called(audioMasterEndEdit, id); }))
            << "no release reached " << id;
    }

    // The gesture on parameter id as the host saw it, from its first BeginEdit on (the values
    // sent while the editor opened come before): every Automate must fall inside the gesture.
    struct Gesture
    {
        int begins = 0, automates = 0, ends = 0;
        bool ordered = true;
        float last = -1.0f;
    };
    Gesture gestureOf(int id)
    {
        Gesture g;
        bool open = false;
        for (const auto& c : host.calls())
        {
            if (c.index != id)
                continue;
            if (c.opcode == audioMasterBeginEdit)
            {
                ++g.begins;
                open = true;
            }
            else if (c.opcode == audioMasterAutomate && g.begins > 0)
            {
                ++g.automates;
                g.last = c.opt;
                g.ordered = g.ordered && open;
            }
            else if (c.opcode == audioMasterEndEdit)
            {
                ++g.ends;
                open = false;
            }
        }
        return g;
    }

    double renderRms(int blocks)
    {
        double sum = 0.0;
        for (int i = 0; i < blocks; ++i)
        {
            host.processReplacing(kBlock);
            sum += host.outputRms(0);
        }
        return sum / blocks;
    }

    viewkit_test::HostSession session;
    VstTestHost host;
};

TEST_F(FrontPanelWindow, DraggingAKeyboardPanelKnobEditsItsParameterAndTheSound)
{
    using namespace PanelLayout;
    // A held note, so that a change of the sound can be heard.
    host.sendMidi({VstTestHost::noteOn(0, 0, 60, 100)});
    const double before = renderRms(16);
    ASSERT_GT(before, 1e-4) << "the note sounds";
    // The general level knob (515).
    const Widget* level = nullptr;
    for (const Widget& w : kKeyboardControls)
        if (w.id == 515)
            level = &w;
    ASSERT_NE(level, nullptr);
    const float levelBefore = host.getParameter(515);
    // Down and to the left: lower whether the knob moves linearly or round its centre.
    drag(515, centre(kKeyboardAt, *level), -30, 30);
    const Gesture knob = gestureOf(515);
    EXPECT_EQ(knob.begins, 1);
    EXPECT_GE(knob.automates, 1);
    EXPECT_EQ(knob.ends, 1);
    EXPECT_TRUE(knob.ordered) << "every Automate inside BeginEdit .. EndEdit";
    EXPECT_LT(host.getParameter(515), levelBefore);
    EXPECT_FLOAT_EQ(knob.last, host.getParameter(515));
    EXPECT_LT(renderRms(16), before * 0.95) << "quieter";
}

TEST_F(FrontPanelWindow, DraggingAVoicePanelSliderEditsItsParameterAndTheSound)
{
    using namespace PanelLayout;
    host.sendMidi({VstTestHost::noteOn(0, 0, 60, 100)});
    const double before = renderRms(16);
    ASSERT_GT(before, 1e-4) << "the note sounds";
    // Line 1's low-pass cut-off (voice id 6 of voice 0, the voice edited), dragged down.
    const VoiceSlider& cut = kVoiceSliders[8];
    ASSERT_EQ(cut.id, 6);
    const Widget slider{Kind::slider, cut.style, cut.id, cut.x1, kVoiceLineOneY, 0, 0, true, nullptr, Side::none};
    const float cutBefore = host.getParameter(6);
    drag(6, centre(kVoiceAt, slider), 0, 40);
    const Gesture g = gestureOf(6);
    EXPECT_EQ(g.begins, 1);
    EXPECT_GE(g.automates, 1);
    EXPECT_EQ(g.ends, 1);
    EXPECT_TRUE(g.ordered);
    EXPECT_LT(host.getParameter(6), cutBefore);
    EXPECT_FLOAT_EQ(g.last, host.getParameter(6));
    EXPECT_NE(renderRms(16), before) << "the cut-off changes what is rendered";
}

TEST_F(FrontPanelWindow, AClickOnAPictureKeyboardKeySoundsANote)
{
    const double quiet = renderRms(8);
    // Middle C: the white key at x 541, low enough to miss the black keys.
    const int x = 541;
    const int y = PanelLayout::kKeyboardAt.y + PanelLayout::kPictureKeyboard.y + 105;
    Display* d = session.display;
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XSync(d, False);
    idle(4);
    XTestFakeButtonEvent(d, kLeftButton, True, CurrentTime);
    XSync(d, False);
    double held = 0.0;
    EXPECT_TRUE(idleNudgingUntil({x, y}, [&] { return (held = renderRms(2)) > quiet * 10.0 + 1e-4; }))
        << "the key does not sound: " << held << " against " << quiet;
    XTestFakeButtonEvent(d, kLeftButton, False, CurrentTime);
    XSync(d, False);
    idle(10);
}
} // namespace
