// ControlMap: one named configuration binding MIDI controllers and NRPNs to parameter ranges.
#pragma once

#include <juce_core/juce_core.h>

class ControlMapSmoothingState;

// Guards the entries of every configuration. Whoever needs both locks takes
// gControlMapClientMutex first.
extern juce::CriticalSection gControlMapMutex;
// Guards the state of every control-map client.
extern juce::CriticalSection gControlMapClientMutex;

class ControlMap
{
  public:
    // Control type; file words "none", "cc", "nrpn".
    enum Type
    {
        kTypeNone = 0,
        kTypeController = 1,
        kTypeNRPN = 2
    };
    // NRPN control ids are 128 + the 14-bit NRPN number.
    static constexpr int kNRPNBase = 128;
    static constexpr float kDefaultMinValue = 0.0f;
    static constexpr float kDefaultMaxValue = 1.0f;

    ControlMap(int id, const juce::String& name) : mId(id), mName(name) {}

    int getId() const { return mId; }
    const juce::String& getName() const { return mName; }

    // The entries of a configuration are not held yet: every control is unbound.
    bool hasEntry(Type, int /*control*/, int /*parameter*/) const { return false; }
    Type getControlType(int /*parameter*/) const { return kTypeNone; }
    int getControlId(int /*parameter*/) const { return -1; }
    float getMin(Type, int, int) const { return kDefaultMinValue; }
    float getMax(Type, int, int) const { return kDefaultMaxValue; }
    void setMin(Type, int /*control*/, int /*parameter*/, float /*value*/) {}
    void setMax(Type, int /*control*/, int /*parameter*/, float /*value*/) {}

    // Audio thread: try-locks gControlMapMutex and drops the value when it is busy.
    void processControl(ControlMapSmoothingState* state, Type type, int control, float value);
    // Audio thread, no lock: queues a learn request (dropped when the queue is full).
    void requestForAssignment(Type type, int control, int parameter, float value);

  private:
    int mId;
    juce::String mName;
};
