// QuorBar: building the toolbar, its preset menus, the command dispatch and the idle work.
#include "QuorBar.h"

#include "BitmapManager.h"
#include "ControlHelpers.h"
#include "QuorBarSoundMapWindow.h"
#include "QuorInterface.h"
#include "cframe.h"
#include "ctooltipsupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{
// Builds the toolbar's controls and the trees of bank, sub-bank and preset menus from the
// instrument, and turns control changes into instrument or GUI calls. Pushes from other threads
// leave atomic flags and values, which idle takes on the GUI thread to rebuild menus or refresh
// controls. valueChanged dispatches on the control's tag and calls markRebuild instead of building
// menus itself, as a rebuild frees the menus, possibly the one now reporting. Controls and shown
// menus hold a reference for the container and one for the bar, and teardown must give back both.
constexpr CColor kNameColour{0, 255, 0, 255};
constexpr CColor kGreyedGreen{0, 125, 0, 255};
constexpr long kMenuStyle = kNoTextStyle | kMultipleCheckStyle; // 3073
constexpr long kNoTextMenuStyle = kNoTextStyle;                 // 2048

// The receptor ids the idle applies, in the order of the pushed slots.
constexpr int kPushedIds[] = {QuorBar::kChorus, QuorBar::kDelay, QuorBar::kMultiplierLamp,
                              QuorBar::kMultiplier};

// Gives the index shared by kPushedIds, pushedValue and pushed, or -1 for an id without a slot,
// such as kSoundMap. The 4 is the length of kPushedIds; a new id needs it, the table and kNbPushed
// changed together.
int pushedSlot(int id)
{
    for (int i = 0; i < 4; ++i)
        if (kPushedIds[i] == id)
            return i;
    return -1;
}

// Indexed by level: 0 bank, 1 sub-bank, 2 preset. Each sits just left of its name field, for
// example 99 to 106 before the field that starts at 107.
const CRect kMenuRect[3] = {CRect(99, 3, 106, 20), CRect(229, 3, 236, 20), CRect(359, 3, 366, 20)};
const CRect kSaveAsRect(45, 1, 76, 23);

// A name as it is: the kit reads "-" and "-G..." texts as separators and greyed entries.
CMenuItem* addName(COptionMenu* menu, const char* name)
{
    // The cast picks the overload that takes a submenu, here none.
    return menu->addEntry(static_cast<COptionMenu*>(nullptr), name);
}

void setTooltipText(CView* view, const char* text)
{
    // The + 1 stores the terminating zero as well, so the attribute reads back as a complete C
    // string.
    view->setAttribute(kCViewTooltipAttribute, static_cast<long>(std::strlen(text) + 1), text);
}

int encodePresetId(long bank, long subBank, long preset)
{
    // Each index is shifted by one, so an index of -1 becomes 0. Bank 2, sub-bank 0, preset 4
    // gives 3000000 + 1000 + 5 = 3001005. The parts stay distinct while sub-bank and preset are at
    // most 998.
    return static_cast<int>((bank + 1) * 1000000 + (subBank + 1) * 1000 + (preset + 1));
}
} // namespace

QuorBar::QuorBar(const CRect& size, CFrame* frame, CBitmap* background, QuorInterface* instrument,
                 QuorGuiInterface* gui)
    : CViewContainer(size, frame, background), instrument(instrument), gui(gui), learn(this)
{
    // The slots are cleared before createComponents registers this bar as a listener; clearing
    // them later could wipe out a value already pushed.
    for (int i = 0; i < kNbPushed; ++i)
    {
        pushedValue[i].store(0.0f, std::memory_order_relaxed);
        pushed[i].store(false, std::memory_order_relaxed);
    }
    createComponents();
    if (instrument != nullptr)
        instrument->AddPresetTreeListener(this);
    if (gui != nullptr)
        gui->setPresetModifListener(this);
}

QuorBar::~QuorBar()
{
    // Listeners are removed before the components they would act on are freed.
    if (instrument != nullptr)
        instrument->RemovePresetTreeListener(this);
    if (gui != nullptr)
    {
        // These must match the ids registered in createComponents, or the GUI keeps a pointer to a
        // destroyed bar.
        for (int id : {kMultiplier, kMultiplierLamp, kDelay, kChorus, kSoundMap})
            gui->removeParameterListener(id, this);
    }
    deleteComponents();
    // Clearing waits for a push still running in us; only when we are the listener.
    if (gui != nullptr)
        gui->setPresetModifListener(nullptr);
}

ControlMapClient* QuorBar::client() const
{
    return instrument != nullptr ? instrument->getControlMapClient() : nullptr;
}

// Leaves the control with two references: the container's, dropped by removeView, and the bar's,
// dropped by forget in deleteComponents. A control added here must therefore also be listed there.
void QuorBar::addControl(CControl* control, const char* tooltip)
{
    setTooltipText(control, tooltip);
    addView(control);
    control->remember(); // ours besides the container's
}

// The menu is not added to the bar here. Its first reference belongs to the caller, which keeps it
// in a MenuInfo list or a member until deleteMenuBanks.
COptionMenu* QuorBar::newMenu(long tag, const CRect& rect, CBitmap* background, CBitmap* clicked, long style)
{
    return new COptionMenu(rect, this, tag, background, clicked, style);
}

