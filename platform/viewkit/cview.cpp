// Host view kit views: the view base (size, flags, attributes) and the container (drawing its
// children, routing the mouse).
#include "cview.h"

#include "cbitmap.h"
#include "cframe.h"
#include "ctooltipsupport.h"
#include "vstcontrols.h"

#include <algorithm>
#include <cstring>

// --- CView -------------------------------------------------------------------------------------------

CView::CView(const CRect& size) : size(size), mouseableArea(size) {}

CView::~CView()
{
    // Gives back the reference taken by setBackground or by the container's constructor.
    if (pBackground != nullptr)
        pBackground->forget();
}

void CView::draw(CDrawContext* context)
{
    if (pBackground != nullptr)
    {
        if (transparencyEnabled)
            pBackground->drawTransparent(context, size);
        else
            pBackground->draw(context, size);
    }
    setDirty(false);
}

// Redraws the whole view whatever updateRect is; the clip set by CViewContainer::drawChild limits
// what reaches the screen.
void CView::drawRect(CDrawContext* context, const CRect& updateRect)
{
    draw(context);
}

CMouseEventResult CView::onMouseDown(CPoint& where, const long& buttons)
{
    // This answer lets the container offer the press to the next view below.
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseUp(CPoint& where, const long& buttons)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseMoved(CPoint& where, const long& buttons)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseEntered(CPoint& where, const long& buttons)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseExited(CPoint& where, const long& buttons)
{
    return kMouseEventNotImplemented;
}

bool CView::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    return false;
}

long CView::onKeyDown(VstKeyCode& keyCode)
{
    return -1;
}

long CView::onKeyUp(VstKeyCode& keyCode)
{
    return -1;
}

bool CView::hitTest(const CPoint& where, const long& buttons)
{
    // Tests the mouseable area, which can differ from the drawn size. Like size, it is in the
    // coordinates of the parent's children.
    return mouseableArea.pointInside(where);
}

void CView::setDirty(const bool val)
{
    dirty = val;
}

void CView::invalid()
{
    // The area goes straight to the frame, so the flag is cleared to keep collectDirtyViews from
    // reporting it again.
    setDirty(false);
    invalidRect(size);
}

void CView::invalidRect(const CRect rect)
{
    if (pParentFrame == nullptr || rect.isEmpty())
        return;
    // rect is in the parent's children's coordinates.
    CPoint topLeft = rect.getTopLeft();
    if (pParentView != nullptr)
        pParentView->localToFrame(topLeft);
    pParentFrame->invalidRect(CRect(topLeft, rect.getSize()));
}

// Also resets the mouseable area, so a special area has to be set again after a resize. With
// invalidate, the old place is reported at once and the new one through the dirty flag; without
// it, repainting is up to the caller.
void CView::setViewSize(const CRect& rect, bool invalidate)
{
    const CRect old = size;
    size = rect;
    mouseableArea = rect;
    if (invalidate)
    {
        if (old != rect)
            invalidRect(old);
        setDirty(true);
    }
}

void CView::setVisible(bool state)
{
    if (visible == state)
        return;
    visible = state;
    // Marked when hiding too: collectDirtyViews ignores visibility, so the area of a view just
    // hidden is still repainted without it.
    setDirty(true);
}

void CView::takeFocus() {}

void CView::looseFocus() {}

void CView::setBackground(CBitmap* background)
{
    if (background == pBackground)
        return;
    // The new bitmap is remembered before the old one is forgotten, so it survives even if the old
    // one held the last reference to it. Null just removes the background.
    if (background != nullptr)
        background->remember();
    if (pBackground != nullptr)
        pBackground->forget();
    pBackground = background;
    setDirty(true);
}

bool CView::attached(CView* parent)
{
    pParentView = parent;
    if (parent != nullptr)
        setParentFrame(parent->getFrame());
    attachedFlag = true;
    return true;
}

// Only unlinks the view. The reference is dropped by the container, and only if its caller asked
// for that.
bool CView::removed(CView* parent)
{
    attachedFlag = false;
    pParentView = nullptr;
    setParentFrame(nullptr);
    return true;
}

// A plain view adds no offset of its own, because its points are already in the parent's
// coordinates; containers add theirs in their override.
CPoint& CView::localToFrame(CPoint& point) const
{
    if (pParentView != nullptr)
        return pParentView->localToFrame(point);
    return point;
}

