// The Audio Unit base: selector dispatch, the properties every unit answers, rendering and state.
#include "AUBase.h"

#include <algorithm>
#include <cstring>

namespace
{
// The format is non-interleaved, so the byte counts describe one channel's buffer: a frame and a
// packet are 4 bytes whether channels is 1 or 8. Only mChannelsPerFrame changes with the argument.
AudioStreamBasicDescription canonicalFormat(UInt32 channels)
{
    AudioStreamBasicDescription f{};
    f.mSampleRate = 44100.0;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mFormatFlags = kAudioFormatFlagsNativeFloatPacked | kAudioFormatFlagIsNonInterleaved;
    f.mBytesPerPacket = sizeof(float);
    f.mFramesPerPacket = 1;
    f.mBytesPerFrame = sizeof(float);
    f.mChannelsPerFrame = channels;
    f.mBitsPerChannel = 32;
    return f;
}

// A parameter value travels as raw float bits inside an integer word. The low 32 bits are copied
// into a float, so 0x3F800000 becomes 1.0; a numeric cast would give 1065353216.0 instead. Going
// through UInt32 first drops the upper half of a 64-bit word.
float asFloat(intptr_t word)
{
    const auto bits = static_cast<UInt32>(word);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

template <class T> T* ptr(intptr_t word)
{
    return reinterpret_cast<T*>(word);
}

// The dictionary has to be created with the CFType value callbacks, as in SaveState: it then
// retains the number, and releasing the local reference leaves the dictionary as the owner.
void setNumber(CFMutableDictionaryRef dict, const char* key, SInt32 value)
{
    CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
    // The key arrives as a pointer, and the CFSTR macro takes only a string literal, so the
    // function behind the macro is called directly.
    CFDictionarySetValue(dict, __CFStringMakeConstantString(key), n);
    CFRelease(n);
}
} // namespace

// A new element is stereo and points at its own empty list, so GetBufferList has something to
// return before the first render. The pointer aims into the element itself: a copied or moved
// element would still refer to the old object's list. AUBase sizes its bus vectors in the
// constructor, which builds the elements in place.
AUIOElement::AUIOElement() : mFormat(canonicalFormat(2)), mBufferList(&mEmpty) {}

// One block holds the channels one after another, each maxFrames long. With 1156 frames and 2
// channels that is 2312 floats, and channel 1 starts at float 1156. The channel count is read from
// the format at this moment.
void AUIOElement::AllocateBuffer(UInt32 maxFrames)
{
    mStorage.assign(static_cast<size_t>(maxFrames) * std::max<UInt32>(1, mFormat.mChannelsPerFrame), 0.0f);
    mStorageFrames = maxFrames;
}

// Zeroing mStorageFrames along with the storage matters: PrepareBuffer compares against it and so
// stops lending memory for any render of one frame or more.
void AUIOElement::DeallocateBuffer()
{
    mStorage.clear();
    mStorage.shrink_to_fit();
    mStorageFrames = 0;
    mBufferList = &mEmpty;
}

// Called twice per render by DoRender: first with the host's list, then with null to drop the
// reference, because the host's list is used only for the duration of the call.
void AUIOElement::PrepareBuffer(AudioBufferList* hostList, UInt32 frames)
{
    mBufferList = hostList != nullptr ? hostList : &mEmpty;
    if (hostList == nullptr)
        return;
    for (UInt32 i = 0; i < hostList->mNumberBuffers; ++i)
    {
        // A buffer the host has given memory keeps its pointer and size. One with null data gets
        // this bus's storage only if the frames fit and the channel exists in the format;
        // otherwise it stays null, so a Render override can still meet a null mData.
        AudioBuffer& b = hostList->mBuffers[i];
        if (b.mData == nullptr && frames <= mStorageFrames &&
            i < std::max<UInt32>(1, mFormat.mChannelsPerFrame))
        {
            // The step between channels is the allocated length, not the length of this render.
            // With 1156 allocated and 512 requested, channel 1 still starts at float 1156, and its
            // size is set to 2048 bytes.
            b.mData = mStorage.data() + static_cast<size_t>(i) * mStorageFrames;
            b.mDataByteSize = frames * sizeof(float);
        }
    }
}

AUBase::AUBase(AudioComponentInstance instance, UInt32 numInputs, UInt32 numOutputs, UInt32)
    : ComponentBase(instance), mInputs(numInputs), mOutputs(numOutputs)
{
}

AUBase::~AUBase() = default;

// Only the input and output scopes have buses. Null for the others, global included, is what the
// format properties turn into an invalid-scope error.
std::vector<AUIOElement>* AUBase::ElementsOf(AudioUnitScope scope)
{
    if (scope == kAudioUnitScope_Input)
        return &mInputs;
    if (scope == kAudioUnitScope_Output)
        return &mOutputs;
    return nullptr;
}

// Initialising twice is harmless: the second call returns at once without running Initialize
// again. If Initialize fails, no buffers are allocated and the unit stays uninitialised, so the
// host can try again.
OSStatus AUBase::DoInitialize()
{
    if (mInitialized)
        return noErr;
    const OSStatus result = Initialize();
    if (result != noErr)
        return result;
    // Buffers come after Initialize, so an override can't rely on them yet, but a channel count it
    // sets on an output is taken into account here. The frame limit can't change afterwards, as
    // DispatchSetProperty refuses it once mInitialized is set.
    for (auto& e : mOutputs)
        e.AllocateBuffer(mMaxFramesPerSlice);
    mInitialized = true;
    return noErr;
}

// The reverse of DoInitialize: Cleanup runs while the output storage still exists and
// IsInitialized still reports true. Without a preceding successful initialise the call does
// nothing, so Cleanup is paired with Initialize.
void AUBase::DoCleanup()
{
    if (!mInitialized)
        return;
    Cleanup();
    for (auto& e : mOutputs)
        e.DeallocateBuffer();
    mInitialized = false;
}

// Checks the request, attaches the host's list to the chosen output, runs the virtual Render, then
// detaches the list. Render isn't told the bus number; an override reaches the buffers through
// GetOutput and GetBufferList.
OSStatus AUBase::DoRender(AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp,
                          UInt32 inBusNumber, UInt32 inNumberFrames, AudioBufferList* ioData)
{
    AudioUnitRenderActionFlags localFlags = 0;
    // Hosts may pass no flags. The local stands in so that Render can take a reference in either
    // case.
    AudioUnitRenderActionFlags& flags = ioActionFlags != nullptr ? *ioActionFlags : localFlags;
    if (inBusNumber >= mOutputs.size())
        return kAudioUnitErr_InvalidElement;
    if (!mInitialized)
        return kAudioUnitErr_Uninitialized;
    // The bus storage holds mMaxFramesPerSlice frames per channel, so a longer slice is turned
    // down before any buffer is touched. At the default limit, 1156 frames pass and 1157 fail.
    if (inNumberFrames > mMaxFramesPerSlice)
        return kAudioUnitErr_TooManyFramesToProcess;
    if (ioData == nullptr || inTimeStamp == nullptr)
        return kAudioUnitErr_InvalidParameter;
    mOutputs[inBusNumber].PrepareBuffer(ioData, inNumberFrames);
    const OSStatus result = Render(flags, *inTimeStamp, inNumberFrames);
    // Detaching happens before the result is looked at, so a failed render doesn't leave the
    // element pointing at the host's list either.
    mOutputs[inBusNumber].PrepareBuffer(nullptr, 0);
    // Only errors from Render itself are remembered for the LastRenderError property; the
    // rejections above go back to the caller without being stored. A later successful render
    // doesn't clear the stored error, reading the property does.
    if (result != noErr)
        mLastRenderError = result;
    return result;
}

OSStatus AUBase::Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32)
{
    return noErr;
}

