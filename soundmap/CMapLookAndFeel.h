// CMapLookAndFeel: the look of every JUCE window of the plug-in (sound map, browser, dialogs):
// dark grey with light text, flat tick boxes, flat table headers and 14-pixel scrollbars.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CMapLookAndFeel : public juce::LookAndFeel_V1
{
  public:
    static const juce::Colour kBackColor;
    static const juce::Colour kForeColor;

    CMapLookAndFeel();
    ~CMapLookAndFeel() override;

    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool mouseOver, bool down) override;
    int getDefaultScrollbarWidth() override;
    void drawTableHeaderBackground(juce::Graphics& g, juce::TableHeaderComponent& header) override;
    void drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent& header,
                               const juce::String& name, int columnId, int width, int height, bool mouseOver,
                               bool mouseDown, int flags) override;
    void drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                     bool ticked, bool enabled, bool mouseOver, bool down) override;

    // Side of the tick box of a toggle button of that height.
    static int tickSize(int buttonHeight);
};
