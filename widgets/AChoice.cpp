// AChoice and its style: entries, values, the option menu and the parameter binding.
#include "AChoice.h"

#include "AFrame.h"
#include "APanel.h"
#include "GuiInterface.h"
#include "InstrumentInterface.h"
#include "cdrawcontext.h"
#include "coptionmenu.h"

#include <cmath>
#include <cstring>
#include <limits>

// Shows one entry of a style's list and lets the user pick another from an option menu. The style
// maps between entry indices and values; the widget stores only an index, while the instrument
// sends and receives values. A pick comes back from the menu through valueChanged, which stores
// the index and then tells the listener or the instrument. Changes from the instrument arrive
// through setParameter, which looks up the index, stores it and marks the widget for repainting.
// The panel's two factory methods build either binding.
AChoiceStyle::AChoiceStyle(int count, CFontDesc* font, long size, long face, CColor enabled, CColor disabled,
                           CBitmap* background)
    : count(count > 0 ? count : 0), font(font), fontSize(size), fontStyle(face), enabledColour(enabled),
      disabledColour(disabled), background(background)
{
    // A non-null texts is what marks the text-array form in every other method, so an array is
    // allocated even for a count of 0.
    texts = new char*[static_cast<std::size_t>(this->count) + 1];
    for (int i = 0; i < this->count; ++i)
    {
        texts[i] = new char[kTextSize];
        texts[i][0] = '\0';
    }
}

AChoiceStyle::AChoiceStyle(char** texts, int count, CFontDesc* font, long size, long face, CColor enabled,
                           CColor disabled, CBitmap* background)
    : count(count > 0 ? count : 0), texts(texts), font(font), fontSize(size), fontStyle(face),
      enabledColour(enabled), disabledColour(disabled), background(background)
{
    if (this->texts == nullptr)
        this->texts = new char*[1];
}

AChoiceStyle::AChoiceStyle(CFontDesc* font, long size, long face, CColor enabled, CColor disabled,
                           CBitmap* background)
    : font(font), fontSize(size), fontStyle(face), enabledColour(enabled), disabledColour(disabled),
      background(background)
{
}

