// The editor's shell on a real instrument, driven through the dispatcher's editor opcodes with no
// display: pages and the sizes the host is told, close and reopen under each host branch, the idle
// cadences, the trap door with its shadow, the about window, and the pictures the shell loads.
#include "TestQuorx.h"

#include "AFrame.h"
#include "BitmapManager.h"
#include "ControlMapClient.h"
#include "PreferencesManager.h"
#include "QrTrap.h"
#include "QuorAboutWindow.h"
#include "QuorBar.h"
#include "QuorBarSoundMapWindow.h"
#include "QuorGuiInterface.h"
#include "QuorInterface.h"
#include "QuorKeyboardPanel.h"
#include "QuorModulationPanel.h"
#include "QuorPanel.h"
#include "QuorPanelMulti.h"
#include "QuorVoicePanel.h"
#include "QuorxEdit.h"
#include "WidgetHelpers.h"
#include "cbitmap.h"
#include "cdrawcontext.h"
#include "cframe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using quorxtest::FakeHost;
using quorxtest::TestQuorx;

namespace
{
// The parameter that opens and closes the trap door: 0 puts it at position 0, 1 at position 6.
constexpr int kTrapParam = 2088;
// Chooses between the two full-page backgrounds, picture 1003 at 0 and 1001 at 1.
constexpr int kSingleParam = 2089;

// The time in milliseconds that the editor sees. It moves only when a test moves it, so the
// cadences do not depend on how fast the machine is.
int64_t gNow = 0;
int64_t fakeClock()
{
    return gNow;
}

// Counts the preset tree's session updates the editor asks for.
class CountingQuorx : public TestQuorx
{
  public:
    long UpdateSessionTree() override
    {
        ++updates;
        // Passes the call on, so counting does not change what the editor gets back.
        return TestQuorx::UpdateSessionTree();
    }
    int updates = 0;
};

// A component that counts the widget passes reaching it and draws nothing.
struct Probe : AComponent
{
    void paint(CDrawContext*, int, int) override {}
    void idle() override { ++idles; }
    int idles = 0;
};

// A view that notes when its frame deletes it.
class DeletionWitness : public CView
{
  public:
    explicit DeletionWitness(bool& gone) : CView(CRect(0, 0, 1, 1)), gone(gone) {}
    ~DeletionWitness() override { gone = true; }
    void draw(CDrawContext*) override {}

  private:
    bool& gone;
};

// Runs the editor as a host would, through dispatcher opcodes, with a clock, pictures and a host
// under the test's control. The helpers wrap those opcodes and collect what the tests compare:
// sizes, children and bounds.
class EditorShellTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        FakeHost::get().reset();
        CBitmap::setResourceFolder(QUORX_TEST_RESOURCES);
        // Installed before an instrument exists, so its first reading of the time already comes
        // from gNow.
        setTimeMillisSource(&fakeClock);
        gNow = 1000;
    }
    void TearDown() override
    {
        // Clock and picture folder are global, so they are put back for tests that run later in
        // the same program.
        setTimeMillisSource(nullptr);
        CBitmap::setResourceFolder(nullptr);
        // The tests hold their instrument as a local variable. It is gone by the time TearDown
        // runs, so both counts must be zero.
        EXPECT_EQ(Quorx::GetInstanceCount(), 0) << "an instance was left alive";
        EXPECT_EQ(BitmapManager::getEditorCount(), 0) << "an editor was left registered";
    }

    static VstIntPtr open(TestQuorx& q) { return q.dispatcher(effEditOpen, 0, 0, nullptr, 0.0f); }
    static void close(TestQuorx& q) { q.dispatcher(effEditClose, 0, 0, nullptr, 0.0f); }
    static void idle(TestQuorx& q) { q.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f); }
    // An idle at which the widgets' pass is due.
    static void dueIdle(TestQuorx& q)
    {
        // 40 ms is the spacing at which the widgets' pass falls due. A plain idle without this
        // step leaves the widgets untouched.
        gNow += 40;
        idle(q);
    }
    static std::pair<int, int> rectSize(TestQuorx& q)
    {
        ERect* r = nullptr;
        // A refused opcode or a missing rectangle gives -1, -1, which no expected size matches, so
        // the caller's comparison fails.
        if (q.dispatcher(effEditGetRect, 0, 0, &r, 0.0f) != 1 || r == nullptr)
            return {-1, -1};
        return {r->right - r->left, r->bottom - r->top};
    }
    static std::pair<VstInt32, VstIntPtr> lastWindowSize()
    {
        // Gives -1, -1 if the host was not told a size since the list was last cleared, so an
        // absent resize cannot pass for a correct one.
        const auto& sizes = FakeHost::get().windowSizes;
        return sizes.empty() ? std::make_pair(VstInt32{-1}, VstIntPtr{-1}) : sizes.back();
    }
    static std::vector<AComponent*> children(QuorPanel* root)
    {
        return root != nullptr ? root->getComponents() : std::vector<AComponent*>{};
    }
    static std::vector<AComponent*> fullPage(QuorPanel* root)
    {
        // The order matters, as the tests compare it with the panel's own list of children. The
        // about window, when shown, follows these at the end.
        return {root->getMultiStrip(), root->getVoicePanel(), root->getKeyboardPanel(),
                root->getModulationPanel(), root->getTrap()};
    }
    static std::vector<AComponent*> compactPage(QuorPanel* root)
    {
        return {root->getKeyboardPanel(), root->getTopPanel()};
    }
    static CRect boundsOf(AComponent* c)
    {
        // CRect takes left, top, right and bottom, so width and height are added to the origin.
        return CRect(c->getX(), c->getY(), c->getX() + c->getWidth(), c->getY() + c->getHeight());
    }
};

