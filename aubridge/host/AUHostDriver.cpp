// The host driver's calls.
#include "AUHostDriver.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>

// Plays the part of a host for one Audio Unit: it loads the unit's module, opens the component,
// configures and initializes it, then renders, sends MIDI and reads or writes properties. The
// calls after open go to the one unit handle and mostly hand back its status unchanged, so load
// and open must have succeeded first. Rendering keeps its own buffers and a running sample time,
// while parameter events gather in a list as the run loop delivers them. Teardown runs from the
// view to the unit to the module.
AUHostDriver::~AUHostDriver()
{
    unload();
}

bool AUHostDriver::load(const std::string& bundleOrSo, std::string* error)
{
    std::filesystem::path path(bundleOrSo);
    if (std::filesystem::is_directory(path))
    {
        // A trailing slash leaves the path without a file name, so the slash is dropped before the
        // stem is taken: Synth.component/ becomes Synth.component/Synth.so.
        if (!path.has_filename())
            path = path.parent_path();
        path /= path.stem().string() + ".so";
    }
    mModule = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mModule == nullptr)
    {
        // dlerror describes the latest failure, so it is read before any other dl call.
        if (error != nullptr)
            *error = dlerror();
        return false;
    }
    mEntry = reinterpret_cast<ComponentRoutine>(dlsym(mModule, "quorxAUEntry"));
    mViewEntry = reinterpret_cast<ComponentRoutine>(dlsym(mModule, "quorxAUViewEntry"));
    // Both entries are required. When one is missing the module stays loaded until unload.
    if (mEntry == nullptr || mViewEntry == nullptr)
    {
        if (error != nullptr)
            *error = "entries missing";
        return false;
    }
    return true;
}

void AUHostDriver::unload()
{
    // View and unit run code from the module, so both must be gone before dlclose. The listener is
    // bound to this object and is disposed of here as well. Each step clears its pointer, so the
    // destructor can run this again after an explicit unload.
    closeView();
    close();
    if (mListener != nullptr)
    {
        AUListenerDispose(mListener);
        mListener = nullptr;
    }
    if (mModule != nullptr)
    {
        dlclose(mModule);
        mModule = nullptr;
    }
    mEntry = mViewEntry = nullptr;
}

bool AUHostDriver::open()
{
    // Overwrites the handle, so a unit that is already open has to be closed first.
    mUnit = QuorxOpenComponent(mEntry);
    return mUnit != nullptr;
}

void AUHostDriver::close()
{
    if (mUnit != nullptr)
    {
        CloseComponent(mUnit);
        mUnit = nullptr;
    }
}

OSStatus AUHostDriver::setOutputChannels(UInt32 channels, Float64 sampleRate)
{
    AudioStreamBasicDescription f{};
    f.mSampleRate = sampleRate;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mFormatFlags = kAudioFormatFlagsNativeFloatPacked | kAudioFormatFlagIsNonInterleaved;
    // Non-interleaved audio has one buffer per channel, so these sizes cover a single channel: 4
    // bytes for two channels as well, not 8.
    f.mBytesPerPacket = f.mBytesPerFrame = sizeof(float);
    f.mFramesPerPacket = 1;
    f.mChannelsPerFrame = channels;
    f.mBitsPerChannel = 32;
    return AudioUnitSetProperty(mUnit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &f,
                                sizeof f);
}

OSStatus AUHostDriver::setMaxFrames(UInt32 frames)
{
    return AudioUnitSetProperty(mUnit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                &frames, sizeof frames);
}

OSStatus AUHostDriver::beatAndTempo(void* self, Float64* beat, Float64* tempo)
{
    // The unit may pass null for a value it does not want. The beat stays at 0 however far
    // rendering has come.
    if (beat != nullptr)
        *beat = 0;
    if (tempo != nullptr)
        *tempo = static_cast<AUHostDriver*>(self)->mTempo;
    return noErr;
}

