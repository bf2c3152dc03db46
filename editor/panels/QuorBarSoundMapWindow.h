// QuorBarSoundMapWindow: the toolbar's sound-map button driving the real sound-map window.
#pragma once

#include "QuorBar.h"
#include "SMToolbarSupport.h"

class ISoundMapSupport;

// GUI thread. The window tells of its hiding from inside its own callbacks; the bar is only marked
// then and takes the window away at its next idle.
class QuorBarSoundMapWindow : public QuorBarSoundMap, public SMToolbarSupport
{
  public:
    QuorBarSoundMapWindow(QuorBar& bar, ISoundMapSupport* support) : bar(bar), support(support) {}

    void setButton(CControl* button) override { setSoundMapButton(button); }
    void toggle() override { showPresetBrowser(support); }
    void presetChanged(int presetId) override { presetChangedSoundMap(presetId); }
    void idle() override { idleSoundMap(); }
    void deleteComponents() override { deleteSoundMapComponents(); }
    void processWindowVisibilityChanged(juce::DocumentWindow* window) override;

  private:
    QuorBar& bar;
    ISoundMapSupport* support;
};