// --- Pages, close and reopen ------------------------------------------------------------------------

TEST_F(EditorShellTest, PagesSizesCloseAndReopenUnderEveryHost)
{
    // One row per host branch of close. The vendor string is what selects the branch, and in these
    // rows the two flags are not set together.
    const struct
    {
        const char* vendor;
        bool fullPageBeforeClose; // close switches back to the full page first
        bool keepsHostFrame;      // close keeps the host frame and the bridges
    } hosts[] = {
        {"QuorxFakeHost", false, false},
        {"ProTools", true, false},
        {"VelorinAudioUnit", true, false},
        {"DigitalPerformer", false, true},
    };
    for (const auto& h : hosts)
    {
        SCOPED_TRACE(h.vendor);
        FakeHost::get().reset();
        // The vendor is set after the reset and before the instrument is built, so the instrument
        // sees it from the start.
        FakeHost::get().vendor = std::string(h.vendor);
        TestQuorx q;
        QuorxEdit* edit = q.getInstrumentEditor();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(rectSize(q), std::make_pair(1008, 608)) << "before any open";

        // Remembered from one close to the next open, to tell bridges that were kept from newly
        // made ones.
        QuorGuiInterface* keptGui = nullptr;
        QuorInterface* keptInstrument = nullptr;
        CFrame* keptFrame = nullptr;
        bool keptFrameGone = false;
        // The first opening starts from nothing; the two after it check that what a close leaves
        // behind can be opened again, and then once more.
        for (int opening = 0; opening < 3; ++opening)
        {
            SCOPED_TRACE(opening);
            ASSERT_EQ(open(q), 1);
            QuorPanel* root = edit->getQuorPanel();
            ASSERT_NE(root, nullptr);
            CRect hostRect;
            edit->getFrame()->getSize(hostRect);
            EXPECT_EQ(hostRect, CRect(0, 0, 1008, 608));
            // Opening creates the root panel, but the sections come with the first idle, so code
            // that runs between the two must not expect them.
            EXPECT_TRUE(children(root).empty()) << "no section before the first idle";
            if (keptFrame != nullptr)
            {
                // A kept frame lives until the next open, which replaces it. The witness added to
                // it at the previous close reports its deletion.
                EXPECT_TRUE(keptFrameGone) << "the host frame kept by close was not released";
                EXPECT_EQ(edit->getQuorGuiInterface(), keptGui) << "the kept bridges serve the new window";
                EXPECT_EQ(edit->getQuorInterface(), keptInstrument);
            }
            ASSERT_NE(edit->getToolbar(), nullptr);
            EXPECT_TRUE(edit->getFrame()->isChild(edit->getToolbar()));
            EXPECT_TRUE(edit->getFrame()->isChild(edit->getPanelFrame()));

            // Cleared so that the size read below comes from the idle and not from the opening.
            FakeHost::get().windowSizes.clear();
            idle(q);
            EXPECT_EQ(root->getPage(), 0) << "every open shows the full page";
            EXPECT_EQ(children(root), fullPage(root));
            EXPECT_EQ(lastWindowSize(), std::make_pair(VstInt32{1008}, VstIntPtr{608}));
            EXPECT_EQ(boundsOf(root->getKeyboardPanel()), CRect(0, 312, 1008, 587));
            EXPECT_EQ(boundsOf(root->getTrap()), CRect(22, 134, 294, 312));

            // The toolbar's page button asks through the GUI bridge; the panel's next pass applies it
            // (once the door, set by the page, has settled).
            dueIdle(q);
            // The request just leaves a mark. Before the next due idle the root still reports page
            // 0.
            edit->getQuorGuiInterface()->setPage(1);
            EXPECT_EQ(root->getPage(), 0) << "not before the panel's idle";
            dueIdle(q);
            EXPECT_EQ(root->getPage(), 1);
            EXPECT_EQ(children(root), compactPage(root));
            // The keyboard panel keeps its height of 275 and moves up by 312 - 33 = 279, the same
            // amount by which the window shrinks, 608 - 329.
            EXPECT_EQ(boundsOf(root->getKeyboardPanel()), CRect(0, 33, 1008, 308));
            EXPECT_EQ(lastWindowSize(), std::make_pair(VstInt32{1008}, VstIntPtr{329}));
            EXPECT_EQ(rectSize(q), std::make_pair(1008, 329));

            CFrame* hostFrame = edit->getFrame();
            // Cleared so that a size found after close was sent by close itself.
            FakeHost::get().windowSizes.clear();
            close(q);
            // These hosts are told the full size again before the window goes, even though the
            // compact page was showing; the others hear nothing.
            if (h.fullPageBeforeClose)
                EXPECT_EQ(lastWindowSize(), std::make_pair(VstInt32{1008}, VstIntPtr{608}));
            else
                EXPECT_TRUE(FakeHost::get().windowSizes.empty());
            // The panel frame, the root panel and the toolbar go in each branch. What differs is
            // the host frame and the bridges.
            EXPECT_EQ(edit->getPanelFrame(), nullptr);
            EXPECT_EQ(edit->getRootPanel(), nullptr);
            EXPECT_EQ(edit->getToolbar(), nullptr);
            if (h.keepsHostFrame)
            {
                EXPECT_EQ(edit->getFrame(), hostFrame);
                EXPECT_TRUE(CFrame::isAlive(hostFrame));
                EXPECT_NE(edit->getGuiInterface(), nullptr);
                EXPECT_EQ(hostFrame->getNbViews(), 0)
                    << "the toolbar and the panel frame left the kept frame";
                keptFrame = hostFrame;
                keptFrameGone = false;
                // Left in the kept frame so that the next round can see when that frame is
                // released.
                hostFrame->addView(new DeletionWitness(keptFrameGone));
                keptGui = edit->getQuorGuiInterface();
                keptInstrument = edit->getQuorInterface();
            }
            else
            {
                EXPECT_EQ(edit->getFrame(), nullptr);
                EXPECT_FALSE(CFrame::isAlive(hostFrame));
                EXPECT_EQ(edit->getGuiInterface(), nullptr);
                EXPECT_EQ(edit->getInstrumentInterface(), nullptr);
            }
            // A second close, an idle and pushes while closed reach nothing released.
            close(q);
            idle(q);
            q.setParameter(500, 0.5f);
            edit->setParameter(100005, 1.0f);
            edit->sendNoteOn(60);
            edit->programChanged();
        }
    }
}

