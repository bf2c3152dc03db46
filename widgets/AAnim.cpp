// AAnim: stepping with the remainder carried, playing and stopping.
#include "AAnim.h"

#include "WidgetHelpers.h"
#include "cbitmap.h"

AAnim::AAnim(InstrumentInterface* instrument, CBitmap* strip, int frameWidth, int frameHeight, int frames)
    : instrument(instrument), strip(strip), frameWidth(frameWidth), frameHeight(frameHeight),
      frameCount(frames > 0 ? frames : 1)
{
    if (strip != nullptr)
        strip->setTransparentColor(CColor{255, 0, 255, 0});
}

void AAnim::paint(CDrawContext* context, int atX, int atY)
{
    if (strip == nullptr)
        return;
    CRect r(atX, atY, atX + frameWidth, atY + frameHeight);
    strip->drawTransparent(context, r, CPoint(0, currentFrame * frameHeight));
}

void AAnim::idle()
{
    if (!playing || !isEnabled())
        return;
    const int64_t now = getTimeMillis();
    if (lastStep <= 0)
    {
        lastStep = now;
        return;
    }
    // Whole steps in integers: in single precision 20 ms of a 10-frame strip come to just under
    // one step and the strip would stall a pass.
    const int64_t perSecond = static_cast<int64_t>(kRunsPerSecond) * frameCount;
    const int64_t steps = (now - lastStep) * perSecond / 1000;
    if (steps >= 1)
    {
        currentFrame = static_cast<int>((steps + currentFrame) % frameCount);
        repaint();
        lastStep += steps * 1000 / perSecond;
    }
}

bool AAnim::mousePressed(int, int, int)
{
    if (isEnabled() && listener != nullptr)
        listener->movieClicked();
    return true;
}

void AAnim::setPlay(bool state)
{
    playing = state;
    lastStep = -1;
}

bool AAnim::playStop()
{
    playing = !playing;
    if (playing)
        lastStep = -1;
    return playing;
}
