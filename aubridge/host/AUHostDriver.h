// A host of Audio Units for tests and tools: loads a unit's bundle, opens the component through
// its exported entry and makes the calls a host makes, in a host's order, on the calling thread
// as the host's main thread (which runs the main run loop); shows the unit's Cocoa view in an X11
// window of the caller's.
#pragma once

#include <AppKit/AUCocoaUIView.h>
#include <AudioToolbox/AudioUnit.h>

#include <cstdint>
#include <string>
#include <vector>

class AUHostDriver
{
  public:
    struct Event
    {
        AudioUnitEventType type;
        AudioUnitParameterID parameter;
        AudioUnitParameterValue value;
    };

    AUHostDriver() = default;
    ~AUHostDriver(); // closes the view, the unit and the module
    AUHostDriver(const AUHostDriver&) = delete;
    AUHostDriver& operator=(const AUHostDriver&) = delete;

    // dlopen <bundle>/<stem>.so (or a .so path), find the two entries.
    bool load(const std::string& bundleOrSo, std::string* error = nullptr);
    void unload();
    ComponentRoutine entry() const { return mEntry; }
    ComponentRoutine viewEntry() const { return mViewEntry; }

    // The component: open selector through the entry; close selector and the instance freed.
    bool open();
    void close();
    AudioUnit unit() const { return mUnit; }

    // Host set-up before Initialize.
    OSStatus setOutputChannels(UInt32 channels, Float64 sampleRate = 44100.0);
    OSStatus setMaxFrames(UInt32 frames);
    // The host's tempo callback: a tempo of 0 or below is reported as is.
    OSStatus setHostTempo(Float64 tempo);
    OSStatus clearHostCallbacks();

    OSStatus initialize();
    OSStatus uninitialize();
    OSStatus version();

    // Renders frames into the driver's buffers (buffers: 1 or 2 channels, or any count for the
    // error cases); flags as handed in and returned.
    OSStatus render(UInt32 frames, UInt32 buffers = 2, AudioUnitRenderActionFlags* flags = nullptr);
    const std::vector<float>& output(int channel) const { return mOutputs[static_cast<size_t>(channel)]; }
    void prepareBuffers(UInt32 maxFrames, UInt32 buffers = 2); // so that render allocates nothing
    double sampleTime() const { return mSampleTime; }

    OSStatus midi(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset);

    // Properties.
    OSStatus propertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, UInt32& size, bool& writable);
    OSStatus getProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data,
                         UInt32& size);
    OSStatus setProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         const void* data, UInt32 size);

    // The class info, as hosts save and restore a unit: the dictionary is the caller's (release it).
    OSStatus saveState(CFPropertyListRef& state);
    OSStatus restoreState(CFPropertyListRef state);

    // Events the unit sends for parameters 0 .. count - 1 (value changes and gestures).
    void listenToParameters(UInt32 count);
    std::vector<Event> events() const { return mEvents; }
    void clearEvents() { mEvents.clear(); }

    // The Cocoa view: CocoaUI read, factory class found by name, view made and put into a window
    // over parentWindow (an X window id). False when the unit gives no view.
    bool openView(std::uintptr_t parentWindow, std::string* error = nullptr);
    void closeView(); // the host releases the view
    NSView* view() const { return mView; }
    NSWindow* window() const { return mWindow; }
    void bringViewToFront();
    std::string factoryDescription();

    // The host's main loop for that long.
    static void runLoop(double seconds);

  private:
    static void listener(void* self, void* object, const AudioUnitEvent* event, UInt64 hostTime,
                         AudioUnitParameterValue value);
    static OSStatus beatAndTempo(void* self, Float64* beat, Float64* tempo);

    void* mModule = nullptr;
    ComponentRoutine mEntry = nullptr;
    ComponentRoutine mViewEntry = nullptr;
    AudioUnit mUnit = nullptr;
    Float64 mTempo = 120.0;
    std::vector<std::vector<float>> mOutputs;
    std::vector<std::uint8_t> mListStorage;
    double mSampleTime = 0;
    AUEventListenerRef mListener = nullptr;
    std::vector<Event> mEvents;
    NSView* mView = nullptr;
    NSWindow* mWindow = nullptr;
    AUCocoaUIBase* mFactory = nullptr;
};
