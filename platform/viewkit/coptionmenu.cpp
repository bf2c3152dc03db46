// Host view kit option menu: entries, check marks and submenus, popped up as an asynchronous JUCE
// popup menu (no modal loop: the answer arrives at a later idle of the editor).
#include "coptionmenu.h"

#include "cframe.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace
{
// Guards the hook, which is shared by all menus in the process.
std::mutex& hookLock()
{
    static std::mutex lock;
    return lock;
}

COptionMenu::PopupHook& popupHook()
{
    static COptionMenu::PopupHook hook;
    return hook;
}

bool isMultipleCheck(long style)
{
    // Compares with the full mask, so a style that shares just some of its bits does not count as
    // multiple check.
    return (style & kMultipleCheckStyle) == kMultipleCheckStyle;
}

// What one popup shows: the result ids map to (menu, entry); every menu in it is remembered until
// the answer came.
struct PopupState
{
    // Position n belongs to JUCE result id n + 1, across the top menu and its submenus together.
    std::vector<std::pair<COptionMenu*, long>> results;
    std::vector<COptionMenu*> held;

    ~PopupState()
    {
        // Gives back the one reference buildPopup() took for each visit. A menu that appears twice
        // in the tree is in the list twice.
        for (COptionMenu* menu : held)
            menu->forget();
    }
};

// Walks the menu tree depth first and fills popup. The shared state gives ids that are unique over
// the whole tree, so one number identifies both the menu and the entry.
void buildPopup(COptionMenu& menu, juce::PopupMenu& popup, PopupState& state, int depth)
{
    menu.remember();
    state.held.push_back(&menu);
    const long count = menu.getNbEntries();
    const long perColumn = menu.getNbItemsPerColumn();
    const long current = menu.getCurrentIndex();
    const long style = menu.getStyle();
    for (long i = 0; i < count; ++i)
    {
        CMenuItem* item = menu.getEntry(i);
        // A separator gets no result id, yet it keeps its index i, so the stored indexes match
        // getEntry().
        if (item->isSeparator())
            popup.addSeparator();
        else if (COptionMenu* sub = item->getSubmenu(); sub != nullptr && depth < 16)
        {
            // The depth limit ends the recursion when a menu contains itself. At depth 16 such an
            // entry is added as a plain item, and finishPopup() treats picking it as a dismissal
            // because it has a submenu.
            juce::PopupMenu subPopup;
            buildPopup(*sub, subPopup, state, depth + 1);
            const bool ticked = item->isChecked() || ((style & kCheckStyle) != 0 && !isMultipleCheck(style) && i == current);
            popup.addSubMenu(juce::String::fromUTF8(item->getTitle()), subPopup, item->isEnabled(), nullptr, ticked);
        }
        else
        {
            state.results.emplace_back(&menu, i);
            // Taken after the push, so ids start at 1. JUCE reports 0 for a dismissed popup, so 0
            // can't stand for an entry.
            const int id = static_cast<int>(state.results.size());
            const bool ticked = item->isChecked() || ((style & kCheckStyle) != 0 && !isMultipleCheck(style) && i == current);
            popup.addItem(id, juce::String::fromUTF8(item->getTitle()), item->isEnabled(), ticked);
        }
        // Separators count as rows. With 10 per column, 25 entries break after the 10th and 20th;
        // 20 entries break once, because no empty column is opened after the last.
        if (perColumn > 0 && (i + 1) % perColumn == 0 && i + 1 < count)
            popup.addColumnBreak();
    }
}
} // namespace

// --- CMenuItem ---------------------------------------------------------------------------------------

CMenuItem::CMenuItem(const char* title, long flags, COptionMenu* submenu)
    : title(title != nullptr ? title : ""), flags(flags), submenu(submenu)
{
    // The item holds a reference to its submenu for as long as it lives; the destructor gives it
    // back.
    if (submenu != nullptr)
        submenu->remember();
}

CMenuItem::~CMenuItem()
{
    if (submenu != nullptr)
        submenu->forget();
}

void CMenuItem::setChecked(bool state)
{
    flags = state ? (flags | kChecked) : (flags & ~static_cast<long>(kChecked));
}

void CMenuItem::setEnabled(bool state)
{
    // The flag is stored the other way round: enabled means that kDisabled is absent.
    flags = state ? (flags & ~static_cast<long>(kDisabled)) : (flags | kDisabled);
}

// --- COptionMenu -------------------------------------------------------------------------------------

COptionMenu::COptionMenu(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                         CBitmap* bgWhenClick, const long style)
    : CParamDisplay(size, background, style)
{
    this->listener = listener;
    this->tag = tag;
    setBackgroundWhenClick(bgWhenClick);
    // Selects the first entry once there is one; getCurrentIndex() answers -1 while the menu is
    // empty.
    value = 0.f;
}

