// Rendering, keying and writing of the panel pictures.
#include "Artwork.h"

#include <cstdio>
#include <set>

namespace Artwork
{
namespace
{
// Draws the table's pictures, reduces each to opaque RGB and writes them as PNG files into the
// given folders. Fonts must be loaded first, since the drawing functions take their text faces
// from it through Cell. From there writeAll drives the rest: render draws the frames side by side
// or stacked and applies the colour key, encode turns the result into PNG bytes, and fileName ties
// a row's id to its file. Failures come back as false with a message in error.
juce::Typeface::Ptr loadFace(const juce::File& file, std::string& error)
{
    juce::MemoryBlock data;
    if (!file.loadFileAsData(data) || data.getSize() == 0)
    {
        error = "cannot read " + file.getFullPathName().toStdString();
        return nullptr;
    }
    // From memory: a typeface of its own, never one the system's font lookup picked.
    auto face = juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
    if (face == nullptr || face->getName().isEmpty())
    {
        error = file.getFullPathName().toStdString() + " is not a usable font";
        return nullptr;
    }
    return face;
}

juce::Rectangle<int> frameArea(const Picture& p, int frame)
{
    switch (p.strip)
    {
    case Strip::vertical:
        return {0, frame * p.height, p.width, p.height};
    case Strip::horizontal:
        return {frame * p.width, 0, p.width, p.height};
    case Strip::single:
        break;
    }
    return {0, 0, p.width, p.height};
}

bool isPictureName(const juce::String& name)
{
    // Twelve characters are 3 for "bmp", 5 digits and 4 for ".png", as in "bmp00198.png"; the loop
    // then checks indices 3 to 7.
    if (name.length() != 12 || !name.startsWith("bmp") || !name.endsWith(".png"))
        return false;
    for (int i = 3; i < 8; ++i)
        if (!juce::CharacterFunctions::isDigit(name[i]))
            return false;
    return true;
}
} // namespace

bool Fonts::load(const juce::File& folder, std::string& error)
{
    mRegular = loadFace(folder.getChildFile("DejaVuSans.ttf"), error);
    if (mRegular == nullptr)
        return false;
    mBold = loadFace(folder.getChildFile("DejaVuSans-Bold.ttf"), error);
    return mBold != nullptr;
}

const Picture* findPicture(int id)
{
    // The returned pointer refers to a row in the static table behind pictures(), so the caller
    // must not free it. An unknown id gives nullptr.
    for (const auto& p : pictures())
        if (p.id == id)
            return &p;
    return nullptr;
}

juce::Colour keyColour(Key key)
{
    switch (key)
    {
    case Key::magenta:
        return juce::Colour(255, 0, 255);
    case Key::green:
        return juce::Colour(0, 255, 0);
    case Key::none:
        break;
    }
    return juce::Colour(0, 0, 0);
}

std::string fileName(int id)
{
    char name[32];
    std::snprintf(name, sizeof name, "bmp%05d.png", id);
    return name;
}

juce::Image render(const Picture& picture, const Fonts& fonts)
{
    const int frames = picture.strip == Strip::single ? 1 : picture.frames;
    // Frames lie in one line, so the first and last bound the whole strip: two 18 x 18 frames
    // stacked give 18 x 36.
    const auto whole = frameArea(picture, frames - 1).getUnion(frameArea(picture, 0));

    juce::Image drawn(juce::Image::ARGB, whole.getWidth(), whole.getHeight(), true);
    {
        juce::Graphics g(drawn);
        for (int frame = 0; frame < frames; ++frame)
        {
            const auto area = frameArea(picture, frame);
            juce::Graphics::ScopedSaveState state(g);
            // The clip is in strip coordinates, so it has to be set before the origin moves.
            // Swapped, frame 1 of an 18-pixel vertical strip would be clipped to rows 36 to 53
            // instead of 18 to 35.
            g.reduceClipRegion(area);
            g.setOrigin(area.getPosition());
            picture.draw(g, Cell{frame, frames, picture.width, picture.height, fonts});
        }
    }

    // Flattened by hand rather than by Image::convertedToFormat, so the keying rule is explicit.
    juce::Image flat(juce::Image::RGB, drawn.getWidth(), drawn.getHeight(), false);
    const juce::Image::BitmapData src(drawn, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dst(flat, juce::Image::BitmapData::writeOnly);
    const auto key = keyColour(picture.key);
    for (int y = 0; y < flat.getHeight(); ++y)
        for (int x = 0; x < flat.getWidth(); ++x)
        {
            auto c = src.getPixelColour(x, y); // unpremultiplied
            // Unkeyed pictures keep soft edges by blending into black. In keyed ones alpha 127
            // becomes the key and alpha 128 becomes the full colour.
            if (picture.key == Key::none)
                c = juce::Colours::black.overlaidWith(c);
            else if (c.getAlpha() < 128)
                c = key;
            else
            {
                c = c.withAlpha((juce::uint8)255);
                // Drawn magenta becomes (254, 0, 255) and drawn green (0, 254, 0), so neither is
                // taken for transparency.
                if (c == key) // both keys have a full channel to step down
                    c = key.getRed() == 255 ? juce::Colour((juce::uint8)254, key.getGreen(), key.getBlue())
                                            : juce::Colour(key.getRed(), (juce::uint8)254, key.getBlue());
            }
            dst.setPixelColour(x, y, c);
        }
    return flat;
}

bool encode(const juce::Image& image, juce::MemoryBlock& png)
{
    png.reset();
    // The stream writes straight into png and trims it to the written length when it is destroyed
    // on return.
    juce::MemoryOutputStream out(png, false);
    juce::PNGImageFormat format;
    return format.writeImageToStream(image, out);
}

bool writeAll(const std::vector<juce::File>& folders, const Fonts& fonts, std::string& error)
{
    std::set<juce::String> names;
    // Everything is encoded before any folder is touched, so a picture that fails to encode leaves
    // the existing files as they were.
    std::vector<std::pair<juce::String, juce::MemoryBlock>> encoded;
    for (const auto& p : pictures())
    {
        juce::MemoryBlock png;
        if (!encode(render(p, fonts), png))
        {
            error = "cannot encode " + fileName(p.id);
            return false;
        }
        names.insert(fileName(p.id));
        encoded.emplace_back(fileName(p.id), std::move(png));
    }

    for (const auto& folder : folders)
    {
        if (!folder.createDirectory())
        {
            error = "cannot create " + folder.getFullPathName().toStdString();
            return false;
        }
        // The wildcard also matches names such as "bmpfoo.png"; isPictureName spares those, and
        // names spares the current pictures.
        for (const auto& stale : folder.findChildFiles(juce::File::findFiles, false, "bmp*.png"))
            if (isPictureName(stale.getFileName()) && names.count(stale.getFileName()) == 0)
                stale.deleteFile();
        for (const auto& [name, png] : encoded)
        {
            const auto file = folder.getChildFile(name);
            // Always rewritten, even when unchanged, so the build sees its outputs as new.
            if (!file.replaceWithData(png.getData(), png.getSize()))
            {
                error = "cannot write " + file.getFullPathName().toStdString();
                return false;
            }
        }
    }
    return true;
}
} // namespace Artwork
