// Host view kit views: the view base and the container of views.
#pragma once

#include "cdrawcontext.h"
#include "vstguibase.h"

#include <atomic>
#include <map>
#include <string>
#include <vector>

typedef unsigned long CViewAttributeID;
// A view's tooltip text (a zero-terminated UTF-8 string, size including the terminator).
inline constexpr CViewAttributeID kCViewTooltipAttribute =
    (static_cast<unsigned long>('c') << 24) | (static_cast<unsigned long>('v') << 16) |
    (static_cast<unsigned long>('t') << 8) | static_cast<unsigned long>('t');

//--------------------------------------------------------------------------------------------------
// A rectangle of the frame that draws itself and takes the mouse. Sizes are in the coordinates of
// the parent container (for a view of the frame: the frame's own pixels, origin at its top-left).
//
// Dirty versus invalid: setDirty(true) marks the view for the frame's next idle pass, which
// redraws every dirty view; invalid() asks the frame to redraw the view's rectangle now.
class CView : public CBaseObject
{
  public:
    explicit CView(const CRect& size);
    ~CView() override;

    virtual void draw(CDrawContext* context);
    // Draws the part updateRect (parent coordinates) of the view; by default the whole view.
    virtual void drawRect(CDrawContext* context, const CRect& updateRect);
    virtual bool checkUpdate(const CRect& updateRect) const { return updateRect.rectOverlap(size); }

    // Mouse: where is in parent coordinates; buttons is the button word (CButton).
    virtual CMouseEventResult onMouseDown(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseEntered(CPoint& where, const long& buttons);
    virtual CMouseEventResult onMouseExited(CPoint& where, const long& buttons);
    virtual bool onWheel(const CPoint& where, const float& distance, const long& buttons);
    // Keys: 1 taken, -1 not.
    virtual long onKeyDown(VstKeyCode& keyCode);
    virtual long onKeyUp(VstKeyCode& keyCode);

    // Whether the view takes the press at where (its mouseable area).
    virtual bool hitTest(const CPoint& where, const long& buttons = -1);

    virtual void setDirty(const bool val = true);
    virtual bool isDirty() const { return dirty; }
    // Redraws the view's rectangle now (through the frame) and clears the dirty flag.
    virtual void invalid();
    // Redraws rect (parent coordinates) now.
    virtual void invalidRect(const CRect rect);

    virtual void setMouseEnabled(const bool enable = true) { mouseEnabled = enable; }
    virtual bool getMouseEnabled() const { return mouseEnabled; }
    virtual void setMouseableArea(const CRect& rect) { mouseableArea = rect; }
    virtual CRect& getMouseableArea(CRect& rect) const
    {
        rect = mouseableArea;
        return rect;
    }
    const CRect& getMouseableArea() const { return mouseableArea; }

    // The view's rectangle; the mouseable area follows it. With invalid true the old and the new
    // rectangles are redrawn.
    virtual void setViewSize(const CRect& rect, bool invalid = true);
    virtual CRect& getViewSize(CRect& rect) const
    {
        rect = size;
        return rect;
    }
    const CRect& getViewSize() const { return size; }
    CCoord getWidth() const { return size.width(); }
    CCoord getHeight() const { return size.height(); }

    virtual void setVisible(bool state);
    virtual bool isVisible() const { return visible; }
    virtual void setTransparency(bool val) { transparencyEnabled = val; }
    virtual bool getTransparency() const { return transparencyEnabled; }

    // Focus: the frame calls looseFocus on the old focus view when another takes it.
    virtual void takeFocus();
    virtual void looseFocus();
    virtual bool wantsFocus() const { return wantsFocusFlag; }
    virtual void setWantsFocus(bool state) { wantsFocusFlag = state; }

    virtual void setBackground(CBitmap* background);
    virtual CBitmap* getBackground() const { return pBackground; }

    // Tree.
    virtual bool attached(CView* parent);
    virtual bool removed(CView* parent);
    bool isAttached() const { return attachedFlag; }
    CView* getParentView() const { return pParentView; }
    CFrame* getFrame() const { return pParentFrame; }
    void setParentView(CView* parent) { pParentView = parent; }
    virtual void setParentFrame(CFrame* frame) { pParentFrame = frame; }
    virtual bool isContainer() const { return false; }

    // Point conversion between this view's coordinates (those of its size, i.e. its parent's
    // children's) and the frame's.
    virtual CPoint& localToFrame(CPoint& point) const;
    virtual CPoint& frameToLocal(CPoint& point) const;
    // The view's rectangle in frame coordinates.
    CRect getFrameRect() const;

    // Attributes: opaque byte blocks by id (the tooltip text is one).
    bool getAttributeSize(const CViewAttributeID id, long& outSize) const;
    bool getAttribute(const CViewAttributeID id, const long inSize, void* outData, long& outSize) const;
    bool setAttribute(const CViewAttributeID id, const long inSize, const void* inData);
    bool removeAttribute(const CViewAttributeID id);
    // Convenience for the tooltip: "" when none.
    std::string getTooltipText() const;

    // A copy of the view (none by default).
    virtual CView* newCopy() const { return nullptr; }

  protected:
    CRect size;
    CRect mouseableArea;
    CFrame* pParentFrame = nullptr;
    CView* pParentView = nullptr;
    CBitmap* pBackground = nullptr;
    // Stored from any thread (a value pushed by the audio thread marks its view), read at idle.
    std::atomic<bool> dirty{false};
    bool mouseEnabled = true;
    bool transparencyEnabled = false;
    bool wantsFocusFlag = false;
    bool visible = true;
    bool attachedFlag = false;

  private:
    std::map<CViewAttributeID, std::vector<unsigned char>> attributes;
};

//--------------------------------------------------------------------------------------------------
// A view holding child views, drawn in order (the last added lies on top). Children's sizes are in
// the container's own coordinates: (0, 0) is the container's top-left corner.
class CViewContainer : public CView
{
  public:
    CViewContainer(const CRect& size, CFrame* parent, CBitmap* background = nullptr);
    ~CViewContainer() override;

