// ControlMap: the configuration model and the two process-wide control-map locks.
#include "ControlMap.h"

juce::CriticalSection gControlMapMutex;
juce::CriticalSection gControlMapClientMutex;

void ControlMap::processControl(ControlMapSmoothingState* /*state*/, Type /*type*/, int /*control*/,
                                float /*value*/)
{
    const juce::ScopedTryLock tryLock(gControlMapMutex);
    if (!tryLock.isLocked())
        return;
    // No entries: no parameter follows the control.
}

void ControlMap::requestForAssignment(Type /*type*/, int /*control*/, int /*parameter*/, float /*value*/) {}
