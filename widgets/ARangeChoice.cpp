// Note names, the range field, its keyboard window and the mini keyboard.
#include "ARangeChoice.h"

#include "APanel.h"
#include "GuiInterface.h"
#include "InstrumentInterface.h"
#include "WidgetHelpers.h"
#include "cdrawcontext.h"

#include <cstdio>

namespace
{
constexpr int kSemitone[7] = {0, 2, 4, 5, 7, 9, 11};
const char* const kName[7] = {"C", "D", "E", "F", "G", "A", "B"};

int clampNote(int note)
{
    return note < notes::kLowest ? notes::kLowest : note > notes::kHighest ? notes::kHighest : note;
}

// A pushed value as a note in range: a chunk may hold any float, NaN included.
int noteOf(float v)
{
    // Written as a negated test because every comparison with NaN is false, so NaN lands here too.
    // The cast below then sees only 24 to 120 and drops the fraction: 60.9 becomes 60.
    if (!(v >= static_cast<float>(notes::kLowest)))
        return notes::kLowest;
    if (v > static_cast<float>(notes::kHighest))
        return notes::kHighest;
    return static_cast<int>(v);
}
} // namespace

namespace notes
{
// Only the step is clamped; the result may leave the range. Octave 8, step 6 with a sharp gives 24
// + 96 + 11 + 1 = 132, which setValue brings back to 120.
int note2midi(int octave, int step, int sharp)
{
    const int s = step < 0 ? 0 : step > 6 ? 6 : step;
    return kLowest + 12 * octave + kSemitone[s] + sharp;
}

// Works for notes from 24 up. As 24 is a multiple of 12, note % 12 is the semitone within the
// octave.
NoteTriple midi2note(int note)
{
    const int s = note % 12;
    NoteTriple t{(note - kLowest) / 12, 0, 0};
    if (s != 0)
    {
        // Finds the first white key at or above the semitone. The search stops at step 6, so it
        // cannot run off the table.
        int i = 1;
        while (i < 6 && kSemitone[i] < s)
            ++i;
        t.step = i;
    }
    // The white key found lies above the note, so the note is the sharp of the step before. Note
    // 61 has semitone 1: the search stops at step 1 (semitone 2), and the result is octave 3, step
    // 0, sharp, named "C3#".
    if (kSemitone[t.step] != s)
    {
        t.sharp = 1;
        t.step -= 1;
    }
    return t;
}

void note2string(int note, char* text, int size)
{
    // With no room even for the terminator the text is left untouched.
    if (text == nullptr || size < 1)
        return;
    const NoteTriple t = midi2note(clampNote(note));
    std::snprintf(text, static_cast<std::size_t>(size), "%s%d%s", kName[t.step], t.octave,
                  t.sharp == 1 ? "#" : "");
}
} // namespace notes

// --- Range choice --------------------------------------------------------------------------------

ARangeChoice::ARangeChoice(InstrumentInterface* instrument, int minId, int maxId)
    : instrument(instrument), minId(minId), maxId(maxId)
{
    // Without an instrument the field listens to nothing and keeps the full range, 24 to 120.
    if (instrument == nullptr)
        return;
    if (GuiInterface* gui = instrument->getGuiInterface())
    {
        gui->addParameterListener(minId, this);
        gui->addParameterListener(maxId, this);
    }
    minNote.store(noteOf(instrument->getParameter(minId)), std::memory_order_relaxed);
    maxNote.store(noteOf(instrument->getParameter(maxId)), std::memory_order_relaxed);
    getMinText();
    getMaxText();
}

// A window still on show is taken off its panel before the member is destroyed, or the panel would
// be left pointing at a deleted window. The listeners go too, so no push can reach a dead field.
ARangeChoice::~ARangeChoice()
{
    // Through the window's own panel: the field may already be out of its container.
    if (window != nullptr)
        if (APanel* shownOn = window->getContainerPanel())
            if (shownOn->getWindow() == window.get())
                shownOn->hideWindow(window.get());
    if (instrument != nullptr)
        if (GuiInterface* gui = instrument->getGuiInterface())
        {
            gui->removeParameterListener(minId, this);
            gui->removeParameterListener(maxId, this);
        }
}

const char* ARangeChoice::getMinText()
{
    notes::note2string(minNote.load(std::memory_order_relaxed), minText, sizeof minText);
    return minText;
}

const char* ARangeChoice::getMaxText()
{
    notes::note2string(maxNote.load(std::memory_order_relaxed), maxText, sizeof maxText);
    return maxText;
}

// Takes a value pushed from outside: it stores and repaints but never writes to the instrument, so
// a push does not echo back. Other ids are ignored.
void ARangeChoice::setParameter(int id, float v)
{
    if (id == minId)
        minNote.store(noteOf(v), std::memory_order_relaxed);
    else if (id == maxId)
        maxNote.store(noteOf(v), std::memory_order_relaxed);
    else
        return;
    repaint();
}

// Any id other than minId reads the upper note.
int ARangeChoice::getValue(int id) const
{
    return id == minId ? minNote.load(std::memory_order_relaxed) : maxNote.load(std::memory_order_relaxed);
}