    // The container takes the caller's reference.
    virtual void addView(CView* view);
    virtual void addView(CView* view, CRect& mouseableArea, bool mouseEnabled = true);
    // Releases the container's reference when withForget is true.
    virtual void removeView(CView* view, const bool& withForget = true);
    virtual void removeAll(const bool& withForget = true);
    virtual bool isChild(CView* view) const;
    // Whether view is a child, or a child of a child container.
    virtual bool isChildDeep(CView* view) const;
    virtual long getNbViews() const { return static_cast<long>(children.size()); }
    virtual CView* getView(long index) const;
    // The topmost visible child under where (container's parent coordinates), or null; deep goes
    // into child containers.
    virtual CView* getViewAt(const CPoint& where, bool deep = false) const;

    virtual void setBackgroundColor(const CColor color);
    virtual CColor getBackgroundColor() const { return backgroundColor; }
    virtual void setBackgroundOffset(const CPoint& offset) { backgroundOffset = offset; }
    virtual const CPoint& getBackgroundOffset() const { return backgroundOffset; }
    // Paints the background (bitmap, else colour) under rect (container coordinates).
    virtual void drawBackgroundRect(CDrawContext* context, const CRect& rect);

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // Whether the container or any view inside it is dirty.
    bool isDirty() const override;
    void setDirty(const bool val = true) override;

    // Mouse routing: presses go to the topmost mouse-enabled child under the pointer that takes
    // them; a child that answered kMouseEventHandled gets the moves and the release that follow.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    long onKeyDown(VstKeyCode& keyCode) override;
    long onKeyUp(VstKeyCode& keyCode) override;
    bool hitTest(const CPoint& where, const long& buttons = -1) override;

    bool attached(CView* parent) override;
    bool removed(CView* parent) override;
    void setParentFrame(CFrame* frame) override;
    bool isContainer() const override { return true; }
    void setVisible(bool state) override;

    // Child point conversion: a point in the children's coordinates made the frame's, and back.
    CPoint& localToFrame(CPoint& point) const override;
    CPoint& frameToLocal(CPoint& point) const override;

    // The views of the tree that are dirty, with their rectangles in frame coordinates; clears
    // their flags.
    void collectDirtyViews(std::vector<CRect>& areas);
    // Forget a view that leaves the tree (mouse routing, focus).
    virtual void viewWillBeRemoved(CView* view);

  protected:
    // Draws child into the context, clipped to clip (container coordinates).
    void drawChild(CDrawContext* context, CView* child, const CRect& clip);

    std::vector<CView*> children;
    CColor backgroundColor = kBlackCColor;
    bool backgroundColorSet = false;
    CPoint backgroundOffset;
    CView* mouseDownView = nullptr;
    CView* mouseOverView = nullptr;
};
