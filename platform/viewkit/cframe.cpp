// Host view kit frame: the JUCE component embedded in the host's X11 window (mouse and key events
// in, drawing out), or offscreen only; the idle pass that redraws dirty views.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "cframe.h"

#include "aeffguieditor.h"
#include "ctooltipsupport.h"
#include "viewkitthreads.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace
{
// A function-local static is built on first use, so a frame created during static initialisation
// still finds a working mutex.
std::mutex& liveLock()
{
    static std::mutex lock;
    return lock;
}

// Holds plain addresses without owning the frames. Callers must hold liveLock() while they use the
// returned set.
std::set<const CFrame*>& liveFrames()
{
    static std::set<const CFrame*> frames;
    return frames;
}

// One wheel notch (JUCE's 50/256 on Linux) is a distance of 1.
constexpr float kWheelNotch = 50.0f / 256.0f;

// Does not set kDoubleClick or kApple; mouseDown adds the double click itself from the click
// count.
long buttonsFrom(const juce::ModifierKeys& m)
{
    long buttons = 0;
    if (m.isLeftButtonDown())
        buttons |= kLButton;
    if (m.isMiddleButtonDown())
        buttons |= kMButton;
    if (m.isRightButtonDown())
        buttons |= kRButton;
    if (m.isShiftDown())
        buttons |= kShift;
    if (m.isCtrlDown())
        buttons |= kControl;
    if (m.isAltDown())
        buttons |= kAlt;
    return buttons;
}

// Drops the button bits: kLButton | kShift becomes kShift.
long modifiersOnly(long buttons)
{
    return buttons & (kShift | kControl | kAlt | kApple);
}

// Fills either virt or character, not both: Return gives VKEY_RETURN with character 0, while 'a'
// matches no table row and gives virt 0 with character 97. The modifier bits are added in both
// cases.
VstKeyCode keyCodeFrom(const juce::KeyPress& key)
{
    VstKeyCode code{0, 0, 0};
    const int k = key.getKeyCode();
    struct Map
    {
        int juceKey;
        unsigned char virt;
    };
    const Map map[] = {{juce::KeyPress::backspaceKey, VKEY_BACK},  {juce::KeyPress::tabKey, VKEY_TAB},
                       {juce::KeyPress::returnKey, VKEY_RETURN},   {juce::KeyPress::escapeKey, VKEY_ESCAPE},
                       {juce::KeyPress::spaceKey, VKEY_SPACE},     {juce::KeyPress::pageDownKey, VKEY_NEXT},
                       {juce::KeyPress::endKey, VKEY_END},         {juce::KeyPress::homeKey, VKEY_HOME},
                       {juce::KeyPress::leftKey, VKEY_LEFT},       {juce::KeyPress::upKey, VKEY_UP},
                       {juce::KeyPress::rightKey, VKEY_RIGHT},     {juce::KeyPress::downKey, VKEY_DOWN},
                       {juce::KeyPress::pageUpKey, VKEY_PAGEUP},   {juce::KeyPress::insertKey, VKEY_INSERT},
                       {juce::KeyPress::deleteKey, VKEY_DELETE}};
    for (const Map& m : map)
        if (k == m.juceKey)
            code.virt = m.virt;
    if (code.virt == 0)
        code.character = static_cast<VstInt32>(key.getTextCharacter());
    const juce::ModifierKeys mods = key.getModifiers();
    if (mods.isShiftDown())
        code.modifier |= MODIFIER_SHIFT;
    if (mods.isAltDown())
        code.modifier |= MODIFIER_ALTERNATE;
    if (mods.isCtrlDown())
        code.modifier |= MODIFIER_CONTROL;
    return code;
}
} // namespace

// The component inside the host's window: everything it receives goes to the frame.
class FrameComponent : public juce::Component
{
  public:
    explicit FrameComponent(CFrame& frame) : frame(frame)
    {
        // An opaque component promises JUCE that it covers its whole area, so nothing behind it is
        // painted first.
        setOpaque(true);
        // Keys reach the views through the host (effEditKeyDown); only a text edit takes the focus.
        setWantsKeyboardFocus(false);
    }

