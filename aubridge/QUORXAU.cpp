// The product's unit and the two component entries the bridge exports.
#include "VstAU.h"

// Binds the generic unit to one product and exports its component entries. Opening builds a unit
// and stores it in the component instance; later calls bring that pointer back as the storage
// argument and go on to the SDK's dispatcher.
class QUORXAU : public VstAU
{
  public:
    using VstAU::VstAU;

    OSStatus Version() override
    {
        Initialize();
        return 0x20504;
    }
    CFStringRef getCocoaViewClassName() override
    {
        return CFStringCreateWithCString(nullptr, "QUORXUICreationClass", kCFStringEncodingUTF8);
    }
    const char* getVstBundleName() override { return "QUORX2.vst"; }
    // The first character lands in the top byte: these four give 0x51727832.
    OSType getSubType() override { return FOUR_CHAR_CODE('Q', 'r', 'x', '2'); }
    OSType getManufacturer() override { return FOUR_CHAR_CODE('V', 'e', 'l', 'o'); }
};

extern "C" __attribute__((visibility("default"))) ComponentResult quorxAUEntry(ComponentParameters* params,
                                                                               void* storage)
{
    if (params == nullptr)
        return badComponentSelector;
    if (params->what == kComponentOpenSelect)
    {
        auto instance = reinterpret_cast<ComponentInstance>(params->params[0]);
        auto* unit = new QUORXAU(instance);
        unit->PostConstructor();
        // Stored as VstAU*, the type the dispatch below casts it back to. A void pointer carries
        // no type, so both places must name the same one.
        SetComponentInstanceStorage(instance, static_cast<VstAU*>(unit));
        return noErr;
    }
    return MusicDeviceBase::ComponentEntryDispatch(
        params, static_cast<MusicDeviceBase*>(static_cast<VstAU*>(storage)));
}

extern "C" __attribute__((visibility("default"))) ComponentResult quorxAUViewEntry(ComponentParameters*,
                                                                                   void*)
{
    return 0;
}