// Callable at any time: without a host callback the outputs stay untouched and the caller gets an
// error, so the result must be checked before using them.
OSStatus AUBase::CallHostBeatAndTempo(Float64* outCurrentBeat, Float64* outCurrentTempo)
{
    if (mHostCallbackInfo.beatAndTempoProc == nullptr)
        return kAudioUnitErr_CannotDoInCurrentContext;
    return mHostCallbackInfo.beatAndTempoProc(mHostCallbackInfo.hostUserData, outCurrentBeat,
                                              outCurrentTempo);
}

// This and the next two are where the Dispatch functions end up for ids they don't handle. A
// derived unit that adds a readable property must override both this one and GetProperty, because
// reading asks for the size first.
OSStatus AUBase::GetPropertyInfo(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, UInt32&, Boolean&)
{
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::GetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void*)
{
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::SetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, const void*, UInt32)
{
    return kAudioUnitErr_InvalidProperty;
}

// A parameter exists once something has stored it, through SetParameter or RestoreState. Until
// then its id is reported as invalid rather than as zero.
OSStatus AUBase::GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                              AudioUnitParameterValue& outValue)
{
    if (scope != kAudioUnitScope_Global)
        return kAudioUnitErr_InvalidScope;
    if (element != 0)
        return kAudioUnitErr_InvalidElement;
    auto it = mGlobalParameters.find(id);
    if (it == mGlobalParameters.end())
        return kAudioUnitErr_InvalidParameter;
    outValue = it->second;
    return noErr;
}