void QuorBar::createComponents()
{
    CFrame* frame = getFrame();
    tooltips = new CTooltipSupport(frame, nullptr, kTooltipDelayMs);

    // The 22 is the height of one picture in the strip and equals the rectangle's height, 23 - 1.
    // The other kick buttons follow the same rule, such as 9 for the rectangle from 3 to 12.
    saveButton = new CKickButton(CRect(7, 1, 38, 23), this, kSave, 22, BitmapManager::getBitmap(129));
    addControl(saveButton, "Save");

    static const char* const kFirstTexts[3] = {"Bank", "SubBank", "Preset"};
    static const char* const kFieldTips[3] = {"Current Bank", "Current Sub-bank", "Current Preset"};
    static const CRect kFieldRects[3] = {CRect(107, 3, 206, 20), CRect(237, 3, 336, 20),
                                         CRect(367, 3, 466, 20)};
    for (int level = 0; level < 3; ++level)
    {
        // The tags run on from kBankName by level, and valueChanged subtracts kBankName to get the
        // level back, so the three name tags must stay consecutive.
        auto* field = new ToolbarTextEdit(kFieldRects[level], this, kBankName + level, kFirstTexts[level],
                                          BitmapManager::getBitmap(134));
        field->setFont(kNormalFontSmall);
        field->setFontColor(kNameColour);
        nameFields[level] = field;
        addControl(field, kFieldTips[level]);
    }

    previousButton =
        new CKickButton(CRect(475, 3, 490, 12), this, kPrevious, 9, BitmapManager::getBitmap(147));
    addControl(previousButton, "Preceeding preset");
    nextButton = new CKickButton(CRect(475, 12, 490, 19), this, kNext, 7, BitmapManager::getBitmap(146));
    addControl(nextButton, "Next preset");

    // Two pictures of 10 pixels each, unlit and lit; idle switches between them with the values 0
    // and 1.
    midiLamp =
        new CMovieBitmap(CRect(612, 7, 622, 17), this, kMidiLamp, 2, 10, BitmapManager::getBitmap(148));
    addControl(midiLamp, "MIDI input activity");
    multiplierLamp =
        new CMovieBitmap(CRect(632, 6, 656, 17), this, kMultiplierLamp, 2, 11, BitmapManager::getBitmap(149));
    addControl(multiplierLamp, "Polyphony Multiplier led");

    multiplierMenu = newMenu(kMultiplier, CRect(666, 3, 686, 19), BitmapManager::getBitmap(134),
                             BitmapManager::getBitmap(134), 0);
    // The entry's position is the parameter value: "x1" is 0 and "x4" is 3, the range applyValue
    // clamps to.
    for (const char* entry : {"x1", "x2", "x3", "x4"})
        multiplierMenu->addEntry(entry);
    multiplierMenu->setFont(kNormalFontSmall);
    multiplierMenu->setFontColor(kGreenCColor);
    addControl(multiplierMenu, "Polyphony Multiplier");
    if (instrument != nullptr)
    {
        // Applied after both the lamp and the menu exist, since the lamp's parameter also locks
        // and greys the menu.
        applyValue(kMultiplier, instrument->getParameter(kMultiplier));
        applyValue(kMultiplierLamp, instrument->getParameter(kMultiplierLamp));
    }
    if (gui != nullptr)
    {
        gui->addParameterListener(kMultiplier, this);
        gui->addParameterListener(kMultiplierLamp, this);
    }

    fullPageButton =
        new CKickButton(CRect(919, 1, 956, 23), this, kFullPage, 22, BitmapManager::getBitmap(142));
    addControl(fullPageButton, "Display Entire Synth");
    keyboardPageButton =
        new CKickButton(CRect(963, 1, 1000, 23), this, kKeyboardPage, 22, BitmapManager::getBitmap(143));
    addControl(keyboardPageButton, "Display Keyboard Only");

    delayButton = new COnOffButton(CRect(713, 1, 750, 23), this, kDelay, BitmapManager::getBitmap(144), 0);
    addControl(delayButton, "Delay On/Off");
    chorusButton = new COnOffButton(CRect(757, 1, 794, 23), this, kChorus, BitmapManager::getBitmap(145), 0);
    addControl(chorusButton, "Chorus On/Off");
    soundMapButton =
        new COnOffButton(CRect(813, 1, 850, 23), this, kSoundMap, BitmapManager::getBitmap(150), 0);
    addControl(soundMapButton, "Open/Close Sound-Map window");
    if (instrument != nullptr)
    {
        // The same 0.5 threshold as applyValue, so the first display agrees with later pushes.
        delayButton->setValue(instrument->getParameter(kDelay) > 0.5f ? 1.0f : 0.0f);
        chorusButton->setValue(instrument->getParameter(kChorus) > 0.5f ? 1.0f : 0.0f);
    }
    if (gui != nullptr)
    {
        gui->addParameterListener(kDelay, this);
        gui->addParameterListener(kChorus, this);
        // The sound map button follows a different path from delay and chorus: setParameter counts
        // its pushes, and idle turns an odd count into one toggle.
        gui->addParameterListener(kSoundMap, this);
    }

    learn.create(CRect(902, 0, 914, 24), CRect(868, 0, 902, 24), this, this, client());

    importButton = new CKickButton(CRect(508, 1, 537, 23), this, kImport, 22, BitmapManager::getBitmap(139));
    addControl(importButton, "Import Bank");
    exportMenu = newMenu(kExport, CRect(543, 1, 572, 23), BitmapManager::getBitmap(140),
                         BitmapManager::getBitmap(141), kNoTextMenuStyle);
    // valueChanged relies on this order: 0 exports the bank, 1 the sub-bank and 2 the preset.
    for (const char* entry : {"Bank", "Subbank", "Preset"})
        exportMenu->addEntry(entry);
    addControl(exportMenu, "Export Bank/Sub-bank/Preset");

    // Built last, as the menus join the finished bar and updatePresetDisplay then fills the name
    // fields created above.
    buildMenuBanks();
    updatePresetDisplay();
}

