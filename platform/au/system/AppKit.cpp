// The Cocoa view hooks over X11: each view owns an X window on the system's own connection
// (opened with the first view, closed with the last); the factory class registry.
#include <AppKit/AUCocoaUIView.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// Gives Cocoa-style views and windows a working body on X11 and keeps a table of view factory
// classes. A view creates its X window when constructed, and placeNative later puts that window
// under its superview, its host window or the root, according to the pointers set by addSubview
// and setContentView. Parents and windows hold a reference to the views they contain, and pools
// release what was handed to autorelease. The views share gDisplay, counted by gViews, without a
// lock, while the class table has its own mutex.
Display* gDisplay = nullptr;
int gViews = 0;
std::vector<NSView*> gAllViews;

Display* display()
{
    if (gDisplay == nullptr)
    {
        // An unset or empty DISPLAY falls back to the local screen. A failed open leaves gDisplay
        // null, so the next call tries again.
        const char* name = std::getenv("DISPLAY");
        gDisplay = XOpenDisplay(name != nullptr && *name != 0 ? name : ":0.0");
    }
    return gDisplay;
}

unsigned extent(double v)
{
    // X refuses windows of zero width or height, so anything below 1, negatives and NaN included,
    // becomes 1; 640.7 is cut to 640.
    return v >= 1.0 ? static_cast<unsigned>(v) : 1u;
}

// The autorelease pools of the (main) thread, innermost last.
std::vector<std::vector<NSObject*>>& pools()
{
    static thread_local std::vector<std::vector<NSObject*>> stack;
    return stack;
}

std::mutex gClassesLock;
std::vector<const QuorxCocoaClass*> gClasses;
} // namespace

NSObject::NSObject() = default;
NSObject::~NSObject() = default;

NSObject* NSObject::retain()
{
    ++refs;
    return this;
}

void NSObject::release()
{
    if (--refs == 0)
        delete this;
}

NSObject* NSObject::autorelease()
{
    if (pools().empty())
        return this; // no pool: the object leaks, as Cocoa warns
    pools().back().push_back(this);
    return this;
}

NSAutoreleasePool::NSAutoreleasePool()
{
    pools().emplace_back();
}

NSAutoreleasePool::~NSAutoreleasePool()
{
    // The pool is taken off the stack before its objects are released, so a destructor that
    // autoreleases something adds it to the outer pool and not to the list being walked. The last
    // pool is the one popped, so pools must end in reverse order of creation.
    std::vector<NSObject*> objects = std::move(pools().back());
    pools().pop_back();
    for (NSObject* o : objects)
        o->release();
}

