// The editor's toolbar on a real instrument and its preset folder tree, in an offscreen frame: its
// controls and menus as built, the menu texts, the name rule, the modified mark, the lamps, the
// buttons that act only on a release over them, the hand-over of other threads' notices to the
// idle, the sound-map button, and every command checked on the folders on disk.
#include "InstrumentLibraryTest.h"

#include "BitmapManager.h"
#include "ControlMapClient.h"
#include "QuorBar.h"
#include "QuorGuiInterface.h"
#include "QuorInterface.h"
#include "SMToolbarSupport.h"
#include "WidgetHelpers.h"
#include "cbitmap.h"
#include "cdrawcontext.h"
#include "cframe.h"
#include "coptionmenu.h"
#include "ctooltipsupport.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Indexed by the level used in the name tests: 0 bank, 1 sub-bank, 2 preset. The file names do not
// follow those words: NomPreset holds a bank's name, NomBanque a sub-bank's and NomInstrument a
// preset's, so keep the order of the entries.
const char* const kNameFiles[3] = {"NomPreset", "NomBanque", "NomInstrument"};
}

namespace
{
// The parameter the tests write to make the sound in memory differ from the preset on disk.
// Written as 0.875, it shows up in a saved Parametres file as "VOLUME 8.750000e-01".
constexpr int kVolume = 515;

// The milliseconds that fakeClock hands out. Time stands still until a test assigns a new value,
// which makes the lamp's hold time exact to the millisecond.
int64_t gNow = 0;
int64_t fakeClock()
{
    return gNow;
}

// Stands in for the editor's panel and keeps the page numbers in the order they were set, so a
// test can check both how many page changes came and which ones.
struct PageRecord : QuorPanelInterface
{
    void showAbout() override {}
    void hideAbout() override {}
    void setPage(int page, bool) override { pages.push_back(page); }
    std::vector<int> pages;
};

// The sound-map window as the bar drives it.
struct SoundMapRecord : QuorBarSoundMap
{
    void setButton(CControl* b) override { button = b; }
    // Writes the new state back to the button, so that button and window agree. The pointer is
    // tested first because the bar sets it to null again when it is destroyed.
    void toggle() override
    {
        shown = !shown;
        ++toggles;
        if (button != nullptr)
            button->setValue(shown ? 1.0f : 0.0f);
    }
    void presetChanged(int id) override { presetId = id; }
    void idle() override { ++idles; }
    // Counts every call, even when nothing is shown, so the sound-map test can tell a deletion at
    // an idle from the one made by the bar's destructor.
    void deleteComponents() override
    {
        ++deletions;
        shown = false;
    }
    CControl* button = nullptr;
    bool shown = false;
    int toggles = 0;
    int presetId = 0;
    int idles = 0;
    int deletions = 0;
};

// Answers the instrument's file question at once with a preset path, so import and export run
// without a dialog. Set answer before the command that asks.
struct ChooserAnswer : QuorInterface::FileChooserHook
{
    juce::File answer;
    juce::File chooseFile(bool, const juce::File&, const juce::String&) override { return answer; }
};

// Installs the hook for the length of a block. The hook is set through a static call and kept as a
// pointer, so the answer must be declared before the scope: it is then destroyed after the hook
// has been cleared.
struct ChooserScope
{
    explicit ChooserScope(ChooserAnswer& answer) { QuorInterface::setFileChooserHook(&answer); }
    ~ChooserScope() { QuorInterface::setFileChooserHook(nullptr); }
};

// Separators come out as "-", while an entry with an empty title stays "". The save-as submenus
// use such empty entries, so the two must remain distinguishable. A null menu gives an empty list,
// which turns a failed cast into a plain mismatch.
std::vector<std::string> titles(const COptionMenu* menu)
{
    std::vector<std::string> out;
    if (menu == nullptr)
        return out;
    for (long i = 0; i < menu->getNbEntries(); ++i)
        out.emplace_back(menu->getEntry(i)->isSeparator() ? "-" : menu->getEntry(i)->getTitle());
    return out;
}

// The positions of the ticked entries, separators counted, so they can be compared directly with
// the indexes passed to choose().
std::vector<long> checked(const COptionMenu* menu)
{
    std::vector<long> out;
    for (long i = 0; i < menu->getNbEntries(); ++i)
        if (menu->isCheckEntry(i))
            out.push_back(i);
    return out;
}

// The first entry whose title matches exactly, or -1. Since choose(-1) stands for a dismissed
// menu, a title that is not found leads to a command that does nothing, and the checks after it
// then fail.
long indexOf(const COptionMenu* menu, const std::string& title)
{
    for (long i = 0; i < menu->getNbEntries(); ++i)
        if (title == menu->getEntry(i)->getTitle())
            return i;
    return -1;
}

class QuorBarTest : public quorxtest::InstrumentLibraryTest
{
  public:
    // For the cases' checks.
    std::string read(const std::string& file) const { return get(file); }
    // Public, like read and folders, because the case tables hand the fixture to lambdas as a
    // QuorBarTest reference. C++ lets a derived test class reach protected members through its own
    // type, not through a reference to the base.
    static std::string dir(int bank, int subBank = -1, int preset = -1)
    {
        return folder(bank, subBank, preset);
    }
    // Counts the direct subfolders of a path below the product folder. Plain files such as the
    // name files are left out, and a path that does not exist counts as 0.
    int folders(const std::string& path) const
    {
        int n = 0;
        if (fs::exists(product / path))
            for (const auto& e : fs::directory_iterator(product / path))
                n += e.is_directory() ? 1 : 0;
        return n;
    }

  protected:
    QuorBarTest() : InstrumentLibraryTest("quor-bar") {}

    // The base class goes first because it prepares the folders. The resource folder is set before
    // any test builds a Bar, whose constructor already asks BitmapManager for the background.
    void SetUp() override
    {
        InstrumentLibraryTest::SetUp();
        CBitmap::setResourceFolder(QUORX_TEST_RESOURCES);
        BitmapManager::forgetAll();
        setTimeMillisSource(&fakeClock);
        gNow = 10000;
    }
    // The resource folder is a static setting of CBitmap and would outlast this fixture, so it is
    // put back here. The base class is torn down last, the reverse of SetUp.
    void TearDown() override
    {
        setTimeMillisSource(nullptr);
        BitmapManager::forgetAll();
        CBitmap::setResourceFolder(nullptr);
        InstrumentLibraryTest::TearDown();
    }

    // A read-only bank, two writable ones (the All bank follows them).
    void library()
    {
        // The suffix FACTORY makes a bank read-only, and the bar shows the name without it, as
        // "Gamma". Many tests rely on these positions: bank 1 is Alpha with Bass (Deep, Round) and
        // Keys (Rhodes), bank 2 is Beta with Strings (Warm). The All bank is number 3 and has no
        // folder, so the instrument counts four banks where the disk has three.
        preset(0, "Gamma FACTORY", 0, "Pad", 0, "Glass", "VOLUME 0.5\n");
        preset(0, "Gamma FACTORY", 0, "Pad", 1, "Choir", "VOLUME 0.5\n");
        preset(0, "Gamma FACTORY", 1, "Lead", 0, "Saw", "VOLUME 0.5\n");
        preset(1, "Alpha", 0, "Bass", 0, "Deep", "VOLUME 0.1\n");
        preset(1, "Alpha", 0, "Bass", 1, "Round", "VOLUME 0.2\n");
        preset(1, "Alpha", 1, "Keys", 0, "Rhodes", "VOLUME 0.3\n");
        preset(2, "Beta", 0, "Strings", 0, "Warm", "VOLUME 0.4\n");
    }

