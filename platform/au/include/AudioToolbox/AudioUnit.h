// Audio Unit types, constants, error codes and property ids, the Component Manager's entry
// protocol and the Audio Toolbox calls (unit calls, parameter set, event listeners).
// Values are those of the public Audio Unit interface; the calls live in the shared system library.
#ifndef QUORX_AU_AUDIOUNIT_H
#define QUORX_AU_AUDIOUNIT_H

#include <CoreFoundation/CoreFoundation.h>

#include <cstddef>

// Sets the binary contract through which a host drives an Audio Unit. An instance is an opaque
// pointer behind one entry routine, which takes a selector with an array of words and answers a
// status. A host opens an instance, initializes it, exchanges properties and parameters addressed
// by id, scope and element, renders, then uninitializes and closes it. Changes also travel to
// listeners as tagged event records. Separately built modules share these values and struct
// layouts, so changing one breaks modules already built.
#define FOUR_CHAR_CODE(a, b, c, d)                                                                           \
    ((OSType)(((UInt32)(a) << 24) | ((UInt32)(b) << 16) | ((UInt32)(c) << 8) | (UInt32)(d)))

// The same 32-bit type as OSStatus, so noErr and the kAudioUnitErr_ codes pass through a component
// entry unchanged.
typedef SInt32 ComponentResult;

// ---- Component Manager -------------------------------------------------------------------------
struct ComponentInstanceRecord;
// This and the three names below are one pointer type, so the compiler accepts any instance where
// a music device is expected.
typedef ComponentInstanceRecord* ComponentInstance;
typedef ComponentInstance AudioComponentInstance;
typedef ComponentInstance AudioUnit;
typedef AudioUnit MusicDeviceComponent;

// The arguments of one call, in call order, one pointer-sized word each.
enum
{
    // The longest unit calls below take six arguments counting the unit, so eight words hold any
    // of them.
    kComponentMaxParams = 8
};
struct ComponentParameters
{
    UInt8 flags;
    // With 8-byte words, six arguments make 48 and the full array 64, well within a UInt8.
    UInt8 paramSize; // bytes of params used
    SInt16 what;     // the selector
    // Assigning a Float32 here converts it and drops the fraction, 0.5 becoming 0, so a float
    // argument needs its bits copied in and out instead.
    intptr_t params[kComponentMaxParams];
};
// In the Component Manager protocol, storage is the pointer set for the instance with
// SetComponentInstanceStorage, and what in params picks the call.
typedef ComponentResult (*ComponentRoutine)(ComponentParameters* params, void* storage);

// The manager's own selectors are negative and the unit's are positive, so one switch over what
// can serve both.
enum : SInt16
{
    kComponentOpenSelect = -1,
    kComponentCloseSelect = -2,
    kComponentCanDoSelect = -3,
    kComponentVersionSelect = -4,
    kComponentRegisterSelect = -5,
    kComponentTargetSelect = -6,
    kComponentUnregisterSelect = -7
};

// The casts are needed because the values exceed the SInt32 maximum; 0x80008001 becomes
// -2147450879, so these errors are negative like the Audio Unit ones.
enum : ComponentResult
{
    badComponentInstance = (ComponentResult)0x80008001,
    badComponentSelector = (ComponentResult)0x80008002
};

extern "C"
{
    // An instance of the component whose entry is given: the entry gets the open selector with the
    // instance as its one argument. Null when the open answered an error.
    QUORX_AU_API ComponentInstance QuorxOpenComponent(ComponentRoutine entry);
    // Answers a 16-bit OSErr, while the neighbouring calls answer 32-bit results.
    QUORX_AU_API OSErr CloseComponent(ComponentInstance instance);
    QUORX_AU_API void* GetComponentInstanceStorage(ComponentInstance instance);
    // A component usually calls this while handling the open selector, so that later calls find
    // its state.
    QUORX_AU_API void SetComponentInstanceStorage(ComponentInstance instance, void* storage);
    QUORX_AU_API ComponentResult CallComponentDispatch(ComponentInstance instance,
                                                       ComponentParameters* params);
    QUORX_AU_API ComponentResult CallComponentVersion(ComponentInstance instance);
}

