// One VST instrument instance inside the Audio Unit: forwarding of dispatcher calls, parameters
// and the editor rectangle, and a lock-free ring of MIDI events delivered at their frames.
#pragma once

#include "ModuleHandle.h"

#include <atomic>
#include <cstdint>

class VstInstrument
{
  public:
    enum CreateError
    {
        kCreated = 0,
        kNoModule = 1,    // bundle missing, not loadable or without an entry
        kNoInstance = 2,  // the entry gave no instance
        kPinsDoNotFit = 3 // more than two inputs or outputs, or no output
    };
    static constexpr int kRingSize = 256;

    // The bundle of that name in the VST folder, with the working folder switched to the folder
    // for the load. Null (error 1) without a module; otherwise an instrument, with error 0 when it
    // holds an instance.
    static VstInstrument* createInstrument(const char* bundleName, audioMasterCallback host, void* unit,
                                           int& error);
    // $QUORX_VST_DIR when set, else ~/.vst.
    static juce::File getVstFolder();

    explicit VstInstrument(ModuleHandle::Ptr module);
    virtual ~VstInstrument();

    // Creates the instance; the unit goes into its user field. No effOpen is sent.
    bool open(audioMasterCallback host, void* unit);
    void close();

    AEffect* getEffect() const { return mEffect; }
    int getOpenError() const { return mOpenError; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0);
    int getNumParameters() const;
    float getParameter(int index) const;
    void setParameter(int index, float value);
    // 2 without an instance; else 0 with the editor's size.
    int getEditorSize(int& width, int& height);

    // Writer side of the ring (one thread). False when the ring is full: the event is dropped.
    bool queueMidiEvent(int status, int channel, int data1, int data2, int startFrame);
    // Reader side (the render thread): due events, then the plug-in's accumulating process.
    void process(float* inLeft, float* inRight, float* outLeft, float* outRight, int frames);
    std::uint32_t getDroppedEvents() const { return mDropped.load(std::memory_order_relaxed); }
    int getPendingEvents() const;

  private:
    void deliverDueEvents(int frames);

    AEffect* mEffect = nullptr;
    ModuleHandle::Ptr mModule;
    float** mInputs;
    float** mOutputs;
    VstMidiEvent* mRing;
    const int mCapacity = kRingSize;
    std::atomic<int> mRead{0};
    std::atomic<int> mWrite{0};
    std::atomic<std::uint32_t> mDropped{0};
    int mOpenError = 0;
    juce::CriticalSection mLock;

    JUCE_DECLARE_NON_COPYABLE(VstInstrument)
};