OSStatus AUHostDriver::setHostTempo(Float64 tempo)
{
    mTempo = tempo;
    HostCallbackInfo info{};
    // The unit keeps this pointer for its callback, so the driver must stay alive and in place
    // until the callbacks are cleared or the unit is closed.
    info.hostUserData = this;
    info.beatAndTempoProc = beatAndTempo;
    return AudioUnitSetProperty(mUnit, kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &info,
                                sizeof info);
}

OSStatus AUHostDriver::clearHostCallbacks()
{
    // An all-zero structure carries null procedures, which takes the tempo callback away again.
    HostCallbackInfo info{};
    return AudioUnitSetProperty(mUnit, kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &info,
                                sizeof info);
}

OSStatus AUHostDriver::initialize()
{
    return AudioUnitInitialize(mUnit);
}

OSStatus AUHostDriver::uninitialize()
{
    return AudioUnitUninitialize(mUnit);
}

OSStatus AUHostDriver::version()
{
    return CallComponentVersion(mUnit);
}

void AUHostDriver::prepareBuffers(UInt32 maxFrames, UInt32 buffers)
{
    // Storage only grows, so after a smaller render an output vector is longer than the frames
    // just rendered, with older samples at its end.
    if (mOutputs.size() < buffers)
        mOutputs.resize(buffers);
    for (auto& o : mOutputs)
        if (o.size() < maxFrames)
            o.resize(maxFrames);
    // AudioBufferList already contains one AudioBuffer, so this leaves a spare one: for two
    // buffers there is room for three.
    const size_t bytes = sizeof(AudioBufferList) + sizeof(AudioBuffer) * (buffers > 0 ? buffers : 1);
    if (mListStorage.size() < bytes)
        mListStorage.resize(bytes);
}

OSStatus AUHostDriver::render(UInt32 frames, UInt32 buffers, AudioUnitRenderActionFlags* flags)
{
    // Allocates only when the request exceeds what was prepared before. The samples are not
    // cleared, so a unit that writes nothing leaves the previous render's sound in place.
    prepareBuffers(frames, buffers);
    auto* list = reinterpret_cast<AudioBufferList*>(mListStorage.data());
    list->mNumberBuffers = buffers;
    for (UInt32 i = 0; i < buffers; ++i)
    {
        list->mBuffers[i].mNumberChannels = 1;
        list->mBuffers[i].mDataByteSize = frames * sizeof(float);
        list->mBuffers[i].mData = mOutputs[i].data();
    }
    AudioTimeStamp stamp{};
    stamp.mSampleTime = mSampleTime;
    stamp.mFlags = kAudioTimeStampSampleTimeValid;
    AudioUnitRenderActionFlags local = 0;
    const OSStatus result =
        AudioUnitRender(mUnit, flags != nullptr ? flags : &local, &stamp, 0, frames, list);
    // Time moves on even when the render failed: after two calls of 512 frames the next stamp is
    // 1024, whatever they returned.
    mSampleTime += frames;
    return result;
}

OSStatus AUHostDriver::midi(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset)
{
    // The status holds the channel in its low four bits, such as 0x92.
    return MusicDeviceMIDIEvent(mUnit, status, data1, data2, offset);
}

OSStatus AUHostDriver::propertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, UInt32& size,
                                    bool& writable)
{
    Boolean w = 0;
    const OSStatus result = AudioUnitGetPropertyInfo(mUnit, id, scope, 0, &size, &w);
    writable = w != 0;
    return result;
}

OSStatus AUHostDriver::getProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                   void* data, UInt32& size)
{
    // size goes in as the room at data and comes back as the number of bytes written.
    return AudioUnitGetProperty(mUnit, id, scope, element, data, &size);
}

OSStatus AUHostDriver::setProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                   const void* data, UInt32 size)
{
    return AudioUnitSetProperty(mUnit, id, scope, element, data, size);
}

OSStatus AUHostDriver::saveState(CFPropertyListRef& state)
{
    UInt32 size = sizeof(state);
    return AudioUnitGetProperty(mUnit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state,
                                &size);
}

OSStatus AUHostDriver::restoreState(CFPropertyListRef state)
{
    // The property's value is the reference itself, so its address and the size of a pointer are
    // passed, not the dictionary's contents.
    return AudioUnitSetProperty(mUnit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state,
                                sizeof(state));
}

