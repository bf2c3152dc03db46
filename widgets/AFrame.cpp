// AFrame: drawing through the offscreen picture, the idle pass, mouse and wheel routing,
// scrolling, menus and text edits for widgets, resizing and closing.
#include "AFrame.h"

#include "APanel.h"
#include "InstrumentInterface.h"
#include "WidgetHelpers.h"
#include "cdrawcontext.h"
#include "cframe.h"
#include "coptionmenu.h"

namespace
{
// The widget tree lives inside one control of the host frame: draw() paints it into an offscreen
// picture and copies the visible slice to the screen. scrollOffset ties the parts together, as the
// source row of that copy and as the shift from host points to content-panel points. A press, its
// moves and its release form one gesture, whose start onMouseDown() records and onMouseMoved()
// turns into a widget drag or a scroll. Hover and repaint requests come from the idle pass
// instead. Without a content panel, drawing, presses and the idle pass do nothing.
constexpr int kWheelStep = 30;      // pixels per unit of wheel distance
constexpr int kAutoScrollBand = 20; // pixels from the top or bottom edge
constexpr int kAutoScrollStep = 10; // pixels per mouse move

bool holdsPressButton(long buttons)
{
    return (buttons & (kLButton | kRButton)) != 0;
}

// Copies source's picture into destination of context, leaving exclusion out.
void copyExclude(COffscreenContext* source, CDrawContext* context, const CRect& destination,
                 const CRect& exclusion, const CPoint& from)
{
    if (destination.isEmpty())
        return;
    // bound() cuts the exclusion down to the destination, so the strips below cannot reach outside
    // it. An exclusion that misses the destination becomes empty, and the picture is copied in one
    // piece.
    CRect cut = exclusion;
    if (exclusion.isEmpty() || cut.bound(destination).isEmpty())
    {
        source->copyFrom(context, destination, from);
        return;
    }
    // The source point moves with the part: with from at (0, 50), a part 100 right of and 20 below
    // the destination's corner is read from (100, 70).
    auto copyPart = [&](const CRect& part)
    {
        if (part.isEmpty())
            return;
        source->copyFrom(context, part,
                         CPoint(from.x + part.left - destination.left, from.y + part.top - destination.top));
    };
    // The side strips take the full height, the top and bottom strips just the width of the cut,
    // so nothing is copied twice. For a 400 x 300 destination at the origin and a cut from (100,
    // 50) to (200, 150) they are 100 x 300, 200 x 300, 100 x 50 and 100 x 150.
    copyPart(CRect(destination.left, destination.top, cut.left, destination.bottom));
    copyPart(CRect(cut.right, destination.top, destination.right, destination.bottom));
    copyPart(CRect(cut.left, destination.top, cut.right, cut.top));
    copyPart(CRect(cut.left, cut.bottom, cut.right, destination.bottom));
}
} // namespace

AFrame::AFrame(CRect& size, CControlListener* listener, int tag, CBitmap* background, CPoint& offset,
               CFrame* frame, InstrumentInterface* instrument, GuiInterface* gui)
    : CControl(size, listener, tag, background), hostFrame(frame), storedWidth(size.width()),
      storedHeight(size.height()), offsetX(offset.x), offsetY(offset.y), gui(gui), instrument(instrument)
{
}

AFrame::~AFrame()
{
    // The content panel belongs to the frame and dies with it. The offscreen picture is reference
    // counted, so it is released with forget(), and the registered views are dropped from the set
    // but not deleted.
    delete contentPanel;
    contentPanel = nullptr;
    if (offscreen != nullptr)
        offscreen->forget();
    offscreen = nullptr;
    views.clear();
}

void AFrame::setContentPanel(APanel* panel)
{
    // From here on the frame owns the panel; a panel that is replaced is not deleted here.
    contentPanel = panel;
    if (panel != nullptr)
        panel->setFrame(this);
}

void AFrame::getViewRect(CRect& r) const
{
    r = size;
    r.top += scrollOffset;
    r.bottom += scrollOffset;
    r.normalize();
}

void AFrame::draw(CDrawContext* context)
{
    if (contentPanel == nullptr)
        return;
    const int width = contentPanel->getWidth();
    const int height = contentPanel->getHeight();
    if (offscreen != nullptr && (offscreen->getWidth() != width || offscreen->getHeight() != height))
    {
        // The content panel changed size: a picture of the new size, painted whole.
        offscreen->forget();
        offscreen = nullptr;
    }
    if (offscreen == nullptr)
    {
        // A new picture holds none of the widgets yet, so the panel is marked out of date before
        // update() runs below.
        offscreen = new COffscreenContext(hostFrame, width, height, MakeCColor(0, 0, 0, 255));
        contentPanel->setUpToDate(false);
    }
    lastContext = context;

    CRect painted(-1, -1, -1, -1);
    contentPanel->update(offscreen, 0, 0, painted);

    CRect exclusion(-1, -1, -1, -1);
    // The views are drawn over the panel at each draw. If the frame's own parent view is among
    // them, its rectangle is left out of the copy to the screen.
    for (CView* view : views)
    {
        view->draw(offscreen);
        if (view == getParentView())
            view->getViewSize(exclusion);
    }
    // The panel's window comes after the views, so that a pop-up lies on top of them in the
    // picture.
    contentPanel->paintWindow(offscreen, 0, 0, painted);

    CRect destination = size;
    destination.offset(-offsetX, -offsetY);
    destination.normalize();
    // Row scrollOffset of the picture lands on the control's top edge. During a resize the picture
    // is still brought up to date, but nothing is copied while the sizes disagree.
    if (!resizing)
        copyExclude(offscreen, context, destination, exclusion, CPoint(0, scrollOffset));
    offscreen->resetClipRect();
}