// An id not seen before is added to the map, which also makes it appear in GetParameterList and in
// the saved state. The value is stored as given, without a range check, and takes effect at once;
// the buffer offset isn't used.
OSStatus AUBase::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                              AudioUnitParameterValue value, UInt32)
{
    if (scope != kAudioUnitScope_Global)
        return kAudioUnitErr_InvalidScope;
    if (element != 0)
        return kAudioUnitErr_InvalidElement;
    mGlobalParameters[id] = value;
    return noErr;
}

// Works in two passes: with a null list it only counts, so the caller can size its array, and with
// a list it also writes the ids. The map keeps them in ascending order. Scopes other than global
// succeed with a count of zero.
OSStatus AUBase::GetParameterList(AudioUnitScope scope, AudioUnitParameterID* outParameterList,
                                  UInt32& outNumParameters)
{
    outNumParameters = 0;
    if (scope != kAudioUnitScope_Global)
        return noErr;
    for (const auto& p : mGlobalParameters)
    {
        if (outParameterList != nullptr)
            outParameterList[outNumParameters] = p.first;
        ++outNumParameters;
    }
    return noErr;
}

OSStatus AUBase::GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&)
{
    return kAudioUnitErr_InvalidParameter;
}

// The class info: version, component ids, a name and the global parameters as (id, value) pairs
// of big-endian 32-bit words under "data".
OSStatus AUBase::SaveState(CFPropertyListRef* outData)
{
    if (outData == nullptr)
        return kAudioUnitErr_InvalidParameter;
    const ComponentDescription desc = GetComponentDescription();
    // The dictionary is handed out with the reference from its creation, so the caller has to
    // release it.
    CFMutableDictionaryRef dict = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    setNumber(dict, "version", 0);
    setNumber(dict, "type", static_cast<SInt32>(desc.componentType));
    setNumber(dict, "subtype", static_cast<SInt32>(desc.componentSubType));
    setNumber(dict, "manufacturer", static_cast<SInt32>(desc.componentManufacturer));
    std::vector<UInt8> bytes;
    // Writes the highest byte first whatever the machine's byte order. Id 1 with value 0.5, whose
    // bits are 0x3F000000, becomes the eight bytes 00 00 00 01 3F 00 00 00.
    auto put = [&bytes](UInt32 w)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<UInt8>(w >> shift));
    };
    for (const auto& p : mGlobalParameters)
    {
        UInt32 bits = 0;
        std::memcpy(&bits, &p.second, sizeof bits);
        put(p.first);
        put(bits);
    }
    // CFDataCreate copies the bytes, so the vector may go away when the function returns.
    CFDataRef data = CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
    CFDictionarySetValue(dict, CFSTR("data"), data);
    CFRelease(data);
    CFDictionarySetValue(dict, CFSTR("name"), CFSTR("Untitled"));
    *outData = dict;
    return noErr;
}