// --- Cadences ------------------------------------------------------------------------------------

TEST_F(EditorShellTest,
       WithTheHostIdlingEvery10MsTheWidgetsRunEveryFourthCallAndTheTreeOnTheSecondThenEvery42nd)
{
    CountingQuorx q;
    QuorxEdit* edit = q.getInstrumentEditor();
    ASSERT_EQ(open(q), 1);
    Probe probe;
    // Placed at a free-standing spot with a small size; only its idle count is used.
    probe.setBounds(500, 500, 10, 10);
    edit->getRootPanel()->addComponent(&probe);

    std::vector<int> widgetCalls;
    std::vector<int> treeCalls;
    const int rebuildsAtOpen = edit->getToolbar()->getRebuildCount();
    constexpr int kCalls = 130;
    for (int call = 1; call <= kCalls; ++call)
    {
        // Both counters are read before the idle, so a difference afterwards belongs to this call.
        const int idles = probe.idles;
        const int updates = q.updates;
        edit->programChanged(); // the toolbar takes it at every call
        idle(q);
        if (probe.idles != idles)
            widgetCalls.push_back(call);
        if (q.updates != updates)
            treeCalls.push_back(call);
        // The toolbar's rebuild is not tied to the widgets' cadence: one takes place at each call,
        // due or not.
        EXPECT_EQ(edit->getToolbar()->getRebuildCount() - rebuildsAtOpen, call);
        // Advancing after the idle puts call n at 1000 + 10 * (n - 1) ms. Calls 1, 5 and 9 fall at
        // 1000, 1040 and 1080, which are 40 ms apart.
        gNow += 10;
    }
    // Due at calls 1, 5, 9, ...; the first two passes settle the closed trap door and end early.
    std::vector<int> expectedWidgets;
    // Starts at the third due call, because the first two end before they reach the probe.
    for (int call = 9; call <= kCalls; call += 4)
        expectedWidgets.push_back(call);
    EXPECT_EQ(widgetCalls, expectedWidgets);
    // The tree's calls lie 42 apart, which is 420 ms at 10 ms per call.
    EXPECT_EQ(treeCalls, (std::vector<int>{2, 44, 86, 128}));
    // The probe is a local variable, so it leaves the panel before it goes out of scope.
    edit->getRootPanel()->removeComponent(&probe);
    close(q);
}

