// AKnob: a rotary knob on one parameter (and a second one under Shift or the right button),
// dragged linearly or round its centre, shown as a strip of 64 frames; AKnobStyle holds the strip.
#pragma once

#include "AAssignableComponent.h"
#include "AParameterReceptor.h"
#include "ControlHelpers.h"

#include <atomic>
#include <cstdint>

class AChoice;
class AControlPopup;
class CBitmap;
class InstrumentInterface;

// The bitmaps are not owned.
class AKnobStyle
{
  public:
    // The pointer's ends, seven and five o'clock measured clockwise from straight down.
    static constexpr float kStartAngle = 0.5233333f;
    static constexpr float kEndAngle = 5.7566667f;

    AKnobStyle(CBitmap* strip, int width, int height, int frames, bool transparent, CBitmap* highlight);

    CBitmap* strip;
    CBitmap* highlight;
    int width;
    int height;
    int frames;
    bool transparent;
    bool wrap = false;
    float startAngle = kStartAngle;
    float endAngle = kEndAngle;
    int centreX;
    int centreY;
    bool circularAllowed = true;
    bool reversed = false;
    bool clickSteps = false;
    float defaultValue = 0.5f;
    int secondClickInterval = 0;
    bool springBack = false;
};

class AKnob : public AAssignableComponent, public AParameterReceptor
{
  public:
    static constexpr int kCircular = 0;
    static constexpr int kLinear = 2;

    // secondId -1: one parameter.
    AKnob(AKnobStyle* style, InstrumentInterface* instrument, int id, int secondId, bool assignable);
    ~AKnob() override;

    virtual void setStyle(AKnobStyle* newStyle);
    virtual void setValue(float v);
    // The value of the id being edited.
    virtual float getValue();
    // Receptor side, any thread: only stores and marks.
    void setParameter(int id, float value) override;
    void setHighlight(float level) override;
    virtual void changeParameterId(int newId);
    virtual void refresh();
    virtual void showControlPopup();
    virtual void hideControlPopup();

    using AComponent::paint;
    void paint(CDrawContext* context, int x, int y) override;
    void idle() override;
    bool mouseMoved(int x, int y) override;
    bool mouseDragged(int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;
    bool mouseReleased(int x, int y) override;
    bool mouseExited() override;
    bool onWheel(int x, int y, float distance) override;

    static int computeFrame(float v, int frames);
    // The value under the pointer (knob coordinates) for a circular drag from current.
    float getValueFromPosition(int x, int y, float current);
    void setRelativeChoices(AChoice* first, AChoice* second);
    void setName(char* text) { name = text; }
    char* getName() const { return name; }

    int getFrame() const { return frame.load(std::memory_order_relaxed); }
    // The strip frame painting shows (reversed when the style says so).
    int getShownFrame() const;
    int getMode() const { return mode; }
    int getCurrentId() const { return currentId; }
    int getParameterId() const { return parameterId; }
    AKnobStyle* getStyle() const { return style; }
    double getCurrentSpan() const { return currentSpan; }
    int getHighlight() const { return highlight.get(); }
    bool isMulti() const { return multi.load(std::memory_order_relaxed); }
    AControlPopup* getPopup() const { return popup; }

  private:
    void follow(float v);

    bool springBack;
    float glideTarget = 0.5f;
    int64_t glideDuration = 200;
    float normalSpan = 128.0f;
    float fineSpan = 2000.0f;
    bool midiControllable = false;
    char* name;
    AKnobStyle* style;
    InstrumentInterface* instrument;
    int currentId;
    int parameterId;
    int secondId;
    std::atomic<int> frame{0};
    float valueAtPress = 0.0f;
    int pressY = 0;
    // Set only by a press that began an automation gesture; the release ends only that.
    bool pressed = false;
    double currentSpan = 128.0;
    bool gliding = false;
    int64_t glideStart = 0;
    float glideStartValue = 0.0f;
    AControlPopup* popup = nullptr;
    controls::Highlight highlight;
    float startAngle;
    float endAngle;
    int centreX;
    int centreY;
    bool circularAllowed;
    int mode = kLinear;
    std::atomic<bool> multi{false};
    int64_t lastClick = 0;
    int64_t hoverStart = 0;
    AChoice* firstChoice = nullptr;
    AChoice* secondChoice = nullptr;
};
