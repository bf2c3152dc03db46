// QuorBar: the toolbar across the top of the editor window: the bank, sub-bank and preset with
// their names and menus, save and save-as, stepping, import and export, the page buttons, delay
// and chorus, the polyphony multiplier with its lamp, the MIDI lamp, the sound-map button and the
// MIDI learn controls. Every command goes through the instrument bridge.
#pragma once

#include "AParameterReceptor.h"
#include "LearnMenuSupport.h"
#include "PresetTreeListener.h"
#include "QuorGuiInterface.h"
#include "coptionmenu.h"
#include "cview.h"
#include "vstcontrols.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CBitmap;
class CFrame;
class CTooltipSupport;
class ISoundMapSupport;
class QuorInterface;

// What the sound-map button drives: the sound-map window seen from the toolbar. GUI thread only;
// the bar calls it from its idle and its own destructor, never from a receptor.
class QuorBarSoundMap
{
  public:
    virtual ~QuorBarSoundMap() = default;
    // The on/off button (tag 2144) that shows whether the window is up; null when the bar goes.
    virtual void setButton(CControl* button) = 0;
    // Opens the window on first use, then shows or hides it.
    virtual void toggle() = 0;
    // The preset the bar now shows, (bank + 1) * 1000000 + (sub-bank + 1) * 1000 + preset + 1.
    virtual void presetChanged(int presetId) = 0;
    virtual void idle() = 0;
    // Takes the window away (the bar's components go).
    virtual void deleteComponents() = 0;
};

// The name fields; they behave as the kit's text edit.
class ToolbarTextEdit : public CTextEdit
{
  public:
    using CTextEdit::CTextEdit;
};

