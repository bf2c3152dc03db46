// Bitmap buttons, the name pop-up and its shared timing, the close box and the learn button.
#include "AButton.h"

#include "APanel.h"
#include "GuiInterface.h"
#include "InstrumentInterface.h"
#include "WidgetHelpers.h"
#include "cbitmap.h"
#include "cdrawcontext.h"

namespace
{
const CColor kMagenta{255, 0, 255, 0};

void drawBox(CDrawContext* context, int x, int y, int w, int h, CColor fill)
{
    context->setFillColor(fill);
    context->setFrameColor(kBlackCColor);
    context->drawRect(CRect(x, y, x + w - 1, y + h - 1), kDrawFilledAndStroked);
}
} // namespace

// Shared by all buttons, so that leaving one while its pop-up is up lets the next show its own
// without the delay.
int64_t AButton::lastExited = 0;

AButtonStyle::AButtonStyle(CBitmap* strip, int width, int height, CBitmap* underlay, CBitmap* disabled)
    : strip(strip), underlay(underlay), disabled(disabled), width(width), height(height)
{
    if (strip != nullptr)
    {
        strip->setTransparentColor(kMagenta);
        // With both sizes negative, a 40 x 60 strip gives a 40 x 30 button. The parameters hide
        // the members of the same name, hence this->.
        if (width < 0)
            this->width = static_cast<int>(strip->getWidth());
        if (height < 0)
            this->height = static_cast<int>(strip->getHeight()) / 2;
    }
    if (underlay != nullptr)
        underlay->setTransparentColor(kMagenta);
}

int AButtonStyle::getOffset(int status, int look) const
{
    // With a look, each status takes a pair of rows: look 1 at status 1 and height 20 is row 3,
    // offset 60. Without one, status 1 is row 1, offset 20.
    if (look >= 0)
        return (look + 2 * status) * height;
    return status * height;
}

ANamePopup::ANamePopup(const std::string& name) : text(name)
{
    width = AButton::kPopupWidth;
    height = AButton::kPopupHeight;
}

ANamePopup::~ANamePopup() = default;

void ANamePopup::paint(CDrawContext* context, int atX, int atY)
{
    drawBox(context, atX, atY, 100, 20, CColor{224, 208, 160, 255});
    context->setFont(kNormalFontSmall, 12, 0);
    context->setFontColor(kBlackCColor);
    context->drawString(text.c_str(), CRect(atX + 4, atY + 3, atX + 92, atY + 17), 0, kLeftText);
}

AButton::AButton(AButtonStyle* style, InstrumentInterface* instrument) : style(style), instrument(instrument)
{
    if (style != nullptr)
    {
        width = style->width;
        height = style->height;
    }
}

AButton::~AButton()
{
    if (namePopup != nullptr)
    {
        // Through the pop-up's own panel: the button may already be out of its container.
        if (APanel* shownOn = namePopup->getContainerPanel())
            if (shownOn->getWindow() == namePopup)
                shownOn->hideWindow(namePopup);
        delete namePopup;
        namePopup = nullptr;
    }
}

void AButton::setStatus(int s)
{
    if (s == status)
        return;
    status = s;
    repaint();
}

void AButton::setLookOption(int look)
{
    lookOption = look;
    repaint();
}

void AButton::paint(CDrawContext* context, int atX, int atY)
{
    if (!isVisible() || style == nullptr)
        return;
    CRect r(atX, atY, atX + width, atY + height);
    APanel* panel = getContainerPanel();
    if (style->underlay != nullptr && panel != nullptr)
    {
        // Full background, the underlay, then the background again at half strength over it.
        panel->paintBack(context, r, CPoint(x, y), 255);
        style->underlay->drawTransparent(context, r, CPoint(0, status * style->height));
        panel->paintBack(context, r, CPoint(x, y), 128);
    }
    // The disabled picture takes the strip's place whatever the status or look; a style without
    // one draws a disabled button like an enabled one.
    if (style->disabled != nullptr && !isEnabled())
    {
        style->disabled->drawTransparent(context, r, CPoint(0, 0));
        return;
    }
    if (style->strip != nullptr)
        style->strip->drawTransparent(context, r, CPoint(0, style->getOffset(status, lookOption)));
}

void AButton::idle()
{
    // hoverStart is both the start time and the sign that a wait is running. showControlPopup
    // clears it, so one wait fires once.
    if (hoverStart > 0 && getTimeMillis() - hoverStart > kHoverDelay)
        showControlPopup();
}

