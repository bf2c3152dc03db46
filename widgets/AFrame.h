// AFrame: the one view-kit control through which the widget tree lives in the editor's frame: it
// routes the mouse to the content panel, draws the tree into an offscreen picture and copies the
// visible part, scrolls, shows menus and text edits for widgets, runs the widget idle pass and
// changes its own size.
#pragma once

#include "vstcontrols.h"

#include <set>

class APanel;
class COffscreenContext;
class COptionMenu;
class CTextEdit;
class GuiInterface;
class InstrumentInterface;

// GUI thread only. A point (px, py) of the host frame is (px - left, py + scroll - top) in the
// content panel.
class AFrame : public CControl, public CControlListener
{
  public:
    AFrame(CRect& size, CControlListener* listener, int tag, CBitmap* background, CPoint& offset,
           CFrame* frame, InstrumentInterface* instrument, GuiInterface* gui);
    // Deletes the content panel.
    ~AFrame() override;

    void draw(CDrawContext* context) override;
    void setDirty(const bool val = true) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    CView* newCopy() const override { return nullptr; }
    void valueChanged(CControl* control) override {}

    // The widget idle pass with the mouse position in host-frame coordinates: idle marks the
    // control dirty when the tree is out of date, idlevst asks for the redraw at once.
    virtual void idle(int mouseX, int mouseY);
    virtual void idlevst(int mouseX, int mouseY);
    virtual bool keyDown(VstKeyCode& key);
    virtual bool keyUp(VstKeyCode& key);
    // Scrolls by 30 pixels per unit of distance; never passed to the content panel.
    virtual bool onWheel(CDrawContext* context, const CPoint& where, float distance);

    void setFrame(CFrame* frame) { hostFrame = frame; }
    CFrame* getFrame() const { return hostFrame; }
    void setContentPanel(APanel* panel);
    APanel* getContentPanel() const { return contentPanel; }

    int getOffsetX() const { return size.left + offsetX; }
    int getOffsetY() const { return size.top + offsetY; }
    // The control's rectangle moved down by the scroll offset: where pop-ups are kept.
    void getViewRect(CRect& r) const;

    int getScrollOffset() const { return scrollOffset; }
    void setScrollOffset(int y);
    void enableScroll(bool state);
    bool isScrollEnabled() const { return scrollEnabled; }
    void setAutoScroll(bool state) { autoScroll = state; }
    bool isAutoScroll() const { return autoScroll; }
    void setHeight(int h);

    // A menu for a widget, its rectangle in content-panel coordinates; shown at the widget.
    void showMenu(COptionMenu* menu);
    void hideMenu(bool forget);
    COptionMenu* getShownMenu() const { return shownMenu; }
    void showTextEdit(CTextEdit* edit);
    static bool menuIsShowing() { return false; }

    void addVstView(CView* view) { views.insert(view); }
    void removeVstView(CView* view) { views.erase(view); }

    // Reports the new size to the instrument; scroll -1 keeps the offset.
    bool resize(int width, int height, int scroll);
    bool setSize(int width, int height);
    // The menu goes, the widgets are told they are invisible, the offscreen picture goes.
    void close();

    void trackMouse(int mouseX, int mouseY);
    void setCurrentPosition(int x, int y);

    const CPoint& getLastMovedPoint() const { return lastMoved; }
    CDrawContext* getLastContext() const { return lastContext; }
    COffscreenContext* getOffscreen() const { return offscreen; }
    InstrumentInterface* getInstrumentInterface() const { return instrument; }
    GuiInterface* getGuiInterface() const { return gui; }

  private:
    CPoint toPanel(const CPoint& where) const
    {
        return CPoint(where.x - size.left, where.y + scrollOffset - size.top);
    }
    void clampScroll();
    bool idlePass(int mouseX, int mouseY);

    int scrollOffset = 0;
    bool autoScroll = false;
    bool scrollEnabled = false;
    CFrame* hostFrame;
    CDrawContext* lastContext = nullptr;
    COptionMenu* shownMenu = nullptr;
    APanel* contentPanel = nullptr;
    COffscreenContext* offscreen = nullptr;
    std::set<CView*> views;
    int polledX = 0;
    int polledY = 0;
    int buttonDown = 0;
    int storedWidth;
    int storedHeight;
    int offsetX;
    int offsetY;
    bool offscreenMode = true;
    GuiInterface* gui;
    InstrumentInterface* instrument;
    bool resizing = false;
    CPoint pressPoint;
    CPoint lastMoved;
    long pressButtons = 0;
    int scrollAtPress = 0;
    int pointerYAtPress = 0;
    bool pressTaken = false;
};
