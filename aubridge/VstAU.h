// The Audio Unit instrument whose sound, parameters, state and editor come from a VST plug-in
// driven through a VstInstrument.
#pragma once

#include "Vst2AUInterface.h"
#include "VstInstrument.h"

#include <MusicDeviceBase.h>

// Puts a VST instrument behind the calls an Audio Unit host makes: towards the host the unit is a
// MusicDeviceBase, and towards the plug-in it holds a VstInstrument. Notes come in through
// HandleMidiEvent and audio is asked for through Render; processInstrument takes the same four
// channel pointers and frame count as VstInstrument::process. In the other direction the plug-in
// calls the static hostCallback, which has the plain C signature a plug-in needs, with
// handleHostCallback as its counterpart on the object.
class Vst2AUEditorCompHolder;

// The private property through which the view factory finds the unit: its address, 8 bytes.
constexpr AudioUnitPropertyID kVstAUProperty_UnitAddress = 64000;
// The host whose presets request is answered.
constexpr const char* kPresetsHostBundleId = "com.motu.DigitalPerformer";

class VstAU : public MusicDeviceBase, public Vst2AUInterface
{
  public:
    explicit VstAU(AudioComponentInstance instance);
    ~VstAU() override;

    OSStatus Version() override;
    OSStatus Initialize() override;
    OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) override;
    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& outDataSize, Boolean& outWritable) override;
    // outData comes without a length, so what is written must fit the size that GetPropertyInfo
    // reports for the same id, scope and element.
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* outData) override;
    OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         const void* inData, UInt32 inDataSize) override;
    OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue& outValue) override;
    OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue value, UInt32 bufferOffsetInFrames) override;
    OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                    UInt32 inNumberFrames) override;
    // The base class calls this with a null list to learn the count alone, then again with a
    // buffer to fill.
    OSStatus GetParameterList(AudioUnitScope scope, AudioUnitParameterID* outParameterList,
                              UInt32& outNumParameters) override;
    OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                              AudioUnitParameterInfo& outParameterInfo) override;
    OSStatus SaveState(CFPropertyListRef* outData) override;
    OSStatus RestoreState(CFPropertyListRef plist) override;
    OSStatus GetPresets(CFArrayRef* outData) const override;
    int GetNumCustomUIComponents() override;
    void GetUIComponentDescs(ComponentDescription* inDescArray) override;
    bool StreamFormatWritable(AudioUnitScope scope, AudioUnitElement element) override;
    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
    OSStatus PrepareInstrument(MusicDeviceInstrumentID inInstrument) override;
    OSStatus ReleaseInstrument(MusicDeviceInstrumentID inInstrument) override;
    OSStatus StartNote(MusicDeviceInstrumentID inInstrument, MusicDeviceGroupID inGroupID,
                       NoteInstanceID* outNoteInstanceID, UInt32 inOffsetSampleFrame,
                       const MusicDeviceNoteParams& inParams) override;
    OSStatus StopNote(MusicDeviceGroupID inGroupID, NoteInstanceID inNoteInstanceID,
                      UInt32 inOffsetSampleFrame) override;

    virtual bool isStereoOutput();
    virtual void processInstrument(float* inLeft, float* inRight, float* outLeft, float* outRight,
                                   int frames);

    VstIntPtr handleHostCallback(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    // The effect can be null here: a plug-in may call the host from inside its entry, before its
    // AEffect exists. VstInstrument::open fills the effect's user field only after the entry has
    // returned, so calls made until then cannot find the unit through it.
    static VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                              VstIntPtr value, void* ptr, float opt);

    VstInstrument* getInstrument() const { return mInstrument; }
    Vst2AUEditorCompHolder* getEditorHolder() const { return mEditorHolder; }
    // Only stores the pointer; a holder set before is not deleted.
    void setEditorHolder(Vst2AUEditorCompHolder* holder) { mEditorHolder = holder; }

  protected:
    // Status and channel come apart, as VstInstrument::queueMidiEvent takes them: 0x90 and 2 for a
    // note-on on the third channel.
    OSStatus HandleMidiEvent(UInt8 inStatus, UInt8 inChannel, UInt8 inData1, UInt8 inData2,
                             UInt32 inStartFrame) override;
    ComponentDescription GetComponentDescription() const override;

  private:
    void resizeEditor(int width, int height);

    // A non-null instrument may still hold no plug-in instance, since createInstrument also
    // returns one when opening failed.
    VstInstrument* mInstrument = nullptr;
    Vst2AUEditorCompHolder* mEditorHolder = nullptr;
    VstTimeInfo mTimeInfo{};
};