bool AButton::mouseMoved(int, int)
{
    if (!isEnabled())
        return false;
    if (hoverStart > 0)
        return true;
    if (instrument == nullptr || !instrument->controlPopupOnMouseOver())
        return true;
    const int64_t now = getTimeMillis();
    hoverStart = now;
    // After a pop-up hidden at 5000 ms, entering at 5049 shows this one at once, while 5050 starts
    // the full wait. hoverStart is set first because showControlPopup resets it.
    if (now - lastExited <= kSweepGap)
        showControlPopup();
    return true;
}

bool AButton::mousePressed(int, int, int buttons)
{
    if (!isEnabled())
        return false;
    // The status changes before the listener is called, so the listener already sees the button
    // down. Without autoRelease the status is left alone here.
    if (autoRelease && status != 1)
    {
        status = 1;
        repaint();
    }
    if (listener != nullptr)
        listener->buttonPressed(this, buttons);
    return true;
}

bool AButton::mouseReleased(int, int)
{
    if (listener != nullptr)
        listener->buttonReleased(this);
    // The listener has run with status still 1, and it must not delete the button, because members
    // are read after it returns. A button disabled during the press still springs back, as release
    // does not ask isEnabled.
    if (autoRelease && status != 0)
    {
        status = 0;
        repaint();
    }
    return true;
}

bool AButton::mouseExited()
{
    hideControlPopup();
    return true;
}

void AButton::showControlPopup()
{
    hoverStart = 0;
    lastExited = 0;
    APanel* panel = getContainerPanel();
    if (panel == nullptr || name.empty())
        return;
    if (namePopup == nullptr)
        namePopup = new ANamePopup(name);
    // The side is chosen by the position in the host view, but the location is relative to the
    // panel. A button at x 720 in both puts the pop-up at 620. Absolute y 400 puts it below the
    // button, 401 above.
    const int px = getAbsolutePosX(true) > kPopupLeftAfter ? x - kPopupWidth : x + width;
    const int py = getAbsolutePosY(true) < kPopupAboveFrom ? y + height : y - kPopupHeight;
    namePopup->setLocation(px, py);
    // A pop-up the panel refuses is deleted at once, so a later attempt starts with a new one.
    if (!panel->showWindow(namePopup))
    {
        delete namePopup;
        namePopup = nullptr;
    }
}

void AButton::hideControlPopup()
{
    hoverStart = 0;
    if (namePopup == nullptr)
        return;
    // Reached only when there was a pop-up, so sweeping over buttons too fast to raise one does
    // not shorten the delay for the next.
    lastExited = getTimeMillis();
    if (APanel* panel = getContainerPanel())
        panel->hideWindow(namePopup);
    delete namePopup;
    namePopup = nullptr;
}

// With no style the base leaves the size to be set here, and with no instrument mouseMoved starts
// no wait, so hovering brings up no pop-up.
ACloseButton::ACloseButton() : AButton(nullptr, nullptr)
{
    width = 12;
    height = 12;
}

ACloseButton::~ACloseButton() = default;

void ACloseButton::paint(CDrawContext* context, int atX, int atY)
{
    drawBox(context, atX, atY, width, height, kWhiteCColor);
    context->setFrameColor(kBlackCColor);
    context->drawLine(CPoint(atX, atY), CPoint(atX + width - 1, atY + height - 1));
    context->drawLine(CPoint(atX + width - 1, atY), CPoint(atX, atY + height - 1));
}

ALearnButton::ALearnButton() : AButton(nullptr, nullptr)
{
    width = 128;
    height = 16;
}

ALearnButton::~ALearnButton() = default;

const char* ALearnButton::textFor(int status)
{
    return status == 0 ? "Learn" : status == 1 ? "Learning..." : nullptr;
}

void ALearnButton::paint(CDrawContext* context, int atX, int atY)
{
    drawBox(context, atX, atY, width, height, kWhiteCColor);
    const char* text = textFor(status);
    if (text == nullptr)
        return;
    context->setFont(kNormalFontSmall, 12, 0);
    context->setFontColor(kBlackCColor);
    context->drawString(text, CRect(atX, atY, atX + width - 1, atY + height - 1), 0, kCenterText);
}

AButton* APanel::CreateButton(int style, int atX, int atY)
{
    // Without a gui the style is null: the button is still created and added, but its paint draws
    // nothing.
    AButtonStyle* s = gui != nullptr ? gui->GetButtonStyle(style) : nullptr;
    auto* button = new AButton(s, instrument);
    button->setLocation(atX, atY);
    addComponent(button);
    return button;
}
