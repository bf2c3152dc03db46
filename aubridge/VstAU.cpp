// The unit's operations on top of the VST instrument.
#include "VstAU.h"

#include "AUEditorView.h"
#include "BridgeGui.h"

#include <AppKit/AUCocoaUIView.h>

#include <cstring>

namespace
{
// Translates between audio unit calls and a VST instrument, in both directions. Initialize creates
// the instrument on first need; after that parameters, state, MIDI and rendering are forwarded to
// it. Requests from the plug-in enter through the static hostCallback, which finds the unit in the
// effect's user field and lets handleHostCallback turn them into host events, tempo or resizes.
// Without an instrument, parameter calls fall back to the base class, while saving and restoring
// state report an uninitialised unit.
constexpr const char* kVendor = "VelorinAudioUnit";
constexpr VstIntPtr kHostVersion = 7;
} // namespace

VstAU::VstAU(AudioComponentInstance instance) : MusicDeviceBase(instance, 0, 1)
{
    // The first unit starts JUCE's GUI here, before an instrument or editor can need it.
    aubridge::addUnit(this);
}

VstAU::~VstAU()
{
    // From here isLiveUnit() is false, so a resize still waiting in the message queue does
    // nothing. A view that is still open keeps the GUI running, so the holders can be deleted
    // below.
    aubridge::removeUnit(this);
    // Every holder of this unit lives in a view; each closes its editor before the plug-in goes.
    mEditorHolder = nullptr;
    deleteEditorsOfUnit(this);
    delete mInstrument;
    mInstrument = nullptr;
}

OSStatus VstAU::Version()
{
    // The answer comes from the plug-in, so the instrument is created first if need be; the result
    // is 0 when there is none.
    Initialize();
    return mInstrument != nullptr ? static_cast<OSStatus>(mInstrument->dispatch(effGetVendorVersion)) : 0;
}

OSStatus VstAU::Initialize()
{
    // Checked before anything is loaded, so an output that is not two channels wide never costs a
    // plug-in load.
    if (!isStereoOutput())
        return kAudioUnitErr_FormatNotSupported;
    if (mInstrument == nullptr)
    {
        int error = 0;
        mInstrument = VstInstrument::createInstrument(getVstBundleName(), hostCallback, this, error);
        // After a null result the next call tries again. An instrument returned together with an
        // error stays in mInstrument, so later calls take the branch below and do not create a
        // second one.
        if (mInstrument == nullptr || error != 0)
            return kAudioUnitErr_FailedInitialization;
    }
    else if (mInstrument->getEffect() == nullptr)
    {
        return kAudioUnitErr_FailedInitialization; // kept, but without an instance it cannot play
    }
    // Sent on every successful pass, not just the first: the stream format may change while the
    // unit is uninitialised, and an instrument that already exists must learn the new rate.
    mInstrument->dispatch(effSetSampleRate, 0, 0, nullptr,
                          static_cast<float>(GetOutput(0)->GetStreamFormat().mSampleRate));
    return MusicDeviceBase::Initialize();
}

OSStatus VstAU::Reset(AudioUnitScope, AudioUnitElement)
{
    return noErr;
}

OSStatus VstAU::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                UInt32& outDataSize, Boolean& outWritable)
{
    if (scope == kAudioUnitScope_Global)
    {
        // Callers size their buffer by these answers, so each must match what GetProperty writes
        // for the same property. The view info, for example, has room for the one class name
        // filled in there.
        switch (id)
        {
        case kAudioUnitProperty_CocoaUI:
            outDataSize = sizeof(AudioUnitCocoaViewInfo);
            outWritable = 1;
            return noErr;
        case kVstAUProperty_UnitAddress:
            outDataSize = sizeof(VstAU*);
            outWritable = 0;
            return noErr;
        case kAudioUnitProperty_GetUIComponentList:
            outDataSize = sizeof(ComponentDescription);
            outWritable = 0;
            return noErr;
        default:
            break;
        }
    }
    return MusicDeviceBase::GetPropertyInfo(id, scope, element, outDataSize, outWritable);
}

