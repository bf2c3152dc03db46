// The key-range field: two notes, each bound to a parameter, edited by dragging, the wheel or a
// small drawn keyboard in a pop-up window that a double click opens.
#pragma once

#include "AKeyboardWindow.h"
#include "AParameterReceptor.h"
#include "vstcontrols.h"

#include <atomic>
#include <cstdint>
#include <memory>

class InstrumentInterface;

// A note as octave (0 from note 24), white-key step 0..6 (C..B) and sharp (the black key above).
struct NoteTriple
{
    int octave;
    int step;
    int sharp;
};

namespace notes
{
constexpr int kLowest = 24;
constexpr int kHighest = 120;
constexpr int kTextSize = 8; // "C8", "C3#": the longest name in range is 4 characters

int note2midi(int octave, int step, int sharp);
NoteTriple midi2note(int note);
// The name of the note clamped into kLowest..kHighest, cut to size (at least 1) characters.
void note2string(int note, char* text, int size);
} // namespace notes

// The two notes are atomic: the GUI bridge may push them from any thread; their names are built
// on the GUI thread when painted. The keyboard window is the field's own: one, reused by every
// double click, deleted with the field.
class ARangeChoice : public AComponent,
                     public CControlListener,
                     public AParameterReceptor,
                     public AKeyboardWindowListener
{
  public:
    static constexpr int64_t kDoubleClick = 500; // a second press sooner than this opens the window
    static constexpr int kPixelsPerNote = 4;

    ARangeChoice(InstrumentInterface* instrument, int minId, int maxId);
    ~ARangeChoice() override;

    void valueChanged(CControl*) override {}
    void setParameter(int id, float value) override;
    void setHighlight(float) override {}
    void minRangeClicked(int octave, int step, int sharp) override;
    void maxRangeClicked(int octave, int step, int sharp) override;

    using AComponent::paint;
    void paint(CDrawContext* context, int x, int y) override;
    bool mouseDragged(int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;
    bool mouseReleased(int x, int y) override;
    bool onWheel(int x, int y, float distance) override;

    void setValue(int id, int note);
    int getValue(int id) const;
    // The names shown (GUI thread), rebuilt from the stored notes.
    const char* getMinText();
    const char* getMaxText();
    AKeyboardWindow* getKeyboardWindow() const { return window.get(); }

    static int note2midi(int octave, int step, int sharp) { return notes::note2midi(octave, step, sharp); }
    static NoteTriple midi2note(int note) { return notes::midi2note(note); }

  private:
    int targetId(int px) const { return px > width / 2 ? maxId : minId; }
    void openKeyboardWindow();

    char minText[notes::kTextSize] = {};
    char maxText[notes::kTextSize] = {};
    int64_t lastPress = 0;
    bool pressed = false;
    int pressX = 0;
    int pressY = 0;
    int pressValue = 0;
    int dragTarget = 0;
    InstrumentInterface* instrument;
    int minId;
    int maxId;
    std::atomic<int> minNote{notes::kLowest};
    std::atomic<int> maxNote{notes::kHighest};
    std::unique_ptr<AKeyboardWindow> window;
};
