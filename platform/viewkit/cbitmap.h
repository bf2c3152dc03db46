// Host view kit bitmaps: pictures loaded from the bundle's resources, drawn plainly, with a colour
// key, or alpha-blended.
#pragma once

#include "vstguibase.h"

#include <juce_graphics/juce_graphics.h>

#include <string>

// A picture. Built from a resource id, it loads "bmp%05d" from the resources folder, trying the
// extensions .png, .bmp, .jpg and .pict in that order; the first file that exists is the picture.
// PNG and JPEG are decoded by JUCE, BMP (uncompressed 24 and 32 bit) by the kit; PICT files are
// found but never decoded (the bitmap stays unloaded). An unloaded bitmap is 0 x 0 and draws
// nothing.
class CBitmap : public CBaseObject
{
  public:
    CBitmap(const CResourceDescription& desc);
    // An empty (transparent) picture of the given size.
    CBitmap(CFrame& frame, CCoord width, CCoord height);
    // A picture from an image already in memory.
    explicit CBitmap(const juce::Image& image);
    CBitmap();
    ~CBitmap() override;

    // Draws the part of the picture that starts at offset into rect (no scaling; the part is cut
    // at the picture's edges). The picture's own alpha channel is honoured (unless setNoAlpha).
    virtual void draw(CDrawContext* context, CRect& rect, const CPoint& offset = CPoint(0, 0));
    // As draw, and pixels whose colour equals the transparent colour (red, green and blue; its
    // alpha is not compared) are left out.
    virtual void drawTransparent(CDrawContext* context, CRect& rect, const CPoint& offset = CPoint(0, 0));
    // As draw, at an overall opacity of alpha / 255.
    virtual void drawAlphaBlend(CDrawContext* context, CRect& rect, const CPoint& offset = CPoint(0, 0),
                                unsigned char alpha = 128);

    CCoord getWidth() const;
    CCoord getHeight() const;
    bool isLoaded() const;
    const CResourceDescription& getResourceDescription() const { return resourceDesc; }

    // The colour key of drawTransparent; setting it enables it.
    void setTransparentColor(const CColor color);
    CColor getTransparentColor() const { return transparentColor; }
    bool isTransparencyEnabled() const { return transparencyEnabled; }
    // Draw as opaque, ignoring the picture's alpha channel.
    void setNoAlpha(bool state);
    bool getNoAlpha() const { return noAlpha; }

    // The decoded picture (invalid when not loaded).
    const juce::Image& getImage() const { return image; }

    // Where resources are looked up: the folder given here, else $QUORX_RESOURCE_DIR, else the
    // "Resources" folder beside the shared object (or program) this code is linked into. An empty
    // path restores the default.
    static void setResourceFolder(const char* path);
    static std::string getResourceFolder();
    // The file a resource id resolves to ("" when none of the four exists).
    static std::string findResourceFile(long id);

  private:
    void loadFromResource();
    void drawImage(CDrawContext* context, const CRect& rect, const CPoint& offset, const juce::Image& source,
                   float opacity);
    const juce::Image& keyedImage();
    const juce::Image& drawableImage();

    CResourceDescription resourceDesc;
    juce::Image image;
    juce::Image opaqueImage; // built when noAlpha is set
    juce::Image keyed;       // the picture with key-coloured pixels cleared
    CColor keyedFor{0, 0, 0, 0};
    bool keyedValid = false;
    CColor transparentColor = kTransparentCColor;
    bool transparencyEnabled = false;
    bool noAlpha = false;
};
