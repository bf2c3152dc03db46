// The editor's shell in a real X11 window on an Xvfb of the test's own: the instrument's editor
// opened by the host in its parent window, the window read back from the X server and compared
// with the panel frame's offscreen picture and the toolbar's own drawing, on both pages, over
// many close, close-again and reopen cycles.
#include "TestQuorx.h"

#include "AFrame.h"
#include "BitmapManager.h"
#include "QuorBar.h"
#include "QuorGuiInterface.h"
#include "QuorPanel.h"
#include "QuorxEdit.h"
#include "cbitmap.h"
#include "cdrawcontext.h"
#include "cframe.h"

#include <gtest/gtest.h>

// After the test framework (Xlib's macros).
#include "X11TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using quorxtest::FakeHost;
using quorxtest::TestQuorx;

namespace
{
constexpr int kParentWidth = 1100;
constexpr int kParentHeight = 700;
constexpr int kBand = 21;
constexpr int kPassMs = 15;
constexpr int kMaxPasses = 400;
constexpr int kCycles = 100;
constexpr int kLearnControlsLeft = 868; // the learn button and menu near the toolbar's right
constexpr int kLearnControlsRight = 914;

class EditorShellWindow : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        session = new viewkit_test::HostSession();
        if (!session->open(kParentWidth, kParentHeight))
        {
            delete session;
            session = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        if (session != nullptr)
            session->close();
        delete session;
        session = nullptr;
    }

    void SetUp() override
    {
        if (session == nullptr || session->display == nullptr)
            GTEST_SKIP() << "Xvfb is not available";
        FakeHost::get().reset();
        CBitmap::setResourceFolder(QUORX_TEST_RESOURCES);
    }
    void TearDown() override { CBitmap::setResourceFolder(nullptr); }

    Display* display() const { return session->display; }
    void* parentHandle() const { return viewkit_test::windowHandle(session->parent); }

    bool idleUntil(TestQuorx& q, const std::function<bool()>& done)
    {
        for (int i = 0; i < kMaxPasses; ++i)
        {
            q.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
            XSync(display(), False);
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(kPassMs));
        }
        return false;
    }

    // Why the window does not show the editor of the given height exactly as it drew it: the
    // offscreen's picture below the toolbar, the toolbar as it draws itself (apart from the learn
    // controls) above; empty when it does.
    std::string shownAsDrawn(QuorxEdit* edit, int height)
    {
        const std::vector<::Window> children = viewkit_test::mappedChildren(display(), session->parent);
        if (children.size() != 1)
            return std::to_string(children.size()) + " windows in the parent";
        XWindowAttributes a;
        if (!XGetWindowAttributes(display(), children[0], &a))
            return "the editor's window cannot be read";
        if (a.x != 0 || a.y != 0 || a.width != 1008 || a.height != height)
            return "the editor's window is " + std::to_string(a.width) + " x " + std::to_string(a.height);
        AFrame* panelFrame = edit->getPanelFrame();
        if (panelFrame == nullptr || panelFrame->getOffscreen() == nullptr)
            return "no offscreen yet";
        const juce::Image& offscreen = panelFrame->getOffscreen()->getImage();
        QuorBar* bar = edit->getToolbar();
        if (bar == nullptr)
            return "no toolbar";
        COffscreenContext barPicture(edit->getFrame(), QuorBar::kWidth, QuorBar::kHeight);
        bar->draw(&barPicture);
        const juce::Image& band = barPicture.getImage();
        const std::vector<uint32_t> shown = viewkit_test::readWindow(display(), children[0], 1008, height);
        if (shown.empty())
            return "the window cannot be read";
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 1008; ++x)
            {
                juce::Colour want;
                if (y >= kBand)
                    want = offscreen.getPixelAt(x, y - kBand);
                else if (x < kLearnControlsLeft || x >= kLearnControlsRight)
                    want = band.getPixelAt(x, y);
                else
                    continue;
                const uint32_t got = shown[static_cast<size_t>(y * 1008 + x)];
                if (got != (want.getARGB() & 0xFFFFFFu))
                    ++wrong;
            }
        return wrong == 0 ? std::string() : std::to_string(wrong) + " pixels differ from the drawn picture";
    }

    // With QUORX_SHELL_SNAPSHOTS naming a folder, what the server shows goes there as a picture
    // to look at.
    void snapshot(const char* name, int height)
    {
        const char* folder = std::getenv("QUORX_SHELL_SNAPSHOTS");
        if (folder == nullptr)
            return;
        const std::vector<uint32_t> shown =
            viewkit_test::readWindow(display(), session->parent, 1008, height);
        if (shown.empty())
            return;
        juce::Image image(juce::Image::RGB, 1008, height, false);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 1008; ++x)
                image.setPixelAt(x, y, juce::Colour(0xFF000000u | shown[static_cast<size_t>(y * 1008 + x)]));
        juce::File file = juce::File(folder).getChildFile(name);
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat png;
        if (out.openedOk())
            png.writeImageToStream(image, out);
    }

    bool parentIsEmpty() { return viewkit_test::mappedChildren(display(), session->parent).empty(); }

    static viewkit_test::HostSession* session;
};

viewkit_test::HostSession* EditorShellWindow::session = nullptr;

TEST_F(EditorShellWindow, ShowsWhatItDrawsOnBothPagesAcrossAHundredCloseAndReopenCycles)
{
    TestQuorx q;
    QuorxEdit* edit = q.getInstrumentEditor();
    for (int cycle = 0; cycle < kCycles; ++cycle)
    {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(q.dispatcher(effEditOpen, 0, 0, parentHandle(), 0.0f), 1);
        std::string why;
        ASSERT_TRUE(idleUntil(q, [&] { return (why = shownAsDrawn(edit, 608)).empty(); })) << why;
        if (cycle == 0)
            snapshot("window-full.png", 608);

        // The toolbar's page button.
        edit->getQuorGuiInterface()->setPage(1);
        ASSERT_TRUE(idleUntil(q, [&] { return (why = shownAsDrawn(edit, 329)).empty(); })) << why;
        if (cycle == 0)
            snapshot("window-compact.png", 329);
        edit->getQuorGuiInterface()->setPage(0);
        ASSERT_TRUE(idleUntil(q, [&] { return (why = shownAsDrawn(edit, 608)).empty(); })) << why;
        edit->getQuorGuiInterface()->setPage(1);
        ASSERT_TRUE(idleUntil(q, [&] { return edit->getQuorPanel()->getPage() == 1; }));

        q.dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
        q.dispatcher(effEditClose, 0, 0, nullptr, 0.0f); // the protocol allows a second close
        q.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);  // and an idle of a closed editor
        XSync(display(), False);
        ASSERT_TRUE(parentIsEmpty()) << "the editor's window stayed";
    }
}
} // namespace
