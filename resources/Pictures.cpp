// The table of panel pictures and their drawing functions. Adding a picture is one drawing
// function here and one row in kPictures; its id, frame size and frame count are those the widget
// or panel that loads it expects. Legends printed on panel backgrounds are to come from the same
// position tables the panels place their widgets with, so a label cannot drift from its control.
#include "Artwork.h"

namespace Artwork
{
namespace
{
// The ribbon's handle: a small metal slider cap with an indicator line, moved along the ribbon
// while it is held and shown for a moment after a value arrives from outside.
void drawRibbonHandle(juce::Graphics& g, const Cell& cell)
{
    const auto body = juce::Rectangle<float>(0.0f, 0.0f, (float)cell.width, (float)cell.height).reduced(0.5f);
    g.setGradientFill(juce::ColourGradient::vertical(Palette::metalLight, body.getY(), Palette::metalDark,
                                                     body.getBottom()));
    g.fillRoundedRectangle(body, 2.5f);
    g.setColour(Palette::outline);
    g.drawRoundedRectangle(body, 2.5f, 1.0f);

    // Grip grooves either side of the indicator.
    g.setColour(Palette::metalDark.withAlpha(0.7f));
    for (float x : {3.0f, 9.0f})
        g.fillRect(x, 4.0f, 1.0f, (float)cell.height - 8.0f);
    g.setColour(Palette::indicator);
    g.fillRect((float)(cell.width / 2), 2.0f, 1.0f, (float)cell.height - 4.0f);
}

// One row per picture: id, frame width, frame height, frames, strip, colour key, drawing.
// The key is what the loading widget sets: magenta for nearly all, green where noted.
const Picture kPictures[] = {
    {198, 13, 14, 1, Strip::single, Key::green, drawRibbonHandle, "ribbon handle (green key)"},
};
} // namespace

PictureTable pictures()
{
    return {kPictures, sizeof kPictures / sizeof kPictures[0]};
}
} // namespace Artwork
