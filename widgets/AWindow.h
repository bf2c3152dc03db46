// AWindow: a panel shown as a pop-up over the root panel; it swallows every mouse event that
// reaches it and draws its own background.
#pragma once

#include "APanel.h"

// Belongs to whoever created it: the panel that shows it never deletes it.
class AWindow : public APanel
{
  public:
    AWindow(InstrumentInterface* instrument, GuiInterface* gui) : APanel(instrument, gui) {}
    AWindow() : APanel(nullptr, nullptr) {}

    bool mouseMoved(int x, int y) override;
    bool mouseDragged(int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;
    bool mouseReleased(int x, int y) override;
    void paintBack(CDrawContext* context, CRect& area, const CPoint& offset, unsigned char alpha) override {}

    // Whether another pop-up may displace this one.
    virtual bool canAutoHide() { return true; }
    // Just before the window is attached by showWindow.
    virtual void aboutToShow() {}
};
