// The base of every component: the instance it serves and the close, version and can-do selectors.
#pragma once

#include <AudioToolbox/AudioUnit.h>

class ComponentBase
{
  public:
    explicit ComponentBase(AudioComponentInstance instance) : mComponentInstance(instance) {}
    virtual ~ComponentBase() = default;
    ComponentBase(const ComponentBase&) = delete;
    ComponentBase& operator=(const ComponentBase&) = delete;

    // After construction, from the open selector: work that needs the object complete.
    virtual void PostConstructor() {}
    // Before deletion, from the close selector.
    virtual void PreDestructor() {}
    virtual OSStatus Version() { return 0x00010000; }

    AudioComponentInstance GetComponentInstance() const { return mComponentInstance; }

    // The selectors every component answers; the others are refused.
    static OSStatus ComponentEntryDispatch(ComponentParameters* params, ComponentBase* This);

  private:
    AudioComponentInstance mComponentInstance;
};