NSView::NSView(NSRect frame) : mFrame(frame)
{
    ++gViews;
    gAllViews.push_back(this);
    if (Display* d = display())
    {
        XSetWindowAttributes attributes{};
        attributes.background_pixel = BlackPixel(d, DefaultScreen(d));
        attributes.event_mask = StructureNotifyMask;
        mXWindow = XCreateWindow(d, DefaultRootWindow(d), static_cast<int>(frame.origin.x),
                                 static_cast<int>(frame.origin.y), extent(frame.size.width),
                                 extent(frame.size.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWBackPixel | CWEventMask, &attributes);
        XSync(d, False);
    }
}

NSView::~NSView()
{
    // Works on a copy because removeFromSuperview erases from mSubviews. The children must move
    // out first: X destroys subwindows together with their parent, which would leave surviving
    // children with dead window IDs.
    for (NSView* child : std::vector<NSView*>(mSubviews))
        child->removeFromSuperview();
    if (mWindow != nullptr && mWindow->mFirstResponder == mXWindow)
        mWindow->mFirstResponder = 0;
    if (mXWindow != 0 && gDisplay != nullptr)
    {
        XDestroyWindow(gDisplay, mXWindow);
        XSync(gDisplay, False);
    }
    gAllViews.erase(std::remove(gAllViews.begin(), gAllViews.end(), this), gAllViews.end());
    if (--gViews == 0 && gDisplay != nullptr)
    {
        XCloseDisplay(gDisplay);
        gDisplay = nullptr;
    }
}

NSView* NSView::viewForNativeHandle(std::uintptr_t handle)
{
    for (NSView* v : gAllViews)
        if (v->mXWindow == handle)
            return v;
    return nullptr;
}

void NSView::setFrame(NSRect frame)
{
    mFrame = frame;
    if (mXWindow != 0 && gDisplay != nullptr)
    {
        XMoveResizeWindow(gDisplay, mXWindow, static_cast<int>(frame.origin.x),
                          static_cast<int>(frame.origin.y), extent(frame.size.width),
                          extent(frame.size.height));
        XSync(gDisplay, False);
    }
}

void NSView::setFrameSize(NSSize size)
{
    setFrame(NSRect{mFrame.origin, size});
}

void NSView::placeNative()
{
    if (mXWindow == 0 || gDisplay == nullptr)
        return;
    ::Window parent = DefaultRootWindow(gDisplay);
    // A nested view has both pointers set, so the superview is tested first; the other order could
    // put a subview directly in the host window.
    if (mSuperview != nullptr)
        parent = mSuperview->mXWindow;
    else if (mWindow != nullptr)
        parent = mWindow->mXWindow;
    XReparentWindow(gDisplay, mXWindow, parent, static_cast<int>(mFrame.origin.x),
                    static_cast<int>(mFrame.origin.y));
    if (!mHidden && (mSuperview != nullptr || mWindow != nullptr))
        XMapWindow(gDisplay, mXWindow);
    else
        XUnmapWindow(gDisplay, mXWindow);
    XSync(gDisplay, False);
}

void NSView::addSubview(NSView* view)
{
    if (view == nullptr || view == this)
        return;
    // Retained before leaving its old parent, whose release could otherwise drop the last
    // reference; this retain then becomes the new parent's.
    view->retain();
    view->removeFromSuperview();
    mSubviews.push_back(view);
    view->mSuperview = this;
    view->placeNative();
    view->moveToWindow(mWindow);
}

void NSView::removeFromSuperview()
{
    NSView* parent = mSuperview;
    if (parent == nullptr)
        return;
    parent->mSubviews.erase(std::remove(parent->mSubviews.begin(), parent->mSubviews.end(), this),
                            parent->mSubviews.end());
    mSuperview = nullptr;
    placeNative();
    moveToWindow(nullptr);
    // Drops the parent's reference and may delete the view, so nothing may touch it afterwards.
    release();
}

void NSView::setHidden(bool hidden)
{
    mHidden = hidden;
    if (mSuperview != nullptr || mWindow != nullptr)
        placeNative();
}

void NSView::moveToWindow(NSWindow* window)
{
    if (mWindow == window)
        return;
    mWindow = window;
    // Subviews learn of the window before their parent does, so viewDidMoveToWindow finds the
    // whole subtree updated.
    for (NSView* child : mSubviews)
        child->moveToWindow(window);
    viewDidMoveToWindow();
}

NSWindow::NSWindow(std::uintptr_t xWindow) : mXWindow(xWindow) {}

NSWindow::~NSWindow()
{
    setContentView(nullptr);
}

void NSWindow::setContentView(NSView* view)
{
    if (view == mContent)
        return;
    // Taken before the old content goes, because the new view may be one of its subviews and could
    // be deleted with it.
    if (view != nullptr)
        view->retain();
    if (NSView* old = mContent)
    {
        mContent = nullptr;
        old->moveToWindow(nullptr);
        old->placeNative();
        old->release();
    }
    if (view != nullptr)
    {
        view->removeFromSuperview();
        mContent = view;
        view->mFrame.origin = NSPoint{};
        view->mWindow = nullptr;
        // Placed before it learns of its window, so its X window is already inside the host's.
        NSWindow* self = this;
        view->mWindow = self;
        view->placeNative();
        // Cleared again because moveToWindow returns early when the pointer already matches, and
        // then neither the subviews nor viewDidMoveToWindow would hear of the window.
        view->mWindow = nullptr;
        view->moveToWindow(self);
    }
}

bool NSWindow::makeFirstResponder(std::uintptr_t nativeView)
{
    mFirstResponder = nativeView;
    return true;
}

namespace
{
void tellBecameKey(NSView* view)
{
    view->windowDidBecomeKey();
    // Copied because a windowDidBecomeKey override may add or remove subviews.
    for (NSView* child : std::vector<NSView*>(view->subviews()))
        tellBecameKey(child);
}
} // namespace

void NSWindow::makeKeyAndOrderFront()
{
    if (Display* d = display())
    {
        XRaiseWindow(d, mXWindow);
        XSync(d, False);
    }
    if (mContent != nullptr)
        tellBecameKey(mContent);
}

extern "C"
{
    void QuorxRegisterCocoaClass(const QuorxCocoaClass* cls)
    {
        // The table keeps the pointer itself, so the class record must outlive its registration; a
        // repeated pointer is ignored.
        const std::lock_guard<std::mutex> guard(gClassesLock);
        if (cls != nullptr && std::find(gClasses.begin(), gClasses.end(), cls) == gClasses.end())
            gClasses.push_back(cls);
    }

    void QuorxUnregisterCocoaClass(const QuorxCocoaClass* cls)
    {
        const std::lock_guard<std::mutex> guard(gClassesLock);
        gClasses.erase(std::remove(gClasses.begin(), gClasses.end(), cls), gClasses.end());
    }

    const QuorxCocoaClass* objc_getClass(const char* name)
    {
        const std::lock_guard<std::mutex> guard(gClassesLock);
        // Searched from the newest, so when two classes share a name the later registration wins
        // until it is unregistered.
        for (auto it = gClasses.rbegin(); it != gClasses.rend(); ++it)
            if (name != nullptr && std::strcmp((*it)->name, name) == 0)
                return *it;
        return nullptr;
    }
}
