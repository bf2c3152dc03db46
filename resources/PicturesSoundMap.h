// Pictures of the sound-map window: the morphing compass pad, the morph cursor and the snapshot
// buttons. Their rows join the picture table (so the generator writes them and a PNG can be
// looked at), and the sound map draws them in memory with the same functions: the plug-in needs
// no font or file for them.
#pragma once

#include "Artwork.h"

namespace Artwork::SoundMap
{
constexpr int kCompassId = 71000;        // 512 x 512, the pad's compass
constexpr int kArrowCursorId = 71001;    // 17 x 17, hot spot at its centre (8, 8)
constexpr int kSnapshotButtonId = 71002; // 32 x 32, one frame per instrument 0..11
constexpr int kSnapshotFrames = 12;

void drawCompass(juce::Graphics& g, const Cell& cell);
void drawArrowCursor(juce::Graphics& g, const Cell& cell);
void drawSnapshotButton(juce::Graphics& g, const Cell& cell);

// The rows above, for the picture table.
PictureTable pictures();

// A picture drawn straight into an ARGB image with its transparency (no key colour); frame
// picks one frame of a strip. An unknown id gives an invalid image.
juce::Image drawInMemory(int id, int frame = 0);
// The same through JUCE's image cache: drawn once per process, shared by every window.
juce::Image cachedInMemory(int id, int frame = 0);
} // namespace Artwork::SoundMap