    // The toolbar as the editor builds it, in an offscreen frame.
    struct Bar
    {
        // Links the two interfaces in both directions before the bar exists, since the bar reads
        // its starting values and menus from the instrument while it is built. A test must
        // therefore select its preset before making a Bar, or announce the change with
        // programChanged and an idle.
        explicit Bar(Quorx& q) : instrument(&q)
        {
            instrument.setGuiInterface(&gui);
            gui.setInstrumentInterface(&instrument);
            gui.setPanel(&pages);
            frame = new CFrame(CRect(0, 0, QuorBar::kWidth, QuorBar::kHeight), nullptr, nullptr);
            bar = new QuorBar(CRect(0, 0, QuorBar::kWidth, QuorBar::kHeight), frame,
                              BitmapManager::getBitmap(QuorBar::kBackgroundId), &instrument, &gui);
            frame->addView(bar);
        }
        // The bar goes while the frame and both interfaces are still alive. The panel is cleared
        // last because pages is declared after gui and so is destroyed before it; gui would
        // otherwise hold a pointer to a dead object.
        ~Bar()
        {
            frame->removeView(bar, true);
            frame->forget();
            gui.setPanel(nullptr);
        }
        CControl* control(long tag) const { return bar->getControl(tag); }
        // The text shown at a level: 0 bank, 1 sub-bank, 2 preset. It points into the control, so
        // copy it into a string before anything that may change the display.
        const char* field(int level) const { return bar->getNameField(level)->getText(); }
        // A click of the left button: pressed at from, released at to.
        void click(CPoint from, CPoint to)
        {
            // The events go to the frame, not to the control, so the bar finds the button by
            // position as in real use. Bar and frame share their origin: (20, 10) falls in the
            // Save rectangle (7, 1, 38, 23). The move before the release lets a button follow the
            // pointer out of its area.
            const long buttons = kLButton;
            frame->onMouseDown(from, buttons);
            frame->onMouseMoved(to, buttons);
            frame->onMouseUp(to, 0);
        }
        void click(CPoint at) { click(at, at); }
        // The kit's text edit as a user ends it: opened, typed over, left.
        void type(int level, const char* text)
        {
            // The order matters: the text is typed between taking and leaving the focus, and
            // leaving is what ends the edit and lets the bar accept or refuse the name.
            ToolbarTextEdit* f = bar->getNameField(level);
            f->takeFocus();
            f->setEditorText(text);
            f->looseFocus();
        }

        QuorGuiInterface gui;
        QuorInterface instrument;
        PageRecord pages;
        CFrame* frame = nullptr;
        QuorBar* bar = nullptr;
    };

    // The names a kind of name file holds anywhere in the tree (the folders may be renumbered).
    std::set<std::string> namesOnDisk(const char* kind) const
    {
        // Reads every file of that kind below save. The trip through c_str() cuts the content at
        // its first zero byte, so padding after a name does not count. Equal names in different
        // folders merge into one entry of the set.
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(product / "save"))
            if (e.path().filename() == kind)
                names.insert(get(fs::relative(e.path(), product)).c_str());
        return names;
    }
    std::string nameOnDisk(int bank, int subBank, int preset) const
    {
        // The raw content of the file. Callers compare it through c_str(), which stops at the
        // first zero byte.
        return get(folder(bank, subBank, preset) + "/NomInstrument");
    }
    // Sends a note-on for note 60 with velocity 100 and then runs one block of 64 samples, so the
    // instrument has taken the event in before the next idle looks for MIDI activity. No note-off
    // follows.
    void midiNote(Quorx& q)
    {
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        event.midiData[0] = static_cast<char>(0x90);
        event.midiData[1] = 60;
        event.midiData[2] = 100;
        // Laid out like the start of the SDK's VstEvents, with room for a single event pointer,
        // which is why it can be cast below. Keep the order and types of the fields.
        struct
        {
            VstInt32 numEvents;
            VstIntPtr reserved;
            VstEvent* events[1];
        } block{1, 0, {reinterpret_cast<VstEvent*>(&event)}};
        q.processEvents(reinterpret_cast<VstEvents*>(&block));
        float left[64] = {}, right[64] = {};
        float* outs[2] = {left, right};
        q.processReplacing(nullptr, outs, 64);
    }
};

// --- Layout -----------------------------------------------------------------------------------------

struct ControlRow
{
    // What one control must look like. With frames at 0 the size check is skipped, as for the
    // multiplier menu 2096: it shares bitmap 134 with the name fields, which are 99 by 17, while
    // its own rectangle is 20 by 16.
    long tag;
    CRect rect;
    int bitmap;
    int frames; // pictures stacked in the bitmap
    const char* tooltip;
};

TEST_F(QuorBarTest, ControlsHaveTheirTagsRectanglesPicturesAndTooltips)
{
    library();
    quorxtest::TestQuorx q;
    Bar b(q);
    // Rectangles are left, top, right, bottom. Save, for example, is 31 wide and 22 high, so its
    // two stacked pictures need a bitmap of 31 by 44. Several rectangles end at 23, two pixels
    // below the bar, which is 21 high.
    const ControlRow rows[] = {
        {5000, CRect(7, 1, 38, 23), 129, 2, "Save"},
        {5001, CRect(107, 3, 206, 20), 134, 1, "Current Bank"},
        {5002, CRect(237, 3, 336, 20), 134, 1, "Current Sub-bank"},
        {5003, CRect(367, 3, 466, 20), 134, 1, "Current Preset"},
        {5006, CRect(475, 3, 490, 12), 147, 2, "Preceeding preset"},
        {5007, CRect(475, 12, 490, 19), 146, 2, "Next preset"},
        {5011, CRect(612, 7, 622, 17), 148, 2, "MIDI input activity"},
        {2089, CRect(632, 6, 656, 17), 149, 2, "Polyphony Multiplier led"},
        {2096, CRect(666, 3, 686, 19), 134, 0, "Polyphony Multiplier"},
        {5004, CRect(919, 1, 956, 23), 142, 2, "Display Entire Synth"},
        {5005, CRect(963, 1, 1000, 23), 143, 2, "Display Keyboard Only"},
        {2043, CRect(713, 1, 750, 23), 144, 2, "Delay On/Off"},
        {2041, CRect(757, 1, 794, 23), 145, 2, "Chorus On/Off"},
        {2144, CRect(813, 1, 850, 23), 150, 2, "Open/Close Sound-Map window"},
        {5012, CRect(508, 1, 537, 23), 139, 2, "Import Bank"},
        {5013, CRect(543, 1, 572, 23), 140, 1, "Export Bank/Sub-bank/Preset"},
        {5008, CRect(45, 1, 76, 23), 130, 1, "Save As ..."},
        {2093, CRect(99, 3, 106, 20), 132, 1, "Current Bank"},
        {2094, CRect(229, 3, 236, 20), 135, 1, "Current Sub-bank"},
        {2095, CRect(359, 3, 366, 20), 137, 1, "Current Preset"},
        {99001, CRect(902, 0, 914, 24), 99100, 1, "MIDI assignment menu"},
        {99000, CRect(868, 0, 902, 24), 99102, 2, "Learn MIDI assignment"},
    };
    EXPECT_EQ(b.bar->getViewSize(), CRect(0, 0, 1008, 21));
    EXPECT_EQ(b.bar->getBackground(), BitmapManager::getBitmap(1003));
    for (const ControlRow& r : rows)
    {
        SCOPED_TRACE(r.tag);
        CControl* c = b.control(r.tag);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getViewSize(), r.rect);
        EXPECT_EQ(c->getListener(), b.bar);
        EXPECT_EQ(c->getTooltipText(), r.tooltip);
        // The bank menu's tab has a colour key, so its two pictures come from the transparent set.
        // The comparison is by pointer and relies on BitmapManager returning the same bitmap for
        // the same number.
        const bool keyed = r.tag == 2093;
        EXPECT_EQ(c->getBackground(),
                  keyed ? BitmapManager::getTransparentBitmap(r.bitmap) : BitmapManager::getBitmap(r.bitmap));
        // The generator's picture fits the control: its width, and a whole number of frames.
        ASSERT_NE(c->getBackground(), nullptr);
        if (r.frames > 0)
        {
            EXPECT_EQ(c->getBackground()->getWidth(), r.rect.width());
            EXPECT_EQ(c->getBackground()->getHeight(), r.rect.height() * r.frames);
        }
    }
    // The height of one picture must equal the height of the control, or the button would show a
    // slice of the wrong frame: 22 for Save, but 9 and 7 for the two step buttons, which share the
    // 16 pixels from 3 to 19.
    EXPECT_EQ(dynamic_cast<CKickButton*>(b.control(5000))->getHeightOfOneImage(), 22);
    EXPECT_EQ(dynamic_cast<CKickButton*>(b.control(5006))->getHeightOfOneImage(), 9);
    EXPECT_EQ(dynamic_cast<CKickButton*>(b.control(5007))->getHeightOfOneImage(), 7);
    EXPECT_EQ(dynamic_cast<CMovieBitmap*>(b.control(5011))->getHeightOfOneImage(), 10);
    EXPECT_EQ(dynamic_cast<CMovieBitmap*>(b.control(2089))->getHeightOfOneImage(), 11);
    for (long tag : {2043L, 2041L, 2144L})
        EXPECT_NE(dynamic_cast<COnOffButton*>(b.control(tag)), nullptr) << tag;

    struct MenuRow
    {
        long tag;
        long style;
        int clickedBitmap;
    };
    // The clicked picture is a bitmap of its own for five of the menus. The multiplier menu uses
    // 134 in both states, so it looks the same while pressed.
    const MenuRow menus[] = {{5008, 2048, 131}, {2093, 3073, 133}, {2094, 3073, 136},
                             {2095, 3073, 138}, {5013, 2048, 141}, {2096, 0, 134}};
    for (const MenuRow& m : menus)
    {
        SCOPED_TRACE(m.tag);
        auto* menu = dynamic_cast<COptionMenu*>(b.control(m.tag));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->getStyle(), m.style);
        EXPECT_EQ(menu->getBackgroundWhenClick(), m.tag == 2093
                                                      ? BitmapManager::getTransparentBitmap(m.clickedBitmap)
                                                      : BitmapManager::getBitmap(m.clickedBitmap));
    }
    EXPECT_EQ(titles(dynamic_cast<COptionMenu*>(b.control(2096))),
              (std::vector<std::string>{"x1", "x2", "x3", "x4"}));
    EXPECT_EQ(titles(dynamic_cast<COptionMenu*>(b.control(5013))),
              (std::vector<std::string>{"Bank", "Subbank", "Preset"}));
    // The three name fields must share colour and font, since together they read as one display.
    for (int level = 0; level < 3; ++level)
    {
        EXPECT_EQ(b.bar->getNameField(level)->getFontColor(), (CColor{0, 255, 0, 255}));
        EXPECT_EQ(b.bar->getNameField(level)->getFont(), kNormalFontSmall);
    }
    EXPECT_EQ(dynamic_cast<COptionMenu*>(b.control(2096))->getFontColor(), kGreenCColor);
    ASSERT_NE(b.bar->getTooltipSupport(), nullptr);
    EXPECT_EQ(b.frame->getTooltipSupport(), b.bar->getTooltipSupport());
    EXPECT_EQ(b.bar->getTooltipSupport()->getDelay(), 500);
    // Exactly one view per tag: the menus of other banks live only inside the trees.
    std::vector<long> tags;
    // The loop over the rows has already found a control for each tag, so an equal count here
    // leaves no room for a second control with the same tag or for one that the table does not
    // list.
    for (long i = 0; i < b.bar->getNbViews(); ++i)
        if (auto* c = dynamic_cast<CControl*>(b.bar->getView(i)))
            tags.push_back(c->getTag());
    EXPECT_EQ(tags.size(), std::size(rows));
}

