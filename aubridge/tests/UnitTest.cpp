// The unit through its exported entries, as a host drives it, with the recording plug-in under
// the bundle name the unit loads: initialisation codes, parameters, properties, the host callback,
// state, rendering and MIDI, and the Cocoa view in an X11 window under an Xvfb of its own.
#include "AUHostDriver.h"
#include "FakeVstPlugin.h"
#include "TestDataRoot.h"

#include "HostXvfb.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The same file the unit loads by its bundle name, opened here as well so that the tests and the
// unit look at one State.
const std::string kFakeSo = std::string(QUORX_FAKE_VST_DIR) + "/QUORX2.vst/QUORX2.so";
constexpr OSType kSubType = FOUR_CHAR_CODE('Q', 'r', 'x', '2');
constexpr OSType kManufacturer = FOUR_CHAR_CODE('V', 'e', 'l', 'o');
// A property of this unit's own. Its value is the pointer kept in the component instance's
// storage, and it can be read but not set.
constexpr AudioUnitPropertyID kUnitAddress = 64000;

using aubridge_test::xvfbServer;
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new aubridge_test::HostXvfb);

class Unit : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        quorxtest::TestDataRoot::path();
        fake = dlopen(kFakeSo.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(fake, nullptr) << dlerror();
        state = reinterpret_cast<fakevst::StateFunction>(dlsym(fake, "quorxFakeState"))();
        // The fake cannot link to the driver, so it receives the run loop as a function pointer.
        // It needs it when nestSeconds is set. Both lookups rest on the module staying open, and
        // the fixture does not close it.
        reinterpret_cast<fakevst::SetRunLoopFunction>(dlsym(fake, "quorxFakeSetRunLoop"))(
            AUHostDriver::runLoop);
    }

    void SetUp() override
    {
        ::setenv("QUORX_VST_DIR", QUORX_FAKE_VST_DIR, 1);
        // Set again before each test because the presets test switches to another host's
        // identifier, which would otherwise carry over.
        QuorxSetMainBundleIdentifier("org.quorx.testhost");
        *state = fakevst::State{};
        std::string error;
        ASSERT_TRUE(driver.load(QUORX_AU_PATH, &error)) << error;
        // The component is open but not initialised here: the tests choose formats and plug-in
        // answers first and then call initialize themselves.
        ASSERT_TRUE(driver.open());
    }

    void TearDown() override { driver.unload(); }

    std::vector<fakevst::Call> callsOf(VstInt32 opcode) const { return fakevst::callsOf(*state, opcode); }
    // Index of the first call with this opcode at or after from, or -1. Passing an earlier result
    // as from finds what followed it, for example the effEditClose after a given effEditOpen.
    int indexOf(VstInt32 opcode, int from = 0) const
    {
        for (int i = from; i < state->numCalls; ++i)
            if (state->calls[i].opcode == opcode)
                return i;
        return -1;
    }
    // The plug-in's call into the host, as it makes one.
    VstIntPtr hostCall(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0)
    {
        // host and effect are recorded when the plug-in's entry runs, so a test must have
        // initialised the unit before it calls this.
        return state->host(state->effect, opcode, index, value, ptr, opt);
    }

    AUHostDriver driver;
    static inline void* fake = nullptr;
    static inline fakevst::State* state = nullptr;
};

TEST_F(Unit, VersionIsTheProductsAndLoadsThePlugIn)
{
    // Asking for the version is enough to load the plug-in, with no initialize before it. The
    // second request must find the instrument already there, so the entry count stays at 1.
    EXPECT_EQ(driver.version(), 0x20504);
    EXPECT_EQ(state->entryCalls, 1) << "Version runs Initialize";
    EXPECT_EQ(driver.version(), 0x20504);
    EXPECT_EQ(state->entryCalls, 1) << "the instrument is kept";
}

