// Host view kit drawing: fonts from the bundled DejaVu faces, primitives over juce::Graphics, and
// the offscreen context.
#include "cdrawcontext.h"

#include <algorithm>
#include <mutex>

namespace
{
// Debian's fonts-dejavu-core: the same glyphs with or without a display.
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";
// The order matches the index computed in faceFor, where bold adds 1 and italic adds 2, so bold
// italic is entry 3.
constexpr const char* kFaceFiles[4] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                       "DejaVuSans-BoldOblique.ttf"};

juce::Typeface::Ptr faceFor(bool bold, bool italic)
{
    static std::once_flag once;
    static juce::Typeface::Ptr faces[4];
    // The files are read once, on the first request from whichever thread comes first. A file that
    // is missing then leaves its slot null for the rest of the process.
    std::call_once(once, [] {
        for (int i = 0; i < 4; ++i)
        {
            juce::MemoryBlock data;
            if (juce::File(juce::String(kFontFolder) + kFaceFiles[i]).loadFileAsData(data) && data.getSize() > 0)
                faces[i] = juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
        }
    });
    const int index = (bold ? 1 : 0) + (italic ? 2 : 0);
    if (faces[index] != nullptr)
        return faces[index];
    // A missing styled face falls back to the regular one. If that is missing too the result is
    // null, which getJuceFont answers with JUCE's default sans-serif font.
    return faces[0];
}

juce::Colour toJuce(const CColor& c)
{
    return juce::Colour(c.red, c.green, c.blue, c.alpha);
}

juce::Rectangle<int> toJuce(const CRect& r)
{
    // JUCE wants position and size, not right and bottom. An inverted rectangle, say left 10 and
    // right 4, gets width 0 instead of -6.
    return {r.left, r.top, std::max(0, r.width()), std::max(0, r.height())};
}

// These objects are shared through the pointers below. getJuceFont reads size and style but not
// the name, so "Symbol" draws with the same faces as "Sans".
CFontDesc gSystemFont("System", 12, 0);
CFontDesc gNormalFontVeryBig("Sans", 18, 0);
CFontDesc gNormalFontBig("Sans", 14, 0);
CFontDesc gNormalFont("Sans", 12, 0);
CFontDesc gNormalFontSmall("Sans", 11, 0);
CFontDesc gNormalFontSmaller("Sans", 10, 0);
CFontDesc gNormalFontVerySmall("Sans", 9, 0);
CFontDesc gSymbolFont("Symbol", 12, 0);
} // namespace

const CFontRef kSystemFont = &gSystemFont;
const CFontRef kNormalFontVeryBig = &gNormalFontVeryBig;
const CFontRef kNormalFontBig = &gNormalFontBig;
const CFontRef kNormalFont = &gNormalFont;
const CFontRef kNormalFontSmall = &gNormalFontSmall;
const CFontRef kNormalFontSmaller = &gNormalFontSmaller;
const CFontRef kNormalFontVerySmall = &gNormalFontVerySmall;
const CFontRef kSymbolFont = &gSymbolFont;

// --- CRect -----------------------------------------------------------------------------------------

CRect& CRect::unite(const CRect& o)
{
    // Empty rectangles are skipped so that they cannot stretch the result: (0, 0, 0, 0) united
    // with (10, 10, 20, 20) stays (10, 10, 20, 20) instead of reaching back to the origin.
    if (o.isEmpty())
        return *this;
    if (isEmpty())
        return *this = o;
    left = std::min(left, o.left);
    top = std::min(top, o.top);
    right = std::max(right, o.right);
    bottom = std::max(bottom, o.bottom);
    return *this;
}

// --- CFontDesc ---------------------------------------------------------------------------------------

CFontDesc::CFontDesc(const char* name, CCoord size, long style)
    : name(name != nullptr ? name : ""), size(size), style(style)
{
}

CFontDesc::~CFontDesc() = default;

void CFontDesc::setName(const char* newName)
{
    name = newName != nullptr ? newName : "";
}