// --- Menu texts -------------------------------------------------------------------------------------

TEST_F(QuorBarTest, MenusListTheTreeWithTheirCommandEntriesWhereTheyApply)
{
    library();
    quorxtest::TestQuorx q;
    // The arguments are bank, sub-bank and preset, counted from 0, and 0 is returned on success.
    // This selects Round in Alpha's Bass.
    ASSERT_EQ(q.SetIndicePreset(1, 0, 1), 0);
    Bar b(q);
    QuorBar& bar = *b.bar;
    // Three folders and the All bank make four. The save count takes in the two writable banks
    // alone, so the save menus count from the first writable bank: bank 1 is their bank 0.
    ASSERT_EQ(bar.getBankCount(), 4);
    EXPECT_EQ(bar.getFirstWritableBank(), 1);
    EXPECT_EQ(bar.getSaveBankCount(), 2);

    char all[32] = {};
    // In the instrument's function names Fichier stands for a bank, Banque for a sub-bank and
    // Instrument for a preset. Index 3 is the All bank, whose name is asked for rather than
    // written into the test.
    q.GetNomFichier(all, 3);
    const std::string allBank = all;
    EXPECT_EQ(titles(bar.getBankMenu()),
              (std::vector<std::string>{"Gamma", "-", "Alpha", "Beta", "-", allBank, "-", "New bank ...", "-",
                                        "Delete bank \"Alpha\""}));
    // Alpha is bank 1 but entry 2, because the separator after the read-only bank takes a place.
    // Code that turns an entry into a bank number has to allow for it.
    EXPECT_EQ(checked(bar.getBankMenu()), std::vector<long>{2});
    // With four banks the entry is number 7: the banks themselves, the separator after the
    // read-only one, and the separators on either side of the All bank's last position come before
    // it.
    EXPECT_EQ(indexOf(bar.getBankMenu(), "New bank ..."), bar.getBankCount() + 3)
        << "both separators present";
    // The menus of the current bank and sub-bank are the very submenus that hang in the tree, not
    // copies of them, so a change to one is seen in the other.
    EXPECT_EQ(bar.getBankMenu()->getSubMenu(2), bar.getSubBankMenu());

    // Entry 3 creates and entry 5 deletes, here and in the preset menu below.
    // EveryMenuCommandActsOnTheFolderTree picks them by these numbers.
    EXPECT_EQ(titles(bar.getSubBankMenu()), (std::vector<std::string>{"Bass", "Keys", "-", "New subbank ...",
                                                                      "-", "Delete sub bank \"Bass\""}));
    EXPECT_EQ(checked(bar.getSubBankMenu()), std::vector<long>{0});
    EXPECT_EQ(bar.getSubBankMenu()->getSubMenu(0), bar.getPresetMenu());
    EXPECT_EQ(titles(bar.getPresetMenu()), (std::vector<std::string>{"Deep", "Round", "-", "New preset ...",
                                                                     "-", "Delete preset \"Round\""}));
    EXPECT_EQ(checked(bar.getPresetMenu()), std::vector<long>{1});

    // Not the current sub-bank, or a single preset: no delete entry.
    EXPECT_EQ(titles(bar.getPresetMenuOf(1, 1)), (std::vector<std::string>{"Rhodes", "-", "New preset ..."}));
    // Not the current bank: no delete entry; a single sub-bank anyway.
    EXPECT_EQ(titles(bar.getSubBankMenuOf(2)), (std::vector<std::string>{"Strings", "-", "New subbank ..."}));
    // A read-only bank offers neither.
    EXPECT_EQ(titles(bar.getSubBankMenuOf(0)), (std::vector<std::string>{"Pad", "Lead"}));
    EXPECT_EQ(titles(bar.getPresetMenuOf(0, 0)), (std::vector<std::string>{"Glass", "Choir"}));

    EXPECT_EQ(titles(bar.getSaveAsMenu()), (std::vector<std::string>{"Alpha", "Beta", "-", "New bank ..."}));
    EXPECT_EQ(bar.getSaveAsMenu()->getSubMenu(0), bar.getSubBankSaveMenuOf(0));
    // The save submenus put an entry with an empty title where the selection menus have a
    // separator. It takes a place all the same, so the creating entry of this menu is number 3.
    EXPECT_EQ(titles(bar.getSubBankSaveMenuOf(0)),
              (std::vector<std::string>{"Bass", "Keys", "", "New subbank ..."}));
    EXPECT_EQ(titles(bar.getPresetSaveMenuOf(0, 0)),
              (std::vector<std::string>{"Deep", "Round", "", "New preset ..."}));
    EXPECT_EQ(titles(bar.getPresetSaveMenuOf(1, 0)),
              (std::vector<std::string>{"Warm", "", "New preset ..."}));

    // A read-only current bank: its menus carry no command, and the bank menu no delete entry.
    ASSERT_EQ(q.SetIndicePreset(0, 1, 0), 0);
    // The selection was made behind the bar's back, so the bar has to be told. The notice just
    // sets a mark and the idle rebuilds the menus, which is why they are fetched anew below.
    b.bar->programChanged();
    b.bar->idle();
    EXPECT_EQ(titles(bar.getBankMenu()).back(), "New bank ...");
    EXPECT_EQ(checked(bar.getBankMenu()), std::vector<long>{0});
    EXPECT_EQ(titles(bar.getSubBankMenu()), (std::vector<std::string>{"Pad", "Lead"}));
    EXPECT_EQ(checked(bar.getSubBankMenu()), std::vector<long>{1});
    EXPECT_EQ(titles(bar.getPresetMenu()), (std::vector<std::string>{"Saw"}));
}