AChoiceStyle::~AChoiceStyle()
{
    // The item-list form has no array, and its strings free themselves.
    if (texts == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        delete[] texts[i];
    delete[] texts;
}

void AChoiceStyle::addChoice(const char* text, int v)
{
    if (texts != nullptr)
        return;
    // The size is read before the item is added: a third item given -1 gets value 2, its own
    // index.
    items.push_back({text != nullptr ? text : "", v < 0 ? static_cast<int>(items.size()) : v});
}

int AChoiceStyle::getNbChoice() const
{
    return texts != nullptr ? count : static_cast<int>(items.size());
}

const char* AChoiceStyle::getChoice(int i) const
{
    if (i < 0 || i >= getNbChoice())
        return "";
    return texts != nullptr ? (texts[i] != nullptr ? texts[i] : "")
                            : items[static_cast<std::size_t>(i)].text.c_str();
}

int AChoiceStyle::getChoiceValue(int i) const
{
    if (texts != nullptr || i < 0 || i >= static_cast<int>(items.size()))
        return i;
    return items[static_cast<std::size_t>(i)].value;
}

int AChoiceStyle::lookupChoiceValue(int v) const
{
    if (texts != nullptr)
        return v;
    // When several items hold the same value, the first one wins.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].value == v)
            return static_cast<int>(i);
    return -1;
}

AChoice::AChoice(AChoiceStyle* style, InstrumentInterface* instrument, int id)
    : instrument(instrument), parameterId(id), style(style)
{
    // The choice is the menu's listener, so a pick ends up in valueChanged.
    menu = new COptionMenu(CRect(0, 0, 0, 0), this, 0, nullptr, nullptr, 0);
    fillMenu();
    menu->setNbItemsPerColumn(kItemsPerColumn);
    changeParameterIndex();
}

AChoice::AChoice(AChoiceStyle* style, AChoiceListener* listener) : listener(listener), style(style)
{
    menu = new COptionMenu(CRect(0, 0, 0, 0), this, 0, nullptr, nullptr, 0);
    fillMenu();
    menu->setNbItemsPerColumn(kItemsPerColumn);
    changeParameterIndex();
}

AChoice::~AChoice()
{
    // Deregisters first, so that the interface no longer holds a pointer to an object being
    // destroyed.
    if (instrument != nullptr)
        if (GuiInterface* gui = instrument->getGuiInterface())
            gui->removeParameterListener(parameterId, this);
    if (AFrame* frame = getFrame())
        if (frame->getShownMenu() == menu)
            frame->hideMenu(false);
    // The menu is reference counted and forget gives up only this reference, so its pointer back
    // to the choice is cleared before that.
    menu->setListener(nullptr);
    menu->forget();
}

void AChoice::fillMenu()
{
    if (style == nullptr)
        return;
    for (int i = 0; i < style->getNbChoice(); ++i)
        menu->addEntry(style->getChoice(i), -1, 0);
}

// Cuts towards zero: 3.7 gives 3 and -0.5 gives 0. NaN fails both comparisons and gives the
// smallest int, while 2.0e9 gives the largest.
int AChoice::truncate(float f)
{
    // A chunk may hold any float: NaN and values beyond int's range must not reach the cast.
    if (!(f > -1.0e9f && f < 1.0e9f))
        return f > 0.0f ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return static_cast<int>(f);
}

void AChoice::select(int k)
{
    // The upper bound is applied before the lower one, so an empty list, where the first step
    // gives -1, still ends at 0. With 5 entries, 9 becomes 4 and a failed lookup's -1 becomes 0.
    const int count = style != nullptr ? style->getNbChoice() : 0;
    if (k > count - 1)
        k = count - 1;
    if (k < 0)
        k = 0;
    value.store(k, std::memory_order_relaxed);
}

void AChoice::changeParameterIndex()
{
    if (instrument == nullptr)
        return;
    // Registers before reading the parameter, so that no gap is left between the read and the
    // first notification. Without an interface the current value is still read.
    if (GuiInterface* gui = instrument->getGuiInterface())
        gui->addParameterListener(parameterId, this);
    const int v = truncate(instrument->getParameter(parameterId));
    select(style != nullptr ? style->lookupChoiceValue(v) : 0);
}

void AChoice::setParameterIndex(int id)
{
    // The registration is tied to the old id, so it must go before parameterId is overwritten.
    if (instrument != nullptr)
        if (GuiInterface* gui = instrument->getGuiInterface())
            gui->removeParameterListener(parameterId, this);
    parameterId = id;
    changeParameterIndex();
    repaint();
}

void AChoice::setParameter(int, float f)
{
    if (style == nullptr)
        return;
    // The lookup result is not clamped yet: -1 for an unknown value never equals the stored index,
    // which is at least 0, so it goes on to select and shows the first entry.
    const int k = style->lookupChoiceValue(truncate(f));
    // Relaxed order is enough because the index is a single number that announces no other data.
    if (k == value.load(std::memory_order_relaxed))
        return;
    select(k);
    repaint();
}

void AChoice::setValue(int v)
{
    if (style == nullptr)
        return;
    // Takes an entry's value, although getValue returns an index: with items valued 10 and 20,
    // setValue(20) makes getValue return 1. Neither the listener nor the instrument is told.
    const int k = style->lookupChoiceValue(v);
    if (k == value.load(std::memory_order_relaxed))
        return;
    select(k);
    repaint();
}

void AChoice::refresh()
{
    if (instrument != nullptr)
        setParameter(parameterId, instrument->getParameter(parameterId));
}

const char* AChoice::getStringValue() const
{
    return style != nullptr ? style->getChoice(getValue()) : "";
}

void AChoice::setStyle(AChoiceStyle* s)
{
    // The new style must be in place before fillMenu and select, which both read it. The index is
    // kept where it fits: 7 becomes 3 in a style of 4 entries.
    style = s;
    menu->removeAllEntry();
    fillMenu();
    select(getValue());
    repaint();
}

void AChoice::styleChanged()
{
    menu->removeAllEntry();
    fillMenu();
}

void AChoice::paint(CDrawContext* context, int atX, int atY)
{
    CRect whole(atX, atY, atX + width - 1, atY + height - 1);
    paint(context, atX, atY, whole);
}

void AChoice::paint(CDrawContext* context, int atX, int atY, CRect& clip)
{
    if (!isVisible() || style == nullptr)
        return;
    context->setFontColor(isEnabled() ? style->enabledColour : style->disabledColour);
    context->setFrameColor(kBlackCColor);
    context->setFont(style->font, style->fontSize, style->fontStyle);
    const CRect closed(atX, atY, atX + width - 1, atY + height - 1);
    APanel* panel = getContainerPanel();
    if (style->background != nullptr)
    {
        CRect area = clip;
        // The offset picks the part of the picture that belongs under the clip: with atX 10 and
        // clip.left 15, drawing starts at picture column 5.
        style->background->draw(context, area, CPoint(clip.left - atX, clip.top - atY));
    }
    else if (panel != nullptr)
    {
        CRect area = clip;
        // The panel's background is addressed in panel coordinates, so the widget's own position
        // is added: at x 40 the same clip starts at column 45.
        panel->paintBack(context, area, CPoint(x + clip.left - atX, y + clip.top - atY), 255);
    }
    else
    {
        context->drawRect(closed, kDrawStroked);
    }
    if (style->getNbChoice() > 0)
        context->drawString(getStringValue(), closed, 0, kCenterText);
}

bool AChoice::mousePressed(int, int, int)
{
    if (!isEnabled())
        return true;
    const int ax = getAbsolutePosX(false);
    const int ay = getAbsolutePosY(false);
    // An empty rectangle at the widget's top-left corner, in the root panel's coordinates, gives
    // the menu its position only.
    menu->setViewSize(CRect(ax, ay, ax, ay), false);
    if (AFrame* frame = getFrame())
        frame->showMenu(menu);
    return true;
}

void AChoice::valueChanged(CControl* control)
{
    AFrame* frame = getFrame();
    // A null control closes the menu and leaves the selection as it was.
    if (control == nullptr)
    {
        if (frame != nullptr)
            frame->hideMenu(false);
        return;
    }
    const int k = truncate(control->getValue());
    if (frame != nullptr)
        frame->hideMenu(false);
    const int count = style != nullptr ? style->getNbChoice() : 0;
    if (k >= 0 && k < count)
    {
        // Stored before anyone is told, so a listener calling getValue sees the new index, and a
        // setParameter call with the same value finds nothing to change.
        value.store(k, std::memory_order_relaxed);
        if (listener != nullptr)
            listener->choiceChanged(this, k);
        // The listener got the index, but the instrument gets the entry's value. The style cannot
        // be null here, since a null style has count 0.
        if (instrument != nullptr)
            instrument->setParameter(parameterId, static_cast<float>(style->getChoiceValue(k)));
        repaint();
    }
    control->setDirty(false);
}

AChoice* APanel::CreateChoice(int style, int id, int atX, int atY, int w, int h)
{
    // Without an interface the style is null, and the choice then has no entries and paints
    // nothing.
    AChoiceStyle* s = gui != nullptr ? gui->GetChoiceStyle(style) : nullptr;
    auto* choice = new AChoice(s, instrument, id);
    if (w + h >= 1)
        choice->setBounds(atX, atY, w, h);
    else
        choice->setLocation(atX, atY);
    addComponent(choice);
    return choice;
}

AChoice* APanel::CreateChoice(int style, AChoiceListener* listener, int atX, int atY)
{
    AChoiceStyle* s = gui != nullptr ? gui->GetChoiceStyle(style) : nullptr;
    auto* choice = new AChoice(s, listener);
    choice->setLocation(atX, atY);
    addComponent(choice);
    return choice;
}