juce::Font CFontDesc::getJuceFont(CCoord withSize, long withStyle) const
{
    const CCoord pixels = withSize > 0 ? withSize : (size > 0 ? size : 12);
    // Style 0 is a real request for the plain face, so a bold description asked for style 0 gives
    // plain text. A negative style falls back to the description's own.
    const long face = withStyle >= 0 ? withStyle : style;
    const bool bold = (face & kBoldFace) != 0;
    const bool italic = (face & kItalicFace) != 0;
    juce::Font font;
    if (auto typeface = faceFor(bold, italic))
        font = juce::Font(typeface);
    else
        font = juce::Font(juce::Font::getDefaultSansSerifFontName(), 12.0f,
                          (bold ? juce::Font::bold : 0) | (italic ? juce::Font::italic : 0));
    // The size is the em size in pixels, as the kit's sizes have always meant.
    font = font.withPointHeight(static_cast<float>(pixels));
    // Underlining is an attribute of the JUCE font, not a face file, so it is set on the finished
    // font.
    if ((face & kUnderlineFace) != 0)
        font.setUnderline(true);
    return font;
}

// --- CDrawContext -------------------------------------------------------------------------------------

CDrawContext::CDrawContext(CFrame* frame, juce::Graphics& g, CCoord surfaceWidth, CCoord surfaceHeight)
    : CDrawContext(frame, surfaceWidth, surfaceHeight)
{
    // The delegated constructor has already set clipRect, which attachGraphics applies straight
    // away.
    attachGraphics(g);
}

// Leaves graphics null, so a subclass must call attachGraphics before it draws or changes the
// clip. setFont is fine here because it touches nothing but the font fields.
CDrawContext::CDrawContext(CFrame* frame, CCoord surfaceWidth, CCoord surfaceHeight)
    : frame(frame), surfaceWidth(surfaceWidth), surfaceHeight(surfaceHeight),
      clipRect(0, 0, surfaceWidth, surfaceHeight)
{
    setFont(kSystemFont);
}

CDrawContext::~CDrawContext()
{
    if (graphics != nullptr && stateSaved)
        graphics->restoreState();
}

void CDrawContext::attachGraphics(juce::Graphics& g)
{
    graphics = &g;
    // Saved once here: every clip change goes back to this state first, so the clip can grow again
    // up to what the caller's graphics allowed.
    graphics->saveState();
    stateSaved = true;
    // applyClip pops the state saved above and pushes it again, so exactly one state of ours stays
    // on the graphics' stack until detachGraphics or the destructor pops it.
    applyClip();
}

void CDrawContext::detachGraphics()
{
    if (graphics != nullptr && stateSaved)
        graphics->restoreState();
    // Clearing both fields makes a second call harmless and keeps the destructor from popping
    // again on a graphics that may be gone by then.
    graphics = nullptr;
    stateSaved = false;
}

void CDrawContext::applyClip()
{
    // reduceClipRegion can only shrink the clip, so the saved state is brought back first. Without
    // this, a clip 50 wide followed by one 100 wide would stay at 50. Restoring also drops the
    // colour and font set since, which is why the primitives set their own before drawing.
    graphics->restoreState();
    graphics->saveState();
    graphics->reduceClipRegion(toJuce(clipRect));
}

void CDrawContext::setClipRect(const CRect& clip)
{
    // The clip is stored in surface coordinates: with offset (10, 20), a clip of (0, 0, 30, 30)
    // becomes (10, 20, 40, 50). A later setOffset therefore leaves the clipped area where it is,
    // and getClipRect reports it relative to the new offset.
    clipRect = clip;
    clipRect.offset(offset.x, offset.y);
    clipRect.bound(CRect(0, 0, surfaceWidth, surfaceHeight));
    applyClip();
}

CRect& CDrawContext::getClipRect(CRect& clip) const
{
    clip = clipRect;
    clip.offset(-offset.x, -offset.y);
    return clip;
}

void CDrawContext::resetClipRect()
{
    clipRect = CRect(0, 0, surfaceWidth, surfaceHeight);
    applyClip();
}

void CDrawContext::setFont(const CFontRef newFont, const long& size, const long& style)
{
    font = newFont != nullptr ? newFont : kSystemFont;
    // Size and style are resolved now, so changing the font object afterwards does not affect them
    // until the next setFont. The pointer is stored without taking a reference here, so the font
    // has to outlive its use by this context.
    fontSize = size > 0 ? size : font->getSize();
    fontStyle = style >= 0 ? style : font->getStyle();
}

