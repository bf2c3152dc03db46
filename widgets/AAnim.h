// The filmstrip animation: runs through all the frames of its strip five times a second,
// whatever their number.
#pragma once

#include "AComponent.h"

#include <cstdint>

class CBitmap;
class InstrumentInterface;

class AAnimListener
{
  public:
    virtual void movieClicked() = 0;

  protected:
    ~AAnimListener() = default;
};

// Runs through all the frames of its strip five times a second, whatever their number; the time
// left over from a step carries into the next.
class AAnim : public AComponent
{
  public:
    static constexpr int kRunsPerSecond = 5;

    AAnim(InstrumentInterface* instrument, CBitmap* strip, int frameWidth, int frameHeight, int frames);

    using AComponent::paint;
    void paint(CDrawContext* context, int x, int y) override;
    void idle() override;
    bool mousePressed(int x, int y, int buttons) override;

    void setPlay(bool state);
    // Toggles playing; the new state.
    bool playStop();
    void setListener(AAnimListener* l) { listener = l; }
    int getFrame() const { return currentFrame; }
    bool isPlaying() const { return playing; }

  private:
    InstrumentInterface* instrument;
    CBitmap* strip;
    int frameWidth;
    int frameHeight;
    int frameCount;
    int currentFrame = 0;
    AAnimListener* listener = nullptr;
    bool playing = true;
    int64_t lastStep = -1;
};