void AUHostDriver::listener(void* self, void*, const AudioUnitEvent* event, UInt64,
                            AudioUnitParameterValue value)
{
    // Reading mParameter is valid because listenToParameters registers only event types that carry
    // a parameter.
    static_cast<AUHostDriver*>(self)->mEvents.push_back(
        Event{event->mEventType, event->mArgument.mParameter.mParameterID, value});
}

void AUHostDriver::listenToParameters(UInt32 count)
{
    // One listener serves all calls. It delivers on the main run loop, so events() shows a change
    // only after that loop has run.
    if (mListener == nullptr)
        AUEventListenerCreate(listener, this, CFRunLoopGetMain(), kCFRunLoopDefaultMode, 0, 0, &mListener);
    for (UInt32 id = 0; id < count; ++id)
        for (AudioUnitEventType type :
             {kAudioUnitEvent_ParameterValueChange, kAudioUnitEvent_BeginParameterChangeGesture,
              kAudioUnitEvent_EndParameterChangeGesture})
        {
            AudioUnitEvent e{};
            e.mEventType = type;
            // The unit handle is part of the registration, so the unit must be open, and a unit
            // opened later needs a new call.
            e.mArgument.mParameter = AudioUnitParameter{mUnit, id, kAudioUnitScope_Global, 0};
            AUEventListenerAddEventType(mListener, nullptr, &e);
        }
}

bool AUHostDriver::openView(std::uintptr_t parentWindow, std::string* error)
{
    auto fail = [error](const char* why)
    {
        if (error != nullptr)
            *error = why;
        return false;
    };
    AudioUnitCocoaViewInfo info{};
    UInt32 size = sizeof info;
    if (AudioUnitGetProperty(mUnit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size) !=
        noErr)
        return fail("no CocoaUI property");
    char name[256] = {};
    CFStringGetCString(info.mCocoaAUViewClass[0], name, sizeof name, kCFStringEncodingUTF8);
    // The class name is copied out first because both references from the property belong to the
    // host and are released here.
    CFRelease(info.mCocoaAUViewClass[0]);
    CFRelease(info.mCocoaAUViewBundleLocation);
    // The bundle location is not used to load anything: the class must already be registered under
    // this name.
    const QuorxCocoaClass* cls = objc_getClass(name);
    if (cls == nullptr)
        return fail("factory class not found");
    if (mFactory == nullptr)
        mFactory = cls->allocInit();
    NSView* view = nullptr;
    {
        NSAutoreleasePool pool;
        view = mFactory->uiViewForAudioUnit(mUnit, NSSize{400, 300});
        if (view != nullptr)
            view->retain(); // the host keeps it past the pool
    }
    // The factory is kept after this failure and goes with closeView.
    if (view == nullptr)
        return fail("the factory gave no view");
    // View and window are overwritten, so closeView has to come between two openView calls.
    mView = view;
    mWindow = new NSWindow(parentWindow);
    mWindow->setContentView(mView);
    return true;
}

void AUHostDriver::closeView()
{
    if (mWindow != nullptr)
    {
        // The window lets go of the view before it is released; the view then loses the reference
        // that openView took. Null checks make repeated calls harmless.
        mWindow->setContentView(nullptr);
        mWindow->release();
        mWindow = nullptr;
    }
    if (mView != nullptr)
    {
        mView->release();
        mView = nullptr;
    }
    if (mFactory != nullptr)
    {
        mFactory->release();
        mFactory = nullptr;
    }
}

void AUHostDriver::bringViewToFront()
{
    if (mWindow != nullptr)
        mWindow->makeKeyAndOrderFront();
}

std::string AUHostDriver::factoryDescription()
{
    if (mFactory == nullptr)
        return {};
    CFStringRef text = mFactory->description();
    char buffer[256] = {};
    CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8);
    // The description is a reference the caller must release, so the text is copied first.
    CFRelease(text);
    return buffer;
}

void AUHostDriver::runLoop(double seconds)
{
    // Runs the calling thread's loop; the final 0 keeps it going after a source was handled, until
    // the time is up.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, seconds, 0);
}