TEST_F(QuorBarTest, WithOneWritableBankTheBankMenuOffersNoDeletion)
{
    preset(0, "Alpha", 0, "Bass", 0, "Deep");
    preset(0, "Alpha", 0, "Bass", 1, "Round");
    quorxtest::TestQuorx q;
    Bar b(q);
    char all[32] = {};
    q.GetNomFichier(all, 1);
    // With a single bank the All bank is number 1 and the bank count 2. The deletion is left out
    // because Alpha is the last writable bank.
    EXPECT_EQ(b.bar->getFirstWritableBank(), 0);
    // No read-only bank: one separator, before the All bank.
    EXPECT_EQ(titles(b.bar->getBankMenu()),
              (std::vector<std::string>{"Alpha", "-", all, "-", "New bank ..."}));
}

// --- The name rule ----------------------------------------------------------------------------------

TEST_F(QuorBarTest, NamesFollowTheRuleAndARefusedEditShowsTheOldNameAgain)
{
    struct NameCase
    {
        int level; // 0 bank, 1 sub-bank, 2 preset
        std::string text;
        bool accepted;
    };
    // The longest accepted name has 23 characters, which with its closing zero fills the 24-byte
    // buffers used below. Refused are empty names, spaces, slashes, letters outside ASCII, and
    // names already taken by a neighbour at the same level.
    const NameCase cases[] = {
        {2, "Abcdefghijklmnopqrstu12", true},   // 23
        {2, "Abcdefghijklmnopqrstu123", false}, // 24
        {2, "", false},
        {2, "Two words", false},
        {2, "a/b", false},
        {2, "Caf\xc3\xa9", false},
        {2, "A_()+-.&z9", true},
        {2, "Round", false}, // taken in this sub-bank
        {1, "Low_End", true},
        {1, "Keys", false},
        {1, "Low End", false},
        {0, "Omega", true},
        {0, "Beta", false},
        {0, "Omega Bank", false},
    };
    for (const NameCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.level) + " '" + c.text + "'");
        // An accepted rename changes the disk, so every case starts from a fresh tree, written
        // before the instrument is made and reads it.
        fs::remove_all(product / "save");
        library();
        quorxtest::TestQuorx q;
        ASSERT_EQ(q.SetIndicePreset(1, 0, 0), 0);
        Bar b(q);
        const std::string old = b.field(c.level);
        // Taken before the edit and then corrected by hand for an accepted name, so the final
        // comparison also proves that no other name of this kind was touched.
        std::set<std::string> onDisk = namesOnDisk(kNameFiles[c.level]);
        b.type(c.level, c.text.c_str());
        b.bar->idle();
        char names[3][24] = {};
        // Fills in the current bank, sub-bank and preset names, in the same order as the levels.
        // The instrument's own idea of the name is checked next to the field's, since the two
        // could drift apart.
        q.GetNouveauxNoms(names[0], names[1], names[2]);
        const std::string expected = c.accepted ? c.text : old;
        EXPECT_EQ(b.field(c.level), expected);
        EXPECT_EQ(names[c.level], expected);
        if (c.accepted)
        {
            onDisk.erase(old);
            onDisk.insert(c.text);
        }
        EXPECT_EQ(namesOnDisk(kNameFiles[c.level]), onDisk) << "on disk";
        if (c.accepted)
        {
            // The menus were rebuilt with the new name.
            const COptionMenu* menu = c.level == 0   ? b.bar->getBankMenu()
                                      : c.level == 1 ? b.bar->getSubBankMenu()
                                                     : b.bar->getPresetMenu();
            EXPECT_GE(indexOf(menu, c.text), 0);
        }
    }
}

TEST_F(QuorBarTest, RenamingOrSavingInAReadOnlyBankDoesNothing)
{
    library();
    quorxtest::TestQuorx q;
    ASSERT_EQ(q.SetIndicePreset(0, 0, 0), 0);
    Bar b(q);
    const std::string before = get(folder(0, 0, 0) + "/Parametres");
    // Makes the sound differ from the file, so that a save wrongly let through would change
    // Parametres. The star does not appear, because it comes from presetModified, which is not
    // called here.
    q.setParameter(kVolume, 0.875f);
    for (int level = 0; level < 3; ++level)
        b.type(level, "Fresh");
    // A press and release on the Save button.
    b.click(CPoint(20, 10));
    b.bar->idle();
    EXPECT_STREQ(b.field(0), "Gamma");
    EXPECT_STREQ(b.field(1), "Pad");
    EXPECT_STREQ(b.field(2), "Glass");
    EXPECT_STREQ(nameOnDisk(0, 0, 0).c_str(), "Glass");
    EXPECT_EQ(get(folder(0, 0, 0) + "/Parametres"), before);
}

// --- The modified mark ------------------------------------------------------------------------------

TEST_F(QuorBarTest, AnEditShowsTheStarredNameUntilASaveASelectionOrAProgramChange)
{
    library();
    quorxtest::TestQuorx q;
    ASSERT_EQ(q.SetIndicePreset(1, 0, 0), 0);
    Bar b(q);
    EXPECT_STREQ(b.field(2), "Deep");

    struct Step
    {
        const char* name;
        std::function<void(Bar&)> clear;
        const char* shown;
    };
    // The steps build on one another, starting at Deep: saving stays there, entry 1 selects Round,
    // the upper button steps back to Deep and the lower one forward to Round. The program change
    // at the end selects nothing new and still has to clear the star.
    const Step steps[] = {
        {"save", [](Bar& bar) { bar.click(CPoint(20, 10)); }, "Deep"},
        {"selection in the preset menu", [](Bar& bar) { bar.bar->getPresetMenu()->choose(1); }, "Round"},
        {"previous", [](Bar& bar) { bar.click(CPoint(480, 6)); }, "Deep"},
        {"next", [](Bar& bar) { bar.click(CPoint(480, 15)); }, "Round"},
        {"program change", [](Bar& bar) { bar.bar->programChanged(); }, "Round"},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        // A copy, not the pointer, because the field's text is about to change. It holds the plain
        // name, as the step before has cleared the star.
        const std::string before = b.field(2);
        b.gui.presetModified(); // as the editor does after a parameter write
        // The notice may come from another thread, so it must not touch the control; the star is
        // put in at the idle.
        EXPECT_EQ(b.field(2), before) << "not before the idle";
        b.bar->idle();
        EXPECT_EQ(std::string(b.field(2)), "* " + before);
        s.clear(b);
        b.bar->idle();
        EXPECT_STREQ(b.field(2), s.shown);
    }
}

// --- Lamps and receptors ----------------------------------------------------------------------------

