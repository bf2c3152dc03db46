// AMidiLearnPanel: building the fields, reading the assignment and editing it.
#include "AMidiLearnPanel.h"

#include "ADisplay.h"
#include "ASlider.h"
#include "BitmapManager.h"
#include "InstrumentInterface.h"
#include "cdrawcontext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
constexpr int kClearPicture = 99002;
constexpr int kNrpnBoxPicture = 99003;
constexpr int kSliderBackPicture = 99001;
constexpr int kSliderHandlePicture = 99000;
constexpr int kChoiceBackPicture = 99006;

// Builds a list of count texts numbered from 0; format must take exactly one int. The caller owns
// the style and must keep it alive for as long as a choice uses it.
AChoiceStyle* makeChoiceStyle(int count, const char* format)
{
    auto* style = new AChoiceStyle(count, kNormalFont, 10, 0, kWhiteCColor, kBlackCColor,
                                   BitmapManager::getBitmap(kChoiceBackPicture));
    for (int i = 0; i < count; ++i)
        std::snprintf(style->getText(i), AChoiceStyle::kTextSize, format, i);
    return style;
}

// Hands the widget to the panel, which deletes it through removeDeleteAllComponents, and returns
// it so that the constructor can keep a typed pointer.
template <class W> W* place(APanel* panel, W* widget, int x, int y, int w, int h)
{
    widget->setBounds(x, y, w, h);
    panel->addComponent(widget);
    return widget;
}

// Calls setVisible only on a real change, because idle comes through here on every pass.
void showIf(AComponent* c, bool state)
{
    if (c->isVisible() != state)
        c->setVisible(state);
}
} // namespace

AMidiLearnPanel::AMidiLearnPanel(InstrumentInterface* instrument, int parameter, int minSliderId,
                                 int maxSliderId)
    : APanel(instrument, instrument != nullptr ? instrument->getGuiInterface() : nullptr),
      parameter(parameter), minSliderId(minSliderId), maxSliderId(maxSliderId)
{
    setBounds(0, 0, kWidth, kHeight);
    // Without an instrument or a name the title stays empty; a longer name is cut to 63
    // characters.
    if (instrument != nullptr)
        if (const char* name = instrument->ParamName(parameter))
            std::snprintf(parameterName, sizeof parameterName, "%s", name);
    controllerStyle = makeChoiceStyle(kNumCC, "Control #%d");
    msbStyle = makeChoiceStyle(kNumNRPNVal, "MSB #%d");
    lsbStyle = makeChoiceStyle(kNumNRPNVal, "LSB #%d");
    // Needs no widgets, and must run before they are built: the controller choice below starts
    // from controlId.
    getState();

    clearStyle = new AButtonStyle(BitmapManager::getBitmap(kClearPicture), 64, 20);
    nrpnStyle = new AButtonStyle(BitmapManager::getBitmap(kNrpnBoxPicture), 13, 13);
    sliderStyle =
        new ASliderStyle(BitmapManager::getBitmap(kSliderBackPicture),
                         BitmapManager::getBitmap(kSliderHandlePicture), 22, 61, 16, 8, 5, 1, 52, 0, nullptr);
    whiteStyle = new ADisplayStyle(nullptr, 50, 60, 10, kWhiteCColor, 0, 0);
    greyStyle = new ADisplayStyle(nullptr, 50, 60, 10, kGreyCColor, 0, 0);

    // Shares its place with the MSB choice further down; showCtrlValue decides which of the two is
    // visible.
    controllerChoice = place(this, new AChoice(controllerStyle, this), 8, 68, 91, 21);
    controllerChoice->setValue(controlId);
    stateDisplay = place(this, new ADisplay(whiteStyle, kStateAssignedText, false), 8, 28, 100, 20);
    clearButton = place(this, new AButton(clearStyle, instrument), 133, 28, 64, 20);
    clearButton->setStatus(0);
    clearButton->setListener(this);
    minSlider = place(this, new ASlider(sliderStyle, instrument, minSliderId, false), 208, 28, 22, 61);
    maxSlider = place(this, new ASlider(sliderStyle, instrument, maxSliderId, false), 238, 28, 22, 61);
    nrpnBox = place(this, new AButton(nrpnStyle, instrument), 8, 50, 13, 13);
    nrpnBox->setListener(this);
    msbChoice = place(this, new AChoice(msbStyle, this), 8, 68, 91, 21);
    lsbChoice = place(this, new AChoice(lsbStyle, this), 108, 68, 91, 21);

    // Must come last, since it uses the choices, the display, the box and both sliders without
    // null checks.
    showCtrlValue();
}

