// The exported entry points of a VST 2.4 plug-in shared object. Compiled into each plug-in
// module itself (not taken from a static library), so that its two symbols stay exported.
#include "audioeffect.h"

namespace
{
// The plug-in's createEffectInstance asks the host's version itself; the entry adds no host call,
// so that the AudioEffect constructor's vendor query comes right after it.
AEffect* createInstance(audioMasterCallback audioMaster)
{
    if (!audioMaster)
        return nullptr;
    try
    {
        AudioEffect* effect = createEffectInstance(audioMaster);
        return effect ? effect->getAeffect() : nullptr;
    }
    catch (...)
    {
        return nullptr; // nothing may unwind into the host
    }
}
} // namespace

extern "C"
{
    __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback audioMaster)
    {
        return createInstance(audioMaster);
    }

    // The name older hosts and our own loaders look for.
    __attribute__((visibility("default"))) AEffect* main_macho(audioMasterCallback audioMaster)
    {
        return createInstance(audioMaster);
    }
}
