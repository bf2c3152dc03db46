// Host view kit controls: the control base, the on/off and kick buttons, the frame-strip display
// and the text display.
#include "vstcontrols.h"

#include "cframe.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Controls that hold a value, draw it as a bitmap strip frame or as text, and turn mouse presses
// into listener calls. The base class keeps the value next to the one last drawn. A draw ends with
// setDirty(false), which levels the two, so a later store from any thread makes isDirty true
// again. Mouse handlers change the value and report it between beginEdit and endEdit, which must
// be paired because they count nesting. The bitmap drawing passes through the helper here, which
// draws nothing for a null strip.
void drawStripFrame(CDrawContext* context, CBitmap* strip, bool transparent, CRect& rect, const CPoint& where)
{
    if (strip == nullptr)
        return;
    if (transparent)
        strip->drawTransparent(context, rect, where);
    else
        strip->draw(context, rect, where);
}
} // namespace

// --- CControl ----------------------------------------------------------------------------------------

CControl::CControl(const CRect& size, CControlListener* listener, long tag, CBitmap* background)
    : CView(size), listener(listener), tag(tag)
{
    if (background != nullptr)
    {
        // Takes a reference of the control's own, so the caller keeps the one it already holds.
        background->remember();
        pBackground = background;
    }
}

CControl::~CControl() = default;

void CControl::draw(CDrawContext* context)
{
    if (pBackground != nullptr)
        drawStripFrame(context, pBackground, transparencyEnabled, size, backOffset);
    setDirty(false);
}

void CControl::bounceValue()
{
    // Loaded once, so both comparisons test the same number even if another thread stores a new
    // value meanwhile.
    const float v = value.load();
    if (v > vmax)
        value = vmax;
    else if (v < vmin)
        value = vmin;
}

// Returns true for the matching click even when the value already was the default; the listener
// then hears nothing unless the control was dirty.
bool CControl::checkDefaultValue(long button)
{
    // Compares the whole word, so an extra modifier such as Shift rules the click out.
    if (button != (kControl | kLButton))
        return false;
    beginEdit();
    value = getDefaultValue();
    if (isDirty() && listener != nullptr)
        listener->valueChanged(this);
    endEdit();
    return true;
}

float CControl::getValueNormalized() const
{
    const float range = vmax - vmin;
    // An empty range would divide by zero below.
    if (range == 0.f)
        return 0.f;
    // setValue stores without clamping, so the ratio can leave 0..1. With a range of -10 to 10, a
    // value of 5 gives 15 / 20 = 0.75.
    return std::clamp((value.load() - vmin) / range, 0.f, 1.f);
}

void CControl::beginEdit()
{
    // Only the outermost begin notifies anyone; nested ones just raise the count.
    if (editing++ > 0)
        return;
    if (listener != nullptr)
        listener->controlBeginEdit(this);
    editFrame = getFrame();
    if (editFrame != nullptr)
        editFrame->beginEdit(tag);
}

void CControl::endEdit()
{
    // An end without a begin is ignored, so the count stays at zero or above. After two begins,
    // the first end lowers 2 to 1 and returns, and the second reaches 0 and closes the edit.
    if (editing == 0 || --editing > 0)
        return;
    // The control may have left the frame while it was edited (a menu the listener removed).
    CFrame* frame = getFrame() != nullptr ? getFrame() : editFrame;
    editFrame = nullptr;
    // editFrame is a plain pointer that holds no reference, so the frame may be gone by now.
    if (frame != nullptr && CFrame::isAlive(frame))
        frame->endEdit(tag);
    if (listener != nullptr)
        listener->controlEndEdit(this);
}

bool CControl::isDirty() const
{
    return CView::isDirty() || value.load() != oldValue.load();
}

void CControl::setDirty(const bool val)
{
    CView::setDirty(val);
    // Picks an old value that differs from the current one, so the comparison in isDirty also
    // reports a change: 0.5 gets -1, while -1 itself gets 0.
    if (val)
        oldValue = value.load() != -1.f ? -1.f : 0.f;
    else
        oldValue = value.load();
}