// Merges rather than replaces: parameters missing from the data keep their current values. A
// dictionary without "data" is accepted and changes nothing, while a wrong type for either object
// is an error raised before any parameter is touched.
OSStatus AUBase::RestoreState(CFPropertyListRef plist)
{
    if (plist == nullptr || CFGetTypeID(plist) != CFDictionaryGetTypeID())
        return kAudioUnitErr_InvalidPropertyValue;
    auto dict = static_cast<CFDictionaryRef>(plist);
    const void* data = CFDictionaryGetValue(dict, CFSTR("data"));
    if (data == nullptr)
        return noErr;
    if (CFGetTypeID(data) != CFDataGetTypeID())
        return kAudioUnitErr_InvalidPropertyValue;
    const UInt8* b = CFDataGetBytePtr(static_cast<CFDataRef>(data));
    const CFIndex n = CFDataGetLength(static_cast<CFDataRef>(data));
    // Each byte is widened to an unsigned word before shifting; as a plain int, a top byte of 0x80
    // or more would be shifted into the sign bit.
    auto get = [b](CFIndex at) {
        return (UInt32(b[at]) << 24) | (UInt32(b[at + 1]) << 16) | (UInt32(b[at + 2]) << 8) |
               UInt32(b[at + 3]);
    };
    // Only whole pairs are read. Of 20 bytes, the pairs at 0 and 8 are used and the last 4 bytes
    // are ignored; fewer than 8 bytes restore nothing.
    for (CFIndex at = 0; at + 8 <= n; at += 8)
    {
        const UInt32 bits = get(at + 4);
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        // Values go straight into the map and not through the virtual SetParameter, so a unit that
        // reacts to changes in its SetParameter override must also override RestoreState.
        mGlobalParameters[get(at)] = value;
    }
    return noErr;
}

// Gives a property's size and writability and also does the checking for reads:
// DispatchGetProperty relies on the scope and element having passed here. A property added to one
// switch needs its case in the other.
OSStatus AUBase::DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                                         AudioUnitElement element, UInt32& outDataSize, Boolean& outWritable)
{
    // Read-only is the default, so only the writable cases below set the flag.
    outWritable = 0;
    switch (id)
    {
    case kAudioUnitProperty_ClassInfo:
        if (scope != kAudioUnitScope_Global)
            return kAudioUnitErr_InvalidScope;
        outDataSize = sizeof(CFPropertyListRef);
        outWritable = 1;
        return noErr;
    case kAudioUnitProperty_StreamFormat:
    case kAudioUnitProperty_SampleRate:
    {
        auto* elements = ElementsOf(scope);
        if (elements == nullptr)
            return kAudioUnitErr_InvalidScope;
        if (element >= elements->size())
            return kAudioUnitErr_InvalidElement;
        outDataSize =
            id == kAudioUnitProperty_StreamFormat ? sizeof(AudioStreamBasicDescription) : sizeof(Float64);
        outWritable = StreamFormatWritable(scope, element) ? 1 : 0;
        return noErr;
    }
    case kAudioUnitProperty_ParameterList:
    {
        // The null list makes this a pure count. Three global parameters give 12 bytes, and a
        // scope without parameters gives a size of 0, which is still a success.
        UInt32 count = 0;
        const OSStatus result = GetParameterList(scope, nullptr, count);
        if (result != noErr)
            return result;
        outDataSize = count * sizeof(AudioUnitParameterID);
        return noErr;
    }
    case kAudioUnitProperty_ParameterInfo:
        outDataSize = sizeof(AudioUnitParameterInfo);
        return noErr;
    case kAudioUnitProperty_ElementCount:
        outDataSize = sizeof(UInt32);
        return noErr;
    case kAudioUnitProperty_Latency:
    case kAudioUnitProperty_TailTime:
        if (scope != kAudioUnitScope_Global)
            return kAudioUnitErr_InvalidScope;
        outDataSize = sizeof(Float64);
        return noErr;
    case kAudioUnitProperty_MaximumFramesPerSlice:
        if (scope != kAudioUnitScope_Global)
            return kAudioUnitErr_InvalidScope;
        outDataSize = sizeof(UInt32);
        outWritable = 1;
        return noErr;
    case kAudioUnitProperty_SupportedNumChannels:
    {
        if (scope != kAudioUnitScope_Global)
            return kAudioUnitErr_InvalidScope;
        const AUChannelInfo* infos = nullptr;
        const UInt32 count = SupportedNumChannels(&infos);
        // A unit that declares no channel configurations answers as if the property didn't exist,
        // so the copy in DispatchGetProperty isn't reached with a null table.
        if (count == 0)
            return kAudioUnitErr_InvalidProperty;
        outDataSize = count * sizeof(AUChannelInfo);
        return noErr;
    }
    case kAudioUnitProperty_HostCallbacks:
        if (scope != kAudioUnitScope_Global)
            return kAudioUnitErr_InvalidScope;
        outDataSize = sizeof(HostCallbackInfo);
        outWritable = 1;
        return noErr;
    case kAudioUnitProperty_FactoryPresets:
    {
        if (scope != kAudioUnitScope_Global)
            return kAudioUnitErr_InvalidScope;
        // Null asks only whether the unit has presets. An override of GetPresets must therefore
        // accept a null pointer and return noErr without writing.
        const OSStatus result = GetPresets(nullptr);
        if (result != noErr)
            return result;
        outDataSize = sizeof(CFArrayRef);
        return noErr;
    }
    case kAudioUnitProperty_LastRenderError:
        outDataSize = sizeof(OSStatus);
        return noErr;
    default:
        return GetPropertyInfo(id, scope, element, outDataSize, outWritable);
    }
}