TEST_F(QuorBarTest, TheMidiLampStaysLitAtLeastHalfASecond)
{
    library();
    quorxtest::TestQuorx q;
    Bar b(q);
    auto* lamp = dynamic_cast<CMovieBitmap*>(b.control(5011));
    b.bar->idle();
    EXPECT_EQ(lamp->getFrameIndex(), 0);
    midiNote(q);
    b.bar->idle();
    EXPECT_EQ(lamp->getFrameIndex(), 1);
    // The moment the lamp came on. The ticks below are offsets in milliseconds from here.
    const int64_t lit = gNow;
    struct Tick
    {
        int64_t at;
        bool activity;
        long frame;
    };
    // The lamp is still lit at exactly 500 and goes out at 501. The note at 300 is used up by its
    // own idle: it neither restarts the hold, which would keep the lamp on until 800, nor lights
    // it again later.
    const Tick ticks[] = {{100, false, 1}, {300, true, 1},  {499, false, 1},
                          {500, false, 1}, {501, false, 0}, {600, false, 0}};
    for (const Tick& t : ticks)
    {
        SCOPED_TRACE(t.at);
        gNow = lit + t.at;
        if (t.activity)
            midiNote(q);
        b.bar->idle();
        EXPECT_EQ(lamp->getFrameIndex(), t.frame);
    }
    // Activity while lit does not extend the hold: it lights again at the next idle with activity.
    midiNote(q);
    b.bar->idle();
    EXPECT_EQ(lamp->getFrameIndex(), 1);
}

TEST_F(QuorBarTest, ReceptorValuesReachTheControlsOnlyAtTheNextIdle)
{
    library();
    quorxtest::TestQuorx q;
    Bar b(q);
    auto* lamp = dynamic_cast<CMovieBitmap*>(b.control(2089));
    auto* menu = dynamic_cast<COptionMenu*>(b.control(2096));
    auto* delay = b.control(2043);
    auto* chorus = b.control(2041);
    struct Push
    {
        int id;
        float value;
        std::function<void()> check;
    };
    // The rows run in order on one bar, each starting from the state the last one left. Parameter
    // 2089 works in reverse: 1 is single mode, with the lamp dark and the menu disabled and
    // dimmed, and 0 is multi mode. The multiplier is cut to a whole number and held to the four
    // entries: 2.7 gives entry 2, 7 gives 3 and -2 gives 0.
    const Push pushes[] = {
        {2089, 1.0f,
         [&]
         {
             EXPECT_EQ(lamp->getFrameIndex(), 0);
             EXPECT_FALSE(menu->getMouseEnabled());
             EXPECT_EQ(menu->getFontColor(), (CColor{0, 125, 0, 255}));
         }},
        {2089, 0.0f,
         [&]
         {
             EXPECT_EQ(lamp->getFrameIndex(), 1);
             EXPECT_TRUE(menu->getMouseEnabled());
             EXPECT_EQ(menu->getFontColor(), kGreenCColor);
         }},
        {2089, 0.5f, [&] { EXPECT_TRUE(menu->getMouseEnabled()) << "0.5 is multi mode"; }},
        {2096, 2.7f, [&] { EXPECT_EQ(menu->getCurrentIndex(), 2); }},
        {2096, 7.0f, [&] { EXPECT_EQ(menu->getCurrentIndex(), 3); }},
        {2096, -2.0f, [&] { EXPECT_EQ(menu->getCurrentIndex(), 0); }},
        {2043, 0.9f, [&] { EXPECT_EQ(delay->getValue(), 1.0f); }},
        {2043, 0.2f, [&] { EXPECT_EQ(delay->getValue(), 0.0f); }},
        {2041, 0.6f, [&] { EXPECT_EQ(chorus->getValue(), 1.0f); }},
    };
    for (const Push& p : pushes)
    {
        SCOPED_TRACE(std::to_string(p.id) + " " + std::to_string(p.value));
        // What the controls show before the push. The same values must still be there after it,
        // since pushes may arrive on the audio thread and the controls belong to the editor's
        // thread.
        const float lampBefore = lamp->getValue(), delayBefore = delay->getValue(),
                    chorusBefore = chorus->getValue();
        const long menuBefore = menu->getCurrentIndex();
        b.gui.setParameter(p.id, p.value);
        EXPECT_EQ(lamp->getValue(), lampBefore);
        EXPECT_EQ(menu->getCurrentIndex(), menuBefore);
        EXPECT_EQ(delay->getValue(), delayBefore);
        EXPECT_EQ(chorus->getValue(), chorusBefore);
        b.bar->idle();
        p.check();
    }
}

TEST_F(QuorBarTest, TheBarStartsFromTheInstrumentsValues)
{
    library();
    quorxtest::TestQuorx q;
    // Set before the bar is made, so these values can reach it only through its constructor. No
    // idle runs before the first checks.
    q.setParameter(2043, 1.0f);
    q.setParameter(2041, 0.0f);
    q.setParameter(2096, 2.0f);
    q.setParameter(2089, 3.0f);
    Bar b(q);
    EXPECT_EQ(b.control(2043)->getValue(), 1.0f);
    EXPECT_EQ(b.control(2041)->getValue(), 0.0f);
    EXPECT_EQ(dynamic_cast<COptionMenu*>(b.control(2096))->getCurrentIndex(), 2);
    EXPECT_FALSE(b.control(2096)->getMouseEnabled()) << "single mode";
    // The buttons and the multiplier menu write through the bridge.
    b.click(CPoint(730, 10));
    EXPECT_EQ(q.getParameter(2043), 0.0f);
    b.click(CPoint(770, 10));
    EXPECT_EQ(q.getParameter(2041), 1.0f);
    // The menu is disabled in single mode, so multi mode is set first. The test then pushes the
    // value to the bar itself, as the bar learns of changes through the interface and its idle.
    q.setParameter(2089, 0.0f);
    b.gui.setParameter(2089, 0.0f);
    b.bar->idle();
    dynamic_cast<COptionMenu*>(b.control(2096))->choose(1);
    EXPECT_FLOAT_EQ(q.getParameter(2096), 1.0f);
    dynamic_cast<COptionMenu*>(b.control(2096))->choose(-1);
    EXPECT_FLOAT_EQ(q.getParameter(2096), 1.0f) << "a dismissed menu writes nothing";
}

// --- Buttons that act on release over them ----------------------------------------------------------

TEST_F(QuorBarTest, SaveStepAndImportActOnlyWhenReleasedOverTheButtonPagesAtEveryRelease)
{
    // One button, where to press it, and a function that turns what the button changes into text.
    // Comparing that text before and after shows whether the button acted, whatever it acts on.
    struct ReleaseCase
    {
        const char* name;
        CPoint press;
        std::function<std::string(QuorBarTest&, Quorx&, Bar&)> state;
    };
    ChooserAnswer chooser;
    ChooserScope scope(chooser);
    // The index of the current preset, which goes from 0 to 1 when the next button steps from Deep
    // to Round.
    const auto selection = [](QuorBarTest&, Quorx& q, Bar&)
    { return std::to_string(q.GetIndiceInstrument()); };
    const ReleaseCase cases[] = {
        {"save", CPoint(20, 10),
         [](QuorBarTest& t, Quorx&, Bar&) { return t.read(t.dir(1, 0, 0) + "/Parametres"); }},
        {"next", CPoint(480, 15), selection},
        {"import", CPoint(520, 10),
         [](QuorBarTest&, Quorx& q, Bar&) { return std::to_string(q.GetNbrFichiers()); }},
        {"full page", CPoint(930, 10),
         [](QuorBarTest&, Quorx&, Bar& b) { return std::to_string(b.pages.pages.size()); }},
        {"keyboard page", CPoint(970, 10),
         [](QuorBarTest&, Quorx&, Bar& b) { return std::to_string(b.pages.pages.size()); }},
    };
    for (const ReleaseCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(product / "save");
        library();
        quorxtest::TestQuorx q;
        ASSERT_EQ(q.SetIndicePreset(1, 0, 0), 0);
        Bar b(q);
        // A bank file to import: the Beta bank exported.
        chooser.answer = juce::File(root.string()).getChildFile("beta.qvz2");
        if (!chooser.answer.existsAsFile())
        {
            // The export takes the current bank, so Beta is selected for it and Alpha afterwards.
            // A separate interface does the work, which keeps the bar's own out of the
            // preparation.
            QuorInterface exporter(&q);
            q.SetIndicePreset(2, 0, 0);
            exporter.exportBank();
            q.SetIndicePreset(1, 0, 0);
        }
        q.setParameter(kVolume, 0.875f);
        const std::string before = c.state(*this, q, b);
        const bool page = std::string(c.name).find("page") != std::string::npos;
        // The bar ends at 21, so a release at height 40 is over no button.
        b.click(c.press, CPoint(c.press.x, 40)); // released below the bar
        b.bar->idle();
        if (page)
        {
            EXPECT_NE(c.state(*this, q, b), before) << "a page button acts at every release";
        }
        else
        {
            EXPECT_EQ(c.state(*this, q, b), before) << "released outside: nothing";
        }
        // Read again rather than reusing the first value, because a page button has already acted
        // once and its count has moved on.
        const std::string outside = c.state(*this, q, b);
        b.click(c.press);
        b.bar->idle();
        EXPECT_NE(c.state(*this, q, b), outside) << "released over the button";
    }
    (void)selection;
}

