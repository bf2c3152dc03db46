// CMapLookAndFeel: the look of every JUCE window of the plug-in (sound map, browser, dialogs).
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CMapLookAndFeel : public juce::LookAndFeel_V1
{
  public:
    static const juce::Colour kBackColor;
    static const juce::Colour kForeColor;

    CMapLookAndFeel();
    ~CMapLookAndFeel() override;
};
