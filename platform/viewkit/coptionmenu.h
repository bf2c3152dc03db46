// Host view kit option menu: a control that pops up a menu of entries (JUCE popup menu, shown
// asynchronously) and reports the chosen index through its listener.
#pragma once

#include "vstcontrols.h"

#include <functional>
#include <string>
#include <vector>

class COptionMenu;

// One entry of a menu.
class CMenuItem
{
  public:
    enum Flags
    {
        kNoFlags = 0,
        kDisabled = 1 << 0,  // shown greyed, cannot be chosen
        kTitle = 1 << 1,     // shown greyed, cannot be chosen
        kChecked = 1 << 2,   // carries a check mark
        kSeparator = 1 << 3  // a line
    };

    CMenuItem(const char* title, long flags = kNoFlags, COptionMenu* submenu = nullptr);
    ~CMenuItem();

    const char* getTitle() const { return title.c_str(); }
    void setTitle(const char* txt) { title = txt ? txt : ""; }
    long getFlags() const { return flags; }
    bool isEnabled() const { return (flags & (kDisabled | kTitle | kSeparator)) == 0; }
    bool isChecked() const { return (flags & kChecked) != 0; }
    bool isSeparator() const { return (flags & kSeparator) != 0; }
    bool isTitle() const { return (flags & kTitle) != 0; }
    void setChecked(bool state);
    void setEnabled(bool state);
    COptionMenu* getSubmenu() const { return submenu; }

  private:
    std::string title;
    long flags;
    COptionMenu* submenu; // one reference held
    friend class COptionMenu;
};

// Entry texts: "-" is a separator; a text starting with "-G" is shown greyed (without the prefix)
// and cannot be chosen; "-T" is a greyed title. Indices count every entry, separators included.
//
// Showing: takeFocus pops the menu up below the view (at the pointer with kPopupStyle); the frame
// adds the menu with addView and then calls takeFocus. The choice comes back later, at an idle of
// the editor: the menu (or submenu) in which an entry was chosen takes the entry's index as its
// value, becomes current at it, and its listener gets valueChanged. A dismissed menu reports value
// -1 to the top menu's listener, then takes back its previous value. getLastResult tells the index
// (or -1) and getLastItemMenu the menu it belongs to.
//
// Style bits (CControlStyle): kCheckStyle checks the current entry, kMultipleCheckStyle shows the
// entries' own check marks, kNoTextStyle draws only the background bitmap.
class COptionMenu : public CParamDisplay
{
  public:
    COptionMenu(const CRect& size, CControlListener* listener, long tag, CBitmap* background = nullptr,
                CBitmap* bgWhenClick = nullptr, const long style = 0);
    COptionMenu();
    ~COptionMenu() override;

    // index -1 appends; otherwise the entry is inserted at index. Returns the new entry.
    virtual CMenuItem* addEntry(const char* title, long index = -1, long itemFlags = CMenuItem::kNoFlags);
    // A submenu entry titled title (the menu keeps one reference of submenu).
    virtual CMenuItem* addEntry(COptionMenu* submenu, const char* title);
    virtual CMenuItem* addSeparator();
    virtual bool removeEntry(long index);
    virtual bool removeAllEntry();

    virtual long getNbEntries() const { return static_cast<long>(entries.size()); }
    virtual CMenuItem* getEntry(long index) const;
    // Copies the entry's title (at most 255 bytes) into txt; false outside the entries.
    virtual bool getEntry(long index, char* txt) const;
    virtual bool setEntry(long index, const char* txt);
    virtual long getIndex(const char* txt) const;
    virtual COptionMenu* getSubMenu(long index) const;

    // The current entry: -1 (or any index outside the entries) is "no current entry".
    virtual bool setCurrent(long index, bool countSeparator = true);
    virtual long getCurrentIndex(bool countSeparator = true) const;
    virtual CMenuItem* getCurrent() const;
    virtual bool getCurrent(char* txt, bool countSeparator = true) const;
    void setValue(float val) override;

    virtual bool checkEntry(long index, bool state);
    // Checks index and unchecks every other entry.
    virtual bool checkEntryAlone(long index);
    virtual bool isCheckEntry(long index) const;

    virtual void setNbItemsPerColumn(long val) { nbItemsPerColumn = val; }
    virtual long getNbItemsPerColumn() const { return nbItemsPerColumn; }

    long getLastResult() const { return lastResult; }
    COptionMenu* getLastItemMenu(long& idxInMenu) const;

    void setBackgroundWhenClick(CBitmap* bitmap);
    CBitmap* getBackgroundWhenClick() const { return bgWhenClick; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    void takeFocus() override;
    void looseFocus() override;
    bool removed(CView* parent) override;

    // Whether this menu's popup is showing.
    bool isPopupShowing() const { return popupShowing; }
    // Ends a showing popup as if dismissed (no report).
    void closePopup();

    // The answer to a popup: the menu (this one or a submenu of it) and the entry index chosen in
    // it, or index -1 for a dismissal. choose() applies it as a real popup's answer would (a
    // disabled entry, a separator or an index outside the entries counts as a dismissal).
    void choose(COptionMenu* inMenu, long index);
    void choose(long index) { choose(this, index); }

    // Tests and headless frames: when set, takeFocus asks the hook instead of showing a popup,
    // and applies its answer at once. Without a hook an offscreen-only frame dismisses at once.
    struct Answer
    {
        COptionMenu* menu;
        long index;
    };
    using PopupHook = std::function<Answer(COptionMenu& menu)>;
    static void setPopupHook(PopupHook hook);

  private:
    void showPopup();
    void finishPopup(COptionMenu* inMenu, long index);

    std::vector<CMenuItem*> entries;
    CBitmap* bgWhenClick = nullptr;
    long lastResult = -1;
    COptionMenu* lastMenu = nullptr;
    long nbItemsPerColumn = -1;
    bool popupShowing = false;
    bool inPopupResult = false;
    int popupGeneration = 0;
};
