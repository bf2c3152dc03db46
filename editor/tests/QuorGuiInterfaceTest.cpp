// QuorGuiInterface: the voice-edit flags, the routing of pushes and highlights, and the notices and
// commands it forwards to the panels.
#include "AParameterReceptor.h"
#include "QuorGuiInterface.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Every call a receptor receives: "p<id>=<value*100>" or "h<level*100>".
class Recorder : public AParameterReceptor
{
  public:
    virtual ~Recorder() = default;
    void setParameter(int id, float value) override
    {
        // Adds a half before cutting to an integer, so a product just under a whole number, such
        // as 29.9999, is still logged as 30.
        calls.push_back("p" + std::to_string(id) + "=" +
                        std::to_string(static_cast<int>(value * 100 + 0.5f)));
    }
    void setHighlight(float level) override
    {
        calls.push_back("h" + std::to_string(static_cast<int>(level * 100 + 0.5f)));
    }
    std::vector<std::string> calls;
};

// One object takes all three kinds of notice but stores each kind apart. It receives only those
// for which a test registers it.
class Notices : public QuorVoiceEditListener, public QuorLineChangeListener, public QuorPresetModifListener
{
  public:
    virtual ~Notices() = default;
    void editingVoiceChanged(bool multiple) override { voiceChanges.push_back(multiple); }
    void lineChanged(int line) override { lines.push_back(line); }
    void presetModified() override { ++modified; }
    void presetClean() override { ++clean; }

    std::vector<bool> voiceChanges;
    std::vector<int> lines;
    int modified = 0;
    int clean = 0;
};

class Panel : public QuorPanelInterface
{
  public:
    virtual ~Panel() = default;
    void showAbout() override { calls.push_back("show"); }
    void hideAbout() override { calls.push_back("hide"); }
    void setPage(int page, bool atNextIdle) override
    {
        // Keeps the timing flag in the text, so a page change now and one at the next idle are
        // different entries.
        calls.push_back("page" + std::to_string(page) + (atNextIdle ? " later" : " now"));
    }
    std::vector<std::string> calls;
};

// Receptors under the voice-independent ids a push may reach, and under the full ids it must not.
constexpr int kWatched[] = {5,    24,   61,   67,   129,  191,  495,  500,   1010,  1012,
                            1056, 1092, 1318, 1400, 2003, 2010, 2093, 98005, 100005};

// A bridge with exactly the given voices edited, a listener for line and preset notices, and one
// recorder under each watched id.
struct Bench
{
    explicit Bench(std::initializer_list<int> edited)
    {
        // A new bridge already edits voice 0. Clearing all flags first makes an empty list mean
        // that no voice is edited.
        for (int v = 0; v < QuorGuiInterface::kNbVoices; ++v)
            gui.setVoiceEdit(v, false);
        for (int v : edited)
            gui.setVoiceEdit(v, true);
        gui.setLineListener(&notices);
        gui.setPresetModifListener(&notices);
        for (int id : kWatched)
        {
            // The map owns the recorder and the bridge gets only its address, which stays the same
            // because the object is on the heap.
            receptors[id] = std::make_unique<Recorder>();
            gui.addParameterListener(id, receptors[id].get());
        }
    }
    // Members are destroyed in reverse order, so the recorders go before the bridge. Unregistering
    // here keeps the bridge from holding pointers to deleted recorders.
    ~Bench()
    {
        for (auto& [id, r] : receptors)
            gui.removeParameterListener(id, r.get());
    }
    // The receptors that heard anything, as "<id>:<their calls>".
    std::vector<std::string> heard() const
    {
        // The entries come out sorted by id, as the map is, and in order of arrival only within
        // one id.
        std::vector<std::string> out;
        for (const auto& [id, r] : receptors)
            for (const auto& call : r->calls)
                out.push_back(std::to_string(id) + ":" + call);
        return out;
    }

    QuorGuiInterface gui;
    Notices notices;
    std::map<int, std::unique_ptr<Recorder>> receptors;
};

using Heard = std::vector<std::string>;
using Lines = std::vector<int>;

