// QuorAboutWindow: the pop-up over the full page with the version text and the global settings
// kept in the preferences.
#pragma once

#include "AButton.h"
#include "ADisplay.h"
#include "AParameterReceptor.h"
#include "AWindow.h"

class ALamp;
class AKnob;
class ASwitch;
class CBitmap;
class QuorGuiInterface;

class QuorAboutWindow : public AWindow, public AParameterReceptor, public AButtonListener
{
  public:
    static constexpr int kBackgroundId = 2000;
    static constexpr int kPopupId = 2108;
    static constexpr int kHoverId = 2107;
    static constexpr int kFirstTuneId = 2097;
    static constexpr int kVoices = 8;
    static constexpr int kResetId = 0;
    static constexpr int kCloseId = 1;

    // The window takes the size of its background picture.
    QuorAboutWindow(InstrumentInterface* instrument, QuorGuiInterface* gui);
    ~QuorAboutWindow() override;

    // The text after the version on line 1: " 10 Voices" in the ten-output build, empty in the
    // stereo one. Each plug-in binary sets its own (the editor's code is shared by both); the text
    // must outlive the module (a literal).
    static void setBuildSuffix(const char* suffix);
    static const char* getBuildSuffix();

    void paintBack(CDrawContext* context, CRect& area, const CPoint& offset, unsigned char alpha) override;
    using APanel::paint;
    void paint(CDrawContext* context, int x, int y, CRect& clip) override;
    void idle() override;
    void focusLost() override { APanel::focusLost(); }

    // Receptor of 2108 (any thread): the hover choice only makes sense with value pop-ups on.
    void setParameter(int id, float value) override;
    void setHighlight(float) override {}
    void buttonPressed(AButton* button, int buttons) override;
    void buttonReleased(AButton*) override {}

    const char* getLine(int i) const { return lines[i] != nullptr ? lines[i]->getText() : ""; }
    ASwitch* getPopupSwitch() const { return popupSwitch; }
    ASwitch* getHoverSwitch() const { return hoverSwitch; }
    AKnob* getKnob(int i) const { return knobs[i]; }
    ALamp* getLamp(int v) const { return lamps[v]; }
    AButton* getResetButton() const { return resetButton; }
    AButton* getCloseButton() const { return closeButton; }

  protected:
    QuorGuiInterface* quorGui;
    CBitmap* background = nullptr; // the picture cache's
    ADisplayStyle textStyle;
    ADisplay* lines[3] = {};
    ASwitch* popupSwitch = nullptr;
    ASwitch* hoverSwitch = nullptr;
    AKnob* knobs[kVoices + 1] = {};
    ALamp* lamps[kVoices] = {};
    AButton* resetButton = nullptr;
    AButton* closeButton = nullptr;
};
