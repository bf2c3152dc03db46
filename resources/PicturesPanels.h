// The front panel's printed faces: the page backgrounds with every control's legend, the section
// titles and the scales, the about window's plate and the fans of the multi strip. Positions come
// from the panel layout table the panels build their widgets from.
#pragma once

#include "Artwork.h"
#include "PanelLayout.h"

#include <string>
#include <vector>

namespace Artwork::Panels
{
void drawFullPageSingle(juce::Graphics& g, const Cell& cell);
void drawFullPageMulti(juce::Graphics& g, const Cell& cell);
void drawCompactPage(juce::Graphics& g, const Cell& cell);
void drawAboutBackground(juce::Graphics& g, const Cell& cell);
// 12 frames of 63 x 63: one blade spacing of turn over the strip, so the loop is seamless.
void drawFan(juce::Graphics& g, const Cell& cell);

// A printed text and the rectangle it takes, in its panel's own pixels.
struct Printed
{
    std::string text;
    juce::Rectangle<int> box;
    bool title;
};

// Every legend and title printed for a panel (for the tests: inside the picture, over no control).
std::vector<Printed> printedTexts(PanelLayout::Panel panel, const Fonts& fonts);
} // namespace Artwork::Panels
