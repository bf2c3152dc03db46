// The Audio Unit layer on its own: CoreFoundation ownership rules, bundles as <folder>/<stem>.so,
// and a minimal unit on the base classes driven through the Component Manager calls.
#include <CoreFoundation/CoreFoundation.h>
#include <MusicDeviceBase.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace
{
// Three tests of the layer between CoreFoundation-style code and a plug-in. The first follows
// reference counts through a dictionary and compares a global count of live objects before and
// after. The second runs a table of folders through bundle creation, loading, symbol lookup and
// unloading. The third opens a small instrument through tinyEntry, then calls it from the host
// side: open, initialise, render, properties, MIDI, saved state, close. It keeps a direct pointer
// to the same instance to see what those calls did to it, and its steps depend on order, since
// rendering and format access change with initialisation.
TEST(CoreFoundation, CollectionsOwnWhatTheyHoldAndReleaseIt)
{
    // Baseline for the leak check at the end. For the two counts to match, the CFSTR constants
    // used in between must not add to the count.
    const long live = QuorxCFLiveObjects();
    CFStringRef key = CFStringCreateWithCString(nullptr, "k", kCFStringEncodingUTF8);
    const UInt8 bytes[] = {1, 2, 3};
    CFDataRef first = CFDataCreate(nullptr, bytes, 3);
    CFDataRef second = CFDataCreate(nullptr, bytes, 2);
    CFMutableDictionaryRef dict = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    // Creation gives each object one reference and the dictionary's callbacks add another, hence
    // the 2 expected for both key and value.
    CFDictionarySetValue(dict, key, first);
    EXPECT_EQ(CFGetRetainCount(first), 2);
    EXPECT_EQ(CFGetRetainCount(key), 2);
    CFDictionarySetValue(dict, CFSTR("k"), second); // an equal key replaces the value
    EXPECT_EQ(CFDictionaryGetCount(dict), 1);
    EXPECT_EQ(CFGetRetainCount(first), 1) << "the replaced value is released";
    // This compares pointers: the dictionary must hand back the very object stored, found by the
    // text of the key and not its address.
    EXPECT_EQ(CFDictionaryGetValue(dict, CFSTR("k")), second);
    // From here the test gives up its own references. first had only this one left, while second
    // lives on through the dictionary, so its 2 bytes can still be read below.
    CFRelease(first);
    CFRelease(second);
    CFRelease(key);
    EXPECT_EQ(CFDataGetLength(static_cast<CFDataRef>(CFDictionaryGetValue(dict, CFSTR("k")))), 2);
    CFRelease(dict);
    EXPECT_EQ(QuorxCFLiveObjects(), live);
    EXPECT_EQ(CFSTR("same"), CFSTR("same")) << "one constant per text";
    CFRelease(CFSTR("same"));
    EXPECT_EQ(CFStringGetLength(CFSTR("same")), 4) << "constants outlive releases";
}

TEST(CoreFoundation, ABundleLoadsItsStemSharedObject)
{
    const struct
    {
        const char* what;
        const char* path;
        // created is the expected outcome of CFBundleCreate; loaded covers both the load and the
        // symbol lookup. A folder alone makes a bundle, even with nothing in it to load.
        bool created, loaded;
    } cases[] = {
        {"a folder with <stem>.so", QUORX_TEST_BUNDLE, true, true},
        {"a folder without it", QUORX_TEST_EMPTY_BUNDLE, true, false},
        {"no folder", "/nonexistent/Nothing.vst", false, false},
    };
    for (const auto& c : cases)
    {
        CFStringRef path = CFStringCreateWithCString(nullptr, c.path, kCFStringEncodingUTF8);
        CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, 1);
        // The URL must keep what it needs of the path, because the string is released before the
        // URL is used.
        CFRelease(path);
        CFBundleRef bundle = CFBundleCreate(nullptr, url);
        CFRelease(url);
        EXPECT_EQ(bundle != nullptr, c.created) << c.what;
        // There is nothing to load or release here, and CFRelease must not be given null.
        if (bundle == nullptr)
            continue;
        EXPECT_EQ(CFBundleLoadExecutable(bundle) != 0, c.loaded) << c.what;
        EXPECT_EQ(CFBundleGetFunctionPointerForName(bundle, CFSTR("quorxAUEntry")) != nullptr, c.loaded)
            << c.what;
        // Also reached when the load failed, so unloading a bundle that was never loaded has to
        // leave it simply not loaded.
        CFBundleUnloadExecutable(bundle);
        EXPECT_FALSE(CFBundleIsExecutableLoaded(bundle));
        CFRelease(bundle);
    }
}

// The smallest instrument: what the base classes answer by themselves.
class TinyUnit : public MusicDeviceBase
{
  public:
    // No input bus and one output bus; the invalid-element check on the input scope further down
    // depends on the 0.
    explicit TinyUnit(AudioComponentInstance instance) : MusicDeviceBase(instance, 0, 1) {}
    // The format is open to change only until initialisation, which is why the test later reads
    // writable as 0.
    bool StreamFormatWritable(AudioUnitScope, AudioUnitElement) override { return !IsInitialized(); }
    OSStatus Initialize() override { return initializeResult; }
    OSStatus Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32 frames) override
    {
        // Fills whatever memory the output's buffer list points to, the caller's or the unit's
        // own, taking each buffer as one channel of floats.
        auto& list = GetOutput(0)->GetBufferList();
        for (UInt32 b = 0; b < list.mNumberBuffers; ++b)
            for (UInt32 i = 0; i < frames; ++i)
                static_cast<float*>(list.mBuffers[b].mData)[i] = 0.5f;
        return noErr;
    }
    OSStatus HandleNoteOn(UInt8 channel, UInt8 note, UInt8 velocity, UInt32 frame) override
    {
        notes.push_back({channel, note, velocity, frame});
        return noErr;
    }
    struct Note
    {
        UInt8 channel, note, velocity;
        UInt32 frame;
    };
    std::vector<Note> notes;
    // Static, so it is shared by every TinyUnit: a test that sets a failure has to put noErr back.
    static inline OSStatus initializeResult = noErr;
};

