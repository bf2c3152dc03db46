// AComponent: the base of every widget: bounds in its panel, the container it is in, state flags
// and the operations a panel calls for painting, idle, mouse, wheel and keys.
#pragma once

#include "vstguibase.h"

#include <atomic>

class AContainer;
class AFrame;
class APanel;
class CControl;
class CDrawContext;

// Painting is deferred: a change of state only clears the up-to-date flag, and the frame's redraw
// repaints what is out of date. The flag may be cleared from any thread (parameter pushes, notes);
// everything else runs on the GUI thread.
class AComponent
{
  public:
    AComponent() = default;
    AComponent(const AComponent&) = delete;
    AComponent& operator=(const AComponent&) = delete;
    // Does not leave its container.
    virtual ~AComponent() = default;

    virtual void setBounds(int x, int y, int w, int h);
    virtual void setLocation(int x, int y);
    // (px, py) in the containing panel's coordinates.
    virtual bool contains(int px, int py);
    virtual AFrame* getFrame();
    // In the root panel's coordinates; with inWindow, in the host view's.
    virtual int getAbsolutePosX(bool inWindow);
    virtual int getAbsolutePosY(bool inWindow);

    // Draws the whole component with its top-left corner at (x, y).
    virtual void paint(CDrawContext* context, int x, int y) = 0;
    virtual void paint(CDrawContext* context, int x, int y, CRect& clip);
    // Paints the component when it is out of date; painted receives what was painted (or empty).
    virtual void update(CDrawContext* context, int x, int y, CRect& painted);
    virtual bool isUpToDate();
    // Whether update would paint anything (a panel also counts its dirty rectangle).
    virtual bool needsUpdate() { return !isUpToDate(); }
    // This component as a panel, or null.
    virtual APanel* asPanel() { return nullptr; }
    virtual void idle() {}
    virtual void focusGained() { focus = true; }
    virtual void focusLost() { focus = false; }

    // Mouse and wheel points are in the component's own coordinates; buttons is the view kit's
    // button word (2 left, 8 right, 16 Shift, 64 Option).
    virtual bool mouseMoved(int x, int y) { return false; }
    virtual bool mouseDragged(int x, int y) { return false; }
    virtual bool mousePressed(int x, int y, int buttons) { return false; }
    virtual bool mouseReleased(int x, int y) { return false; }
    virtual bool mouseExited() { return false; }
    virtual bool onWheel(int x, int y, float distance) { return false; }
    virtual bool onKeyDown(VstKeyCode& key) { return false; }
    virtual bool onKeyUp(VstKeyCode& key) { return false; }
    virtual AComponent* getComponentAt(int x, int y) { return this; }
    virtual void currentPositionChanged(int x, int y) {}
    virtual void setEnabled(bool state);
    virtual bool controlModifierClicked(CDrawContext* context, CControl* control, long button)
    {
        return false;
    }
    virtual bool isVisible() { return visible; }
    virtual void setVisible(bool state);

    // Any thread: the next redraw paints the component.
    void repaint() { upToDate.store(false, std::memory_order_relaxed); }
    void setUpToDate(bool state) { upToDate.store(state, std::memory_order_relaxed); }
    bool hasFocus() const { return focus; }
    bool isEnabled() const { return enabled; }

    void setUserId(int id) { userId = id; }
    int getUserId() const { return userId; }
    void setComponentType(int type) { componentType = type; }
    int getComponentType() const { return componentType; }
    void setContainer(AContainer* c) { container = c; }
    AContainer* getContainer() const { return container; }
    // The panel holding this component (null without one).
    APanel* getContainerPanel() const;

    int getX() const { return x; }
    int getY() const { return y; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    // The component's rectangle moved to (atX, atY), normalised.
    CRect getRectAt(int atX, int atY) const;

  protected:
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int userId = 0;
    int componentType = 0;
    AContainer* container = nullptr;
    std::atomic<bool> upToDate{false};
    bool enabled = true;
    bool visible = true;
    bool focus = false;
};
