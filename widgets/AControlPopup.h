// AControlPopup: the small window beside a slider or knob that shows its parameter's name and
// value (and a knob's second parameter).
#pragma once

#include "AWindow.h"

class AChoice;

class AControlPopup : public AWindow
{
  public:
    static constexpr int kWidth = 192;
    static constexpr int kHeight = 30;
    static constexpr int kHeightTwoIds = 43;
    static constexpr int kLineSize = 512;
    static constexpr int kFieldSize = 256;

    // secondId -1: one parameter. first and second: the relative choices of a modulation knob,
    // not owned, may be null.
    AControlPopup(InstrumentInterface* instrument, long id, long secondId, AChoice* first, AChoice* second);

    using APanel::paint;
    void paint(CDrawContext* context, int x, int y) override;

    // Any thread: the texts are read again at the next paint.
    void valueChanged() { repaint(); }

    // Reads the texts into the buffers (painting does it first); line 0 to 2.
    void composeTexts();
    const char* getLine(int line) const { return lines[line]; }
    int getLineCount() const { return secondId >= 0 ? 3 : 2; }

  private:
    InstrumentInterface* instrument;
    long id;
    long secondId;
    AChoice* firstChoice;
    AChoice* secondChoice;
    // The instrument's name and value texts share one buffer, so each is copied before the next call.
    char lines[3][kLineSize] = {};
    char secondName[kFieldSize] = {};
    char secondValue[kFieldSize] = {};
};