// The one path for edits from the drag, the wheel and the keyboard window. It keeps lower <= upper
// by stopping the moving end at the other one: with an upper note of 60, asking for a lower note
// of 70 gives 60.
void ARangeChoice::setValue(int id, int note)
{
    if (id != minId && id != maxId)
        return;
    note = clampNote(note);
    if (id == minId)
    {
        const int top = maxNote.load(std::memory_order_relaxed);
        if (note > top)
            note = top;
    }
    else
    {
        const int low = minNote.load(std::memory_order_relaxed);
        if (note < low)
            note = low;
    }
    // Compared after clamping, so dragging on against a limit sends nothing more to the
    // instrument.
    if (note == getValue(id))
        return;
    // The field's own copy changes first, so a getValue straight after sees the new note whether
    // or not the instrument pushes it back.
    setParameter(id, static_cast<float>(note));
    if (instrument != nullptr)
        instrument->setParameter(id, static_cast<float>(note));
}

void ARangeChoice::minRangeClicked(int octave, int step, int sharp)
{
    setValue(minId, note2midi(octave, step, sharp));
    APanel* panel = getContainerPanel();
    if (window != nullptr && panel != nullptr && panel->getWindow() == window.get())
    {
        // Read back rather than taken from the click, because setValue may have stopped the note
        // at the other end; the window then shows the note really kept.
        const NoteTriple t = midi2note(getValue(minId));
        window->setMinRange(t.octave, t.step, t.sharp);
    }
}

void ARangeChoice::maxRangeClicked(int octave, int step, int sharp)
{
    setValue(maxId, note2midi(octave, step, sharp));
    APanel* panel = getContainerPanel();
    if (window != nullptr && panel != nullptr && panel->getWindow() == window.get())
    {
        const NoteTriple t = midi2note(getValue(maxId));
        window->setMaxRange(t.octave, t.step, t.sharp);
    }
}

void ARangeChoice::paint(CDrawContext* context, int atX, int atY)
{
    CRect area(atX, atY, atX + width, atY + height);
    if (APanel* panel = getContainerPanel())
        panel->paintBack(context, area, CPoint(x, y), 255);
    context->setFontColor(isEnabled() ? CColor{0, 230, 0, 255} : CColor{0, 128, 0, 255});
    context->setFrameColor(kBlackCColor);
    context->setFont(kNormalFont, 10, 0);
    const int bottom = atY + height - 1;
    context->drawString(getMinText(), CRect(atX, atY, atX + width / 2, bottom), 0, kCenterText);
    context->drawString(getMaxText(), CRect(atX + width / 2, atY, atX + width - 1, bottom), 0, kCenterText);
}

// The half of the field under the press picks the end that the whole drag edits, even if the
// pointer later crosses the middle.
bool ARangeChoice::mousePressed(int px, int py, int)
{
    dragTarget = px > width / 2 ? 1 : 0;
    const int64_t now = getTimeMillis();
    // A gap of 500 ms or more is a new single press; 499 ms opens the window. The opening press
    // does not start a drag and does not renew lastPress.
    if (now - lastPress > kDoubleClick - 1)
    {
        lastPress = now;
        pressed = true;
        pressX = px;
        pressY = py;
        pressValue = getValue(dragTarget == 1 ? maxId : minId);
        return true;
    }
    openKeyboardWindow();
    return true;
}

// Creates the window on first use and loads both current notes each time, since they may have
// changed while it was hidden.
void ARangeChoice::openKeyboardWindow()
{
    APanel* panel = getContainerPanel();
    if (panel == nullptr)
        return;
    if (window == nullptr)
        window = std::make_unique<AKeyboardWindow>(this);
    const NoteTriple low = midi2note(getValue(minId));
    const NoteTriple high = midi2note(getValue(maxId));
    window->setMinRange(low.octave, low.step, low.sharp);
    window->setMaxRange(high.octave, high.step, high.sharp);
    // Opens to the right of the field and below it, or to the left and above when the field lies
    // beyond 500 across or 160 down. The test uses the absolute position, the placement the
    // position within the container.
    const int wx = getAbsolutePosX(true) > 500 ? x - window->getWidth() : x + width;
    const int wy = getAbsolutePosY(true) > 160 ? y - window->getHeight() : y + height;
    if (panel->getWindow() == window.get())
        panel->hideWindow(window.get()); // shown again at its new place
    window->setLocation(wx, wy);
    panel->showWindow(window.get()); // a refused window simply waits for the next double click
}

bool ARangeChoice::mouseDragged(int, int py)
{
    if (!pressed)
        return true;
    // Counted from the press, not from the last event, so rounding does not build up and returning
    // to the start restores the note. Upwards raises: from note 60, 12 pixels up gives 60 + 12 / 4
    // = 63, while 3 pixels change nothing.
    const int note = pressValue + (pressY - py) / kPixelsPerNote;
    setValue(dragTarget == 1 ? maxId : minId, note);
    return true;
}

bool ARangeChoice::mouseReleased(int, int)
{
    pressed = false;
    return true;
}

bool ARangeChoice::onWheel(int px, int, float distance)
{
    const int id = targetId(px);
    // Bounded before the cast: a wheel delta is any float.
    const float d = distance > 1000.0f ? 1000.0f : distance < -1000.0f ? -1000.0f : distance;
    // The cast drops fractions, so a wheel delta smaller than 1 leaves the note as it is.
    setValue(id, getValue(id) + static_cast<int>(d));
    return true;
}