void QuorBar::deleteComponents()
{
    // The sound map was handed soundMapButton, so it must let go of it before the button is freed
    // below.
    if (soundMap != nullptr)
    {
        soundMap->deleteComponents();
        soundMap->setButton(nullptr);
    }
    deleteMenuBanks();
    // The fixed controls, one entry for each addControl call. The bank menus are not here, because
    // deleteMenuBanks has already released them.
    CControl* const owned[] = {nameFields[0],  nameFields[1],      nameFields[2],  saveButton,
                               fullPageButton, keyboardPageButton, importButton,   previousButton,
                               nextButton,     midiLamp,           multiplierLamp, delayButton,
                               chorusButton,   soundMapButton,     exportMenu,     multiplierMenu};
    for (CControl* control : owned)
    {
        if (control == nullptr)
            continue;
        // removeView gives back the container's reference, and only for a control still in the
        // bar; the forget that follows gives back the bar's own.
        if (isChild(control))
            removeView(control, true);
        control->forget();
    }
    // Cleared so that a second call finds nothing to free, and so that updatePresetDisplay,
    // applyValue and idle, which test these pointers, skip them.
    for (auto*& field : nameFields)
        field = nullptr;
    saveButton = fullPageButton = keyboardPageButton = importButton = previousButton = nextButton = nullptr;
    midiLamp = multiplierLamp = nullptr;
    delayButton = chorusButton = soundMapButton = nullptr;
    exportMenu = multiplierMenu = nullptr;
    if (tooltips != nullptr)
    {
        tooltips->forget();
        tooltips = nullptr;
    }
}

// --- Menus ------------------------------------------------------------------------------------------

// "New ..." after a separator and, for a current name, "Delete <what> "name"" after another; their
// places are kept for the dispatch.
void QuorBar::addNewAndDelete(MenuInfo& info, const char* newEntry, const char* what, const char* currentName)
{
    info.menu->addSeparator();
    // The entry count before adding is the index of the entry about to be added. With three
    // presets the separator takes 3, "New" 4, the next separator 5 and "Delete" 6.
    info.newIndex = info.menu->getNbEntries();
    info.menu->addEntry(newEntry);
    // Without a current name there is no delete entry and deleteIndex is left as it was, which is
    // why the dispatch also tests it for being at least 0.
    if (currentName == nullptr)
        return;
    // The fixed part is longest for "sub bank": 18 characters and the terminating zero, well
    // within the 32 added to the name's size.
    char text[kNameSize + 32];
    std::snprintf(text, sizeof text, "Delete %s \"%s\"", what, currentName);
    info.menu->addSeparator();
    info.deleteIndex = info.menu->getNbEntries();
    info.menu->addEntry(text);
}

// The sub-bank's preset names, in order; answers how many.
long QuorBar::addPresetNames(COptionMenu* menu, int bank, int subBank)
{
    const long count = instrument->GetNbrInstrument(bank, subBank);
    char name[kNameSize] = {};
    for (long i = 0; i < count; ++i)
    {
        // Emptied on each pass, so a call that writes nothing gives an empty entry and not the
        // previous preset's name.
        name[0] = '\0';
        instrument->GetNomInstrument(name, i, bank, subBank);
        addName(menu, name);
    }
    return count;
}

COptionMenu* QuorBar::buildPresetMenu(int bank, int subBank, bool current, bool writable)
{
    MenuInfo info;
    info.bank = bank;
    info.subBank = subBank;
    info.menu = newMenu(kPresetMenu, kMenuRect[2], BitmapManager::getBitmap(137),
                        BitmapManager::getBitmap(138), kMenuStyle);
    // The names go in first, so that a preset's entry index is also its index in the sub-bank;
    // valueChanged uses it directly.
    info.count = addPresetNames(info.menu, bank, subBank);
    if (writable)
    {
        char currentName[kNameSize] = {};
        // Deleting acts on the current preset, so only the current sub-bank's menu offers it, and
        // not when that preset is the last one left.
        const bool offerDelete = current && info.count > 1;
        if (offerDelete)
            instrument->GetNomInstrument(currentName, instrument->GetIndiceInstrument(), bank, subBank);
        addNewAndDelete(info, kNewPresetEntry, "preset", offerDelete ? currentName : nullptr);
    }
    if (current)
        info.menu->checkEntryAlone(instrument->GetIndiceInstrument());
    // The list stores a copy of info, so the count and the indices must be filled in before this.
    presetMenus.push_back(info);
    return info.menu;
}

COptionMenu* QuorBar::buildSubBankMenu(int bank, bool current, bool writable)
{
    MenuInfo info;
    info.bank = bank;
    info.menu = newMenu(kSubBankMenu, kMenuRect[1], BitmapManager::getBitmap(135),
                        BitmapManager::getBitmap(136), kMenuStyle);
    info.count = instrument->GetNbrBanque(bank);
    const long currentSubBank = instrument->GetIndiceBanque();
    char name[kNameSize] = {};
    for (long s = 0; s < info.count; ++s)
    {
        name[0] = '\0';
        instrument->GetNomBanque(name, s, bank);
        // Both must match: other banks have a sub-bank at the same index, and only the one in the
        // current bank is the current one.
        const bool here = current && s == currentSubBank;
        COptionMenu* presets = buildPresetMenu(bank, static_cast<int>(s), here, writable);
        info.menu->addEntry(presets, name);
        // The same menu serves twice, as a submenu in the tree and as the preset menu the bar
        // shows by itself.
        if (here)
            shownPresetMenu = presets;
    }
    if (writable)
    {
        char currentName[kNameSize] = {};
        // The same rule as for presets: only the current bank's menu can delete, and a bank keeps
        // at least one sub-bank.
        const bool offerDelete = current && info.count > 1;
        if (offerDelete)
            instrument->GetNomBanque(currentName, currentSubBank, bank);
        addNewAndDelete(info, kNewSubBankEntry, "sub bank", offerDelete ? currentName : nullptr);
    }
    if (current)
        info.menu->checkEntryAlone(currentSubBank);
    subBankMenus.push_back(info);
    return info.menu;
}

