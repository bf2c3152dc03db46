// AKeyboard: keys, drags from key to key and the held-key pictures.
#include "AKeyboard.h"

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
} // namespace

// Mouse input and the held-key display are separate paths: the mouse methods send notes to the
// instrument and remember heldKey, while setNote() fills the key states that paint() reads. A
// clicked key is therefore drawn as held only once setNote() reports it. Presses and drags find
// their key through keyAt(), as an index from 0 to 60 with -1 for none.
AKeyboard::AKeyboard(InstrumentInterface* instrument) : instrument(instrument)
{
    pictures[0] = BitmapManager::getBitmap(7010);
    // Picture 7000 + i sits one place further on, at index i + 1, because index 0 is the keyboard
    // at rest; paint() counts on this shift.
    for (int i = 0; i < 10; ++i)
        pictures[i + 1] = BitmapManager::getBitmap(7000 + i);
    pictures[1]->setTransparentColor(CColor{0, 255, 0, 0});
    pictures[6]->setTransparentColor(CColor{0, 255, 0, 0});
}

int AKeyboard::keyAt(int px, int py)
{
    // Negative positions must go first, since division rounds toward zero and would put -5 into
    // octave 0.
    if (px < 0)
        return -1;
    const int octave = px / kOctaveWidth;
    const int r = px % kOctaveWidth;
    // Five octaves of 151 end at 755; from there on the answer is the top key, in the black band
    // as well.
    if (octave > 4)
        return 60;
    const int semitone = py < kBlackBand ? blackAt(r, 14, kWhiteWidth)
                                         : kWhiteSemitone[r / kWhiteWidth > 6 ? 6 : r / kWhiteWidth];
    return semitone < 0 ? -1 : semitone + 12 * octave;
}

void AKeyboard::setNote(int note, bool down)
{
    // Note -1 releases all keys, and notes outside 36 to 96 change none. The states are atomic, so
    // they can be written while paint() reads them.
    if (note == -1)
        for (auto& key : keys)
            key.store(0);
    else if (note >= kLowestNote && note < kLowestNote + kKeys)
        keys[note - kLowestNote].store(down ? 1 : 0);
    repaint();
}

bool AKeyboard::mousePressed(int px, int py, int)
{
    const int index = keyAt(px, py);
    if (index >= 0 && instrument != nullptr)
    {
        instrument->sendNoteOn(kLowestNote + index, 64, -1);
        heldKey = index;
    }
    return true;
}

bool AKeyboard::mouseDragged(int px, int py)
{
    const int index = keyAt(px, py);
    // A drag off the keys keeps the last note sounding until the release, and a press that missed
    // the keys cannot start a note by dragging.
    if (index < 0 || index == heldKey || heldKey < 0 || instrument == nullptr)
        return true;
    instrument->sendNoteOff(kLowestNote + heldKey, -1);
    instrument->sendNoteOn(kLowestNote + index, 64, -1);
    heldKey = index;
    return true;
}

bool AKeyboard::mouseReleased(int, int)
{
    if (heldKey >= 0 && instrument != nullptr)
        instrument->sendNoteOff(kLowestNote + heldKey, -1);
    heldKey = -1;
    return true;
}

void AKeyboard::paint(CDrawContext* context, int atX, int atY)
{
    // 7010 is the keyboard at rest; 7000 to 7006 a held white key C to B, 7007 the top key,
    // 7008 a held black key.
    CRect all(atX, atY, atX + width, atY + height);
    pictures[0]->draw(context, all, CPoint(0, 0));
    for (int i = 0; i < kKeys; ++i)
    {
        if (!isDown(i))
            continue;
        const int octave = i / 12;
        const int s = i % 12;
        int w = -1;
        for (int k = 0; k < 7; ++k)
            if (kWhiteSemitone[k] == s)
                w = k;
        CBitmap* picture;
        int left;
        // The top key has to be tested first: 60 % 12 is 0, so it would otherwise get the picture
        // of an ordinary C.
        if (i == 60)
        {
            picture = pictures[8];
            left = 5 * kOctaveWidth;
        }
        else if (w >= 0)
        {
            picture = pictures[1 + w];
            left = octave * kOctaveWidth + w * kWhiteWidth;
        }
        else
        {
            // A black key straddles the line between two white keys. A match at entry 0 gives
            // boundary 1, so its picture starts at 22 - 7 = 15 within the octave.
            int boundary = 0;
            for (int k = 0; k < 7; ++k)
                if (kBlackSemitone[k] == s)
                    boundary = k + 1;
            picture = pictures[9];
            left = octave * kOctaveWidth + boundary * kWhiteWidth - 7;
        }
        CRect r(atX + left, atY, atX + left + static_cast<int>(picture->getWidth()),
                atY + static_cast<int>(picture->getHeight()));
        picture->draw(context, r, CPoint(0, 0));
    }
}
