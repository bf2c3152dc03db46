// Host view kit drawing: fonts, the drawing context over a JUCE Graphics, and the offscreen
// context that draws into its own image.
#pragma once

#include "vstguibase.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <string>

//--------------------------------------------------------------------------------------------------
// A font: name, pixel size and face bits (CTxtFace). Every name draws with the bundled sans-serif
// face (DejaVu Sans), so text looks the same on every machine and with no display.
class CFontDesc : public CBaseObject
{
  public:
    CFontDesc(const char* name = nullptr, CCoord size = 0, long style = 0);
    ~CFontDesc() override;

    const char* getName() const { return name.c_str(); }
    CCoord getSize() const { return size; }
    long getStyle() const { return style; }
    void setName(const char* newName);
    void setSize(CCoord newSize) { size = newSize; }
    void setStyle(long newStyle) { style = newStyle; }

    // The JUCE font for a size and face (size <= 0: the description's own size; style < 0: its own
    // face).
    juce::Font getJuceFont(CCoord withSize = 0, long withStyle = -1) const;

  private:
    std::string name;
    CCoord size;
    long style;
};

typedef CFontDesc* CFontRef;

// The kit's standard fonts (sizes 18, 14, 12, 11, 10 and 9 pixels; system 12; symbol 12).
extern const CFontRef kSystemFont;
extern const CFontRef kNormalFontVeryBig;
extern const CFontRef kNormalFontBig;
extern const CFontRef kNormalFont;
extern const CFontRef kNormalFontSmall;
extern const CFontRef kNormalFontSmaller;
extern const CFontRef kNormalFontVerySmall;
extern const CFontRef kSymbolFont;

//--------------------------------------------------------------------------------------------------
// Drawing state and primitives over a juce::Graphics. All coordinates are moved by the context's
// offset; everything is clipped to the clip rectangle (in offset coordinates).
//
// Pixel conventions: a filled rectangle covers left <= x < right, top <= y < bottom; a stroked
// rectangle draws lines of the line width on the closed rectangle, columns left and right and rows
// top and bottom included; a line covers both of its end points.
class CDrawContext : public CBaseObject
{
  public:
    // Draws through g (a component's paint, or any image's Graphics). surfaceWidth and
    // surfaceHeight bound resetClipRect; the frame may be null.
    CDrawContext(CFrame* frame, juce::Graphics& g, CCoord surfaceWidth, CCoord surfaceHeight);
    ~CDrawContext() override;

    // Lines.
    void moveTo(const CPoint& point);
    void lineTo(const CPoint& point);
    void drawLine(const CPoint& start, const CPoint& end);
    void getLoc(CPoint& where) const { where = penLoc; }
    void drawPoint(const CPoint& point, const CColor& color);

    // Shapes.
    void drawRect(const CRect& rect, const CDrawStyle drawStyle = kDrawStroked);
    void fillRect(const CRect& rect) { drawRect(rect, kDrawFilled); }
    void drawEllipse(const CRect& rect, const CDrawStyle drawStyle = kDrawStroked);
    void fillEllipse(const CRect& rect) { drawEllipse(rect, kDrawFilled); }
    void drawPolygon(const CPoint* points, long numberOfPoints, const CDrawStyle drawStyle = kDrawStroked);
    void fillPolygon(const CPoint* points, long numberOfPoints) { drawPolygon(points, numberOfPoints, kDrawFilled); }

    // State.
    void setLineStyle(CLineStyle style) { lineStyle = style; }
    CLineStyle getLineStyle() const { return lineStyle; }
    void setLineWidth(CCoord width) { lineWidth = width < 1 ? 1 : width; }
    CCoord getLineWidth() const { return lineWidth; }
    void setDrawMode(CDrawMode mode) { drawMode = mode; }
    CDrawMode getDrawMode() const { return drawMode; }

    void setClipRect(const CRect& clip);
    CRect& getClipRect(CRect& clip) const;
    void resetClipRect();

