// Rules shared by the parameter controls: the learn click, where a control's pop-up goes, the
// highlight frame and its levels.
#pragma once

#include "vstguibase.h"

#include <atomic>
#include <cstdint>

class AAssignableComponent;
class AComponent;
class AWindow;
class CDrawContext;
class InstrumentInterface;

namespace controls
{
// Host-view positions below these show a pop-up to the right of / below the control.
constexpr int kPopupRightBefore = 501;
constexpr int kPopupBelowBefore = 401;

// The controls' clock: getTimeMillis unless a test sets another (null restores it). GUI thread.
using Clock = int64_t (*)();
int64_t now();
void setClock(Clock clock);

// The learn click: when control is assignable and the instrument is learning, opens the learn
// window for id and starts learning it; true when the press is taken that way (nothing else may
// happen then: no automation gesture begins). Null instrument: false.
bool learnClick(AAssignableComponent* control, InstrumentInterface* instrument, int id);

// The pop-up's top-left in the containing panel's coordinates, from the control's place in the
// host view (absX, absY) and its rectangle in the panel.
CPoint popupPlace(int absX, int absY, int controlX, int controlY, int controlW, int controlH, int popupW,
                  int popupH);
// The same for a control in a panel, reading its host-view position.
CPoint popupPlace(AComponent* control, int popupW, int popupH);
// Places popup beside control and asks the containing panel to show it; false without a panel or
// when the panel refuses.
bool showPopupBeside(AComponent* control, AWindow* popup);
// Hides popup when it is control's panel's shown window.
void hidePopupOf(AComponent* control, AWindow* popup);

// The frame colour of a highlight level: 0 red, 1 yellow, 2 green, 3 blue; false for any other.
bool highlightColour(int level, CColor& colour);

// A control's highlight level. set may run on any thread: it only stores the level and clears an
// up-to-date flag (a negative level the containing panel's, so the old frame goes with the panel).
class Highlight
{
  public:
    static constexpr int kNone = -1;

    void set(AComponent* control, float level);
    int get() const { return level.load(std::memory_order_relaxed); }
    // The one-pixel frame over the closed rectangle (x, y)-(x + w - 1, y + h - 1), when the level
    // has a colour.
    void paint(CDrawContext* context, int x, int y, int w, int h) const;

  private:
    std::atomic<int> level{kNone};
};
} // namespace controls