TEST_F(QuorBarTest, PageButtonsSetTheirPages)
{
    library();
    quorxtest::TestQuorx q;
    Bar b(q);
    b.click(CPoint(970, 10));
    b.click(CPoint(930, 10));
    // The keyboard button asks for page 1 and the full one for page 0. They are clicked in that
    // order so that a mix-up of the two would show.
    EXPECT_EQ(b.pages.pages, (std::vector<int>{1, 0}));
}

// --- Program change and other threads ---------------------------------------------------------------

TEST_F(QuorBarTest, AProgramChangeUpdatesMenusAndDisplayAtTheNextIdleNotAtOnce)
{
    library();
    quorxtest::TestQuorx q;
    ASSERT_EQ(q.SetIndicePreset(1, 0, 0), 0);
    Bar b(q);
    const int rebuilds = b.bar->getRebuildCount();
    // Kept to show by its address that the menu has not been replaced while the notice is waiting.
    COptionMenu* menuBefore = b.bar->getPresetMenu();
    // A MIDI program change: the instrument selects, the editor tells the bar from the audio thread.
    std::thread audio(
        [&]
        {
            q.SetIndicePreset(1, 1, 0);
            b.bar->programChanged();
        });
    // Joined before the checks, so they read what the bar holds with the thread finished and no
    // idle run yet.
    audio.join();
    EXPECT_STREQ(b.field(2), "Deep");
    EXPECT_EQ(b.bar->getRebuildCount(), rebuilds);
    EXPECT_EQ(b.bar->getPresetMenu(), menuBefore);
    b.bar->idle();
    EXPECT_STREQ(b.field(1), "Keys");
    EXPECT_STREQ(b.field(2), "Rhodes");
    EXPECT_EQ(b.bar->getRebuildCount(), rebuilds + 1);
    EXPECT_EQ(titles(b.bar->getPresetMenu()), (std::vector<std::string>{"Rhodes", "-", "New preset ..."}));
    EXPECT_EQ(checked(b.bar->getSubBankMenu()), std::vector<long>{1});
    b.bar->idle();
    // The first idle has used up the mark, so a second one has nothing to rebuild. Without that
    // the menus would be built anew at every idle, even under the user's pointer.
    EXPECT_EQ(b.bar->getRebuildCount(), rebuilds + 1) << "once";
}

TEST_F(QuorBarTest, NoticesFromOtherThreadsOnlyMarkUntilTheIdle)
{
    library();
    quorxtest::TestQuorx q;
    ASSERT_EQ(q.SetIndicePreset(1, 0, 0), 0);
    Bar b(q);
    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            // Sends each kind of notice as fast as it can while the test thread runs the idles.
            // The program change comes once in 64 rounds, as it clears the star and calls for a
            // rebuild. The selection stays on Deep throughout.
            for (int n = 0; !stop.load(); ++n)
            {
                b.gui.presetModified();
                b.gui.setParameter(2043, n % 2 ? 1.0f : 0.0f);
                b.gui.setParameter(2096, float(n % 4));
                b.bar->BankListChanged();
                if (n % 64 == 0)
                    b.bar->programChanged();
            }
        });
    for (int i = 0; i < 200; ++i)
        b.bar->idle();
    stop = true;
    audio.join();
    // With the thread gone, one last value and one last edit are sent. Older notices, a program
    // change among them, may still be waiting, and the later ones must win: entry 1 and a starred
    // name after a single idle.
    b.gui.setParameter(2096, 1.0f);
    b.gui.presetModified();
    b.bar->idle();
    EXPECT_EQ(std::string(b.field(2)), "* Deep");
    EXPECT_EQ(dynamic_cast<COptionMenu*>(b.control(2096))->getCurrentIndex(), 1);
    EXPECT_FALSE(b.bar->isRebuildPending());
}

// --- Commands on the folder tree --------------------------------------------------------------------

