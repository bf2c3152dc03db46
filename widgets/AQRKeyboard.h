// The 61-key picture keyboard: clicks play notes, and the keys light from the notes the instrument
// plays.
#pragma once

#include "AComponent.h"

#include <atomic>

class CBitmap;
class InstrumentInterface;

// Notes 36 to 96 on five octaves of 140 pixels and a top C. A click plays through the
// instrument's on-screen note path (channel -1: every zone whose range holds the key), as the
// instrument takes notes from the screen. setNote may run on any thread.
class AQRKeyboard : public AComponent
{
  public:
    static constexpr int kKeys = 61;
    static constexpr int kLowestNote = 36;
    static constexpr int kOctaveWidth = 140;
    static constexpr int kWhiteWidth = 20;
    static constexpr int kBlackBand = 83;
    static constexpr int kKeyHeight = 127;
    static constexpr int kVelocity = 64;
    static constexpr int kChannel = -1;
    static constexpr int kFirstPicture = 5000;

    explicit AQRKeyboard(InstrumentInterface* instrument);

    using AComponent::paint;
    void paint(CDrawContext* context, int x, int y) override;
    bool mousePressed(int x, int y, int buttons) override;
    bool mouseReleased(int x, int y) override;
    bool mouseMoved(int, int) override { return true; }
    bool mouseDragged(int, int) override { return true; }
    bool mouseExited() override { return true; }

    // A note the instrument played or released; note -1 (all notes off) releases every key.
    void setNote(int note, bool down);
    void notePressed(int index);
    void noteReleased();

    // The key index under a point, or -1.
    static int keyAt(int x, int y);
    bool isDown(int index) const;
    int getHeldKey() const { return heldKey; }
    // What paint draws for the white key at index (its picture id and frame); false for a black key.
    bool pictureOf(int index, int& picture, int& frame) const;

  private:
    InstrumentInterface* instrument;
    CBitmap* pictures[9] = {};
    std::atomic<int> keys[kKeys] = {};
    int frameTable[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    int heldKey = -1;
};
