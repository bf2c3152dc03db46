// CMorpherComponent: the 512 x 512 compass pad of the morphing view, four snapshots at north,
// east, south and west; CSnapshotButton: a slot's button, the shape of its preset's instrument.
#pragma once

#include "CMorpherUtil.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <ios>
#include <memory>

// v written into a text stream; width, precision, format flags and fill applied only when not 0.
juce::String stringify(const double& v, int width = 0, int precision = 0,
                       std::ios_base::fmtflags format = std::ios_base::fmtflags(), char fill = 0);

class CSnapshotButton : public juce::Button
{
  public:
    explicit CSnapshotButton(const juce::String& name);

    void setInstrument(int instrument);
    int getInstrument() const { return mInstrument; }

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

  private:
    int mInstrument = 0;
};

class CMorpherComponent : public juce::Component,
                          public CMorpherUtil,
                          public juce::ActionBroadcaster,
                          public juce::Button::Listener
{
  public:
    static constexpr int kSize = 512;
    // Slot names of the dump and the snapshot commands, in slot order (north, east, south, west).
    static const char* const kSlotNames[kNbSlots];
    static const char* const kSlotCommands[kNbSlots];

    explicit CMorpherComponent(ISoundMapSupport* s);
    ~CMorpherComponent() override;

    // Puts entry into slot with a copy of the instrument's current record.
    void updatePreset(const CPresetCacheEntry* entry, int slot);

    void buttonClicked(juce::Button* button) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void resized() override;
    void paint(juce::Graphics& g) override;

    void debugShowInfos();
    // The text of the dump, then copied to the system clipboard.
    juce::String snapshotsDump() const;
    void debugDumpSnapshots();

    juce::Label* getLabel(int slot) const { return mLabels[slot].get(); }
    CSnapshotButton* getButton(int slot) const { return mButtons[slot].get(); }

    // The compass picture, from the image cache.
    static juce::Image compassImage();

  private:
    ISoundMapSupport* mSupport;
    std::unique_ptr<juce::Label> mLabels[kNbSlots];
    std::unique_ptr<CSnapshotButton> mButtons[kNbSlots];
    juce::Image mCompass;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CMorpherComponent)
};
