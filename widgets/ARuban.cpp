// ARuban: the mapping between pixels and values, the spring-back and the pointer.
#include "ARuban.h"

#include "APanel.h"
#include "BitmapManager.h"
#include "GuiInterface.h"
#include "InstrumentInterface.h"
#include "WidgetHelpers.h"
#include "cbitmap.h"
#include "cdrawcontext.h"

ARuban::ARuban(InstrumentInterface* instrument, GuiInterface* gui, int id)
    : instrument(instrument), gui(gui), parameterId(id)
{
    handle = BitmapManager::getBitmap(198);
    handle->setTransparentColor(CColor{0, 255, 0, 0});
    if (gui != nullptr)
        gui->addParameterListener(id, this);
    if (instrument != nullptr)
        position.store(value2pos(instrument->getParameter(id)), std::memory_order_relaxed);
}

ARuban::~ARuban()
{
    releasePointer();
    if (gui != nullptr)
        gui->removeParameterListener(parameterId, this);
}

// The flag pairs each hide with one show, so the release, a lost focus and the destructor can all
// call this in any order.
void ARuban::releasePointer()
{
    if (!pointerHidden)
        return;
    pointerHidden = false;
    showMousePointer();
}

void ARuban::setBounds(int newX, int newY, int w, int h)
{
    range = w - kMargin;
    // pos2value divides by range, so a strip no wider than the margin still gets 1.
    if (range < 1)
        range = 1;
    centre = range / 2;
    reference.store(centre, std::memory_order_relaxed);
    AComponent::setBounds(newX, newY, w, h);
}

// The reference position always maps to centre / range, about 0.5. With range 200, centre 100 and
// reference 100, position 200 gives (100 * 0.5 + 100) / 200 = 0.75; pressed at 0 instead, the same
// position gives 1.0.
float ARuban::pos2value(int p) const
{
    const int ref = reference.load(std::memory_order_relaxed);
    return (static_cast<float>(p - ref) * scale + static_cast<float>(centre)) / static_cast<float>(range);
}

// The inverse of pos2value for the current reference, held within 0 to range. The negated test
// also catches NaN, which ends at position 0.
int ARuban::value2pos(float v) const
{
    // Any float may be pushed; beyond +-4 the handle is at an end anyway.
    if (!(v > -4.0f))
        v = -4.0f;
    if (v > 4.0f)
        v = 4.0f;
    const int ref = reference.load(std::memory_order_relaxed);
    int p = ref - centre + static_cast<int>(static_cast<float>(range) * (0.5f + (v - 0.5f) / scale));
    return p < 0 ? 0 : p > range ? range : p;
}

// Sends a value only when the position really changes, so repeated events on one pixel cost
// nothing.
void ARuban::move(int p)
{
    p = p < 0 ? 0 : p > range ? range : p;
    if (p == position.load(std::memory_order_relaxed))
        return;
    position.store(p, std::memory_order_relaxed);
    if (instrument != nullptr)
        instrument->setParameter(parameterId, pos2value(p));
    repaint();
}

void ARuban::setValue(int p)
{
    move(p);
}

bool ARuban::mousePressed(int px, int, int)
{
    if (!pointerHidden)
    {
        pointerHidden = true;
        hideMousePointer();
    }
    state = kDragging;
    // Set before move, which converts through it: wherever the strip is pressed, the value starts
    // near 0.5.
    reference.store(px > range ? range : px, std::memory_order_relaxed);
    move(px);
    // Needed even when move found no change, because the new state alone makes the handle visible.
    repaint();
    return true;
}

bool ARuban::mouseDragged(int px, int)
{
    if (state == kDragging)
        move(px);
    return true;
}

bool ARuban::mouseReleased(int, int)
{
    releasePointer();
    state = kReleased;
    repaint();
    return true;
}

void ARuban::focusLost()
{
    AComponent::focusLost();
    // The release may never come (the window went mid-drag): the pointer comes back all the same
    // and the strip springs back at the next idle.
    releasePointer();
    if (state == kDragging)
        state = kReleased;
}

// The parameter hides the member of the same name: here state means visible or not. Hiding the
// strip first ends any hold.
void ARuban::setVisible(bool state)
{
    if (!state)
        focusLost();
    AComponent::setVisible(state);
}

void ARuban::idle()
{
    if (shown.load(std::memory_order_relaxed) != 0 &&
        static_cast<double>(getTimeMillis()) > lastUpdate.load(std::memory_order_relaxed) + kShowFor)
    {
        shown.store(0, std::memory_order_relaxed);
        repaint();
    }
    if (state == kReleased)
    {
        // Must run before the reference is reset. With range 200, a press at 40 dragged to 100
        // stands at 0.65; resetting first would make 100 the target, move would see no change and
        // 0.5 would never be sent.
        move(value2pos(0.5f));
        state = kIdle;
        reference.store(centre, std::memory_order_relaxed);
    }
}

// Stores the position directly instead of through move, so a pushed value is not sent back. Each
// push also restarts the 750 ms for which the handle stays visible.
void ARuban::setParameter(int, float v)
{
    lastUpdate.store(static_cast<double>(getTimeMillis()), std::memory_order_relaxed);
    const bool wasShown = shown.exchange(1, std::memory_order_relaxed) != 0;
    const int p = value2pos(v);
    // The exchange stands first so that it runs every time; after a || that was already true it
    // would be skipped.
    if (p != position.exchange(p, std::memory_order_relaxed) || !wasShown)
        repaint();
}

void ARuban::paint(CDrawContext* context, int atX, int atY)
{
    CRect area(atX, atY, atX + width, atY + height);
    // Drawn even when the handle is hidden, as this is what wipes the old one away.
    if (APanel* panel = getContainerPanel())
        panel->paintBack(context, area, CPoint(x, y), 255);
    if (!isHandleVisible())
        return;
    const int p = getPosition();
    CRect r(atX + p, atY, atX + p + kHandleWidth, atY + kHandleHeight);
    handle->drawTransparent(context, r, CPoint(0, 0));
}
