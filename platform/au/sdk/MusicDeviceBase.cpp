// The music device selectors and the instrument-count property.
#include "MusicDeviceBase.h"

// Adds MIDI, instrument and note calls to an audio unit by unpacking the selector's argument words
// and calling the matching virtual method; a selector it does not recognise goes on to AUBase.
// Properties follow the same pattern: the instrument count is answered here, other IDs by the
// base. The constructor hands its own address to AUMIDIBase, which only stores it at this point.
MusicDeviceBase::MusicDeviceBase(AudioComponentInstance instance, UInt32 numInputs, UInt32 numOutputs,
                                 UInt32 numGroups)
    : AUBase(instance, numInputs, numOutputs, numGroups), AUMIDIBase(this)
{
}

OSStatus MusicDeviceBase::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                                          AudioUnitElement element, UInt32& outDataSize, Boolean& outWritable)
{
    // The count is one read-only UInt32 in global scope, so size and writability are fixed here
    // without asking GetInstrumentCount.
    if (id == kMusicDeviceProperty_InstrumentCount)
    {
        if (scope != kAudioUnitScope_Global)
            return kAudioUnitErr_InvalidScope;
        outDataSize = sizeof(UInt32);
        outWritable = 0;
        return noErr;
    }
    return AUBase::GetPropertyInfo(id, scope, element, outDataSize, outWritable);
}

OSStatus MusicDeviceBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                      void* outData)
{
    // The value comes from the virtual GetInstrumentCount, so a derived instrument changes the
    // answer by overriding that alone; outData must have room for a UInt32.
    if (id == kMusicDeviceProperty_InstrumentCount)
        return GetInstrumentCount(*static_cast<UInt32*>(outData));
    return AUBase::GetProperty(id, scope, element, outData);
}

OSStatus MusicDeviceBase::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                      const void* inData, UInt32 inDataSize)
{
    return AUBase::SetProperty(id, scope, element, inData, inDataSize);
}

OSStatus MusicDeviceBase::ComponentEntryDispatch(ComponentParameters* params, MusicDeviceBase* This)
{
    if (params == nullptr || This == nullptr)
        return badComponentInstance;
    // Arguments sit in the order of the call, one intptr_t each, and a case must cast them back in
    // that order: p[0] to p[3] of a MIDI event are status, data1, data2 and frame offset.
    const intptr_t* p = params->params;
    switch (params->what)
    {
    case kMusicDeviceMIDIEventSelect:
        return This->MIDIEvent(static_cast<UInt32>(p[0]), static_cast<UInt32>(p[1]),
                               static_cast<UInt32>(p[2]), static_cast<UInt32>(p[3]));
    case kMusicDeviceSysExSelect:
        return This->SysEx(reinterpret_cast<const UInt8*>(p[0]), static_cast<UInt32>(p[1]));
    case kMusicDevicePrepareInstrumentSelect:
        return This->PrepareInstrument(static_cast<MusicDeviceInstrumentID>(p[0]));
    case kMusicDeviceReleaseInstrumentSelect:
        return This->ReleaseInstrument(static_cast<MusicDeviceInstrumentID>(p[0]));
    case kMusicDeviceStartNoteSelect:
    {
        // Tested here because StartNote takes the parameters by reference, which cannot be null.
        const auto* noteParams = reinterpret_cast<const MusicDeviceNoteParams*>(p[4]);
        if (noteParams == nullptr)
            return kAudioUnitErr_InvalidParameter;
        return This->StartNote(static_cast<MusicDeviceInstrumentID>(p[0]),
                               static_cast<MusicDeviceGroupID>(p[1]), reinterpret_cast<NoteInstanceID*>(p[2]),
                               static_cast<UInt32>(p[3]), *noteParams);
    }
    case kMusicDeviceStopNoteSelect:
        return This->StopNote(static_cast<MusicDeviceGroupID>(p[0]), static_cast<NoteInstanceID>(p[1]),
                              static_cast<UInt32>(p[2]));
    default:
        return AUBase::ComponentEntryDispatch(params, This);
    }
}
