// The browser's pictures: flat dark buttons with light symbols drawn from paths.
#include "PicturesBrowser.h"

#include <cmath>

namespace Artwork::Browser
{
namespace
{
const juce::Colour kFace{0xff3a3d3c};
const juce::Colour kFaceDown{0xff1f2120};
const juce::Colour kFaceLit{0xff2f6f3a};
const juce::Colour kEdge{0xff121313};
const juce::Colour kSymbol{0xffdce0df};
const juce::Colour kSymbolDown{0xff8fe0b0};

// Ids and frame counts here have to agree with the constants in the header and with the frame
// arithmetic in each drawing function: 14 bar frames are 7 symbols x 2 states, 12 snapshot frames
// are 3 looks x 4 memories, 8 zoom frames are 4 symbols x 2 states.
const Picture kRows[] = {
    {71010, 38, 23, 14, Strip::vertical, Key::none, drawBarButton,
     "sound map: bar buttons, normal and pressed"},
    {71011, 38, 23, 12, Strip::vertical, Key::none, drawSnapButton,
     "sound map: snapshot memories, empty, pressed, lit"},
    {71012, 34, 23, 8, Strip::vertical, Key::none, drawZoomButton,
     "sound map: zoom buttons, normal and pressed"},
    {71013, 24, 24, 1, Strip::single, Key::magenta, drawTools, "sound map: tools button"},
    {71014, 640, 30, 1, Strip::single, Key::none, drawBarBackground, "sound map: browser bar background"},
};

// A raised face; pressed faces are darker and their symbol sits one pixel lower.
juce::Rectangle<float> drawFace(juce::Graphics& g, const Cell& cell, juce::Colour face, bool down)
{
    // Paints the whole cell and returns the area left for the symbol. A 38 x 23 cell gives 26 x 15
    // at (6, 4), or at (6, 5) when down, so symbols placed relative to the result sink with the
    // face.
    const auto box = juce::Rectangle<float>(0, 0, (float)cell.width, (float)cell.height);
    g.setColour(kEdge);
    g.fillRect(box);
    // brighter(0) leaves the colour as it is, so a pressed face loses its light top edge and looks
    // flatter.
    g.setGradientFill(juce::ColourGradient(face.brighter(down ? 0.0f : 0.3f), 0, 0, face.darker(0.3f), 0,
                                           box.getHeight(), false));
    g.fillRoundedRectangle(box.reduced(1.0f), 3.0f);
    return box.reduced(6.0f, 4.0f).translated(0.0f, down ? 1.0f : 0.0f);
}

void fillTriangle(juce::Graphics& g, juce::Rectangle<float> r, bool left)
{
    juce::Path p;
    // Sized from the height alone: at 15 high the tip lies 7.5 left or right of the centre and the
    // base 6 on the other side.
    const float h = r.getHeight(), cy = r.getCentreY(), cx = r.getCentreX();
    if (left)
        p.addTriangle(cx - h * 0.5f, cy, cx + h * 0.4f, cy - h * 0.5f, cx + h * 0.4f, cy + h * 0.5f);
    else
        p.addTriangle(cx + h * 0.5f, cy, cx - h * 0.4f, cy - h * 0.5f, cx - h * 0.4f, cy + h * 0.5f);
    g.fillPath(p);
}

void drawStar(juce::Graphics& g, juce::Point<float> c, float r)
{
    juce::Path p;
    // Four points, with the inner radius at 0.3 of the outer one to keep them thin.
    p.addStar(c, 4, r * 0.3f, r);
    g.fillPath(p);
}

void drawMagnifier(juce::Graphics& g, juce::Rectangle<float> r)
{
    // The lens is shifted left to leave room for the handle: its centre ends up 0.1 d left of the
    // area's centre. drawZoomButton repeats this arithmetic to place its sign, so change both
    // together.
    const float d = r.getHeight() * 0.75f;
    const juce::Rectangle<float> lens(r.getCentreX() - d * 0.6f, r.getY(), d, d);
    g.drawEllipse(lens, 1.5f);
    // 0.15 d in from the corner of the lens's bounding box is where the circle crosses the
    // diagonal, so the handle starts on the rim.
    g.drawLine(lens.getRight() - d * 0.15f, lens.getBottom() - d * 0.15f, lens.getRight() + d * 0.35f,
               lens.getBottom() + d * 0.35f, 2.5f);
}
} // namespace

void drawBarButton(juce::Graphics& g, const Cell& cell)
{
    // Odd frames are pressed and frame / 2 picks the symbol: frame 5 is symbol 2, the map,
    // pressed.
    const bool down = cell.frame % 2 == 1;
    const auto r = drawFace(g, cell, down ? kFaceDown : kFace, down);
    g.setColour(down ? kSymbolDown : kSymbol);
    switch (cell.frame / 2)
    {
    case 0:
        fillTriangle(g, r, true);
        break;
    case 1:
        fillTriangle(g, r, false);
        break;
    case 2: // scattered shapes: the map
        for (int i = 0; i < 7; ++i)
        {
            // fmod wraps the steps back into the area, less the dot's own size of 3 so that no dot
            // sticks out. With a width of 26, dot 4 goes from 29.2 to 6.2. The pattern is fixed,
            // so both states show the same map.
            const float x = r.getX() + std::fmod(i * 7.3f, r.getWidth() - 3.0f);
            const float y = r.getY() + std::fmod(i * 5.1f + 1.0f, r.getHeight() - 3.0f);
            g.fillEllipse(x, y, 3.0f, 3.0f);
        }
        break;
    case 3: // rows: the list
        for (int i = 0; i < 4; ++i)
            g.fillRect(r.getX(), r.getY() + i * r.getHeight() / 4.0f + 1.0f, r.getWidth(), 1.5f);
        break;
    case 4:
        drawStar(g, r.getCentre(), r.getHeight() * 0.6f);
        break;
    default: // all (filled boxes) and none (empty ones)
        // Three boxes of 7 at a pitch of 9; symbol 5 (frames 10 and 11) fills them, symbol 6
        // (frames 12 and 13) outlines them.
        for (int i = 0; i < 3; ++i)
        {
            const juce::Rectangle<float> box(r.getX() + 2.0f + i * 9.0f, r.getCentreY() - 3.5f, 7.0f, 7.0f);
            if (cell.frame / 2 == 5)
                g.fillRect(box);
            else
                g.drawRect(box, 1.2f);
        }
        break;
    }
}

// Memory n: n pips over a small camera.
void drawSnapButton(juce::Graphics& g, const Cell& cell)
{
    // Frames run through the four memories of one look before the next look: frame 6 is look 1
    // (pressed), memory 2, which shows three pips.
    const int look = cell.frame / 4, memory = cell.frame % 4;
    const auto r = drawFace(g, cell, look == 1 ? kFaceDown : (look == 2 ? kFaceLit : kFace), look == 1);
    g.setColour(look == 2 ? juce::Colour(0xffb8ffb0) : kSymbol);
    // The body starts 5 down and its hump 3 down, which leaves the top 2 pixels for the pips and a
    // gap of one below them.
    const juce::Rectangle<float> body(r.getCentreX() - 7.0f, r.getY() + 5.0f, 14.0f, 9.0f);
    g.fillRoundedRectangle(body, 1.5f);
    g.fillRect(body.getCentreX() - 2.5f, body.getY() - 2.0f, 5.0f, 2.0f);
    // The lens takes the face's colour so that it reads as a hole in the camera. This choice has
    // to follow the one passed to drawFace above.
    g.setColour(look == 1 ? kFaceDown : (look == 2 ? kFaceLit : kFace));
    g.fillEllipse(body.getCentreX() - 2.5f, body.getCentreY() - 2.5f, 5.0f, 5.0f);
    g.setColour(look == 2 ? juce::Colour(0xffb8ffb0) : kSymbol);
    // memory counts from 0, hence <=: memory 0 gets one pip and memory 3 gets four, at x offsets
    // 0, 4, 8 and 12.
    for (int i = 0; i <= memory; ++i)
        g.fillRect(r.getX() + i * 4.0f, r.getY(), 2.0f, 2.0f);
}

void drawZoomButton(juce::Graphics& g, const Cell& cell)
{
    const bool down = cell.frame % 2 == 1;
    const auto r = drawFace(g, cell, down ? kFaceDown : kFace, down);
    g.setColour(down ? kSymbolDown : kSymbol);
    const int kind = cell.frame / 2;
    if (kind == 3) // fill: four corners pointing out
    {
        const auto box = r.reduced(3.0f, 0.0f);
        for (const auto& corner :
             {box.getTopLeft(), box.getTopRight(), box.getBottomLeft(), box.getBottomRight()})
        {
            // The signs turn both arms of each corner towards the middle, so one loop body serves
            // all four corners.
            const float sx = corner.x < box.getCentreX() ? 1.0f : -1.0f;
            const float sy = corner.y < box.getCentreY() ? 1.0f : -1.0f;
            g.drawLine(corner.x, corner.y, corner.x + sx * 5.0f, corner.y, 1.5f);
            g.drawLine(corner.x, corner.y, corner.x, corner.y + sy * 5.0f, 1.5f);
        }
        return;
    }
    drawMagnifier(g, r);
    const float d = r.getHeight() * 0.75f;
    // The lens centre as drawMagnifier places it; the dot, minus or plus is built around this
    // point.
    const juce::Point<float> c(r.getCentreX() - d * 0.1f, r.getY() + d * 0.5f);
    if (kind == 2) // actual size: a dot in the lens
        g.fillEllipse(c.x - 1.5f, c.y - 1.5f, 3.0f, 3.0f);
    else
    {
        // Kind 0 (out) keeps the bare minus; kind 1 (in) adds the upright stroke that makes it a
        // plus.
        g.drawLine(c.x - 3.0f, c.y, c.x + 3.0f, c.y, 1.5f);
        if (kind == 1)
            g.drawLine(c.x, c.y - 3.0f, c.x, c.y + 3.0f, 1.5f);
    }
}

// A cog on a transparent ground.
void drawTools(juce::Graphics& g, const Cell& cell)
{
    const juce::Point<float> c(cell.width * 0.5f, cell.height * 0.5f);
    juce::Path cog;
    // In a 24-pixel cell the teeth reach from radius 7.7 to 10.8.
    cog.addStar(c, 8, cell.width * 0.32f, cell.width * 0.45f);
    cog.addEllipse(c.x - 3.5f, c.y - 3.5f, 7.0f, 7.0f);
    // Even-odd filling turns the ellipse inside the star into a hole; with non-zero winding it
    // could be filled over.
    cog.setUsingNonZeroWinding(false);
    g.setColour(juce::Colour(0xff1f2120));
    // Stroked before the fill, which then covers the inner half of the line and leaves a thin dark
    // rim.
    g.strokePath(cog, juce::PathStrokeType(1.5f));
    g.setColour(kSymbol);
    g.fillPath(cog);
}

void drawBarBackground(juce::Graphics& g, const Cell& cell)
{
    const float w = (float)cell.width, h = (float)cell.height;
    g.setGradientFill(
        juce::ColourGradient(juce::Colour(0xff4a4d4c), 0, 0, juce::Colour(0xff292b2a), 0, h, false));
    g.fillRect(0.0f, 0.0f, w, h);
    g.setColour(juce::Colour(0xff5c605f));
    g.drawHorizontalLine(0, 0.0f, w);
    g.setColour(juce::Colour(0xff121313));
    // Rows count from 0, so the last one is height - 1.
    g.drawHorizontalLine(cell.height - 1, 0.0f, w);
    // grooves between the button groups
    for (float x : {84.0f, 228.0f, 256.0f, 416.0f, 515.0f})
    {
        // A dark column with a light one to its right looks engraved. The positions are absolute
        // and fit the 640-wide bar.
        g.setColour(juce::Colour(0xff121313));
        g.fillRect(x, 4.0f, 1.0f, h - 8.0f);
        g.setColour(juce::Colour(0xff5c605f));
        g.fillRect(x + 1.0f, 4.0f, 1.0f, h - 8.0f);
    }
}

PictureTable pictures()
{
    return {kRows, sizeof kRows / sizeof kRows[0]};
}

juce::Image image(int id, int frame)
{
    for (const auto& p : kRows)
        if (p.id == id)
        {
            // An out-of-range frame gets the nearest valid one: for the zoom strip, 9 becomes 7
            // and -1 becomes 0.
            const int f = juce::jlimit(0, p.frames - 1, frame);
            // Each id owns 32 consecutive keys, so a strip may have at most 32 frames before it
            // runs into the next id's. 71010 frame 13 ends in offset 2272333, and 71011 starts at
            // 2272352.
            const juce::int64 hash = 0x51a0e000000LL + (juce::int64)id * 32 + f;
            auto cached = juce::ImageCache::getFromHashCode(hash);
            if (cached.isValid())
                return cached;
            const Fonts noFonts; // nothing here draws text
            // The final true clears the pixels, which the tools picture relies on for its
            // transparent ground.
            juce::Image drawn(juce::Image::ARGB, p.width, p.height, true);
            {
                // The inner scope ends the Graphics before the image is put into the cache and
                // returned.
                juce::Graphics g(drawn);
                p.draw(g, Cell{f, p.frames, p.width, p.height, noFonts});
            }
            juce::ImageCache::addImageToCache(drawn, hash);
            return drawn;
        }
    return {};
}
} // namespace Artwork::Browser
