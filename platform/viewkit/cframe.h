// Host view kit frame: the root container of an editor window, embedded as a JUCE component in
// the host's native window, or drawing offscreen only.
#pragma once

#include "cview.h"

#include <memory>

class AEffGUIEditor;
class CTooltipSupport;
class FrameComponent;
namespace juce
{
class Component;
}

// The root view. Built with the host's window (an X11 window id on Linux), the frame puts a JUCE
// component of its size into that window at (size.left, size.top) and draws its views there. Built
// with a null window, or when no display can be reached, it is an offscreen-only frame: nothing is
// shown, and its views are drawn by drawing the frame into a COffscreenContext.
//
// Frame coordinates are the frame's own pixels: (0, 0) is its top-left corner, whatever its
// position in the host window. The frame and its views live on the host's GUI thread, which while
// an editor is open is JUCE's message thread (see viewkitthreads.h).
class CFrame : public CViewContainer
{
  public:
    CFrame(const CRect& size, void* systemWindow, AEffGUIEditor* editor);
    ~CFrame() override;

    // Whether the frame shows in a native window (false: offscreen only).
    bool hasWindow() const;
    // Whether the frame is usable (true from construction until destruction).
    bool isOpen() const { return openFlag; }

    // New width and height; the position stays.
    virtual bool setSize(CCoord width, CCoord height);
    bool getSize(CRect* rect) const;
    bool getSize(CRect& rect) const { return getSize(&rect); }
    bool getPosition(CCoord& x, CCoord& y) const;

    // The idle pass: redraws every dirty view (and the whole frame when the frame itself is
    // dirty), updates the tooltip, and paints what is pending at once.
    virtual void idle();
    void doIdleStuff() { idle(); }

    // Marks every view of the frame whose rectangle overlaps rect dirty.
    virtual void invalidate(const CRect& rect);
    // Redraws rect now: in a window it is painted before the call returns; offscreen it is added
    // to the invalid area (getInvalidArea).
    void invalidRect(const CRect rect) override;
    void invalid() override { invalidRect(CRect(0, 0, size.width(), size.height())); }
    // What offscreen frames were asked to redraw since the last clearInvalidArea (empty: nothing).
    CRect getInvalidArea() const { return invalidArea; }
    void clearInvalidArea() { invalidArea = CRect(-1, -1, -1, -1); }
    // Draws the invalid area (or nothing) into context and clears it.
    void drawInvalidArea(CDrawContext* context);

    AEffGUIEditor* getEditor() const { return pEditor; }
    void* getSystemWindow() const { return pSystemWindow; }

    // The view that receives keys; the previous one gets looseFocus.
    virtual void setFocusView(CView* view);
    virtual CView* getFocusView() const { return pFocusView; }

    // The pointer in frame coordinates: live from the window system in a window, else the last
    // point a mouse call carried.
    bool getCurrentMouseLocation(CPoint& where) const;
    long getCurrentMouseButtons() const;

    // Parameter edit brackets, passed to the editor.
    void beginEdit(long index);
    void endEdit(long index);

    void setTooltipSupport(CTooltipSupport* support) { pTooltipSupport = support; }
    CTooltipSupport* getTooltipSupport() const { return pTooltipSupport; }

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    long onKeyDown(VstKeyCode& keyCode) override;
    long onKeyUp(VstKeyCode& keyCode) override;
    void removeView(CView* view, const bool& withForget = true) override;
    void viewWillBeRemoved(CView* view) override;

    // The frame is its own coordinate origin.
    CPoint& localToFrame(CPoint& point) const override { return point; }
    CPoint& frameToLocal(CPoint& point) const override { return point; }

    // The JUCE component that shows the frame (null offscreen); kit views add JUCE children (text
    // editors, tooltips) to it.
    juce::Component* getComponent() const;

    // How many times the window was painted (window tests wait for the first paint).
    long getPaintCount() const { return paintCount; }

    // Whether frame is a frame that exists now.
    static bool isAlive(const CFrame* frame);

    class Impl;

  private:
    friend class Impl;
    friend class FrameComponent;
    void notePointer(const CPoint& where, long buttons);
    void notePainted();
    void paintPendingNow();

    std::unique_ptr<Impl> impl;
    void* pSystemWindow;
    AEffGUIEditor* pEditor;
    CPoint position; // in the host's window
    CView* pFocusView = nullptr;
    CTooltipSupport* pTooltipSupport = nullptr;
    CRect invalidArea{-1, -1, -1, -1};
    CPoint lastMouse;
    long lastButtons = 0;
    long paintCount = 0;
    bool openFlag = true;
    bool inIdle = false;
};
