// QuorVoicePanel: the synthesis controls of the voices being edited, one row per synthesis line.
#pragma once

#include "APanel.h"

#include <vector>

class ASlider;
class ASwitch;
class QuorGuiInterface;
class QuorInterface;

class QuorVoicePanel : public APanel
{
  public:
    static constexpr int kWidth = 718;
    static constexpr int kHeight = 184;
    static constexpr int kSliders = 52;
    static constexpr int kSwitches = 16;

    QuorVoicePanel(QuorInterface* instrument, QuorGuiInterface* gui);
    ~QuorVoicePanel() override;

    // The set of edited voices changed; every widget reads the first edited voice again.
    void voiceChanged(bool multiple);

    const std::vector<ASlider*>& getSliders() const { return sliders; }
    const std::vector<ASwitch*>& getSwitches() const { return switches; }

  protected:
    void createComponents();
    void deleteComponents();

    QuorInterface* quorInstrument;
    QuorGuiInterface* quorGui;
    std::vector<ASlider*> sliders;   // owned
    std::vector<ASwitch*> switches;  // owned
};
