// MidiNRPNListener: how the NRPN/RPN parser reports a finished NRPN or a new pitch-bend range.
#pragma once

class MidiNRPNListener
{
  public:
    // number: 14-bit NRPN number (MSB * 128 + LSB); value: the 7-bit data-entry value.
    virtual void receivedNRPN(int number, int value) = 0;
    // semitones: 0..96.
    virtual void receivedPitchBendRange(int semitones) = 0;

  protected:
    ~MidiNRPNListener() = default;
};
