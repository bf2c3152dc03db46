// CMapLookAndFeel: dark grey scheme with light text.
#include "CMapLookAndFeel.h"

const juce::Colour CMapLookAndFeel::kBackColor(41, 43, 42);
const juce::Colour CMapLookAndFeel::kForeColor(220, 224, 223);

namespace
{
// Shared by the scheme and the header's hover fill, so both highlights match. JUCE moves each
// channel towards 255 by the factor 1 / 1.4: red 41 becomes 255 - 214 / 1.4, about 102.
constexpr float kBrighter = 0.4f;
// These two are ARGB with partial alpha, 20 % white and 60 % black, so they tint whatever is
// already painted beneath them.
const juce::Colour kHeaderLines(0x33ffffff);
const juce::Colour kSortArrow(0x99000000);
} // namespace

// Runs after the base class has set its own colours, so the table replaces only the ids it lists
// and the others keep the base's values. A colour set on a component itself still wins, because
// findColour looks there first.
CMapLookAndFeel::CMapLookAndFeel()
{
    const auto B = kBackColor, F = kForeColor;
    const auto Bb = B.brighter(kBrighter), Fb = F.brighter(kBrighter);
    const struct
    {
        int id;
        juce::Colour colour;
    } scheme[] = {
        {juce::TextButton::buttonColourId, juce::Colours::transparentBlack},
        {juce::TextButton::buttonOnColourId, Bb},
        {juce::TextButton::textColourOffId, F},
        {juce::TextButton::textColourOnId, Fb},
        {juce::TextEditor::highlightColourId, Bb},
        {juce::ScrollBar::backgroundColourId, B},
        {juce::ScrollBar::thumbColourId, F},
        {juce::PopupMenu::textColourId, F},
        {juce::PopupMenu::backgroundColourId, B},
        {juce::PopupMenu::highlightedTextColourId, F},
        {juce::PopupMenu::highlightedBackgroundColourId, Bb},
        {juce::ComboBox::textColourId, F},
        {juce::ComboBox::backgroundColourId, B},
        {juce::ComboBox::outlineColourId, F},
        {juce::ComboBox::buttonColourId, F},
        {juce::Slider::trackColourId, juce::Colour(128, 128, 128)},
        {juce::AlertWindow::backgroundColourId, B},
        {juce::AlertWindow::textColourId, F},
        {juce::AlertWindow::outlineColourId, F},
        {juce::TooltipWindow::backgroundColourId, juce::Colour(119, 119, 121)},
        {juce::TooltipWindow::textColourId, F},
        {juce::ListBox::backgroundColourId, B},
        {juce::ListBox::outlineColourId, F},
        {juce::ListBox::textColourId, F},
    };
    for (const auto& entry : scheme)
        setColour(entry.id, entry.colour);
}

CMapLookAndFeel::~CMapLookAndFeel() = default;

// Leaves 6 pixels above and below the box until it reaches 15: height 24 gives 12, height 27 and
// anything taller gives 15. Heights of 12 or less give zero or a negative side.
int CMapLookAndFeel::tickSize(int buttonHeight)
{
    return buttonHeight >= 27 ? 15 : buttonHeight - 12;
}

void CMapLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool mouseOver,
                                       bool down)
{
    const int width = button.getWidth(), height = button.getHeight();
    // The false argument counts focus on the button itself only, not on a child. The outline's
    // colour id is not in the scheme above, so it comes from the base class unless a component
    // sets it.
    if (button.hasKeyboardFocus(false))
    {
        g.setColour(button.findColour(juce::TextEditor::focusedOutlineColourId));
        g.drawRect(0, 0, width, height, 1);
    }
    // The halving is done in integers, so the box starts on a whole pixel: height 30 gives t = 15
    // and a top of 7, not 7.5.
    const int t = tickSize(height);
    drawTickBox(g, button, 4.0f, (float)((height - t) / 2), (float)t, (float)t, button.getToggleState(),
                button.isEnabled(), mouseOver, down);

    g.setColour(button.findColour(juce::ToggleButton::textColourId));
    // The font grows with the button and stops at 15: height 20 gives 12, and from height 25 on it
    // stays at 15.
    g.setFont(juce::Font(juce::jmin((float)height * 0.6f, 15.0f), juce::Font::plain));
    // Must come after setColour, which would reset the opacity. Only the text fades, as the box is
    // already drawn.
    if (!button.isEnabled())
        g.setOpacity(0.5f);
    // The box spans 4 to t + 4, so the text starts 5 pixels after it. With t = 15 and width 100 it
    // starts at 24 and is 74 wide, leaving 2 pixels at the right.
    const int textX = t + 9;
    g.drawFittedText(button.getButtonText(), textX, 4, width - textX - 2, height - 8,
                     juce::Justification::centredLeft, 10, 0.7f);
}

int CMapLookAndFeel::getDefaultScrollbarWidth()
{
    return 14;
}

void CMapLookAndFeel::drawTableHeaderBackground(juce::Graphics& g, juce::TableHeaderComponent& header)
{
    const int width = header.getWidth(), height = header.getHeight();
    g.fillAll(kBackColor);
    g.setColour(kHeaderLines);
    g.fillRect(0, height - 1, width, 1);
    // Counts and positions cover visible columns only. Each separator stops one pixel short of the
    // bottom, since the translucent colour would look brighter where it crossed the bottom line.
    for (int i = header.getNumColumns(true); --i >= 0;)
        g.fillRect(header.getColumnPosition(i).getRight() - 1, 0, 1, height - 1);
}

void CMapLookAndFeel::drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent&,
                                            const juce::String& name, int, int width, int height,
                                            bool mouseOver, bool mouseDown, int flags)
{
    // Pressed is tested before hover, so a pressed column drops back to the plain background while
    // the mouse is still over it.
    if (mouseDown)
        g.fillAll(kBackColor);
    else if (mouseOver)
        g.fillAll(kBackColor.brighter(kBrighter));

    float right = (float)width - 4.0f;
    const bool forwards = (flags & juce::TableHeaderComponent::sortedForwards) != 0;
    const bool backwards = (flags & juce::TableHeaderComponent::sortedBackwards) != 0;
    if (forwards || backwards)
    {
        // The apex points the way the column is sorted: up for forwards, down for backwards.
        const float top = (float)height * (forwards ? 0.35f : 0.65f);
        const float bottom = (float)height - top;
        // For height 20 and width 100, s is 10 and x is 83.5: the arrow spans 83.5 to 93.5, a
        // quarter of s short of the margin at 96. Sorted forwards, its apex is at 7 and its base
        // at 13; backwards swaps them.
        const float s = (float)height * 0.5f;
        const float x = right - 1.25f * s;
        juce::Path arrow;
        arrow.addTriangle(x, bottom, x + s / 2.0f, top, x + s, bottom);
        g.setColour(kSortArrow);
        g.fillPath(arrow);
        // The name now has to end where the arrow begins, so long names are squeezed or shortened
        // instead of running under it.
        right = x;
    }
    g.setColour(kForeColor);
    g.setFont(juce::Font((float)height * 0.5f, juce::Font::bold));
    g.drawFittedText(name, 4, 0, (int)right - 4, height, juce::Justification::centredLeft, 1, 0.7f);
}

// Enabled, hover and pressed states are ignored. The filled square sits 3 pixels in, leaving a
// 2-pixel gap inside the outline: a box of 15 gets a square of 9.
void CMapLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w,
                                  float h, bool ticked, bool, bool, bool)
{
    g.setColour(component.findColour(juce::ToggleButton::textColourId));
    g.drawRect(x, y, w, h, 1.0f);
    if (ticked)
        g.fillRect(x + 3.0f, y + 3.0f, w - 6.0f, h - 6.0f);
}