    void paint(juce::Graphics& g) override
    {
        CDrawContext context(&frame, g, getWidth(), getHeight());
        // JUCE gives position and size but CRect takes edges, hence getRight() and getBottom(): x
        // 10 with width 30 becomes left 10, right 40.
        const juce::Rectangle<int> clip = g.getClipBounds();
        frame.drawRect(&context, CRect(clip.getX(), clip.getY(), clip.getRight(), clip.getBottom()));
        frame.notePainted();
    }

    void mouseDown(const juce::MouseEvent& e) override
    {
        // The press is remembered because drags and the release report the buttons it started
        // with, including kDoubleClick.
        pressButtons = buttonsFrom(e.mods);
        if (e.getNumberOfClicks() > 1)
            pressButtons |= kDoubleClick;
        CPoint where(e.x, e.y);
        frame.onMouseDown(where, pressButtons);
    }

    void mouseDrag(const juce::MouseEvent& e) override
    {
        CPoint where(e.x, e.y);
        // Buttons come from the press and modifier keys from the present moment. A press with
        // kLButton | kShift, dragged after Shift is let go and Ctrl is held, reports kLButton |
        // kControl.
        frame.onMouseMoved(where, (pressButtons & ~modifiersOnly(pressButtons)) | modifiersOnly(buttonsFrom(e.mods)));
    }

    void mouseUp(const juce::MouseEvent& e) override
    {
        CPoint where(e.x, e.y);
        const long buttons = pressButtons;
        // Cleared before the frame is called, so code run by the release already finds no press in
        // progress.
        pressButtons = 0;
        frame.onMouseUp(where, buttons);
    }

    void mouseMove(const juce::MouseEvent& e) override
    {
        CPoint where(e.x, e.y);
        frame.onMouseMoved(where, modifiersOnly(buttonsFrom(e.mods)));
    }

    void mouseExit(const juce::MouseEvent& e) override
    {
        CPoint where(e.x, e.y);
        frame.onMouseExited(where, modifiersOnly(buttonsFrom(e.mods)));
    }

    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        // Undoes the system's reversed scrolling, then scales to notches: a deltaY of 50/256 gives
        // 1, and a reversed -50/256 gives 1 as well. A purely horizontal movement gives 0 and is
        // dropped below.
        const float distance = (wheel.isReversed ? -wheel.deltaY : wheel.deltaY) / kWheelNotch;
        if (distance == 0.0f)
            return;
        frame.onWheel(CPoint(e.x, e.y), distance, buttonsFrom(e.mods));
    }

    bool keyPressed(const juce::KeyPress& key) override
    {
        VstKeyCode code = keyCodeFrom(key);
        // JUCE offers a key to the parent component when this returns false, so just the result 1
        // counts as used; -1 means no view wanted it.
        return frame.onKeyDown(code) == 1;
    }

  private:
    CFrame& frame;
    long pressButtons = 0;
};

// Keeps the JUCE members out of the header. The scope is declared before the component, so
// implicit destruction also removes the component first, the order the destructor follows
// explicitly. The painting flag blocks nested calls of paintPendingNow().
class CFrame::Impl
{
  public:
    std::unique_ptr<viewkit::HostGuiScope> scope;
    std::unique_ptr<FrameComponent> component;
    bool painting = false;
};