// Expects surface coordinates, as strokeSurfaceLine does. The public methods have added the offset
// already, and adding it here would shift the shape twice.
void CDrawContext::fillSurfaceRect(const CRect& r, const CColor& color)
{
    if (r.isEmpty())
        return;
    graphics->setColour(toJuce(color));
    graphics->fillRect(toJuce(r));
}

void CDrawContext::strokeSurfaceLine(CPoint a, CPoint b)
{
    const CCoord w = lineWidth;
    if (lineStyle == kLineSolid && (a.y == b.y || a.x == b.x))
    {
        // Axis-aligned: whole pixels, both end points included.
        CRect r(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1);
        // Thickness grows down from a horizontal line and right from a vertical one. From (2, 5)
        // to (6, 5) at width 3, this fills columns 2 to 6 and rows 5 to 7. When both points
        // coincide, the horizontal case applies: one column, w rows.
        if (a.y == b.y)
            r.bottom = r.top + w;
        else
            r.right = r.left + w;
        fillSurfaceRect(r, frameColor);
        return;
    }
    graphics->setColour(toJuce(frameColor));
    // The half pixel moves the end points to pixel centres. Here the width is spread to both sides
    // of the line, unlike the axis-aligned case above.
    const juce::Line<float> line(a.x + 0.5f, a.y + 0.5f, b.x + 0.5f, b.y + 0.5f);
    if (lineStyle == kLineOnOffDash)
    {
        const float dashes[2] = {3.0f, 3.0f};
        graphics->drawDashedLine(line, dashes, 2, static_cast<float>(w));
    }
    else
    {
        graphics->drawLine(line, static_cast<float>(w));
    }
}

void CDrawContext::moveTo(const CPoint& point)
{
    penLoc = point;
}

void CDrawContext::lineTo(const CPoint& point)
{
    // penLoc is kept without the offset, which drawLine adds. If the offset changes between moveTo
    // and lineTo, the starting point moves with it.
    drawLine(penLoc, point);
    penLoc = point;
}

void CDrawContext::drawLine(const CPoint& start, const CPoint& end)
{
    strokeSurfaceLine(start + offset, end + offset);
}

void CDrawContext::drawPoint(const CPoint& point, const CColor& color)
{
    const CPoint p = point + offset;
    fillSurfaceRect(CRect(p.x, p.y, p.x + 1, p.y + 1), color);
}

void CDrawContext::drawRect(const CRect& rect, const CDrawStyle drawStyle)
{
    CRect r = rect;
    r.normalize();
    r.offset(offset.x, offset.y);
    if (drawStyle == kDrawFilled || drawStyle == kDrawFilledAndStroked)
        fillSurfaceRect(r, fillColor);
    if (drawStyle == kDrawStroked || drawStyle == kDrawFilledAndStroked)
    {
        // The closed rectangle: columns left and right, rows top and bottom, each drawn once so
        // that a translucent frame colour is not blended twice at the corners.
        const CCoord w = lineWidth;
        if (lineStyle != kLineSolid)
        {
            strokeSurfaceLine(CPoint(r.left, r.top), CPoint(r.right, r.top));
            strokeSurfaceLine(CPoint(r.right, r.top), CPoint(r.right, r.bottom));
            strokeSurfaceLine(CPoint(r.right, r.bottom), CPoint(r.left, r.bottom));
            strokeSurfaceLine(CPoint(r.left, r.bottom), CPoint(r.left, r.top));
            return;
        }
        // The stroke reaches one pixel further right and down than the fill: (0, 0, 10, 10) fills
        // 10 x 10 pixels but strokes the border of an 11 x 11 square, with the line width growing
        // inwards.
        const CCoord right = r.right + 1;
        const CCoord bottom = r.bottom + 1;
        // When opposite edges would meet or overlap, one solid fill replaces the four bars. With 4
        // rows and width 2, 2 * 2 >= 4 holds and nothing is left between them.
        if (2 * w >= bottom - r.top || 2 * w >= right - r.left)
        {
            fillSurfaceRect(CRect(r.left, r.top, right, bottom), frameColor);
            return;
        }
        fillSurfaceRect(CRect(r.left, r.top, right, r.top + w), frameColor);
        fillSurfaceRect(CRect(r.left, bottom - w, right, bottom), frameColor);
        // The side bars stop short of the rows already covered by the top and bottom bars. For (0,
        // 0, 10, 10) at width 1 they cover rows 1 to 9.
        fillSurfaceRect(CRect(r.left, r.top + w, r.left + w, bottom - w), frameColor);
        fillSurfaceRect(CRect(right - w, r.top + w, right, bottom - w), frameColor);
    }
}