TEST_F(Unit, InitializeReportsEachFailure)
{
    // An existing folder without a bundle, so what fails is finding the bundle and not opening the
    // folder.
    const std::filesystem::path empty = quorxtest::TestDataRoot::path() / "empty-vst";
    std::filesystem::create_directories(empty);
    // first and second are the results of two initialize calls in a row on the same unit: a
    // failure repeats while its cause lasts, and a success can be repeated without harm.
    const struct
    {
        const char* what;
        UInt32 channels;
        bool bundleMissing, noInstance;
        int outputs;
        OSStatus first, second;
    } cases[] = {
        {"one output channel", 1, false, false, 2, kAudioUnitErr_FormatNotSupported,
         kAudioUnitErr_FormatNotSupported},
        {"bundle missing", 2, true, false, 2, kAudioUnitErr_FailedInitialization,
         kAudioUnitErr_FailedInitialization},
        {"no instance", 2, false, true, 2, kAudioUnitErr_FailedInitialization,
         kAudioUnitErr_FailedInitialization},
        {"ten outputs", 2, false, false, 10, kAudioUnitErr_FailedInitialization,
         kAudioUnitErr_FailedInitialization},
        {"stereo", 2, false, false, 2, noErr, noErr},
    };
    for (const auto& c : cases)
    {
        // A closed and reopened component starts without an instrument. It is closed before the
        // state is reset, so the old instrument's closing calls do not reach the new recording.
        driver.close();
        ASSERT_TRUE(driver.open());
        *state = fakevst::State{};
        state->noInstance = c.noInstance;
        state->numOutputs = c.outputs;
        ::setenv("QUORX_VST_DIR", c.bundleMissing ? empty.c_str() : QUORX_FAKE_VST_DIR, 1);
        // The format must be chosen before initialize, which fixes it. One channel is accepted
        // here and refused only by initialize.
        ASSERT_EQ(driver.setOutputChannels(c.channels), noErr) << c.what;
        EXPECT_EQ(driver.initialize(), c.first) << c.what;
        EXPECT_EQ(driver.initialize(), c.second) << c.what << ", again";
        // Rendering follows the result of initialize: after each kind of failure the unit counts
        // as uninitialised, even where a plug-in was loaded and then refused.
        const OSStatus silent = driver.render(64);
        EXPECT_EQ(silent, c.first == noErr ? OSStatus(noErr) : OSStatus(kAudioUnitErr_Uninitialized))
            << c.what;
    }
    // A missing bundle is tried again by a later Initialize.
    driver.close();
    ASSERT_TRUE(driver.open());
    *state = fakevst::State{};
    ::setenv("QUORX_VST_DIR", empty.c_str(), 1);
    // The unit is not reopened between this failure and the success below, so only the changed
    // folder can make the difference.
    EXPECT_EQ(driver.initialize(), kAudioUnitErr_FailedInitialization);
    ::setenv("QUORX_VST_DIR", QUORX_FAKE_VST_DIR, 1);
    EXPECT_EQ(driver.initialize(), noErr);
}

TEST_F(Unit, InitializeSendsTheBusRateAndNothingThatStartsThePlugIn)
{
    // Set before initialize, and chosen so that the rate found in the plug-in's call can be traced
    // to the output bus.
    ASSERT_EQ(driver.setOutputChannels(2, 48000.0), noErr);
    ASSERT_EQ(driver.initialize(), noErr);
    const auto rates = callsOf(effSetSampleRate);
    ASSERT_EQ(rates.size(), 1u);
    // effSetSampleRate carries the rate in the float argument, not in value.
    EXPECT_FLOAT_EQ(rates[0].opt, 48000.0f);
    // The opcodes come from two separate enums of the SDK; the casts give the list a single
    // element type.
    for (VstInt32 opcode :
         {VstInt32(effOpen), VstInt32(effMainsChanged), VstInt32(effSetBlockSize), VstInt32(effStartProcess)})
        EXPECT_TRUE(callsOf(opcode).empty()) << "opcode " << opcode;
    UInt32 size = sizeof(AudioStreamBasicDescription);
    AudioStreamBasicDescription format{};
    // Asks for 96000 where the bus runs at 48000, so accepting it would be a real change of
    // format.
    format.mSampleRate = 96000;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kAudioFormatFlagIsFloat;
    format.mChannelsPerFrame = 2;
    EXPECT_EQ(driver.setProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format, size),
              kAudioUnitErr_PropertyNotWritable)
        << "the stream format is fixed while initialised";
}