COptionMenu* QuorBar::buildPresetSaveMenu(int bank, int subBank)
{
    MenuInfo info;
    info.bank = bank;
    info.subBank = subBank;
    info.menu = newMenu(kPresetSave, kMenuRect[2], BitmapManager::getBitmap(137),
                        BitmapManager::getBitmap(137), kNoTextMenuStyle);
    info.count = addPresetNames(info.menu, bank, subBank);
    // A blank entry stands between the names and "New", so newIndex is count + 1: with five
    // presets the names are 0 to 4 and "New" is 6.
    info.menu->addEntry("");
    info.newIndex = info.menu->getNbEntries();
    info.menu->addEntry(kNewPresetEntry);
    presetSaveMenus.push_back(info);
    return info.menu;
}

COptionMenu* QuorBar::buildSubBankSaveMenu(int bank)
{
    MenuInfo info;
    info.bank = bank;
    info.menu = newMenu(kSubBankSave, kMenuRect[1], BitmapManager::getBitmap(135),
                        BitmapManager::getBitmap(135), kNoTextMenuStyle);
    info.count = instrument->GetNbrBanque(bank);
    char name[kNameSize] = {};
    for (long s = 0; s < info.count; ++s)
    {
        name[0] = '\0';
        instrument->GetNomBanque(name, s, bank);
        // Each sub-bank opens its own preset save menu, so in this menu the "New" entry is the one
        // the dispatch acts on.
        info.menu->addEntry(buildPresetSaveMenu(bank, static_cast<int>(s)), name);
    }
    info.menu->addEntry("");
    info.newIndex = info.menu->getNbEntries();
    info.menu->addEntry(kNewSubBankEntry);
    subBankSaveMenus.push_back(info);
    return info.menu;
}

void QuorBar::buildMenuBanks()
{
    // The old tree is released first, since the members and lists that hold its references are
    // refilled below.
    deleteMenuBanks();
    ++rebuilds;
    if (instrument == nullptr)
        return;

    bankCount = instrument->GetNbrFichier();
    // Skips the read-only banks at the front. If no bank is writable this ends equal to bankCount.
    firstWritableBank = 0;
    while (firstWritableBank < bankCount && !instrument->IsBankWritable(firstWritableBank))
        ++firstWritableBank;
    // Counts from the first writable bank up to, but not including, the last bank. Six banks with
    // the first writable at 2 give 6 - 2 - 1 = 3: banks 2, 3 and 4. With no writable bank the
    // result would be -1, which max turns into 0.
    saveBankCount = std::max(0L, bankCount - firstWritableBank - 1);
    const long currentBank = instrument->GetIndiceFichier();
    char name[kNameSize] = {};

    // The save-as tree.
    saveAsMenu = newMenu(kSaveAs, kSaveAsRect, BitmapManager::getBitmap(130), BitmapManager::getBitmap(131),
                         kNoTextMenuStyle);
    setTooltipText(saveAsMenu, "Save As ...");
    // Each pass adds exactly one element to subBankSaveMenus, so element k stands for bank
    // firstWritableBank + k. getSubBankSaveMenuOf depends on this.
    for (long k = 0; k < saveBankCount; ++k)
    {
        const long bank = firstWritableBank + k;
        name[0] = '\0';
        instrument->GetNomFichier(name, bank);
        if (instrument->IsBankWritable(bank))
            saveAsMenu->addEntry(buildSubBankSaveMenu(static_cast<int>(bank)), name);
        else
        {
            // Its place stays, empty: no save into it.
            subBankSaveMenus.push_back(MenuInfo{nullptr, static_cast<int>(bank)});
            addName(saveAsMenu, name)->setEnabled(false);
        }
    }
    saveAsMenu->addSeparator();
    // Kept because the separator and the number of banks shift the position; valueChanged compares
    // the chosen index with it.
    saveAsNewIndex = saveAsMenu->getNbEntries();
    saveAsMenu->addEntry(kNewBankEntry);

    // The bank tree.
    bankMenu = newMenu(kBankMenu, kMenuRect[0], BitmapManager::getTransparentBitmap(132),
                       BitmapManager::getTransparentBitmap(133), kMenuStyle);
    setTooltipText(bankMenu, "Current Bank");
    bankMenu->setTransparency(true); // its keyed picture lets the bar show through
    int writableBanks = 0;
    long currentEntry = -1;
    for (long b = 0; b < bankCount; ++b)
    {
        const bool writable = instrument->IsBankWritable(b);
        writableBanks += writable ? 1 : 0;
        // Separators go before the first writable bank and before the last bank. With six banks
        // and the first writable at 2, they take entries 2 and 6, so bank 2 is entry 3 and bank 5
        // is entry 7.
        if ((b == firstWritableBank && b > 0 && b < bankCount - 1) || (b == bankCount - 1 && b > 0))
            bankMenu->addSeparator();
        name[0] = '\0';
        instrument->GetNomFichier(name, b);
        const bool current = b == currentBank;
        COptionMenu* subBanks = buildSubBankMenu(static_cast<int>(b), current, writable);
        if (current)
        {
            // Read before the entry is added and counting separators, so it can differ from the
            // bank's index. checkEntryAlone needs the entry, not the bank.
            currentEntry = bankMenu->getNbEntries();
            // This bank's sub-bank menu also becomes the one shown in the bar, beside its place in
            // the tree.
            shownSubBankMenu = subBanks;
        }
        bankMenu->addEntry(subBanks, name);
    }
    bankMenu->addSeparator();
    bankNewIndex = bankMenu->getNbEntries();
    bankMenu->addEntry(kNewBankEntry);
    // -1 means no delete entry; valueChanged leaves on negative indices before comparing, so a
    // dismissed menu cannot match it.
    bankDeleteIndex = -1;
    // Needs a writable current bank and a second writable one, so that one remains after the
    // deletion.
    if (instrument->IsBankWritable(currentBank) && writableBanks >= 2)
    {
        char currentName[kNameSize] = {};
        instrument->GetNomFichier(currentName, currentBank);
        char text[kNameSize + 32];
        std::snprintf(text, sizeof text, "Delete bank \"%s\"", currentName);
        bankMenu->addSeparator();
        bankDeleteIndex = bankMenu->getNbEntries();
        bankMenu->addEntry(text);
    }
    if (currentEntry >= 0)
        bankMenu->checkEntryAlone(currentEntry);

    // The four menus the bar shows; the lists keep their own references.
    for (COptionMenu* shown : {saveAsMenu, bankMenu, shownSubBankMenu, shownPresetMenu})
        if (shown != nullptr)
        {
            shown->remember();
            addView(shown);
        }
    // Set here because only now is it known which of the many sub-bank and preset menus are the
    // shown ones.
    if (shownSubBankMenu != nullptr)
        setTooltipText(shownSubBankMenu, "Current Sub-bank");
    if (shownPresetMenu != nullptr)
        setTooltipText(shownPresetMenu, "Current Preset");
    setDirty();
}

