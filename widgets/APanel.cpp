// APanel: painting, updating, pop-ups, idle and event dispatch of a panel of widgets.
#include "APanel.h"

#include "AFrame.h"
#include "AWindow.h"
#include "WidgetHelpers.h"
#include "cdrawcontext.h"

namespace
{
constexpr int kPopupBottomMargin = 30; // pixels kept free at the bottom of the view
constexpr unsigned char kOpaque = 255;

// Marks a pop-up and everything in it as painted, before it is painted whole; a clear arriving
// during the paint is kept.
void markPainted(AComponent* c)
{
    c->setUpToDate(true);
    if (APanel* panel = c->asPanel())
        for (AComponent* child : panel->getComponents())
            markPainted(child);
}
} // namespace

APanel::APanel(InstrumentInterface* instrument, GuiInterface* gui) : gui(gui), instrument(instrument) {}

APanel::~APanel() = default;

AFrame* APanel::getFrame()
{
    // The nearest panel holding a frame answers, climbing through the containers; a panel tree not
    // attached to a frame gives null.
    if (frame != nullptr)
        return frame;
    APanel* parent = getContainerPanel();
    return parent != nullptr ? parent->getFrame() : nullptr;
}

int APanel::getAbsolutePosX(bool inWindow)
{
    int pos = AComponent::getAbsolutePosX(inWindow);
    if (inWindow && frame != nullptr)
        pos += frame->getOffsetX();
    return pos;
}

int APanel::getAbsolutePosY(bool inWindow)
{
    int pos = AComponent::getAbsolutePosY(inWindow);
    // Scrolling moves the content up, hence the subtraction: position 100, frame offset 10 and
    // scroll offset 40 give 70.
    if (inWindow && frame != nullptr)
        pos += frame->getOffsetY() - frame->getScrollOffset();
    return pos;
}

void APanel::paint(CDrawContext* context, int atX, int atY)
{
    // Stops a paint that leads back into this panel. The flag is shared with the clipped paint and
    // also makes update return at once.
    if (painting)
        return;
    painting = true;
    CRect area = getRectAt(atX, atY);
    paintBack(context, area, CPoint(0, 0), kOpaque);
    for (AComponent* child : children)
    {
        const int cx = atX + child->getX();
        const int cy = atY + child->getY();
        // Each child is confined to its own rectangle, and the clip is widened to the panel again
        // afterwards so that the foreground is not cut to the last child.
        context->setClipRect(child->getRectAt(cx, cy));
        child->paint(context, cx, cy);
        context->setClipRect(area);
    }
    paintForeground(context, area, CPoint(0, 0), kOpaque);
    painting = false;
}

void APanel::paint(CDrawContext* context, int atX, int atY, CRect& clip)
{
    if (painting)
        return;
    painting = true;
    context->setClipRect(clip);
    const CRect area = getRectAt(atX, atY);
    // Where the clip starts within the panel, so that the background lines up with a full paint: a
    // panel at x 100 with a clip starting at 130 gives offset 30.
    const CPoint offset(clip.left - area.left, clip.top - area.top);
    paintBack(context, clip, offset, kOpaque);
    for (AComponent* child : children)
    {
        const int cx = atX + child->getX();
        const int cy = atY + child->getY();
        CRect part = child->getRectAt(cx, cy);
        if (part.isEmpty() || clip.isEmpty())
            continue;
        // Cuts the child's rectangle down to its overlap with the clip; a child wholly outside
        // ends up empty and is skipped. The child still gets its full position, with the overlap
        // passed separately.
        part.bound(clip);
        if (part.isEmpty())
            continue;
        context->setClipRect(part);
        child->paint(context, cx, cy, part);
    }
    context->setClipRect(clip);
    paintForeground(context, clip, offset, kOpaque);
    painting = false;
}

void APanel::paintBack(CDrawContext* context, CRect& area, const CPoint& offset, unsigned char alpha)
{
    // Each level adds its own position to turn the offset into its container's coordinates: for a
    // panel at (20, 5), offset (3, 4) becomes (23, 9). The area stays as it is, being in drawing
    // coordinates. A panel without a container paints nothing here.
    if (APanel* parent = getContainerPanel())
        parent->paintBack(context, area, CPoint(offset.x + x, offset.y + y), alpha);
}

