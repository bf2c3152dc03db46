// The base of an instrument unit: an Audio Unit with MIDI input and the music device selectors.
#pragma once

#include "AUMIDIBase.h"

// Combines the unit side and the MIDI side in one object, with instrument and note methods that
// derived instruments override as needed. ComponentEntryDispatch is static and receives the object
// explicitly, so a component entry can route a raw selector to these virtual methods. The
// instrument and note defaults succeed without doing anything, and the default instrument count is
// 0.
class MusicDeviceBase : public AUBase, public AUMIDIBase
{
  public:
    MusicDeviceBase(AudioComponentInstance instance, UInt32 numInputs, UInt32 numOutputs,
                    UInt32 numGroups = 0);

    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& outDataSize, Boolean& outWritable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* outData) override;
    OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         const void* inData, UInt32 inDataSize) override;

    virtual OSStatus PrepareInstrument(MusicDeviceInstrumentID inInstrument) { return noErr; }
    virtual OSStatus ReleaseInstrument(MusicDeviceInstrumentID inInstrument) { return noErr; }
    // The default reports success but starts no note and leaves outNoteInstanceID unwritten.
    virtual OSStatus StartNote(MusicDeviceInstrumentID inInstrument, MusicDeviceGroupID inGroupID,
                               NoteInstanceID* outNoteInstanceID, UInt32 inOffsetSampleFrame,
                               const MusicDeviceNoteParams& inParams)
    {
        return noErr;
    }
    virtual OSStatus StopNote(MusicDeviceGroupID inGroupID, NoteInstanceID inNoteInstanceID,
                              UInt32 inOffsetSampleFrame)
    {
        return noErr;
    }
    virtual OSStatus GetInstrumentCount(UInt32& outInstCount) const
    {
        // Written even in the default, because GetProperty passes its outData straight in and
        // returns this noErr with it.
        outInstCount = 0;
        return noErr;
    }

    static OSStatus ComponentEntryDispatch(ComponentParameters* params, MusicDeviceBase* This);
};