void QuorBar::deleteMenuBanks()
{
    // Takes the shown menus out of the container first, which drops the extra reference added when
    // they were shown; the references below are the ones kept since creation.
    for (COptionMenu* shown : {saveAsMenu, bankMenu, shownSubBankMenu, shownPresetMenu})
        if (shown != nullptr && isChild(shown))
            removeView(shown, true);
    for (auto* list : {&presetSaveMenus, &subBankSaveMenus, &presetMenus, &subBankMenus})
    {
        // The menu is null for the placeholder of a read-only bank in the save-as tree.
        for (MenuInfo& info : *list)
            if (info.menu != nullptr)
                info.menu->forget();
        list->clear();
    }
    // The two root menus are in none of the lists, so their references are given back separately.
    if (saveAsMenu != nullptr)
        saveAsMenu->forget();
    if (bankMenu != nullptr)
        bankMenu->forget();
    // The shown sub-bank and preset menus belonged to the lists just emptied, so these pointers
    // must not outlive them.
    saveAsMenu = bankMenu = shownSubBankMenu = shownPresetMenu = nullptr;
    bankCount = firstWritableBank = saveBankCount = 0;
    bankNewIndex = bankDeleteIndex = saveAsNewIndex = -1;
}

// Finds the bank, sub-bank and indices behind a menu by comparing pointers, since menus of one
// level share a tag. The result points into the list and is valid only until the next rebuild.
const QuorBar::MenuInfo* QuorBar::lookFor(const std::vector<MenuInfo>& list, const CControl* menu) const
{
    for (const MenuInfo& info : list)
        if (info.menu != nullptr && info.menu == menu)
            return &info;
    return nullptr;
}

COptionMenu* QuorBar::getSubBankMenuOf(int bank) const
{
    for (const MenuInfo& info : subBankMenus)
        if (info.bank == bank)
            return info.menu;
    return nullptr;
}

COptionMenu* QuorBar::getPresetMenuOf(int bank, int subBank) const
{
    for (const MenuInfo& info : presetMenus)
        if (info.bank == bank && info.subBank == subBank)
            return info.menu;
    return nullptr;
}

COptionMenu* QuorBar::getSubBankSaveMenuOf(int saveBank) const
{
    // Counts from the first writable bank, not from bank 0. Gives null outside the range, and also
    // for a read-only bank's placeholder.
    return saveBank >= 0 && saveBank < static_cast<int>(subBankSaveMenus.size())
               ? subBankSaveMenus[static_cast<std::size_t>(saveBank)].menu
               : nullptr;
}

COptionMenu* QuorBar::getPresetSaveMenuOf(int saveBank, int subBank) const
{
    // Turns the save position into a bank index: with the first writable bank at 2, position 1 is
    // bank 3.
    const int bank = static_cast<int>(firstWritableBank) + saveBank;
    for (const MenuInfo& info : presetSaveMenus)
        if (info.bank == bank && info.subBank == subBank)
            return info.menu;
    return nullptr;
}

// Searches the views now in the bar, so of the many sub-bank and preset menus it can find only the
// shown ones. Null when no control has the tag.
CControl* QuorBar::getControl(long tag) const
{
    for (long i = 0; i < getNbViews(); ++i)
        if (auto* control = dynamic_cast<CControl*>(getView(i)))
            if (control->getTag() == tag)
                return control;
    return nullptr;
}