// Picks the cheapest repaint that suffices: the whole panel if its own flag is down, else the
// dirty rectangle, else the children one by one. A call arriving during an update or a paint does
// nothing.
void APanel::update(CDrawContext* context, int atX, int atY, CRect& painted)
{
    if (updating || painting)
        return;
    updating = true;
    // The base class test is named on purpose: the panel's override also asks the children, and
    // one stale child would then repaint the whole panel.
    if (!AComponent::isUpToDate())
    {
        // Raised before painting, so that a repaint request made while painting lowers it again
        // and is served by the next update.
        setUpToDate(true);
        paint(context, atX, atY);
        painted = getRectAt(atX, atY);
    }
    else if (!dirtyRect.isEmpty())
    {
        // The dirty rectangle is in panel coordinates, so a copy is moved to where the panel is
        // drawn: 10 to 50 across in a panel at x 100 becomes 110 to 150. The member is emptied
        // before the paint, so a rectangle added during it is kept.
        CRect area = dirtyRect;
        area.offset(atX, atY);
        dirtyRect(-1, -1, -1, -1);
        paint(context, atX, atY, area);
        painted = area;
    }
    else
    {
        const CRect own = getRectAt(atX, atY);
        // Declared outside the loop because its content carries over: a child panel being updated
        // receives the area left by the child before it and repaints those of its own children
        // that lie under that area.
        CRect changedArea(-1, -1, -1, -1);
        for (AComponent* child : children)
        {
            const int cx = atX + child->getX();
            const int cy = atY + child->getY();
            const CRect r = child->getRectAt(cx, cy);
            // painted grows as the loop goes on, so a later child, drawn above, is restored when
            // an earlier one has painted beneath it. If a child at (0, 0, 40, 40) repaints, an
            // up-to-date one at (30, 30, 60, 60) after it is painted too.
            const bool covered = !painted.isEmpty() && r.rectOverlap(painted);
            if (!covered && !child->needsUpdate())
            {
                // Nothing to paint: what its update would answer, without touching the clip, so
                // that a pass over an up-to-date tree costs no drawing state. A quiet panel hands
                // the area it was given back unchanged.
                if (child->asPanel() == nullptr)
                    changedArea(-1, -1, -1, -1);
                continue;
            }
            context->setClipRect(r);
            if (covered)
            {
                // It may have been covered by what was just repainted.
                child->paint(context, cx, cy);
                changedArea = r;
            }
            else
            {
                child->update(context, cx, cy, changedArea);
            }
            context->setClipRect(own);
            if (!changedArea.isEmpty())
                unionRect(painted, changedArea);
        }
        // Redraws the foreground over what has been repainted below it. This runs even if nothing
        // was, so an override must cope with an empty area.
        paintForeground(context, painted, CPoint(painted.left - atX, painted.top - atY), kOpaque);
    }
    updating = false;
}

bool APanel::isUpToDate()
{
    if (!AComponent::isUpToDate())
        return false;
    for (AComponent* child : children)
        if (!child->isUpToDate())
            return false;
    // The pop-up is asked last and counts here, although it is not in the list of children.
    if (window != nullptr)
        return window->isUpToDate();
    return true;
}

bool APanel::needsUpdate()
{
    // Mirrors the cases update acts on: own flag, dirty rectangle, children. The pop-up is left
    // out because update does not paint it; paintWindow does.
    if (!AComponent::isUpToDate() || !dirtyRect.isEmpty())
        return true;
    for (AComponent* child : children)
        if (child->needsUpdate())
            return true;
    return false;
}

void APanel::paintWindow(CDrawContext* context, int atX, int atY, CRect& painted)
{
    if (window == nullptr)
        return;
    markPainted(window);
    window->paint(context, atX + window->getX(), atY + window->getY());
    unionRect(painted, window->getRectAt(window->getX(), window->getY()));
}