TEST_F(QuorBarTest, EveryMenuCommandActsOnTheFolderTree)
{
    // A command given through a menu, and what must then hold both in the instrument and in the
    // folders. Each case starts in Bank 1, Bass, Round, with an unsaved volume of 0.875.
    struct CommandCase
    {
        const char* name;
        std::function<void(Bar&)> command;
        std::function<void(QuorBarTest&, Quorx&)> check;
    };
    const CommandCase cases[] = {
        {"select another preset", [](Bar& b) { b.bar->getPresetMenuOf(1, 1)->choose(0); },
         [](QuorBarTest&, Quorx& q)
         {
             EXPECT_EQ(q.GetIndiceBanque(), 1);
             EXPECT_EQ(q.GetIndiceInstrument(), 0);
         }},
        {"new preset",
         [](Bar& b) { b.bar->getPresetMenu()->choose(indexOf(b.bar->getPresetMenu(), "New preset ...")); },
         [](QuorBarTest& t, Quorx& q)
         {
             // Deep and Round plus the new one. The folder count confirms that the preset was also
             // written to disk.
             EXPECT_EQ(q.GetNbrInstrument(1, 0), 3);
             EXPECT_EQ(t.folders(t.dir(1, 0)), 3);
         }},
        {"delete preset", [](Bar& b) { b.bar->getPresetMenu()->choose(5); },
         [](QuorBarTest& t, Quorx& q)
         {
             EXPECT_EQ(q.GetNbrInstrument(1, 0), 1);
             EXPECT_EQ(t.folders(t.dir(1, 0)), 1);
             // Deleting acts on the selected preset, not the first one, so it is Round that must
             // be gone.
             EXPECT_FALSE(q.presetNameExists("Round", 1, 0)) << "the current one";
         }},
        {"new sub-bank", [](Bar& b) { b.bar->getSubBankMenu()->choose(3); },
         [](QuorBarTest& t, Quorx& q)
         {
             EXPECT_EQ(q.GetNbrBanque(1), 3);
             EXPECT_EQ(t.folders(t.dir(1)), 3);
         }},
        {"new sub-bank in another bank", [](Bar& b) { b.bar->getSubBankMenuOf(2)->choose(2); },
         [](QuorBarTest& t, Quorx& q)
         {
             // The target is the bank whose submenu was used, although Alpha is still the current
             // one. Beta's menu has one sub-bank and a separator, so entry 2 creates.
             EXPECT_EQ(q.GetNbrBanque(2), 2);
             EXPECT_EQ(t.folders(t.dir(2)), 2);
         }},
        {"delete sub-bank", [](Bar& b) { b.bar->getSubBankMenu()->choose(5); },
         [](QuorBarTest& t, Quorx& q)
         {
             EXPECT_EQ(q.GetNbrBanque(1), 1);
             EXPECT_EQ(t.folders(t.dir(1)), 1);
             EXPECT_FALSE(q.subbankNameExists("Bass", 1));
         }},
        {"new bank",
         [](Bar& b) { b.bar->getBankMenu()->choose(indexOf(b.bar->getBankMenu(), "New bank ...")); },
         [](QuorBarTest& t, Quorx& q)
         {
             // Five in the instrument against four folders, the difference being the All bank.
             EXPECT_EQ(q.GetNbrFichiers(), 5);
             EXPECT_EQ(t.folders("save"), 4);
         }},
        {"delete bank", [](Bar& b) { b.bar->getBankMenu()->choose(9); },
         [](QuorBarTest& t, Quorx& q)
         {
             EXPECT_EQ(q.GetNbrFichiers(), 3);
             EXPECT_EQ(t.folders("save"), 2);
             EXPECT_FALSE(q.bankNameExists("Alpha"));
         }},
        {"save as a new bank", [](Bar& b) { b.bar->getSaveAsMenu()->choose(3); },
         [](QuorBarTest& t, Quorx& q)
         {
             EXPECT_EQ(q.GetNbrFichiers(), 5);
             EXPECT_EQ(t.folders("save"), 4);
         }},
        {"save as a new sub-bank of Beta",
         [](Bar& b) { b.bar->getSaveAsMenu()->choose(b.bar->getSubBankSaveMenuOf(1), 2); },
         [](QuorBarTest& t, Quorx& q)
         {
             // The save menus count writable banks, so their bank 1 is Beta, bank 2 of the
             // instrument. The entry is chosen through the save-as menu at the root, and the
             // selection moves to the bank saved into.
             EXPECT_EQ(q.GetNbrBanque(2), 2);
             EXPECT_EQ(t.folders(t.dir(2)), 2);
             EXPECT_EQ(q.GetIndiceFichier(), 2);
         }},
        {"save over Warm",
         [](Bar& b) { b.bar->getSaveAsMenu()->choose(b.bar->getPresetSaveMenuOf(1, 0), 0); },
         [](QuorBarTest& t, Quorx& q)
         {
             // Overwriting keeps the number of presets. The edited volume in the file shows that
             // the sound in memory was written there, in place of Warm's 0.4.
             EXPECT_EQ(q.GetNbrInstrument(2, 0), 1);
             EXPECT_NE(t.read(t.dir(2, 0, 0) + "/Parametres").find("VOLUME 8.750000e-01"), std::string::npos)
                 << t.read(t.dir(2, 0, 0) + "/Parametres");
         }},
        {"save as a new preset of Strings",
         [](Bar& b) { b.bar->getSaveAsMenu()->choose(b.bar->getPresetSaveMenuOf(1, 0), 2); },
         [](QuorBarTest& t, Quorx& q)
         {
             EXPECT_EQ(q.GetNbrInstrument(2, 0), 2);
             EXPECT_EQ(t.folders(t.dir(2, 0)), 2);
         }},
        {"save into the empty entry",
         [](Bar& b) { b.bar->getSaveAsMenu()->choose(b.bar->getPresetSaveMenuOf(1, 0), 1); },
         [](QuorBarTest&, Quorx& q) { EXPECT_EQ(q.GetNbrInstrument(2, 0), 2); }},
    };
    // Everything is rebuilt for each command, since most of them change the tree and the entry
    // numbers in the table hold for the original one alone.
    for (const CommandCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(product / "save");
        library();
        quorxtest::TestQuorx q;
        ASSERT_EQ(q.SetIndicePreset(1, 0, 1), 0);
        Bar b(q);
        q.setParameter(kVolume, 0.875f);
        c.command(b);
        // A command arrives from inside one of the menus that have to be rebuilt, so the bar just
        // marks the rebuild and carries it out at the idle.
        EXPECT_TRUE(b.bar->isRebuildPending());
        b.bar->idle();
        c.check(*this, q);
        // The display and the menus follow the tree.
        char names[3][24] = {};
        q.GetNouveauxNoms(names[0], names[1], names[2]);
        EXPECT_STREQ(b.field(2), names[2]);
        EXPECT_EQ(b.bar->getBankCount(), q.GetNbrFichiers());
        // The menu also holds separators and commands, so it may have more entries than there are
        // presets but not fewer.
        EXPECT_EQ(b.bar->getPresetMenu()->getNbEntries() >=
                      q.GetNbrInstrument(q.GetIndiceFichier(), q.GetIndiceBanque()),
                  true);
    }
}

TEST_F(QuorBarTest, EntriesThatAreNoCommandChangeNothing)
{
    library();
    quorxtest::TestQuorx q;
    ASSERT_EQ(q.SetIndicePreset(1, 0, 1), 0);
    Bar b(q);
    // Packs three folder counts into one number: 3 banks, 2 sub-banks in Alpha and 2 presets in
    // Bass give 322. A folder added or removed at any of these levels changes it.
    const auto count = [&]
    { return folders("save") * 100 + folders(folder(1)) * 10 + folders(folder(1, 0)); };
    const int before = count();
    struct Pick
    {
        const char* name;
        std::function<void(Bar&)> pick;
    };
    // One bar serves for all the picks, because none of them may change anything. Note the empty
    // entry: in a sub-bank save menu it does nothing, while in a preset save menu it saves a new
    // preset, as the command test shows.
    const Pick picks[] = {
        {"the current preset", [](Bar& bar) { bar.bar->getPresetMenu()->choose(1); }},
        {"a separator", [](Bar& bar) { bar.bar->getPresetMenu()->choose(2); }},
        {"a bank entry", [](Bar& bar) { bar.bar->getBankMenu()->choose(2); }},
        {"the save-as menu's separator", [](Bar& bar) { bar.bar->getSaveAsMenu()->choose(2); }},
        {"the empty entry of a sub-bank save menu",
         [](Bar& bar) { bar.bar->getSaveAsMenu()->choose(bar.bar->getSubBankSaveMenuOf(0), 2); }},
        {"dismissed", [](Bar& bar) { bar.bar->getBankMenu()->choose(-1); }},
    };
    for (const Pick& p : picks)
    {
        SCOPED_TRACE(p.name);
        p.pick(b);
        EXPECT_FALSE(b.bar->isRebuildPending());
        EXPECT_EQ(count(), before);
        EXPECT_EQ(q.GetIndiceInstrument(), 1);
    }
}

TEST_F(QuorBarTest, NewBankIsFoundWithoutTheReadOnlySeparator)
{
    // No read-only bank: "New bank ..." sits one entry earlier than with both separators.
    preset(0, "Alpha", 0, "Bass", 0, "Deep");
    preset(1, "Beta", 0, "Keys", 0, "Rhodes");
    quorxtest::TestQuorx q;
    Bar b(q);
    COptionMenu* banks = b.bar->getBankMenu();
    const long newBank = indexOf(banks, "New bank ...");
    // Two banks and the All bank make three, and two separators come before the entry, so it is
    // number 5.
    ASSERT_EQ(newBank, b.bar->getBankCount() + 2);
    banks->choose(newBank);
    b.bar->idle();
    EXPECT_EQ(q.GetNbrFichiers(), 4);
    EXPECT_EQ(folders("save"), 3);
    // And the delete entry, also one earlier.
    banks = b.bar->getBankMenu();
    char current[24] = {};
    // The name of the current bank is asked for, as creating a bank may have moved the selection.
    // With four banks the delete entry is number 8, after New bank and one more separator.
    q.GetNomFichier(current, q.GetIndiceFichier());
    const long deleteEntry = indexOf(banks, "Delete bank \"" + std::string(current) + "\"");
    ASSERT_EQ(deleteEntry, b.bar->getBankCount() + 4);
    banks->choose(deleteEntry);
    b.bar->idle();
    EXPECT_FALSE(q.bankNameExists(current));
    EXPECT_EQ(folders("save"), 2);
}

