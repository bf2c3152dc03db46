// ASwitch: a multi-position switch on one parameter, shown as one strip frame per position;
// AKickButton: a momentary button that holds its parameter at 1 while pressed.
#pragma once

#include "AAssignableComponent.h"
#include "AParameterReceptor.h"

class CBitmap;
class InstrumentInterface;

// The bitmaps are not owned.
class ASwitchStyle
{
  public:
    ASwitchStyle(CBitmap* strip, int width, int height, int positions, bool transparent, CBitmap* highlight);

    CBitmap* strip;
    CBitmap* highlight;
    int width;
    int height;
    int positions;
    bool transparent;
    bool reversed = false;
    // 0: each click steps to the next position; 1: the value is the click's height.
    int clickMode = 0;
    // The strip holds one more frame, after the last position's, for the disabled look.
    bool disabledFrame;
};

class ASwitch : public AAssignableComponent, public AParameterReceptor
{
  public:
    // Without an instrument interface it registers and reads nothing.
    ASwitch(ASwitchStyle* style, InstrumentInterface* instrument, int id, bool assignable);
    ~ASwitch() override;

    // Any thread: the picture reads the value when it paints.
    void setParameter(int id, float value) override;
    void setHighlight(float level) override {}
    virtual void refresh();

    using AComponent::paint;
    void paint(CDrawContext* context, int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;

    float getValue();
    void setValue(float v);
    void setStyle(ASwitchStyle* newStyle);
    void changeParameterIndex();
    void setParameterIndex(int newId);
    int getParameterIndex() const { return id; }
    ASwitchStyle* getStyle() const { return style; }
    // The strip frame shown for v (before the disabled look).
    int positionOf(float v) const;

  protected:
    // The panel's background, then the faded highlight picture at frame, then the strip's frame.
    void paintFrame(CDrawContext* context, int x, int y, int frame, int highlightFrame);

    ASwitchStyle* style;
    InstrumentInterface* instrument;
    int id;
    bool midiControllable = false;
};

class AKickButton : public ASwitch
{
  public:
    AKickButton(ASwitchStyle* style, InstrumentInterface* instrument, int id);

    using AComponent::paint;
    void paint(CDrawContext* context, int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;
    bool mouseReleased(int x, int y) override;
    bool isPressed() const { return pressed; }

  private:
    bool pressed = false;
};
