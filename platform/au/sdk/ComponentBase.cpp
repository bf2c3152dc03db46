// The component selectors common to all units.
#include "ComponentBase.h"

// Answers the close, version and can-do selectors for an existing object and refuses the rest with
// badComponentSelector. Both pointers are tested first, since the branches read through them.
// Close deletes the object, so the caller must drop its pointer afterwards.
OSStatus ComponentBase::ComponentEntryDispatch(ComponentParameters* params, ComponentBase* This)
{
    if (params == nullptr || This == nullptr)
        return badComponentInstance;
    switch (params->what)
    {
    case kComponentCloseSelect:
        // Runs while the object is still whole, so overrides in derived classes are reached; from
        // the base destructor they would not be.
        This->PreDestructor();
        delete This;
        return noErr;
    case kComponentVersionSelect:
        return This->Version();
    case kComponentCanDoSelect:
    {
        const auto selector = static_cast<SInt16>(params->params[0]);
        switch (selector)
        {
        case kComponentOpenSelect:
        case kComponentCloseSelect:
        case kComponentCanDoSelect:
        case kComponentVersionSelect:
        case kAudioUnitInitializeSelect:
        case kAudioUnitUninitializeSelect:
        case kAudioUnitGetPropertyInfoSelect:
        case kAudioUnitGetPropertySelect:
        case kAudioUnitSetPropertySelect:
        case kAudioUnitGetParameterSelect:
        case kAudioUnitSetParameterSelect:
        case kAudioUnitResetSelect:
        case kAudioUnitRenderSelect:
            return 1;
        default:
            return 0;
        }
    }
    default:
        return badComponentSelector;
    }
}
