// APanel: a component holding components: hover and focus, one pop-up window, clipped painting,
// dirty-rectangle updating, idle, mouse, wheel and key dispatch, and the widget factories.
#pragma once

#include "AComponent.h"
#include "AContainer.h"

class AButton;
class AChoice;
class AChoiceListener;
class ADisplay;
class AKickButton;
class AKnob;
class ALamp;
class ASlider;
class ASwitch;
class AWindow;
class GuiInterface;
class InstrumentInterface;

// Coordinates of children are relative to the panel. Only the root panel (the frame's content)
// holds a frame and a pop-up; nested panels pass pop-ups, auto-scroll and their background up.
// The panel deletes neither its children nor a pop-up: their owners do.
class APanel : public AComponent, public AContainer
{
  public:
    APanel(InstrumentInterface* instrument, GuiInterface* gui);
    ~APanel() override;

    AFrame* getFrame() override;
    int getAbsolutePosX(bool inWindow) override;
    int getAbsolutePosY(bool inWindow) override;
    void paint(CDrawContext* context, int x, int y) override;
    void paint(CDrawContext* context, int x, int y, CRect& clip) override;
    // painted comes in holding what the caller already repainted and goes out holding what needs
    // copying.
    void update(CDrawContext* context, int x, int y, CRect& painted) override;
    // The dirty rectangle is not part of the answer.
    bool isUpToDate() override;
    bool needsUpdate() override;
    void idle() override;
    void focusLost() override;
    bool mouseMoved(int x, int y) override;
    bool mouseDragged(int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;
    bool mouseReleased(int x, int y) override;
    bool mouseExited() override;
    bool onWheel(int x, int y, float distance) override;
    bool onKeyDown(VstKeyCode& key) override;
    bool onKeyUp(VstKeyCode& key) override;
    AComponent* getComponentAt(int x, int y) override;
    void currentPositionChanged(int x, int y) override;
    // Reaches every child; the panel's own flag stays.
    void setVisible(bool state) override;

    // A child's rectangle joins the dirty rectangle; focus and hover forget it.
    void removeComponent(AComponent* c) override;
    void repaintComponent(AComponent* c) override;
    APanel* getPanel() override { return this; }
    APanel* asPanel() override { return this; }

    // The background under area; offset is the point of the background at area's top-left. A
    // nested panel shows its container's background.
    virtual void paintBack(CDrawContext* context, CRect& area, const CPoint& offset, unsigned char alpha);
    virtual void paintForeground(CDrawContext* context, CRect& area, const CPoint& offset,
                                 unsigned char alpha)
    {
    }
    // Paints the pop-up over everything; painted grows by its rectangle.
    virtual void paintWindow(CDrawContext* context, int x, int y, CRect& painted);
    virtual void setFrame(AFrame* frame) { this->frame = frame; }
    // Moves w into the frame's view and shows it; false when it may not displace the pop-up shown.
    virtual bool showWindow(AWindow* w);
    // w null: whichever pop-up is shown.
    virtual void hideWindow(AWindow* w);
    virtual AWindow* getWindow();
    virtual void setAutoScroll(bool state);

    InstrumentInterface* getInstrumentInterface() const { return instrument; }
    GuiInterface* getGuiInterface() const { return gui; }
    AComponent* getFocusComponent() const { return focusComponent; }
    AComponent* getHoverComponent() const { return hoverComponent; }
    const CRect& getDirtyRect() const { return dirtyRect; }

    // Factories: fetch a style from the GUI interface, build the widget with the panel's instrument
    // interface, place it at (x, y) and add it. Defined with the widget classes they build.
    AChoice* CreateChoice(int style, int id, int x, int y, int w, int h);
    AChoice* CreateChoice(int style, AChoiceListener* listener, int x, int y);
    ADisplay* CreateDisplay(int style, char* text, int x, int y);
    ALamp* CreateLamp(int style, int id, int x, int y);
    AKickButton* CreateKickButton(int style, int id, int x, int y);
    ASwitch* CreateSwitch(int style, int id, int x, int y);
    AButton* CreateButton(int style, int x, int y);
    ASlider* CreateSlider(int style, int id, int x, int y);
    AKnob* CreateKnob(int style, int id, int x, int y);

  protected:
    AWindow* window = nullptr;
    AComponent* focusComponent = nullptr;
    AFrame* frame = nullptr;
    AComponent* hoverComponent = nullptr;
    GuiInterface* gui;
    InstrumentInterface* instrument;

  private:
    void giveFocusTo(AComponent* c);

    bool painting = false;
    bool updating = false;
    bool idling = false;
    CRect dirtyRect{-1, -1, -1, -1};
};
