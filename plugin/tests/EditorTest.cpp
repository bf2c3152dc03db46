// The instrument's editor driven as a host drives it, through the dispatcher's editor opcodes, with
// no display: the frames it builds and where, the sizes it reports, the pushes it passes on, its
// idle and its closing.
#include "TestQuorx.h"

#include "AComponent.h"
#include "AFrame.h"
#include "AParameterReceptor.h"
#include "APanel.h"
#include "BitmapManager.h"
#include "GuiInterface.h"
#include "InstrumentInterface.h"
#include "QuorxEdit.h"
#include "WidgetHelpers.h"
#include "cframe.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using quorxtest::FakeHost;
using quorxtest::TestQuorx;

namespace
{
// The protocol's number of audioMasterSizeWindow, as hosts know it.
constexpr VstInt32 kSizeWindowOpcode = 15;
static_assert(audioMasterSizeWindow == kSizeWindowOpcode);

constexpr int kParam = 100; // an automated parameter of the current program

class EditorTest : public ::testing::Test
{
  protected:
    void SetUp() override { FakeHost::get().reset(); }
    void TearDown() override
    {
        setTimeMillisSource(nullptr);
        EXPECT_EQ(Quorx::GetInstanceCount(), 0) << "an instance was left alive";
        EXPECT_EQ(BitmapManager::getEditorCount(), 0) << "an editor was left registered";
    }

    static QuorxEdit* editorOf(TestQuorx& q) { return q.getInstrumentEditor(); }
    static VstIntPtr openHeadless(TestQuorx& q) { return q.dispatcher(effEditOpen, 0, 0, nullptr, 0.0f); }
    static void close(TestQuorx& q) { q.dispatcher(effEditClose, 0, 0, nullptr, 0.0f); }
    static void idle(TestQuorx& q) { q.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f); }
    static std::pair<int, int> rectSize(TestQuorx& q)
    {
        ERect* r = nullptr;
        if (q.dispatcher(effEditGetRect, 0, 0, &r, 0.0f) != 1 || r == nullptr)
            return {-1, -1};
        return {r->right - r->left, r->bottom - r->top};
    }
};

// A widget of the root panel that counts its idle passes and records the pointer it is shown.
class Probe : public AComponent
{
  public:
    void paint(CDrawContext*, int, int) override {}
    void idle() override { ++idles; }
    bool mouseMoved(int px, int py) override
    {
        moves.emplace_back(px, py);
        return true;
    }
    int idles = 0;
    std::vector<std::pair<int, int>> moves;
};

// A receptor as a widget is one: it stores what it is pushed.
struct Receptor : AParameterReceptor
{
    void setParameter(int id, float value) override { values.emplace_back(id, value); }
    void setHighlight(float level) override { highlights.push_back(level); }
    std::vector<std::pair<int, float>> values;
    std::vector<float> highlights;
};

// --- Opening and closing ----------------------------------------------------------------------------

TEST_F(EditorTest, TheHostIsAskedForA1008By608Window)
{
    TestQuorx q;
    EXPECT_EQ(rectSize(q), std::make_pair(1008, 608));
    EXPECT_EQ(BitmapManager::getEditorCount(), 1) << "the editor registers with the bitmap cache";
}

TEST_F(EditorTest, OpenBuildsTheFramesAtTheViewPosition)
{
    const struct
    {
        const char* what;
        std::optional<std::pair<int, int>> position; // given by the host, or none
        int x, y;
    } cases[] = {
        {"no position from the host", std::nullopt, 0, 0},
        {"a position from the host", std::make_pair(30, 40), 30, 40},
    };
    for (const auto& c : cases)
    {
        TestQuorx q;
        if (c.position)
        {
            ASSERT_EQ(q.dispatcher(effSetViewPosition, c.position->first, c.position->second, nullptr, 0.0f),
                      1);
        }
        QuorxEdit* edit = editorOf(q);
        ASSERT_EQ(openHeadless(q), 1) << c.what;

        CFrame* host = edit->getFrame();
        ASSERT_NE(host, nullptr) << c.what;
        EXPECT_FALSE(host->hasWindow()) << c.what << ": no parent, offscreen only";
        CRect hostRect;
        host->getSize(hostRect);
        EXPECT_EQ(hostRect, CRect(c.x, c.y, c.x + 1008, c.y + 608)) << c.what;

        AFrame* panelFrame = edit->getPanelFrame();
        ASSERT_NE(panelFrame, nullptr) << c.what;
        EXPECT_EQ(panelFrame->getViewSize(), CRect(c.x, c.y + 21, c.x + 1008, c.y + 608)) << c.what;
        EXPECT_TRUE(host->isChild(panelFrame)) << c.what;
        EXPECT_EQ(panelFrame->getFrame(), host) << c.what;
        EXPECT_EQ(panelFrame->getListener(), edit) << c.what;
        // The panel is drawn at the frame's top left whatever the position.
        EXPECT_EQ(panelFrame->getOffsetX(), c.x + c.x) << c.what;
        EXPECT_EQ(panelFrame->getOffsetY(), c.y + 21 + c.y) << c.what;

        APanel* root = edit->getRootPanel();
        ASSERT_NE(root, nullptr) << c.what;
        EXPECT_EQ(panelFrame->getContentPanel(), root) << c.what;
        EXPECT_EQ(root->getFrame(), panelFrame) << c.what;
        EXPECT_EQ(CRect(root->getX(), root->getY(), root->getX() + root->getWidth(),
                        root->getY() + root->getHeight()),
                  CRect(0, 0, 1008, 600))
            << c.what;

        // Both bridges, linked to each other, reach the instrument.
        InstrumentInterface* instrument = edit->getInstrumentInterface();
        GuiInterface* gui = edit->getGuiInterface();
        ASSERT_NE(instrument, nullptr) << c.what;
        ASSERT_NE(gui, nullptr) << c.what;
        EXPECT_EQ(instrument->getGuiInterface(), gui) << c.what;
        EXPECT_EQ(gui->getInstrumentInterface(), instrument) << c.what;
        EXPECT_EQ(panelFrame->getInstrumentInterface(), instrument) << c.what;
        EXPECT_EQ(panelFrame->getGuiInterface(), gui) << c.what;
        q.setParameter(kParam, 0.25f);
        EXPECT_EQ(instrument->getParameter(kParam), 0.25f) << c.what;
        close(q);
    }
}