TEST_F(EditorShellTest, ProgramChangesAndLearnRequestsFromOtherThreadsAreServedAtTheIdle)
{
    TestQuorx q;
    QuorxEdit* edit = q.getInstrumentEditor();
    ASSERT_EQ(open(q), 1);
    const int rebuildsAtOpen = edit->getToolbar()->getRebuildCount();
    // Sets a mark and returns. The two checks below show that neither a rebuild nor a pending
    // request has reached the toolbar yet.
    edit->programChanged();
    EXPECT_EQ(edit->getToolbar()->getRebuildCount(), rebuildsAtOpen)
        << "nothing happens on the pushing thread";
    EXPECT_FALSE(edit->getToolbar()->isRebuildPending()) << "the editor keeps the mark until its idle";
    idle(q);
    EXPECT_EQ(edit->getToolbar()->getRebuildCount(), rebuildsAtOpen + 1);

    ControlMapClient* client = edit->getQuorInterface()->getControlMapClient();
    ASSERT_NE(client, nullptr);
    // If create throws, the configuration of that name is loaded instead, so the test has a
    // current map either way.
    try
    {
        client->create("Shell learn"); // a configuration of the test's data folder
    }
    catch (...)
    {
        client->load(juce::String("Shell learn"));
    }
    ASSERT_NE(client->getCurrent(), nullptr);
    // Learning needs both the mode and a chosen parameter; the controller that arrives next is
    // then tied to that parameter.
    client->learnMode.store(true);
    client->setLearntParameter(500);
    client->learn(ControlMap::kTypeController, 7, 0.5f); // as the audio thread queues it
    // The assignment waits in a queue until the idle, which empties it and makes controller 7 the
    // one for parameter 500.
    EXPECT_EQ(client->getPendingAssignmentCount(), 1);
    idle(q);
    EXPECT_EQ(client->getPendingAssignmentCount(), 0);
    EXPECT_EQ(client->getControlId(500), 7);
    close(q);
}