OSStatus VstAU::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                            void* outData)
{
    if (scope == kAudioUnitScope_Global)
    {
        switch (id)
        {
        case kAudioUnitProperty_CocoaUI:
        {
            NSAutoreleasePool pool;
            // The class name is handed out below and the host then looks the class up by it, so
            // the classes must be registered by now.
            aubridge::registerViewClasses();
            juce::File bundle = juce::File::getSpecialLocation(juce::File::currentApplicationFile);
            // Steps up one level when the reported file lies directly in the component folder:
            // Foo.component/Foo becomes Foo.component. Any other path stays as it is.
            if (bundle.getParentDirectory().hasFileExtension(".component"))
                bundle = bundle.getParentDirectory();
            CFStringRef path = CFStringCreateWithCString(nullptr, bundle.getFullPathName().toRawUTF8(),
                                                         kCFStringEncodingUTF8);
            auto* info = static_cast<AudioUnitCocoaViewInfo*>(outData);
            // Both this URL and the class name below are created references, which the caller must
            // release.
            info->mCocoaAUViewBundleLocation =
                CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, bundle.isDirectory());
            CFRelease(path);
            info->mCocoaAUViewClass[0] = getCocoaViewClassName();
            return noErr;
        }
        // A raw pointer, meaningful only inside this process; the view factory uses it to reach
        // the instrument.
        case kVstAUProperty_UnitAddress:
            *static_cast<VstAU**>(outData) = this;
            return noErr;
        case kAudioUnitProperty_GetUIComponentList:
            GetUIComponentDescs(static_cast<ComponentDescription*>(outData));
            return noErr;
        default:
            break;
        }
    }
    return MusicDeviceBase::GetProperty(id, scope, element, outData);
}

OSStatus VstAU::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                            const void* inData, UInt32 inDataSize)
{
    return MusicDeviceBase::SetProperty(id, scope, element, inData, inDataSize);
}

OSStatus VstAU::GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                             AudioUnitParameterValue& outValue)
{
    if (scope == kAudioUnitScope_Global && element == 0 && mInstrument != nullptr)
    {
        // Parameter ids are the VST indices themselves. With 128 parameters, 127 is accepted and
        // 128 refused.
        if (id >= static_cast<AudioUnitParameterID>(mInstrument->getNumParameters()))
            return kAudioUnitErr_InvalidPropertyValue;
        outValue = mInstrument->getParameter(static_cast<int>(id));
        return noErr;
    }
    return MusicDeviceBase::GetParameter(id, scope, element, outValue);
}

OSStatus VstAU::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                             AudioUnitParameterValue value, UInt32 bufferOffsetInFrames)
{
    if (scope == kAudioUnitScope_Global && element == 0 && mInstrument != nullptr)
    {
        if (id >= static_cast<AudioUnitParameterID>(mInstrument->getNumParameters()))
            return kAudioUnitErr_InvalidPropertyValue;
        // The value is passed on as it is, without the frame offset, so it is not tied to a
        // position in the block.
        mInstrument->setParameter(static_cast<int>(id), value);
        return noErr;
    }
    return MusicDeviceBase::SetParameter(id, scope, element, value, bufferOffsetInFrames);
}

OSStatus VstAU::Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp&,
                       UInt32 inNumberFrames)
{
    // The status is not needed here: if creation fails, processInstrument does nothing and the
    // cleared buffers give silence.
    if (mInstrument == nullptr)
        Initialize();
    const bool silentOnEntry = (ioActionFlags & kAudioUnitRenderAction_OutputIsSilence) != 0;
    // Set in advance, so that every early error return below reports silence. On success it is
    // cleared again, unless the caller had already set it on entry.
    ioActionFlags |= kAudioUnitRenderAction_OutputIsSilence;
    AudioBufferList& buffers = GetOutput(0)->GetBufferList();
    if (buffers.mNumberBuffers == 0 || buffers.mNumberBuffers > 2)
        return kAudioUnitErr_FormatNotSupported;
    auto* left = static_cast<float*>(buffers.mBuffers[0].mData);
    // With a single buffer, right is the same memory as left, so the checks and calls below need
    // no separate case.
    auto* right = buffers.mNumberBuffers == 2 ? static_cast<float*>(buffers.mBuffers[1].mData) : left;
    if (left == nullptr || right == nullptr)
        return kAudioUnitErr_InvalidParameter;
    // Cleared first, so that old data is not heard when nothing fills the buffers. For 512 frames
    // this is 2048 bytes per channel.
    std::memset(left, 0, inNumberFrames * sizeof(float));
    std::memset(right, 0, inNumberFrames * sizeof(float));
    processInstrument(nullptr, nullptr, left, right, static_cast<int>(inNumberFrames));
    if (!silentOnEntry)
        ioActionFlags &= ~kAudioUnitRenderAction_OutputIsSilence;
    return noErr;
}

