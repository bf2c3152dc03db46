// AMidiLearnWindow: the pop-up beside a parameter's widget that shows and edits its MIDI
// assignment (AMidiLearnPanel), with a title and a close box.
#pragma once

#include "AButton.h"
#include "AWindow.h"

class AAssignableComponent;
class AMidiLearnPanel;
class CBitmap;

// Belongs to its opener, which closes it (hides it) and deletes it. GUI thread.
class AMidiLearnWindow : public AWindow, public AButtonListener
{
  public:
    static constexpr int kBackgroundPicture = 99005;
    static constexpr int kCloseButtonPicture = 99004;
    static constexpr int kPanelX = 4;
    static constexpr int kPanelY = 16;
    // Beyond these host-view positions of the widget the window opens to its left / above it.
    static constexpr int kRightUpTo = 500;
    static constexpr int kBelowUpTo = 160;
    static constexpr const char* kTitle = "MIDI Control Setup";

    AMidiLearnWindow(InstrumentInterface* instrument, int parameter, int minSliderId, int maxSliderId);
    ~AMidiLearnWindow() override;

    // Beside the component, in its container's coordinates, shown by its panel; the component
    // takes the release ending this click as the end of a drag.
    static AMidiLearnWindow* open(InstrumentInterface* instrument, AAssignableComponent* component,
                                  int parameter, int minSliderId, int maxSliderId);
    // At where, shown by panel when there is one.
    static AMidiLearnWindow* open(InstrumentInterface* instrument, APanel* panel, CPoint where, int parameter,
                                  int minSliderId, int maxSliderId);
    // Hides the window and stops learning its parameter.
    void close();

    using APanel::paint;
    void paint(CDrawContext* context, int x, int y) override;
    bool canAutoHide() override { return false; }
    void buttonPressed(AButton* button, int buttons) override;
    void buttonReleased(AButton*) override {}

    AMidiLearnPanel* getPanel() const { return panel; }
    AButton* getCloseButton() const { return closeButton; }
    // Where the window goes for a component at host-view (absX, absY) with that rectangle.
    static CPoint placeBeside(int absX, int absY, int componentX, int componentY, int componentW,
                              int componentH, int windowW, int windowH);

  private:
    AMidiLearnPanel* panel;
    CBitmap* background;
    AButtonStyle* closeStyle;
    AButton* closeButton;
    InstrumentInterface* instrumentInterface;
};