// --- Display ----------------------------------------------------------------------------------------

void QuorBar::updatePresetDisplay()
{
    // Cleared before the names are read, so a change that arrives during the update sets it again
    // and the next idle repeats the work.
    displayPending.store(false, std::memory_order_relaxed);
    if (instrument == nullptr)
        return;
    char names[3][kNameSize] = {};
    instrument->GetNouveauxNoms(names[0], names[1], names[2]);
    std::memcpy(bankName, names[0], kNameSize);
    std::memcpy(subBankName, names[1], kNameSize);
    std::memcpy(presetName, names[2], kNameSize);
    // The copies take whole buffers, so the last byte is forced to zero to keep each name
    // terminated.
    bankName[kNameSize - 1] = subBankName[kNameSize - 1] = presetName[kNameSize - 1] = '\0';

    if (nameFields[0] != nullptr)
    {
        nameFields[0]->setText(bankName);
        nameFields[1]->setText(subBankName);
        // Two more bytes than a name, for the "* " that marks a modified preset. The mark goes
        // into the field only; presetName stays without it, and rename reuses that.
        char shown[kNameSize + 2];
        if (modified.load(std::memory_order_relaxed))
            std::snprintf(shown, sizeof shown, "* %s", presetName);
        else
            std::snprintf(shown, sizeof shown, "%s", presetName);
        nameFields[2]->setText(shown);
        for (ToolbarTextEdit* field : nameFields)
            field->setDirty();
    }
    if (soundMap != nullptr)
        soundMap->presetChanged(encodePresetId(instrument->GetIndiceFichier(), instrument->GetIndiceBanque(),
                                               instrument->GetIndiceInstrument()));
    if (previousButton != nullptr)
        previousButton->setDirty();
    if (nextButton != nullptr)
        nextButton->setDirty();
}

// --- Threads' entries: flags only ---------------------------------------------------------------------

void QuorBar::presetModified()
{
    // exchange returns the old state, so only the first of a run of edits asks for a redraw; the
    // mark is already shown for the rest.
    if (!modified.exchange(true, std::memory_order_relaxed))
        displayPending.store(true, std::memory_order_relaxed);
}

void QuorBar::presetClean()
{
    // The reverse of presetModified: a redraw is asked for only if there was a mark to take away.
    if (modified.exchange(false, std::memory_order_relaxed))
        displayPending.store(true, std::memory_order_relaxed);
}

void QuorBar::programChanged()
{
    // A newly chosen program starts unmodified. The rebuild in idle also refreshes the names, so
    // displayPending is not needed here.
    modified.store(false, std::memory_order_relaxed);
    rebuildPending.store(true, std::memory_order_relaxed);
}

void QuorBar::BankListChanged()
{
    // The three list callbacks share one flag, so any number of them between two idles costs a
    // single rebuild.
    listsChanged.store(true, std::memory_order_relaxed);
}

void QuorBar::SubBankListChanged()
{
    listsChanged.store(true, std::memory_order_relaxed);
}

void QuorBar::PresetListChanged()
{
    listsChanged.store(true, std::memory_order_relaxed);
}

