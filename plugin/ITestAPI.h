// ITestAPI: the preset walk offered to automated test hosts; TestAPIDispatcher answers its fixed slots.
#pragma once

#include <juce_core/juce_core.h>

// Lets a caller step through presets by id, load one and read its name. TestAPIDispatcher answers
// the other slots with constants and leaves these three to the instrument.
class ITestAPI
{
  public:
    virtual int getTestAPIVersion() = 0;
    virtual double getTestAPIValue() = 0;
    virtual int isTestAPIReady() = 0;
    virtual int getNextPresetID(int id) const = 0;
    virtual void loadPreset(int id) = 0;
    virtual juce::String getPresetName(int id) = 0;
    virtual double getTestAPIReserved() = 0;

  protected:
    // Protected and not virtual, so outside callers cannot delete the instrument through this
    // interface.
    ~ITestAPI() = default;
};

class TestAPIDispatcher : public ITestAPI
{
  public:
    int getTestAPIVersion() override { return 1; }
    double getTestAPIValue() override { return 0.0; }
    int isTestAPIReady() override { return 1; }
    double getTestAPIReserved() override { return 0.0; }

  protected:
    ~TestAPIDispatcher() = default;
};
