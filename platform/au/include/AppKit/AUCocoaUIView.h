// The Cocoa view hooks: reference-counted objects with an autorelease pool, views over X11
// windows (a view's native handle is its X window), the host's window, the Audio Unit view
// factory protocol, and a registry that finds a factory class by name as the host does.
#ifndef QUORX_AU_COCOAUIVIEW_H
#define QUORX_AU_COCOAUIVIEW_H

#include <AudioToolbox/AudioUnit.h>

#include <cstdint>
#include <vector>

struct NSPoint
{
    double x = 0, y = 0;
};
struct NSSize
{
    double width = 0, height = 0;
};
struct NSRect
{
    NSPoint origin;
    NSSize size;
};
inline NSRect NSMakeRect(double x, double y, double w, double h)
{
    return NSRect{NSPoint{x, y}, NSSize{w, h}};
}

class QUORX_AU_API NSObject
{
  public:
    NSObject();
    NSObject* retain();
    void release();
    NSObject* autorelease();
    long retainCount() const { return refs; }

  protected:
    virtual ~NSObject();

  private:
    long refs = 1;
};

// Objects autoreleased while a pool is innermost are released when it goes.
class QUORX_AU_API NSAutoreleasePool
{
  public:
    NSAutoreleasePool();
    ~NSAutoreleasePool();
    NSAutoreleasePool(const NSAutoreleasePool&) = delete;
    NSAutoreleasePool& operator=(const NSAutoreleasePool&) = delete;
};

class NSWindow;

// A view owns an X window of its own (unmapped until it is placed in a window); subviews' X
// windows are children of their superview's.
class QUORX_AU_API NSView : public NSObject
{
  public:
    explicit NSView(NSRect frame = {});

    NSRect frame() const { return mFrame; }
    void setFrame(NSRect frame);
    void setFrameSize(NSSize size);
    NSView* superview() const { return mSuperview; }
    const std::vector<NSView*>& subviews() const { return mSubviews; }
    void addSubview(NSView* view); // retains it
    void removeFromSuperview();    // releases it
    NSWindow* window() const { return mWindow; }
    void setHidden(bool hidden);
    bool isHidden() const { return mHidden; }
    void setPostsFrameChangedNotifications(bool posts) { mPostsFrameChanges = posts; }
    bool postsFrameChangedNotifications() const { return mPostsFrameChanges; }
    void setNeedsDisplay(bool needs) { mNeedsDisplay = needs; }
    bool needsDisplay() const { return mNeedsDisplay; }
    // The X window id.
    std::uintptr_t nativeHandle() const { return mXWindow; }
    // The view (in this process) whose X window is handle, or null.
    static NSView* viewForNativeHandle(std::uintptr_t handle);

    virtual void viewDidMoveToWindow() {}
    // The view's window became the key window and came to the front.
    virtual void windowDidBecomeKey() {}
    virtual bool mouseDownCanMoveWindow() { return true; }

  protected:
    ~NSView() override;

  private:
    friend class NSWindow;
    void moveToWindow(NSWindow* window);
    void placeNative();

    NSRect mFrame;
    NSView* mSuperview = nullptr;
    std::vector<NSView*> mSubviews;
    NSWindow* mWindow = nullptr;
    bool mHidden = false;
    bool mPostsFrameChanges = false;
    bool mNeedsDisplay = false;
    std::uintptr_t mXWindow = 0;
};

// The host's window over an X window the host made; its content view fills it.
class QUORX_AU_API NSWindow : public NSObject
{
  public:
    explicit NSWindow(std::uintptr_t xWindow);
    void setContentView(NSView* view); // retains it; null removes the current one
    NSView* contentView() const { return mContent; }
    void setAcceptsMouseMovedEvents(bool accepts) { mAcceptsMouseMoved = accepts; }
    bool acceptsMouseMovedEvents() const { return mAcceptsMouseMoved; }
    // The responder is a native view (an X window) inside this window.
    bool makeFirstResponder(std::uintptr_t nativeView);
    std::uintptr_t firstResponder() const { return mFirstResponder; }
    // Raises the window and tells every view in it.
    void makeKeyAndOrderFront();
    std::uintptr_t nativeHandle() const { return mXWindow; }

  protected:
    ~NSWindow() override;

  private:
    friend class NSView;
    std::uintptr_t mXWindow;
    NSView* mContent = nullptr;
    std::uintptr_t mFirstResponder = 0;
    bool mAcceptsMouseMoved = false;
};

// The protocol of an Audio Unit's Cocoa view factory.
class QUORX_AU_API AUCocoaUIBase : public NSObject
{
  public:
    virtual unsigned interfaceVersion() = 0;
    // Retained string.
    virtual CFStringRef description() = 0;
    // An autoreleased view, or null.
    virtual NSView* uiViewForAudioUnit(AudioUnit unit, NSSize preferredSize) = 0;
};

// Classes by name, as the host's runtime finds the factory class CocoaUI names.
struct QuorxCocoaClass
{
    const char* name;
    const char* superclassName;
    AUCocoaUIBase* (*allocInit)(); // a new instance, retained once
};
extern "C"
{
    QUORX_AU_API void QuorxRegisterCocoaClass(const QuorxCocoaClass* cls); // the record outlives its use
    QUORX_AU_API void QuorxUnregisterCocoaClass(const QuorxCocoaClass* cls);
    QUORX_AU_API const QuorxCocoaClass* objc_getClass(const char* name);
}

#endif // QUORX_AU_COCOAUIVIEW_H