// ---- Audio data -----------------------------------------------------------------------------------
struct AudioBuffer
{
    UInt32 mNumberChannels;
    // Bytes, not frames: 512 frames of 32-bit float take 2048 for one channel and 4096 for
    // interleaved stereo.
    UInt32 mDataByteSize;
    // A host may pass null to a render call to have the unit supply its own buffer.
    void* mData;
};
struct AudioBufferList
{
    UInt32 mNumberBuffers;
    // Allocate offsetof(AudioBufferList, mBuffers) plus the buffer count times
    // sizeof(AudioBuffer). With 8-byte pointers, two buffers need 8 + 2 * 16 = 40 bytes, while
    // sizeof(AudioBufferList) is only 24.
    AudioBuffer mBuffers[1]; // variable length
};

struct SMPTETime
{
    SInt16 mSubframes, mSubframeDivisor;
    UInt32 mCounter, mType, mFlags;
    SInt16 mHours, mMinutes, mSeconds, mFrames;
};
struct AudioTimeStamp
{
    Float64 mSampleTime;
    UInt64 mHostTime;
    Float64 mRateScalar;
    UInt64 mWordClockTime;
    SMPTETime mSMPTETime;
    // Tells which of the fields above hold a value; test the matching bit before reading one.
    UInt32 mFlags;
    UInt32 mReserved;
};
enum : UInt32
{
    kAudioTimeStampSampleTimeValid = 1u << 0,
    kAudioTimeStampHostTimeValid = 1u << 1
};

struct AudioStreamBasicDescription
{
    Float64 mSampleRate;
    UInt32 mFormatID;
    UInt32 mFormatFlags;
    UInt32 mBytesPerPacket;
    UInt32 mFramesPerPacket;
    // For non-interleaved audio this covers one channel's buffer: stereo float has 4 bytes per
    // frame here, against 8 when interleaved.
    UInt32 mBytesPerFrame;
    UInt32 mChannelsPerFrame;
    UInt32 mBitsPerChannel;
    UInt32 mReserved;
};
enum : UInt32
{
    kAudioFormatLinearPCM = FOUR_CHAR_CODE('l', 'p', 'c', 'm'),
    kAudioFormatFlagIsFloat = 1u << 0,
    kAudioFormatFlagIsPacked = 1u << 3,
    kAudioFormatFlagIsNonInterleaved = 1u << 5,
    // Equals 1 | 8 = 9; non-interleaved float adds 32 and gives 41.
    kAudioFormatFlagsNativeFloatPacked = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked
};

// ---- Audio Unit ids -----------------------------------------------------------------------------
typedef UInt32 AudioUnitPropertyID;
typedef UInt32 AudioUnitScope;
// An index within a scope, such as the bus number in the input or output scope.
typedef UInt32 AudioUnitElement;
typedef UInt32 AudioUnitParameterID;
typedef Float32 AudioUnitParameterValue;
typedef UInt32 AudioUnitRenderActionFlags;
typedef UInt32 AudioUnitParameterUnit;
typedef UInt32 AudioUnitParameterOptions;
typedef UInt32 MusicDeviceInstrumentID;
typedef UInt32 MusicDeviceGroupID;
typedef UInt32 NoteInstanceID;

struct ComponentDescription
{
    OSType componentType;
    OSType componentSubType;
    OSType componentManufacturer;
    UInt32 componentFlags;
    UInt32 componentFlagsMask;
};
typedef ComponentDescription AudioComponentDescription;

enum : OSType
{
    // Packs to 0x61756D75, the first character in the highest byte.
    kAudioUnitType_MusicDevice = FOUR_CHAR_CODE('a', 'u', 'm', 'u'),
    kAudioUnitCarbonViewComponentType = FOUR_CHAR_CODE('a', 'u', 'v', 'w')
};

enum : AudioUnitScope
{
    kAudioUnitScope_Global = 0,
    kAudioUnitScope_Input = 1,
    kAudioUnitScope_Output = 2,
    kAudioUnitScope_Group = 3,
    kAudioUnitScope_Part = 4,
    kAudioUnitScope_Note = 5
};