// Only opening is handled here, because it must create the concrete class; every other selector
// goes to the base dispatcher with the stored object.
ComponentResult tinyEntry(ComponentParameters* params, void* storage)
{
    if (params->what == kComponentOpenSelect)
    {
        auto instance = reinterpret_cast<ComponentInstance>(params->params[0]);
        // The storage is an untyped pointer, so the object goes in as MusicDeviceBase* and must
        // come out as that same type, both in tinyEntry and in the test.
        SetComponentInstanceStorage(instance, static_cast<MusicDeviceBase*>(new TinyUnit(instance)));
        return noErr;
    }
    return MusicDeviceBase::ComponentEntryDispatch(params, static_cast<MusicDeviceBase*>(storage));
}

TEST(UnitBase, DispatchInitialisationRenderAndMidi)
{
    AudioUnit unit = QuorxOpenComponent(tinyEntry);
    ASSERT_NE(unit, nullptr);
    auto* tiny = static_cast<TinyUnit*>(static_cast<MusicDeviceBase*>(GetComponentInstanceStorage(unit)));

    float out[2][64] = {};
    struct
    {
        // AudioBufferList declares a single buffer entry; the member behind it provides the
        // storage for the second.
        AudioBufferList list;
        AudioBuffer second;
    } buffers{};
    buffers.list.mNumberBuffers = 2;
    buffers.list.mBuffers[0] = AudioBuffer{1, sizeof out[0], out[0]};
    buffers.second = AudioBuffer{1, sizeof out[1], nullptr}; // the unit's own memory
    AudioTimeStamp stamp{};
    AudioUnitRenderActionFlags flags = 0;
    EXPECT_EQ(AudioUnitRender(unit, &flags, &stamp, 0, 64, &buffers.list), kAudioUnitErr_Uninitialized);

    TinyUnit::initializeResult = kAudioUnitErr_FailedInitialization;
    EXPECT_EQ(AudioUnitInitialize(unit), kAudioUnitErr_FailedInitialization);
    EXPECT_FALSE(tiny->IsInitialized()) << "a failed initialisation leaves the unit uninitialised";
    TinyUnit::initializeResult = noErr;
    ASSERT_EQ(AudioUnitInitialize(unit), noErr);
    // Asked after initialisation, so the frame count is the only reason to refuse. The refusal
    // must come before any sample is written, as out[0] holds just 64 frames.
    EXPECT_EQ(AudioUnitRender(unit, &flags, &stamp, 0, 5000, &buffers.list),
              kAudioUnitErr_TooManyFramesToProcess);
    ASSERT_EQ(AudioUnitRender(unit, &flags, &stamp, 0, 64, &buffers.list), noErr);
    EXPECT_EQ(out[0][63], 0.5f);
    ASSERT_NE(buffers.second.mData, nullptr);
    EXPECT_EQ(static_cast<float*>(buffers.second.mData)[0], 0.5f);

    UInt32 size = 0;
    // Starts at 1 so that the 0 expected below proves the call wrote it.
    Boolean writable = 1;
    EXPECT_EQ(AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0,
                                       &size, &writable),
              noErr);
    EXPECT_EQ(size, sizeof(AudioStreamBasicDescription));
    EXPECT_EQ(writable, 0);
    AudioStreamBasicDescription format{};
    size = sizeof format - 1;
    EXPECT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format,
                                   &size),
              kAudioUnitErr_InvalidParameter)
        << "too small a buffer";
    EXPECT_EQ(AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &size,
                                       nullptr),
              kAudioUnitErr_InvalidElement)
        << "an instrument has no input bus";
    EXPECT_EQ(AudioUnitGetPropertyInfo(unit, 12345, kAudioUnitScope_Global, 0, &size, nullptr),
              kAudioUnitErr_InvalidProperty);

    // Status 0x93 is a note-on (high digit 9) on channel 3, counted from 0; 17 is the frame offset
    // within the next render.
    EXPECT_EQ(MusicDeviceMIDIEvent(unit, 0x93, 60, 90, 17), noErr);
    EXPECT_EQ(MusicDeviceMIDIEvent(unit, 0x93, 61, 0, 18), noErr) << "velocity 0 is a note-off";
    // One note, not two: the velocity 0 event must not reach HandleNoteOn.
    ASSERT_EQ(tiny->notes.size(), 1u);
    EXPECT_EQ(tiny->notes[0].channel, 3);
    EXPECT_EQ(tiny->notes[0].note, 60);
    EXPECT_EQ(tiny->notes[0].frame, 17u);

    // The property's value is the reference itself, so the size passed is that of a pointer. The
    // getter hands over a reference that the test releases after setting the same state back.
    CFPropertyListRef state = nullptr;
    size = sizeof state;
    ASSERT_EQ(
        AudioUnitGetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, &size),
        noErr);
    ASSERT_NE(state, nullptr);
    EXPECT_NE(CFDictionaryGetValue(static_cast<CFDictionaryRef>(state), CFSTR("data")), nullptr);
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state,
                                   sizeof state),
              noErr);
    CFRelease(state);
    // tiny points at the object behind this component, so it must not be used after the close.
    EXPECT_EQ(CloseComponent(unit), 0);
}
} // namespace
