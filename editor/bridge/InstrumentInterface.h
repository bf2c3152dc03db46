// InstrumentInterface: the GUI's view of the instrument: parameters, notes, names and display texts,
// MIDI learn, automation gestures and what the host is.
#pragma once

#include "ControlMap.h"
#include "vstguibase.h" // CPoint

class AAssignableComponent;
class APanel;
class CableConnectionManager;
class GuiInterface;
class VstInstInterface;

// What getHost answers, from the beginning of the host's vendor string.
enum HostCode
{
    kHostOther = 0,
    kHostAudioUnit = 1, // our own Audio Unit bridge
    kHostProTools = 2,
    kHostImageLine = 3,
    kHostFXpansion = 4,
    kHostDigitalPerformer = 5,
    kHostLogic = 6,
    kHostToneGallery = 7
};

// The base forwards to the instrument; the learn operations belong to the derived bridge. All of it
// runs on the GUI thread.
class InstrumentInterface
{
  public:
    using Type = ControlMapInterface::Type;

    explicit InstrumentInterface(VstInstInterface* instrument) : mInstrument(instrument) {}
    InstrumentInterface(const InstrumentInterface&) = delete;
    InstrumentInterface& operator=(const InstrumentInterface&) = delete;

    virtual ~InstrumentInterface() = default;
    virtual void setGuiInterface(GuiInterface* gui) { mGui = gui; }
    virtual GuiInterface* getGuiInterface() { return mGui; }
    virtual void setConnectionManager(CableConnectionManager* manager) { mConnections = manager; }
    virtual CableConnectionManager* getConnectionManager() { return mConnections; }

    virtual void setParameter(int id, float value);
    virtual void setIntParameter(int id, int value);
    virtual float getParameter(int id);
    virtual int getIntParameter(int id);
    // Whether the voices being edited disagree; the base edits one, so never.
    virtual void getMultiParameter(int id, float& value, bool& multiple);
    virtual int getEtatLed(int led);
    virtual void sendNoteOn(int note, int velocity, int channel);
    virtual void sendNoteOff(int note, int channel);
    // Both texts share one buffer of the instrument: valid until the next call of either.
    virtual const char* ParamName(long id);
    virtual const char* ParamToValue(long id);
    virtual bool setFrameSize(int width, int height);
    virtual bool isMidiControlable(int id);
    virtual void startMidiLearn(int id);
    virtual void stopMidiLearn(int id);

    virtual void assignControl(Type type, int controlId, int id) = 0;
    virtual void clearControl(int id) = 0;
    virtual Type getControlType(int id) = 0;
    virtual int getControlId(int id) = 0;
    virtual void setControlMin(float value) = 0;
    virtual void setControlMax(float value) = 0;
    virtual float getControlMin(Type type, int controlId, int id) = 0;
    virtual float getControlMax(Type type, int controlId, int id) = 0;
    virtual bool isLearningControl() = 0;
    virtual void startLearningControl(int id) = 0;
    virtual void stopLearningControl(int id) = 0;
    virtual void openLearnWindow(AAssignableComponent* component, int id) = 0;
    virtual void openLearnWindow(APanel* panel, CPoint where, int id) = 0;
    virtual void closeLearnWindow() = 0;

    virtual int getHost();
    // The host view kit's convention: 2 linear dragging, 0 circular.
    virtual int getKnobMode() { return 2; }
    virtual bool isParameterAutomatable(int id) { return false; }
    virtual void beginParameterAutomated(int id);
    virtual void endParameterAutomated(int id);
    virtual bool controlPopupOnMouseOver() { return true; }
    virtual bool controlPopupOnMouseClic() { return true; }

    // The host code of a vendor string (case-sensitive prefix match, first match wins).
    static int hostCodeOf(const char* vendor);

  protected:
    VstInstInterface* getInstrument() const { return mInstrument; }

  private:
    GuiInterface* mGui = nullptr;
    VstInstInterface* mInstrument;
    CableConnectionManager* mConnections = nullptr; // never set by this instrument
};

// An instrument interface without MIDI learn: every learn operation does nothing and reports no
// binding. The editor uses it until a bridge with learn is installed; tests derive from it.
class NoLearnInstrumentInterface : public InstrumentInterface
{
  public:
    using InstrumentInterface::InstrumentInterface;

    void assignControl(Type, int, int) override {}
    void clearControl(int) override {}
    Type getControlType(int) override { return ControlMapInterface::kTypeNone; }
    int getControlId(int) override { return -1; }
    void setControlMin(float) override {}
    void setControlMax(float) override {}
    float getControlMin(Type, int, int) override { return 0.0f; }
    float getControlMax(Type, int, int) override { return 1.0f; }
    bool isLearningControl() override { return false; }
    void startLearningControl(int) override {}
    void stopLearningControl(int) override {}
    void openLearnWindow(AAssignableComponent*, int) override {}
    void openLearnWindow(APanel*, CPoint, int) override {}
    void closeLearnWindow() override {}
};
