// The panel frame in a real X11 window: a host frame in a plain parent window, as a Linux host
// makes one, holding the panel frame below the 21-pixel band with a root panel of test widgets.
// Each test starts its own Xvfb, idles like a host about every 15 ms on this thread, reads the
// window back from the X server and clicks through it with XTEST.
#include "AFrame.h"
#include "TestWidgets.h"
#include "aeffguieditor.h"
#include "cframe.h"
#include "viewkitthreads.h"

#include <gtest/gtest.h>

// After the test framework and JUCE (Xlib's macros).
#include "X11TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace widgettest;

namespace
{
constexpr int kWidth = 1008;
constexpr int kHeight = 608;
constexpr int kBand = 21;
constexpr int kPassMs = 15;
constexpr int kMaxPasses = 600; // the bound of every wait for the X server (about 9 s)

constexpr CColor kBack{40, 60, 80, 255};
constexpr CColor kRed{220, 30, 30, 255};
constexpr CColor kGreen{30, 200, 60, 255};
constexpr CColor kBandColour{200, 200, 120, 255};

// The shell a plug-in's editor builds: host frame, panel frame at (0, 21), root panel 1008 x 600
// with two boxes.
class PanelEditor : public AEffGUIEditor
{
  public:
    PanelEditor() : AEffGUIEditor(nullptr)
    {
        rect.top = 0;
        rect.left = 0;
        rect.bottom = kHeight;
        rect.right = kWidth;
    }
    ~PanelEditor() override { close(); }

    bool open(void* ptr) override
    {
        AEffGUIEditor::open(ptr);
        frame = new CFrame(CRect(0, 0, kWidth, kHeight), ptr, this);
        frame->setBackgroundColor(kBandColour);
        CRect size(0, kBand, kWidth, kHeight);
        CPoint offset(0, 0);
        panelFrame = new AFrame(size, nullptr, 0, nullptr, offset, frame, nullptr, nullptr);
        panelFrame->setFrame(frame);
        root = new ColourPanel(kBack);
        root->setBounds(0, 0, kWidth, 600);
        box = new Box(kRed);
        box->setBounds(100, 100, 80, 50);
        other = new Box(kGreen);
        other->setBounds(600, 300, 80, 50);
        root->addComponent(box);
        root->addComponent(other);
        panelFrame->setContentPanel(root);
        frame->addView(panelFrame);
        return true;
    }

    void idle() override
    {
        if (panelFrame != nullptr)
        {
            const CPoint& moved = panelFrame->getLastMovedPoint();
            panelFrame->idlevst(moved.x, moved.y);
        }
        AEffGUIEditor::idle();
    }

    void close() override
    {
        if (panelFrame == nullptr)
            return;
        panelFrame->close();
        frame->removeView(panelFrame, true); // deletes the root panel and its boxes
        panelFrame = nullptr;
        root = nullptr;
        box = other = nullptr;
        frame->forget();
        frame = nullptr;
        AEffGUIEditor::close();
    }

    AFrame* panelFrame = nullptr;
    ColourPanel* root = nullptr;
    Box* box = nullptr;
    Box* other = nullptr;
};

class X11PanelFrame : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!host.open(kWidth, kHeight))
            GTEST_SKIP() << "Xvfb is not available";
        ASSERT_NE(display, nullptr);
        viewkit::startGui();
        started = true;
    }

    void TearDown() override
    {
        editor.close();
        if (started)
            viewkit::stopGui();
        host.close();
    }

    bool pumpUntil(const std::function<bool()>& done, int passes = kMaxPasses)
    {
        for (int i = 0; i < passes; ++i)
        {
            editor.idle();
            XSync(display, False);
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(kPassMs));
        }
        return false;
    }

    // The host frame drawn offscreen, as the window should show it.
    std::unique_ptr<COffscreenContext> expectedPicture()
    {
        auto expected = std::make_unique<COffscreenContext>(editor.getFrame(), kWidth, kHeight, kBlackCColor);
        editor.getFrame()->draw(expected.get());
        return expected;
    }

    // Pixels of the window that differ from the offscreen picture.
    int mismatches()
    {
        const auto expected = expectedPicture();
        const std::vector<uint32_t> shown = viewkit_test::readWindow(display, parent, kWidth, kHeight);
        if (shown.empty())
            return kWidth * kHeight;
        int differ = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (shown[static_cast<size_t>(y * kWidth + x)] != rgb(pixelAt(*expected, x, y)))
                    ++differ;
        return differ;
    }

    uint32_t shownAt(int x, int y)
    {
        const std::vector<uint32_t> shown = viewkit_test::readWindow(display, parent, kWidth, kHeight);
        return shown.empty() ? 0xFFFFFFFFu : shown[static_cast<size_t>(y * kWidth + x)];
    }

    static uint32_t rgb(const CColor& c)
    {
        return static_cast<uint32_t>(c.red) << 16 | static_cast<uint32_t>(c.green) << 8 | c.blue;
    }

    static int presses(const Box* box)
    {
        int n = 0;
        for (const auto& e : box->events)
            n += e.rfind("pressed", 0) == 0 ? 1 : 0;
        return n;
    }

    static std::string lastPress(const Box* box)
    {
        for (auto it = box->events.rbegin(); it != box->events.rend(); ++it)
            if (it->rfind("pressed", 0) == 0)
                return *it;
        return {};
    }

    viewkit_test::HostSession host;
    Display*& display = host.display;
    ::Window& parent = host.parent;
    bool started = false;
    PanelEditor editor;
};
} // namespace