// Expects DispatchGetPropertyInfo to have succeeded for the same id, scope and element, and
// outData to have room for the size it gave. The bus lookups below dereference ElementsOf and
// index the vector without checking again.
OSStatus AUBase::DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     void* outData)
{
    switch (id)
    {
    case kAudioUnitProperty_ClassInfo:
        return SaveState(static_cast<CFPropertyListRef*>(outData));
    case kAudioUnitProperty_StreamFormat:
        *static_cast<AudioStreamBasicDescription*>(outData) = (*ElementsOf(scope))[element].GetStreamFormat();
        return noErr;
    case kAudioUnitProperty_SampleRate:
        *static_cast<Float64*>(outData) = (*ElementsOf(scope))[element].GetStreamFormat().mSampleRate;
        return noErr;
    case kAudioUnitProperty_ParameterList:
    {
        UInt32 count = 0;
        return GetParameterList(scope, static_cast<AudioUnitParameterID*>(outData), count);
    }
    // For this property the element argument carries the parameter id. The struct is cleared
    // first, so an override needs to fill in only the fields it uses.
    case kAudioUnitProperty_ParameterInfo:
        std::memset(outData, 0, sizeof(AudioUnitParameterInfo));
        return GetParameterInfo(scope, element, *static_cast<AudioUnitParameterInfo*>(outData));
    case kAudioUnitProperty_ElementCount:
    {
        // Global has no bus vector but counts as one element; the remaining scopes without buses
        // report 0 instead of an error.
        auto* elements = ElementsOf(scope);
        *static_cast<UInt32*>(outData) = elements != nullptr ? static_cast<UInt32>(elements->size())
                                                             : (scope == kAudioUnitScope_Global ? 1u : 0u);
        return noErr;
    }
    case kAudioUnitProperty_Latency:
    case kAudioUnitProperty_TailTime:
        *static_cast<Float64*>(outData) = 0.0;
        return noErr;
    case kAudioUnitProperty_MaximumFramesPerSlice:
        *static_cast<UInt32*>(outData) = mMaxFramesPerSlice;
        return noErr;
    case kAudioUnitProperty_SupportedNumChannels:
    {
        const AUChannelInfo* infos = nullptr;
        const UInt32 count = SupportedNumChannels(&infos);
        std::memcpy(outData, infos, count * sizeof(AUChannelInfo));
        return noErr;
    }
    case kAudioUnitProperty_HostCallbacks:
        *static_cast<HostCallbackInfo*>(outData) = mHostCallbackInfo;
        return noErr;
    case kAudioUnitProperty_FactoryPresets:
        return GetPresets(static_cast<CFArrayRef*>(outData));
    case kAudioUnitProperty_LastRenderError:
        *static_cast<OSStatus*>(outData) = mLastRenderError;
        // Reading consumes the error: a second read returns noErr unless another render has failed
        // in between.
        mLastRenderError = noErr;
        return noErr;
    default:
        return GetProperty(id, scope, element, outData);
    }
}

