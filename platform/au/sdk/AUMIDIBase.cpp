// Channel-message dispatch of the MIDI base.
#include "AUMIDIBase.h"

// Splits a channel message into status, channel and two 7-bit data bytes, then switches on the
// status to call the virtual handler for its kind. A status of 0x93 becomes kind 0x90 on channel
// 3. The handler's result goes back to the caller unchanged.
OSStatus AUMIDIBase::MIDIEvent(UInt32 inStatus, UInt32 inData1, UInt32 inData2, UInt32 inOffsetSampleFrame)
{
    const auto status = static_cast<UInt8>(inStatus & 0xF0);
    const auto channel = static_cast<UInt8>(inStatus & 0x0F);
    if (status < 0x80 || status == 0xF0)
        return noErr; // running status and system messages are not channel messages
    return HandleMidiEvent(status, channel, static_cast<UInt8>(inData1 & 0x7F),
                           static_cast<UInt8>(inData2 & 0x7F), inOffsetSampleFrame);
}

OSStatus AUMIDIBase::HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 startFrame)
{
    switch (status)
    {
    case 0x80:
        return HandleNoteOff(channel, data1, data2, startFrame);
    case 0x90:
        // A note-on with velocity 0 is MIDI's other form of note-off, so overrides of HandleNoteOn
        // see velocities 1 to 127 from here.
        return data2 == 0 ? HandleNoteOff(channel, data1, 0, startFrame)
                          : HandleNoteOn(channel, data1, data2, startFrame);
    case 0xA0:
        return HandlePolyPressure(channel, data1, data2, startFrame);
    case 0xB0:
        return HandleControlChange(channel, data1, data2, startFrame);
    case 0xC0:
        return HandleProgramChange(channel, data1);
    case 0xD0:
        return HandleChannelPressure(channel, data1, startFrame);
    case 0xE0:
        return HandlePitchWheel(channel, data1, data2, startFrame);
    default:
        return noErr;
    }
}
