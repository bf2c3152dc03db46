// QuorBand: the 21-pixel band across the top of the editor window, drawn from the page background,
// holding the MIDI learn button and configuration menu.
#pragma once

#include "LearnMenuSupport.h"
#include "vstcontrols.h"
#include "cview.h"

#include <atomic>

class CBitmap;
class CFrame;
class QuorGuiInterface;
class QuorInterface;

// GUI thread, except presetModified and programChanged, which only mark.
class QuorBand : public CViewContainer, public CControlListener, public LearnMenuSupportListener
{
  public:
    static constexpr int kHeight = 21;
    static constexpr int kBackgroundId = 1003;

    QuorBand(const CRect& size, CFrame* frame, CBitmap* background, QuorInterface* instrument,
             QuorGuiInterface* gui);
    ~QuorBand() override;

    virtual void idle();
    void presetModified() { modified.store(true, std::memory_order_relaxed); }
    void programChanged() { programPending.store(true, std::memory_order_relaxed); }

    void valueChanged(CControl* control) override;
    void closeLearnWindow() override;

    LearnMenuSupport& getLearnMenu() { return learn; }
    // Program changes and modification marks the last idle took.
    int getProgramChangesSeen() const { return programChangesSeen; }
    bool hasSeenModification() const { return modificationSeen; }

  private:
    QuorInterface* instrument;
    QuorGuiInterface* gui;
    LearnMenuSupport learn;
    std::atomic<bool> modified{false};
    std::atomic<bool> programPending{false};
    int programChangesSeen = 0;
    bool modificationSeen = false;
};
