// The Component Manager's instances and the Audio Toolbox calls: each unit call packs its
// arguments in call order into ComponentParameters and goes through the component's entry.
#include <AudioToolbox/AudioUnit.h>

#include <cstring>
#include <type_traits>
#include <mutex>
#include <vector>

// Lets a host open components and drive units through plain functions that know nothing of the
// classes behind them. The instance record ties an entry routine to a storage pointer, and call
// hands both the packed arguments and that pointer to the entry. Opening creates the record and
// sends the open selector, during which the entry can attach its object with
// SetComponentInstanceStorage; closing sends the close selector and frees the record. Beside this
// path, a process-wide list of listeners under gListenersLock receives events synchronously from
// AUEventListenerNotify.
struct ComponentInstanceRecord
{
    ComponentRoutine entry = nullptr;
    void* storage = nullptr;
};

namespace
{
// Integers are widened by value, so a UInt32 returns unchanged when the receiver casts back;
// pointers need their own branch because static_cast cannot turn them into integers.
template <class T> intptr_t word(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<intptr_t>(value);
    else
        return static_cast<intptr_t>(value);
}
// Chosen over the template for floats and carries the bit pattern: 0.5f travels as 0x3F000000,
// where a plain conversion would cut it to 0. The receiver must copy the low 32 bits back into a
// float.
intptr_t word(float value)
{
    UInt32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return static_cast<intptr_t>(bits);
}

// Builds the parameter block on the stack and returns the entry's result unchanged. The block dies
// with the call, so an entry must not keep its address.
template <class... Args> ComponentResult call(ComponentInstance instance, SInt16 what, Args... args)
{
    if (instance == nullptr || instance->entry == nullptr)
        return badComponentInstance;
    ComponentParameters p{};
    p.what = what;
    // Size in bytes of the packed words: 6 arguments of 8 bytes give 48 on a 64-bit build.
    p.paramSize = static_cast<UInt8>(sizeof...(Args) * sizeof(intptr_t));
    // The comma fold below runs left to right, so the first argument lands in params[0]; the
    // receiving dispatcher relies on that order.
    int i = 0;
    ((p.params[i++] = word(args)), ...);
    return instance->entry(&p, instance->storage);
}

struct Registration
{
    void* object;
    AudioUnitEvent event;
};
} // namespace

// One listener: the callback with its user data and the events it asked for. It is created by
// AUEventListenerCreate, and gListeners holds it until AUListenerDispose deletes it.
struct AUListenerBase
{
    AUEventListenerProc proc = nullptr;
    void* userData = nullptr;
    std::vector<Registration> registrations;
};

namespace
{
std::mutex gListenersLock;
std::vector<AUListenerBase*> gListeners;

// The event kinds use different members of mArgument, so the type decides which one is compared.
// If only one side is a property change the types differ and the result is false. For other events
// the type is left to the caller, which compares it first.
bool sameTarget(const AudioUnitEvent& a, const AudioUnitEvent& b)
{
    if (a.mEventType == kAudioUnitEvent_PropertyChange || b.mEventType == kAudioUnitEvent_PropertyChange)
    {
        const auto &x = a.mArgument.mProperty, &y = b.mArgument.mProperty;
        return a.mEventType == b.mEventType && x.mAudioUnit == y.mAudioUnit &&
               x.mPropertyID == y.mPropertyID && x.mScope == y.mScope && x.mElement == y.mElement;
    }
    const auto &x = a.mArgument.mParameter, &y = b.mArgument.mParameter;
    return x.mAudioUnit == y.mAudioUnit && x.mParameterID == y.mParameterID && x.mScope == y.mScope &&
           x.mElement == y.mElement;
}
} // namespace

