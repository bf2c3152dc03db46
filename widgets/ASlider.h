// ASlider: a vertical (or horizontal) slider on one parameter, continuous or stepped, with its
// hover pop-up, highlight frame and multi look; ASliderStyle holds its pictures and geometry.
#pragma once

#include "AAssignableComponent.h"
#include "AParameterReceptor.h"
#include "ControlHelpers.h"

#include <atomic>
#include <cstdint>

class AControlPopup;
class CBitmap;
class InstrumentInterface;

// The bitmaps are not owned.
class ASliderStyle
{
  public:
    ASliderStyle(CBitmap* background, CBitmap* handle, int width, int height, int a, int b, int c, int d,
                 int travel, int steps, CBitmap* highlight);

    CBitmap* background;
    CBitmap* handle;
    CBitmap* highlight;
    int steps; // 0 or less: continuous
    int width;
    int height;
    int handleA;
    int handleB;
    int handleC;
    int handleD;
    int travel;
    bool horizontal = false;
    int backgroundOffset = 0;
    bool clickSteps = false;
};

class ASlider : public AAssignableComponent, public AParameterReceptor
{
  public:
    static constexpr float kNormalSpan = 128.0f;
    static constexpr float kFineSpan = 2000.0f;

    ASlider(ASliderStyle* style, InstrumentInterface* instrument, int id, bool assignable);
    ~ASlider() override;

    // Receptor side, any thread: only stores and marks.
    void setParameter(int id, float value) override;
    void setHighlight(float level) override;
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

    // The handle's offset along the travel for v: 0 at value 1, travel at value 0.
    int value2CursorPos(float v) const;
    float getValue();
    void setValue(float v);
    void setName(char* text) { name = text; }
    char* getName() const { return name; }

    int getPosition() const { return position.load(std::memory_order_relaxed); }
    int getHighlight() const { return highlight.get(); }
    bool isMulti() const { return multi.load(std::memory_order_relaxed); }
    bool isPressed() const { return pressed; }
    AControlPopup* getPopup() const { return popup; }
    float getCurrentSpan() const { return currentSpan; }
    ASliderStyle* getStyle() const { return style; }
    int getParameterIndex() const { return id; }

  private:
    // Moves the stored position to v's; marks the slider when it changed.
    void follow(float v);

    float normalSpan;
    float fineSpan;
    ASliderStyle* style;
    InstrumentInterface* instrument;
    int id;
    std::atomic<int> position{0};
    float valueAtPress = 0.0f;
    int pressCoordinate = 0;
    // Set only by a press that began an automation gesture; the release ends only that.
    bool pressed = false;
    float currentSpan;
    AControlPopup* popup = nullptr;
    char* name;
    controls::Highlight highlight;
    std::atomic<bool> multi{false};
    bool midiControllable = false;
    int64_t hoverStart = 0;
};