TEST_F(Unit, ParametersComeFromThePlugIn)
{
    ASSERT_EQ(driver.initialize(), noErr);
    AudioUnitParameterValue value = -1;
    EXPECT_EQ(AudioUnitGetParameter(driver.unit(), 548, kAudioUnitScope_Global, 0, &value), noErr);
    // The plug-in answers index / 1000, so a wrong index shows in the value: 548 gives 0.548.
    EXPECT_FLOAT_EQ(value, 0.548f);
    EXPECT_EQ(AudioUnitGetParameter(driver.unit(), 549, kAudioUnitScope_Global, 0, &value),
              kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(AudioUnitSetParameter(driver.unit(), 549, kAudioUnitScope_Global, 0, 0.5f, 0),
              kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(AudioUnitSetParameter(driver.unit(), 3, kAudioUnitScope_Global, 0, 0.5f, 0), noErr);

    UInt32 size = 0;
    bool writable = true;
    ASSERT_EQ(driver.propertyInfo(kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, size, writable),
              noErr);
    ASSERT_EQ(size, 549u * sizeof(AudioUnitParameterID));
    // 9999 lies outside the valid ids 0 to 548, so a slot the unit did not write fails the loop
    // below.
    std::vector<AudioUnitParameterID> ids(549, 9999);
    ASSERT_EQ(
        driver.getProperty(kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids.data(), size),
        noErr);
    for (UInt32 i = 0; i < ids.size(); ++i)
        ASSERT_EQ(ids[i], i);

    AudioUnitParameterInfo info{};
    size = sizeof info;
    // For this property the element argument is the parameter's id, here 17, and the name that
    // comes back proves it was passed on.
    ASSERT_EQ(driver.getProperty(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, 17, &info, size),
              noErr);
    EXPECT_STREQ(info.name, "Param 17");
    EXPECT_EQ(info.unit, kAudioUnitParameterUnit_Generic);
    EXPECT_EQ(info.minValue, 0.0f);
    EXPECT_EQ(info.maxValue, 1.0f);
    EXPECT_EQ(info.defaultValue, 0.0f);
    EXPECT_EQ(info.flags, kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable);
    EXPECT_EQ(driver.getProperty(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, 549, &info, size),
              kAudioUnitErr_InvalidPropertyValue);
}

TEST_F(Unit, PropertySizesFlagsAndAnswers)
{
    // The sizes are those of the structures on a 64-bit build: a URL and one class name are two
    // pointers, 16 bytes; a component description is five 4-byte fields, 20; a channel pair is two
    // 16-bit numbers, 4. A refused property has no size or flag to check.
    const struct
    {
        const char* what;
        AudioUnitPropertyID id;
        OSStatus result;
        UInt32 size;
        bool writable;
    } cases[] = {
        {"CocoaUI", kAudioUnitProperty_CocoaUI, noErr, 16, true},
        {"unit address", kUnitAddress, noErr, 8, false},
        {"GetUIComponentList", kAudioUnitProperty_GetUIComponentList, noErr, 20, false},
        {"SupportedNumChannels", kAudioUnitProperty_SupportedNumChannels, noErr, 4, false},
        {"ClassInfo", kAudioUnitProperty_ClassInfo, noErr, 8, true},
        {"FactoryPresets from another host", kAudioUnitProperty_FactoryPresets, kAudioUnitErr_InvalidProperty,
         0, false},
    };
    for (const auto& c : cases)
    {
        UInt32 size = 0;
        // Starts as the opposite of the expected answer, so a flag that was left unwritten fails.
        bool writable = !c.writable;
        EXPECT_EQ(driver.propertyInfo(c.id, kAudioUnitScope_Global, size, writable), c.result) << c.what;
        if (c.result == noErr)
        {
            EXPECT_EQ(size, c.size) << c.what;
            EXPECT_EQ(writable, c.writable) << c.what;
        }
    }

    // In this property -1 is a wildcard for any count, so the start values cannot pass for the
    // expected 0 in and 2 out.
    AUChannelInfo channels{-1, -1};
    UInt32 size = sizeof channels;
    ASSERT_EQ(driver.getProperty(kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0,
                                 &channels, size),
              noErr);
    EXPECT_EQ(channels.inChannels, 0);
    EXPECT_EQ(channels.outChannels, 2);

    ComponentDescription desc{};
    size = sizeof desc;
    ASSERT_EQ(
        driver.getProperty(kAudioUnitProperty_GetUIComponentList, kAudioUnitScope_Global, 0, &desc, size),
        noErr);
    // The older Carbon view component is described by type and by the unit's own subtype and
    // manufacturer; zero flags and mask put no further condition on the search.
    EXPECT_EQ(desc.componentType, FOUR_CHAR_CODE('a', 'u', 'v', 'w'));
    EXPECT_EQ(desc.componentSubType, kSubType);
    EXPECT_EQ(desc.componentManufacturer, kManufacturer);
    EXPECT_EQ(desc.componentFlags, 0u);
    EXPECT_EQ(desc.componentFlagsMask, 0u);

    void* address = nullptr;
    size = sizeof address;
    ASSERT_EQ(driver.getProperty(kUnitAddress, kAudioUnitScope_Global, 0, &address, size), noErr);
    // The answer is the pointer itself, which lets the view's code in the same process reach the
    // unit object directly.
    EXPECT_EQ(address, GetComponentInstanceStorage(driver.unit()));
    EXPECT_EQ(driver.setProperty(kUnitAddress, kAudioUnitScope_Global, 0, &address, 8),
              kAudioUnitErr_InvalidProperty);

    AudioUnitCocoaViewInfo view{};
    size = sizeof view;
    // The structure has room for one class name. Both references in it belong to the caller, which
    // is why they are released at the end together with the copied path.
    ASSERT_EQ(driver.getProperty(kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &view, size), noErr);
    char name[128] = {};
    ASSERT_TRUE(CFStringGetCString(view.mCocoaAUViewClass[0], name, sizeof name, kCFStringEncodingUTF8));
    EXPECT_STREQ(name, "QUORXUICreationClass");
    CFStringRef location = CFURLCopyFileSystemPath(view.mCocoaAUViewBundleLocation, kCFURLPOSIXPathStyle);
    char path[1024] = {};
    CFStringGetCString(location, path, sizeof path, kCFStringEncodingUTF8);
    // Compared as paths and not as strings. The unit's file lies directly in the folder that is
    // reported as the bundle.
    EXPECT_EQ(std::filesystem::path(path), std::filesystem::path(QUORX_AU_PATH).parent_path())
        << "the bundle holding the unit's code";
    CFRelease(location);
    CFRelease(view.mCocoaAUViewClass[0]);
    CFRelease(view.mCocoaAUViewBundleLocation);
}

TEST_F(Unit, PresetsOnlyForTheOneHostThatAsksForThem)
{
    // The same request is made three times: refused under the ordinary host name, answered as
    // uninitialised under the special one, and answered with an array after initialize. The name
    // is therefore checked before the instrument.
    CFArrayRef presets = nullptr;
    UInt32 size = sizeof presets;
    EXPECT_EQ(
        driver.getProperty(kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0, &presets, size),
        kAudioUnitErr_InvalidProperty);
    QuorxSetMainBundleIdentifier("com.motu.DigitalPerformer");
    EXPECT_EQ(
        driver.getProperty(kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0, &presets, size),
        kAudioUnitErr_Uninitialized);
    ASSERT_EQ(driver.initialize(), noErr);
    ASSERT_EQ(
        driver.getProperty(kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0, &presets, size),
        noErr);
    // The array is real but empty, and like other copied properties it belongs to the caller.
    EXPECT_EQ(CFArrayGetCount(presets), 0);
    CFRelease(presets);
}

TEST_F(Unit, HostCallbackAnswers)
{
    ASSERT_EQ(driver.initialize(), noErr);
    // The fake put these questions to the host while it was being created, so the answers are
    // already recorded when initialize returns.
    EXPECT_STREQ(state->vendorSeen, "VelorinAudioUnit");
    EXPECT_EQ(state->hostVersionSeen, 7);
    EXPECT_EQ(state->currentIdSeen, CCONST('K', 'z', 'm', 'w'));
    EXPECT_EQ(state->canDoSizeWindow, 1);
    EXPECT_EQ(state->canDoOther, 0);
    // An opcode the unit has no special answer for gives 0.
    EXPECT_EQ(hostCall(audioMasterIdle), 0) << "any other opcode";
    // Unit calls before the unit is stored in the instance answer 0.
    EXPECT_EQ(state->host(nullptr, audioMasterSizeWindow, 10, 10, nullptr, 0), 0);

    // Listening starts before the edits, because the notifications below are collected as they are
    // sent.
    driver.listenToParameters(8);
    EXPECT_EQ(hostCall(audioMasterBeginEdit, 5), 0);
    EXPECT_EQ(hostCall(audioMasterAutomate, 5, 0, nullptr, 0.75f), 0);
    EXPECT_EQ(hostCall(audioMasterEndEdit, 5), 0);
    const auto events = driver.events();
    // Begin, change and end must arrive as three separate events in this order, since a host
    // records an automation gesture between the first and the last.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, kAudioUnitEvent_BeginParameterChangeGesture);
    EXPECT_EQ(events[1].type, kAudioUnitEvent_ParameterValueChange);
    EXPECT_EQ(events[2].type, kAudioUnitEvent_EndParameterChangeGesture);
    for (const auto& e : events)
        EXPECT_EQ(e.parameter, 5u);

    // The answer is a pointer carried in an integer, so 0 means no time information. It stays 0
    // until the host supplies a tempo other than 0; with 133 it points to a structure whose flag
    // marks the tempo as valid.
    EXPECT_EQ(hostCall(audioMasterGetTime), 0) << "no host callbacks";
    ASSERT_EQ(driver.setHostTempo(0.0), noErr);
    EXPECT_EQ(hostCall(audioMasterGetTime), 0) << "a host tempo of 0";
    ASSERT_EQ(driver.setHostTempo(133.0), noErr);
    const auto* time = reinterpret_cast<const VstTimeInfo*>(hostCall(audioMasterGetTime));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->tempo, 133.0);
    EXPECT_EQ(time->flags & kVstTempoValid, kVstTempoValid);
    EXPECT_EQ(time->samplePos, 0.0) << "only the tempo is written";
    EXPECT_EQ(hostCall(audioMasterSizeWindow, 300, 200), 1) << "answered without an editor too";
}

TEST_F(Unit, StateRoundTripsTheChunkUnderData)
{
    // A count of live Core Foundation objects, used to show that the failed save leaves nothing
    // behind.
    const long live = QuorxCFLiveObjects();
    // Deliberately not null, so that the clearing of the pointer on failure can be seen.
    CFPropertyListRef saved = CFSTR("sentinel");
    EXPECT_EQ(driver.saveState(saved), kAudioUnitErr_Uninitialized) << "never initialised";
    EXPECT_EQ(saved, nullptr) << "the caller's pointer is cleared";
    EXPECT_EQ(QuorxCFLiveObjects(), live) << "the dictionary is released";
    // Made before loaded is counted and released at the very end, which is why the last check
    // expects loaded - 1.
    CFMutableDictionaryRef some = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    EXPECT_EQ(driver.restoreState(some), kAudioUnitErr_Uninitialized) << "no instrument yet";

    ASSERT_EQ(driver.initialize(), noErr);
    const long loaded = QuorxCFLiveObjects(); // the bundle now lives with the instrument
    // The fake now has 300 bytes to hand out. The pattern i * 7 + 3 is cut to a byte and repeats
    // only after 256 steps, so shifted or truncated data would not compare equal.
    state->chunkSize = 300;
    for (int i = 0; i < state->chunkSize; ++i)
        state->chunk[i] = static_cast<std::uint8_t>(i * 7 + 3);
    saved = nullptr;
    ASSERT_EQ(driver.saveState(saved), noErr);
    ASSERT_NE(saved, nullptr);
    // Borrowed from the dictionary: it stays valid until saved is released below and needs no
    // release of its own.
    auto data =
        static_cast<CFDataRef>(CFDictionaryGetValue(static_cast<CFDictionaryRef>(saved), CFSTR("data")));
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(CFGetTypeID(data), CFDataGetTypeID());
    ASSERT_EQ(CFDataGetLength(data), 300);
    EXPECT_EQ(std::memcmp(CFDataGetBytePtr(data), state->chunk, 300), 0);
    EXPECT_NE(CFDictionaryGetValue(static_cast<CFDictionaryRef>(saved), CFSTR("subtype")), nullptr)
        << "the rest of the class info stays";
    // The saved dictionary goes back unchanged, and restored holds what the plug-in itself
    // received.
    ASSERT_EQ(driver.restoreState(saved), noErr);
    ASSERT_EQ(state->restoredSize, 300);
    EXPECT_EQ(std::memcmp(state->restored, state->chunk, 300), 0);
    CFRelease(saved);

    // A state without the entry is accepted and leaves the plug-in as it is; an entry of the wrong
    // type is an error. Neither may send a chunk.
    const struct
    {
        const char* what;
        CFTypeRef data; // under "data"; null: no entry
        OSStatus result;
    } cases[] = {
        {"no data entry", nullptr, noErr},
        {"a string under data", CFSTR("not data"), -1},
    };
    for (const auto& c : cases)
    {
        // Cleared in each round, since the successful restore above left 300 here.
        state->restoredSize = 0;
        CFMutableDictionaryRef dict = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                &kCFTypeDictionaryValueCallBacks);
        if (c.data != nullptr)
            CFDictionarySetValue(dict, CFSTR("data"), c.data);
        EXPECT_EQ(driver.restoreState(dict), c.result) << c.what;
        EXPECT_EQ(state->restoredSize, 0) << c.what;
        CFRelease(dict);
    }
    EXPECT_EQ(driver.restoreState(nullptr), kAudioUnitErr_InvalidParameter);
    CFRelease(some);
    EXPECT_EQ(QuorxCFLiveObjects(), loaded - 1) << "the dictionary made before the load is gone too";
}

