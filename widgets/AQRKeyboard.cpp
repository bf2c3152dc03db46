// AQRKeyboard: the click geometry, the held key and the frame of each key picture.
#include "AQRKeyboard.h"

#include "APanel.h"
#include "BitmapManager.h"
#include "InstrumentInterface.h"
#include "KeyboardTables.h"
#include "cbitmap.h"
#include "cdrawcontext.h"

namespace
{
using keytables::blackAt;
using keytables::kBlackSemitone;
using keytables::kWhiteSemitone;

// Left and right edges of the nine key pictures, from the octave's start (the top C's from 700).
struct KeyPicture
{
    int left;
    int right;
};
// Neighbouring spans overlap: the second spans 12 to 40 and the third starts at 36. Each later
// picture is therefore painted over the edge of the one before it.
constexpr KeyPicture kEdges[9] = {{0, 20},  {0, 20},   {700, 720}, {12, 40},  {36, 60},
                                  {60, 80}, {72, 100}, {94, 120},  {116, 140}};
} // namespace

AQRKeyboard::AQRKeyboard(InstrumentInterface* instrument) : instrument(instrument)
{
    for (int i = 0; i < 9; ++i)
    {
        pictures[i] = BitmapManager::getBitmap(kFirstPicture + i);
        pictures[i]->setTransparentColor(CColor{255, 0, 255, 0});
    }
    // 5 * 140 + 20 = 720, the right edge of the top C.
    width = 5 * kOctaveWidth + kWhiteWidth;
    height = kKeyHeight;
}

int AQRKeyboard::keyAt(int px, int py)
{
    // Tested before the division, which rounds toward zero: px -5 would give octave 0 and
    // remainder -5, and index the table below its start.
    if (px < 0)
        return -1;
    const int octave = px / kOctaveWidth;
    const int r = px % kOctaveWidth;
    // Past the five octaves only pixels 700 to 719 are a key, the top C at index 60.
    if (octave >= 5)
        return octave == 5 && r <= 19 ? 60 : -1;
    int semitone;
    if (py < kBlackBand)
        semitone = blackAt(r, 14, kWhiteWidth);
    else
        semitone = kWhiteSemitone[r / kWhiteWidth];
    if (semitone < 0)
        return -1;
    const int index = semitone + 12 * octave;
    return index > 60 ? -1 : index;
}

bool AQRKeyboard::isDown(int index) const
{
    return index >= 0 && index < kKeys && keys[index].load(std::memory_order_relaxed) != 0;
}

// The only writer of the key states. It leaves heldKey alone, so a note arriving from the
// instrument never ends the pointer's own note.
void AQRKeyboard::setNote(int note, bool down)
{
    if (note == -1)
    {
        for (auto& key : keys)
            key.store(0, std::memory_order_relaxed);
    }
    else if (note >= kLowestNote && note < kLowestNote + kKeys)
    {
        keys[note - kLowestNote].store(down ? 1 : 0, std::memory_order_relaxed);
    }
    repaint();
}

// Sends the note and remembers it, but does not light the key; that waits for setNote.
void AQRKeyboard::notePressed(int index)
{
    if (index < 0 || index >= kKeys)
        return;
    if (heldKey >= 0 && heldKey != index)
        noteReleased(); // never two notes from one pointer
    if (instrument != nullptr)
        instrument->sendNoteOn(kLowestNote + index, kVelocity, kChannel);
    heldKey = index;
}

// Ends the remembered key, not the one under the pointer, so a release anywhere, even off the
// keyboard, stops the right note. With no key held it does nothing.
void AQRKeyboard::noteReleased()
{
    if (heldKey < 0)
        return;
    if (instrument != nullptr)
        instrument->sendNoteOff(kLowestNote + heldKey, kChannel);
    heldKey = -1;
}

bool AQRKeyboard::mousePressed(int px, int py, int)
{
    const int index = keyAt(px, py);
    if (index >= 0)
        notePressed(index);
    return true;
}

bool AQRKeyboard::mouseReleased(int, int)
{
    noteReleased();
    return true;
}

// A white key's picture also shows part of its left side, so its frame combines three states: 4
// for the white key to the left, 2 for the black key between, 1 for the key itself. With the black
// key and the key itself down, the frame is 2 + 1 = 3.
bool AQRKeyboard::pictureOf(int index, int& picture, int& frame) const
{
    if (index == 0)
    {
        picture = kFirstPicture;
        frame = frameTable[isDown(0) ? 1 : 0];
        return true;
    }
    if (index == 60)
    {
        picture = kFirstPicture + 2;
        // No black key lies between index 59 and the top C, so the 2 is never added.
        frame = frameTable[4 * isDown(59) + isDown(60)];
        return true;
    }
    const int octave = index / 12;
    const int semitone = index % 12;
    int w = -1;
    for (int i = 0; i < 7; ++i)
        if (kWhiteSemitone[i] == semitone)
            w = i;
    if (w < 0)
        return false;
    // The white key to the left, and the black key between them (none E-F and B-C).
    const int left = w == 0 ? index - 1 : 12 * octave + kWhiteSemitone[w - 1];
    const int black = w == 0 ? -1 : kBlackSemitone[w - 1];
    const int blackDown = black >= 0 ? isDown(12 * octave + black) : 0;
    picture = w == 0 ? kFirstPicture + 1 : kFirstPicture + 2 + w;
    frame = frameTable[4 * isDown(left) + 2 * blackDown + isDown(index)];
    return true;
}

void AQRKeyboard::paint(CDrawContext* context, int atX, int atY)
{
    CRect area(atX, atY, atX + width, atY + height);
    if (APanel* panel = getContainerPanel())
        panel->paintBack(context, area, CPoint(x, y), 255);
    auto draw = [&](int index, int left, int right)
    {
        int picture = 0, frame = 0;
        if (!pictureOf(index, picture, frame))
            return;
        CRect r(atX + left, atY, atX + right, atY + kKeyHeight);
        // Frames are stacked downwards in one bitmap, 127 pixels each: frame 3 starts at 381.
        pictures[picture - kFirstPicture]->drawTransparent(context, r, CPoint(0, kKeyHeight * frame));
    };
    // Left to right matters: each picture covers the overlap with its left neighbour and carries
    // that neighbour's state there.
    for (int octave = 0; octave < 5; ++octave)
        for (int w = 0; w < 7; ++w)
        {
            const KeyPicture& e = kEdges[w == 0 ? (octave == 0 ? 0 : 1) : 2 + w];
            draw(12 * octave + kWhiteSemitone[w], kOctaveWidth * octave + e.left,
                 kOctaveWidth * octave + e.right);
        }
    draw(60, kEdges[2].left, kEdges[2].right);
}