void AFrame::setDirty(const bool val)
{
    CControl::setDirty(val);
}

void AFrame::trackMouse(int mouseX, int mouseY)
{
    if (contentPanel == nullptr)
        return;
    // Hover comes from this polling; a held button belongs to the drag path.
    if ((mouseX != polledX || mouseY != polledY) && buttonDown == 0)
        contentPanel->mouseMoved(mouseX - size.left, mouseY + scrollOffset - size.top);
    // The position is stored even while a button is held, so a pointer that rests after the
    // release does not count as a new hover move.
    polledX = mouseX;
    polledY = mouseY;
}

bool AFrame::idlePass(int mouseX, int mouseY)
{
    if (contentPanel == nullptr || resizing)
        return false;
    // Hover and widget idling come before the up-to-date check, so a change made by either is
    // reported in the same pass.
    trackMouse(mouseX, mouseY);
    contentPanel->idle();
    return !contentPanel->isUpToDate();
}

void AFrame::idle(int mouseX, int mouseY)
{
    if (idlePass(mouseX, mouseY))
        setDirty(true);
}

void AFrame::idlevst(int mouseX, int mouseY)
{
    if (idlePass(mouseX, mouseY))
        invalid();
}

CMouseEventResult AFrame::onMouseDown(CPoint& where, const long& buttons)
{
    if (contentPanel == nullptr)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    const CPoint p = toPanel(where);
    // Whether a widget took the press is kept for the whole gesture: onMouseMoved() pulls the page
    // only if neither the press nor the drag was taken.
    pressTaken = contentPanel->mousePressed(p.x, p.y, static_cast<int>(buttons));
    buttonDown = 1;
    pressButtons = buttons;
    pressPoint = where;
    if (holdsPressButton(buttons))
    {
        scrollAtPress = scrollOffset;
        pointerYAtPress = where.y;
    }
    // pressPoint already equals where, so this call sends no drag; it records the point and can
    // make a first auto-scroll step.
    return onMouseMoved(where, buttons);
}

CMouseEventResult AFrame::onMouseUp(CPoint& where, const long& buttons)
{
    if (contentPanel != nullptr)
    {
        const CPoint p = toPanel(where);
        contentPanel->mouseReleased(p.x, p.y);
    }
    // This lets trackMouse() send hover moves again.
    buttonDown = 0;
    return kMouseEventHandled;
}

CMouseEventResult AFrame::onMouseMoved(CPoint& where, const long& buttons)
{
    lastMoved = where;
    if (contentPanel == nullptr || !holdsPressButton(buttons))
        return kMouseEventHandled;
    // pressPoint is the last point handled, not the start of the gesture. If the buttons or
    // modifiers differ from those of the press, no drag is sent until they match again.
    if (where != pressPoint && buttons == pressButtons)
    {
        pressPoint = where;
        const CPoint p = toPanel(where);
        const bool dragTaken = contentPanel->mouseDragged(p.x, p.y);
        // The offset is worked out from the values at the press, so clamped moves leave no error
        // behind: pressed at y 200 with offset 100, a pointer at y 150 gives 100 + 200 - 150 =
        // 150.
        if (!dragTaken && !pressTaken && scrollEnabled)
        {
            // The content follows the pointer, like a page being pulled.
            scrollOffset = scrollAtPress + pointerYAtPress - where.y;
            clampScroll();
            setDirty(true);
        }
    }
    // Steps come with mouse events, not with time: a pointer held still in the band does not go on
    // scrolling.
    if (autoScroll && scrollEnabled)
    {
        if (where.y < kAutoScrollBand)
        {
            scrollOffset -= kAutoScrollStep;
            clampScroll();
            setDirty(true);
        }
        else if (size.bottom - where.y < kAutoScrollBand)
        {
            scrollOffset += kAutoScrollStep;
            clampScroll();
            setDirty(true);
        }
    }
    return kMouseEventHandled;
}

bool AFrame::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    return onWheel(nullptr, where, distance);
}

bool AFrame::onWheel(CDrawContext* context, const CPoint& where, float distance)
{
    if (contentPanel == nullptr)
        return false;
    if (context != nullptr)
        lastContext = context;
    // The wheel counts as handled even with scrolling off. When it is on, a positive distance
    // moves toward the top.
    if (!scrollEnabled)
        return true;
    // In float, as the wheel gives it: -0.9 x 30 is -27, truncated toward zero.
    scrollOffset -= static_cast<int>(distance * static_cast<float>(kWheelStep));
    clampScroll();
    setDirty(true);
    return true;
}

