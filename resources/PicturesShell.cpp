// The shell's pictures. The backgrounds span the whole window, the 21-pixel toolbar band
// included; the sections' areas follow where the root panel places them.
#include "PicturesShell.h"
#include "PicturesPanels.h"

#include <algorithm>

namespace Artwork::Shell
{
namespace
{
// The page backgrounds and the about plate are printed with the front panel (PicturesPanels.cpp).

// Door bottom edge of each frame: closed (0), swinging up (1..5), open (6).
constexpr float kDoorBottom[7] = {178.0f, 166.0f, 143.0f, 95.0f, 50.0f, 29.0f, 6.0f};

// The trap door: a brushed plate hinged at its top edge; as it opens it foreshortens upwards and
// its face turns darker, away from the light.
void drawTrapDoor(juce::Graphics& g, const Cell& cell)
{
    const float w = (float)cell.width;
    const int frame = std::clamp(cell.frame, 0, 6);
    const float bottom = kDoorBottom[frame];
    const float shade = 0.12f * (float)frame;
    const auto plate = juce::Rectangle<float>(0.0f, 0.0f, w, bottom);
    g.setGradientFill(juce::ColourGradient::vertical(Palette::metalMid.darker(shade), 0.0f,
                                                     Palette::metalDark.darker(shade), bottom));
    g.fillRect(plate);
    g.setColour(Palette::metalLight.withAlpha(0.25f));
    for (float y = 3.0f; y < bottom - 2.0f; y += 3.0f + (float)frame)
        g.fillRect(2.0f, y, w - 4.0f, 1.0f);
    g.setColour(Palette::outline);
    g.drawRect(plate, 1.0f);
    // The hinge along the top.
    g.setColour(Palette::metalLight);
    g.fillRect(0.0f, 0.0f, w, 3.0f);
    if (frame == 0)
    {
        // The grip, only while it lies flat.
        g.setColour(Palette::metalDark);
        g.fillRoundedRectangle(w * 0.5f - 20.0f, bottom - 14.0f, 40.0f, 6.0f, 3.0f);
    }
}

// The shadow the swinging door casts on the matrix: a dark band with rounded ends (the key shows
// around them), drawn at half opacity.
void drawTrapShadow(juce::Graphics& g, const Cell& cell)
{
    const float w = (float)cell.width, h = (float)cell.height;
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xff000000), 0.0f, juce::Colour(0xff303030), h));
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, 8.0f);
}

const Picture kRows[] = {
    {1001, 1008, 608, 1, Strip::single, Key::none, Panels::drawFullPageSingle, "full page background, single mode"},
    {1003, 1008, 608, 1, Strip::single, Key::none, Panels::drawFullPageMulti, "full page background, multi mode"},
    {1004, 1008, 329, 1, Strip::single, Key::none, Panels::drawCompactPage, "compact page background"},
    {1005, 63, 63, 12, Strip::vertical, Key::magenta, Panels::drawFan, "multi strip fan"},
    {1006, 272, 178, 7, Strip::vertical, Key::magenta, drawTrapDoor, "trap door, closed to open"},
    {1007, 254, 30, 1, Strip::single, Key::magenta, drawTrapShadow, "trap door shadow"},
    {2000, 640, 400, 1, Strip::single, Key::magenta, Panels::drawAboutBackground, "about window background"},
};
} // namespace

PictureTable pictures()
{
    return {kRows, sizeof kRows / sizeof kRows[0]};
}
} // namespace Artwork::Shell
