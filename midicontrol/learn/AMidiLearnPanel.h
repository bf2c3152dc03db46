// AMidiLearnPanel: one parameter's MIDI assignment in the learn window: its state, the controller
// or NRPN (MSB, LSB) driving it, and its range.
#pragma once

#include "AButton.h"
#include "AChoice.h"
#include "APanel.h"
#include "ControlMap.h"

class ADisplay;
class ADisplayStyle;
class ASlider;
class ASliderStyle;

// GUI thread. The panel reads and writes the assignment only through the instrument interface.
class AMidiLearnPanel : public APanel, public AChoiceListener, public AButtonListener
{
  public:
    using Type = ControlMapInterface::Type;

    static constexpr int kNumCC = 120;
    static constexpr int kNumNRPNVal = 128;
    static constexpr int kMaxControlId = ControlMap::kNRPNBase + kNumNRPNVal * kNumNRPNVal - 1; // 16511
    static constexpr int kWidth = 272;
    static constexpr int kHeight = 94;
    static constexpr int kNameSize = 64;
    static constexpr int kStateNotAssigned = 1;
    static constexpr int kStateAssigned = 2;
    static constexpr const char* kStateAssignedText = "ASSIGNED";
    static constexpr const char* kStateNotAssignedText = "UNASSIGNED";

    AMidiLearnPanel(InstrumentInterface* instrument, int parameter, int minSliderId, int maxSliderId);
    ~AMidiLearnPanel() override;

    using APanel::paint;
    void paint(CDrawContext* context, int x, int y) override;
    // Follows assignments that learning makes while the window is open.
    void idle() override;

    void choiceChanged(AChoice* choice, int index) override;
    void buttonPressed(AButton* button, int buttons) override;
    void buttonReleased(AButton* button) override;

    void getState();
    void showCtrlValue();
    // Learning stops being about this parameter; learn mode stays as it is.
    void close();

    int getStateValue() const { return state; }
    Type getControlType() const { return controlType; }
    int getControlId() const { return controlId; }
    int getParameter() const { return parameter; }
    float getMin() const { return min; }
    float getMax() const { return max; }
    const char* getParameterName() const { return parameterName; }
    // The NRPN's two halves as the window shows them (0 for an id below the NRPN base).
    int getShownMsb() const;
    int getShownLsb() const;

    AChoice* getControllerChoice() const { return controllerChoice; }
    AChoice* getMsbChoice() const { return msbChoice; }
    AChoice* getLsbChoice() const { return lsbChoice; }
    AButton* getNrpnBox() const { return nrpnBox; }
    ADisplay* getStateDisplay() const { return stateDisplay; }
    AButton* getClearButton() const { return clearButton; }
    ASlider* getMinSlider() const { return minSlider; }
    ASlider* getMaxSlider() const { return maxSlider; }
    ADisplayStyle* getStateStyle() const { return state == kStateAssigned ? whiteStyle : greyStyle; }

  private:
    void assign();

    char parameterName[kNameSize] = {};
    AChoiceStyle* controllerStyle = nullptr;
    AChoice* controllerChoice = nullptr;
    AChoiceStyle* lsbStyle = nullptr;
    AChoice* lsbChoice = nullptr;
    AChoiceStyle* msbStyle = nullptr;
    AChoice* msbChoice = nullptr;
    AButton* nrpnBox = nullptr;
    ADisplayStyle* whiteStyle = nullptr;
    ADisplayStyle* greyStyle = nullptr;
    ADisplay* stateDisplay = nullptr;
    AButton* clearButton = nullptr;
    ASlider* minSlider = nullptr;
    ASlider* maxSlider = nullptr;
    int state = kStateNotAssigned;
    Type controlType = ControlMapInterface::kTypeController;
    int controlId = -1;
    int parameter;
    int minSliderId;
    int maxSliderId;
    float min = ControlMap::kDefaultMinValue;
    float max = ControlMap::kDefaultMaxValue;
    AButtonStyle* clearStyle = nullptr;
    AButtonStyle* nrpnStyle = nullptr;
    ASliderStyle* sliderStyle = nullptr;
};
