// The text display and its style: a line of text over a picture or the panel's background.
#pragma once

#include "AAssignableComponent.h"

class CBitmap;
class CFontDesc;

// Owns its font description ("Default" at the style's size and face).
class ADisplayStyle
{
  public:
    ADisplayStyle(CBitmap* bitmap, int width, int height, int fontSize, const CColor& colour, int align,
                  int fontStyle);
    ADisplayStyle(const ADisplayStyle& other);
    ADisplayStyle& operator=(const ADisplayStyle& other);
    virtual ~ADisplayStyle();

    void createFontRef();

    CBitmap* bitmap;
    int width;
    int height;
    int fontSize;
    int align;
    int fontStyle;
    CColor colour;
    CFontDesc* font = nullptr;
};

// A line of text (at most 255 characters) over a picture or the panel's background.
class ADisplay : public AAssignableComponent
{
  public:
    static constexpr int kMaxText = 255;

    ADisplay(ADisplayStyle* style, const char* text, bool assignable);

    using AComponent::paint;
    void paint(CDrawContext* context, int x, int y) override;
    void setText(const char* text);
    const char* getText() const { return text; }
    void setStyle(ADisplayStyle* s);

  private:
    ADisplayStyle* style;
    char text[kMaxText + 1] = {};
};