bool APanel::showWindow(AWindow* w)
{
    if (APanel* parent = getContainerPanel())
    {
        // A nested panel turns the location into its container's coordinates and passes the
        // request up: a pop-up at (5, 5) in a panel at (20, 30) arrives at (25, 35). The rest of
        // the method thus runs in the root panel.
        w->setLocation(w->getX() + x, w->getY() + y);
        return parent->showWindow(w);
    }
    if (window != nullptr)
    {
        if (window == w)
            return true;
        // An auto-hiding pop-up never displaces one that cannot auto-hide.
        if (!window->canAutoHide() && w->canAutoHide())
            return false;
        hideWindow(nullptr);
    }
    if (frame != nullptr)
    {
        if (AFrame::menuIsShowing())
            return false;
        CRect view;
        frame->getViewRect(view);
        const int bottom = view.bottom - kPopupBottomMargin;
        int wx = w->getX();
        int wy = w->getY();
        // The far edge is corrected before the near one, so a pop-up too big for the view keeps
        // its left and top edges visible. In a view from 0 to 400, a width of 150 at 300 moves to
        // 250; a width of 500 goes to -100 and then to 0.
        if (wx + w->getWidth() > view.right)
            wx = view.right - w->getWidth();
        if (wx < view.left)
            wx = view.left;
        if (wy + w->getHeight() > bottom)
            wy = bottom - w->getHeight();
        if (wy < view.top)
            wy = view.top;
        w->setLocation(wx, wy);
    }
    // Runs before window names w, so during this call getWindow does not yet return it.
    w->aboutToShow();
    w->setContainer(this);
    window = w;
    return true;
}

void APanel::hideWindow(AWindow* w)
{
    if (APanel* parent = getContainerPanel())
    {
        parent->hideWindow(w);
        return;
    }
    // Naming a pop-up other than the one shown changes nothing, so an owner can hide its own
    // without closing another's.
    if (window == nullptr || (w != nullptr && w != window))
        return;
    // Without this, drags and releases would still go to the hidden pop-up, which its owner may
    // delete.
    if (focusComponent == window)
        focusComponent = nullptr;
    if (frame != nullptr)
        frame->setDirty(true);
    // Merged: two hides before one update both leave their area to repaint.
    unionRect(dirtyRect, window->getRectAt(window->getX(), window->getY()));
    window = nullptr;
}

AWindow* APanel::getWindow()
{
    if (window != nullptr)
        return window;
    APanel* parent = getContainerPanel();
    return parent != nullptr ? parent->getWindow() : nullptr;
}

void APanel::setAutoScroll(bool state)
{
    if (APanel* parent = getContainerPanel())
        parent->setAutoScroll(state);
    else if (frame != nullptr)
        frame->setAutoScroll(state);
}

void APanel::removeComponent(AComponent* c)
{
    // A component that is not a child must not be touched further: its rectangle would be
    // meaningless in this panel's coordinates.
    if (!containsComponent(c))
        return;
    // Both pointers are dropped without calling focusLost or mouseExited on the component; left in
    // place, they would dangle once its owner deletes it.
    if (focusComponent == c)
        focusComponent = nullptr;
    if (hoverComponent == c)
        hoverComponent = nullptr;
    // Merged, as for hidden pop-ups.
    unionRect(dirtyRect, c->getRectAt(c->getX(), c->getY()));
    AContainer::removeComponent(c);
}

void APanel::repaintComponent(AComponent* c)
{
    c->repaint();
}

void APanel::idle()
{
    // A child's idle that leads back here must not start a second pass over the same list.
    if (idling)
        return;
    idling = true;
    if (window != nullptr)
        window->idle();
    // Cleared after the pop-up's idle, so changes made by that do not stop the pass. Children
    // missed when a pass stops get their turn in a later one.
    changed = false;
    // By index: a child's idle may change the list, and the pass then stops.
    for (std::size_t i = 0; i < children.size() && !changed; ++i)
        children[i]->idle();
    idling = false;
}

void APanel::giveFocusTo(AComponent* c)
{
    // c must not be null. The new component gains the focus before the old one loses it, and
    // focusComponent still names the old one during both calls.
    if (c == focusComponent)
        return;
    c->focusGained();
    if (focusComponent != nullptr)
        focusComponent->focusLost();
    focusComponent = c;
}

void APanel::focusLost()
{
    // Passed down first, so that a focused widget inside nested panels hears of it too.
    if (focusComponent != nullptr)
        focusComponent->focusLost();
    focusComponent = nullptr;
    AComponent::focusLost();
}

