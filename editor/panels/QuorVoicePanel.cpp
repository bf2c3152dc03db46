// QuorVoicePanel: the two rows of sliders and switches, placed from the panel layout table.
#include "QuorVoicePanel.h"

#include "ASlider.h"
#include "ASwitch.h"
#include "PanelLayout.h"
#include "QuorGuiInterface.h"
#include "QuorInterface.h"

QuorVoicePanel::QuorVoicePanel(QuorInterface* instrument, QuorGuiInterface* gui)
    : APanel(instrument, gui), quorInstrument(instrument), quorGui(gui)
{
    setBounds(0, 0, kWidth, kHeight);
    createComponents();
}

QuorVoicePanel::~QuorVoicePanel()
{
    deleteComponents();
}

void QuorVoicePanel::createComponents()
{
    using namespace PanelLayout;
    // The reserved counts only spare reallocation; the loops below decide what is made. For the
    // sliders, 26 columns on two lines give 52.
    sliders.reserve(kSliders);
    switches.reserve(kSwitches);
    // Line 1's row, then line 2's, each column left to right.
    for (int line = 0; line < 2; ++line)
        for (const VoiceSlider& s : kVoiceSliders)
        {
            auto* slider = new ASlider(QuorGuiInterface::getSliderStyle(s.style), quorInstrument,
                                       line == 0 ? s.id : lineTwoId(s.id), true);
            slider->setLocation(line == 0 ? s.x1 : s.x2, line == 0 ? kVoiceLineOneY : kVoiceLineTwoY);
            addComponent(slider);
            sliders.push_back(slider);
        }
    for (int line = 0; line < 2; ++line)
        for (const VoiceSwitch& s : kVoiceSwitches)
        {
            if (line == 1 && !s.lineTwo)
                continue;
            auto* control = new ASwitch(QuorGuiInterface::getSwitchStyle(s.style), quorInstrument,
                                        line == 0 ? s.id : lineTwoId(s.id), s.assignable);
            control->setLocation(line == 0 ? s.x1 : s.x2, line == 0 ? s.y1 : s.y2);
            addComponent(control);
            switches.push_back(control);
        }
}

void QuorVoicePanel::deleteComponents()
{
    for (ASlider*& slider : sliders)
    {
        // The widget leaves the panel before it is deleted, so the panel's component list does not
        // hold a freed pointer in between.
        removeComponent(slider);
        delete slider;
        slider = nullptr;
    }
    for (ASwitch*& control : switches)
    {
        removeComponent(control);
        delete control;
        control = nullptr;
    }
    sliders.clear();
    switches.clear();
}

void QuorVoicePanel::voiceChanged(bool)
{
    // The flag is not read: with one voice or several, the widgets refresh in the same way. The
    // caller must change the edited set first, because the refresh happens at once and not at the
    // next idle.
    for (ASlider* slider : sliders)
        slider->refresh();
    for (ASwitch* control : switches)
        control->refresh();
}
