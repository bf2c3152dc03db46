// QuorModulationPanel: the matrix widgets, the trap-door button and their enabling rule.
#include "QuorModulationPanel.h"

#include "AChoice.h"
#include "AKnob.h"
#include "PanelLayout.h"
#include "QuorGuiInterface.h"
#include "QuorInterface.h"
#include "QuorPanel.h"

// Runs a matrix of ten rows, each with a source, a destination and an amount bound to instrument
// parameters, plus a button that toggles parameter 2088. The constructor reads the trap and voice
// states first, because createComponents and refresh depend on them. After that, state arrives by
// three routes: buttonPressed, voiceChanged, and setParameter, which only stores flags that idle
// turns into widget changes. refresh is where the enabling rule is applied to the widgets.
QuorModulationPanel::QuorModulationPanel(QuorInterface* instrument, QuorGuiInterface* gui)
    : APanel(instrument, gui), quorInstrument(instrument), quorGui(gui)
{
    setBounds(0, 0, kWidth, kHeight);
    severalVoices = gui != nullptr && gui->numVoiceEditing() > 1;
    trapOpen = instrument != nullptr && instrument->getParameter(kTrapId) > 0.5f;
    createComponents();
    refresh();
}

QuorModulationPanel::~QuorModulationPanel()
{
    deleteComponents();
}

void QuorModulationPanel::createComponents()
{
    using namespace PanelLayout;
    // Sources and destinations of the left column row by row, then the right column.
    for (int r = 0; r < kRows; ++r)
    {
        // Integer division picks the column: rows 0 to 4 give 0 and rows 5 to 9 give 1, so row 7
        // sits in the right column.
        const MatrixColumn& c = kMatrixColumns[r / 5];
        sources[r] = new AChoice(QuorGuiInterface::getChoiceStyle(kMatrixSourceStyle), quorInstrument,
                                 matrixSourceId(r));
        sources[r]->setBounds(c.sourceX, matrixChoiceY(r), kMatrixChoiceW, kMatrixChoiceH);
        addComponent(sources[r]);
        destinations[r] = new AChoice(QuorGuiInterface::getChoiceStyle(kMatrixDestinationStyle), quorInstrument,
                                      matrixDestinationId(r));
        destinations[r]->setBounds(c.destinationX, matrixChoiceY(r), kMatrixChoiceW, kMatrixChoiceH);
        addComponent(destinations[r]);
    }
    for (int r = 0; r < kRows; ++r)
    {
        amounts[r] = new AKnob(QuorGuiInterface::getKnobStyle(kMatrixKnobStyle), quorInstrument, matrixAmountId(r),
                               -1, true);
        amounts[r]->setLocation(kMatrixColumns[r / 5].knobX, matrixKnobY(r));
        addComponent(amounts[r]);
    }
    trapButton = new AButton(QuorGuiInterface::getButtonStyle(kTrapButton.style), quorInstrument);
    trapButton->setBounds(kTrapButton.x, kTrapButton.y, kTrapButton.w, kTrapButton.h);
    trapButton->setStatus(isTrapOpen() ? 1 : 0);
    trapButton->setListener(this);
    addComponent(trapButton);
    if (quorGui != nullptr)
        quorGui->addParameterListener(kTrapId, this);
}

void QuorModulationPanel::deleteComponents()
{
    // The registration goes first, so no push reaches the widgets being deleted.
    if (quorGui != nullptr)
        quorGui->removeParameterListener(kTrapId, this);
    // Each widget leaves the panel before it is deleted, so the panel keeps no pointer to freed
    // memory.
    for (int r = 0; r < kRows; ++r)
    {
        removeComponent(sources[r]);
        delete sources[r];
        sources[r] = nullptr;
        removeComponent(destinations[r]);
        delete destinations[r];
        destinations[r] = nullptr;
    }
    // A reference to the pointer, so that the null assignment reaches the array and not a copy.
    for (AKnob*& knob : amounts)
    {
        removeComponent(knob);
        delete knob;
        knob = nullptr;
    }
    removeComponent(trapButton);
    delete trapButton;
    trapButton = nullptr;
}

void QuorModulationPanel::refresh()
{
    // With the trap open and two voices edited this is false, so all ten rows are disabled
    // although the door is open.
    const bool enabled = isTrapOpen() && !hasSeveralVoices();
    for (int r = 0; r < kRows; ++r)
    {
        sources[r]->setEnabled(enabled);
        sources[r]->refresh();
        destinations[r]->setEnabled(enabled);
        destinations[r]->refresh();
        amounts[r]->setEnabled(enabled);
        amounts[r]->refresh();
    }
    repaint();
}

void QuorModulationPanel::voiceChanged(bool multiple)
{
    severalVoices = multiple;
    refresh();
}

void QuorModulationPanel::buttonPressed(AButton*, int)
{
    // A press while the door moves only ends the movement.
    if (auto* root = dynamic_cast<QuorPanel*>(getContainerPanel()))
    {
        // The step is the direction and 6 or 0 the end it leads to. At step 1 and position 3 the
        // press calls skipAnim and leaves the parameter alone; at step 1 and position 6 it goes on
        // to toggle.
        const int step = root->getTrapStep();
        if (step != 0 && root->getTrapPos() != (step > 0 ? 6 : 0))
        {
            root->skipAnim();
            return;
        }
    }
    // The same threshold as the shown state, so one press always changes what is shown.
    if (quorInstrument->getParameter(kTrapId) > 0.5f)
    {
        // Button and flag are set here along with the parameter, so refresh below already sees the
        // new state without waiting for idle.
        quorInstrument->setParameter(kTrapId, 0.0f);
        trapButton->setStatus(0);
        trapOpen = false;
    }
    else
    {
        quorInstrument->setParameter(kTrapId, 1.0f);
        trapButton->setStatus(1);
        trapOpen = true;
    }
    refresh();
}

void QuorModulationPanel::setParameter(int id, float value)
{
    if (id != kTrapId)
        return;
    // The state is stored before the pending flag is released; idle acquires that flag, so it sees
    // this value or a newer one.
    trapOpen = value > 0.5f;
    trapPending.store(true, std::memory_order_release);
    repaint();
}

void QuorModulationPanel::idle()
{
    // The exchange clears the flag while reading it. Several pushes between two idles cost one
    // refresh, and a push that lands after the exchange is picked up by the next idle.
    if (trapPending.exchange(false, std::memory_order_acquire))
    {
        trapButton->setStatus(isTrapOpen() ? 1 : 0);
        refresh();
    }
    APanel::idle();
}