COptionMenu::COptionMenu() : COptionMenu(CRect(0, 0, 0, 0), nullptr, 0) {}

COptionMenu::~COptionMenu()
{
    // Ends an open popup and its edit bracket while the entries still exist.
    closePopup();
    for (CMenuItem* item : entries)
        delete item;
    entries.clear();
    if (bgWhenClick != nullptr)
        bgWhenClick->forget();
}

void COptionMenu::setBackgroundWhenClick(CBitmap* bitmap)
{
    if (bitmap == bgWhenClick)
        return;
    // The new bitmap is remembered before the old one is forgotten, and the same bitmap returns
    // early, so a bitmap still in use does not lose its last reference.
    if (bitmap != nullptr)
        bitmap->remember();
    if (bgWhenClick != nullptr)
        bgWhenClick->forget();
    bgWhenClick = bitmap;
}

// The start of the title chooses the kind: "-" alone is a separator, "-GCut" a disabled "Cut",
// "-TEdit" a title "Edit". Other text is kept as it is, so "-5 dB" stays an ordinary entry. The
// menu owns the returned item.
CMenuItem* COptionMenu::addEntry(const char* title, long index, long itemFlags)
{
    const char* text = title != nullptr ? title : "";
    CMenuItem* item = nullptr;
    if (std::strcmp(text, "-") == 0)
        item = new CMenuItem("", itemFlags | CMenuItem::kSeparator);
    else if (std::strncmp(text, "-G", 2) == 0)
        item = new CMenuItem(text + 2, itemFlags | CMenuItem::kDisabled);
    else if (std::strncmp(text, "-T", 2) == 0)
        item = new CMenuItem(text + 2, itemFlags | CMenuItem::kTitle);
    else
        item = new CMenuItem(text, itemFlags);
    // An index below 0 or past the end appends; an index equal to the size also lands at the end
    // through insert().
    if (index < 0 || index > static_cast<long>(entries.size()))
        entries.push_back(item);
    else
        entries.insert(entries.begin() + index, item);
    setDirty();
    return item;
}

CMenuItem* COptionMenu::addEntry(COptionMenu* submenu, const char* title)
{
    // The title is taken literally here: the "-", "-G" and "-T" forms have no effect on a submenu
    // entry.
    auto* item = new CMenuItem(title, CMenuItem::kNoFlags, submenu);
    entries.push_back(item);
    setDirty();
    return item;
}

CMenuItem* COptionMenu::addSeparator()
{
    return addEntry("-");
}

bool COptionMenu::removeEntry(long index)
{
    if (index < 0 || index >= static_cast<long>(entries.size()))
        return false;
    // Deleting the item also releases its submenu. The value is not shifted, so the current index
    // then refers to the entry that moved into its place.
    delete entries[static_cast<size_t>(index)];
    entries.erase(entries.begin() + index);
    setDirty();
    return true;
}

bool COptionMenu::removeAllEntry()
{
    for (CMenuItem* item : entries)
        delete item;
    entries.clear();
    setDirty();
    return true;
}

CMenuItem* COptionMenu::getEntry(long index) const
{
    if (index < 0 || index >= static_cast<long>(entries.size()))
        return nullptr;
    return entries[static_cast<size_t>(index)];
}

bool COptionMenu::getEntry(long index, char* txt) const
{
    const CMenuItem* item = getEntry(index);
    if (item == nullptr || txt == nullptr)
        return false;
    // txt must have room for 256 bytes even for short titles, because strncpy fills the rest of
    // its 255 bytes with zeros. Longer titles are cut, and the last byte ends the text.
    std::strncpy(txt, item->getTitle(), 255);
    txt[255] = 0;
    return true;
}

bool COptionMenu::setEntry(long index, const char* txt)
{
    CMenuItem* item = getEntry(index);
    if (item == nullptr)
        return false;
    item->setTitle(txt);
    setDirty();
    return true;
}

long COptionMenu::getIndex(const char* txt) const
{
    if (txt == nullptr)
        return -1;
    // The first match wins. Titles are compared without the "-G" or "-T" they may have been added
    // with.
    for (size_t i = 0; i < entries.size(); ++i)
        if (std::strcmp(entries[i]->getTitle(), txt) == 0)
            return static_cast<long>(i);
    return -1;
}

COptionMenu* COptionMenu::getSubMenu(long index) const
{
    const CMenuItem* item = getEntry(index);
    return item != nullptr ? item->getSubmenu() : nullptr;
}

