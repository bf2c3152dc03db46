// VstInstInterface: the instrument as the editor sees it.
#pragma once

class PluginSpecific;

class VstInstInterface
{
  public:
    // The plain setter: never reported to the host.
    virtual void setParameter(int id, float value) = 0;
    // Ids up to 548 are also reported to the host; higher ids go to the plain setter.
    virtual void setParameterAutomated(int id, float value) = 0;
    virtual float getParameter(int id) = 0;
    virtual void setIntParameter(int id, int value) = 0;
    virtual int getIntParameter(int id) = 0;
    // One note to the engine and the editor; the on-screen keyboard passes channel -1.
    virtual void TraitEvenement(int note, int velocity, int channel) = 0;
    virtual const char* ParamToValue(int id) = 0;
    virtual const char* ParamName(int id) = 0;
    virtual void startMidiLearn(int id) = 0;
    virtual void stopMidiLearn(int id) = 0;
    // Whether id may be bound to a MIDI controller or NRPN.
    virtual bool TestParametreMidi(int id) = 0;
    virtual int getEtatLed(int led) = 0;
    // The host hears of edit gestures only for automatable ids.
    virtual bool beginEdit(int id) = 0;
    virtual bool endEdit(int id) = 0;
    virtual bool sizeWindow(int width, int height) = 0;
    virtual bool getVendorString(char* text) = 0;
    virtual bool getHostVendorString(char* text) = 0;
    virtual PluginSpecific* getPluginSpecific() = 0;
    virtual int reservedInstSlot() { return 0; }

  protected:
    ~VstInstInterface() = default;
};