TEST_F(EditorTest, CloseTearsDownAndASecondCloseOrAnIdleIsHarmless)
{
    TestQuorx q;
    QuorxEdit* edit = editorOf(q);
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        ASSERT_EQ(openHeadless(q), 1) << cycle;
        CFrame* host = edit->getFrame();
        ASSERT_NE(host, nullptr) << cycle;
        idle(q);
        close(q);
        EXPECT_EQ(edit->getFrame(), nullptr) << cycle;
        EXPECT_FALSE(CFrame::isAlive(host)) << cycle << ": the host frame was released";
        EXPECT_EQ(edit->getPanelFrame(), nullptr) << cycle;
        EXPECT_EQ(edit->getRootPanel(), nullptr) << cycle;
        EXPECT_EQ(edit->getInstrumentInterface(), nullptr) << cycle;
        EXPECT_EQ(edit->getGuiInterface(), nullptr) << cycle;
        close(q);                     // the protocol allows a second close
        idle(q);                      // and a host may still idle a closed editor
        q.setParameter(kParam, 0.5f); // pushes while closed go nowhere
        edit->setParameter(100000 + kParam, 1.0f);
        EXPECT_EQ(rectSize(q), std::make_pair(1008, 608)) << cycle;
    }
    EXPECT_EQ(BitmapManager::getEditorCount(), 1);
}

// A view of the host frame that notes, when the frame deletes it, whether the toolkit still runs.
class ToolkitWitness : public CView
{
  public:
    explicit ToolkitWitness(bool& toolkitAlive) : CView(CRect(0, 0, 1, 1)), toolkitAlive(toolkitAlive) {}
    ~ToolkitWitness() override
    {
        toolkitAlive = juce::MessageManager::getInstanceWithoutCreating() != nullptr;
    }
    void draw(CDrawContext*) override {}

  private:
    bool& toolkitAlive;
};

TEST_F(EditorTest, DeletingTheLastInstanceWithItsEditorOpenClosesTheEditorFirst)
{
    bool toolkitAlive = false;
    CFrame* host = nullptr;
    {
        TestQuorx q;
        ASSERT_EQ(openHeadless(q), 1);
        host = editorOf(q)->getFrame();
        ASSERT_NE(host, nullptr);
        host->addView(new ToolkitWitness(toolkitAlive));
        idle(q);
    } // no effEditClose
    EXPECT_FALSE(CFrame::isAlive(host));
    EXPECT_TRUE(toolkitAlive) << "the editor's window went after the toolkit had shut down";
    EXPECT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
}

// --- Sizes -------------------------------------------------------------------------------------------

TEST_F(EditorTest, ResizingThePanelFrameReachesTheHostAsSizeWindow)
{
    const struct
    {
        const char* what;
        int width, height; // of the panel frame
        VstIntPtr hostHeight;
    } cases[] = {
        {"full page", 1008, 587, 608},
        {"compact page", 1008, 308, 329},
        {"full page again", 1008, 587, 608},
    };
    TestQuorx q;
    ASSERT_EQ(openHeadless(q), 1);
    AFrame* panelFrame = editorOf(q)->getPanelFrame();
    ASSERT_NE(panelFrame, nullptr);
    for (const auto& c : cases)
    {
        FakeHost::get().calls.clear();
        FakeHost::get().windowSizes.clear();
        ASSERT_TRUE(panelFrame->resize(c.width, c.height, -1)) << c.what;
        EXPECT_EQ(FakeHost::get().count(kSizeWindowOpcode), 1u) << c.what;
        ASSERT_EQ(FakeHost::get().windowSizes.size(), 1u) << c.what;
        EXPECT_EQ(FakeHost::get().windowSizes[0], std::make_pair(VstInt32{1008}, c.hostHeight)) << c.what;
        EXPECT_EQ(rectSize(q), std::make_pair(1008, static_cast<int>(c.hostHeight))) << c.what;
    }
    close(q);
}

