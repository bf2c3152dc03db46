// Drawing functions of the buttons', keys' and learn controls' pictures: the voice buttons, the
// about window's buttons, the picture keyboard's keys, the learn window and the toolbar's learn
// controls, used by rows of the picture table.
#pragma once

#include "Artwork.h"

namespace Artwork::Buttons
{
// Voice buttons, two frames (off, lit): column 0 to 11 of synthesis line 0 or 1; column 11 is
// the line's "Panel" button.
template <int Column, int Line> void drawVoiceButton(juce::Graphics& g, const Cell& cell);

void drawResetButton(juce::Graphics& g, const Cell& cell);      // 380, 37 x 22, 2 frames
void drawAboutCloseButton(juce::Graphics& g, const Cell& cell); // 381, 13 x 11, 2 frames

// Keys of the picture keyboard, 127 high, frame = 4 x (left key down) + 2 x (black key between
// down) + (this key down).
void drawKeyLowestC(juce::Graphics& g, const Cell& cell); // 5000
void drawKeyC(juce::Graphics& g, const Cell& cell);       // 5001
void drawKeyTopC(juce::Graphics& g, const Cell& cell);    // 5002
void drawKeyD(juce::Graphics& g, const Cell& cell);       // 5003
void drawKeyE(juce::Graphics& g, const Cell& cell);       // 5004
void drawKeyF(juce::Graphics& g, const Cell& cell);       // 5005
void drawKeyG(juce::Graphics& g, const Cell& cell);       // 5006
void drawKeyA(juce::Graphics& g, const Cell& cell);       // 5007
void drawKeyB(juce::Graphics& g, const Cell& cell);       // 5008

// The learn window.
void drawLearnSliderHandle(juce::Graphics& g, const Cell& cell); // 99000
void drawLearnSliderBack(juce::Graphics& g, const Cell& cell);   // 99001
void drawLearnClearButton(juce::Graphics& g, const Cell& cell);  // 99002, 2 frames
void drawLearnNrpnBox(juce::Graphics& g, const Cell& cell);      // 99003, 2 frames
void drawLearnCloseButton(juce::Graphics& g, const Cell& cell);  // 99004, 2 frames
void drawLearnWindowBack(juce::Graphics& g, const Cell& cell);   // 99005
void drawLearnChoiceBack(juce::Graphics& g, const Cell& cell);   // 99006

// The toolbar's learn menu (at rest, while clicked) and learn button (off, on).
void drawLearnMenu(juce::Graphics& g, const Cell& cell);        // 99100
void drawLearnMenuClicked(juce::Graphics& g, const Cell& cell); // 99101
void drawLearnButton(juce::Graphics& g, const Cell& cell);      // 99102, 2 frames
} // namespace Artwork::Buttons