// GUI thread, except presetModified, presetClean, programChanged, the preset tree's notices and the
// receptor setParameter, which may come from any thread (the audio thread included): they only
// store flags and values, applied at the next idle.
class QuorBar : public CViewContainer,
                public CControlListener,
                public AParameterReceptor,
                public PresetTreeListener,
                public QuorPresetModifListener,
                public LearnMenuSupportListener
{
  public:
    static constexpr int kWidth = 1008;
    static constexpr int kHeight = 21;
    static constexpr int kBackgroundId = 1003;
    static constexpr int kNameSize = 32;
    static constexpr int kMaxNameLength = 23;
    static constexpr int64_t kLedHoldMs = 500;
    static constexpr long kTooltipDelayMs = 500;

    enum Tag : long
    {
        kSave = 5000,
        kBankName = 5001,
        kSubBankName = 5002,
        kPresetName = 5003,
        kFullPage = 5004,
        kKeyboardPage = 5005,
        kPrevious = 5006,
        kNext = 5007,
        kSaveAs = 5008,
        kSubBankSave = 5009,
        kPresetSave = 5010,
        kMidiLamp = 5011,
        kImport = 5012,
        kExport = 5013,
        kChorus = 2041,
        kDelay = 2043,
        kMultiplierLamp = 2089,
        kBankMenu = 2093,
        kSubBankMenu = 2094,
        kPresetMenu = 2095,
        kMultiplier = 2096,
        kSoundMap = 2144
    };

    static constexpr const char* kNewBankEntry = "New bank ...";
    static constexpr const char* kNewSubBankEntry = "New subbank ...";
    static constexpr const char* kNewPresetEntry = "New preset ...";

    QuorBar(const CRect& size, CFrame* frame, CBitmap* background, QuorInterface* instrument,
            QuorGuiInterface* gui);
    ~QuorBar() override;

    // Every editor idle: lamps, pending values and texts, menu rebuilds, the sound-map window.
    virtual void idle();
    void presetModified() override;
    void presetClean() override;
    void programChanged();

    void valueChanged(CControl* control) override;
    void setParameter(int id, float value) override;
    void setHighlight(float) override {}
    void BankListChanged() override;
    void SubBankListChanged() override;
    void PresetListChanged() override;
    void closeLearnWindow() override;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;

    // The sound-map window behind the button, on the instrument's sound-map side; the bar owns it.
    void setSoundMapSupport(ISoundMapSupport* support);
    // Another window behind the button (not owned; null: the button only writes 2144).
    void setSoundMap(QuorBarSoundMap* soundMap);
    QuorBarSoundMap* getSoundMap() const { return soundMap; }
    // The hidden window is deleted (at the next idle) rather than kept: our own standalone host.
    void setDeleteHiddenSoundMap(bool on) { deleteHiddenSoundMap = on; }
    // The window became hidden (the close button): under our standalone host it goes at the next
    // idle, never inside the window's own callback.
    void soundMapWindowHidden();

    // 1 to 23 characters, each a letter, a digit or one of _ ( ) + - . &
    static bool checkName(const char* name);

    // --- What the bar shows (tests, the shell) ---
    COptionMenu* getSaveAsMenu() const { return saveAsMenu; }
    COptionMenu* getBankMenu() const { return bankMenu; }
    // The menus of the current bank and sub-bank shown by the bar (null when there is none).
    COptionMenu* getSubBankMenu() const { return shownSubBankMenu; }
    COptionMenu* getPresetMenu() const { return shownPresetMenu; }
    // The sub-bank menu of bank b and the preset menu of (b, s) as built (null outside them).
    COptionMenu* getSubBankMenuOf(int bank) const;
    COptionMenu* getPresetMenuOf(int bank, int subBank) const;
    COptionMenu* getSubBankSaveMenuOf(int saveBank) const;
    COptionMenu* getPresetSaveMenuOf(int saveBank, int subBank) const;
    CControl* getControl(long tag) const;
    ToolbarTextEdit* getNameField(int level) const { return nameFields[level]; }
    LearnMenuSupport& getLearnMenu() { return learn; }
    CTooltipSupport* getTooltipSupport() const { return tooltips; }
    long getBankCount() const { return bankCount; }
    long getFirstWritableBank() const { return firstWritableBank; }
    long getSaveBankCount() const { return saveBankCount; }
    bool isModified() const { return modified.load(std::memory_order_relaxed); }
    bool isRebuildPending() const { return rebuildPending.load(std::memory_order_relaxed); }
    int getRebuildCount() const { return rebuilds; }

  private:
    // A menu of the trees with where it belongs and the indices of its command entries, as built.
    struct MenuInfo
    {
        COptionMenu* menu = nullptr; // one reference held by the list
        int bank = -1;
        int subBank = -1;
        long count = 0;        // sub-banks or presets listed
        long newIndex = -1;    // "New ..." entry
        long deleteIndex = -1; // "Delete ..." entry, -1 when not offered
    };
    static void addNewAndDelete(MenuInfo& info, const char* newEntry, const char* what, const char* currentName);
    long addPresetNames(COptionMenu* menu, int bank, int subBank);

    void createComponents();
    void deleteComponents();
    void buildMenuBanks();
    void deleteMenuBanks();
    void updatePresetDisplay();
    void applyValue(int id, float value);
    void addControl(CControl* control, const char* tooltip);
    COptionMenu* newMenu(long tag, const CRect& rect, CBitmap* background, CBitmap* clicked, long style);
    COptionMenu* buildPresetMenu(int bank, int subBank, bool current, bool writable);
    COptionMenu* buildSubBankMenu(int bank, bool current, bool writable);
    COptionMenu* buildPresetSaveMenu(int bank, int subBank);
    COptionMenu* buildSubBankSaveMenu(int bank);
    const MenuInfo* lookFor(const std::vector<MenuInfo>& list, const CControl* menu) const;
    void rename(int level, ToolbarTextEdit* field);
    void markRebuild() { rebuildPending.store(true, std::memory_order_relaxed); }
    ControlMapClient* client() const;

    QuorInterface* instrument;
    QuorGuiInterface* gui;
    LearnMenuSupport learn;
    QuorBarSoundMap* soundMap = nullptr;
    std::unique_ptr<QuorBarSoundMap> ownedSoundMap;
    bool deleteHiddenSoundMap = false;
    bool soundMapHidden = false;

    CTooltipSupport* tooltips = nullptr;
    CKickButton* saveButton = nullptr;
    ToolbarTextEdit* nameFields[3] = {};
    CKickButton* previousButton = nullptr;
    CKickButton* nextButton = nullptr;
    CMovieBitmap* midiLamp = nullptr;
    CMovieBitmap* multiplierLamp = nullptr;
    COptionMenu* multiplierMenu = nullptr;
    CKickButton* fullPageButton = nullptr;
    CKickButton* keyboardPageButton = nullptr;
    COnOffButton* delayButton = nullptr;
    COnOffButton* chorusButton = nullptr;
    COnOffButton* soundMapButton = nullptr;
    CKickButton* importButton = nullptr;
    COptionMenu* exportMenu = nullptr;

    // The trees: the bar holds one reference of each menu it built.
    COptionMenu* saveAsMenu = nullptr;
    COptionMenu* bankMenu = nullptr;
    COptionMenu* shownSubBankMenu = nullptr;
    COptionMenu* shownPresetMenu = nullptr;
    std::vector<MenuInfo> subBankMenus;     // per bank
    std::vector<MenuInfo> presetMenus;      // per bank and sub-bank
    std::vector<MenuInfo> subBankSaveMenus; // per save bank; null menu for a read-only one
    std::vector<MenuInfo> presetSaveMenus;  // per save bank and sub-bank
    long bankCount = 0;
    long firstWritableBank = 0;
    long saveBankCount = 0;
    long bankNewIndex = -1;
    long bankDeleteIndex = -1;
    long saveAsNewIndex = -1;

    char bankName[kNameSize] = {};
    char subBankName[kNameSize] = {};
    char presetName[kNameSize] = {};

    std::atomic<bool> modified{false};
    std::atomic<bool> displayPending{false};
    std::atomic<bool> rebuildPending{false};
    std::atomic<bool> listsChanged{false};
    // Receptor values waiting for the idle: chorus, delay, multiplier lamp, multiplier.
    static constexpr int kNbPushed = 4;
    std::atomic<float> pushedValue[kNbPushed];
    std::atomic<bool> pushed[kNbPushed];
    std::atomic<int> soundMapToggles{0};
    bool ledLit = false;
    int64_t ledOffTime = 0;
    int rebuilds = 0;
};