CPoint& CView::frameToLocal(CPoint& point) const
{
    if (pParentView != nullptr)
        return pParentView->frameToLocal(point);
    return point;
}

CRect CView::getFrameRect() const
{
    // The position is shifted by the containers above and the size is kept: a view at (10, 5) in a
    // container at (100, 50) directly on the frame gives (110, 55).
    CPoint topLeft = size.getTopLeft();
    if (pParentView != nullptr)
        pParentView->localToFrame(topLeft);
    return CRect(topLeft, size.getSize());
}

bool CView::getAttributeSize(const CViewAttributeID id, long& outSize) const
{
    const auto it = attributes.find(id);
    if (it == attributes.end())
        return false;
    outSize = static_cast<long>(it->second.size());
    return true;
}

bool CView::getAttribute(const CViewAttributeID id, const long inSize, void* outData, long& outSize) const
{
    const auto it = attributes.find(id);
    // A buffer that is too small fails as a whole: nothing is copied and outSize stays untouched.
    // getAttributeSize gives the size needed.
    if (it == attributes.end() || outData == nullptr || inSize < static_cast<long>(it->second.size()))
        return false;
    if (!it->second.empty())
        std::memcpy(outData, it->second.data(), it->second.size());
    outSize = static_cast<long>(it->second.size());
    return true;
}

// Copies the bytes and replaces an earlier value. Size 0 is allowed, even with null data, and
// leaves an attribute that exists but is empty.
bool CView::setAttribute(const CViewAttributeID id, const long inSize, const void* inData)
{
    if (inSize < 0 || (inSize > 0 && inData == nullptr))
        return false;
    const auto* bytes = static_cast<const unsigned char*>(inData);
    attributes[id].assign(bytes, bytes + inSize);
    return true;
}

bool CView::removeAttribute(const CViewAttributeID id)
{
    return attributes.erase(id) > 0;
}

std::string CView::getTooltipText() const
{
    const auto it = attributes.find(kCViewTooltipAttribute);
    if (it == attributes.end() || it->second.empty())
        return {};
    const auto* text = reinterpret_cast<const char*>(it->second.data());
    // The stored bytes need not end with a zero, so the length is bounded by the attribute's size;
    // a terminator stored along with the text is not included.
    return std::string(text, strnlen(text, it->second.size()));
}

// --- CViewContainer ------------------------------------------------------------------------------------

CViewContainer::CViewContainer(const CRect& size, CFrame* parent, CBitmap* background) : CView(size)
{
    pParentFrame = parent;
    if (background != nullptr)
    {
        background->remember();
        pBackground = background;
    }
}

CViewContainer::~CViewContainer()
{
    removeAll(true);
}

// Takes over the caller's reference instead of adding one; removing with withForget releases it.
// Null and views already in the list are ignored, so a child is never listed twice.
void CViewContainer::addView(CView* view)
{
    if (view == nullptr || isChild(view))
        return;
    children.push_back(view);
    view->attached(this);
    view->setDirty(true);
}

void CViewContainer::addView(CView* view, CRect& area, bool enabled)
{
    addView(view);
    if (view != nullptr)
    {
        // Set after addView and also applied if the view was already a child. A later setViewSize
        // overwrites this area.
        view->setMouseableArea(area);
        view->setMouseEnabled(enabled);
    }
}

// Clears the uncounted pointers to a view about to leave, so that no later mouse event goes to it.
// Must run while the view is still in the tree.
void CViewContainer::viewWillBeRemoved(CView* view)
{
    if (mouseDownView == view)
        mouseDownView = nullptr;
    if (mouseOverView == view)
        mouseOverView = nullptr;
    // A container that is added again later must not resume a press from before its removal.
    if (view != nullptr && view->isContainer())
        static_cast<CViewContainer*>(view)->mouseDownView = nullptr;
    CFrame* frame = getFrame();
    // The frame is told as well, unless this container is the frame, which would make the call
    // recurse without end.
    if (frame != nullptr && frame != static_cast<CView*>(this))
        frame->viewWillBeRemoved(view);
}

