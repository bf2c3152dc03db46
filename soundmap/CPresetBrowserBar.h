// The browser bar (history buttons, preset name, four snapshot memories, the three views, the
// hidden tools button), which turns clicks into command strings, and the instrument filter with
// one toggle per category and its 12-bit mask.
#pragma once

#include "CPresetMapComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Owns its buttons and knows nothing of presets: requests go out as action messages, and the owner
// reports the resulting state back through the setters.
class CPresetBrowserBar : public juce::Component,
                          public juce::ActionBroadcaster,
                          public juce::Button::Listener
{
  public:
    // These strings are the contract with the action listeners, who receive nothing but the text.
    static const juce::String kCmdPrev;
    static const juce::String kCmdNext;
    static const juce::String kCmdZoomIn;
    static const juce::String kCmdZoomOut;
    static const juce::String kCmdZoomActual;
    static const juce::String kCmdZoomFill;
    static const juce::String kCmdShowMap;
    static const juce::String kCmdShowList;
    static const juce::String kCmdShowMorpher;
    static const juce::String kCmdSnapWest;
    static const juce::String kCmdSnapNorth;
    static const juce::String kCmdSnapSouth;
    static const juce::String kCmdSnapEast;
    static const juce::String kCmdSnapWestAlt;
    static const juce::String kCmdSnapNorthAlt;
    static const juce::String kCmdSnapSouthAlt;
    static const juce::String kCmdSnapEastAlt;
    static const juce::String kCmdTools;

    // The painted background and the child positions rely on this size, so changing it means
    // revising resized as well.
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 30;
    static constexpr int kNbSnaps = 4; // West, North, South, East

    CPresetBrowserBar();
    ~CPresetBrowserBar() override;

    void setPresetName(const juce::String& name);
    // Returns the text on display, which is "<preset>" until a name has been set.
    juce::String getPresetName() const;
    // "FW", "FN", "FS", "FE": shows or hides that memory's lit button.
    void toggleAction(const juce::String& command, bool on);
    // Commands without a button of their own are ignored; a snapshot's load command affects its
    // unlit button, not the lit one.
    void enableAction(const juce::String& command, bool enabled);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    // The command a click on button sends with these modifiers; empty for another button.
    juce::String commandFor(juce::Button* button, const juce::ModifierKeys& mods) const;

    // The bar keeps ownership of what these getters return, so the pointers must not be deleted or
    // outlive it. The index is not checked and must be 0 to kNbSnaps - 1.
    juce::ImageButton* getSnapButton(int i) const { return mSnap[i].get(); }
    juce::ImageButton* getLitButton(int i) const { return mLit[i].get(); }
    juce::ImageButton* getPrevButton() const { return mPrev.get(); }
    juce::ImageButton* getNextButton() const { return mNext.get(); }
    juce::ImageButton* getMapButton() const { return mMap.get(); }
    juce::ImageButton* getListButton() const { return mList.get(); }
    juce::ImageButton* getMorpherButton() const { return mMorpher.get(); }
    juce::ImageButton* getToolsButton() const { return mTools.get(); }
    juce::TextEditor* getNameField() const { return mName.get(); }

  private:
    juce::ImageButton* buttonOf(const juce::String& command) const;

    // Two buttons per slot at the same place, in the order W, N, S, E.
    std::unique_ptr<juce::ImageButton> mSnap[kNbSnaps], mLit[kNbSnaps];
    std::unique_ptr<juce::ImageButton> mPrev, mNext;
    std::unique_ptr<juce::TextEditor> mName;
    std::unique_ptr<juce::ImageButton> mMap, mList, mTools, mMorpher;
    juce::Image mBackground;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CPresetBrowserBar)
};

// Keeps the selection as a bit mask and sends a change message after each click it recognises;
// listeners then fetch the mask themselves.
class CInstSelectorComponent : public juce::Component,
                               public juce::ChangeBroadcaster,
                               public juce::Button::Listener
{
  public:
    static constexpr int kNbInstruments = CPresetCache::kNbInstruments;
    // One bit per instrument: with 12 of them, (1 << 12) - 1 = 0xfff.
    static constexpr int kAllMask = (1 << kNbInstruments) - 1;

    CInstSelectorComponent();
    ~CInstSelectorComponent() override;

    int getMask() const { return mMask; }
    // Changes the toggles only: mMask keeps its value and listeners hear nothing.
    void updateInstButtons(int mask);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    // The index is not checked and must be 0 to kNbInstruments - 1; ownership stays here.
    juce::ToggleButton* getToggle(int i) const { return mToggles[i].get(); }
    PresetMapButton* getLegend(int i) const { return mLegends[i].get(); }
    juce::ImageButton* getAllButton() const { return mAll.get(); }
    juce::ImageButton* getNoneButton() const { return mNone.get(); }

  private:
    // Bit i stands for mToggles[i]. The clicks handled in buttonClicked keep the two in step.
    int mMask = kAllMask;
    std::unique_ptr<juce::ImageButton> mAll, mNone;
    std::unique_ptr<juce::ToggleButton> mToggles[kNbInstruments];
    std::unique_ptr<PresetMapButton> mLegends[kNbInstruments];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CInstSelectorComponent)
};