// The value stores an index that counts separators, so an index that skips them is translated
// first. With entries A, separator, B, index 1 without separators finds B and stores 2.
bool COptionMenu::setCurrent(long index, bool countSeparator)
{
    long real = index;
    if (!countSeparator && index >= 0)
    {
        real = -1;
        long seen = -1;
        for (size_t i = 0; i < entries.size(); ++i)
            if (!entries[i]->isSeparator() && ++seen == index)
            {
                real = static_cast<long>(i);
                break;
            }
    }
    // An index out of range is stored as -1, which means no current entry, and the call returns
    // false.
    value = static_cast<float>(real < 0 || real >= getNbEntries() ? -1 : real);
    setDirty();
    return real >= 0 && real < getNbEntries();
}

long COptionMenu::getCurrentIndex(bool countSeparator) const
{
    const long current = static_cast<long>(value.load());
    // Entries may have been removed since the value was set, so it is checked against the present
    // count.
    if (current < 0 || current >= getNbEntries())
        return -1;
    if (countSeparator)
        return current;
    // Reverses the translation in setCurrent(): for A, separator, B and value 2, one non-separator
    // comes before B, so the answer is 1.
    long index = 0;
    for (long i = 0; i < current; ++i)
        if (!entries[static_cast<size_t>(i)]->isSeparator())
            ++index;
    return index;
}

CMenuItem* COptionMenu::getCurrent() const
{
    return getEntry(getCurrentIndex());
}

bool COptionMenu::getCurrent(char* txt, bool countSeparator) const
{
    return getEntry(getCurrentIndex(true), txt);
}

void COptionMenu::setValue(float val)
{
    CParamDisplay::setValue(val);
}

bool COptionMenu::checkEntry(long index, bool state)
{
    CMenuItem* item = getEntry(index);
    // Separators can't carry a check mark.
    if (item == nullptr || item->isSeparator())
        return false;
    item->setChecked(state);
    setDirty();
    return true;
}

bool COptionMenu::checkEntryAlone(long index)
{
    // An index out of range clears the marks of all entries and returns false. The index of a
    // separator clears them too, but returns true.
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i]->setChecked(static_cast<long>(i) == index && !entries[i]->isSeparator());
    setDirty();
    return getEntry(index) != nullptr;
}

bool COptionMenu::isCheckEntry(long index) const
{
    const CMenuItem* item = getEntry(index);
    return item != nullptr && item->isChecked();
}

COptionMenu* COptionMenu::getLastItemMenu(long& idxInMenu) const
{
    // The index is read from the menu that held the chosen entry, which may be a submenu. After a
    // dismissal lastMenu is this menu and the index is -1.
    idxInMenu = lastMenu != nullptr ? lastMenu->lastResult : -1;
    return lastMenu;
}

void COptionMenu::draw(CDrawContext* context)
{
    CBitmap* shown = popupShowing && bgWhenClick != nullptr ? bgWhenClick : pBackground;
    CBitmap* saved = pBackground;
    // Swapped just for the drawText() call and put back afterwards, so the reference counts of the
    // bitmaps stay untouched.
    pBackground = shown;
    const CMenuItem* current = getCurrent();
    drawText(context, current != nullptr && !current->isSeparator() ? current->getTitle() : nullptr, size);
    pBackground = saved;
    setDirty(false);
}

CMouseEventResult COptionMenu::onMouseDown(CPoint& where, const long& buttons)
{
    if ((buttons & (kLButton | kRButton | kApple)) == 0)
        return kMouseEventNotHandled;
    takeFocus();
    // The popup takes over from here, so the frame need not send this view the drag or the
    // release.
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void COptionMenu::setPopupHook(PopupHook hook)
{
    const std::lock_guard<std::mutex> guard(hookLock());
    popupHook() = std::move(hook);
}

void COptionMenu::takeFocus()
{
    // Ignores a second press while the popup is open, and a listener that tries to reopen the menu
    // while its answer is still being delivered.
    if (popupShowing || inPopupResult)
        return;
    PopupHook hook;
    {
        // Copied under the lock and called after it is released, so a hook may call setPopupHook()
        // without a deadlock.
        const std::lock_guard<std::mutex> guard(hookLock());
        hook = popupHook();
    }
    CBaseObjectGuard keep(this);
    // Each of the three ways below leads to one endEdit(): through finishPopup(), or through
    // closePopup() if the menu leaves first.
    beginEdit();
    popupShowing = true;
    // popupShowing is already set, so the redraw picks the click bitmap.
    if (bgWhenClick != nullptr)
        invalid();
    CFrame* frame = getFrame();
    if (hook)
    {
        // A hook answers at once, so the whole choice is finished before takeFocus() returns.
        const Answer answer = hook(*this);
        finishPopup(answer.menu, answer.index);
    }
    else if (frame != nullptr && frame->getComponent() != nullptr)
        showPopup();
    else
        finishPopup(this, -1); // nowhere to show it: dismissed
}

// Needs a frame with a component, which takeFocus() checks before calling.
void COptionMenu::showPopup()
{
    CFrame* frame = getFrame();
    juce::Component* component = frame->getComponent();
    // Shared with the callback below. Its references keep this menu and its submenus alive until
    // JUCE drops the callback, so the captured this stays valid.
    auto state = std::make_shared<PopupState>();
    juce::PopupMenu popup;
    buildPopup(*this, popup, *state, 0);

    CRect target = getFrameRect();
    // In this style the popup opens at the pointer, given as a one pixel area, instead of at the
    // menu's own rectangle.
    if ((style & kPopupStyle) != 0)
    {
        CPoint where;
        frame->getCurrentMouseLocation(where);
        target = CRect(where.x, where.y, where.x + 1, where.y + 1);
    }
    const juce::Rectangle<int> area =
        component->localAreaToGlobal(juce::Rectangle<int>(target.left, target.top, std::max(1, target.width()),
                                                          std::max(1, target.height())));
    // Each popup gets its own number. closePopup() and choose() raise the counter, which makes the
    // answer of an older popup recognisable as stale.
    const int generation = ++popupGeneration;
    popup.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(area).withStandardItemHeight(18),
                        [this, state, generation](int result) {
                            // A popup closed by closePopup (the menu left its frame) reports nothing.
                            if (generation != popupGeneration || !popupShowing)
                                return;
                            // Result 1 is results[0]. The dismissal result 0 fails the first test
                            // and goes to the branch that reports -1.
                            if (result > 0 && result <= static_cast<int>(state->results.size()))
                            {
                                const auto& chosen = state->results[static_cast<size_t>(result - 1)];
                                finishPopup(chosen.first, chosen.second);
                            }
                            else
                                finishPopup(this, -1);
                        });
}