void QuorBar::setParameter(int id, float value)
{
    if (id == kSoundMap)
    {
        // Counted and not stored as a value, because a slot keeps only the latest push and idle
        // needs to know how many there were.
        soundMapToggles.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const int slot = pushedSlot(id);
    if (slot < 0)
        return;
    // The value goes in before the flag. The release store pairs with the acquire exchange in
    // idle, so whoever sees the flag also sees this value. Of several pushes between two idles,
    // the last one counts.
    pushedValue[slot].store(value, std::memory_order_relaxed);
    pushed[slot].store(true, std::memory_order_release);
}

// --- GUI thread -------------------------------------------------------------------------------------

void QuorBar::applyValue(int id, float value)
{
    switch (id)
    {
    case kChorus:
    case kDelay:
    {
        COnOffButton* button = id == kChorus ? chorusButton : delayButton;
        if (button != nullptr)
        {
            button->setValue(value > 0.5f ? 1.0f : 0.0f);
            button->setDirty();
        }
        break;
    }
    case kMultiplierLamp:
    {
        // Above 0.5 puts the lamp out, greys the menu and stops it taking the mouse; otherwise the
        // lamp is lit and the menu can be used.
        const bool single = value > 0.5f;
        if (multiplierLamp != nullptr)
        {
            multiplierLamp->setValue(single ? 0.0f : 1.0f);
            multiplierLamp->setDirty();
        }
        if (multiplierMenu != nullptr)
        {
            multiplierMenu->setMouseEnabled(!single);
            multiplierMenu->setFontColor(single ? kGreyedGreen : kGreenCColor);
            multiplierMenu->setDirty();
        }
        break;
    }
    case kMultiplier:
        if (multiplierMenu != nullptr)
        {
            // The cast drops the fraction before the clamp: 2.7 selects entry 2, 7 selects 3 and
            // -1 selects 0.
            multiplierMenu->setCurrent(std::clamp(static_cast<long>(value), 0L, 3L));
            multiplierMenu->setDirty();
        }
        break;
    default:
        break;
    }
}

void QuorBar::setSoundMapSupport(ISoundMapSupport* support)
{
    std::unique_ptr<QuorBarSoundMap> window;
    if (support != nullptr)
        window = std::make_unique<QuorBarSoundMapWindow>(*this, support);
    // The new window is attached while the old one still exists, because setSoundMap calls the old
    // one to take its button back. Only then is the old one emptied and, by the move, destroyed. A
    // null support just detaches.
    setSoundMap(window.get());
    if (ownedSoundMap != nullptr)
        ownedSoundMap->deleteComponents();
    ownedSoundMap = std::move(window);
}

void QuorBar::setSoundMap(QuorBarSoundMap* map)
{
    if (soundMap != nullptr)
        soundMap->setButton(nullptr);
    soundMap = map;
    if (soundMap != nullptr)
    {
        // The button belongs to the bar and is only lent; deleteComponents takes it back before
        // freeing it.
        soundMap->setButton(soundMapButton);
        // Gives a newly attached map the current preset at once, without waiting for the next
        // display update.
        if (instrument != nullptr)
            soundMap->presetChanged(encodePresetId(instrument->GetIndiceFichier(),
                                                   instrument->GetIndiceBanque(),
                                                   instrument->GetIndiceInstrument()));
    }
}

void QuorBar::soundMapWindowHidden()
{
    // Only marks, since the call can come from the window's own callbacks; idle deletes the
    // components later.
    if (deleteHiddenSoundMap)
        soundMapHidden = true;
}

void QuorBar::idle()
{
    if (instrument != nullptr && midiLamp != nullptr)
    {
        const bool active = instrument->getMidiActive() != 0;
        const int64_t now = controls::now();
        // Lights on the first activity and sets the earliest time to go out. Even a short burst
        // keeps the lamp on for kLedHoldMs; activity that lasts longer keeps it on until the first
        // idle without any.
        if (active && !ledLit)
        {
            midiLamp->setValue(1.0f);
            midiLamp->setDirty();
            ledLit = true;
            ledOffTime = now + kLedHoldMs;
        }
        else if (!active && ledLit && now > ledOffTime)
        {
            midiLamp->setValue(0.0f);
            midiLamp->setDirty();
            ledLit = false;
        }
    }

    for (int slot = 0; slot < kNbPushed; ++slot)
        if (pushed[slot].exchange(false, std::memory_order_acquire))
            applyValue(kPushedIds[slot], pushedValue[slot].load(std::memory_order_relaxed));

    if (rebuildPending.exchange(false, std::memory_order_relaxed))
    {
        // The full rebuild covers a list change too. The flag is cleared before building, so a
        // change during the build still causes another.
        listsChanged.store(false, std::memory_order_relaxed);
        buildMenuBanks();
        updatePresetDisplay();
    }
    else if (listsChanged.exchange(false, std::memory_order_relaxed))
        buildMenuBanks();
    // Only loaded here, because updatePresetDisplay clears the flag itself, as it already has if
    // the rebuild above ran.
    if (displayPending.load(std::memory_order_relaxed))
        updatePresetDisplay();

    // Each push of 2144 is one show-or-hide; pairs that came between two idles cancel out.
    const int toggles = soundMapToggles.exchange(0, std::memory_order_relaxed);
    // The count was taken whether or not there is a map, so pushes made without one are dropped
    // and do not toggle a later one.
    if (soundMap != nullptr)
    {
        if (toggles % 2 != 0)
            soundMap->toggle();
        if (soundMapHidden)
        {
            // Out of the window's own callbacks by now.
            soundMapHidden = false;
            soundMap->deleteComponents();
        }
        soundMap->idle();
    }
}

// Accepts 1 to kMaxNameLength characters, each an ASCII letter, a digit or one of _()+-.& and so
// no spaces: "Pad_1" passes, "Pad 1" does not.
bool QuorBar::checkName(const char* name)
{
    if (name == nullptr)
        return false;
    const std::size_t length = std::strlen(name);
    if (length < 1 || length > static_cast<std::size_t>(kMaxNameLength))
        return false;
    for (std::size_t i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && std::strchr("_()+-.&", c) == nullptr)
            return false;
    }
    return true;
}

// Expects a non-null instrument, which valueChanged has checked. A refused name returns without a
// write, and the updatePresetDisplay at the end of valueChanged puts the old text back in the
// field.
void QuorBar::rename(int level, ToolbarTextEdit* field)
{
    const long bank = instrument->GetIndiceFichier();
    const long subBank = instrument->GetIndiceBanque();
    if (!instrument->IsBankWritable(bank))
        return;
    char text[CTextEdit::kMaxTextLength + 1] = {};
    field->getText(text);
    if (!checkName(text))
        return;
    // A name must be unique within its parent only: a bank among the banks, a sub-bank in its
    // bank, a preset in its sub-bank.
    const bool exists =
        level == 0   ? instrument->bankNameExists(text)
        : level == 1 ? instrument->subbankNameExists(text, static_cast<int>(bank))
                     : instrument->presetNameExists(text, static_cast<int>(bank), static_cast<int>(subBank));
    if (exists)
        return;
    // The instrument takes the three names together, so the two that did not change are sent again
    // from the stored copies. For level 1 only names[1] is replaced.
    char names[3][kNameSize];
    std::memcpy(names[0], bankName, kNameSize);
    std::memcpy(names[1], subBankName, kNameSize);
    std::memcpy(names[2], presetName, kNameSize);
    std::snprintf(names[level], kNameSize, "%s", text);
    instrument->SetNouveauxNoms(names[0], names[1], names[2]);
    instrument->WriteModularParameter();
    markRebuild();
}