// A voice block holds 62 ids: 191 is 3 * 62 + 5, so it is voice 3, local 5, and reaches id 5 if
// voice 3 is edited. The further block starts at 1000 with 44 ids per voice: 1056 is 1000 + 44 +
// 12 and reaches 1012. Past the last block the voice stays 7, so 1400 becomes 1400 - 7 * 44 =
// 1092.
TEST(QuorGuiInterface, PushesReachTheVoiceIndependentReceptorsOnlyForEditedVoices)
{
    const struct Case
    {
        const char* what;
        std::initializer_list<int> edited;
        int id;
        Heard heard;
        Lines lines;
    } cases[] = {
        {"voice 3 edited with 0: local 5", {0, 3}, 191, {"5:p5=30"}, {0}},
        {"voice 2 not edited", {0, 3}, 129, {}, {0}},
        {"voice 1, further block local 12", {1}, 1056, {"1012:p1012=30"}, {1}},
        {"voice 1 not edited, further block", {0}, 1056, {}, {1}},
        {"voice 0, line 2 starts at 24", {0}, 24, {"24:p24=30"}, {1}},
        {"voice 7 local 61: no line", {7}, 495, {"61:p61=30"}, {}},
        {"voice 7 not edited", {0}, 495, {}, {}},
        {"further block of voice 7, line 2 ends at 19", {7}, 1318, {"1010:p1010=30"}, {1}},
        {"beyond the further block: voice 7", {7}, 1400, {"1092:p1092=30"}, {}},
        {"global, voice 0 edited", {0}, 500, {"500:p500=30"}, {}},
        {"global, nothing edited", {}, 500, {"500:p500=30"}, {}},
        {"slot 3's patch, voice 3 edited", {3}, 2003, {"2003:p2003=30"}, {}},
        {"slot 3's patch, voice 3 not edited", {0, 1, 2, 4, 5, 6, 7}, 2003, {}, {}},
        {"performance, nothing edited", {}, 2093, {"2093:p2093=30"}, {}},
        {"performance beyond the slots", {}, 2010, {"2010:p2010=30"}, {}},
        {"voice 1 local 5 while voice 0 is edited", {0}, 67, {}, {0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so the notices and calls below belong to a single push.
        Bench b(c.edited);
        b.gui.setParameter(c.id, 0.3f);
        EXPECT_EQ(b.heard(), c.heard);
        EXPECT_EQ(b.notices.lines, c.lines);
        // Each push marks the preset as modified once, whether or not its value reached a
        // receptor.
        EXPECT_EQ(b.notices.modified, 1);
    }
}

TEST(QuorGuiInterface, LineNoticesFollowTheLocalIndexOfTheVoiceBlocks)
{
    const struct Case
    {
        int id;
        Lines lines;
    } cases[] = {{0, {0}},        {23, {0}},   {24, {1}},   {47, {1}},   {48, {}},    {62 + 23, {0}},
                 {62 + 48, {}},   {1000, {0}}, {1009, {0}}, {1010, {1}}, {1019, {1}}, {1020, {}},
                 {1044 + 9, {0}}, {496, {}},   {548, {}},   {2000, {}},  {2108, {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        // With no voice edited, a notice can only come from the id itself.
        Bench b({});
        b.gui.setParameter(c.id, 0.5f);
        EXPECT_EQ(b.notices.lines, c.lines);
    }
}

// A highlight has two ways in: setHighlight, or setParameter with 100000 added to the id. Both
// must lead to the same receptor, so 5 and 100005 each end as "h80" under id 5.
TEST(QuorGuiInterface, HighlightsAreRoutedLikeValuesAndMarkNothing)
{
    const struct Case
    {
        const char* what;
        std::initializer_list<int> edited;
        bool asValue; // pushed as id + 100000 through setParameter rather than setHighlight
        int id;
        Heard heard;
    } cases[] = {
        {"voice 0 edited", {0}, false, 5, {"5:h80"}},
        {"the editor's stripped id 100005", {0}, true, 5, {"5:h80"}},
        {"voice 3 edited", {0, 3}, false, 191, {"5:h80"}},
        {"voice 3 not edited", {0}, false, 191, {}},
        {"as a value, voice 3 not edited", {0}, true, 191, {}},
        {"further block of voice 1", {1}, false, 1056, {"1012:h80"}},
        {"performance, nothing edited", {}, false, 2093, {"2093:h80"}},
        {"slot 3 not edited", {0}, false, 2003, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bench b(c.edited);
        if (c.asValue)
            b.gui.setParameter(c.id + 100000, 0.8f);
        else
            b.gui.setHighlight(c.id, 0.8f);
        EXPECT_EQ(b.heard(), c.heard);
        // A highlight is display only. Even when it comes in through setParameter it must give no
        // line notice and leave the preset unmarked.
        EXPECT_TRUE(b.notices.lines.empty());
        EXPECT_EQ(b.notices.modified, 0);
    }
}

// Pushes the same id with the flag of voice 1 off, on and off again. The three different values
// show which push got through.
TEST(QuorGuiInterface, RoutingFollowsTheFlagsAsTheyChange)
{
    Bench b({0});
    b.gui.setParameter(1056, 0.1f);
    b.gui.setVoiceEdit(1, true);
    b.gui.setParameter(1056, 0.2f);
    b.gui.setVoiceEdit(1, false);
    b.gui.setParameter(1056, 0.3f);
    // Only 0.2 arrives. Switching the flag on does not replay the 0.1 pushed earlier, and
    // switching it off stops the 0.3.
    EXPECT_EQ(b.heard(), (Heard{"1012:p1012=20"}));
    EXPECT_EQ(b.notices.lines, (Lines{1, 1, 1}));
    EXPECT_EQ(b.notices.modified, 3);
}

TEST(QuorGuiInterface, ANewBridgeEditsVoiceZeroAlone)
{
    QuorGuiInterface gui;
    EXPECT_EQ(gui.numVoiceEditing(), 1);
    // Runs one step past each end of the range 0 to 7; a voice that does not exist must read as
    // not edited.
    for (int v = -1; v <= 8; ++v)
        EXPECT_EQ(gui.isVoiceEditing(v), v == 0) << v;
    EXPECT_EQ(gui.getPanel(), nullptr);
}

// The notice carries whether more than one voice is edited after the change, not the new flag.
// Switching voice 7 on from none gives a count of 1 and so the notice false.
TEST(QuorGuiInterface, VoiceEditFlagsAndTheirListener)
{
    QuorGuiInterface gui;
    gui.setVoiceEdit(3, true); // before a listener: stored, nobody told
    Notices n;
    // Registering does not itself send a notice: the expected list is still empty after the first
    // two steps, although two voices are edited.
    gui.setVoiceListener(&n);

    // The steps build on each other, starting from voices 0 and 3. Voices 8 and -1 are ignored:
    // neither the count nor the list of notices changes.
    const struct Step
    {
        int voice;
        bool editing;
        int count;                 // voices edited afterwards
        std::vector<bool> changes; // every notice so far
    } steps[] = {
        {8, true, 2, {}},
        {-1, true, 2, {}},
        {3, false, 1, {false}},
        {3, false, 1, {false, false}}, // unchanged, still told
        {5, true, 2, {false, false, true}},
        {0, false, 1, {false, false, true, false}},
        {5, false, 0, {false, false, true, false, false}},
        {7, true, 1, {false, false, true, false, false, false}},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(std::to_string(s.voice) + (s.editing ? " on" : " off"));
        gui.setVoiceEdit(s.voice, s.editing);
        EXPECT_EQ(gui.numVoiceEditing(), s.count);
        EXPECT_EQ(n.voiceChanges, s.changes);
    }
    EXPECT_FALSE(gui.isVoiceEditing(8));
    EXPECT_TRUE(gui.isVoiceEditing(7));
}

// A notice without a listener is dropped, not kept for later, so the calls made before
// registration never appear in the counts.
TEST(QuorGuiInterface, PresetNoticesGoToTheirListenerWhileItIsSet)
{
    QuorGuiInterface gui;
    gui.presetModified(); // no listener yet
    gui.setParameter(5, 0.5f);
    Notices n;
    gui.setPresetModifListener(&n);
    gui.presetModified();
    gui.presetClean();
    gui.setParameter(5, 0.5f);
    // One from the direct call and one from the parameter push, which marks the preset by itself.
    EXPECT_EQ(n.modified, 2);
    EXPECT_EQ(n.clean, 1);
    // Null switches the notices off, and the three calls that follow must leave both counts as
    // they were.
    gui.setPresetModifListener(nullptr);
    gui.presetModified();
    gui.presetClean();
    gui.setParameter(5, 0.5f);
    EXPECT_EQ(n.modified, 2);
    EXPECT_EQ(n.clean, 1);
    EXPECT_TRUE(n.lines.empty()); // not the line listener
}

TEST(QuorGuiInterface, AboutAndPageCommandsGoToTheRootPanel)
{
    QuorGuiInterface gui;
    // Commands given before a panel is set are lost: the list checked at the end holds only the
    // four given afterwards.
    gui.showAbout(); // no panel yet: nothing happens
    gui.setPage(1);
    Panel panel;
    gui.setPanel(&panel);
    EXPECT_EQ(gui.getPanel(), &panel);
    gui.showAbout();
    gui.hideAbout();
    // Called with the page alone, the bridge asks the panel to change at the next idle, which is
    // why both entries end in "later".
    gui.setPage(1);
    gui.setPage(0);
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"show", "hide", "page1 later", "page0 later"}));
}
} // namespace
