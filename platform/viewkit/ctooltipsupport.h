// Host view kit tooltips: shows the tooltip attribute of the view under the pointer after a delay.
#pragma once

#include "vstguibase.h"

#include <memory>
#include <string>

class CFrame;
class CView;

// Attached to a frame for its life (the frame forgets it when it is deleted). The frame tells it
// where the pointer is; once the pointer has rested on a view with a tooltip text for the delay,
// the text shows in a small box below the pointer, inside the frame's window, until the pointer
// leaves the view or a button is pressed. Timing runs from the frame's idle passes.
class CTooltipSupport : public CBaseObject
{
  public:
    CTooltipSupport(CFrame* frame, CBitmap* background = nullptr, long delay = 1000);
    ~CTooltipSupport() override;

    void setDelay(long delayMs) { delay = delayMs; }
    long getDelay() const { return delay; }

    // Called by the frame.
    void onMouseMoved(CView* viewUnderPointer, const CPoint& where);
    void onMouseDown();
    void onIdle();
    void viewRemoved(CView* view);
    void frameGoing();

    // What shows now ("" when nothing).
    std::string getShownText() const { return shownText; }
    bool isShowing() const { return !shownText.empty(); }
    // The view being timed or shown.
    CView* getCurrentView() const { return currentView; }

  private:
    void show();
    void hide();

    class Box;
    CFrame* frame;
    long delay;
    CView* currentView = nullptr;
    CPoint pointer;
    double restStart = 0.0;
    bool suppressed = false;
    std::string shownText;
    std::unique_ptr<Box> box;
};