// The instrument's pushes of the current program reach the toolbar through the GUI bridge: the first
// edit marks the preset changed, a program change shows it clean again; each at the idle.
TEST_F(EditorShellTest, ThePushesOfAnEditAndAProgramChangeReachTheToolbar)
{
    TestQuorx q;
    QuorxEdit* edit = q.getInstrumentEditor();
    ASSERT_EQ(open(q), 1);
    idle(q);
    QuorBar* bar = edit->getToolbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isModified());
    // The changed mark can be read without an idle in between, whereas the clean state after
    // programChanged is read after one.
    q.setParameter(515, 0.3f); // VOLUME, as the host automates it
    EXPECT_TRUE(bar->isModified());
    edit->programChanged();
    idle(q);
    EXPECT_FALSE(bar->isModified());
    close(q);
}

// The toolbar's sound-map button drives the instrument's own sound map; the instrument closing it
// with no window up, or with no editor open, reaches nothing released.
TEST_F(EditorShellTest, TheToolbarsSoundMapIsTheInstruments)
{
    TestQuorx q;
    QuorxEdit* edit = q.getInstrumentEditor();
    edit->closeSoundMap();
    ASSERT_EQ(open(q), 1);
    // The toolbar hands out a base type. The cast confirms that the window is the one belonging to
    // the toolbar, and the button check ties the two together.
    auto* window = dynamic_cast<QuorBarSoundMapWindow*>(edit->getToolbar()->getSoundMap());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getSoundMapButton(), edit->getToolbar()->getControl(QuorBar::kSoundMap));
    edit->closeSoundMap();
    EXPECT_EQ(window->getPresetBrowserWindow(), nullptr);
    idle(q);
    close(q);
    edit->closeSoundMap();
}

// --- Trap door -----------------------------------------------------------------------------------

TEST_F(EditorShellTest, TheTrapDoorMovesOneStepPerDueIdleAndSkipAnimEndsTheMovement)
{
    TestQuorx q;
    QuorxEdit* edit = q.getInstrumentEditor();
    ASSERT_EQ(open(q), 1);
    QuorPanel* root = edit->getQuorPanel();
    QuorInterface* bridge = edit->getQuorInterface();
    bridge->setParameter(kTrapParam, 0.0f);
    // The first idle builds the page and the due one after it lets the door settle, so the
    // movement below starts from rest at 0.
    idle(q);
    dueIdle(q);
    ASSERT_EQ(root->getTrapPos(), 0);
    ASSERT_EQ(root->getTrapStep(), 0);

    bridge->setParameter(kTrapParam, 1.0f);
    EXPECT_EQ(root->getTrapPos(), 0) << "a push only marks";
    std::vector<int> positions;
    for (int i = 0; i < 8; ++i)
    {
        // The clock has not moved since the last due idle, so this call must leave the door where
        // it is. Otherwise the list below would advance by two per round.
        idle(q); // not due: nothing moves
        dueIdle(q);
        positions.push_back(root->getTrap()->getTrapPos());
    }
    // The door passes through 1 to 5, reaches 6 and stays there, with the step back at 0.
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 3, 4, 5, 6, 6, 6}));
    EXPECT_EQ(root->getTrapStep(), 0);

    bridge->setParameter(kTrapParam, 0.0f);
    dueIdle(q);
    dueIdle(q);
    // Two due idles have taken the door from 6 to 4, so skipAnim is called in the middle of a
    // movement.
    EXPECT_EQ(root->getTrapPos(), 4);
    root->skipAnim();
    // The panel and the door component each hold a position, and the jump to the end has to reach
    // both.
    EXPECT_EQ(root->getTrapPos(), 0);
    EXPECT_EQ(root->getTrap()->getTrapPos(), 0);
    EXPECT_EQ(root->getTrapStep(), 0);
    root->skipAnim(); // no movement: nothing
    EXPECT_EQ(root->getTrapPos(), 0);

    // A reopen starts where 2088 puts the door, without a movement.
    bridge->setParameter(kTrapParam, 1.0f);
    close(q);
    ASSERT_EQ(open(q), 1);
    idle(q);
    // One idle is enough: the door is at 6 at once, where a movement would have shown 1.
    EXPECT_EQ(edit->getQuorPanel()->getTrapPos(), 6);
    close(q);
}