OSStatus VstAU::GetParameterList(AudioUnitScope scope, AudioUnitParameterID* outParameterList,
                                 UInt32& outNumParameters)
{
    if (scope == kAudioUnitScope_Global && mInstrument != nullptr)
    {
        const int n = mInstrument->getNumParameters();
        // A caller may pass no list to learn just the count. The ids run from 0 to n - 1, which is
        // why the other parameter methods can use an id directly as a VST index.
        if (outParameterList != nullptr)
            for (int i = 0; i < n; ++i)
                outParameterList[i] = static_cast<AudioUnitParameterID>(i);
        outNumParameters = static_cast<UInt32>(n);
        return noErr;
    }
    return MusicDeviceBase::GetParameterList(scope, outParameterList, outNumParameters);
}

OSStatus VstAU::GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info)
{
    if (scope == kAudioUnitScope_Global && mInstrument != nullptr)
    {
        if (id >= static_cast<AudioUnitParameterID>(mInstrument->getNumParameters()))
            return kAudioUnitErr_InvalidPropertyValue;
        char name[256] = {};
        mInstrument->dispatch(effGetParamName, static_cast<VstInt32>(id), 0, name);
        std::memset(info.name, 0, sizeof info.name);
        // Cuts a long name to fit: info.name holds 52 bytes, so at most 51 characters are copied,
        // and the clearing above supplies the terminator.
        name[sizeof info.name - 1] = 0;
        std::memcpy(info.name, name, std::strlen(name));
        info.unit = kAudioUnitParameterUnit_Generic;
        // VST parameters are normalised, so every one has the range 0 to 1 whatever it controls.
        info.minValue = 0.0f;
        info.maxValue = 1.0f;
        info.defaultValue = 0.0f;
        info.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
        return noErr;
    }
    return MusicDeviceBase::GetParameterInfo(scope, id, info);
}

OSStatus VstAU::SaveState(CFPropertyListRef* outData)
{
    // The base class makes the dictionary that the plug-in's own data is added to, so it has to
    // run first.
    const OSStatus base = MusicDeviceBase::SaveState(outData);
    if (base != noErr)
        return base;
    // On an error the dictionary the base made is released and the caller left with nothing.
    auto fail = [outData](OSStatus error)
    {
        if (outData != nullptr && *outData != nullptr)
        {
            CFRelease(*outData);
            *outData = nullptr;
        }
        return error;
    };
    if (mInstrument == nullptr)
        return fail(kAudioUnitErr_Uninitialized);
    if (outData == nullptr || *outData == nullptr)
        return fail(kAudioUnitErr_InvalidParameter);
    void* chunk = nullptr;
    // Index 0 asks for the whole bank, and RestoreState must pass the same index. The memory
    // belongs to the plug-in: CFDataCreate copies it, and nothing here frees it. With an empty
    // chunk the dictionary stays as the base made it.
    const VstIntPtr length = mInstrument->dispatch(effGetChunk, 0, 0, &chunk);
    if (length > 0 && chunk != nullptr)
    {
        CFDataRef data =
            CFDataCreate(nullptr, static_cast<const UInt8*>(chunk), static_cast<CFIndex>(length));
        CFDictionarySetValue(reinterpret_cast<CFMutableDictionaryRef>(const_cast<void*>(*outData)),
                             CFSTR("data"), data);
        CFRelease(data);
    }
    return noErr;
}

