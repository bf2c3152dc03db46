// The panel pictures ("bmp%05d" bundle resources): the table that defines them, and the kit
// their drawing functions share (fonts, palette, frames of a strip, colour keys).
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <string>
#include <vector>

namespace Artwork
{
// How the frames of a picture are laid out: the width and height of a table row are those of
// one frame, so a vertical strip is width x (height * frames).
enum class Strip
{
    single,
    vertical,
    horizontal
};

// The colour painted where a picture is transparent. The view kit treats it as the colour key
// when the widget that loads the picture asks for that key; unkeyed pictures are opaque.
enum class Key
{
    none,
    magenta, // (255, 0, 255): the key of nearly every widget picture
    green    // (0, 255, 0): the ribbon handle and the cable connectors
};

// The two faces every picture draws its text with, loaded from fixed files (never looked up in
// the system) so that the output is the same on every machine that has the same files.
class Fonts
{
  public:
    // Loads DejaVuSans.ttf and DejaVuSans-Bold.ttf from folder.
    bool load(const juce::File& folder, std::string& error);

    juce::Font regular(float height) const { return juce::Font(mRegular).withHeight(height); }
    juce::Font bold(float height) const { return juce::Font(mBold).withHeight(height); }

  private:
    juce::Typeface::Ptr mRegular;
    juce::Typeface::Ptr mBold;
};

// What a drawing function is given: the graphics context has its origin at the frame's top-left
// corner and is clipped to the frame, over a fully transparent background.
struct Cell
{
    int frame; // 0 .. frames - 1
    int frames;
    int width; // of one frame
    int height;
    const Fonts& fonts;
};

using DrawFunction = void (*)(juce::Graphics&, const Cell&);

struct Picture
{
    int id;     // resource name "bmp%05d"
    int width;  // of one frame, pixels
    int height; // of one frame, pixels
    int frames; // 1 for Strip::single
    Strip strip;
    Key key;
    DrawFunction draw;
    const char* what;
};

struct PictureTable
{
    const Picture* first;
    std::size_t size;
    const Picture* begin() const { return first; }
    const Picture* end() const { return first + size; }
};

// Every picture the bundles carry (Pictures.cpp).
PictureTable pictures();
const Picture* findPicture(int id);

// Colours of the front panel, shared by every drawing function.
namespace Palette
{
inline const juce::Colour metalLight{0xffe4e4e0};
inline const juce::Colour metalMid{0xffa8a8a4};
inline const juce::Colour metalDark{0xff5c5c5a};
inline const juce::Colour outline{0xff1c1c1e};
inline const juce::Colour indicator{0xfff2a33a};
} // namespace Palette

juce::Colour keyColour(Key key);

// "bmp00198.png" for 198.
std::string fileName(int id);

// The whole picture: every frame drawn, then flattened into an opaque RGB image. In a keyed
// picture a pixel less than half covered becomes the key colour and every other pixel takes its
// full colour, so no blend of key and drawing fringes the edges; a drawn pixel that happens to
// equal the key is moved one step off it.
juce::Image render(const Picture& picture, const Fonts& fonts);

// PNG bytes of a rendered picture (no time or text chunks: the same picture gives the same bytes).
bool encode(const juce::Image& image, juce::MemoryBlock& png);

// Writes every picture of the table into each folder (created when missing) and removes any
// other "bmp%05d.png" there, so a picture taken out of the table does not linger in a bundle.
bool writeAll(const std::vector<juce::File>& folders, const Fonts& fonts, std::string& error);
} // namespace Artwork
