// JUCE's GUI inside the bridge: started with the first unit or view on the host's main thread,
// served by a source of the host's main run loop, shut down when no unit and no view remain.
#pragma once

class VstAU;

namespace aubridge
{
void addUnit(VstAU* unit);
void removeUnit(VstAU* unit);
void addView(void* view);
void removeView(void* view);
int numUnits();
bool isLiveUnit(const VstAU* unit);
int numViews();
// The view factory classes, registered with the host's class runtime while the GUI runs.
void registerViewClasses();
} // namespace aubridge