// The ids have gaps and the music device one starts at 1000, so they don't suit use as array
// indexes.
enum : AudioUnitPropertyID
{
    kAudioUnitProperty_ClassInfo = 0,
    kAudioUnitProperty_MakeConnection = 1,
    kAudioUnitProperty_SampleRate = 2,
    kAudioUnitProperty_ParameterList = 3,
    kAudioUnitProperty_ParameterInfo = 4,
    kAudioUnitProperty_FastDispatch = 5,
    kAudioUnitProperty_CPULoad = 6,
    kAudioUnitProperty_StreamFormat = 8,
    kAudioUnitProperty_ElementCount = 11,
    kAudioUnitProperty_Latency = 12,
    kAudioUnitProperty_SupportedNumChannels = 13,
    kAudioUnitProperty_MaximumFramesPerSlice = 14,
    kAudioUnitProperty_ParameterValueStrings = 16,
    kAudioUnitProperty_GetUIComponentList = 18,
    kAudioUnitProperty_AudioChannelLayout = 19,
    kAudioUnitProperty_TailTime = 20,
    kAudioUnitProperty_BypassEffect = 21,
    kAudioUnitProperty_LastRenderError = 22,
    kAudioUnitProperty_SetRenderCallback = 23,
    kAudioUnitProperty_FactoryPresets = 24,
    kAudioUnitProperty_ContextName = 25,
    kAudioUnitProperty_RenderQuality = 26,
    kAudioUnitProperty_HostCallbacks = 27,
    kAudioUnitProperty_CurrentPreset = 28,
    kAudioUnitProperty_InPlaceProcessing = 29,
    kAudioUnitProperty_ElementName = 30,
    kAudioUnitProperty_CocoaUI = 31,
    kAudioUnitProperty_PresentPreset = 36,
    kMusicDeviceProperty_InstrumentCount = 1000
};

// The codes are not contiguous, so a range check would also accept values that are not listed.
enum : OSStatus
{
    kAudioUnitErr_InvalidProperty = -10879,
    kAudioUnitErr_InvalidParameter = -10878,
    kAudioUnitErr_InvalidElement = -10877,
    kAudioUnitErr_NoConnection = -10876,
    kAudioUnitErr_FailedInitialization = -10875,
    kAudioUnitErr_TooManyFramesToProcess = -10874,
    kAudioUnitErr_InvalidFile = -10871,
    kAudioUnitErr_FormatNotSupported = -10868,
    kAudioUnitErr_Uninitialized = -10867,
    kAudioUnitErr_InvalidScope = -10866,
    kAudioUnitErr_PropertyNotWritable = -10865,
    kAudioUnitErr_CannotDoInCurrentContext = -10863,
    kAudioUnitErr_InvalidPropertyValue = -10851,
    kAudioUnitErr_PropertyNotInUse = -10850,
    kAudioUnitErr_Initialized = -10849,
    kAudioUnitErr_InvalidOfflineRender = -10848,
    kAudioUnitErr_Unauthorized = -10847
};

// Single bits that may be combined in one word; test them with a mask, not with equality.
enum : AudioUnitRenderActionFlags
{
    kAudioUnitRenderAction_PreRender = 1u << 2,
    kAudioUnitRenderAction_PostRender = 1u << 3,
    kAudioUnitRenderAction_OutputIsSilence = 1u << 4,
    kAudioOfflineUnitRenderAction_Preflight = 1u << 5,
    kAudioOfflineUnitRenderAction_Render = 1u << 6,
    kAudioOfflineUnitRenderAction_Complete = 1u << 7,
    kAudioUnitRenderAction_PostRenderError = 1u << 8
};

// Component selectors of an Audio Unit and of a music device.
enum : SInt16
{
    // Unit selectors stay below 0x0100 and music device selectors start at 0x0101, so the two
    // groups never collide.
    kAudioUnitInitializeSelect = 0x0001,
    kAudioUnitUninitializeSelect = 0x0002,
    kAudioUnitGetPropertyInfoSelect = 0x0003,
    kAudioUnitGetPropertySelect = 0x0004,
    kAudioUnitSetPropertySelect = 0x0005,
    kAudioUnitGetParameterSelect = 0x0006,
    kAudioUnitSetParameterSelect = 0x0007,
    kAudioUnitResetSelect = 0x0009,
    kAudioUnitAddPropertyListenerSelect = 0x000A,
    kAudioUnitRemovePropertyListenerSelect = 0x000B,
    kAudioUnitRenderSelect = 0x000E,
    kMusicDeviceMIDIEventSelect = 0x0101,
    kMusicDeviceSysExSelect = 0x0102,
    kMusicDevicePrepareInstrumentSelect = 0x0103,
    kMusicDeviceReleaseInstrumentSelect = 0x0104,
    kMusicDeviceStartNoteSelect = 0x0105,
    kMusicDeviceStopNoteSelect = 0x0106
};

