// QuorPanelMulti: the top strip: the eight voice slots and the four keyboard zones.
#pragma once

#include "AAnim.h"
#include "AButton.h"
#include "AChoice.h"
#include "APanel.h"
#include "AParameterReceptor.h"

#include <atomic>

class AKnob;
class ALamp;
class ARangeChoice;
class ASwitch;
class QuorGuiInterface;
class QuorInterface;

// Everything runs on the GUI thread except the receptor, which only stores and marks; the idle
// carries out what it marked.
class QuorPanelMulti : public APanel,
                       public AChoiceListener,
                       public AButtonListener,
                       public AParameterReceptor,
                       public AAnimListener
{
  public:
    static constexpr int kWidth = 1008;
    static constexpr int kHeight = 128;
    static constexpr int kSlots = 8;
    static constexpr int kZones = 4;
    static constexpr int kEntries = 10;
    static constexpr int kMultiButtonId = 8;
    // Patch codes of the menu entries beside the patch numbers 0..7.
    static constexpr int kCodeNew = -1;
    static constexpr int kCodePaste = -2;
    static constexpr int kCodeCopy = -3;
    static constexpr int kCodeNoPaste = -10;
    static constexpr int kMultiId = 2089;
    static constexpr int kFirstPatchId = 2000;

    QuorPanelMulti(QuorInterface* instrument, QuorGuiInterface* gui);
    ~QuorPanelMulti() override;

    // Rebuilds the patch menus' entries from the patches in use; true when any entry changed.
    bool listAvailablePatchs();
    void updateEditButton(int slot);

    void choiceChanged(AChoice* choice, int index) override;
    void buttonPressed(AButton* button, int buttons) override;
    void buttonReleased(AButton*) override {}
    void setParameter(int id, float value) override;
    void setHighlight(float) override {}
    void movieClicked() override;

    void paint(CDrawContext* context, int x, int y) override;
    void paint(CDrawContext* context, int x, int y, CRect& clip) override;
    void update(CDrawContext* context, int x, int y, CRect& painted) override;
    bool needsUpdate() override;
    void idle() override;
    void setEnabled(bool state) override;

    bool isMultiOn() const { return multiOn; }
    // The patch that slot s plays (the code of the entry its patch choice shows).
    int patchOf(int slot) const;
    int getCode(int entry) const { return codes[entry]; }
    AChoiceStyle* getPatchStyle() const { return patchStyle; }
    AChoice* getPatchChoice(int slot) const { return patchChoices[slot]; }
    AChoice* getZoneChoice(int slot) const { return zoneChoices[slot]; }
    AButton* getEditButton(int slot) const { return editButtons[slot]; }
    AButton* getMultiButton() const { return multiButton; }
    AAnim* getFan(int i) const { return fans[i]; }
    AKnob* getKnob(int slot, int k) const { return knobs[slot][k]; }
    ASwitch* getSwitch(int slot, int k) const { return switches[slot][k]; }
    ALamp* getLamp(int slot) const { return lamps[slot]; }
    AChoice* getChannelChoice(int zone) const { return channels[zone]; }
    ARangeChoice* getRangeChoice(int zone) const { return ranges[zone]; }
    AChoice* getModeChoice(int zone) const { return modes[zone]; }
    ASwitch* getArpSwitch(int zone) const { return arps[zone]; }

  protected:
    void createComponents();
    void deleteComponents();
    // Every patch choice takes the rebuilt entries and shows its slot's patch.
    void resynchronise();
    void showPatch(int slot);
    void applyMulti(bool multi);
    void paintBackground(CDrawContext* context, CRect& area, const CPoint& offset);

    QuorInterface* quorInstrument;
    QuorGuiInterface* quorGui;
    AChoice* zoneChoices[kSlots] = {};
    AChoice* patchChoices[kSlots] = {};
    ALamp* lamps[kSlots] = {};
    AButton* editButtons[kSlots] = {};
    AKnob* knobs[kSlots][4] = {};
    ASwitch* switches[kSlots][3] = {};
    AChoice* channels[kZones] = {};
    ARangeChoice* ranges[kZones] = {};
    AChoice* modes[kZones] = {};
    ASwitch* arps[kZones] = {};
    AButton* multiButton = nullptr;
    AAnim* fans[2] = {};
    AChoiceStyle* patchStyle = nullptr; // owned
    int codes[kEntries];
    bool multiOn = true;

    // Marks of the receptor: slots whose patch changed (bits), and the mode pushed last.
    std::atomic<int> pendingSlots{0};
    std::atomic<int> pendingMulti{-1}; // -1 none, 0 single, 1 multi
};