TEST_F(QuorBarTest, ExportEntriesWriteTheChosenFile)
{
    library();
    quorxtest::TestQuorx q;
    ASSERT_EQ(q.SetIndicePreset(1, 0, 0), 0);
    Bar b(q);
    ChooserAnswer chooser;
    ChooserScope scope(chooser);
    auto* menu = dynamic_cast<COptionMenu*>(b.control(5013));
    for (long entry = 0; entry < 3; ++entry)
    {
        SCOPED_TRACE(entry);
        // Set before the choice, since the hook returns it while the export runs. A name per entry
        // keeps the three files for the size comparison.
        chooser.answer = juce::File(root.string()).getChildFile("out" + juce::String(entry) + ".qvz2");
        menu->choose(entry);
        EXPECT_TRUE(chooser.answer.existsAsFile());
    }
    // Bank, sub-bank and preset: each smaller than the last.
    const auto size = [&](int e)
    { return juce::File(root.string()).getChildFile("out" + juce::String(e) + ".qvz2").getSize(); };
    // From Alpha the entries write three presets, then the two of Bass, then Deep alone, so the
    // sizes must fall from file to file.
    EXPECT_GT(size(0), size(1));
    EXPECT_GT(size(1), size(2));
}

// --- The sound-map button ---------------------------------------------------------------------------

TEST_F(QuorBarTest, TheSoundMapButtonTogglesTheWindowAtTheIdleAfterThePush)
{
    library();
    quorxtest::TestQuorx q;
    ASSERT_EQ(q.SetIndicePreset(1, 0, 1), 0);
    // Makes the instrument note which parameters are written to it, so the click can be shown to
    // reach it exactly once.
    q.recordSets = true;
    SoundMapRecord map;
    {
        Bar b(q);
        b.bar->setSoundMap(&map);
        EXPECT_EQ(map.button, b.control(2144));
        // Bank, sub-bank and preset, each counted from 1, in steps of a million, a thousand and
        // one: bank 1, sub-bank 0, preset 1 gives 2001002. The window gets it as soon as it is
        // attached.
        EXPECT_EQ(map.presetId, 2001002);
        b.click(CPoint(830, 10));
        EXPECT_EQ(std::count(q.sets.begin(), q.sets.end(), 2144), 1)
            << "the button writes through the bridge";
        b.gui.setParameter(2144, 1.0f); // pushed back by the instrument, possibly on another thread
        // Neither the click nor the push opens the window; both have happened by now and the
        // toggle still waits for the idle.
        EXPECT_EQ(map.toggles, 0);
        b.bar->idle();
        EXPECT_EQ(map.toggles, 1);
        EXPECT_TRUE(map.shown);
        EXPECT_GE(map.idles, 1);
        // Two pushes between idles cancel out.
        b.gui.setParameter(2144, 0.0f);
        b.gui.setParameter(2144, 1.0f);
        b.bar->idle();
        EXPECT_EQ(map.toggles, 1);

        // A selection reaches the window with the bar's display.
        b.bar->getPresetMenuOf(1, 1)->choose(0);
        // Sent during the choice itself, with no idle in between. Rhodes is bank 1, sub-bank 1,
        // preset 0, hence 2002001.
        EXPECT_EQ(map.presetId, 2002001);

        // The window hidden by its close button: kept, except under our standalone host, where it
        // goes at the next idle.
        b.bar->soundMapWindowHidden();
        // Without the setting below, an idle after the window is hidden leaves it in place.
        b.bar->idle();
        EXPECT_EQ(map.deletions, 0);
        b.bar->setDeleteHiddenSoundMap(true);
        b.bar->soundMapWindowHidden();
        EXPECT_EQ(map.deletions, 0) << "not inside the window's callback";
        b.bar->idle();
        EXPECT_EQ(map.deletions, 1);
    }
    // The second deletion comes from the bar's destructor, which also takes its button back. The
    // record is declared outside the block so that it can still be read here.
    EXPECT_EQ(map.deletions, 2) << "the bar takes the window with it";
    EXPECT_EQ(map.button, nullptr);

    // The real window on the instrument's sound-map side: the button is handed over, and nothing
    // opens before a push of 2144.
    Bar b(q);
    // Here the bar makes its own window object from the instrument, where the first half of the
    // test handed it a record.
    b.bar->setSoundMapSupport(&q);
    auto* window = dynamic_cast<SMToolbarSupport*>(b.bar->getSoundMap());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getSoundMapButton(), b.control(2144));
    b.bar->idle();
    EXPECT_EQ(window->getPresetBrowserWindow(), nullptr);
    // The new bar starts from the instrument's current selection, which is still the one made
    // through the first bar. The window keeps the number until it opens.
    EXPECT_EQ(window->getPendingPresetId(), 2002001) << "the preset chosen above";
}

// --- Learn controls and the picture -----------------------------------------------------------------

TEST_F(QuorBarTest, TheLearnButtonReachesTheLearnMenuSupport)
{
    library();
    quorxtest::TestQuorx q;
    Bar b(q);
    ControlMapClient* client = b.instrument.getControlMapClient();
    ASSERT_NE(client, nullptr);
    client->create("Bar");
    // Read with load() because the flag is atomic. The clicks below switch it directly, with no
    // idle needed.
    EXPECT_FALSE(client->learnMode.load());
    b.click(CPoint(880, 10));
    EXPECT_TRUE(client->learnMode.load());
    b.click(CPoint(880, 10));
    EXPECT_FALSE(client->learnMode.load());
}

TEST_F(QuorBarTest, TheBarDrawsItsPictures)
{
    library();
    quorxtest::TestQuorx q;
    ASSERT_EQ(q.SetIndicePreset(1, 0, 1), 0);
    Bar b(q);
    // Turns the delay button on, so that one of the buttons compared below shows its second
    // picture.
    b.gui.setParameter(2043, 1.0f);
    b.bar->idle();
    COffscreenContext context(b.frame, QuorBar::kWidth, QuorBar::kHeight);
    b.frame->draw(&context);
    juce::Image& image = context.getImage();
    ASSERT_EQ(image.getWidth(), 1008);
    ASSERT_EQ(image.getHeight(), 21);
    // Every button's picture shows where its control is: its pixels are those of its bitmap's frame.
    struct Spot
    {
        long tag;
        int frame;
    };
    // The frame is the picture expected for the button's state: 1 for the delay just switched on,
    // 0 for those that are off or not pressed.
    const Spot spots[] = {{5000, 0}, {5012, 0}, {2043, 1}, {2041, 0}, {2144, 0}, {5004, 0}};
    for (const Spot& s : spots)
    {
        SCOPED_TRACE(s.tag);
        CControl* c = b.control(s.tag);
        const CRect r = c->getViewSize();
        const juce::Image& picture = c->getBackground()->getImage();
        const int x = int(r.width() / 2), y = int(r.height() / 2);
        // The parts of the control inside the bar (21 high).
        const int py = int(std::min<CCoord>(r.top + y, QuorBar::kHeight - 1) - r.top);
        // The frames are stacked downwards, so the picture's row moves by one control height per
        // frame: for the delay button it is 11 + 22 = 33.
        EXPECT_EQ(image.getPixelAt(int(r.left) + x, int(r.top) + py).getARGB(),
                  picture.getPixelAt(x, py + s.frame * int(r.height())).getARGB());
    }
    // The bank menu's tab is keyed: the bar's background shows around its arrow, never the key.
    const CRect tab = b.control(2093)->getViewSize();
    // The alpha byte is masked off, since the key colour must not show whatever its opacity. The
    // loop stops at the first pixel that has it.
    for (CCoord y = tab.top; y < tab.bottom; ++y)
        for (CCoord x = tab.left; x < tab.right; ++x)
            ASSERT_NE(image.getPixelAt(int(x), int(y)).getARGB() & 0xffffffu, 0xff00ffu) << x << "," << y;
    const juce::File out = juce::File(QUORX_TOOLBAR_PICTURE_DIR).getChildFile("toolbar.png");
    out.getParentDirectory().createDirectory();
    // A JUCE file stream writes at the end of an existing file, so an old picture has to be
    // deleted first or the new one would be appended to it.
    out.deleteFile();
    juce::FileOutputStream stream(out);
    juce::PNGImageFormat png;
    ASSERT_TRUE(stream.openedOk());
    EXPECT_TRUE(png.writeImageToStream(image, stream));
}
} // namespace
