// AHitZone: a press reports the zone, enabled or not.
#include "AHitZone.h"

bool AHitZone::mousePressed(int, int, int)
{
    if (listener != nullptr)
        listener->ClicInZone(zone);
    return true;
}