// Splits rect in two: the view itself starts at the origin and position keeps the offset in the
// host window. For (20, 10, 420, 310) the view is (0, 0, 400, 300) and position is (20, 10).
CFrame::CFrame(const CRect& rect, void* systemWindow, AEffGUIEditor* editor)
    : CViewContainer(CRect(0, 0, rect.width(), rect.height()), nullptr), impl(std::make_unique<Impl>()),
      pSystemWindow(systemWindow), pEditor(editor), position(rect.left, rect.top)
{
    // The frame is the root and has no parent to attach it, so it sets its own frame pointer and
    // attached flag.
    pParentFrame = this;
    attachedFlag = true;
    {
        // Registered before the early returns below, so isAlive() also answers true for offscreen
        // frames.
        const std::lock_guard<std::mutex> guard(liveLock());
        liveFrames().insert(this);
    }
    if (systemWindow == nullptr || !viewkit::isGuiRunning())
        return;
    // From here until the frame goes, the host's GUI thread is JUCE's message thread.
    impl->scope = std::make_unique<viewkit::HostGuiScope>();
    auto* windowSystem = juce::XWindowSystem::getInstance();
    ::Display* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
    {
        impl->scope.reset(); // no display: offscreen only
        return;
    }
    impl->component = std::make_unique<FrameComponent>(*this);
    auto& component = *impl->component;
    // X11 refuses windows of zero width or height, so an empty rect still gets one pixel.
    component.setBounds(position.x, position.y, std::max(1, rect.width()), std::max(1, rect.height()));
    // As JUCE's own VST wrapper attaches its editor: a child window of the host's, reparented
    // explicitly and flushed before the host moves or resizes it.
    component.setVisible(false);
    component.addToDesktop(0, systemWindow);
    const auto parent = static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(systemWindow));
    juce::X11Symbols::getInstance()->xReparentWindow(display, (::Window) component.getWindowHandle(), parent,
                                                     position.x, position.y);
    juce::X11Symbols::getInstance()->xFlush(display);
    // Shown after the reparenting, so the window does not appear before it has its place inside
    // the host's.
    component.setVisible(true);
}

CFrame::~CFrame()
{
    // Cleared first, so an idle() that arrives during the teardown returns at once.
    openFlag = false;
    // The tooltip is told while the component and the views still exist. Clearing both pointers
    // afterwards keeps viewWillBeRemoved() from using them while removeAll() runs.
    if (pTooltipSupport != nullptr)
        pTooltipSupport->frameGoing();
    pTooltipSupport = nullptr;
    pFocusView = nullptr;
    // Views first (text edits take their JUCE editors off the component), then the component.
    removeAll(true);
    if (impl->component != nullptr)
    {
        impl->component->removeFromDesktop();
        impl->component.reset();
    }
    // Released after the component, because JUCE objects need the message thread set up by the
    // scope until they are gone.
    impl->scope.reset();
    const std::lock_guard<std::mutex> guard(liveLock());
    liveFrames().erase(this);
}

bool CFrame::isAlive(const CFrame* frame)
{
    // The pointer is compared but not dereferenced, so a caller may ask about a frame that has
    // already been deleted.
    const std::lock_guard<std::mutex> guard(liveLock());
    return liveFrames().count(frame) > 0;
}

bool CFrame::hasWindow() const
{
    return impl->component != nullptr;
}

juce::Component* CFrame::getComponent() const
{
    return impl->component.get();
}

void CFrame::notePainted()
{
    ++paintCount;
}

bool CFrame::setSize(CCoord width, CCoord height)
{
    if (width <= 0 || height <= 0)
        return false;
    // The view rectangle stays at the origin; the place in the host window is in position and does
    // not change here.
    size = CRect(0, 0, width, height);
    mouseableArea = size;
    if (pEditor != nullptr)
    {
        // Keeps the editor's own rectangle in step with the frame. Its fields are 16 bits wide,
        // hence the casts.
        pEditor->rect.right = static_cast<VstInt16>(pEditor->rect.left + width);
        pEditor->rect.bottom = static_cast<VstInt16>(pEditor->rect.top + height);
    }
    if (impl->component != nullptr)
        impl->component->setSize(width, height);
    // Marks the whole frame, so the next idle() redraws it at the new size.
    setDirty(true);
    return true;
}

// Answers in host window coordinates by joining position and size again: position (20, 10) with
// size 400 x 300 gives (20, 10, 420, 310).
bool CFrame::getSize(CRect* rect) const
{
    if (rect == nullptr)
        return false;
    *rect = CRect(position.x, position.y, position.x + size.width(), position.y + size.height());
    return true;
}