// --- Pushes ------------------------------------------------------------------------------------------

TEST_F(EditorTest, PushesReachTheGuiBridgeWhileOpenAndHighlightsAbove99999)
{
    TestQuorx q;
    QuorxEdit* edit = editorOf(q);
    Receptor receptor;
    ASSERT_EQ(openHeadless(q), 1);
    // A global id: it reaches its receptors whichever voices are being edited.
    constexpr int kGlobal = 500;
    edit->getGuiInterface()->addParameterListener(kGlobal, &receptor);

    q.setParameter(kGlobal, 0.75f);                 // the instrument's own push
    edit->setParameter(100000 + kGlobal, 0.5f);     // a highlight of the same id
    edit->setParameter(99999, 0.1f);                // the last plain id: a value, to nobody here
    edit->setParameter(100000 + kGlobal + 1, 0.9f); // another id's highlight
    EXPECT_EQ(receptor.values, (std::vector<std::pair<int, float>>{{kGlobal, 0.75f}}));
    EXPECT_EQ(receptor.highlights, (std::vector<float>{0.5f}));
    close(q);
    q.setParameter(kGlobal, 0.25f);
    EXPECT_EQ(receptor.values.size(), 1u) << "the closed editor's bridge is gone";
}

// --- Idle -------------------------------------------------------------------------------------------

int64_t gNow = 0;
int64_t fakeClock()
{
    return gNow;
}

TEST_F(EditorTest, TheWidgetsIdleAtMostEvery33MsAndTheFrameOnEveryCall)
{
    setTimeMillisSource(&fakeClock);
    gNow = 932;
    TestQuorx q;
    QuorxEdit* edit = editorOf(q);
    ASSERT_EQ(openHeadless(q), 1);
    // The first two passes settle the closed trap door (each ends the root panel's pass early).
    idle(q);
    gNow = 966;
    idle(q);
    Probe probe;
    probe.setBounds(10, 10, 20, 20);
    edit->getRootPanel()->addComponent(&probe);

    const struct
    {
        int64_t now;
        int idles; // of the widgets, so far
    } steps[] = {
        {1000, 1},            // the first is due
        {1020, 1}, {1033, 1}, // 33 ms after the last pass is not yet due
        {1034, 2}, {1040, 2}, {1067, 2}, {1068, 3},
    };
    for (const auto& s : steps)
    {
        gNow = s.now;
        // The host frame's own pass runs every time: a dirty view is collected at once.
        edit->getFrame()->clearInvalidArea();
        edit->getPanelFrame()->setDirty(true);
        idle(q);
        EXPECT_EQ(probe.idles, s.idles) << "at " << s.now;
        EXPECT_FALSE(edit->getFrame()->getInvalidArea().isEmpty()) << "at " << s.now;
        EXPECT_FALSE(edit->getPanelFrame()->isDirty()) << "at " << s.now;
    }
    edit->getRootPanel()->removeComponent(&probe);
    close(q);
}

TEST_F(EditorTest, TheWidgetsSeeTheLastMovedPointOrUnderOurOwnHostsTheLivePointer)
{
    const struct
    {
        const char* what;
        const char* vendor;
        std::pair<int, int> seen; // by the probe at (100, 100) of the root panel
    } cases[] = {
        {"another host", "QuorxFakeHost", {20, 30}},       // the point the panel frame was given
        {"our standalone", "VelorinStandalone", {10, 10}}, // the pointer the host frame saw
        {"our Audio Unit view", "VelorinAudioUnit", {10, 10}},
    };
    for (const auto& c : cases)
    {
        FakeHost::get().reset();
        FakeHost::get().vendor = std::string(c.vendor);
        setTimeMillisSource(&fakeClock);
        gNow = 5000;
        TestQuorx q;
        QuorxEdit* edit = editorOf(q);
        ASSERT_EQ(openHeadless(q), 1) << c.what;
        Probe probe;
        probe.setBounds(100, 100, 100, 100);
        edit->getRootPanel()->addComponent(&probe);

        // The host frame's pointer at (110, 131): the probe's (10, 10); then a move the panel frame
        // alone hears of, at (120, 151): the probe's (20, 30).
        CPoint live(110, 131);
        edit->getFrame()->onMouseMoved(live, 0);
        CPoint moved(120, 151);
        edit->getPanelFrame()->onMouseMoved(moved, 0);
        idle(q);
        ASSERT_FALSE(probe.moves.empty()) << c.what;
        EXPECT_EQ(probe.moves.back(), c.seen) << c.what;
        edit->getRootPanel()->removeComponent(&probe);
        close(q);
    }
}
} // namespace