enum : AudioUnitParameterUnit
{
    kAudioUnitParameterUnit_Generic = 0
};
enum : AudioUnitParameterOptions
{
    kAudioUnitParameterFlag_HasCFNameString = 1u << 27,
    kAudioUnitParameterFlag_IsReadable = 1u << 30,
    // The unsigned 1u matters, as bit 31 doesn't fit a positive int. Readable and writable
    // together give 0xC0000000.
    kAudioUnitParameterFlag_IsWritable = 1u << 31
};

struct AudioUnitParameterInfo
{
    // Holds at most 51 characters and the terminating zero.
    char name[52];
    CFStringRef unitName;
    UInt32 clumpID;
    // Meaningful when flags has kAudioUnitParameterFlag_HasCFNameString; otherwise readers use
    // name.
    CFStringRef cfNameString;
    AudioUnitParameterUnit unit;
    AudioUnitParameterValue minValue;
    AudioUnitParameterValue maxValue;
    AudioUnitParameterValue defaultValue;
    AudioUnitParameterOptions flags;
};

// One supported pairing of channel counts; 0 in and 2 out describes a stereo instrument. Negative
// counts are wildcards in the Audio Unit convention, hence the signed type.
struct AUChannelInfo
{
    SInt16 inChannels;
    SInt16 outChannels;
};

struct AudioUnitCocoaViewInfo
{
    CFURLRef mCocoaAUViewBundleLocation;
    // Variable length: the class count comes from the property size, (size - sizeof(CFURLRef)) /
    // sizeof(CFStringRef). With 8-byte pointers, 16 bytes mean one class and 24 mean two.
    CFStringRef mCocoaAUViewClass[1];
};

struct MusicDeviceNoteParams
{
    // Counts the float values that follow, so a note with just pitch and velocity has 2.
    UInt32 argCount;
    // A MIDI note number that may have a fraction: 60.5 lies a quarter tone above middle C.
    Float32 mPitch;
    Float32 mVelocity;
};

typedef OSStatus (*HostCallback_GetBeatAndTempo)(void* hostUserData, Float64* outCurrentBeat,
                                                 Float64* outCurrentTempo);
typedef OSStatus (*HostCallback_GetMusicalTimeLocation)(void* hostUserData,
                                                        UInt32* outDeltaSampleOffsetToNextBeat,
                                                        Float32* outTimeSigNumerator,
                                                        UInt32* outTimeSigDenominator,
                                                        Float64* outCurrentMeasureDownBeat);
// The cycle start and end beats are of use only when outIsCycling comes back true.
typedef OSStatus (*HostCallback_GetTransportState)(void* hostUserData, Boolean* outIsPlaying,
                                                   Boolean* outTransportStateChanged,
                                                   Float64* outCurrentSampleInTimeLine, Boolean* outIsCycling,
                                                   Float64* outCycleStartBeat, Float64* outCycleEndBeat);
struct HostCallbackInfo
{
    // Handed back as the first argument of each callback, which is how the host finds its own
    // state.
    void* hostUserData;
    // A host may leave any of the three procs null, so test each one before calling it.
    HostCallback_GetBeatAndTempo beatAndTempoProc;
    HostCallback_GetMusicalTimeLocation musicalTimeLocationProc;
    HostCallback_GetTransportState transportStateProc;
};

// ---- Parameters and events ------------------------------------------------------------------------
struct AudioUnitParameter
{
    AudioUnit mAudioUnit;
    AudioUnitParameterID mParameterID;
    AudioUnitScope mScope;
    AudioUnitElement mElement;
};
struct AudioUnitProperty
{
    AudioUnit mAudioUnit;
    AudioUnitPropertyID mPropertyID;
    AudioUnitScope mScope;
    AudioUnitElement mElement;
};
typedef UInt32 AudioUnitEventType;
enum : AudioUnitEventType
{
    kAudioUnitEvent_ParameterValueChange = 0,
    kAudioUnitEvent_BeginParameterChangeGesture = 1,
    kAudioUnitEvent_EndParameterChangeGesture = 2,
    kAudioUnitEvent_PropertyChange = 3
};
struct AudioUnitEvent
{
    AudioUnitEventType mEventType;
    // mEventType tells which member is live: mProperty for kAudioUnitEvent_PropertyChange,
    // mParameter for the value change and both gesture events.
    union
    {
        AudioUnitParameter mParameter;
        AudioUnitProperty mProperty;
    } mArgument;
};

