// The indicator lamp: a frame of a switch strip, lit by a value or by polling one of the
// instrument's LEDs, held lit at least 100 ms after the last non-zero value.
#pragma once

#include "AComponent.h"

#include <cstdint>

class ASwitchStyle;
class InstrumentInterface;

class ALamp : public AComponent
{
  public:
    static constexpr int64_t kHold = 100;

    explicit ALamp(ASwitchStyle* style);
    ALamp(ASwitchStyle* style, InstrumentInterface* instrument, int led);

    using AComponent::paint;
    void paint(CDrawContext* context, int x, int y) override;
    void idle() override;

    void setValue(int v);
    int getValue() const { return value; }
    ASwitchStyle* getStyle() const { return style; }
    void setStyle(ASwitchStyle* s);
    // The strip frame paint draws for the current value.
    int getFrameShown() const;

  private:
    ASwitchStyle* style;
    InstrumentInterface* instrument = nullptr;
    int led = -1;
    int value = 0;
    int64_t holdUntil = 0;
    bool offPending = false;
};