bool CFrame::getPosition(CCoord& x, CCoord& y) const
{
    x = position.x;
    y = position.y;
    return true;
}

void CFrame::idle()
{
    // A nested call, for example from code that runs during the paint below, would collect and
    // paint again in the middle of this pass.
    if (inIdle || !openFlag)
        return;
    inIdle = true;
    // Tooltip and paint code may release the frame. The extra reference keeps it alive until
    // inIdle has been reset.
    CBaseObjectGuard keep(this);
    // Runs before the dirty views are collected, so whatever the tooltip marks dirty is redrawn in
    // this same pass.
    if (pTooltipSupport != nullptr)
        pTooltipSupport->onIdle();
    std::vector<CRect> areas;
    collectDirtyViews(areas);
    // The areas are clipped to the frame and merged into one rectangle, so two small dirty views
    // far apart also repaint the space between them. The copy is needed because bound() changes
    // its rectangle.
    for (const CRect& area : areas)
        invalidArea.unite(CRect(area).bound(size));
    // With a window the area is handed to JUCE and cleared. Offscreen it is kept until
    // drawInvalidArea() or clearInvalidArea().
    if (impl->component != nullptr)
    {
        if (!invalidArea.isEmpty())
            impl->component->repaint(invalidArea.left, invalidArea.top, invalidArea.width(), invalidArea.height());
        clearInvalidArea();
        paintPendingNow();
    }
    inIdle = false;
}

void CFrame::paintPendingNow()
{
    // Drawing can call invalidRect(), which leads back here while a paint is running. The nested
    // call returns, and its repaint request stays queued with JUCE.
    if (impl->component == nullptr || impl->painting)
        return;
    if (auto* peer = impl->component->getPeer())
    {
        impl->painting = true;
        peer->performAnyPendingRepaintsNow();
        impl->painting = false;
        // Xlib buffers its requests. The flush sends the finished drawing to the server now
        // instead of with some later call.
        if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
            if (::Display* display = windowSystem->getDisplay())
                juce::X11Symbols::getInstance()->xFlush(display);
    }
}

void CFrame::invalidate(const CRect& rect)
{
    // Looks at direct children and just marks them; the redraw waits for the next idle(), unlike
    // invalidRect(), which paints at once in a window.
    for (CView* child : children)
        if (rect.rectOverlap(child->getViewSize()))
            child->setDirty(true);
}

void CFrame::invalidRect(const CRect rect)
{
    CRect area = rect;
    // Puts swapped edges in order before clipping. A rectangle wholly outside the frame ends up
    // empty and is ignored.
    area.normalize();
    area.bound(size);
    if (area.isEmpty())
        return;
    if (impl->component == nullptr)
    {
        invalidArea.unite(area);
        return;
    }
    impl->component->repaint(area.left, area.top, area.width(), area.height());
    paintPendingNow();
}

void CFrame::drawInvalidArea(CDrawContext* context)
{
    if (context == nullptr || invalidArea.isEmpty())
        return;
    // Copied and cleared before drawing, so an area invalidated by the drawing itself starts a new
    // invalid area and is not lost.
    const CRect area = invalidArea;
    clearInvalidArea();
    drawRect(context, area);
}

void CFrame::setFocusView(CView* view)
{
    if (view == pFocusView)
        return;
    CView* old = pFocusView;
    // Stored before the old view is told, so its looseFocus() already sees the new focus through
    // getFocusView().
    pFocusView = view;
    if (old != nullptr)
        old->looseFocus();
}

void CFrame::notePointer(const CPoint& where, long buttons)
{
    // These values answer the mouse queries of offscreen frames, which have no window system to
    // ask.
    lastMouse = where;
    lastButtons = buttons;
}

bool CFrame::getCurrentMouseLocation(CPoint& where) const
{
    if (impl->component != nullptr)
    {
        const juce::Point<int> p = impl->component->getMouseXYRelative();
        where = CPoint(p.x, p.y);
        return true;
    }
    where = lastMouse;
    return true;
}