void CViewContainer::removeView(CView* view, const bool& withForget)
{
    const auto it = std::find(children.begin(), children.end(), view);
    if (it == children.end())
        return;
    // The order matters: the notice goes out while the view is still linked, then it leaves the
    // list and is unlinked. forget comes last, as it may delete the view. Without withForget the
    // reference passes to the caller.
    viewWillBeRemoved(view);
    children.erase(it);
    view->removed(this);
    // The vacated area shows the background again at the next idle.
    CView::setDirty(true);
    if (withForget)
        view->forget();
}

void CViewContainer::removeAll(const bool& withForget)
{
    // Takes the last child afresh on each pass instead of iterating, so the loop stays valid if
    // removed() changes the list.
    while (!children.empty())
    {
        CView* view = children.back();
        viewWillBeRemoved(view);
        children.pop_back();
        view->removed(this);
        if (withForget)
            view->forget();
    }
    mouseDownView = nullptr;
    mouseOverView = nullptr;
    CView::setDirty(true);
}

bool CViewContainer::isChild(CView* view) const
{
    return std::find(children.begin(), children.end(), view) != children.end();
}

// Searches the whole subtree by comparing pointers; view itself is not dereferenced.
bool CViewContainer::isChildDeep(CView* view) const
{
    for (CView* child : children)
    {
        if (child == view)
            return true;
        if (child->isContainer() && static_cast<CViewContainer*>(child)->isChildDeep(view))
            return true;
    }
    return false;
}

CView* CViewContainer::getView(long index) const
{
    if (index < 0 || index >= static_cast<long>(children.size()))
        return nullptr;
    return children[static_cast<size_t>(index)];
}

CView* CViewContainer::getViewAt(const CPoint& where, bool deep) const
{
    // where is in the coordinates this container's own position uses; the children count from its
    // top left. With the container at (100, 50), the point (110, 55) becomes (10, 5).
    CPoint local = where;
    local.offset(-size.left, -size.top);
    // Later children are drawn over earlier ones, so the search runs backwards to find the
    // topmost. It goes by view size, not by mouseable area or mouse enabling.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        CView* child = *it;
        if (!child->isVisible() || !child->getViewSize().pointInside(local))
            continue;
        // If nothing inside the nested container is hit, the container itself is the answer.
        if (deep && child->isContainer())
            if (CView* inner = static_cast<CViewContainer*>(child)->getViewAt(local, true))
                return inner;
        return child;
    }
    return nullptr;
}

void CViewContainer::setBackgroundColor(const CColor color)
{
    backgroundColor = color;
    backgroundColorSet = true;
    CView::setDirty(true);
}

void CViewContainer::drawBackgroundRect(CDrawContext* context, const CRect& rect)
{
    CRect area = rect;
    if (pBackground != nullptr)
    {
        // rect is in the children's coordinates, so its corner is also the matching point in the
        // bitmap. A partial redraw starting at (20, 10) takes the bitmap from there and lines up
        // with what is already drawn.
        const CPoint offset = rect.getTopLeft() + backgroundOffset;
        if (transparencyEnabled)
            pBackground->drawTransparent(context, area, offset);
        else
            pBackground->draw(context, area, offset);
    }
    else if (!transparencyEnabled)
    {
        context->setFillColor(backgroundColor);
        context->drawRect(area, kDrawFilled);
    }
}

void CViewContainer::draw(CDrawContext* context)
{
    drawRect(context, size);
}

void CViewContainer::drawChild(CDrawContext* context, CView* child, const CRect& clip)
{
    CRect part = child->getViewSize();
    part.normalize();
    // A child is drawn only where it overlaps the area being updated, so it cannot paint over its
    // surroundings. The clip is left set; the next child replaces it and drawRect restores the
    // caller's.
    part.bound(clip);
    if (part.isEmpty())
        return;
    context->setClipRect(part);
    child->drawRect(context, part);
}