AMidiLearnPanel::~AMidiLearnPanel()
{
    // The widgets first: they still point at their styles.
    removeDeleteAllComponents();
    // The styles belong to the panel and not to the widgets: both sliders, for one, share
    // sliderStyle.
    delete controllerStyle;
    delete msbStyle;
    delete lsbStyle;
    delete clearStyle;
    delete nrpnStyle;
    delete sliderStyle;
    delete whiteStyle;
    delete greyStyle;
}

int AMidiLearnPanel::getShownMsb() const
{
    // Ids from kNRPNBase (128) up hold the NRPN number plus the base. Id 428 is number 300, shown
    // as MSB 2 and LSB 44.
    return controlId < ControlMap::kNRPNBase ? 0 : (controlId - ControlMap::kNRPNBase) / kNumNRPNVal;
}

int AMidiLearnPanel::getShownLsb() const
{
    return controlId < ControlMap::kNRPNBase ? 0 : (controlId - ControlMap::kNRPNBase) % kNumNRPNVal;
}

// Refreshes the fields from the instrument and leaves the widgets alone; showCtrlValue brings
// those up to date. Without an instrument the fields keep their values.
void AMidiLearnPanel::getState()
{
    if (instrument == nullptr)
        return;
    // A negative id means no assignment. The control type is then left as it was, so the window
    // goes on showing the same kind of choice.
    const int id = instrument->getControlId(parameter);
    if (id < 0)
        state = kStateNotAssigned;
    else
    {
        controlType = instrument->getControlType(parameter);
        state = kStateAssigned;
    }
    // Caps the id at 16511, the last NRPN, which keeps the shown MSB within 0..127; a negative id
    // passes through unchanged.
    controlId = std::min(id, kMaxControlId);
    min = instrument->getControlMin(controlType, controlId, parameter);
    max = instrument->getControlMax(controlType, controlId, parameter);
}

// Brings the widgets in line with state, controlType, controlId, min and max. It sends no
// assignment to the instrument, so idle can call it repeatedly.
void AMidiLearnPanel::showCtrlValue()
{
    if (controlType == ControlMapInterface::kTypeController)
    {
        showIf(controllerChoice, true);
        showIf(msbChoice, false);
        showIf(lsbChoice, false);
    }
    else if (controlType == ControlMapInterface::kTypeNRPN)
    {
        showIf(controllerChoice, false);
        showIf(msbChoice, true);
        showIf(lsbChoice, true);
    }

    // Set only on a change: the idle calls this every pass.
    const char* text = state == kStateAssigned ? kStateAssignedText : kStateNotAssignedText;
    // The text stands for the whole state: the style is replaced only together with it, white for
    // assigned and grey for unassigned.
    if (std::strcmp(stateDisplay->getText(), text) != 0)
    {
        stateDisplay->setText(text);
        stateDisplay->setStyle(getStateStyle());
    }

    if (controlType == ControlMapInterface::kTypeController)
    {
        controllerChoice->setValue(controlId);
        nrpnBox->setStatus(0);
    }
    else if (controlType == ControlMapInterface::kTypeNRPN)
    {
        // Both halves are derived from controlId, so an id below the NRPN base shows as 0/0.
        msbChoice->setValue(getShownMsb());
        lsbChoice->setValue(getShownLsb());
        nrpnBox->setStatus(1);
    }
    else
        return;

    // Shown only: writing them would change the range.
    minSlider->setParameter(minSliderId, min);
    maxSlider->setParameter(maxSliderId, max);
}

// Reads before showing, so the widgets follow the instrument; an edit that it did not take up is
// replaced by its own values on the next pass.
void AMidiLearnPanel::idle()
{
    getState();
    showCtrlValue();
    APanel::idle();
}