long CFrame::getCurrentMouseButtons() const
{
    // Reads the state at this moment rather than at the last event JUCE delivered.
    if (impl->component != nullptr)
        return buttonsFrom(juce::ModifierKeys::getCurrentModifiersRealtime());
    return lastButtons;
}

void CFrame::beginEdit(long index)
{
    if (pEditor != nullptr)
        pEditor->beginEdit(static_cast<VstInt32>(index));
}

void CFrame::endEdit(long index)
{
    if (pEditor != nullptr)
        pEditor->endEdit(static_cast<VstInt32>(index));
}

void CFrame::draw(CDrawContext* context)
{
    drawRect(context, size);
}

void CFrame::drawRect(CDrawContext* context, const CRect& updateRect)
{
    CViewContainer::drawRect(context, updateRect);
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const long& buttons)
{
    // A view's reaction to the press may release the frame; the guard holds it until the call has
    // returned.
    CBaseObjectGuard keep(this);
    notePointer(where, buttons);
    if (pTooltipSupport != nullptr)
        pTooltipSupport->onMouseDown();
    // A press outside the focus view (an open text edit) takes the focus away first.
    if (pFocusView != nullptr && !pFocusView->getFrameRect().pointInside(where))
        setFocusView(nullptr);
    // Dispatched after the focus change, so an open text edit has had its looseFocus() before the
    // pressed view acts.
    return CViewContainer::onMouseDown(where, buttons);
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const long& buttons)
{
    CBaseObjectGuard keep(this);
    // Stores 0 because nothing is held from now on, while the views below still learn which
    // buttons were released.
    notePointer(where, 0);
    return CViewContainer::onMouseUp(where, buttons);
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const long& buttons)
{
    CBaseObjectGuard keep(this);
    notePointer(where, buttons);
    // The tooltip gets the deepest view under the pointer, before the views themselves handle the
    // move.
    if (pTooltipSupport != nullptr)
        pTooltipSupport->onMouseMoved(getViewAt(where, true), where);
    return CViewContainer::onMouseMoved(where, buttons);
}

bool CFrame::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    CBaseObjectGuard keep(this);
    return CViewContainer::onWheel(where, distance, buttons);
}

long CFrame::onKeyDown(VstKeyCode& keyCode)
{
    CBaseObjectGuard keep(this);
    // The focus view is asked first, and a result other than -1 ends the search. With -1 the key
    // goes on to the container's normal dispatch.
    if (pFocusView != nullptr)
    {
        const long result = pFocusView->onKeyDown(keyCode);
        if (result != -1)
            return result;
    }
    return CViewContainer::onKeyDown(keyCode);
}

long CFrame::onKeyUp(VstKeyCode& keyCode)
{
    CBaseObjectGuard keep(this);
    // Same order as onKeyDown(): focus view first, container when it answers -1.
    if (pFocusView != nullptr)
    {
        const long result = pFocusView->onKeyUp(keyCode);
        if (result != -1)
            return result;
    }
    return CViewContainer::onKeyUp(keyCode);
}

void CFrame::removeView(CView* view, const bool& withForget)
{
    CViewContainer::removeView(view, withForget);
}

void CFrame::viewWillBeRemoved(CView* view)
{
    CViewContainer::viewWillBeRemoved(view);
    if (view == nullptr)
        return;
    // Removing a container also takes away its descendants, so the focus is dropped when it lies
    // anywhere inside. The cast is valid because isContainer() is tested first.
    if (pFocusView != nullptr &&
        (pFocusView == view || (view->isContainer() && static_cast<CViewContainer*>(view)->isChildDeep(pFocusView))))
        pFocusView = nullptr; // no looseFocus: the view is leaving, its owner may be going too
    // Lets the tooltip let go of the view before it may be deleted.
    if (pTooltipSupport != nullptr)
        pTooltipSupport->viewRemoved(view);
}