    void setFillColor(const CColor color) { fillColor = color; }
    CColor getFillColor() const { return fillColor; }
    void setFrameColor(const CColor color) { frameColor = color; }
    CColor getFrameColor() const { return frameColor; }
    void setFontColor(const CColor color) { fontColor = color; }
    CColor getFontColor() const { return fontColor; }

    // size 0: the font's own size; style -1: the font's own face.
    void setFont(const CFontRef font, const long& size = 0, const long& style = -1);
    CFontRef getFont() const { return font; }
    long getFontSize() const { return fontSize; }
    long getFontStyle() const { return fontStyle; }

    // Text is UTF-8. drawString clips to rect; opaque fills rect with the fill colour first.
    CCoord getStringWidth(const char* string);
    void drawString(const char* string, const CRect& rect, const short opaque = false,
                    const CHoriTxtAlign hAlign = kCenterText);

    // Draws the part of image that starts at srcOffset into destRect (no scaling; the part is cut at
    // the image's edges), blended at the given opacity.
    void drawImage(const juce::Image& image, const CRect& destRect, const CPoint& srcOffset,
                   float opacity = 1.0f);

    // Translation applied to every coordinate (containers set it for their children).
    void setOffset(const CPoint& newOffset) { offset = newOffset; }
    const CPoint& getOffset() const { return offset; }

    CFrame* getFrame() const { return frame; }
    CCoord getSurfaceWidth() const { return surfaceWidth; }
    CCoord getSurfaceHeight() const { return surfaceHeight; }

    // The underlying graphics, clip applied; for the kit's own bitmap and copy code.
    juce::Graphics& getGraphics() { return *graphics; }
    // The clip rectangle in surface coordinates (offset applied).
    CRect getSurfaceClip() const { return clipRect; }

  protected:
    // For subclasses that create their graphics after construction (call attachGraphics).
    CDrawContext(CFrame* frame, CCoord surfaceWidth, CCoord surfaceHeight);
    void attachGraphics(juce::Graphics& g);
    // Gives the graphics back in the state it came in (before a subclass deletes it).
    void detachGraphics();

  private:
    void applyClip();
    void fillSurfaceRect(const CRect& surfaceRect, const CColor& color);
    void strokeSurfaceLine(CPoint a, CPoint b);

    CFrame* frame;
    juce::Graphics* graphics = nullptr;
    CCoord surfaceWidth;
    CCoord surfaceHeight;
    CRect clipRect;
    bool stateSaved = false;
    CPoint offset;
    CPoint penLoc;
    CColor fillColor = kWhiteCColor;
    CColor frameColor = kBlackCColor;
    CColor fontColor = kWhiteCColor;
    CCoord lineWidth = 1;
    CLineStyle lineStyle = kLineSolid;
    CDrawMode drawMode = kCopyMode;
    CFontRef font = nullptr;
    long fontSize = 0;
    long fontStyle = 0;
};

//--------------------------------------------------------------------------------------------------
// A drawing context on an image of its own (ARGB), cleared to the background colour.
class COffscreenContext : public CDrawContext
{
  public:
    COffscreenContext(CFrame* frame, long width, long height, const CColor backgroundColor = kBlackCColor);
    ~COffscreenContext() override;

    // Copies this offscreen picture into dest: the part starting at srcOffset, of destRect's size,
    // lands on destRect (in dest's offset coordinates, within dest's clip), blended over dest (an
    // opaque offscreen, the usual one, replaces what was there).
    void copyFrom(CDrawContext* dest, CRect destRect, CPoint srcOffset = CPoint(0, 0));
    // Copies the part srcRect of this picture into dest at destOffset.
    void copyTo(CDrawContext* dest, CRect& srcRect, CPoint destOffset = CPoint(0, 0));

    CCoord getWidth() const { return getSurfaceWidth(); }
    CCoord getHeight() const { return getSurfaceHeight(); }
    CColor getBackgroundColor() const { return backgroundColor; }

    // The picture (tests read pixels and write PNGs). Drawing state is flushed first.
    juce::Image& getImage();

  private:
    juce::Image image;
    std::unique_ptr<juce::Graphics> imageGraphics;
    CColor backgroundColor;
};
