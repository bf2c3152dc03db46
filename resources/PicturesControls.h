// Drawing functions of the parameter controls' pictures: slider handles, knob strips and switch
// strips, used by rows of the picture table.
#pragma once

#include "Artwork.h"

namespace Artwork::Controls
{
// The angle of the pointer for value v of a knob (0 to 1), clockwise from straight down, in the
// same angles the knob widget reads a circular drag with.
float pointerAngle(float v);

// Slider handles 20 x 15 and their highlight glows.
void drawHandleGrey(juce::Graphics& g, const Cell& cell);       // 200
void drawHandleCream(juce::Graphics& g, const Cell& cell);      // 202, stepped sliders too
void drawHandleRed(juce::Graphics& g, const Cell& cell);        // 204
void drawHandleBlue(juce::Graphics& g, const Cell& cell);       // 206
void drawHandleYellow(juce::Graphics& g, const Cell& cell);     // 208
void drawHandleGreen(juce::Graphics& g, const Cell& cell);      // 210
void drawHandleGlowGrey(juce::Graphics& g, const Cell& cell);   // 201
void drawHandleGlowCream(juce::Graphics& g, const Cell& cell);  // 203
void drawHandleGlowRed(juce::Graphics& g, const Cell& cell);    // 205
void drawHandleGlowBlue(juce::Graphics& g, const Cell& cell);   // 207
void drawHandleGlowYellow(juce::Graphics& g, const Cell& cell); // 209
void drawHandleGlowGreen(juce::Graphics& g, const Cell& cell);  // 211

// Round knobs 26 x 26, 64 frames, the pointer running forwards.
void drawKnobBlack(juce::Graphics& g, const Cell& cell); // 300
void drawKnobRed(juce::Graphics& g, const Cell& cell);   // 301
void drawKnobBlue(juce::Graphics& g, const Cell& cell);  // 302
// Small knobs 21 x 30 with a scale arc, 64 frames running backwards, and their glow strips.
void drawSmallKnobGrey(juce::Graphics& g, const Cell& cell);   // 220
void drawSmallKnobRed(juce::Graphics& g, const Cell& cell);    // 222
void drawSmallKnobBlue(juce::Graphics& g, const Cell& cell);   // 226
void drawSmallKnobYellow(juce::Graphics& g, const Cell& cell); // 228
void drawSmallKnobGreen(juce::Graphics& g, const Cell& cell);  // 230
void drawSmallKnobGlow(juce::Graphics& g, const Cell& cell);   // 221, 223, 227, 229, 231
// Opaque knobs 24 x 24 on the panel colour, 64 frames running backwards.
void drawPanelKnob(juce::Graphics& g, const Cell& cell); // 310 to 317

// Switch strips: one frame per position, then the disabled frame where the row counts one.
void drawLever2(juce::Graphics& g, const Cell& cell);       // 357, 368: down, up
void drawLever3(juce::Graphics& g, const Cell& cell);       // 359: down, middle, up
void drawLeverGlow(juce::Graphics& g, const Cell& cell);    // 358, 360, 369
void drawSquareAmber(juce::Graphics& g, const Cell& cell);  // 350: off, on
void drawSquareGreen(juce::Graphics& g, const Cell& cell);  // 362: off, on
void drawSquareRed(juce::Graphics& g, const Cell& cell);    // 366: off, on, disabled
void drawSquareGlow(juce::Graphics& g, const Cell& cell);   // 351, 363, 367
void drawLedLevels(juce::Graphics& g, const Cell& cell);    // 364: brightest first, dark last
void drawLedLevelsGlow(juce::Graphics& g, const Cell& cell); // 365
void drawTinyGreen(juce::Graphics& g, const Cell& cell);    // 503, 23 x 9 bar: off, on
void drawTinyAmber(juce::Graphics& g, const Cell& cell);    // 504
void drawTinyRed(juce::Graphics& g, const Cell& cell);      // 505, 19 x 9
void drawTinyBlue(juce::Graphics& g, const Cell& cell);     // 507
void drawSlideWide(juce::Graphics& g, const Cell& cell);    // 506, 42 x 17: off, on
void drawRockerRed(juce::Graphics& g, const Cell& cell);    // 353, 26 x 58: off, on
void drawRockerBlack(juce::Graphics& g, const Cell& cell);  // 354
void drawRockerNarrow(juce::Graphics& g, const Cell& cell); // 355, 22 x 58
void drawRockerGlow(juce::Graphics& g, const Cell& cell);   // 356, 370
void drawToggleOnOff(juce::Graphics& g, const Cell& cell);  // 349, 352: off, on (352: disabled)
} // namespace Artwork::Controls