TEST_F(Unit, RenderClearsProcessesAndDeliversMidiAtItsFrame)
{
    ASSERT_EQ(driver.initialize(), noErr);
    // Only one or two output buffers are taken. The refused calls come first and do not reach the
    // plug-in, so the event and frame counts below start clean.
    EXPECT_EQ(driver.render(64, 0), kAudioUnitErr_FormatNotSupported);
    EXPECT_EQ(driver.render(64, 3), kAudioUnitErr_FormatNotSupported);

    ASSERT_EQ(driver.midi(0x91, 60, 100, 10), noErr);
    driver.prepareBuffers(512);
    // The buffers are filled with 9 beforehand. The plug-in adds 0.25 to what it finds, so 9.25
    // would mean they were not cleared, and exactly 0.25 means they were.
    for (int c = 0; c < 2; ++c)
        std::fill(const_cast<std::vector<float>&>(driver.output(c)).begin(),
                  const_cast<std::vector<float>&>(driver.output(c)).end(), 9.0f);
    AudioUnitRenderActionFlags flags = 0;
    ASSERT_EQ(driver.render(512, 2, &flags), noErr);
    // The flag starts at 0 and must stay clear, as the host did not claim silence.
    EXPECT_EQ(flags & kAudioUnitRenderAction_OutputIsSilence, 0u);
    ASSERT_EQ(state->numEvents, 1);
    EXPECT_EQ(state->events[0].deltaFrames, 10);
    EXPECT_EQ(static_cast<unsigned char>(state->events[0].midiData[0]), 0x91);
    EXPECT_EQ(state->processFrames, 512);
    // Frame 100 lies after the note's start at frame 10, and both channels get the same level.
    for (int c = 0; c < 2; ++c)
        EXPECT_FLOAT_EQ(driver.output(c)[100], 0.25f) << "cleared, then the plug-in adds, channel " << c;

    flags = kAudioUnitRenderAction_OutputIsSilence;
    ASSERT_EQ(driver.render(256, 2, &flags), noErr);
    EXPECT_NE(flags & kAudioUnitRenderAction_OutputIsSilence, 0u) << "kept when the host set it";

    ASSERT_EQ(driver.render(256, 1), noErr);
    // Both plug-in outputs point to the single buffer, so the level is added twice: 0.25 + 0.25 =
    // 0.5.
    EXPECT_FLOAT_EQ(driver.output(0)[0], 0.5f) << "one buffer: both channels accumulate into it";

    // A note-off 600 frames ahead waits through the first block of 512 and arrives in the second
    // at 600 - 512 = 88.
    ASSERT_EQ(driver.midi(0x80, 60, 0, 600), noErr);
    ASSERT_EQ(driver.render(512), noErr);
    ASSERT_EQ(driver.render(512), noErr);
    ASSERT_EQ(state->numEvents, 2);
    EXPECT_EQ(state->events[1].deltaFrames, 88);
    // eventBlock holds the number of process calls finished before the event came; the last call's
    // index is therefore processCalls - 1.
    EXPECT_EQ(state->eventBlock[1], state->processCalls - 1);
}