TEST_F(X11PanelFrame, TheWindowShowsThePanelFramesOffscreenPicture)
{
    ASSERT_TRUE(editor.open(viewkit_test::windowHandle(parent)));
    ASSERT_TRUE(editor.getFrame()->hasWindow());
    ASSERT_TRUE(pumpUntil([&] { return editor.getFrame()->getPaintCount() > 0; })) << "never painted";
    {
        // The picture compared holds the band, the panel and both boxes where they belong.
        const auto expected = expectedPicture();
        EXPECT_EQ(pixelAt(*expected, 10, 10), kBandColour);
        EXPECT_EQ(pixelAt(*expected, 10, kBand + 10), kBack);
        EXPECT_EQ(pixelAt(*expected, 140, kBand + 120), kRed);
        EXPECT_EQ(pixelAt(*expected, 640, kBand + 320), kGreen);
    }
    int differ = kWidth * kHeight;
    pumpUntil([&] { return (differ = mismatches()) == 0; }, 100);
    EXPECT_EQ(differ, 0) << "pixels of the window that differ from the offscreen picture";

    // A widget changed between idles reaches the screen through the panel frame's idle pass.
    editor.box->colour = CColor{250, 250, 250, 255};
    editor.box->repaint();
    ASSERT_TRUE(pumpUntil([&] { return shownAt(140, kBand + 120) == 0xFAFAFAu; })) << "the box's repaint";
    differ = kWidth * kHeight;
    pumpUntil([&] { return (differ = mismatches()) == 0; }, 100);
    EXPECT_EQ(differ, 0) << "after the box's repaint";
}

TEST_F(X11PanelFrame, ARealClickReachesTheWidgetUnderItOnly)
{
    ASSERT_TRUE(editor.open(viewkit_test::windowHandle(parent)));
    ASSERT_TRUE(pumpUntil([&] { return editor.getFrame()->getPaintCount() > 0; }));
    Box* red = editor.box;
    Box* green = editor.other;
    const struct
    {
        const char* what;
        int x, y;          // in the window
        Box* hit;          // null: no widget
        const char* press; // what the widget hears, in its own coordinates
    } clicks[] = {
        {"on the red box", 110, kBand + 105, red, "pressed 10,5"},
        {"on the green box", 650, kBand + 330, green, "pressed 50,30"},
        {"on the panel's empty space", 400, kBand + 200, nullptr, nullptr},
        {"on the band above the panel frame", 120, 10, nullptr, nullptr},
        {"just outside the red box", 180, kBand + 120, nullptr, nullptr},
        {"on the red box's last pixel", 179, kBand + 149, red, "pressed 79,49"},
    };
    int redPresses = 0;
    int greenPresses = 0;
    for (const auto& c : clicks)
    {
        const int backPaints = editor.root->backPaints;
        viewkit_test::clickAt(display, c.x, c.y, 1);
        if (c.hit != nullptr)
        {
            (c.hit == red ? redPresses : greenPresses) += 1;
            ASSERT_TRUE(
                pumpUntil([&] { return presses(c.hit) == (c.hit == red ? redPresses : greenPresses); }))
                << c.what << ": no press arrived";
            EXPECT_EQ(lastPress(c.hit), c.press) << c.what;
        }
        else if (c.y >= kBand)
        {
            // A press nobody takes repaints the panel whole: that is how it shows it arrived.
            ASSERT_TRUE(pumpUntil([&] { return editor.root->backPaints > backPaints; })) << c.what;
        }
        // The band has nothing to show; the next hit, after it in the server's order, proves it
        // gave no press to a widget.
        EXPECT_EQ(presses(red), redPresses) << c.what;
        EXPECT_EQ(presses(green), greenPresses) << c.what;
    }
}
