// Pictures of the sound-map browser: the bar's buttons and background, the snapshot memory
// buttons, the zoom buttons, the instrument filter's all/none buttons and the tools button. As
// the other sound-map pictures they draw no text, so the plug-in draws them in memory.
#pragma once

#include "Artwork.h"

namespace Artwork::Browser
{
// 38 x 23 strip: previous, next, map, list, morpher, all, none; each normal then pressed.
constexpr int kBarButtonsId = 71010;
enum BarFrame
{
    kPrev,
    kPrevDown,
    kNext,
    kNextDown,
    kMap,
    kMapDown,
    kColumns,
    kColumnsDown,
    kCompass,
    kCompassDown,
    kAll,
    kAllDown,
    kNone,
    kNoneDown,
    kNbBarFrames
};
// 38 x 23 strip: memories 1..4 empty, then pressed, then lit (frame = 4 * look + memory).
constexpr int kSnapButtonsId = 71011;
constexpr int kNbSnapFrames = 12;
// 34 x 23 strip: out, in, actual, fill; each normal then pressed.
constexpr int kZoomButtonsId = 71012;
constexpr int kNbZoomFrames = 8;
constexpr int kToolsId = 71013;         // 24 x 24 with transparency
constexpr int kBarBackgroundId = 71014; // 640 x 30

void drawBarButton(juce::Graphics& g, const Cell& cell);
void drawSnapButton(juce::Graphics& g, const Cell& cell);
void drawZoomButton(juce::Graphics& g, const Cell& cell);
void drawTools(juce::Graphics& g, const Cell& cell);
void drawBarBackground(juce::Graphics& g, const Cell& cell);

PictureTable pictures();

// One frame drawn into an ARGB image with its transparency, kept in JUCE's image cache; an
// unknown id gives an invalid image.
juce::Image image(int id, int frame = 0);
} // namespace Artwork::Browser
