// The library's second picture keyboard (the instrument's panels do not build it).
#pragma once

#include "AComponent.h"

#include <atomic>

class CBitmap;
class InstrumentInterface;

// The library's other picture keyboard: 151 pixels an octave, white keys of 22, a drag moves the
// note from key to key. Pictures 7000 to 7010, drawn plainly.
class AKeyboard : public AComponent
{
  public:
    static constexpr int kKeys = 61;
    static constexpr int kLowestNote = 36;
    static constexpr int kOctaveWidth = 151;
    static constexpr int kWhiteWidth = 22;
    static constexpr int kBlackBand = 75;

    explicit AKeyboard(InstrumentInterface* instrument);

    using AComponent::paint;
    void paint(CDrawContext* context, int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;
    bool mouseDragged(int x, int y) override;
    bool mouseReleased(int x, int y) override;

    void setNote(int note, bool down);
    static int keyAt(int x, int y);
    bool isDown(int index) const { return index >= 0 && index < kKeys && keys[index].load() != 0; }
    int getHeldKey() const { return heldKey; }

  private:
    InstrumentInterface* instrument;
    std::atomic<unsigned char> keys[kKeys] = {};
    CBitmap* pictures[11] = {};
    int heldKey = -1;
};