extern "C"
{
    ComponentInstance QuorxOpenComponent(ComponentRoutine entry)
    {
        if (entry == nullptr)
            return nullptr;
        auto* instance = new ComponentInstanceRecord{entry, nullptr};
        // The record must exist before the entry runs, since the entry receives it as its first
        // argument while storage is still null. Any result other than noErr undoes the opening and
        // the caller gets null.
        if (call(instance, kComponentOpenSelect, instance) != noErr)
        {
            delete instance;
            return nullptr;
        }
        return instance;
    }

    OSErr CloseComponent(ComponentInstance instance)
    {
        if (instance == nullptr)
            return static_cast<OSErr>(-2002);
        // Sent before the delete, because call still reads the entry and storage from the record.
        // The result is ignored: the record goes either way, and the handle is invalid afterwards.
        call(instance, kComponentCloseSelect, instance);
        delete instance;
        return 0;
    }

    void* GetComponentInstanceStorage(ComponentInstance instance)
    {
        return instance != nullptr ? instance->storage : nullptr;
    }

    void SetComponentInstanceStorage(ComponentInstance instance, void* storage)
    {
        if (instance != nullptr)
            instance->storage = storage;
    }

    ComponentResult CallComponentDispatch(ComponentInstance instance, ComponentParameters* params)
    {
        if (instance == nullptr || instance->entry == nullptr)
            return badComponentInstance;
        return instance->entry(params, instance->storage);
    }

    ComponentResult CallComponentVersion(ComponentInstance instance)
    {
        return call(instance, kComponentVersionSelect);
    }

    OSStatus AudioUnitInitialize(AudioUnit unit)
    {
        return call(unit, kAudioUnitInitializeSelect);
    }

    OSStatus AudioUnitUninitialize(AudioUnit unit)
    {
        return call(unit, kAudioUnitUninitializeSelect);
    }

    OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                      AudioUnitElement element, UInt32* outDataSize, Boolean* outWritable)
    {
        return call(unit, kAudioUnitGetPropertyInfoSelect, id, scope, element, outDataSize, outWritable);
    }

    OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, void* outData, UInt32* ioDataSize)
    {
        return call(unit, kAudioUnitGetPropertySelect, id, scope, element, outData, ioDataSize);
    }

    OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, const void* inData, UInt32 inDataSize)
    {
        return call(unit, kAudioUnitSetPropertySelect, id, scope, element, inData, inDataSize);
    }

    OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                                   AudioUnitElement element, AudioUnitParameterValue* outValue)
    {
        return call(unit, kAudioUnitGetParameterSelect, id, scope, element, outValue);
    }

    OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                                   AudioUnitElement element, AudioUnitParameterValue value,
                                   UInt32 bufferOffsetInFrames)
    {
        return call(unit, kAudioUnitSetParameterSelect, id, scope, element, value, bufferOffsetInFrames);
    }

    OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element)
    {
        return call(unit, kAudioUnitResetSelect, scope, element);
    }

    OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags,
                             const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                             UInt32 inNumberFrames, AudioBufferList* ioData)
    {
        return call(unit, kAudioUnitRenderSelect, ioActionFlags, inTimeStamp, inOutputBusNumber,
                    inNumberFrames, ioData);
    }

    OSStatus MusicDeviceMIDIEvent(MusicDeviceComponent unit, UInt32 status, UInt32 data1, UInt32 data2,
                                  UInt32 offsetSampleFrame)
    {
        return call(unit, kMusicDeviceMIDIEventSelect, status, data1, data2, offsetSampleFrame);
    }

    OSStatus MusicDeviceSysEx(MusicDeviceComponent unit, const UInt8* data, UInt32 length)
    {
        return call(unit, kMusicDeviceSysExSelect, data, length);
    }

    OSStatus MusicDeviceStartNote(MusicDeviceComponent unit, MusicDeviceInstrumentID instrument,
                                  MusicDeviceGroupID group, NoteInstanceID* outNoteInstanceID,
                                  UInt32 offsetSampleFrame, const MusicDeviceNoteParams* params)
    {
        // MusicDeviceBase::ComponentEntryDispatch reads these five words by index, params being
        // p[4], so a change of order here must be made there too.
        return call(unit, kMusicDeviceStartNoteSelect, instrument, group, outNoteInstanceID,
                    offsetSampleFrame, params);
    }

    OSStatus MusicDeviceStopNote(MusicDeviceComponent unit, MusicDeviceGroupID group,
                                 NoteInstanceID noteInstanceID, UInt32 offsetSampleFrame)
    {
        return call(unit, kMusicDeviceStopNoteSelect, group, noteInstanceID, offsetSampleFrame);
    }

    OSStatus AUParameterSet(AUParameterListenerRef sendingListener, void* sendingObject,
                            const AudioUnitParameter* parameter, AudioUnitParameterValue value,
                            UInt32 bufferOffsetInFrames)
    {
        if (parameter == nullptr)
            return kAudioUnitErr_InvalidParameter;
        return AudioUnitSetParameter(parameter->mAudioUnit, parameter->mParameterID, parameter->mScope,
                                     parameter->mElement, value, bufferOffsetInFrames);
    }

    OSStatus AUEventListenerNotify(AUEventListenerRef sendingListener, void* sendingObject,
                                   const AudioUnitEvent* event)
    {
        if (event == nullptr)
            return kAudioUnitErr_InvalidParameter;
        // The value a change event carries is read back from the unit, as the host's listeners see it.
        AudioUnitParameterValue value = 0;
        // Done before gListenersLock is taken, so the unit's code runs without the lock. Other
        // event types pass 0 to the listeners.
        if (event->mEventType == kAudioUnitEvent_ParameterValueChange)
        {
            const auto& p = event->mArgument.mParameter;
            AudioUnitGetParameter(p.mAudioUnit, p.mParameterID, p.mScope, p.mElement, &value);
        }
        const std::lock_guard<std::mutex> guard(gListenersLock);
        for (AUListenerBase* l : gListeners)
        {
            // The sender is skipped so that it does not hear its own change; a null
            // sendingListener matches none, and then no listener is left out.
            if (l == sendingListener)
                continue;
            for (const Registration& r : l->registrations)
                if (r.event.mEventType == event->mEventType && sameTarget(r.event, *event))
                {
                    l->proc(l->userData, sendingObject, event, 0, value);
                    // One call per listener, even when it registered the same event twice.
                    break;
                }
        }
        return noErr;
    }

    OSStatus AUEventListenerCreate(AUEventListenerProc proc, void* userData, CFRunLoopRef, CFStringRef,
                                   Float32, Float32, AUEventListenerRef* outListener)
    {
        if (proc == nullptr || outListener == nullptr)
            return kAudioUnitErr_InvalidParameter;
        auto* l = new AUListenerBase();
        // The run loop and the two intervals are not used: callbacks run on the thread that
        // notifies, during its call.
        l->proc = proc;
        l->userData = userData;
        const std::lock_guard<std::mutex> guard(gListenersLock);
        gListeners.push_back(l);
        *outListener = l;
        return noErr;
    }

    OSStatus AUEventListenerAddEventType(AUEventListenerRef listener, void* object,
                                         const AudioUnitEvent* event)
    {
        if (listener == nullptr || event == nullptr)
            return kAudioUnitErr_InvalidParameter;
        const std::lock_guard<std::mutex> guard(gListenersLock);
        // The event is copied, so the caller's own may go out of scope; repeated registrations are
        // kept.
        listener->registrations.push_back({object, *event});
        return noErr;
    }

    OSStatus AUListenerDispose(AUEventListenerRef listener)
    {
        const std::lock_guard<std::mutex> guard(gListenersLock);
        // The pointer is looked up before anything is read through it, so null or a pointer that
        // is not in the list gives an error and no delete.
        for (auto it = gListeners.begin(); it != gListeners.end(); ++it)
            if (*it == listener)
            {
                gListeners.erase(it);
                delete listener;
                return noErr;
            }
        return kAudioUnitErr_InvalidParameter;
    }
}
