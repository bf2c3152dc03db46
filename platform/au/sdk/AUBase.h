// The base of an Audio Unit: buses with their stream formats, global parameters, the property
// dispatch, initialisation, rendering into the host's buffers, class-info state and the host's
// callbacks. Derived units override the virtual operations.
#pragma once

#include "ComponentBase.h"

#include <map>
#include <vector>

// One bus: its stream format and, while rendering, the buffers it renders into.
class AUIOElement
{
  public:
    AUIOElement();
    const AudioStreamBasicDescription& GetStreamFormat() const { return mFormat; }
    void SetStreamFormat(const AudioStreamBasicDescription& format) { mFormat = format; }
    UInt32 NumberChannels() const { return mFormat.mChannelsPerFrame; }
    AudioBufferList& GetBufferList() { return *mBufferList; }
    // Room for maxFrames on each channel, for hosts that hand over buffers without memory.
    void AllocateBuffer(UInt32 maxFrames);
    void DeallocateBuffer();
    // Renders into the host's list; buffers without memory take this bus's own.
    void PrepareBuffer(AudioBufferList* hostList, UInt32 frames);

  private:
    AudioStreamBasicDescription mFormat{};
    std::vector<float> mStorage;
    UInt32 mStorageFrames = 0;
    AudioBufferList* mBufferList;
    AudioBufferList mEmpty{};
};

class AUBase : public ComponentBase
{
  public:
    AUBase(AudioComponentInstance instance, UInt32 numInputs, UInt32 numOutputs, UInt32 numGroups = 0);
    ~AUBase() override;

    // Operations of the unit, in this order.
    virtual OSStatus Initialize() { return noErr; }
    virtual void Cleanup() {}
    virtual OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) { return noErr; }
    virtual OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32& outDataSize, Boolean& outWritable);
    virtual OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 void* outData);
    virtual OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* inData, UInt32 inDataSize);
    virtual OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue& outValue);
    virtual OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue value, UInt32 bufferOffsetInFrames);
    virtual OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& inTimeStamp,
                            UInt32 inNumberFrames);
    virtual OSStatus GetParameterList(AudioUnitScope scope, AudioUnitParameterID* outParameterList,
                                      UInt32& outNumParameters);
    virtual OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                                      AudioUnitParameterInfo& outParameterInfo);
    virtual OSStatus SaveState(CFPropertyListRef* outData);
    virtual OSStatus RestoreState(CFPropertyListRef plist);
    virtual OSStatus GetPresets(CFArrayRef* outData) const { return kAudioUnitErr_InvalidProperty; }
    virtual int GetNumCustomUIComponents() { return 0; }
    virtual void GetUIComponentDescs(ComponentDescription* inDescArray) {}
    virtual bool StreamFormatWritable(AudioUnitScope scope, AudioUnitElement element) = 0;
    // The channel configurations this unit takes (count; the table stays the unit's).
    virtual UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) { return 0; }

    bool IsInitialized() const { return mInitialized; }
    AUIOElement* GetOutput(UInt32 element)
    {
        return element < mOutputs.size() ? &mOutputs[element] : nullptr;
    }
    AUIOElement* GetInput(UInt32 element) { return element < mInputs.size() ? &mInputs[element] : nullptr; }
    UInt32 GetMaxFramesPerSlice() const { return mMaxFramesPerSlice; }
    // The host's beat and tempo; an error when the host gave no callback.
    OSStatus CallHostBeatAndTempo(Float64* outCurrentBeat, Float64* outCurrentTempo);

    OSStatus DoInitialize();
    void DoCleanup();
    OSStatus DoRender(AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp,
                      UInt32 inBusNumber, UInt32 inNumberFrames, AudioBufferList* ioData);
    OSStatus DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32& outDataSize, Boolean& outWritable);
    OSStatus DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 void* outData);
    OSStatus DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* inData, UInt32 inDataSize);

    static OSStatus ComponentEntryDispatch(ComponentParameters* params, AUBase* This);

  protected:
    std::vector<AUIOElement>* ElementsOf(AudioUnitScope scope);
    // The component description the class info carries.
    virtual ComponentDescription GetComponentDescription() const { return {}; }

  private:
    bool mInitialized = false;
    std::vector<AUIOElement> mInputs, mOutputs;
    UInt32 mMaxFramesPerSlice = 1156;
    HostCallbackInfo mHostCallbackInfo{};
    std::map<AudioUnitParameterID, AudioUnitParameterValue> mGlobalParameters;
    OSStatus mLastRenderError = noErr;
};