// The same type as AUEventListenerRef, so an event listener can be named as the sender in
// AUParameterSet and won't be told of its own change.
typedef struct AUListenerBase* AUParameterListenerRef;
typedef struct AUListenerBase* AUEventListenerRef;
typedef void (*AUEventListenerProc)(void* userData, void* object, const AudioUnitEvent* event,
                                    UInt64 hostTime, AudioUnitParameterValue value);

extern "C"
{
    QUORX_AU_API OSStatus AudioUnitInitialize(AudioUnit unit);
    QUORX_AU_API OSStatus AudioUnitUninitialize(AudioUnit unit);
    // Ask this first when a property's size varies, then allocate that many bytes for
    // AudioUnitGetProperty.
    QUORX_AU_API OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id,
                                                   AudioUnitScope scope, AudioUnitElement element,
                                                   UInt32* outDataSize, Boolean* outWritable);
    // ioDataSize goes in as the capacity of outData and comes back as the bytes written, so reset
    // it before reusing it for another call.
    QUORX_AU_API OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                               AudioUnitElement element, void* outData, UInt32* ioDataSize);
    QUORX_AU_API OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                               AudioUnitElement element, const void* inData,
                                               UInt32 inDataSize);
    QUORX_AU_API OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                                                AudioUnitElement element, AudioUnitParameterValue* outValue);
    // The offset counts frames from the start of the next rendered slice, which places a change
    // inside a block.
    QUORX_AU_API OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope,
                                                AudioUnitElement element, AudioUnitParameterValue value,
                                                UInt32 bufferOffsetInFrames);
    QUORX_AU_API OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element);
    // inNumberFrames must not exceed the unit's MaximumFramesPerSlice property; a larger request
    // is what kAudioUnitErr_TooManyFramesToProcess stands for. ioActionFlags is read and written,
    // so the unit can report silence through it.
    QUORX_AU_API OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags,
                                          const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber,
                                          UInt32 inNumberFrames, AudioBufferList* ioData);
    // status carries the message type in its high four bits and the channel in its low four: 0x92
    // is a note-on for the third channel.
    QUORX_AU_API OSStatus MusicDeviceMIDIEvent(MusicDeviceComponent unit, UInt32 status, UInt32 data1,
                                               UInt32 data2, UInt32 offsetSampleFrame);
    QUORX_AU_API OSStatus MusicDeviceSysEx(MusicDeviceComponent unit, const UInt8* data, UInt32 length);
    // Keep the id written to outNoteInstanceID: MusicDeviceStopNote needs it, with the same group,
    // to end this note.
    QUORX_AU_API OSStatus MusicDeviceStartNote(MusicDeviceComponent unit, MusicDeviceInstrumentID instrument,
                                               MusicDeviceGroupID group, NoteInstanceID* outNoteInstanceID,
                                               UInt32 offsetSampleFrame, const MusicDeviceNoteParams* params);
    QUORX_AU_API OSStatus MusicDeviceStopNote(MusicDeviceComponent unit, MusicDeviceGroupID group,
                                              NoteInstanceID noteInstanceID, UInt32 offsetSampleFrame);

    // Sets the parameter through the unit; listeners other than the sender hear of it.
    QUORX_AU_API OSStatus AUParameterSet(AUParameterListenerRef sendingListener, void* sendingObject,
                                         const AudioUnitParameter* parameter, AudioUnitParameterValue value,
                                         UInt32 bufferOffsetInFrames);
    // Delivered at once to every listener registered for the event (type and parameter or property).
    QUORX_AU_API OSStatus AUEventListenerNotify(AUEventListenerRef sendingListener, void* sendingObject,
                                                const AudioUnitEvent* event);
    // A new listener hears nothing until AUEventListenerAddEventType registers events for it; end
    // its life with AUListenerDispose.
    QUORX_AU_API OSStatus AUEventListenerCreate(AUEventListenerProc proc, void* userData,
                                                CFRunLoopRef runLoop, CFStringRef runLoopMode,
                                                Float32 notificationInterval, Float32 valueChangeGranularity,
                                                AUEventListenerRef* outListener);
    // Called once per event of interest. In event, fill in the type and the union member that
    // belongs to it, since both decide what matches.
    QUORX_AU_API OSStatus AUEventListenerAddEventType(AUEventListenerRef listener, void* object,
                                                      const AudioUnitEvent* event);
    // Dispose of a listener before freeing the userData or objects its proc uses, as a later event
    // would still hand them over.
    QUORX_AU_API OSStatus AUListenerDispose(AUEventListenerRef listener);
}

#endif // QUORX_AU_AUDIOUNIT_H
