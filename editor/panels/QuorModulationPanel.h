// QuorModulationPanel: the voice's modulation matrix behind the trap door.
#pragma once

#include "AButton.h"
#include "APanel.h"
#include "AParameterReceptor.h"

#include <atomic>

class AChoice;
class AKnob;
class QuorGuiInterface;
class QuorInterface;

// Every matrix widget is enabled exactly while the trap is open and one voice is edited.
class QuorModulationPanel : public APanel, public AButtonListener, public AParameterReceptor
{
  public:
    static constexpr int kWidth = 290;
    static constexpr int kHeight = 184;
    static constexpr int kRows = 10;
    static constexpr int kTrapId = 2088;

    QuorModulationPanel(QuorInterface* instrument, QuorGuiInterface* gui);
    ~QuorModulationPanel() override;

    // The set of edited voices changed; multiple: more than one is edited.
    void voiceChanged(bool multiple);
    void refresh();

    void buttonPressed(AButton* button, int buttons) override;
    void buttonReleased(AButton*) override {}
    // Receptor of 2088, any thread: stores the state; the next idle shows it.
    void setParameter(int id, float value) override;
    void idle() override;
    void setHighlight(float) override {}

    bool isTrapOpen() const { return trapOpen.load(std::memory_order_relaxed); }
    bool hasSeveralVoices() const { return severalVoices.load(std::memory_order_relaxed); }
    AChoice* getSource(int row) const { return sources[row]; }
    AChoice* getDestination(int row) const { return destinations[row]; }
    AKnob* getAmount(int row) const { return amounts[row]; }
    AButton* getTrapButton() const { return trapButton; }

  protected:
    void createComponents();
    void deleteComponents();

    QuorInterface* quorInstrument;
    QuorGuiInterface* quorGui;
    AChoice* sources[kRows] = {};
    AChoice* destinations[kRows] = {};
    AKnob* amounts[kRows] = {};
    AButton* trapButton = nullptr;
    std::atomic<bool> trapOpen{false};
    std::atomic<bool> severalVoices{false};
    std::atomic<bool> trapPending{false};
};