void QuorBar::valueChanged(CControl* control)
{
    if (control == nullptr)
        return;
    if (instrument == nullptr)
        return;
    const long tag = control->getTag();
    const float value = control->getValue();
    // For the menus the value is the index of the chosen entry, and it is compared below with the
    // indices kept while building.
    const long index = static_cast<long>(value);
    switch (tag)
    {
    case kSave:
        // A kick button reports 1 and then 0 for one click, so testing for one of them makes the
        // command run once.
        if (value > 0.5f && instrument->IsBankWritable(instrument->GetIndiceFichier()))
            instrument->save();
        break;
    case kBankName:
    case kSubBankName:
    case kPresetName:
        // The difference gives level 0, 1 or 2 for bank, sub-bank or preset.
        rename(static_cast<int>(tag - kBankName), static_cast<ToolbarTextEdit*>(control));
        break;
    case kFullPage:
    case kKeyboardPage:
        // Acts on the report of 0, where the other kick buttons act on 1, so a click still gives
        // one call.
        if (value < 0.5f && gui != nullptr)
            gui->setPage(tag == kFullPage ? 0 : 1);
        break;
    case kPrevious:
        if (value > 0.5f)
        {
            instrument->decrementPreset();
            markRebuild();
        }
        break;
    case kNext:
        if (value > 0.5f)
        {
            instrument->incrementPreset();
            markRebuild();
        }
        break;
    case kSaveAs:
        if (control == saveAsMenu && index == saveAsNewIndex && saveAsNewIndex >= 0)
        {
            // bankCount is one past the last bank: with six banks this saves to bank 6, at its
            // first sub-bank and preset.
            instrument->saveAs(static_cast<int>(bankCount), 0, 0);
            markRebuild();
        }
        break;
    case kSubBankSave:
        if (const MenuInfo* info = lookFor(subBankSaveMenus, control))
            if (index == info->newIndex)
            {
                // count is one past the last sub-bank, so the preset goes to the first place of a
                // new one.
                instrument->saveAs(info->bank, static_cast<int>(info->count), 0);
                markRebuild();
            }
        break;
    case kPresetSave:
        if (const MenuInfo* info = lookFor(presetSaveMenus, control))
            if (index >= 0 && index <= info->newIndex)
            {
                // An existing entry is saved over at its own index, while "New" maps to one past
                // the last preset: with five presets, entry 6 becomes 5.
                const long target = index == info->newIndex ? info->count : index;
                instrument->saveAs(info->bank, info->subBank, static_cast<int>(target));
                markRebuild();
            }
        break;
    case kImport:
        if (value > 0.5f)
        {
            instrument->importBank();
            markRebuild();
        }
        break;
    case kExport:
        if (index == 0)
            instrument->exportBank();
        else if (index == 1)
            instrument->exportSubbank();
        else if (index == 2)
            instrument->exportPreset();
        break;
    case kBankMenu:
        // The index test drops a dismissed menu. Banks open submenus, so "New" and "Delete" are
        // the entries handled here.
        if (control != bankMenu || index < 0)
            break;
        if (index == bankNewIndex)
        {
            instrument->createBank();
            markRebuild();
        }
        else if (index == bankDeleteIndex)
        {
            instrument->deleteBank(static_cast<int>(instrument->GetIndiceFichier()));
            markRebuild();
        }
        break;
    case kSubBankMenu:
        if (const MenuInfo* info = lookFor(subBankMenus, control))
        {
            if (index == info->newIndex)
            {
                instrument->createSubBank(info->bank);
                markRebuild();
            }
            else if (index == info->deleteIndex && info->deleteIndex >= 0)
            {
                // The delete entry exists only in the current bank's menu, so the current sub-bank
                // is one of info->bank.
                instrument->deleteSubbank(info->bank, static_cast<int>(instrument->GetIndiceBanque()));
                markRebuild();
            }
        }
        break;
    case kPresetMenu:
        if (const MenuInfo* info = lookFor(presetMenus, control))
        {
            // Entries below count are presets; the ones above are separators, "New" and "Delete".
            if (index >= 0 && index < info->count)
            {
                // Choosing the preset that is already current makes no call and no rebuild.
                if (info->bank != instrument->GetIndiceFichier() ||
                    info->subBank != instrument->GetIndiceBanque() ||
                    index != instrument->GetIndiceInstrument())
                {
                    instrument->SetIndicePreset(info->bank, info->subBank, index);
                    markRebuild();
                }
            }
            else if (index == info->newIndex)
            {
                instrument->createPreset(info->bank, info->subBank);
                markRebuild();
            }
            else if (index == info->deleteIndex && info->deleteIndex >= 0)
            {
                instrument->deletePreset(info->bank, info->subBank,
                                         static_cast<int>(instrument->GetIndiceInstrument()));
                markRebuild();
            }
        }
        break;
    case kMultiplier:
        // A dismissed menu reports -1: no such multiplier.
        if (value >= 0.0f)
            instrument->setParameter(static_cast<int>(tag), value);
        break;
    case kChorus:
    case kDelay:
    case kSoundMap:
        // For these three the control's tag is also the parameter id.
        instrument->setParameter(static_cast<int>(tag), value);
        break;
    default:
        // Tags not handled above are offered to the learn support, whose controls also report to
        // this bar.
        learn.process(control, client());
        break;
    }
    // Runs after every command that had an instrument, so the fields show the instrument's names
    // again even when nothing was changed.
    updatePresetDisplay();
}

void QuorBar::closeLearnWindow()
{
    if (instrument != nullptr)
        instrument->closeLearnWindow();
}

void QuorBar::draw(CDrawContext* context)
{
    // Draws nothing until the bar has a frame and is attached to it; drawRect keeps the same rule.
    if (getFrame() != nullptr && isAttached())
        CViewContainer::draw(context);
}

void QuorBar::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (getFrame() != nullptr && isAttached())
        CViewContainer::drawRect(context, updateRect);
}
