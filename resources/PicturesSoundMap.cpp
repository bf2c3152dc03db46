// The sound map's pictures. Nothing here draws text, so the plug-in can draw them without the
// generator's font files.
#include "PicturesSoundMap.h"

#include <cmath>

namespace Artwork::SoundMap
{
namespace
{
const juce::Colour kPadBack{0xff1f2120};
const juce::Colour kPadRing{0xff4a4d4c};
const juce::Colour kPadRay{0xffdce0df};
const juce::Colour kPadRayShade{0xff8c908f};

// Shape of instrument i, as the map draws its presets: i mod 6 picks one of six.
juce::Path instrumentShape(int instrument, juce::Rectangle<float> box)
{
    juce::Path p;
    switch (instrument % 6)
    {
    case 0:
        p.addEllipse(0, 0, 16, 16);
        break;
    case 1:
        p.addRectangle(0, 0, 16, 16);
        break;
    case 2:
        p.addTriangle(0, 0, 16, 0, 8, 16);
        break;
    case 3:
        p.addTriangle(0, 16, 16, 16, 8, 0);
        break;
    case 4:
        p.startNewSubPath(8, 0);
        p.lineTo(16, 8);
        p.lineTo(8, 16);
        p.lineTo(0, 8);
        p.closeSubPath();
        break;
    default:
        p.addRectangle(0, 5, 16, 11);
        break;
    }
    p.applyTransform(juce::AffineTransform::scale(box.getWidth() / 16.0f, box.getHeight() / 16.0f)
                         .translated(box.getX(), box.getY()));
    return p;
}

const juce::Colour kInstrumentColours[kSnapshotFrames] = {
    {50, 50, 50},  {9, 88, 9},     {23, 23, 106}, {122, 21, 21},  {25, 126, 126}, {46, 122, 84},
    {45, 84, 122}, {144, 144, 46}, {156, 95, 34}, {120, 160, 80}, {72, 66, 132},  {143, 54, 121}};

const Picture kRows[] = {
    {71000, 512, 512, 1, Strip::single, Key::none, drawCompass, "sound map: morphing compass pad"},
    {71001, 17, 17, 1, Strip::single, Key::magenta, drawArrowCursor,
     "sound map: morph cursor (hot spot 8, 8)"},
    {71002, 32, 32, 12, Strip::vertical, Key::magenta, drawSnapshotButton,
     "sound map: snapshot button by instrument"},
};
} // namespace

// A dark compass rose: rings, a fine grid of bearings and four long points towards the four
// snapshot slots, lit on one side as a raised rose would be. The captions are the pad's own.
void drawCompass(juce::Graphics& g, const Cell& cell)
{
    const float w = (float)cell.width, h = (float)cell.height;
    const juce::Point<float> c(w * 0.5f, h * 0.5f);
    const float r = std::min(w, h) * 0.5f;

    g.setColour(kPadBack);
    g.fillRect(0.0f, 0.0f, w, h);
    g.setGradientFill(juce::ColourGradient(kPadBack.brighter(0.25f), c.x, c.y, kPadBack, c.x + r, c.y, true));
    g.fillEllipse(c.x - r * 0.92f, c.y - r * 0.92f, r * 1.84f, r * 1.84f);

    g.setColour(kPadRing);
    for (float f : {0.92f, 0.70f, 0.45f, 0.20f})
        g.drawEllipse(c.x - r * f, c.y - r * f, 2 * r * f, 2 * r * f, f == 0.92f ? 2.0f : 1.0f);
    for (int deg = 0; deg < 360; deg += 10)
    {
        const float a = juce::degreesToRadians((float)deg);
        const float inner = deg % 90 == 0 ? 0.78f : (deg % 30 == 0 ? 0.84f : 0.88f);
        g.drawLine(c.x + std::sin(a) * r * inner, c.y - std::cos(a) * r * inner,
                   c.x + std::sin(a) * r * 0.92f, c.y - std::cos(a) * r * 0.92f, 1.0f);
    }

    // Points: the four long ones reach the slots, four short ones sit between them.
    auto point = [&](float deg, float length, float halfWidth)
    {
        const float a = juce::degreesToRadians(deg);
        const juce::Point<float> tip(c.x + std::sin(a) * length, c.y - std::cos(a) * length);
        const juce::Point<float> left(c.x + std::sin(a - juce::MathConstants<float>::halfPi) * halfWidth,
                                      c.y - std::cos(a - juce::MathConstants<float>::halfPi) * halfWidth);
        const juce::Point<float> right(c.x + std::sin(a + juce::MathConstants<float>::halfPi) * halfWidth,
                                       c.y - std::cos(a + juce::MathConstants<float>::halfPi) * halfWidth);
        juce::Path lit, shade;
        lit.addTriangle(c, left, tip);
        shade.addTriangle(c, right, tip);
        g.setColour(kPadRay);
        g.fillPath(lit);
        g.setColour(kPadRayShade);
        g.fillPath(shade);
    };
    for (float deg : {45.0f, 135.0f, 225.0f, 315.0f})
        point(deg, r * 0.55f, r * 0.07f);
    for (float deg : {0.0f, 90.0f, 180.0f, 270.0f})
        point(deg, r * 0.80f, r * 0.10f);
    g.setColour(kPadBack);
    g.fillEllipse(c.x - 5, c.y - 5, 10, 10);
    g.setColour(kPadRay);
    g.drawEllipse(c.x - 5, c.y - 5, 10, 10, 1.5f);
}

// Four small arrows pointing out of a centre ring: "drag to blend in any direction".
void drawArrowCursor(juce::Graphics& g, const Cell& cell)
{
    const float w = (float)cell.width, h = (float)cell.height;
    const juce::Point<float> c(w * 0.5f, h * 0.5f);
    juce::Path arrows;
    for (int k = 0; k < 4; ++k)
    {
        juce::Path one;
        one.addTriangle(c.x, 0.0f, c.x - 3.5f, 4.0f, c.x + 3.5f, 4.0f);
        one.addRectangle(c.x - 1.0f, 3.5f, 2.0f, 3.0f);
        one.applyTransform(juce::AffineTransform::rotation(k * juce::MathConstants<float>::halfPi, c.x, c.y));
        arrows.addPath(one);
    }
    arrows.addEllipse(c.x - 2.0f, c.y - 2.0f, 4.0f, 4.0f);
    // A dark outline keeps the cursor legible on the light and the dark parts of the pad.
    g.setColour(juce::Colours::black);
    g.strokePath(arrows, juce::PathStrokeType(2.0f));
    g.setColour(juce::Colours::white);
    g.fillPath(arrows);
}

// The instrument's shape in its colour on a round, slightly raised plate.
void drawSnapshotButton(juce::Graphics& g, const Cell& cell)
{
    const auto box = juce::Rectangle<float>(0, 0, (float)cell.width, (float)cell.height);
    g.setColour(juce::Colour(0xff2c2e2d));
    g.fillEllipse(box.reduced(1.0f));
    g.setColour(juce::Colour(0xff8c908f));
    g.drawEllipse(box.reduced(1.5f), 1.0f);
    const auto colour = kInstrumentColours[juce::jlimit(0, kSnapshotFrames - 1, cell.frame)];
    const auto shapeBox = box.reduced(box.getWidth() * 0.25f);
    const auto shape = instrumentShape(cell.frame, shapeBox);
    g.setColour(colour.brighter(0.6f));
    g.strokePath(shape, juce::PathStrokeType(2.0f));
    g.setColour(colour);
    g.fillPath(shape);
}

PictureTable pictures()
{
    return {kRows, sizeof kRows / sizeof kRows[0]};
}

juce::Image drawInMemory(int id, int frame)
{
    for (const auto& p : kRows)
        if (p.id == id)
        {
            const Fonts noFonts; // none of these pictures draws text
            juce::Image image(juce::Image::ARGB, p.width, p.height, true);
            juce::Graphics g(image);
            p.draw(g, Cell{juce::jlimit(0, p.frames - 1, frame), p.frames, p.width, p.height, noFonts});
            return image;
        }
    return {};
}

juce::Image cachedInMemory(int id, int frame)
{
    const juce::int64 hash = 0x51a0d000000LL + (juce::int64)id * 16 + frame;
    auto image = juce::ImageCache::getFromHashCode(hash);
    if (!image.isValid())
    {
        image = drawInMemory(id, frame);
        juce::ImageCache::addImageToCache(image, hash);
    }
    return image;
}
} // namespace Artwork::SoundMap