OSStatus VstAU::RestoreState(CFPropertyListRef plist)
{
    if (plist == nullptr)
        return kAudioUnitErr_InvalidParameter;
    if (mInstrument == nullptr)
        return kAudioUnitErr_Uninitialized;
    const void* value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(plist), CFSTR("data"));
    // A state without the entry counts as success and leaves the instrument unchanged. A value of
    // another type is refused below, before it is cast to data.
    if (value == nullptr)
        return noErr;
    if (CFGetTypeID(value) != CFDataGetTypeID())
        return -1;
    auto data = static_cast<CFDataRef>(value);
    const CFIndex length = CFDataGetLength(data);
    if (length > 0)
        mInstrument->dispatch(effSetChunk, 0, static_cast<VstIntPtr>(length),
                              const_cast<UInt8*>(CFDataGetBytePtr(data)));
    return noErr;
}

OSStatus VstAU::GetPresets(CFArrayRef* outData) const
{
    CFStringRef host = CFBundleGetIdentifier(CFBundleGetMainBundle());
    // Only the host with this bundle identifier gets an answer. Any other, including a process
    // without an identifier, is told that the property does not exist.
    if (host == nullptr || !CFEqual(host, __CFStringMakeConstantString(kPresetsHostBundleId)))
        return kAudioUnitErr_InvalidProperty;
    if (!IsInitialized())
        return kAudioUnitErr_Uninitialized;
    // An empty list, which the caller releases. A null outData still gets the status, so support
    // can be probed without making an array.
    if (outData != nullptr)
        *outData = CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks);
    return noErr;
}

int VstAU::GetNumCustomUIComponents()
{
    return 1;
}

void VstAU::GetUIComponentDescs(ComponentDescription* inDescArray)
{
    // Fills exactly one entry, in agreement with the size GetPropertyInfo reports. The view shares
    // the unit's subtype and manufacturer codes and differs in its type.
    inDescArray[0] =
        ComponentDescription{kAudioUnitCarbonViewComponentType, getSubType(), getManufacturer(), 0, 0};
}

bool VstAU::StreamFormatWritable(AudioUnitScope, AudioUnitElement)
{
    // Locked while initialised, because the instrument is told the sample rate only in Initialize.
    return !IsInitialized();
}

UInt32 VstAU::SupportedNumChannels(const AUChannelInfo** outInfo)
{
    // No inputs and two outputs; the return value is the number of entries. Static, since the
    // caller keeps reading the table after the call returns.
    static const AUChannelInfo kChannels[] = {{0, 2}};
    if (outInfo != nullptr)
        *outInfo = kChannels;
    return 1;
}

OSStatus VstAU::PrepareInstrument(MusicDeviceInstrumentID)
{
    return noErr;
}

OSStatus VstAU::ReleaseInstrument(MusicDeviceInstrumentID)
{
    return noErr;
}

// Accepted without effect: notes reach the instrument as MIDI, through HandleMidiEvent.
OSStatus VstAU::StartNote(MusicDeviceInstrumentID, MusicDeviceGroupID, NoteInstanceID*, UInt32,
                          const MusicDeviceNoteParams&)
{
    return noErr;
}

OSStatus VstAU::StopNote(MusicDeviceGroupID, NoteInstanceID, UInt32)
{
    return noErr;
}

bool VstAU::isStereoOutput()
{
    return GetOutput(0) != nullptr && GetOutput(0)->NumberChannels() == 2;
}

void VstAU::processInstrument(float* inLeft, float* inRight, float* outLeft, float* outRight, int frames)
{
    if (mInstrument != nullptr)
        mInstrument->process(inLeft, inRight, outLeft, outRight, frames);
}

OSStatus VstAU::HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 startFrame)
{
    // The start frame travels with the event, so its place within the block is kept. Before the
    // instrument exists the event is dropped and success still reported.
    if (mInstrument != nullptr)
        mInstrument->queueMidiEvent(status, channel, data1, data2, static_cast<int>(startFrame));
    return noErr;
}

ComponentDescription VstAU::GetComponentDescription() const
{
    auto* self = const_cast<VstAU*>(this);
    return ComponentDescription{kAudioUnitType_MusicDevice, self->getSubType(), self->getManufacturer(), 0,
                                0};
}

