// QrTrap: the trap door over the modulation matrix, drawn at one of seven positions from closed
// (0) to open (6), with the shadow it casts while it swings.
#pragma once

#include "AComponent.h"

class CBitmap;

class QrTrap : public AComponent
{
  public:
    static constexpr int kWidth = 272;
    static constexpr int kHeight = 178; // of one frame of the strip
    static constexpr int kPositions = 7;
    static constexpr int kDoorId = 1006;
    static constexpr int kShadowId = 1007;
    static constexpr unsigned char kShadowAlpha = 128;

    QrTrap();
    ~QrTrap() override;
    QrTrap(const QrTrap&) = delete;
    QrTrap& operator=(const QrTrap&) = delete;

    // Clamped to 0..6; GUI thread.
    void setTrapPos(int position);
    int getTrapPos() const { return position; }

    void paint(CDrawContext* context, int x, int y) override;

    // Where the shadow falls at a position, relative to the door's top left; empty when none.
    static CRect shadowRect(int position);

  private:
    // The shadow as drawn: its key-coloured pixels cleared when it is keyed, since a blend
    // draws every pixel of a picture.
    CBitmap* shadowToBlend();

    CBitmap* door;                  // the picture cache's
    CBitmap* shadow;                // the picture cache's, keyed
    CBitmap* keyedShadow = nullptr; // ours, built at the first paint that needs it
    int position = 0;
};