void COptionMenu::closePopup()
{
    if (!popupShowing)
        return;
    // Raised before the popup is dismissed, so the callback caused by the dismissal is ignored and
    // endEdit() runs once.
    ++popupGeneration;
    popupShowing = false;
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::PopupMenu::dismissAllActiveMenus();
    endEdit();
}

void COptionMenu::choose(COptionMenu* inMenu, long index)
{
    // Without an open popup the edit bracket is opened here, so the endEdit() in finishPopup() has
    // its partner. With one open, takeFocus() has already begun it.
    if (!popupShowing)
    {
        beginEdit();
        popupShowing = true;
    }
    else if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::PopupMenu::dismissAllActiveMenus();
    ++popupGeneration; // an open JUCE popup no longer answers
    finishPopup(inMenu, index);
}

void COptionMenu::finishPopup(COptionMenu* inMenu, long index)
{
    CBaseObjectGuard keep(this);
    // Cleared before the listener runs: if the listener removes this menu, closePopup() finds
    // nothing open and does not end the edit a second time.
    popupShowing = false;
    inPopupResult = true;
    // Only an enabled plain entry of this menu or of a submenu in its tree is a choice.
    const CMenuItem* item = inMenu != nullptr ? inMenu->getEntry(index) : nullptr;
    // An entry that can't be chosen is handled like a dismissal: the answer becomes this menu with
    // index -1.
    if (item == nullptr || !item->isEnabled() || item->getSubmenu() != nullptr)
    {
        inMenu = this;
        index = -1;
    }
    lastResult = index;
    lastMenu = inMenu;
    if (index >= 0)
    {
        // The listener may remove the submenu that was chosen; the guard keeps it until the call
        // is over.
        CBaseObjectGuard keepChosen(inMenu);
        // The chosen menu records the index itself, because getLastItemMenu() reads it there.
        // Picking entry 2 of a submenu leaves that submenu in lastMenu and 2 in its lastResult.
        inMenu->lastResult = index;
        inMenu->lastMenu = inMenu;
        inMenu->setValue(static_cast<float>(index));
        inMenu->setDirty();
        // A choice in a submenu is reported to the submenu's own listener, not to the one of this
        // menu.
        if (inMenu->listener != nullptr)
            inMenu->listener->valueChanged(inMenu);
    }
    else
    {
        // The listener sees -1 for a dismissal. Afterwards the old value returns, unless the
        // listener has set another one: with 3 before and no change, it is 3 again.
        const float previous = value.load();
        value = -1.f;
        if (listener != nullptr)
            listener->valueChanged(this);
        if (value.load() == -1.f)
            value = previous;
    }
    if (bgWhenClick != nullptr)
        setDirty();
    inPopupResult = false;
    // Gives the key focus back if this menu still has it; looseFocus() does nothing here, so this
    // can't start another round.
    if (CFrame* frame = getFrame())
        if (frame->getFocusView() == this)
            frame->setFocusView(nullptr);
    endEdit();
}

void COptionMenu::looseFocus()
{
    // The popup keeps running: losing the key focus does not close it.
}

bool COptionMenu::removed(CView* parent)
{
    // Done before the base class handles the removal, so endEdit() runs while the menu is still
    // attached.
    closePopup();
    return CParamDisplay::removed(parent);
}