void CDrawContext::drawEllipse(const CRect& rect, const CDrawStyle drawStyle)
{
    CRect r = rect;
    r.normalize();
    r.offset(offset.x, offset.y);
    if (drawStyle == kDrawFilled || drawStyle == kDrawFilledAndStroked)
    {
        graphics->setColour(toJuce(fillColor));
        graphics->fillEllipse(static_cast<float>(r.left), static_cast<float>(r.top),
                              static_cast<float>(r.width()), static_cast<float>(r.height()));
    }
    if (drawStyle == kDrawStroked || drawStyle == kDrawFilledAndStroked)
    {
        const float w = static_cast<float>(lineWidth);
        graphics->setColour(toJuce(frameColor));
        // JUCE centres the stroke on the outline, so the ellipse is inset by half the width to
        // stay inside the rectangle. For a width of 20 and a line of 4, the outline runs from 2 to
        // 18 and the ink from 0 to 20.
        graphics->drawEllipse(r.left + w / 2, r.top + w / 2, r.width() - w, r.height() - w, w);
    }
}

void CDrawContext::drawPolygon(const CPoint* points, long numberOfPoints, const CDrawStyle drawStyle)
{
    if (points == nullptr || numberOfPoints < 2)
        return;
    juce::Path path;
    path.startNewSubPath(points[0].x + offset.x + 0.5f, points[0].y + offset.y + 0.5f);
    for (long i = 1; i < numberOfPoints; ++i)
        path.lineTo(points[i].x + offset.x + 0.5f, points[i].y + offset.y + 0.5f);
    if (drawStyle == kDrawFilled || drawStyle == kDrawFilledAndStroked)
    {
        // The fill closes a copy, so the stroke below stays open: no edge is drawn from the last
        // point to the first unless the caller repeats the first point.
        juce::Path closed(path);
        closed.closeSubPath();
        graphics->setColour(toJuce(fillColor));
        graphics->fillPath(closed);
    }
    if (drawStyle == kDrawStroked || drawStyle == kDrawFilledAndStroked)
    {
        graphics->setColour(toJuce(frameColor));
        graphics->strokePath(path, juce::PathStrokeType(static_cast<float>(lineWidth)));
    }
}

CCoord CDrawContext::getStringWidth(const char* string)
{
    if (string == nullptr || font == nullptr)
        return 0;
    const juce::Font f = font->getJuceFont(static_cast<CCoord>(fontSize), fontStyle);
    // Rounded up so that the text fits the reported width: 41.2 gives 42. The font is built with
    // the same size and style as in drawString, so measuring and drawing agree.
    return static_cast<CCoord>(std::ceil(f.getStringWidthFloat(juce::String::fromUTF8(string))));
}

void CDrawContext::drawString(const char* string, const CRect& rect, const short opaque,
                              const CHoriTxtAlign hAlign)
{
    CRect r = rect;
    r.normalize();
    r.offset(offset.x, offset.y);
    // The background is filled before the text is checked, so an empty or null string with opaque
    // set still clears the rectangle.
    if (opaque)
        fillSurfaceRect(r, fillColor);
    if (string == nullptr || *string == 0 || r.isEmpty() || font == nullptr)
        return;
    juce::Justification just = juce::Justification::centred;
    if (hAlign == kLeftText)
        just = juce::Justification::centredLeft;
    else if (hAlign == kRightText)
        just = juce::Justification::centredRight;
    // This inner save narrows the clip for the text alone. It must be matched by the restore
    // below, or applyClip would pop this state instead of its own.
    graphics->saveState();
    graphics->reduceClipRegion(toJuce(r));
    graphics->setColour(toJuce(fontColor));
    graphics->setFont(font->getJuceFont(static_cast<CCoord>(fontSize), fontStyle));
    graphics->drawText(juce::String::fromUTF8(string), toJuce(r), just, false);
    graphics->restoreState();
}

