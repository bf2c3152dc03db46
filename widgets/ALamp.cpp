// ALamp: lighting, the held switch-off and the polled LED.
#include "ALamp.h"

#include "APanel.h"
#include "ASwitch.h"
#include "GuiInterface.h"
#include "InstrumentInterface.h"
#include "WidgetHelpers.h"
#include "cbitmap.h"

ALamp::ALamp(ASwitchStyle* style) : style(style)
{
    // A null style leaves the size untouched and gives a lamp that paints nothing, since paint and
    // getFrameShown both test for it.
    if (style != nullptr)
    {
        width = style->width;
        height = style->height;
    }
}

ALamp::ALamp(ASwitchStyle* style, InstrumentInterface* instrument, int led) : ALamp(style)
{
    this->instrument = instrument;
    this->led = led;
}

void ALamp::setValue(int v)
{
    const int64_t now = getTimeMillis();
    if (v != 0)
    {
        offPending = false;
        // Done before the equality test, so repeating the same non-zero value prolongs the hold.
        // Lit at 1000, the lamp holds until 1100; a zero at 1050 only sets offPending, and an idle
        // at 1101 puts it out.
        holdUntil = now + kHold;
    }
    if (v == value)
        return;
    if (v != 0)
    {
        value = v;
        repaint();
    }
    else if (now > holdUntil)
    {
        offPending = false;
        value = 0;
        repaint();
    }
    else
    {
        offPending = true;
    }
}

void ALamp::idle()
{
    if (instrument != nullptr)
    {
        // Polling replaces the pending switch-off: while the LED reads zero, setValue gets that
        // zero again on each idle and darkens the lamp once the hold has passed.
        setValue(instrument->getEtatLed(led));
        return;
    }
    if (offPending && getTimeMillis() > holdUntil)
    {
        offPending = false;
        value = 0;
        repaint();
    }
}

void ALamp::setStyle(ASwitchStyle* s)
{
    style = s;
    repaint();
}

int ALamp::getFrameShown() const
{
    if (style == nullptr)
        return 0;
    const int n = style->positions;
    int frame = style->reversed ? n - 1 - value : value;
    // The upper bound comes first, so a style with 0 positions gives -1 here and is then raised to
    // frame 0. With 2 positions, reversed, value 0 shows frame 1.
    if (frame >= n)
        frame = n - 1;
    if (frame < 0)
        frame = 0;
    return frame;
}

void ALamp::paint(CDrawContext* context, int atX, int atY)
{
    if (style == nullptr || style->strip == nullptr)
        return;
    CRect r(atX, atY, atX + style->width, atY + style->height);
    const CPoint offset(0, getFrameShown() * style->height);
    if (style->transparent)
        style->strip->drawTransparent(context, r, offset);
    else
        style->strip->draw(context, r, offset);
}

ALamp* APanel::CreateLamp(int style, int id, int atX, int atY)
{
    ASwitchStyle* s = gui != nullptr ? gui->GetSwitchStyle(style) : nullptr;
    auto* lamp = new ALamp(s, instrument, id);
    lamp->setLocation(atX, atY);
    addComponent(lamp);
    return lamp;
}
