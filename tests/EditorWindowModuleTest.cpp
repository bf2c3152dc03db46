// The built plug-in's editor in a real X11 window, opened by our test host as a Linux host opens
// it: a plain parent window on an Xvfb of the test's own, effEditOpen with its window id and
// effEditIdle about every 15 ms from this thread, the window read back from the X server.
#include "ModuleLibrary.h"
#include "TestDataRoot.h"
#include "VstTestHost.h"

#include <gtest/gtest.h>

// After the test framework (Xlib's macros).
#include "X11TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kEditorWidth = 1008;
constexpr int kEditorHeight = 608;
// The parent is larger than the editor, so that the editor's extent shows.
constexpr int kParentWidth = 1100;
constexpr int kParentHeight = 700;
// A colour no picture of the panel uses, so that any pixel of it inside the editor is a hole.
constexpr uint32_t kParentColour = 0x5A1E3C;
// The editor shows its pictures: far more colours than a blank or half-drawn window.
constexpr size_t kMinEditorColours = 64;
constexpr int kPassMs = 15;
constexpr int kMaxPasses = 600; // the bound of every wait for the X server (about 9 s)
constexpr int kCycles = 100;

// One X server for the whole program: the plug-in's toolkit keeps its display connection for as
// long as the module stays loaded.
class EditorWindow : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        server = new viewkit_test::Xvfb();
        if (server->running())
            ::setenv("DISPLAY", server->display().c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
        ::unsetenv("DISPLAY");
    }

    void SetUp() override
    {
        if (!server->running())
            GTEST_SKIP() << "Xvfb is not available";
        display = XOpenDisplay(server->display().c_str());
        ASSERT_NE(display, nullptr);
        parent = viewkit_test::makeParentWindow(display, kParentWidth, kParentHeight, kParentColour);
        quorxtest::UseEmptyUserLibrary();
        std::string error;
        ASSERT_TRUE(host.load(QUORX_VST_PATH, &error)) << error;
        host.open();
    }

    void TearDown() override
    {
        host.unload();
        if (display != nullptr)
        {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }

    // Idles the editor like a host until done() or the bound.
    bool idleUntil(const std::function<bool()>& done, int passes = kMaxPasses)
    {
        for (int i = 0; i < passes; ++i)
        {
            host.editIdle();
            XSync(display, False);
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(kPassMs));
        }
        return false;
    }

    // Why the parent window does not show exactly one editor window at (x, y), drawn all over
    // (no hole showing the parent) on the parent's own colour; empty when it does.
    std::string editorShownAt(int x, int y)
    {
        // The page the first idle applies resizes the window to the panel frame's extent from the
        // parent's corner (its left and top plus its size), as the panel frame reports sizes.
        const int width = kEditorWidth + x;
        const int height = kEditorHeight + y;
        const std::vector<::Window> children = viewkit_test::mappedChildren(display, parent);
        if (children.size() != 1)
            return std::to_string(children.size()) + " windows in the parent";
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[0], &a))
            return "the editor's window cannot be read";
        if (a.x != x || a.y != y || a.width != width || a.height != height)
            return "the editor's window is " + std::to_string(a.width) + " x " + std::to_string(a.height) +
                   " at (" + std::to_string(a.x) + ", " + std::to_string(a.y) + ")";
        const std::vector<uint32_t> shown =
            viewkit_test::readWindow(display, parent, kParentWidth, kParentHeight);
        if (shown.empty())
            return "the parent cannot be read";
        int inside = 0;
        int outside = 0;
        std::set<uint32_t> colours;
        for (int py = 0; py < kParentHeight; ++py)
            for (int px = 0; px < kParentWidth; ++px)
            {
                const bool within = px >= x && px < x + width && py >= y && py < y + height;
                const uint32_t got = shown[static_cast<size_t>(py * kParentWidth + px)];
                if (within)
                {
                    colours.insert(got);
                    if (got == kParentColour)
                        ++inside;
                }
                else if (got != kParentColour)
                {
                    ++outside;
                }
            }
        if (inside != 0 || outside != 0)
            return std::to_string(inside) + " pixels of the editor show the parent and " +
                   std::to_string(outside) + " of the parent are not its colour";
        if (colours.size() < kMinEditorColours)
            return "the editor shows only " + std::to_string(colours.size()) + " colours";
        return {};
    }

    bool parentIsEmpty() { return viewkit_test::mappedChildren(display, parent).empty(); }

    void* window() const { return viewkit_test::windowHandle(parent); }

    static viewkit_test::Xvfb* server;
    Display* display = nullptr;
    ::Window parent = 0;
    VstTestHost host;
};

viewkit_test::Xvfb* EditorWindow::server = nullptr;
} // namespace

TEST_F(EditorWindow, TheEditorFillsItsRectangleAtTheViewPosition)
{
    const struct
    {
        const char* what;
        int x, y;
    } cases[] = {
        {"at the parent's corner", 0, 0},
        {"where the host placed the view", 40, 30},
    };
    for (const auto& c : cases)
    {
        host.dispatcher(effSetViewPosition, c.x, c.y);
        const std::optional<ERect> rect = host.editGetRect();
        ASSERT_TRUE(rect.has_value()) << c.what;
        EXPECT_EQ(rect->right - rect->left, kEditorWidth) << c.what;
        EXPECT_EQ(rect->bottom - rect->top, kEditorHeight) << c.what;

        ASSERT_EQ(host.editOpen(window()), 1) << c.what;
        std::string why;
        idleUntil([&] { return (why = editorShownAt(c.x, c.y)).empty(); });
        EXPECT_EQ(why, "") << c.what;

        host.editClose();
        host.editClose();
        host.editIdle();
        EXPECT_TRUE(idleUntil([&] { return parentIsEmpty(); })) << c.what << ": the editor's window stayed";
    }
}

TEST_F(EditorWindow, OpenIdleCloseCloseAgainAndReopenAHundredTimes)
{
    for (int cycle = 0; cycle < kCycles; ++cycle)
    {
        ASSERT_EQ(host.editOpen(window()), 1) << cycle;
        std::string why;
        ASSERT_TRUE(idleUntil([&] { return (why = editorShownAt(0, 0)).empty(); })) << cycle << ": " << why;
        host.editClose();
        host.editClose(); // the protocol allows a second close
        host.editIdle();  // and a host may still idle a closed editor
        ASSERT_TRUE(parentIsEmpty()) << cycle << ": the editor's window stayed";
    }
    ASSERT_EQ(host.editOpen(window()), 1);
    std::string why;
    EXPECT_TRUE(idleUntil([&] { return (why = editorShownAt(0, 0)).empty(); })) << why;
    host.editClose();
}

TEST_F(EditorWindow, AHostDeletingTheInstanceWithItsEditorOpenTakesTheWindowAway)
{
    ASSERT_EQ(host.editOpen(window()), 1);
    std::string why;
    ASSERT_TRUE(idleUntil([&] { return (why = editorShownAt(0, 0)).empty(); })) << why;
    host.close(); // effClose without effEditClose
    XSync(display, False);
    EXPECT_TRUE(parentIsEmpty()) << "the editor's window outlived the instance";

    // The module, loaded again, starts a new instance and its editor as before.
    host.unload();
    std::string error;
    ASSERT_TRUE(host.load(QUORX_VST_PATH, &error)) << error;
    host.open();
    ASSERT_EQ(host.editOpen(window()), 1);
    EXPECT_TRUE(idleUntil([&] { return (why = editorShownAt(0, 0)).empty(); })) << why;
    host.editClose();
}