// Unlike reads, writes aren't preceded by DispatchGetPropertyInfo, so each case does its own
// checks on scope, element and data size. inData must not be null; the selector dispatch refuses
// that beforehand.
OSStatus AUBase::DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     const void* inData, UInt32 inDataSize)
{
    switch (id)
    {
    case kAudioUnitProperty_ClassInfo:
        if (scope != kAudioUnitScope_Global)
            return kAudioUnitErr_InvalidScope;
        if (inDataSize < sizeof(CFPropertyListRef))
            return kAudioUnitErr_InvalidPropertyValue;
        return RestoreState(*static_cast<const CFPropertyListRef*>(inData));
    case kAudioUnitProperty_StreamFormat:
    case kAudioUnitProperty_SampleRate:
    {
        auto* elements = ElementsOf(scope);
        if (elements == nullptr)
            return kAudioUnitErr_InvalidScope;
        if (element >= elements->size())
            return kAudioUnitErr_InvalidElement;
        if (!StreamFormatWritable(scope, element))
            return kAudioUnitErr_PropertyNotWritable;
        // Starting from the current format lets a sample-rate write change that one field and then
        // go through the same validation as a full format. The element is updated only after the
        // check, so a refused format leaves the old one in place.
        AudioStreamBasicDescription format = (*elements)[element].GetStreamFormat();
        if (id == kAudioUnitProperty_SampleRate)
        {
            if (inDataSize < sizeof(Float64))
                return kAudioUnitErr_InvalidPropertyValue;
            format.mSampleRate = *static_cast<const Float64*>(inData);
        }
        else
        {
            if (inDataSize < sizeof(AudioStreamBasicDescription))
                return kAudioUnitErr_InvalidPropertyValue;
            format = *static_cast<const AudioStreamBasicDescription*>(inData);
        }
        if (format.mFormatID != kAudioFormatLinearPCM ||
            (format.mFormatFlags & kAudioFormatFlagIsFloat) == 0 || format.mSampleRate <= 0 ||
            format.mChannelsPerFrame == 0)
            return kAudioUnitErr_FormatNotSupported;
        (*elements)[element].SetStreamFormat(format);
        return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
        if (inDataSize < sizeof(UInt32) || *static_cast<const UInt32*>(inData) == 0)
            return kAudioUnitErr_InvalidPropertyValue;
        // The output buffers were sized from this limit in DoInitialize. Raising it while
        // initialised would let DoRender accept slices longer than the storage, so the host must
        // uninitialise first.
        if (mInitialized)
            return kAudioUnitErr_Initialized;
        mMaxFramesPerSlice = *static_cast<const UInt32*>(inData);
        return noErr;
    case kAudioUnitProperty_HostCallbacks:
    {
        HostCallbackInfo info{};
        // The host's struct may be shorter or longer than ours. A short one leaves the remaining
        // callbacks null from the zeroed local, which CallHostBeatAndTempo tests for, and extra
        // bytes at the end are ignored.
        std::memcpy(&info, inData, std::min<size_t>(inDataSize, sizeof info));
        mHostCallbackInfo = info;
        return noErr;
    }
    default:
        return SetProperty(id, scope, element, inData, inDataSize);
    }
}

// Unpacks the untyped parameter words for each selector and forwards them to the instance. The
// words follow the order of the selector's arguments, so an index and the type it is cast to must
// be changed together.
OSStatus AUBase::ComponentEntryDispatch(ComponentParameters* params, AUBase* This)
{
    if (params == nullptr || This == nullptr)
        return badComponentInstance;
    const intptr_t* p = params->params;
    switch (params->what)
    {
    case kAudioUnitInitializeSelect:
        return This->DoInitialize();
    case kAudioUnitUninitializeSelect:
        This->DoCleanup();
        return noErr;
    case kAudioUnitGetPropertyInfoSelect:
    {
        UInt32 size = 0;
        Boolean writable = 0;
        const OSStatus result = This->DispatchGetPropertyInfo(
            static_cast<AudioUnitPropertyID>(p[0]), static_cast<AudioUnitScope>(p[1]),
            static_cast<AudioUnitElement>(p[2]), size, writable);
        // Both outputs are optional, and on failure neither is written.
        if (result == noErr)
        {
            if (auto* outSize = ptr<UInt32>(p[3]))
                *outSize = size;
            if (auto* outWritable = ptr<Boolean>(p[4]))
                *outWritable = writable;
        }
        return result;
    }
    case kAudioUnitGetPropertySelect:
    {
        const auto id = static_cast<AudioUnitPropertyID>(p[0]);
        const auto scope = static_cast<AudioUnitScope>(p[1]);
        const auto element = static_cast<AudioUnitElement>(p[2]);
        void* outData = ptr<void>(p[3]);
        auto* ioSize = ptr<UInt32>(p[4]);
        if (ioSize == nullptr)
            return kAudioUnitErr_InvalidParameter;
        UInt32 size = 0;
        Boolean writable = 0;
        // This call both validates the request and gives the exact size for the buffer below, so
        // it has to come before DispatchGetProperty.
        OSStatus result = This->DispatchGetPropertyInfo(id, scope, element, size, writable);
        if (result != noErr)
            return result;
        // A null destination turns the call into a size query: it succeeds and reports the bytes
        // needed.
        if (outData == nullptr)
        {
            *ioSize = size;
            return noErr;
        }
        // A buffer that is too small is refused whole, not filled in part. Two parameters need 8
        // bytes, so a caller offering 4 gets an error, and one offering 16 gets 8 bytes and has
        // its size set to 8.
        if (*ioSize < size)
            return kAudioUnitErr_InvalidParameter;
        // The value is built in a zeroed local buffer, so a failing getter normally leaves the
        // caller's memory alone. The minimum of one byte keeps data() usable when the size is 0,
        // as for an empty parameter list.
        std::vector<UInt8> buffer(std::max<UInt32>(size, 1), 0);
        result = This->DispatchGetProperty(id, scope, element, buffer.data());
        if (result == noErr)
        {
            std::memcpy(outData, buffer.data(), size);
            *ioSize = size;
        }
        else if (id == kAudioUnitProperty_ClassInfo)
        {
            // The state call owns what it wrote on failure; the caller gets what it left there.
            std::memcpy(outData, buffer.data(), size);
        }
        return result;
    }
    case kAudioUnitSetPropertySelect:
        // Checked here for every property, because the cases in DispatchSetProperty read through
        // the pointer directly.
        if (ptr<void>(p[3]) == nullptr)
            return kAudioUnitErr_InvalidPropertyValue;
        return This->DispatchSetProperty(
            static_cast<AudioUnitPropertyID>(p[0]), static_cast<AudioUnitScope>(p[1]),
            static_cast<AudioUnitElement>(p[2]), ptr<const void>(p[3]), static_cast<UInt32>(p[4]));
    case kAudioUnitGetParameterSelect:
    {
        auto* outValue = ptr<AudioUnitParameterValue>(p[3]);
        if (outValue == nullptr)
            return kAudioUnitErr_InvalidParameter;
        return This->GetParameter(static_cast<AudioUnitParameterID>(p[0]), static_cast<AudioUnitScope>(p[1]),
                                  static_cast<AudioUnitElement>(p[2]), *outValue);
    }
    // The value word holds float bits, hence asFloat; the words around it are plain integers and
    // are simply cast.
    case kAudioUnitSetParameterSelect:
        return This->SetParameter(static_cast<AudioUnitParameterID>(p[0]), static_cast<AudioUnitScope>(p[1]),
                                  static_cast<AudioUnitElement>(p[2]), asFloat(p[3]),
                                  static_cast<UInt32>(p[4]));
    case kAudioUnitResetSelect:
        return This->Reset(static_cast<AudioUnitScope>(p[0]), static_cast<AudioUnitElement>(p[1]));
    case kAudioUnitRenderSelect:
        return This->DoRender(ptr<AudioUnitRenderActionFlags>(p[0]), ptr<const AudioTimeStamp>(p[1]),
                              static_cast<UInt32>(p[2]), static_cast<UInt32>(p[3]),
                              ptr<AudioBufferList>(p[4]));
    case kAudioUnitAddPropertyListenerSelect:
    case kAudioUnitRemovePropertyListenerSelect:
        return noErr;
    // Selectors not handled above are left to the component base class.
    default:
        return ComponentBase::ComponentEntryDispatch(params, This);
    }
}
