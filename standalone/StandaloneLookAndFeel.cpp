// Drawing of the standalone application's own controls in four greys.
#include "StandaloneLookAndFeel.h"

namespace standalone
{
// Paints the standalone application's buttons, tick boxes, scroll bars, text editors and combo
// boxes in four greys. The constructor registers the greys under JUCE's colour ids for code that
// looks colours up, while the drawing methods mostly use the grey members directly, so a changed
// id does not reach everything. drawToggleButton sizes and places the tick box that drawTickBox
// paints, and roundedOutline gives buttons, text editors and combo boxes the same border.
// getInstance creates the shared instance on its first call.
StandaloneLookAndFeel::StandaloneLookAndFeel()
{
    const juce::Colour none = juce::Colours::transparentBlack;
    const struct
    {
        int id;
        juce::Colour colour;
    } scheme[] = {
        {juce::Label::backgroundColourId, none},
        {juce::Label::textColourId, text},
        {juce::Label::outlineColourId, none},
        {juce::ComboBox::backgroundColourId, dark},
        {juce::ComboBox::textColourId, text},
        {juce::ComboBox::outlineColourId, outline},
        {juce::ComboBox::buttonColourId, accent},
        {juce::ComboBox::arrowColourId, accent},
        {juce::ListBox::backgroundColourId, dark},
        {juce::ListBox::outlineColourId, dark},
        {juce::ListBox::textColourId, text},
        {juce::GroupComponent::outlineColourId, text},
        {juce::GroupComponent::textColourId, text},
        {juce::TextEditor::backgroundColourId, dark},
        {juce::TextEditor::textColourId, text},
        {juce::TextEditor::highlightColourId, accent},
        {juce::TextEditor::highlightedTextColourId, text},
        {juce::TextEditor::outlineColourId, outline},
        {juce::CaretComponent::caretColourId, text},
        {juce::PopupMenu::backgroundColourId, dark},
        {juce::PopupMenu::textColourId, text},
        {juce::PopupMenu::highlightedBackgroundColourId, accent},
        {juce::PopupMenu::highlightedTextColourId, text},
        {juce::PopupMenu::headerTextColourId, accent},
        {juce::AlertWindow::backgroundColourId, dark},
        {juce::AlertWindow::textColourId, text},
        {juce::TextButton::buttonColourId, accent},
        {juce::TextButton::textColourOffId, text},
    };
    for (const auto& entry : scheme)
        setColour(entry.id, entry.colour);
}

// The function-local static is initialised once, even if several threads make the first call
// together.
StandaloneLookAndFeel& StandaloneLookAndFeel::getInstance()
{
    // Never destroyed: JUCE components may still refer to it while the process ends.
    static StandaloneLookAndFeel* instance = new StandaloneLookAndFeel();
    return *instance;
}

void StandaloneLookAndFeel::roundedOutline(juce::Graphics& g, float x, float y, float w, float h, float thickness)
{
    // The inset of one pixel keeps a thin line inside the component, as a stroke is centred on its
    // path: a 100 x 20 area gets a 98 x 18 rectangle starting at 1, 1.
    g.drawRoundedRectangle(x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f, 4.0f, thickness);
}

void StandaloneLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                 bool, bool down)
{
    const float w = (float)button.getWidth(), h = (float)button.getHeight();
    g.setColour(down ? dark.brighter(0.4f) : dark);
    // Same inset and corner radius as roundedOutline, so the fill does not show outside the
    // border.
    g.fillRoundedRectangle(1.0f, 1.0f, w - 2.0f, h - 2.0f, 4.0f);
    g.setColour(outline);
    roundedOutline(g, 0.0f, 0.0f, w, h, 1.0f);
}

void StandaloneLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                                             bool down)
{
    const int w = button.getWidth(), h = button.getHeight();
    if (button.hasKeyboardFocus(true))
    {
        g.setColour(button.findColour(juce::TextEditor::focusedOutlineColourId));
        g.drawRect(0, 0, w, h);
    }
    // The box is centred vertically: a button 30 high gets a box of 20 at y 5, one 20 high a box
    // of 16 at y 2.
    const int t = tickBoxSize(h);
    drawTickBox(g, button, 4.0f, (float)((h - t) / 2), (float)t, (float)t, button.getToggleState(),
                button.isEnabled(), highlighted, down);
    g.setColour(button.isEnabled() ? outline : outline.withMultipliedAlpha(0.5f));
    // The font follows the height up to a limit: 12 for a button 20 high, and 15 from 25 pixels
    // on.
    g.setFont(juce::jmin(0.6f * (float)h, 15.0f));
    // The text starts one pixel right of the tick box area, which runs from 4 to t + 4. Long text
    // may wrap, and is squeezed to 70% of its width at the least.
    g.drawFittedText(button.getButtonText(), t + 5, 4, w - (t + 5) - 2, h - 8, juce::Justification::centredLeft,
                     10, 0.7f);
}

void StandaloneLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                        bool ticked, bool isEnabled, bool, bool)
{
    juce::Path box;
    // Drawn on a 9 x 9 grid that the transform scales to w x h. With an 18 x 18 area the scale is
    // 2, so the box is 12 x 12 and starts 4 pixels below y.
    box.addRoundedRectangle(0.0f, 2.0f, 6.0f, 6.0f, 1.0f);
    const auto transform = juce::AffineTransform::scale(w / 9.0f, h / 9.0f).translated(x, y);
    // The fill alone shows the state, as no tick is drawn; disabled takes priority over ticked.
    g.setColour(!isEnabled ? accent : (ticked ? outline : dark));
    g.fillPath(box, transform);
    g.setColour(outline);
    g.strokePath(box, juce::PathStrokeType(0.95f), transform);
}

void StandaloneLookAndFeel::drawScrollbarButton(juce::Graphics& g, juce::ScrollBar&, int width, int height,
                                                int direction, bool vertical, bool mouseOver, bool down)
{
    const float W = (float)(vertical ? width - 2 : width);
    const float H = (float)(vertical ? height : height - 2);
    // Corners as x, y pairs in fractions of W and H, indexed by direction. With W and H both 10,
    // the up arrow has its tip at 5, 2 and its base from 1, 7 to 9, 7.
    static const float corners[4][6] = {
        {0.5f, 0.2f, 0.1f, 0.7f, 0.9f, 0.7f}, // up
        {0.8f, 0.5f, 0.3f, 0.1f, 0.3f, 0.9f}, // right
        {0.5f, 0.8f, 0.1f, 0.3f, 0.9f, 0.3f}, // down
        {0.2f, 0.5f, 0.7f, 0.1f, 0.7f, 0.9f}, // left
    };
    // Limiting the index keeps an unexpected direction from reading outside the table.
    const float* c = corners[juce::jlimit(0, 3, direction)];
    juce::Path p;
    p.addTriangle(c[0] * W, c[1] * H, c[2] * W, c[3] * H, c[4] * W, c[5] * H);
    g.setColour(down ? outline : dark);
    g.fillPath(p);
    // Pressing swaps the fill and line greys; hovering only thickens the line.
    if (down)
        g.setColour(dark), g.strokePath(p, juce::PathStrokeType(0.5f));
    else
        g.setColour(outline), g.strokePath(p, juce::PathStrokeType(mouseOver ? 2.0f : 0.5f));
}

void StandaloneLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                          bool vertical, int thumbStart, int thumbSize, bool mouseOver,
                                          bool mouseDown)
{
    g.setColour(dark);
    g.fillRect(x, y, width, height);
    const bool active = mouseOver || mouseDown;
    // Without a thumb only the background is painted, with neither track nor thumb.
    if (thumbSize <= 0)
        return;
    g.setColour(outline.withAlpha(active ? 0.4f : 0.15f));
    if (vertical)
    {
        // A narrow track runs the full length behind the thumb: in a bar 22 wide it starts 7
        // pixels in and is 6 wide. The thumb must be painted after it, 18 wide from x + 1.
        g.fillRect(x + juce::roundToInt(0.35f * (float)(width - 2)), y, juce::roundToInt(0.3f * (float)(width - 2)),
                   height);
        g.setColour(outline.brighter(active ? 0.2f : 0.1f));
        g.fillRect(x + 1, thumbStart, width - 4, thumbSize);
    }
    else
    {
        // The same proportions as the vertical bar, with the axes exchanged.
        g.fillRect(x, y + juce::roundToInt(0.35f * (float)(height - 2)), width,
                   juce::roundToInt(0.3f * (float)(height - 2)));
        g.setColour(outline.brighter(active ? 0.2f : 0.1f));
        g.fillRect(thumbStart, y + 1, thumbSize, height - 4);
    }
}

void StandaloneLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour(outline);
    roundedOutline(g, 0.0f, 0.0f, (float)width, (float)height, 1.0f);
}

void StandaloneLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool buttonDown, int bx, int by,
                                         int bw, int bh, juce::ComboBox& box)
{
    // Looked up through the box, so a colour set on one combo box wins over the scheme, as with
    // the toolbar's selector. The border colour below comes from this look and feel instead.
    g.setColour(box.findColour(buttonDown ? juce::ComboBox::buttonColourId : juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, (float)width, (float)height, 4.0f);
    g.fillRoundedRectangle((float)bx, (float)by, (float)bw, (float)bh, 4.0f);
    const juce::Colour lines = findColour(juce::ComboBox::outlineColourId);
    g.setColour(lines);
    // Keyboard focus is shown by a border three times as thick.
    roundedOutline(g, 0.0f, 0.0f, (float)width, (float)height, box.hasKeyboardFocus(true) ? 3.0f : 1.0f);
    // A disabled box is left without arrows.
    if (!box.isEnabled())
        return;
    const float x = (float)bx, y = (float)by, w = (float)bw, h = (float)bh;
    juce::Path arrows;
    // An upward triangle above a downward one. In a 20 x 20 button area at 100, 0 the upper tip is
    // at 110, 3 with its base at y 9, and the lower tip at 110, 17 with its base at y 11.
    arrows.addTriangle(x + 0.5f * w, y + 0.15f * h, x + 0.8f * w, y + 0.45f * h, x + 0.2f * w, y + 0.45f * h);
    arrows.addTriangle(x + 0.5f * w, y + 0.85f * h, x + 0.8f * w, y + 0.55f * h, x + 0.2f * w, y + 0.55f * h);
    g.fillPath(arrows);
}
} // namespace standalone