// --- COnOffButton ------------------------------------------------------------------------------------

COnOffButton::COnOffButton(const CRect& size, CControlListener* listener, long tag, CBitmap* background, long style)
    : CControl(size, listener, tag, background), style(style)
{
}

COnOffButton::~COnOffButton() = default;

void COnOffButton::draw(CDrawContext* context)
{
    // Any non-zero value counts as on. In a view 20 pixels high the on frame starts at y = 20 of
    // the strip.
    const CCoord off = value.load() != 0.f ? size.height() : 0;
    drawStripFrame(context, pBackground, transparencyEnabled, size, CPoint(0, off));
    setDirty(false);
}

CMouseEventResult COnOffButton::onMouseDown(CPoint& where, const long& buttons)
{
    if ((buttons & kLButton) == 0)
        return kMouseEventNotHandled;
    // The listener may release the button, and members are still used after the call.
    CBaseObjectGuard guard(this);
    value = value.load() != 0.f ? 0.f : 1.f;
    if (listener != nullptr && style == kPostListenerUpdate)
    {
        beginEdit();
        listener->valueChanged(this);
        endEdit();
    }
    invalid();
    if (listener != nullptr && style != kPostListenerUpdate)
    {
        beginEdit();
        listener->valueChanged(this);
        endEdit();
    }
    // The edit was opened and closed within the press, so there is nothing left for a move or
    // release to do.
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// --- CKickButton -------------------------------------------------------------------------------------

CKickButton::CKickButton(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                         const CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset), heightOfOneImage(size.height())
{
}

CKickButton::CKickButton(const CRect& size, CControlListener* listener, long tag, CCoord heightOfOneImage,
                         CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset), heightOfOneImage(heightOfOneImage)
{
}

CKickButton::~CKickButton() = default;

void CKickButton::draw(CDrawContext* context)
{
    CPoint where = offset;
    // Clamping first lets the equality test below catch values above the maximum: 1.5 with a
    // maximum of 1 becomes 1 and shows the second frame.
    bounceValue();
    if (value.load() == vmax)
        where.y += heightOfOneImage;
    drawStripFrame(context, pBackground, transparencyEnabled, size, where);
    setDirty(false);
}

CMouseEventResult CKickButton::onMouseDown(CPoint& where, const long& buttons)
{
    if ((buttons & kLButton) == 0)
        return kMouseEventNotHandled;
    // Must be saved before onMouseMoved overwrites the value, since dragging out of the button
    // restores it. The edit opened next stays open until onMouseUp.
    entryState = value.load();
    beginEdit();
    return onMouseMoved(where, buttons);
}

// Changes only the value and the picture; the listener is not told until the release. Starting
// from 0 with a maximum of 1, the value is 1 inside, 0 after dragging out and 1 again on return.
CMouseEventResult CKickButton::onMouseMoved(CPoint& where, const long& buttons)
{
    if ((buttons & kLButton) != 0)
    {
        if (size.pointInside(where))
            value = entryState == 0.f ? vmax : vmin;
        else
            value = entryState;
        // Moves that leave the value as last drawn cause no repaint.
        if (isDirty())
            invalid();
    }
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseUp(CPoint& where, const long& buttons)
{
    CBaseObjectGuard guard(this);
    // Released over the button: max first; then min at every release.
    if (value.load() != 0.f && listener != nullptr)
        listener->valueChanged(this);
    value = vmin;
    if (listener != nullptr)
        listener->valueChanged(this);
    if (isDirty())
        invalid();
    // Closes the edit opened by the press, after the reports, so both fall inside the bracket.
    endEdit();
    return kMouseEventHandled;
}

// --- CMovieBitmap ------------------------------------------------------------------------------------

CMovieBitmap::CMovieBitmap(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
                           const CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset),
      subPixmaps(background != nullptr && size.height() > 0 ? std::max(1, background->getHeight() / size.height()) : 1),
      heightOfOneImage(size.height())
{
}

// Takes the frame count as given, where the other constructor divides the bitmap height by the
// view height: 300 over 30 gives 10 frames, and never fewer than 1.
CMovieBitmap::CMovieBitmap(const CRect& size, CControlListener* listener, long tag, long subPixmaps,
                           CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset), subPixmaps(subPixmaps),
      heightOfOneImage(heightOfOneImage)
{
}

CMovieBitmap::~CMovieBitmap() = default;

long CMovieBitmap::getFrameIndex() const
{
    if (subPixmaps <= 1)
        return 0;
    // Adding 0.5 before the cast rounds to the nearest frame. With 11 frames, 0.26 gives 2.6 + 0.5
    // = 3.1, so frame 3; a full 1 gives 10, the last one.
    return static_cast<long>(getValueNormalized() * static_cast<float>(subPixmaps - 1) + 0.5f);
}

void CMovieBitmap::draw(CDrawContext* context)
{
    CPoint where = offset;
    where.y += static_cast<CCoord>(getFrameIndex()) * heightOfOneImage;
    drawStripFrame(context, pBackground, transparencyEnabled, size, where);
    setDirty(false);
}

// --- CParamDisplay -----------------------------------------------------------------------------------

CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, const long style)
    : CControl(size, nullptr, 0, background), fontID(kNormalFont), style(style)
{
}

CParamDisplay::~CParamDisplay() = default;

void CParamDisplay::draw(CDrawContext* context)
{
    char text[32];
    // snprintf cuts longer output to fit the buffer and still terminates it. A value of 0.5 reads
    // "0.50".
    std::snprintf(text, sizeof(text), "%2.2f", static_cast<double>(value.load()));
    drawText(context, text, size);
    setDirty(false);
}

void CParamDisplay::drawText(CDrawContext* context, const char* string, const CRect& rect)
{
    if ((style & kNoDrawStyle) != 0)
        return;
    // A copy, because the strip helper takes a non-const rectangle.
    CRect area = rect;
    if (pBackground != nullptr)
        drawStripFrame(context, pBackground, transparencyEnabled, area, backOffset);
    else if (!transparencyEnabled)
    {
        context->setFillColor(backColor);
        context->drawRect(area, kDrawFilled);
        // Any one of these three bits suppresses the outline.
        if ((style & (k3DIn | k3DOut | kNoFrame)) == 0)
        {
            context->setFrameColor(frameColor);
            context->drawRect(CRect(area.left, area.top, area.right - 1, area.bottom - 1), kDrawStroked);
        }
    }
    // Tested after the background, so a display without text still paints its area.
    if ((style & kNoTextStyle) != 0 || string == nullptr || *string == 0)
        return;
    context->setFont(fontID, 0, txtFace);
    if ((style & kShadowText) != 0)
    {
        // Drawn before the text and one pixel right and down, so the text lies on top.
        CRect shadow = area;
        shadow.offset(1, 1);
        context->setFontColor(shadowColor);
        context->drawString(string, shadow, false, horiTxtAlign);
    }
    context->setFontColor(fontColor);
    context->drawString(string, area, false, horiTxtAlign);
}

void CParamDisplay::setFont(CFontRef newFont)
{
    fontID = newFont != nullptr ? newFont : kNormalFont;
    setDirty();
}

void CParamDisplay::setFontColor(CColor color)
{
    fontColor = color;
    setDirty();
}

// Shows only when there is no background bitmap and transparency is off.
void CParamDisplay::setBackColor(CColor color)
{
    backColor = color;
    setDirty();
}

void CParamDisplay::setFrameColor(CColor color)
{
    frameColor = color;
    setDirty();
}

void CParamDisplay::setShadowColor(CColor color)
{
    shadowColor = color;
    setDirty();
}

void CParamDisplay::setHoriAlign(CHoriTxtAlign hAlign)
{
    horiTxtAlign = hAlign;
    setDirty();
}

// Replaces all the style bits, so callers must pass the ones they want to keep.
void CParamDisplay::setStyle(long val)
{
    style = val;
    setDirty();
}
