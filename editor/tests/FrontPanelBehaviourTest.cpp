// The front panel's sections at work over the real bridges: the matrix's enabling rule and the trap
// button, the voice buttons' preselections, the multi strip's patch menu, edit buttons, mode and
// fans, and the about window's texts and settings.
#include "AAnim.h"
#include "AChoice.h"
#include "AKnob.h"
#include "ALamp.h"
#include "AQRKeyboard.h"
#include "ASlider.h"
#include "ASwitch.h"
#include "FrontPanelTestKit.h"
#include "PreferencesManager.h"
#include "QuorAboutWindow.h"
#include "QuorKeyboardPanel.h"
#include "QuorModulationPanel.h"
#include "QuorPanel.h"
#include "QuorPanelMulti.h"
#include "QuorVoicePanel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

using namespace frontpanel;

namespace
{
// Or-ed into the buttons argument to turn a plain click into a shift click: 2 | 16 gives 18.
constexpr int kShift = 16;

// Every matrix widget's enabled state: all equal to expected.
::testing::AssertionResult matrixEnabled(QuorModulationPanel& p, bool expected)
{
    // Source, destination and amount are all compared, so a row in a mixed state fails whichever
    // state is expected. The first bad row ends the search and is the one named in the failure.
    for (int r = 0; r < QuorModulationPanel::kRows; ++r)
        if (p.getSource(r)->isEnabled() != expected || p.getDestination(r)->isEnabled() != expected ||
            p.getAmount(r)->isEnabled() != expected)
            return ::testing::AssertionFailure() << "row " << r << " is not " << (expected ? "enabled" : "disabled");
    return ::testing::AssertionSuccess();
}

TEST(FrontPanelModulation, MatrixIsEnabledOnlyWhileTheTrapIsOpenAndOneVoiceIsEdited)
{
    const struct Case
    {
        const char* what;
        float trap;
        int voices;
        bool enabled;
    } cases[] = {
        {"open, one voice", 1.0f, 1, true},
        {"open, two voices", 1.0f, 2, false},
        {"closed, one voice", 0.0f, 1, false},
        {"exactly 0.5 counts as closed", 0.5f, 1, false},
        {"just above 0.5 is open", 0.51f, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Fresh bridges for each case, so a trap value or an edited voice cannot leak into the
        // next one. Both are set before the panel is built, which makes this a test of what the
        // constructor reads, not of the push path.
        Bridges b;
        b.quor.values[2088] = c.trap;
        // Voice 0 is already edited in new bridges, so the loop starts at 1: a count of 2 adds
        // voice 1 alone, and a count of 1 adds nothing.
        for (int v = 1; v < c.voices; ++v)
            b.gui.setVoiceEdit(v, true);
        QuorModulationPanel panel(&b.instrument, &b.gui);
        // The || binds before the ?:, so this reads (enabled or several voices) ? trap > 0.5 :
        // false. The two-voice case expects an open trap although its matrix is disabled: being
        // open is the state of the trap alone, while enabling also needs a single edited voice.
        EXPECT_EQ(panel.isTrapOpen(), c.enabled || c.voices > 1 ? c.trap > 0.5f : false);
        EXPECT_TRUE(matrixEnabled(panel, c.enabled));
        EXPECT_EQ(panel.getTrapButton()->getStatus(), c.trap > 0.5f ? 1 : 0);
    }
}

TEST(FrontPanelModulation, PushesAndVoiceChangesFollowTheRule)
{
    Bridges b;
    QuorModulationPanel panel(&b.instrument, &b.gui);
    ASSERT_TRUE(matrixEnabled(panel, false));
    // A push only marks; the idle shows it.
    b.gui.setParameter(2088, 1.0f);
    // The open state follows the push at once; the matrix and the button picture wait for the
    // idle. Code that asks isTrapOpen between the two can therefore see an open trap over a matrix
    // that is still disabled.
    EXPECT_TRUE(panel.isTrapOpen());
    panel.idle();
    EXPECT_TRUE(matrixEnabled(panel, true));
    EXPECT_EQ(panel.getTrapButton()->getStatus(), 1);
    // The bridge still has one edited voice here, so the matrix can only be going dark because of
    // the argument. The caller has to pass a flag that agrees with the edited set.
    panel.voiceChanged(true);
    EXPECT_TRUE(matrixEnabled(panel, false));
    panel.voiceChanged(false);
    EXPECT_TRUE(matrixEnabled(panel, true));
    b.gui.setParameter(2088, 0.5f);
    panel.idle();
    EXPECT_FALSE(panel.isTrapOpen());
    EXPECT_TRUE(matrixEnabled(panel, false));
    EXPECT_EQ(panel.getTrapButton()->getStatus(), 0);
}

TEST(FrontPanelModulation, OnePressOfTheTrapButtonAlwaysChangesWhatIsShown)
{
    // A value in (0, 0.5] shows closed: the press must open it, not write 0 again.
    for (float start : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
    {
        SCOPED_TRACE(start);
        Bridges b;
        b.quor.values[2088] = start;
        QuorModulationPanel panel(&b.instrument, &b.gui);
        // The expectations come from what the panel shows, not from the raw value. Starts 0, 0.25
        // and 0.5 show closed and must end at 1; 0.75 and 1 show open and must end at 0. A toggle
        // that tested for zero would fail at 0.25.
        const bool wasOpen = panel.isTrapOpen();
        panel.buttonPressed(panel.getTrapButton(), 2);
        panel.idle();
        EXPECT_NE(panel.isTrapOpen(), wasOpen);
        EXPECT_EQ(b.quor.values[2088], wasOpen ? 0.0f : 1.0f);
        EXPECT_EQ(panel.getTrapButton()->getStatus(), wasOpen ? 0 : 1);
        EXPECT_TRUE(matrixEnabled(panel, !wasOpen));
    }
}

TEST(FrontPanelModulation, APressWhileTheDoorMovesOnlyEndsTheMovement)
{
    Bridges b;
    QuorPanel root(nullptr, &b.instrument, &b.gui, 0);
    root.setBounds(0, 0, QuorPanel::kWidth, QuorPanel::kHeight);
    root.setPage(0, false);
    // Lets any door movement left from building the panel or choosing the page finish. Without a
    // door at rest at position 0, the loop further down could stop on the wrong movement.
    for (int i = 0; i < 8; ++i)
        root.idle();
    ASSERT_EQ(root.getTrapPos(), 0);
    b.quor.setParameter(2088, 1.0f);
    // Stops at the first position strictly between the two ends, 0 and 6, which is where a press
    // has its special meaning. The limit of eight idles makes a door that never starts fail the
    // assertions below instead of looping forever.
    for (int i = 0; i < 8 && (root.getTrapPos() == 0 || root.getTrapPos() == 6); ++i)
        root.idle();
    ASSERT_GT(root.getTrapPos(), 0) << "the door moves";
    ASSERT_LT(root.getTrapPos(), 6);
    QuorModulationPanel* panel = root.getModulationPanel();
    // This press is used up by the movement: the door jumps to its end position and no new trap
    // value is written. Only the second press, made with the door at rest, toggles the parameter.
    panel->buttonPressed(panel->getTrapButton(), 2);
    EXPECT_EQ(root.getTrapPos(), 6) << "the movement ended at its end";
    EXPECT_EQ(b.quor.values[2088], 1.0f) << "and the trap stays open";
    // At rest, the next press closes it.
    panel->buttonPressed(panel->getTrapButton(), 2);
    EXPECT_EQ(b.quor.values[2088], 0.0f);
}

TEST(FrontPanelVoice, WidgetsReadTheFirstEditedVoiceAfterTheSetChanges)
{
    Bridges b;
    QuorVoicePanel panel(&b.instrument, &b.gui);
    ASlider* rate = panel.getSliders()[2]; // id 0, line 1
    ASSERT_EQ(rate->getParameterIndex(), 0);
    // Voice parameters lie 62 apart, so voice 3's copy of id 0 is at 186.
    b.quor.values[0 + 62 * 3] = 1.0f; // voice 3's id 0 at the top
    const int before = rate->getPosition();
    // Voice 0 has to leave the set. If it stayed, it would still be the first edited voice and the
    // slider would rightly keep its old position.
    b.gui.setVoiceEdit(0, false);
    b.gui.setVoiceEdit(3, true);
    panel.voiceChanged(false);
    EXPECT_NE(rate->getPosition(), before);
    EXPECT_EQ(rate->getPosition(), rate->value2CursorPos(1.0f));
}

TEST(FrontPanelKeyboard, VoiceButtonsSendPreselectionsForEveryEditedVoice)
{
    Bridges b;
    b.gui.setVoiceEdit(0, false);
    b.gui.setVoiceEdit(2, true);
    b.gui.setVoiceEdit(5, true);
    QuorKeyboardPanel panel(&b.instrument, &b.gui);
    using Call = std::tuple<long, long, long>;

    // Line 1 (index 1) leaves its panel settings: keep them, then the voicing, voice by voice.
    panel.buttonPressed(panel.getVoiceButton(12 + 2), 2);
    EXPECT_EQ(b.quor.preselections, (std::vector<Call>{{1, -1, 2}, {1, -1, 5}, {1, 2, 2}, {1, 2, 5}}));
    EXPECT_EQ(panel.getVoiceButton(12 + 2)->getStatus(), 1);
    EXPECT_EQ(panel.getVoiceButton(12 + 11)->getStatus(), 0);
    EXPECT_EQ(panel.getVoiceButton(11)->getStatus(), 1) << "line 0 untouched";

    b.quor.preselections.clear();
    panel.buttonPressed(panel.getVoiceButton(12 + 4), 2);
    // No -1 this time: the line has already left its panel settings, and only the step away from
    // "Panel" asks for them to be kept.
    EXPECT_EQ(b.quor.preselections, (std::vector<Call>{{1, 4, 2}, {1, 4, 5}}));
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(panel.getVoiceButton(12 + c)->getStatus(), c == 4 ? 1 : 0) << c;

    // "Panel" brings the kept settings back; pressed again while lit, it sends nothing.
    b.quor.preselections.clear();
    panel.buttonPressed(panel.getVoiceButton(12 + 11), 2);
    EXPECT_EQ(b.quor.preselections, (std::vector<Call>{{1, 11, 2}, {1, 11, 5}}));
    b.quor.preselections.clear();
    panel.buttonPressed(panel.getVoiceButton(12 + 11), 2);
    panel.buttonPressed(panel.getVoiceButton(11), 2);
    EXPECT_TRUE(b.quor.preselections.empty());
}

TEST(FrontPanelKeyboard, AnEditOfALineRelightsItsPanelButtonAtTheNextIdle)
{
    Bridges b;
    QuorKeyboardPanel panel(&b.instrument, &b.gui);
    panel.buttonPressed(panel.getVoiceButton(3), 2);
    panel.buttonPressed(panel.getVoiceButton(12 + 5), 2);
    // A line-1 parameter (voice id 30 is line 2's LP cut-off) changes: only line 2 goes back.
    b.gui.setParameter(30, 0.3f);
    EXPECT_EQ(panel.getVoiceButton(12 + 5)->getStatus(), 1) << "a push only marks";
    panel.idle();
    EXPECT_EQ(panel.getVoiceButton(12 + 5)->getStatus(), 0);
    EXPECT_EQ(panel.getVoiceButton(12 + 11)->getStatus(), 1);
    EXPECT_EQ(panel.getVoiceButton(3)->getStatus(), 1);
    b.gui.setParameter(1007, 0.3f); // line 1's LFO wave
    panel.idle();
    EXPECT_EQ(panel.getVoiceButton(3)->getStatus(), 0);
    EXPECT_EQ(panel.getVoiceButton(11)->getStatus(), 1);
}

TEST(FrontPanelKeyboard, NotesLightTheKeysAndTheZoneAsksForTheAboutWindow)
{
    Bridges b;
    struct Panel : QuorPanelInterface
    {
        int shown = 0;
        void showAbout() override { ++shown; }
        void hideAbout() override {}
        void setPage(int, bool) override {}
    } root;
    // The bridge keeps a pointer to this local object. The object is declared after the bridges
    // and so destroyed before them, which is why the pointer is taken back at the end of the test.
    b.gui.setPanel(&root);
    QuorKeyboardPanel panel(&b.instrument, &b.gui);
    panel.sendNoteOn(60);
    // Key 0 of the keyboard is note 36, so note 60 is key 24.
    EXPECT_TRUE(panel.getKeyboard()->isDown(24));
    panel.sendNoteOff(60);
    EXPECT_FALSE(panel.getKeyboard()->isDown(24));
    // Anywhere in the zone.
    for (auto [x, y] : {std::pair{850, 76}, std::pair{969, 115}})
        panel.mousePressed(x, y, 2);
    EXPECT_EQ(root.shown, 2);
    b.gui.setPanel(nullptr);
}

// --- Multi strip ---------------------------------------------------------------------------------

std::vector<std::string> entries(QuorPanelMulti& strip)
{
    // The texts are copied into strings, so a list taken earlier stays usable after the strip
    // rebuilds its menu.
    std::vector<std::string> out;
    AChoiceStyle* s = strip.getPatchStyle();
    for (int i = 0; i < s->getNbChoice(); ++i)
        out.emplace_back(s->getChoice(i));
    return out;
}

int entryOf(QuorPanelMulti& strip, const char* text)
{
    // Entries are looked up by text because their index depends on the patches in use: "Copy" is
    // entry 8 with eight patches and entry 3 with two. A missing text gives -1, which callers must
    // not pass on as an entry.
    const auto e = entries(strip);
    for (std::size_t i = 0; i < e.size(); ++i)
        if (e[i] == text)
            return static_cast<int>(i);
    return -1;
}

TEST(FrontPanelMulti, PatchMenuListsThePatchesInUseAndTheCommands)
{
    using Entries = std::vector<std::string>;
    {
        Bridges b; // eight slots on eight patches
        QuorPanelMulti strip(&b.instrument, &b.gui);
        EXPECT_EQ(entries(strip), (Entries{"1", "2", "3", "4", "5", "6", "7", "8", "Copy"}));
    }
    {
        Bridges b;
        // Patches 0 and 3 are in use and are listed as "1" and "4". Slot 5 then plays patch 3 but
        // shows entry 1, so the patch number and the menu index must not be mixed up.
        for (int s = 0; s < 8; ++s)
            b.quor.values[2000 + s] = s < 4 ? 0.0f : 3.0f;
        QuorPanelMulti strip(&b.instrument, &b.gui);
        EXPECT_EQ(entries(strip), (Entries{"1", "4", "New", "Copy", "-GPaste"}));
        EXPECT_EQ(strip.patchOf(5), 3);
        EXPECT_EQ(strip.getPatchChoice(5)->getValue(), 1);
    }
}

TEST(FrontPanelMulti, NewCopyAndPasteGoThroughTheInstrument)
{
    Bridges b;
    for (int s = 0; s < 8; ++s)
        b.quor.values[2000 + s] = s < 2 ? static_cast<float>(s) : 0.0f; // patches 0 and 1 in use
    QuorPanelMulti strip(&b.instrument, &b.gui);
    ASSERT_EQ(entries(strip), (std::vector<std::string>{"1", "2", "New", "Copy", "-GPaste"}));

    // Paste before anything was copied changes nothing, not even the edited patches.
    b.gui.setVoiceEdit(1, true);
    strip.choiceChanged(strip.getPatchChoice(3), entryOf(strip, "-GPaste"));
    EXPECT_EQ(b.quor.values[2003], 0.0f);
    EXPECT_TRUE(b.gui.isVoiceEditing(1));

    ::testing::internal::CaptureStdout();
    // Slot 1 plays patch 1, which is what gets copied. Copying also turns the greyed "-GPaste"
    // into "Paste", so the next step can only find its entry after this one.
    strip.choiceChanged(strip.getPatchChoice(1), entryOf(strip, "Copy"));
    EXPECT_EQ(b.quor.copied, (std::vector<long>{1}));
    ASSERT_EQ(entries(strip).back(), "Paste");
    strip.choiceChanged(strip.getPatchChoice(4), entryOf(strip, "Paste"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Copy single\nPaste single\n");
    EXPECT_EQ(b.quor.pasted, (std::vector<long>{2})) << "into the lowest free patch";
    EXPECT_EQ(b.quor.values[2004], 2.0f);
    EXPECT_EQ(strip.patchOf(4), 2);
    // The slot's patch became the only one edited.
    for (int v = 0; v < 8; ++v)
        EXPECT_EQ(b.gui.isVoiceEditing(v), v == 2) << v;
    EXPECT_EQ(strip.getEditButton(4)->getStatus(), 1);

    // Patch 2 has been taken by the paste, so the lowest free patch is now 3. The menu gains "4"
    // and keeps "New", as patches 4 to 7 are still free.
    strip.choiceChanged(strip.getPatchChoice(6), entryOf(strip, "New"));
    EXPECT_EQ(b.quor.values[2006], 3.0f);
    EXPECT_EQ(entries(strip), (std::vector<std::string>{"1", "2", "3", "4", "New", "Copy", "Paste"}));
    // A patch number: the slot plays that patch.
    strip.choiceChanged(strip.getPatchChoice(7), entryOf(strip, "2"));
    EXPECT_EQ(b.quor.values[2007], 1.0f);
}

TEST(FrontPanelMulti, NewAndPasteChangeNothingWhenNoPatchIsFree)
{
    Bridges b;
    b.quor.pasteAvailable = true;
    QuorPanelMulti strip(&b.instrument, &b.gui);
    // All eight in use; the stale "New"/"Paste" codes can still be chosen from an open menu.
    for (int code : {QuorPanelMulti::kCodeNew, QuorPanelMulti::kCodePaste})
    {
        SCOPED_TRACE(code);
        b.quor.values[2001] = 0.0f; // frees patch 1 for the listing below
        strip.listAvailablePatchs();
        const int entry = code == QuorPanelMulti::kCodeNew ? entryOf(strip, "New") : entryOf(strip, "Paste");
        ASSERT_GE(entry, 0);
        // The menu was built while patch 1 was free, and now all eight are taken without the strip
        // having listed them again. Choosing the entry must look for a free patch afresh and not
        // rely on the menu having offered one.
        b.quor.values[2001] = 1.0f; // and in use again when the entry is chosen
        // Voice 5 serves as a witness: had the edit press been carried out, slot 3's patch would
        // be the only one edited and voice 5 would have dropped out.
        b.gui.setVoiceEdit(5, true);
        ::testing::internal::CaptureStdout();
        strip.choiceChanged(strip.getPatchChoice(3), entry);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(b.quor.values[2003], 3.0f);
        EXPECT_TRUE(b.quor.pasted.empty());
        EXPECT_TRUE(b.gui.isVoiceEditing(5)) << "the edit press is skipped";
    }
}

TEST(FrontPanelMulti, EditButtonsFollowPlainAndShiftClicks)
{
    Bridges b;
    b.quor.values[2006] = 1.0f; // slots 1 and 6 share patch 1
    b.quor.values[2007] = 0.0f;
    QuorPanelMulti strip(&b.instrument, &b.gui);
    // Returns the slots whose edit button is lit. A button shows whether its slot's patch is
    // edited, so two slots sharing a patch light together while the bridge counts one edited
    // voice.
    auto lit = [&]
    {
        std::vector<int> on;
        for (int s = 0; s < 8; ++s)
            if (strip.getEditButton(s)->getStatus() != 0)
                on.push_back(s);
        return on;
    };
    EXPECT_EQ(lit(), (std::vector<int>{0, 7})) << "patch 0 is edited at the start";
    strip.buttonPressed(strip.getEditButton(1), 2);
    EXPECT_EQ(lit(), (std::vector<int>{1, 6}));
    // Shift on the only edited patch: nothing.
    strip.buttonPressed(strip.getEditButton(6), 2 | kShift);
    EXPECT_EQ(lit(), (std::vector<int>{1, 6}));
    EXPECT_EQ(b.gui.numVoiceEditing(), 1);
    // A shift click toggles the patch and not the slot: patch 3 joins patch 1 here, and the next
    // shift click, on slot 1, removes patch 1 and darkens slot 6 as well. That is allowed because
    // patch 3 remains; the last edited patch cannot be removed.
    strip.buttonPressed(strip.getEditButton(3), 2 | kShift);
    EXPECT_EQ(lit(), (std::vector<int>{1, 3, 6}));
    strip.buttonPressed(strip.getEditButton(1), 2 | kShift);
    EXPECT_EQ(lit(), (std::vector<int>{3}));
    strip.buttonPressed(strip.getEditButton(4), 2);
    EXPECT_EQ(lit(), (std::vector<int>{4}));
    EXPECT_EQ(b.gui.numVoiceEditing(), 1);
}

TEST(FrontPanelMulti, TheMultiButtonAndPushesSwitchBetweenMultiAndSingle)
{
    Bridges b;
    QuorPanelMulti strip(&b.instrument, &b.gui);
    ASSERT_TRUE(strip.isMultiOn());
    strip.buttonPressed(strip.getEditButton(5), 2);
    strip.buttonPressed(strip.getMultiButton(), 2);
    // Parameter 2089 is 0 for multi and patch + 1 for single, so slot 5 on patch 5 writes 6. The
    // added 1 keeps patch 0 apart from multi.
    EXPECT_EQ(b.quor.values[2089], 6.0f) << "1 + the patch of the first lit slot";
    strip.idle();
    EXPECT_FALSE(strip.isMultiOn());
    EXPECT_FALSE(strip.getKnob(0, 0)->isEnabled());
    EXPECT_FALSE(strip.getFan(0)->isEnabled());
    // The button has to stay enabled when the rest of the strip is disabled, being the strip's own
    // way back to multi.
    EXPECT_TRUE(strip.getMultiButton()->isEnabled());

    // Single mode paints only the background: nothing of the widgets shows.
    {
        // The context starts black, so any pixel brighter than the small threshold must have been
        // drawn by a widget.
        COffscreenContext drawn(nullptr, QuorPanelMulti::kWidth, QuorPanelMulti::kHeight, kBlackCColor);
        strip.paint(&drawn, 0, 0);
        const juce::Image& image = drawn.getImage();
        int lit = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                lit += image.getPixelAt(x, y).getBrightness() > 0.01f ? 1 : 0;
        EXPECT_EQ(lit, 0) << "no panel background behind a lone strip, so nothing at all";
    }

    strip.buttonPressed(strip.getMultiButton(), 2);
    EXPECT_EQ(b.quor.values[2089], 0.0f);
    strip.idle();
    EXPECT_TRUE(strip.isMultiOn());
    EXPECT_TRUE(strip.getKnob(0, 0)->isEnabled());
    // A push from outside.
    b.gui.setParameter(2089, 3.0f);
    EXPECT_TRUE(strip.isMultiOn()) << "a push only marks";
    strip.idle();
    EXPECT_FALSE(strip.isMultiOn());
    EXPECT_EQ(strip.getMultiButton()->getStatus(), 0);
}

TEST(FrontPanelMulti, PatchPushesAreShownAtTheNextIdle)
{
    Bridges b;
    for (int s = 0; s < 8; ++s)
        b.quor.values[2000 + s] = s < 2 ? static_cast<float>(s) : 0.0f;
    QuorPanelMulti strip(&b.instrument, &b.gui);
    // The bridge passes a slot's patch push on while that voice position is edited.
    b.gui.setVoiceEdit(5, true);
    b.gui.setVoiceEdit(4, true);
    // Patch 1 is already in use by slot 1, so the set of patches stays the same and the idle only
    // has to show slot 5's new patch. The menus and the edited patches are left as they are.
    b.quor.values[2005] = 1.0f;
    b.gui.setParameter(2005, 1.0f);
    EXPECT_EQ(strip.patchOf(5), 0) << "a push only marks";
    strip.idle();
    EXPECT_EQ(strip.patchOf(5), 1);
    // A push that changes the patches in use rebuilds every menu and edits slot 0's patch.
    b.quor.values[2004] = 4.0f;
    b.gui.setParameter(2004, 4.0f);
    strip.idle();
    EXPECT_EQ(entries(strip), (std::vector<std::string>{"1", "2", "5", "New", "Copy", "-GPaste"}));
    EXPECT_EQ(strip.patchOf(4), 4);
    EXPECT_EQ(b.gui.numVoiceEditing(), 1);
    EXPECT_TRUE(b.gui.isVoiceEditing(0));
}

TEST(FrontPanelMulti, TheFansFollowAndStoreTheirPreference)
{
    auto& prefs = PreferencesManagerImplementation::getInstance();
    // The preference store is shared by the whole process, so the test puts back what it found.
    // Whether the key existed is remembered apart from its value: an absent key has to be removed
    // again, not stored as an empty text.
    const bool hadKey = prefs.containsKey(QuorxPrefs::kPrefFansOn);
    const juce::String old = prefs.getValue(QuorxPrefs::kPrefFansOn);
    prefs.removeValue(QuorxPrefs::kPrefFansOn);
    {
        Bridges b;
        QuorPanelMulti strip(&b.instrument, &b.gui);
        EXPECT_TRUE(strip.getFan(0)->isPlaying()) << "absent: the fans run";
        EXPECT_TRUE(strip.getFan(1)->isPlaying());
        strip.getFan(1)->mousePressed(5, 5, 2);
        EXPECT_FALSE(strip.getFan(0)->isPlaying());
        EXPECT_FALSE(strip.getFan(1)->isPlaying());
        // The default passed is the opposite of the expected result, so the false can only come
        // from a stored value. The check for true further down passes false for the same reason.
        EXPECT_FALSE(prefs.getBoolValue(QuorxPrefs::kPrefFansOn, true));
    }
    {
        Bridges b;
        QuorPanelMulti strip(&b.instrument, &b.gui);
        EXPECT_FALSE(strip.getFan(0)->isPlaying()) << "the next editor starts them stopped";
        strip.movieClicked();
        EXPECT_TRUE(strip.getFan(1)->isPlaying());
        EXPECT_TRUE(prefs.getBoolValue(QuorxPrefs::kPrefFansOn, false));
    }
    if (hadKey)
        prefs.setValue(QuorxPrefs::kPrefFansOn, old);
    else
        prefs.removeValue(QuorxPrefs::kPrefFansOn);
}

TEST(FrontPanelMulti, LampsShowTheNotesOfTheirVoicePositions)
{
    Bridges b;
    QuorPanelMulti strip(&b.instrument, &b.gui);
    // Nothing is pushed for notes: the idle asks the instrument for each voice position, and
    // without that call the lamp would stay dark.
    b.quor.notes[3] = 1;
    strip.idle();
    for (int s = 0; s < 8; ++s)
        EXPECT_EQ(strip.getLamp(s)->getValue(), s == 3 ? 1 : 0) << s;
}

// --- About window --------------------------------------------------------------------------------

TEST(FrontPanelAbout, TextsNameTheVersionAndTheBuild)
{
    GeneratedPictures pictures;
    const struct Case
    {
        const char* suffix;
        const char* line1;
    } cases[] = {{"", "2.5.4 4"}, {" 10 Voices", "2.5.4 4 10 Voices"}};
    for (const Case& c : cases)
    {
        // The suffix is static and read into the texts while the window is built, so it is set
        // first. It is cleared after the loop to keep it out of later tests.
        QuorAboutWindow::setBuildSuffix(c.suffix);
        Bridges b;
        QuorAboutWindow about(&b.instrument, &b.gui);
        EXPECT_STREQ(about.getLine(0), c.line1);
        const std::string line2 = about.getLine(1);
        const std::string start = std::string("v38326P (") + __DATE__ + " / ";
        EXPECT_EQ(line2.substr(0, start.size()), start);
        // Only the length of the time is checked, because this file and the window's are compiled
        // at different moments: eight characters for hh:mm:ss and one for the bracket.
        EXPECT_EQ(line2.size(), start.size() + 9) << "the time, hh:mm:ss, and the bracket";
        EXPECT_EQ(line2.back(), ')');
        EXPECT_STREQ(about.getLine(2), "64-bit");
    }
    QuorAboutWindow::setBuildSuffix("");
}

TEST(FrontPanelAbout, HoverSwitchIsEnabledOnlyWhileValuePopupsAreOn)
{
    GeneratedPictures pictures;
    for (float start : {0.0f, 1.0f})
    {
        Bridges b;
        b.quor.values[2108] = start;
        QuorAboutWindow about(&b.instrument, &b.gui);
        EXPECT_EQ(about.getHoverSwitch()->isEnabled(), start < 0.5f);
        // The value 0 means popups on, and 0.5 already counts as off. The window reacts within the
        // call, with no idle in between, unlike the strip and the matrix.
        b.quor.setParameter(2108, 0.5f);
        EXPECT_FALSE(about.getHoverSwitch()->isEnabled());
        b.quor.setParameter(2108, 0.0f);
        EXPECT_TRUE(about.getHoverSwitch()->isEnabled());
    }
}

TEST(FrontPanelAbout, ResetZeroesTheVoiceTuningsAndCloseHidesTheWindow)
{
    GeneratedPictures pictures;
    Bridges b;
    struct Panel : QuorPanelInterface
    {
        int hidden = 0;
        void showAbout() override {}
        void hideAbout() override { ++hidden; }
        void setPage(int, bool) override {}
    } root;
    b.gui.setPanel(&root);
    // Ids 2097 to 2104 are the eight voice tunings. 2105 is given the same value as a guard
    // against a reset that runs one id too far.
    for (int id = 2097; id <= 2105; ++id)
        b.quor.values[id] = 0.8f;
    QuorAboutWindow about(&b.instrument, &b.gui);
    about.getResetButton()->mousePressed(1, 1, 2);
    for (int id = 2097; id <= 2104; ++id)
        EXPECT_EQ(b.quor.values[id], 0.0f) << id;
    EXPECT_EQ(b.quor.values[2105], 0.8f);
    EXPECT_EQ(about.getKnob(0)->getValue(), 0.0f);
    about.getCloseButton()->mousePressed(1, 1, 2);
    EXPECT_EQ(root.hidden, 1);
    b.quor.notes[6] = 1;
    // The lamps follow at the idle, as on the strip.
    about.idle();
    EXPECT_EQ(about.getLamp(6)->getValue(), 1);
    EXPECT_EQ(about.getLamp(5)->getValue(), 0);
    b.gui.setPanel(nullptr);
}
} // namespace