void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (context == nullptr)
        return;
    // Example: a 200 x 100 container at (100, 50) asked to update (150, 60)-(400, 80) first cuts
    // that to (150, 60)-(300, 80), then shifts it to (50, 10)-(200, 30) in its children's
    // coordinates.
    CRect area = updateRect;
    area.bound(size);
    if (area.isEmpty())
        return;
    const CPoint savedOffset = context->getOffset();
    CRect savedClip;
    context->getClipRect(savedClip);

    // Children's coordinates, inside what the caller allowed.
    area.offset(-size.left, -size.top);
    // The caller's clip is shifted the same way and intersected, so a nested container never draws
    // outside what its parent allowed.
    CRect allowed = savedClip;
    allowed.offset(-size.left, -size.top);
    area.bound(allowed);
    context->setOffset(savedOffset + size.getTopLeft());
    if (!area.isEmpty())
    {
        context->setClipRect(area);
        drawBackgroundRect(context, area);
        // Goes from the bottom view to the top one. The size is read again on each pass, so the
        // loop tolerates a list that changes while drawing.
        for (size_t i = 0; i < children.size(); ++i)
        {
            CView* child = children[i];
            if (child->isVisible() && child->checkUpdate(area))
                drawChild(context, child, area);
        }
    }
    // The clip was read under the old offset, so the offset is put back before it.
    context->setOffset(savedOffset);
    context->setClipRect(savedClip);
}

bool CViewContainer::isDirty() const
{
    if (dirty)
        return true;
    for (CView* child : children)
        if (child->isDirty())
            return true;
    return false;
}

void CViewContainer::setDirty(const bool val)
{
    CView::setDirty(val);
    // Clearing reaches the whole subtree, since a repaint of the container covers its children.
    // Setting marks the container alone.
    if (!val)
        for (CView* child : children)
            child->setDirty(false);
}

void CViewContainer::collectDirtyViews(std::vector<CRect>& areas)
{
    // One rectangle stands for the container and all in it, so the children's flags are cleared
    // without being reported separately.
    if (dirty)
    {
        areas.push_back(getFrameRect());
        setDirty(false);
        return;
    }
    for (CView* child : children)
    {
        if (child->isContainer())
            static_cast<CViewContainer*>(child)->collectDirtyViews(areas);
        else if (child->isDirty())
        {
            areas.push_back(child->getFrameRect());
            child->setDirty(false);
        }
    }
}

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const long& buttons)
{
    CPoint local = where;
    local.offset(-size.left, -size.top);
    // A copy: a child may add or remove views while it handles the press.
    const std::vector<CView*> order(children.rbegin(), children.rend());
    for (CView* child : order)
    {
        // isChild comes first: a view in the copy may have been removed by an earlier handler, and
        // then its pointer must not be used.
        if (!isChild(child) || !child->isVisible() || !child->getMouseEnabled() || !child->hitTest(local, buttons))
            continue;
        CBaseObjectGuard guard(child);
        // With a modifier key held, the control's listener is asked first. A nonzero answer uses
        // up the press: the child does not see it and no drag starts.
        if (auto* control = dynamic_cast<CControl*>(child))
            if (control->getListener() != nullptr && (buttons & (kAlt | kShift | kControl | kApple)) != 0 &&
                control->getListener()->controlModifierClicked(nullptr, control, buttons) != 0)
                return kMouseEventHandled;
        // Each child gets its own copy, since it may change the point it is given.
        CPoint childWhere = local;
        const CMouseEventResult result = child->onMouseDown(childWhere, buttons);
        if (result != kMouseEventNotHandled && result != kMouseEventNotImplemented)
        {
            // Only kMouseEventHandled captures the following moves and the release. Other
            // accepting results end the search without a capture, and a child that removed itself
            // during the press is not recorded.
            if (result == kMouseEventHandled && isChild(child))
                mouseDownView = child;
            return result;
        }
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const long& buttons)
{
    CView* view = mouseDownView;
    if (view == nullptr)
        return kMouseEventNotHandled;
    // Cleared before the call, so the capture is over whatever the handler does. The release
    // reaches the pressed view even outside its area.
    mouseDownView = nullptr;
    CPoint local = where;
    local.offset(-size.left, -size.top);
    CBaseObjectGuard guard(view);
    return view->onMouseUp(local, buttons);
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const long& buttons)
{
    CPoint local = where;
    local.offset(-size.left, -size.top);
    // While a press is captured, moves go to that view alone, with no hit test and no enter or
    // exit calls.
    if (mouseDownView != nullptr)
    {
        CView* view = mouseDownView;
        CBaseObjectGuard guard(view);
        return view->onMouseMoved(local, buttons);
    }
    CView* over = nullptr;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->isVisible() && (*it)->getMouseEnabled() && (*it)->hitTest(local, buttons))
        {
            over = *it;
            break;
        }
    if (over != mouseOverView)
    {
        if (mouseOverView != nullptr)
        {
            CView* old = mouseOverView;
            // Cleared before the exit call, so the old view is not sent a second exit if its
            // handler leads back here. Exit comes before the enter of the new view.
            mouseOverView = nullptr;
            CBaseObjectGuard guard(old);
            CPoint p = local;
            old->onMouseExited(p, buttons);
        }
        mouseOverView = over;
        if (over != nullptr)
        {
            CPoint p = local;
            over->onMouseEntered(p, buttons);
        }
    }
    // A view removed during the enter call has had mouseOverView cleared by viewWillBeRemoved, so
    // the mismatch keeps the move from being sent to it.
    if (over == nullptr || mouseOverView != over)
        return kMouseEventNotHandled;
    CBaseObjectGuard guard(over);
    return over->onMouseMoved(local, buttons);
}

