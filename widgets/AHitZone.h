// The invisible click zone: a press anywhere inside reports the zone id.
#pragma once

#include "AComponent.h"

class AHitZoneListener
{
  public:
    virtual void ClicInZone(int zone) = 0;

  protected:
    ~AHitZoneListener() = default;
};

// Draws nothing; a press anywhere inside reports the zone id.
class AHitZone : public AComponent
{
  public:
    AHitZone(int zone, AHitZoneListener* listener) : zone(zone), listener(listener) {}

    using AComponent::paint;
    void paint(CDrawContext*, int, int) override {}
    bool mousePressed(int x, int y, int buttons) override;

  private:
    int zone;
    AHitZoneListener* listener;
};
