// The toolbar's learn button and configuration menu: their build, the entries and check mark, the
// learn switch, and each command with its dialogs, checked in the client and in the files written.
#include "LearnMenuSupport.h"
#include "LearnTestKit.h"

#include "cdrawcontext.h"
#include "cframe.h"
#include "coptionmenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace learntest;

namespace
{
// Entries as "title" with " [x]" for a check mark; a separator as "-".
std::vector<std::string> entries(COptionMenu* menu)
{
    // Flattening the menu to strings lets one comparison cover order, titles and check marks, and
    // a failure prints both lists.
    std::vector<std::string> out;
    for (long i = 0; i < menu->getNbEntries(); ++i)
    {
        const CMenuItem* item = menu->getEntry(i);
        out.push_back(item->isSeparator()
                          ? std::string("-")
                          : std::string(item->getTitle()) + (item->isChecked() ? " [x]" : ""));
    }
    return out;
}

// The scripted hook is installed when the fixture is constructed and removed with it. Dialogs are
// therefore answered inside the call that asks, and a command is complete when choose returns,
// with no message loop to run.
class LearnMenu : public ControlFolder
{
  protected:
    ScriptedDialogs dialogs;
};

TEST_F(LearnMenu, TheControlsAsTheToolbarShowsThem)
{
    Toolbar bar(client.get());
    bar.build();
    COptionMenu* menu = bar.support.getMenu();
    COnOffButton* button = bar.support.getLearnButton();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(bar.host.isChild(menu));
    EXPECT_TRUE(bar.host.isChild(button));
    EXPECT_EQ(bar.support.getContainer(), &bar.host);
    // The tags and style are written as numbers, not as the class's constants, so a changed
    // constant fails here.
    EXPECT_EQ(menu->getTag(), 99001);
    EXPECT_EQ(button->getTag(), 99000);
    EXPECT_EQ(menu->getStyle(), 3073);
    EXPECT_EQ(button->getStyle(), 0);
    EXPECT_EQ(menu->getTooltipText(), "MIDI assignment menu");
    EXPECT_EQ(button->getTooltipText(), "Learn MIDI assignment");
    EXPECT_EQ(menu->getFont(), kNormalFontSmall);
    const CColor colour = menu->getFontColor();
    // Compared as a list of ints, so that a mismatch prints all four channels.
    EXPECT_EQ((std::vector<int>{colour.red, colour.green, colour.blue, colour.alpha}),
              (std::vector<int>{203, 188, 169, 255}));
    EXPECT_EQ(menu->getViewSize(), CRect(10, 4, 110, 20));
    EXPECT_EQ(button->getViewSize(), CRect(120, 4, 140, 20));
    EXPECT_EQ(button->getValue(), 0.0f);
}

TEST_F(LearnMenu, EntriesInOrderWithTheCurrentConfigurationChecked)
{
    Toolbar bar(client.get());
    bar.build();
    EXPECT_EQ(entries(bar.support.getMenu()),
              (std::vector<std::string>{"New Config", "Save Config As", "Delete Current Config", "-", "a [x]",
                                        "b"}));

    // Loading through the client does not touch the menu, so the check mark moves only with the
    // explicit rebuild that follows.
    client->load("b");
    bar.support.createLearnMenu(client.get());
    EXPECT_EQ(entries(bar.support.getMenu()),
              (std::vector<std::string>{"New Config", "Save Config As", "Delete Current Config", "-", "a",
                                        "b [x]"}))
        << "a rebuild replaces every entry";
    EXPECT_EQ(bar.support.getMenu()->getCurrentIndex(), -1) << "no current entry";
}

// Each press travels through the frame to valueChanged and on to process, so the wiring of tag and
// listener is tested along with the switch.
TEST_F(LearnMenu, TheButtonSwitchesLearnModeAndClosesTheWindowWhenItEnds)
{
    Toolbar bar(client.get());
    bar.build();
    bar.pressButton();
    EXPECT_TRUE(client->learnMode.load());
    EXPECT_EQ(bar.support.getLearnButton()->getValue(), 1.0f);
    EXPECT_EQ(bar.closes, 0) << "switching on closes nothing";

    bar.pressButton();
    EXPECT_FALSE(client->learnMode.load());
    EXPECT_EQ(bar.support.getLearnButton()->getValue(), 0.0f);
    EXPECT_EQ(bar.closes, 1);

    // A null control returns before its tag is read, so the mode stays as the second press left
    // it.
    bar.support.process(nullptr, client.get()); // nothing
    EXPECT_FALSE(client->learnMode.load());
}

TEST_F(LearnMenu, ChoosingAConfigurationLoadsItAndTurnsLearnOff)
{
    Toolbar bar(client.get());
    bar.build();
    // Learn mode is switched on first, as otherwise finding it off after the choice would prove
    // nothing.
    bar.pressButton();
    ASSERT_TRUE(client->learnMode.load());

    // Indices 0 to 2 are commands, 3 is the separator and 4 is "a", which makes 5 "b".
    bar.choose(5); // "b"
    EXPECT_EQ(client->getCurrent(), repository->get("b"));
    EXPECT_FALSE(client->learnMode.load());
    EXPECT_EQ(bar.support.getLearnButton()->getValue(), 0.0f);
    EXPECT_EQ(entries(bar.support.getMenu()).back(), "b [x]");
    EXPECT_TRUE(dialogs.shown.empty());

    // The separator and a dismissal change nothing.
    bar.choose(3);
    bar.choose(-1);
    EXPECT_EQ(client->getCurrent(), repository->get("b"));
    EXPECT_TRUE(dialogs.shown.empty());
}

// --- Commands, their dialogs and the files they leave -------------------------------------------------

constexpr const char* kNamePrompt =
    "name: New configuration name | Please enter the name of the configuration being saved | New Config";

// One command run against a fresh folder holding "a" and "b", with the scripted answers going in
// and the dialogs, the menu and the files expected to come out.
struct CommandCase
{
    const char* what;
    const char* current; // loaded before the command ("zzz": one not stored)
    long entry;          // the menu entry chosen
    const char* name;    // the name typed; null: "Cancel"
    bool yes;            // the confirmation's answer
    // In the order shown: an error message follows the prompt that led to it.
    std::vector<std::string> dialogs;
    const char* currentAfter; // "" for the unstored empty configuration
    // The configuration entries only, without the three commands and the separator.
    std::vector<std::string> menuAfter;
    // Sorted by name, as filesOnDisk returns them.
    std::vector<std::string> files;
};

// For "save as over an existing name", entry 1 asks for a name and gets "b". The copy is refused,
// so a second dialog reports the error, "a" stays current and no file is added. Entry 0 with an
// existing name raises no error, because creating empties that configuration.
const std::vector<CommandCase> kCommandCases = {
    {"new config with a fresh name",
     "a",
     0,
     "fresh",
     false,
     {kNamePrompt},
     "fresh",
     {"a", "b", "fresh [x]"},
     {"a.xml", "b.xml", "fresh.xml"}},
    {"new config cancelled", "a", 0, nullptr, false, {kNamePrompt}, "a", {"a [x]", "b"}, {"a.xml", "b.xml"}},
    {"new config over an existing name empties it",
     "b",
     0,
     "a",
     false,
     {kNamePrompt},
     "a",
     {"a [x]", "b"},
     {"a.xml", "b.xml"}},
    {"save as copies the current one",
     "a",
     1,
     "copy",
     false,
     {kNamePrompt},
     "copy",
     {"a", "b", "copy [x]"},
     {"a.xml", "b.xml", "copy.xml"}},
    {"save as over an existing name is an error",
     "a",
     1,
     "b",
     false,
     {kNamePrompt, "message: Error | could not add configuration, already exists"},
     "a",
     {"a [x]", "b"},
     {"a.xml", "b.xml"}},
    {"save as with an empty name is an error",
     "a",
     1,
     "",
     false,
     {kNamePrompt, "message: Error | could not add configuration, invalid name"},
     "a",
     {"a [x]", "b"},
     {"a.xml", "b.xml"}},
    {"delete confirmed",
     "a",
     2,
     nullptr,
     true,
     {"yesno: Remove a? | Are you sure you want to remove a?"},
     "b",
     {"b [x]"},
     {"b.xml"}},
    {"delete refused",
     "a",
     2,
     nullptr,
     false,
     {"yesno: Remove a? | Are you sure you want to remove a?"},
     "a",
     {"a [x]", "b"},
     {"a.xml", "b.xml"}},
    {"delete of a configuration not stored",
     "zzz",
     2,
     nullptr,
     true,
     {"yesno: Remove ? | Are you sure you want to remove ?",
      "message: Error | could not remove configuration, does not exists"},
     "",
     {"a", "b"},
     {"a.xml", "b.xml"}},
};

TEST_F(LearnMenu, CommandsTheirDialogsAndTheFilesOnDisk)
{
    for (const CommandCase& c : kCommandCases)
    {
        SCOPED_TRACE(c.what);
        // Every row needs its own start, since the one before may have added or removed files. It
        // also resets the current configuration to "a".
        fresh();
        dialogs.shown.clear();
        // An empty name is not a cancel: "" is answered as "Save" with no text and reaches the
        // invalid name error, while null clears the answer and the hook returns false.
        if (c.name != nullptr)
            dialogs.nameAnswer = juce::String(c.name);
        else
            dialogs.nameAnswer.reset();
        dialogs.yes = c.yes;
        // Comes before the toolbar is built, so its first menu already reflects this
        // configuration. "zzz" is not stored and leaves an unnamed one current, hence the "Remove
        // ?" in its dialog.
        client->load(c.current);
        Toolbar bar(client.get());
        bar.build();
        bar.choose(c.entry);

        EXPECT_EQ(dialogs.shown, c.dialogs);
        EXPECT_EQ(client->getCurrent()->getName().toStdString(), c.currentAfter);
        std::vector<std::string> configs = entries(bar.support.getMenu());
        // Drops the three commands and the separator, which are the same for every row.
        configs.erase(configs.begin(), configs.begin() + 4);
        EXPECT_EQ(configs, c.menuAfter);
        // Entries 0 and 1 ask for a name and close the window once, even when cancelled; deleting,
        // entry 2, leaves it alone.
        EXPECT_EQ(bar.closes, c.entry < 2 ? 1 : 0) << "the name prompt closes the learn window first";
        // The folder is written when the last reference to the repository goes, so the files can
        // be read only after this, and the client only before it.
        release();
        EXPECT_EQ(filesOnDisk(), c.files);
    }
}

// Both commands run in one session, so the copy must survive the emptying of the configuration it
// was made from.
TEST_F(LearnMenu, NewConfigOverAnExistingNameRemovesItsAssignmentsAndSaveAsKeepsThem)
{
    dialogs.nameAnswer = juce::String("copy");
    {
        Toolbar bar(client.get());
        bar.build();
        // The copy becomes current, so the next command has to go back to "a" by name.
        bar.choose(1); // "a" copied to "copy"
        dialogs.nameAnswer = juce::String("a");
        bar.choose(0); // "a" emptied
        EXPECT_EQ(client->getCurrent(), repository->get("a"));
        // Parameter 10 was assigned to cc 7 in "a"; -1 means it has no controller now.
        EXPECT_EQ(client->getControlId(10), -1);
    }
    release();
    // The copy keeps the range 0.25..0.75 although "a" was emptied afterwards, so the two do not
    // share their entries.
    EXPECT_EQ(entriesOnDisk("copy.xml"), std::vector<std::string>{"cc 7 -> 10 0.25..0.75"});
    EXPECT_TRUE(entriesOnDisk("a.xml").empty());
    // A configuration that neither command named comes back from disk unchanged.
    EXPECT_EQ(entriesOnDisk("b.xml"), std::vector<std::string>{"nrpn 258 -> 20 0..0.5"});
}

TEST_F(LearnMenu, TheLastConfigurationIsNeverDeleted)
{
    dialogs.yes = true;
    Toolbar bar(client.get());
    bar.build();
    // With two configurations the count is above 1, so the question is asked and the scripted yes
    // removes "a".
    bar.choose(2); // "a" goes, "b" is left
    ASSERT_EQ(client->getConfigCount(), 1);
    // Forgets the first confirmation, so the comparison below sees only what the second attempt
    // shows.
    dialogs.shown.clear();
    // The scripted answer is still yes, so it is the count of 1 that protects "b": the refusal
    // appears and no question is asked.
    bar.choose(2);
    EXPECT_EQ(
        dialogs.shown,
        std::vector<std::string>{
            "message: Cannot remove the last configuration | There must be one configuration at least"});
    EXPECT_EQ(client->getConfigCount(), 1);
    EXPECT_EQ(entries(bar.support.getMenu()).back(), "b [x]");
}

} // namespace
