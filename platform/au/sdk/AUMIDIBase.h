// MIDI input of a unit: splits each channel message and hands it to the handler for its kind.
#pragma once

#include "AUBase.h"

class AUMIDIBase
{
  public:
    explicit AUMIDIBase(AUBase* base) : mAUBaseInstance(base) {}
    virtual ~AUMIDIBase() = default;

    // A channel message: status byte (with channel), two data bytes, its frame in the next block.
    OSStatus MIDIEvent(UInt32 inStatus, UInt32 inData1, UInt32 inData2, UInt32 inOffsetSampleFrame);
    virtual OSStatus SysEx(const UInt8* inData, UInt32 inLength) { return noErr; }

  protected:
    // Status without channel (0x80..0xE0), channel 0..15.
    virtual OSStatus HandleMidiEvent(UInt8 inStatus, UInt8 inChannel, UInt8 inData1, UInt8 inData2,
                                     UInt32 inStartFrame);
    virtual OSStatus HandleNoteOn(UInt8 inChannel, UInt8 inNoteNumber, UInt8 inVelocity, UInt32 inStartFrame)
    {
        return noErr;
    }
    virtual OSStatus HandleNoteOff(UInt8 inChannel, UInt8 inNoteNumber, UInt8 inVelocity, UInt32 inStartFrame)
    {
        return noErr;
    }
    virtual OSStatus HandleControlChange(UInt8 inChannel, UInt8 inController, UInt8 inValue,
                                         UInt32 inStartFrame)
    {
        return noErr;
    }
    virtual OSStatus HandlePitchWheel(UInt8 inChannel, UInt8 inPitch1, UInt8 inPitch2, UInt32 inStartFrame)
    {
        return noErr;
    }
    virtual OSStatus HandleProgramChange(UInt8 inChannel, UInt8 inValue) { return noErr; }
    virtual OSStatus HandleChannelPressure(UInt8 inChannel, UInt8 inValue, UInt32 inStartFrame)
    {
        return noErr;
    }
    virtual OSStatus HandlePolyPressure(UInt8 inChannel, UInt8 inKey, UInt8 inValue, UInt32 inStartFrame)
    {
        return noErr;
    }

    AUBase* mAUBaseInstance;
};
