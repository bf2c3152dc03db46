// ControlManager: an instance's NRPN/RPN parser together with its control-map client.
#pragma once

#include "ControlMapClient.h"
#include "MidiNRPNHandler.h"

class ControlManager : public MidiNRPNHandler
{
  public:
    explicit ControlManager(MidiNRPNListener* listener) : MidiNRPNHandler(listener) {}
    virtual ~ControlManager() = default;

    MidiNRPNHandler& getNRPNHandler() { return *this; }
    ControlMapClient& getClient() { return mClient; }
    const ControlMapClient& getClient() const { return mClient; }

  private:
    ControlMapClient mClient;
};
