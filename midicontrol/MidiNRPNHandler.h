// MidiNRPNHandler: turns controller sequences 98/99/100/101/6/38 into NRPN values and RPN 0/0 bend ranges.
#pragma once

#include "MidiNRPNListener.h"

#include <cstdint>

class MidiNRPNHandler
{
  public:
    // 127 in both bytes of a pair means "nothing selected".
    static constexpr uint8_t kNone = 127;

    explicit MidiNRPNHandler(MidiNRPNListener* listener) : mListener(listener) {}

    // controller and value as received (7-bit). True when the controller belongs to NRPN/RPN
    // handling and is used up; the caller then does nothing more with it.
    bool handleNRPNCtrlMessage(int controller, int value);

    bool isRPNSelected() const { return !(mRpnMsb == kNone && mRpnLsb == kNone); }
    bool isNRPNSelected() const { return !(mNrpnMsb == kNone && mNrpnLsb == kNone); }

  private:
    MidiNRPNListener* mListener; // not owned; may be null
    uint8_t mRpnMsb = kNone;
    uint8_t mRpnLsb = kNone;
    uint8_t mNrpnMsb = kNone;
    uint8_t mNrpnLsb = kNone;
};