VstIntPtr VstAU::handleHostCallback(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    switch (opcode)
    {
    case audioMasterAutomate:
    {
        AudioUnitParameter parameter{GetComponentInstance(), static_cast<AudioUnitParameterID>(index),
                                     kAudioUnitScope_Global, 0};
        // Setting the value through the toolbox lets listeners in the host follow a knob turned in
        // the editor. The value also comes back to the instrument, by way of SetParameter.
        AUParameterSet(nullptr, nullptr, &parameter, opt, 0);
        AudioUnitEvent event{};
        event.mEventType = kAudioUnitEvent_ParameterValueChange;
        event.mArgument.mParameter = parameter;
        AUEventListenerNotify(nullptr, nullptr, &event);
        return 0;
    }
    case audioMasterGetTime:
    {
        Float64 beat = 0, tempo = 0;
        if (CallHostBeatAndTempo(&beat, &tempo) == noErr && tempo > 0)
        {
            mTimeInfo.tempo = tempo;
            mTimeInfo.flags |= kVstTempoValid;
            // Points at a member, not a local, because the plug-in reads it after this call
            // returns. Without a usable tempo the answer is 0, which the plug-in sees as a null
            // pointer.
            return reinterpret_cast<VstIntPtr>(&mTimeInfo);
        }
        return 0;
    }
    case audioMasterSizeWindow:
    {
        // The plug-in may ask from a GUI thread of its own; the views belong to the host's main
        // thread, so the resize is handed to it, for a unit that may be gone by then.
        auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        if (messages != nullptr && !messages->isThisTheMessageThread())
        {
            juce::MessageManager::callAsync(
                [this, index, value]
                {
                    if (aubridge::isLiveUnit(this))
                        resizeEditor(index, static_cast<int>(value));
                });
            // Says that the request was accepted; the resize itself happens later on the message
            // thread.
            return 1;
        }
        // The plug-in passes the width in index and the height in value.
        resizeEditor(index, static_cast<int>(value));
        return 1;
    }
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
    {
        AudioUnitEvent event{};
        // These two bracket a drag of a control, so the host can tell where one gesture starts and
        // ends among the value changes.
        event.mEventType = opcode == audioMasterBeginEdit ? kAudioUnitEvent_BeginParameterChangeGesture
                                                          : kAudioUnitEvent_EndParameterChangeGesture;
        event.mArgument.mParameter = AudioUnitParameter{
            GetComponentInstance(), static_cast<AudioUnitParameterID>(index), kAudioUnitScope_Global, 0};
        AUEventListenerNotify(nullptr, nullptr, &event);
        return 0;
    }
    default:
        return 0;
    }
}

void VstAU::resizeEditor(int width, int height)
{
    // Reaches only the registered holder, and does nothing while no editor is open.
    if (mEditorHolder != nullptr)
        resizeEditorView(mEditorHolder, width, height);
}

VstIntPtr VSTCALLBACK VstAU::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                          void* ptr, float opt)
{
    switch (opcode)
    {
    case audioMasterAutomate:
    case audioMasterGetTime:
    case audioMasterSizeWindow:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
    {
        // A plug-in may call back from its entry function, before it has an effect to pass. These
        // requests need a unit and then yield 0, while the version, id and vendor cases below are
        // answered without one.
        auto* unit = effect != nullptr ? static_cast<VstAU*>(effect->user) : nullptr;
        return unit != nullptr ? unit->handleHostCallback(opcode, index, value, ptr, opt) : 0;
    }
    case audioMasterVersion:
        return kHostVersion;
    case audioMasterCurrentId:
        return CCONST('K', 'z', 'm', 'w');
    case audioMasterGetVendorString:
        // The text with its terminator takes 17 bytes, within the 64 that the VST SDK allows for a
        // vendor string.
        if (ptr != nullptr)
            std::strcpy(static_cast<char*>(ptr), kVendor);
        return 0;
    case audioMasterCanDo:
        // The one ability claimed is the one served by audioMasterSizeWindow; any other question
        // gets 0.
        return ptr != nullptr && std::strcmp(static_cast<const char*>(ptr), "sizeWindow") == 0 ? 1 : 0;
    default:
        return 0;
    }
}
