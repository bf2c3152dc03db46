// ADisplay and its style: the owned font, the bounded text and the painting.
#include "ADisplay.h"

#include "APanel.h"
#include "GuiInterface.h"
#include "cbitmap.h"
#include "cdrawcontext.h"

#include <cstdio>

// Shows a short text over a bitmap or the panel's background. The style holds the look and may
// serve several displays, which keep only a pointer to it, so it must outlive them. Each style
// holds a font reference of its own, while each display holds its own copy of the text and
// repaints when the text or style is replaced.
ADisplayStyle::ADisplayStyle(CBitmap* bitmap, int width, int height, int fontSize, const CColor& colour,
                             int align, int fontStyle)
    : bitmap(bitmap), width(width), height(height), fontSize(fontSize), align(align), fontStyle(fontStyle),
      colour(colour)
{
    createFontRef();
}

ADisplayStyle::ADisplayStyle(const ADisplayStyle& other)
    : bitmap(other.bitmap), width(other.width), height(other.height), fontSize(other.fontSize),
      align(other.align), fontStyle(other.fontStyle), colour(other.colour)
{
    // A new font is made instead of copying the pointer, so each destructor gives up only its own
    // reference.
    createFontRef();
}

ADisplayStyle& ADisplayStyle::operator=(const ADisplayStyle& other)
{
    if (this == &other)
        return *this;
    bitmap = other.bitmap;
    width = other.width;
    height = other.height;
    fontSize = other.fontSize;
    align = other.align;
    fontStyle = other.fontStyle;
    colour = other.colour;
    // Must follow the copying of size and style, which it reads; it also releases the previous
    // font.
    createFontRef();
    return *this;
}

ADisplayStyle::~ADisplayStyle()
{
    if (font != nullptr)
        font->forget();
}

void ADisplayStyle::createFontRef()
{
    if (font != nullptr)
        font->forget();
    font = new CFontDesc("Default", fontSize, fontStyle);
}

ADisplay::ADisplay(ADisplayStyle* style, const char* text, bool assignable)
    : AAssignableComponent(assignable), style(style)
{
    if (style != nullptr)
    {
        width = style->width;
        height = style->height;
    }
    setText(text);
}

void ADisplay::setText(const char* t)
{
    // Cuts the text to the buffer and always terminates it; null gives an empty text.
    std::snprintf(text, sizeof text, "%s", t != nullptr ? t : "");
    repaint();
}

void ADisplay::setStyle(ADisplayStyle* s)
{
    // The size taken from the first style at construction stays.
    style = s;
    repaint();
}

void ADisplay::paint(CDrawContext* context, int atX, int atY)
{
    if (!isVisible() || style == nullptr)
        return;
    CRect r(atX, atY, atX + width, atY + height);
    if (style->bitmap != nullptr)
        style->bitmap->draw(context, r, CPoint(0, 0));
    else if (APanel* panel = getContainerPanel())
        panel->paintBack(context, r, CPoint(x, y), 255);
    context->setFontColor(style->colour);
    context->setFont(kNormalFontSmall, style->fontSize, style->fontStyle);
    context->drawString(text, r, 0, static_cast<CHoriTxtAlign>(style->align));
}

ADisplay* APanel::CreateDisplay(int style, char* text, int atX, int atY)
{
    ADisplayStyle* s = gui != nullptr ? gui->GetDisplayStyle(style) : nullptr;
    // The text is copied, so the caller's array may change or go afterwards.
    auto* display = new ADisplay(s, text, false);
    display->setLocation(atX, atY);
    addComponent(display);
    return display;
}
