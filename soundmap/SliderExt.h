// SliderExt: a slider that shows its value with two decimals (the browser's zoom).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SliderExt : public juce::Slider
{
  public:
    using juce::Slider::Slider;

    juce::String getTextFromValue(double v) override;
};