TEST_F(EditorShellTest, TheBackgroundFollowsTheModeAndThePage)
{
    // On the full page the mode parameter decides the picture; on the compact page it is 1004 in
    // both modes.
    const struct
    {
        float single;
        int page;
        int picture;
    } cases[] = {{0.0f, 0, 1003}, {1.0f, 0, 1001}, {0.0f, 1, 1004}, {1.0f, 1, 1004}};
    TestQuorx q;
    QuorxEdit* edit = q.getInstrumentEditor();
    ASSERT_EQ(open(q), 1);
    idle(q);
    QuorPanel* root = edit->getQuorPanel();
    for (const auto& c : cases)
    {
        root->setPage(c.page, false);
        edit->getQuorInterface()->setParameter(kSingleParam, c.single);
        dueIdle(q);
        // Compares pointers: the panel must use the cache's own bitmap, not a second copy of the
        // same picture.
        EXPECT_EQ(root->getBackground(), BitmapManager::getBitmap(c.picture))
            << c.single << " page " << c.page;
    }
    close(q);
}

TEST_F(EditorShellTest, TheShellsPicturesHaveTheirSizesAndTheShadowIsKeyed)
{
    TestQuorx q;
    ASSERT_EQ(open(q), 1);
    // Picture 1006 is seven door images of 178 rows stacked in one column, 1246 rows in all, one
    // for each position from 0 to 6. keyed tells whether a transparent colour is set.
    const struct
    {
        int id;
        int width, height;
        bool keyed;
    } cases[] = {
        {1001, 1008, 608, false},   {1003, 1008, 608, false}, {1004, 1008, 329, false},
        {1006, 272, 7 * 178, true}, {1007, 254, 30, true},    {2000, 640, 400, true},
    };
    for (const auto& c : cases)
    {
        CBitmap* b = BitmapManager::getBitmap(c.id); // the cache's, as the shell loaded it
        ASSERT_NE(b, nullptr) << c.id;
        EXPECT_EQ(b->getWidth(), c.width) << c.id;
        EXPECT_EQ(b->getHeight(), c.height) << c.id;
        EXPECT_EQ(b->isTransparencyEnabled(), c.keyed) << c.id;
    }
    AComponent* about = q.getInstrumentEditor()->getQuorPanel()->getAboutWindow();
    EXPECT_EQ(about->getWidth(), 640);
    EXPECT_EQ(about->getHeight(), 400);
    close(q);
}

TEST_F(EditorShellTest, TheDoorCastsItsHalfOpaqueShadowAtPositions2To5Only)
{
    TestQuorx q; // an editor keeps the picture cache
    // Magenta marks the open part of the door pictures, so whatever lies beneath shows through
    // there.
    BitmapManager::getBitmap(QrTrap::kDoorId)->setTransparentColor(MakeCColor(255, 0, 255, 0));
    QrTrap trap;
    const CColor white = MakeCColor(255, 255, 255, 255);
    // The middle of each position's shadow band lies where the door is already open (keyed).
    const int bandMiddle[] = {-1, -1, 154, 110, 58, 34, -1};
    for (int position = 0; position < QrTrap::kPositions; ++position)
    {
        SCOPED_TRACE(position);
        // A new white surface for each position, so a shadow painted at the previous one cannot be
        // mistaken for this one's.
        COffscreenContext context(nullptr, QrTrap::kWidth, QrTrap::kHeight, white);
        trap.setTrapPos(position);
        trap.paint(&context, 0, 0);
        const juce::Image& shown = context.getImage();
        for (int band = 2; band <= 5; ++band)
        {
            const juce::Colour c = shown.getPixelAt(130, bandMiddle[band]);
            if (band == position)
            {
                // Half the shadow's dark over white.
                EXPECT_GT(c.getRed(), 110) << "band " << band;
                EXPECT_LT(c.getRed(), 160) << "band " << band;
            }
            else if (position == 6 || (position >= 2 && bandMiddle[band] > bandMiddle[position]))
            {
                // Tests bands further down than the current shadow, where the door has already
                // opened. At position 3 that is band 2 at row 154; bands 4 and 5 lie higher up and
                // are left unchecked.
                EXPECT_EQ(c.getRed(), 255) << "band " << band << ": no shadow there";
            }
        }
        EXPECT_EQ(QrTrap::shadowRect(position).isEmpty(), position < 2 || position > 5);
        if (!QrTrap::shadowRect(position).isEmpty())
        {
            // The shadow's rounded corner is its key: nothing of it shows there.
            const CRect r = QrTrap::shadowRect(position);
            const juce::Colour corner = shown.getPixelAt(static_cast<int>(r.left), static_cast<int>(r.top));
            // The mask removes alpha, so the comparison is with plain white. A tint here would
            // mean that the key colour was mixed into the picture.
            EXPECT_EQ(corner.getARGB() & 0xFFFFFFu, 0xFFFFFFu) << "the key colour was blended in";
        }
    }
    // The rectangle is 254 by 30, the size of picture 1007, and its middle row is 110, the row
    // sampled for position 3.
    EXPECT_EQ(QrTrap::shadowRect(3), CRect(6, 95, 260, 125));
}

