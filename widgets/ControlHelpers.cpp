// Rules shared by the parameter controls.
#include "ControlHelpers.h"

#include "AAssignableComponent.h"
#include "APanel.h"
#include "AWindow.h"
#include "InstrumentInterface.h"
#include "WidgetHelpers.h"
#include "cdrawcontext.h"

namespace controls
{
namespace
{
Clock clockInUse = nullptr;
}

int64_t now()
{
    return clockInUse != nullptr ? clockInUse() : getTimeMillis();
}

void setClock(Clock clock)
{
    clockInUse = clock;
}

// The null test comes first because the later conditions call through the instrument. On any
// refusal nothing has been changed, and the caller goes on with its normal press.
bool learnClick(AAssignableComponent* control, InstrumentInterface* instrument, int id)
{
    if (instrument == nullptr || !control->isAssignable() || !instrument->isLearningControl())
        return false;
    instrument->openLearnWindow(control, id);
    instrument->startLearningControl(id);
    return true;
}

CPoint popupPlace(int absX, int absY, int controlX, int controlY, int controlW, int controlH, int popupW,
                  int popupH)
{
    // The side is chosen from the host-view position, but the result is built from panel
    // coordinates. For absX 600 and absY 100, a 20 by 60 control at (40, 30) and an 80 by 15
    // pop-up, the result is (-40, 90): left of the control and below it.
    const int px = absX < kPopupRightBefore ? controlX + controlW : controlX - popupW;
    const int py = absY < kPopupBelowBefore ? controlY + controlH : controlY - popupH;
    return CPoint(px, py);
}

CPoint popupPlace(AComponent* control, int popupW, int popupH)
{
    return popupPlace(control->getAbsolutePosX(true), control->getAbsolutePosY(true), control->getX(),
                      control->getY(), control->getWidth(), control->getHeight(), popupW, popupH);
}

bool showPopupBeside(AComponent* control, AWindow* popup)
{
    APanel* panel = control->getContainerPanel();
    if (panel == nullptr || popup == nullptr)
        return false;
    // The pop-up's size is read here, so it must be final before this call; a later resize would
    // not move it.
    const CPoint at = popupPlace(control, popup->getWidth(), popup->getHeight());
    popup->setLocation(static_cast<int>(at.x), static_cast<int>(at.y));
    return panel->showWindow(popup);
}

void hidePopupOf(AComponent* control, AWindow* popup)
{
    APanel* panel = control->getContainerPanel();
    // The comparison keeps a control from closing another pop-up that has since taken the place of
    // its own.
    if (panel != nullptr && popup != nullptr && panel->getWindow() == popup)
        panel->hideWindow(popup);
}

bool highlightColour(int level, CColor& colour)
{
    static constexpr CColor kColours[] = {
        {255, 0, 0, 255}, {255, 255, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    // Guards the four-entry table; on false, colour is left as it was.
    if (level < 0 || level > 3)
        return false;
    colour = kColours[level];
    return true;
}

void Highlight::set(AComponent* control, float value)
{
    // The cast drops the fraction, so 2.9 is stored as 2.
    const int stored = static_cast<int>(value);
    // Exchange stores and compares in one atomic step, so repeating the current level causes no
    // repaint.
    if (level.exchange(stored, std::memory_order_relaxed) == stored)
        return;
    // The frame lies inside the control, but a level that draws none must take the old one away.
    APanel* panel = stored < 0 ? control->getContainerPanel() : nullptr;
    if (panel != nullptr)
        panel->repaint();
    else
        control->repaint();
}

void Highlight::paint(CDrawContext* context, int x, int y, int w, int h) const
{
    CColor colour;
    if (!highlightColour(get(), colour))
        return;
    context->setFrameColor(colour);
    context->setLineWidth(1);
    context->setLineStyle(kLineSolid);
    context->drawRect(CRect(x, y, x + w - 1, y + h - 1), kDrawStroked);
}
} // namespace controls
