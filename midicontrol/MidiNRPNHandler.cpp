// MidiNRPNHandler: the NRPN and RPN parser.
#include "MidiNRPNHandler.h"

#include <algorithm>

namespace
{
constexpr int kNrpnLsb = 98;
constexpr int kNrpnMsb = 99;
constexpr int kRpnLsb = 100;
constexpr int kRpnMsb = 101;
constexpr int kDataEntryMsb = 6;
constexpr int kDataEntryLsb = 38;
constexpr int kMaxBendRange = 96; // semitones

uint8_t dataByte(int value)
{
    // Keeps the low seven bits, so a stored half is 0..127: 200 becomes 72.
    return static_cast<uint8_t>(value & 0x7F);
}
} // namespace

bool MidiNRPNHandler::handleNRPNCtrlMessage(int controller, int value)
{
    switch (controller)
    {
    case kRpnMsb:
        mRpnMsb = dataByte(value);
        // Choosing either half drops the other pair, so at most one of RPN and NRPN is selected
        // when data entry arrives.
        mNrpnMsb = mNrpnLsb = kNone;
        return true;
    case kRpnLsb:
        mRpnLsb = dataByte(value);
        mNrpnMsb = mNrpnLsb = kNone;
        return true;
    case kNrpnMsb:
        mNrpnMsb = dataByte(value);
        mRpnMsb = mRpnLsb = kNone;
        return true;
    case kNrpnLsb:
        mNrpnLsb = dataByte(value);
        mRpnMsb = mRpnLsb = kNone;
        return true;
    case kDataEntryMsb:
        if (isRPNSelected())
        {
            // Only RPN 0/0 (pitch-bend sensitivity) is understood; other RPNs are used up silently.
            if (mRpnMsb == 0 && mRpnLsb == 0 && mListener != nullptr)
                mListener->receivedPitchBendRange(std::clamp(value, 0, kMaxBendRange));
        }
        else if (isNRPNSelected() && mListener != nullptr)
        {
            // MSB 1 and LSB 5 give 133. A half not sent since its pair was last dropped still
            // counts as 127, so MSB 1 alone gives 255.
            mListener->receivedNRPN(mNrpnMsb * 128 + mNrpnLsb, value);
        }
        // Used up even when nothing is selected or there is no listener.
        return true;
    case kDataEntryLsb:
        // The fine half is swallowed without a report, so a value stays 7-bit.
        return true;
    default:
        return false;
    }
}