CMouseEventResult CViewContainer::onMouseExited(CPoint& where, const long& buttons)
{
    // Passes the exit on to the hovered child. A nested container does the same, so the whole
    // chain of hovered views is told.
    if (mouseOverView != nullptr)
    {
        CView* old = mouseOverView;
        mouseOverView = nullptr;
        CPoint local = where;
        local.offset(-size.left, -size.top);
        CBaseObjectGuard guard(old);
        old->onMouseExited(local, buttons);
    }
    return kMouseEventHandled;
}

bool CViewContainer::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    CPoint local = where;
    local.offset(-size.left, -size.top);
    const std::vector<CView*> order(children.rbegin(), children.rend());
    for (CView* child : order)
        if (isChild(child) && child->isVisible() && child->getMouseEnabled() && child->hitTest(local, buttons))
        {
            CBaseObjectGuard guard(child);
            // A view that does not use the wheel lets it through to the one below, and false at
            // the end passes it back to the caller.
            if (child->onWheel(local, distance, buttons))
                return true;
        }
    return false;
}

long CViewContainer::onKeyDown(VstKeyCode& keyCode)
{
    // Keys are offered in the order the views were added, regardless of visibility or pointer
    // position. The first result other than -1 ends the search.
    const std::vector<CView*> order(children);
    for (CView* child : order)
        if (isChild(child))
        {
            const long result = child->onKeyDown(keyCode);
            if (result != -1)
                return result;
        }
    return -1;
}

long CViewContainer::onKeyUp(VstKeyCode& keyCode)
{
    const std::vector<CView*> order(children);
    for (CView* child : order)
        if (isChild(child))
        {
            const long result = child->onKeyUp(keyCode);
            if (result != -1)
                return result;
        }
    return -1;
}

bool CViewContainer::hitTest(const CPoint& where, const long& buttons)
{
    return CView::hitTest(where, buttons);
}

bool CViewContainer::attached(CView* parent)
{
    return CView::attached(parent);
}

bool CViewContainer::removed(CView* parent)
{
    return CView::removed(parent);
}

void CViewContainer::setParentFrame(CFrame* frame)
{
    CView::setParentFrame(frame);
    // A subtree can be built before it has a frame; its children get the frame here, or null when
    // the container is removed.
    for (CView* child : children)
        child->setParentFrame(frame);
}

void CViewContainer::setVisible(bool state)
{
    CView::setVisible(state);
}

CPoint& CViewContainer::localToFrame(CPoint& point) const
{
    // The top container adds no offset, as its children's coordinates are the frame's.
    if (pParentView == nullptr)
        return point;
    // Adds this container's position, then those above it. With this one at (10, 20) inside
    // another at (100, 50) on the frame, (3, 4) becomes (13, 24), then (113, 74).
    point.offset(size.left, size.top);
    return pParentView->localToFrame(point);
}

CPoint& CViewContainer::frameToLocal(CPoint& point) const
{
    if (pParentView == nullptr)
        return point;
    // Undoes localToFrame from the outside in: (113, 74) becomes (13, 24) in the parent, then (3,
    // 4) here.
    pParentView->frameToLocal(point);
    point.offset(-size.left, -size.top);
    return point;
}
