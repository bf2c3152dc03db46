// The application's dark grey look: the settings dialog, the toolbar's selector, the meter's
// colours and alert boxes. One instance serves the whole process.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace standalone
{
class StandaloneLookAndFeel : public juce::LookAndFeel_V2
{
  public:
    StandaloneLookAndFeel();

    static StandaloneLookAndFeel& getInstance();

    const juce::Colour dark{juce::Colour::greyLevel(27.0f / 255.0f)};      // fills
    const juce::Colour outline{juce::Colour::greyLevel(155.0f / 255.0f)}; // outlines, pressed fills
    const juce::Colour text{juce::Colour::greyLevel(245.0f / 255.0f)};
    const juce::Colour accent{juce::Colour::greyLevel(127.0f / 255.0f)}; // also the dialog's background

    // The tick box of a toggle button h pixels high is t x t.
    static int tickBoxSize(int buttonHeight) { return buttonHeight >= 24 ? 20 : buttonHeight - 4; }
    static float comboFontHeight(int boxHeight) { return juce::jmin(0.85f * (float)boxHeight, 11.0f); }

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool highlighted, bool down) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawTickBox(juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                     bool isEnabled, bool highlighted, bool down) override;
    void drawScrollbarButton(juce::Graphics&, juce::ScrollBar&, int width, int height, int direction,
                             bool vertical, bool mouseOver, bool down) override;
    void drawScrollbar(juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool vertical,
                       int thumbStart, int thumbSize, bool mouseOver, bool mouseDown) override;
    int getMinimumScrollbarThumbSize(juce::ScrollBar&) override { return 10; }
    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    juce::Font getPopupMenuFont() override { return juce::Font(11.0f, juce::Font::plain); }
    void drawComboBox(juce::Graphics&, int width, int height, bool buttonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override
    {
        return juce::Font(comboFontHeight(box.getHeight()), juce::Font::plain);
    }

  private:
    static void roundedOutline(juce::Graphics&, float x, float y, float w, float h, float thickness);
};
} // namespace standalone