bool AFrame::keyDown(VstKeyCode& key)
{
    return contentPanel != nullptr && contentPanel->onKeyDown(key);
}

bool AFrame::keyUp(VstKeyCode& key)
{
    return contentPanel != nullptr && contentPanel->onKeyUp(key);
}

void AFrame::clampScroll()
{
    if (contentPanel != nullptr)
    {
        // A panel of 900 in a control of 300 can scroll by 0 to 600. The upper limit must be
        // applied before the zero check, because it is negative for a short panel.
        const int limit = contentPanel->getHeight() - size.height();
        if (scrollOffset > limit)
            scrollOffset = limit;
    }
    // Never negative, also for a content panel shorter than the control.
    if (scrollOffset < 0)
        scrollOffset = 0;
}

void AFrame::setScrollOffset(int y)
{
    if (contentPanel == nullptr)
        return;
    scrollOffset = y < 0 ? 0 : y;
    clampScroll();
    setDirty(true);
}

void AFrame::enableScroll(bool state)
{
    // Turning scrolling off leaves the current offset in place.
    scrollEnabled = state;
    if (state)
        offscreenMode = true;
}

void AFrame::setHeight(int h)
{
    CRect r = size;
    r.bottom = r.top + h;
    setViewSize(r, false);
}

void AFrame::showMenu(COptionMenu* menu)
{
    if (hostFrame == nullptr || menu == nullptr)
        return;
    // One menu is shown at a time; the earlier one leaves the host frame without being released.
    if (shownMenu != nullptr)
        hostFrame->removeView(shownMenu, false);
    shownMenu = menu;
    // Content-panel coordinates to where the panel is drawn in the host frame, so that every
    // menu opens at its widget whatever the scroll offset.
    CRect r = menu->getViewSize();
    // With the control's top at 20, no offset and a scroll of 50, a menu at panel y 200 opens at
    // 170. The menu keeps this host rectangle, so its panel rectangle must be set again before it
    // is shown another time.
    r.offset(size.left - offsetX, size.top - offsetY - scrollOffset);
    r.normalize();
    menu->setViewSize(r, true);
    hostFrame->addView(menu);
    menu->takeFocus();
}

void AFrame::hideMenu(bool forget)
{
    if (shownMenu == nullptr)
        return;
    COptionMenu* menu = shownMenu;
    // The pointer is cleared before the removal, so a call that comes back during it finds no menu
    // to hide twice.
    shownMenu = nullptr;
    if (hostFrame != nullptr)
        hostFrame->removeView(menu, forget);
}

void AFrame::showTextEdit(CTextEdit* edit)
{
    if (hostFrame == nullptr)
        return;
    hostFrame->addView(edit);
    hostFrame->removeView(this, false);
}

void AFrame::close()
{
    if (shownMenu != nullptr)
    {
        if (hostFrame != nullptr)
            hostFrame->removeView(shownMenu, false);
        shownMenu = nullptr;
    }
    // The panel is only made invisible here; the destructor deletes it. With the picture gone, a
    // later draw() would make a new one and paint it whole.
    if (contentPanel != nullptr)
        contentPanel->setVisible(false);
    if (offscreen != nullptr)
        offscreen->forget();
    offscreen = nullptr;
}

bool AFrame::resize(int width, int height, int scroll)
{
    // The flag holds off the idle pass and the copy in draw() while the control, the host frame
    // and the instrument have different sizes.
    resizing = true;
    CRect r = size;
    r.right = r.left + width;
    r.bottom = r.top + height;
    if (scroll != -1)
        scrollOffset = scroll;
    // clampScroll() cannot be used yet, since it reads the control's old height. A panel of 900
    // and a new height of 400 bring an offset of 700 down to 500.
    if (contentPanel != nullptr && scrollOffset > contentPanel->getHeight() - height)
        scrollOffset = contentPanel->getHeight() - height;
    if (scrollOffset < 0)
        scrollOffset = 0;
    setViewSize(r, true);
    if (hostFrame != nullptr)
        hostFrame->setSize(r.left + width, r.top + height);
    setMouseableArea(r);
    if (instrument != nullptr)
        instrument->setFrameSize(r.left + width, r.top + height);
    if (hostFrame != nullptr)
    {
        hostFrame->invalidate(CRect(0, 0, hostFrame->getWidth(), hostFrame->getHeight()));
        hostFrame->setDirty(true);
    }
    resizing = false;
    return true;
}

bool AFrame::setSize(int width, int height)
{
    if (hostFrame != nullptr)
        hostFrame->setSize(width, height);
    // Unlike resize(), this leaves the control's own rectangle alone, and clampScroll() below
    // therefore works with its present height.
    setMouseableArea(CRect(size.left, size.top, size.left + width, size.top + height));
    storedWidth = width;
    storedHeight = height;
    if (scrollEnabled && contentPanel != nullptr)
    {
        clampScroll();
        setDirty(true);
    }
    return true;
}

void AFrame::setCurrentPosition(int x, int y)
{
    if (contentPanel != nullptr)
        contentPanel->currentPositionChanged(x - size.left, y + scrollOffset);
}