// --- About window --------------------------------------------------------------------------------

TEST_F(EditorShellTest, TheAboutWindowShownTwiceHidesAndEveryHidingSavesThePreferences)
{
    // The ways an about window can disappear. The lambdas capture nothing, so they convert to the
    // plain function pointer in the table.
    const struct
    {
        const char* what;
        void (*hide)(QuorxEdit*);
        int pageAfter;
    } cases[] = {
        {"shown again", [](QuorxEdit* e) { e->getQuorGuiInterface()->showAbout(); }, 0},
        {"its close button", [](QuorxEdit* e) { e->getQuorGuiInterface()->hideAbout(); }, 0},
        {"a page switch", [](QuorxEdit* e) { e->getQuorPanel()->setPage(1, false); }, 1},
    };
    // With no delay the file is written by the time hiding returns, so the test can look for it
    // straight away.
    PreferencesManagerImplementation::getInstance().setSaveDelay(0);
    float tuning = 0.25f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestQuorx q;
        QuorxEdit* edit = q.getInstrumentEditor();
        ASSERT_EQ(open(q), 1);
        idle(q);
        QuorPanel* root = edit->getQuorPanel();
        QuorAboutWindow* about = root->getAboutWindow();
        const juce::File prefs = q.getFichierPreference();
        // Asserted before the delete below, so a path to some other file ends the test first.
        ASSERT_TRUE(prefs.getFileName() == "QUORX2.prefs");
        prefs.deleteFile();
        // A setting the window edits, changed so that saving has something to write.
        tuning += 0.125f;
        edit->getQuorInterface()->setParameter(2097, tuning);

        // Hiding a window that is not shown must not write the file, although a changed setting is
        // waiting.
        root->hideAbout(); // not shown: nothing to save
        EXPECT_FALSE(prefs.existsAsFile());

        edit->getQuorGuiInterface()->showAbout();
        EXPECT_TRUE(root->isAboutShown());
        EXPECT_EQ(children(root).back(), about) << "on top of everything";
        // The left edge is (1008 - 640) / 2 = 184.
        EXPECT_EQ(boundsOf(about), CRect(184, 100, 824, 500)) << "centred";
        EXPECT_EQ(root->getFocusComponent(), about);
        // Showing does not save; the file must first appear after the hiding below.
        EXPECT_FALSE(prefs.existsAsFile());

        c.hide(edit);
        EXPECT_FALSE(root->isAboutShown());
        EXPECT_FALSE(root->containsComponent(about));
        // Tells the page switch apart from the other two ways, which leave the full page in place.
        EXPECT_EQ(root->getPage(), c.pageAfter);
        EXPECT_TRUE(prefs.existsAsFile()) << "the preferences were not written";
        close(q);
    }
}

TEST_F(EditorShellTest, TheAboutWindowIsNotShownOnTheCompactPage)
{
    TestQuorx q;
    QuorxEdit* edit = q.getInstrumentEditor();
    ASSERT_EQ(open(q), 1);
    idle(q);
    QuorPanel* root = edit->getQuorPanel();
    // The compact page is 329 high and the about window 400, so the request to show it is ignored
    // there and the window is not added to the panel.
    root->setPage(1, false);
    root->showAbout();
    EXPECT_FALSE(root->isAboutShown());
    EXPECT_FALSE(root->containsComponent(root->getAboutWindow()));
    close(q);
}
} // namespace