void CDrawContext::drawImage(const juce::Image& image, const CRect& destRect, const CPoint& srcOffset,
                             float opacity)
{
    if (!image.isValid() || opacity <= 0.0f)
        return;
    CRect dest = destRect;
    dest.normalize();
    CPoint src = srcOffset;
    // Cut the source part at the image's edges, moving the destination with it.
    if (src.x < 0)
    {
        // Subtracting a negative offset moves the left edge right. For a destination from 10 to 30
        // and src.x = -5, the left edge becomes 15 and 15 pixels remain to draw, starting at image
        // column 0.
        dest.left -= src.x;
        src.x = 0;
    }
    if (src.y < 0)
    {
        dest.top -= src.y;
        src.y = 0;
    }
    // Limits the size to what the image still holds: 100 wide with src.x = 90 leaves 10 pixels. An
    // offset beyond the image gives zero or less, and nothing is drawn.
    const CCoord w = std::min(dest.width(), image.getWidth() - src.x);
    const CCoord h = std::min(dest.height(), image.getHeight() - src.y);
    if (w <= 0 || h <= 0)
        return;
    const CCoord x = dest.left + offset.x;
    const CCoord y = dest.top + offset.y;
    graphics->setOpacity(std::min(opacity, 1.0f));
    // Same size at a whole-pixel translation: JUCE copies the pixels without resampling.
    graphics->drawImage(image, x, y, w, h, src.x, src.y, w, h, false);
    // Opacity stays in the graphics' state, so it is put back to full for code that draws through
    // getGraphics next.
    graphics->setOpacity(1.0f);
}

// --- COffscreenContext ------------------------------------------------------------------------------

COffscreenContext::COffscreenContext(CFrame* frame, long width, long height, const CColor backgroundColor)
    : CDrawContext(frame, static_cast<CCoord>(std::max(1L, width)), static_cast<CCoord>(std::max(1L, height))),
      image(juce::Image::ARGB, static_cast<int>(std::max(1L, width)), static_cast<int>(std::max(1L, height)), true,
            juce::SoftwareImageType()),
      backgroundColor(backgroundColor)
{
    // The image is a member and does not exist while the base constructor runs, so the graphics is
    // created and attached here. Its size uses the same minimum of 1 as the surface, which keeps
    // the two equal.
    image.clear(image.getBounds(), toJuce(backgroundColor));
    imageGraphics = std::make_unique<juce::Graphics>(image);
    attachGraphics(*imageGraphics);
}

COffscreenContext::~COffscreenContext()
{
    // Members are destroyed before the base destructor runs, so waiting for that one would restore
    // state on a deleted imageGraphics.
    detachGraphics();
}

void COffscreenContext::copyFrom(CDrawContext* dest, CRect destRect, CPoint srcOffset)
{
    if (dest == nullptr || dest == this)
        return;
    // Despite the name, the pixels go from this image into dest. dest's offset and clip apply,
    // while srcOffset counts in image pixels and ignores this context's own offset.
    dest->drawImage(image, destRect, srcOffset, 1.0f);
}

void COffscreenContext::copyTo(CDrawContext* dest, CRect& srcRect, CPoint destOffset)
{
    if (dest == nullptr || dest == this)
        return;
    // The destination takes its size from srcRect: (10, 10, 30, 20) copied to (5, 5) lands on (5,
    // 5, 25, 15).
    CRect destRect(destOffset.x, destOffset.y, destOffset.x + srcRect.width(), destOffset.y + srcRect.height());
    dest->drawImage(image, destRect, srcRect.getTopLeft(), 1.0f);
}

juce::Image& COffscreenContext::getImage()
{
    // This is the live image, so later drawing shows up in it. Copying a juce::Image shares its
    // pixels; createCopy gives a separate snapshot.
    return image;
}