void AMidiLearnPanel::close()
{
    if (instrument != nullptr && instrument->isLearningControl())
    {
        // With parameter at -1 a later assign no longer reaches the instrument. When nothing is
        // being learned, the parameter is kept.
        parameter = -1;
        instrument->startLearningControl(-1);
    }
}

void AMidiLearnPanel::assign()
{
    // Skipped once close has cleared the parameter; the widgets are still refreshed from the
    // fields.
    if (instrument != nullptr && parameter >= 0)
        instrument->assignControl(controlType, controlId, parameter);
    showCtrlValue();
}

void AMidiLearnPanel::choiceChanged(AChoice* choice, int index)
{
    // The NRPN id comes from the halves on show, so that an id below the NRPN base counts as 0/0.
    if (choice == controllerChoice)
    {
        // Holds the controller number to 0..119, the range the list offers.
        controlId = std::clamp(index, 0, kNumCC - 1);
        controlType = ControlMapInterface::kTypeController;
        state = kStateAssigned;
    }
    else if (choice == msbChoice)
    {
        // Replaces the MSB and keeps the LSB on show, which must be read from the old controlId
        // before it is overwritten. With LSB 5 on show, picking MSB 2 gives 128 + 256 + 5 = 389.
        controlId = ControlMap::kNRPNBase + index * kNumNRPNVal + getShownLsb();
        controlType = ControlMapInterface::kTypeNRPN;
        state = kStateAssigned;
    }
    else if (choice == lsbChoice)
    {
        // The reverse case: the MSB on show is kept. From id 389, picking LSB 9 gives 128 + 256 +
        // 9 = 393.
        controlId = ControlMap::kNRPNBase + getShownMsb() * kNumNRPNVal + index;
        controlType = ControlMapInterface::kTypeNRPN;
        state = kStateAssigned;
    }
    assign();
}

void AMidiLearnPanel::buttonPressed(AButton* button, int)
{
    if (button == nrpnBox)
    {
        // Status 0 is what showCtrlValue sets for a controller, so a press there turns to NRPN and
        // any other status turns back. The assign below then sets the box to match the new type.
        controlType =
            nrpnBox->getStatus() == 0 ? ControlMapInterface::kTypeNRPN : ControlMapInterface::kTypeController;
        state = kStateAssigned;
        // An unassigned parameter has a negative id; it becomes 0 before it is assigned.
        if (controlId < 0)
            controlId = 0;
        assign();
    }
    else if (button == clearButton)
    {
        try
        {
            if (instrument != nullptr)
                instrument->clearControl(parameter);
            // Not reached when clearControl throws. Type and id are left alone, so the choices
            // keep their values until idle next reads the instrument.
            state = kStateNotAssigned;
            showCtrlValue();
            // Stays at 1 until buttonReleased sets it back to 0.
            clearButton->setStatus(1);
        }
        catch (...)
        {
            // A failed clear leaves the assignment shown as it is.
        }
    }
}

void AMidiLearnPanel::buttonReleased(AButton* button)
{
    if (button == clearButton)
        clearButton->setStatus(0);
}

void AMidiLearnPanel::paint(CDrawContext* context, int atX, int atY)
{
    context->setFont(kNormalFontSmall, 10, 0);
    context->setFontColor(kWhiteCColor);
    // The fixed text takes 12 characters and the name at most 63, so with the terminator 76 of the
    // 80 bytes are used.
    char title[16 + kNameSize];
    std::snprintf(title, sizeof title, "Learning:   %s", parameterName);
    context->drawString(title, CRect(atX + 8, atY + 8, atX + 208, atY + 28), false, kLeftText);
    context->drawString("Min", CRect(atX + 208, atY + 8, atX + 238, atY + 28), false, kLeftText);
    context->drawString("Max", CRect(atX + 233, atY + 8, atX + 263, atY + 28), false, kLeftText);
    context->drawString("Use NRPN", CRect(atX + 26, atY + 44, atX + 190, atY + 70), false, kLeftText);
    // Comes after the labels, so whatever the base class draws lies over them.
    APanel::paint(context, atX, atY);
}