// ---- The view --------------------------------------------------------------------------------
class View : public Unit
{
  protected:
    void SetUp() override
    {
        // The check comes before the unit is loaded. googletest still calls TearDown after a skip,
        // and display is then still null.
        if (xvfbServer() == nullptr || !xvfbServer()->running())
            GTEST_SKIP() << "Xvfb is not available";
        Unit::SetUp();
        display = XOpenDisplay(xvfbServer()->display().c_str());
        ASSERT_NE(display, nullptr);
        parent = viewkit_test::makeParentWindow(display, 1100, 700, 0xFFFFFF);
    }
    void TearDown() override
    {
        // The unit and its views are unloaded first, because their windows live inside parent,
        // which is destroyed next.
        Unit::TearDown();
        if (display != nullptr)
        {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }
    ::Window parentOf(::Window w)
    {
        ::Window root = 0, up = 0, *children = nullptr;
        unsigned count = 0;
        // Xlib answers 0 when the query fails, and 0 is no valid window, so a failed query cannot
        // match an expected parent.
        if (!XQueryTree(display, w, &root, &up, &children, &count))
            return 0;
        // The list of children is allocated by Xlib even though only the parent is wanted; it is
        // null for a window without children.
        if (children != nullptr)
            XFree(children);
        return up;
    }
    bool open()
    {
        std::string error;
        // The driver's text is reported here; the returned value lets the caller stop with
        // ASSERT_TRUE.
        const bool ok = driver.openView(parent, &error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
    size_t idles() const { return callsOf(effEditIdle).size(); }

    Display* display = nullptr;
    ::Window parent = 0;
};

TEST_F(View, ANeverInitialisedUnitGivesNoView)
{
    std::string error;
    // The factory needs an instrument to show, and only an initialised unit has one. Its
    // description does not depend on that.
    EXPECT_FALSE(driver.openView(parent, &error));
    EXPECT_EQ(error, "the factory gave no view");
    EXPECT_EQ(driver.factoryDescription(), "QUORX2");
}

TEST_F(View, OpensTheEditorOnItsNativeViewAndTakesTheEditorSize)
{
    ASSERT_EQ(driver.initialize(), noErr);
    // Calls made during initialize are skipped, so the opening sequence is searched from here on.
    const int before = state->numCalls;
    ASSERT_TRUE(open());
    const int editOpen = indexOf(effEditOpen, before);
    ASSERT_GE(editOpen, 0);
    // The order right after opening is fixed: a program query and then the rectangle, with nothing
    // in between. The rectangle supplies the size the view takes.
    EXPECT_EQ(state->calls[editOpen + 1].opcode, effGetProgram);
    EXPECT_EQ(state->calls[editOpen + 2].opcode, effEditGetRect);
    // The editor's parent is passed as a pointer-sized value that is really an X window id, so it
    // goes through an integer type first.
    const auto native = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(state->calls[editOpen].ptr));
    ASSERT_NE(native, 0u);
    // Three nested windows are expected: the holder's inside the view's, and the view's inside the
    // host's.
    EXPECT_EQ(parentOf(native), driver.view()->nativeHandle()) << "the holder's window is inside the view";
    EXPECT_EQ(parentOf(driver.view()->nativeHandle()), parent) << "the view is inside the host's window";
    EXPECT_EQ(driver.view()->frame().size.width, 1008);
    EXPECT_EQ(driver.view()->frame().size.height, 608);
    EXPECT_FALSE(driver.view()->mouseDownCanMoveWindow());
    EXPECT_TRUE(driver.window()->acceptsMouseMovedEvents());
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(display, native, &a));
    EXPECT_EQ(a.width, 1008);
    EXPECT_EQ(a.height, 608);

    // The plug-in asks for another size.
    EXPECT_EQ(hostCall(audioMasterSizeWindow, 640, 480), 1);
    EXPECT_EQ(driver.view()->frame().size.width, 640);
    EXPECT_EQ(driver.view()->frame().size.height, 480);

    // Asked from a thread of the plug-in's own, the views change on the host's main thread only.
    VstIntPtr answer = 0;
    // The join ends the request before anything is compared. The main thread has not run its loop
    // yet, so the request can only have been queued, although the plug-in already has its answer
    // 1.
    std::thread([&] { answer = hostCall(audioMasterSizeWindow, 800, 500); }).join();
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(driver.view()->frame().size.width, 640) << "not touched from the plug-in's thread";
    // The queued change is carried out here, on the thread that runs the host's loop.
    AUHostDriver::runLoop(0.05);
    EXPECT_EQ(driver.view()->frame().size.width, 800);
    EXPECT_EQ(driver.view()->frame().size.height, 500);
}

TEST_F(View, IdlesFromItsTimerAndComesToTheFront)
{
    ASSERT_EQ(driver.initialize(), noErr);
    ASSERT_TRUE(open());
    AUHostDriver::runLoop(0.5);
    // A low bound for half a second, so a slow machine does not fail the test; it shows repeated
    // ticks, not their exact rate.
    EXPECT_GE(idles(), 5u) << "the timer idles the editor while the host runs its loop";
    const size_t tops = callsOf(effEditTop).size(); // the toolkit may bring a new window up itself
    driver.bringViewToFront();
    EXPECT_EQ(callsOf(effEditTop).size(), tops + 1);
}

TEST_F(View, ANestedTickSendsNothingAndAThrowingIdleStopsNoOne)
{
    ASSERT_EQ(driver.initialize(), noErr);
    ASSERT_TRUE(open());
    // Makes sure the timer is already running before the nested case is set up.
    AUHostDriver::runLoop(0.1);
    ASSERT_GT(idles(), 0u);
    // The nested loop of 0.8 seconds lets further ticks come due while the idle call is still
    // active. Those must be skipped, so the depth recorded by the fake stays at 1.
    state->nestSeconds = 0.8; // the next idle runs the host's loop inside itself
    AUHostDriver::runLoop(1.0);
    EXPECT_EQ(state->maxIdleDepth, 1) << "no idle call inside another";

    // The fake clears the flag when it throws, so finding it false below proves the exception was
    // raised inside a tick.
    state->throwOnIdle = true;
    AUHostDriver::runLoop(0.2);
    ASSERT_FALSE(state->throwOnIdle) << "the throwing idle ran";
    // Counted after the throw, so only later idle calls can raise it. An exception that ended the
    // timer would leave it unchanged.
    const size_t after = idles();
    AUHostDriver::runLoop(0.5);
    EXPECT_GT(idles(), after) << "idle calls go on after one threw";
}

TEST_F(View, CloseThenReopenOnANewNativeView)
{
    ASSERT_EQ(driver.initialize(), noErr);
    ASSERT_TRUE(open());
    const int first = indexOf(effEditOpen);
    // Kept for comparison: the reopened editor must get a different window and not the one that
    // went with the old view.
    const void* firstNative = state->calls[first].ptr;
    driver.closeView();
    // The search starts at the opening, so a close from before it would not count.
    const int closed = indexOf(effEditClose, first);
    ASSERT_GT(closed, first);
    // The loop runs on with no view open; a timer left behind would raise this number.
    const size_t idlesAfterClose = idles();
    AUHostDriver::runLoop(0.2);
    EXPECT_EQ(idles(), idlesAfterClose) << "a closed view idles nothing";
    ASSERT_TRUE(open());
    const int second = indexOf(effEditOpen, closed);
    ASSERT_GT(second, closed);
    EXPECT_NE(state->calls[second].ptr, firstNative);
    AUHostDriver::runLoop(0.2);
    EXPECT_GT(idles(), idlesAfterClose);
}

TEST_F(View, TheUnitGoingFirstClosesTheEditorThroughTheView)
{
    ASSERT_EQ(driver.initialize(), noErr);
    ASSERT_TRUE(open());
    // The closing is checked call by call: the holder ends its editor, then the instrument sends
    // its usual effEditClose and effClose, three calls in all.
    const int before = state->numCalls;
    driver.close(); // the unit goes while the host still holds the view
    ASSERT_EQ(state->numCalls, before + 3);
    EXPECT_EQ(state->calls[before].opcode, effEditClose) << "the view's holder";
    EXPECT_EQ(state->calls[before + 1].opcode, effEditClose) << "the instrument's close";
    EXPECT_EQ(state->calls[before + 2].opcode, effClose);
    AUHostDriver::runLoop(0.1);
    // The host gives up the view only now. It must have been cut off from the plug-in already, so
    // the count stays at before + 3.
    driver.closeView();
    EXPECT_EQ(state->numCalls, before + 3);
}

TEST_F(View, EveryViewOfAUnitFollowsItsSizeAndClosesWithIt)
{
    ASSERT_EQ(driver.initialize(), noErr);
    ASSERT_TRUE(open());
    // A second view of the same unit, as a host makes one while the first is still shown.
    const QuorxCocoaClass* cls = objc_getClass("QUORXUICreationClass");
    ASSERT_NE(cls, nullptr);
    AUCocoaUIBase* factory = cls->allocInit();
    NSView* second = nullptr;
    {
        NSAutoreleasePool pool;
        second = factory->uiViewForAudioUnit(driver.unit(), NSSize{400, 300});
        ASSERT_NE(second, nullptr);
        // The factory returns an autoreleased view, so without this reference it would go with the
        // pool at the end of the block.
        second->retain();
    }
    // Both views open an editor on the one plug-in instance, so effEditOpen is recorded twice.
    ASSERT_EQ(callsOf(effEditOpen).size(), 2u);
    AUHostDriver::runLoop(0.1);
    // Closing the newer view leaves the older one to follow the plug-in's size.
    second->release();
    EXPECT_EQ(hostCall(audioMasterSizeWindow, 640, 480), 1);
    EXPECT_EQ(driver.view()->frame().size.width, 640);
    EXPECT_EQ(driver.view()->frame().size.height, 480);
    {
        NSAutoreleasePool pool;
        // A new second view is made so that two are open when the unit closes.
        second = factory->uiViewForAudioUnit(driver.unit(), NSSize{400, 300});
        ASSERT_NE(second, nullptr);
        second->retain();
    }
    const int before = state->numCalls;
    // The unit goes while both views are still held. It has to close each one's editor before its
    // instrument, hence two closes plus the instrument's own.
    driver.close();
    int editCloses = 0;
    for (int i = before; i < state->numCalls; ++i)
        editCloses += state->calls[i].opcode == effEditClose ? 1 : 0;
    EXPECT_EQ(editCloses, 3) << "both holders, then the instrument's close";
    const int closed = state->numCalls;
    AUHostDriver::runLoop(0.2);
    EXPECT_EQ(state->numCalls, closed) << "no holder idles a plug-in that is gone";
    // Releasing views whose unit is gone, in whatever order, must not send the plug-in another
    // call.
    second->release();
    factory->release();
    driver.closeView();
    EXPECT_EQ(state->numCalls, closed);
}
} // namespace