bool APanel::mouseMoved(int px, int py)
{
    // The pop-up lies above the children, so it is tried first and nothing beneath it sees the
    // move.
    if (window != nullptr && window->contains(px, py))
    {
        giveFocusTo(window);
        return window->mouseMoved(px - window->getX(), py - window->getY());
    }
    // By index from the top: a child's handler may change the list.
    for (std::size_t i = children.size(); i-- > 0;)
    {
        // Guards against a list that shrank: if the handler of child 4 of 5 removes two and
        // declines the event, index 3 is skipped and the search goes on at 2.
        if (i >= children.size())
            continue;
        AComponent* child = children[i];
        // A child that declines the move lets the one beneath it try, and hover goes to the child
        // that accepted.
        if (child->contains(px, py) && child->mouseMoved(px - child->getX(), py - child->getY()))
        {
            if (hoverComponent != child)
            {
                if (hoverComponent != nullptr)
                    hoverComponent->mouseExited();
                hoverComponent = child;
            }
            return true;
        }
    }
    if (hoverComponent != nullptr)
        hoverComponent->mouseExited();
    hoverComponent = nullptr;
    return false;
}

bool APanel::mousePressed(int px, int py, int buttons)
{
    if (window != nullptr && window->contains(px, py))
    {
        giveFocusTo(window);
        window->mousePressed(px - window->getX(), py - window->getY(), buttons);
        // A press inside the pop-up counts as taken whatever the pop-up answers, so it does not
        // fall through to the widgets below.
        return true;
    }
    // By index from the top: a child's handler may change the list.
    for (std::size_t i = children.size(); i-- > 0;)
    {
        if (i >= children.size())
            continue;
        AComponent* child = children[i];
        if (!child->isVisible() || !child->contains(px, py))
            continue;
        // Focus comes before the press, because drags and releases are sent to the focused
        // component. If this child declines, the next candidate takes the focus over.
        giveFocusTo(child);
        if (child->mousePressed(px - child->getX(), py - child->getY(), buttons))
            return true;
    }
    // Nobody took it: the panel is repainted whole and nothing keeps the focus.
    repaint();
    if (focusComponent != nullptr)
        focusComponent->focusLost();
    focusComponent = nullptr;
    return false;
}

bool APanel::mouseDragged(int px, int py)
{
    if (focusComponent == nullptr)
        return false;
    // There is no bounds test, so a drag continues after leaving the widget. Its coordinates may
    // then be negative: for a widget at (50, 20), a drag at (30, 90) arrives as (-20, 70).
    return focusComponent->mouseDragged(px - focusComponent->getX(), py - focusComponent->getY());
}

bool APanel::mouseReleased(int px, int py)
{
    if (focusComponent == nullptr)
        return false;
    focusComponent->mouseReleased(px - focusComponent->getX(), py - focusComponent->getY());
    return true;
}

bool APanel::mouseExited()
{
    if (hoverComponent != nullptr)
        hoverComponent->mouseExited();
    hoverComponent = nullptr;
    return true;
}

bool APanel::onWheel(int px, int py, float distance)
{
    if (window != nullptr)
    {
        if (window->contains(px, py))
        {
            giveFocusTo(window);
            return window->onWheel(px - window->getX(), py - window->getY(), distance);
        }
        // Turning the wheel outside the pop-up closes it, and the same event still goes to the
        // child under the pointer.
        hideWindow(nullptr);
    }
    // By index from the top: a child's handler may change the list.
    for (std::size_t i = children.size(); i-- > 0;)
    {
        if (i >= children.size())
            continue;
        AComponent* child = children[i];
        if (child->contains(px, py))
        {
            giveFocusTo(child);
            // The topmost child under the pointer settles the matter: unlike a press, a wheel
            // event it declines is not offered to those beneath.
            return child->onWheel(px - child->getX(), py - child->getY(), distance);
        }
    }
    if (focusComponent != nullptr)
        focusComponent->focusLost();
    focusComponent = nullptr;
    return true;
}

bool APanel::onKeyDown(VstKeyCode& key)
{
    // Keys are offered in list order, regardless of the focus, until a child accepts; nested
    // panels pass them on in the same way. The index copes with a handler that changes the list.
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i]->onKeyDown(key))
            return true;
    return false;
}

bool APanel::onKeyUp(VstKeyCode& key)
{
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i]->onKeyUp(key))
            return true;
    return false;
}

AComponent* APanel::getComponentAt(int px, int py)
{
    for (AComponent* child : children)
        if (child->contains(px, py))
            return child->getComponentAt(px - child->getX(), py - child->getY());
    return this;
}

void APanel::currentPositionChanged(int px, int py)
{
    for (AComponent* child : children)
        child->currentPositionChanged(px, py);
}

void APanel::setVisible(bool state)
{
    for (AComponent* child : children)
        child->setVisible(state);
}
