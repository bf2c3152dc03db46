// The instrument wrapper: instance creation, forwarding, the MIDI ring and its delivery.
#include "VstInstrument.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Makes the module's resource map current for a call into the plug-in, and restores the previous one.
struct ResourceScope
{
    // A null module, or one without a resource map, leaves the current map alone and the scope
    // does nothing.
    explicit ResourceScope(const ModuleHandle* module)
    {
        if (module != nullptr && module->hasResourceMap())
        {
            previous = CurResFile();
            UseResFile(static_cast<ResFileRefNum>(module->getResourceMap()));
            active = true;
        }
    }
    ~ResourceScope()
    {
        // Without a switch, previous is just its initial 0 and not a saved map, so it must not be
        // made current.
        if (active)
            UseResFile(previous);
    }
    ResFileRefNum previous = 0;
    bool active = false;
};
} // namespace

juce::File VstInstrument::getVstFolder()
{
    const char* env = std::getenv("QUORX_VST_DIR");
    // A variable that is set but empty counts as unset.
    if (env != nullptr && *env != 0)
        return juce::File(juce::String::fromUTF8(env));
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".vst");
}

VstInstrument* VstInstrument::createInstrument(const char* bundleName, audioMasterCallback host, void* unit,
                                               int& error)
{
    // The code is set ahead of each step that can fail, so on return it names the step that was
    // reached. A plug-in with four outputs goes from 1 to 2 once its module is found, then to 3
    // from getOpenError, and the instrument is still returned. The caller owns the instrument in
    // that case too.
    error = kNoModule;
    const juce::File bundle = getVstFolder().getChildFile(juce::String::fromUTF8(bundleName));
    // The working folder belongs to the whole process, so other threads see the switch until it is
    // put back below.
    const juce::File previous = juce::File::getCurrentWorkingDirectory();
    bundle.getParentDirectory().setAsCurrentWorkingDirectory();
    VstInstrument* instrument = nullptr;
    if (ModuleHandle::Ptr module = ModuleHandle::findOrCreateModule(bundle))
    {
        error = kNoInstance;
        instrument = new VstInstrument(module);
        if (instrument->open(host, unit))
            error = kCreated;
        else if (instrument->getOpenError() != 0)
            error = instrument->getOpenError();
    }
    previous.setAsCurrentWorkingDirectory();
    return instrument;
}

VstInstrument::VstInstrument(ModuleHandle::Ptr module)
    : mModule(std::move(module)), mInputs(new float* [2] {}), mOutputs(new float* [2] {}),
      mRing(new VstMidiEvent[kRingSize])
{
    // The array new leaves the slots unset, unlike the two pointer arrays, which start as nulls.
    for (int i = 0; i < kRingSize; ++i)
    {
        std::memset(&mRing[i], 0, sizeof(VstMidiEvent));
        mRing[i].type = kVstMidiType;
        mRing[i].byteSize = sizeof(VstMidiEvent);
    }
}

VstInstrument::~VstInstrument()
{
    // The plug-in goes first, as it may still hold the pointer arrays from its last process call.
    close();
    delete[] mRing;
    delete[] mInputs;
    delete[] mOutputs;
}

bool VstInstrument::open(audioMasterCallback host, void* unit)
{
    if (mModule == nullptr || mModule->getEntry() == nullptr)
        return false;
    AEffect* effect = nullptr;
    {
        ResourceScope scope(mModule.get());
        effect = mModule->getEntry()(host);
    }
    if (effect == nullptr)
        return false;
    // The two pointer arrays are all this instrument hands to process: a plug-in with more pins
    // would write past them.
    if (effect->magic != kEffectMagic || effect->numOutputs < 1 || effect->numOutputs > 2 ||
        effect->numInputs < 0 || effect->numInputs > 2)
    {
        // Only an effect with the right magic has a dispatcher that can be called. It is closed
        // here because mEffect stays null for a refused plug-in, so close() would not reach it.
        if (effect->magic == kEffectMagic)
        {
            ResourceScope scope(mModule.get());
            try
            {
                effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
            }
            catch (...)
            {
            }
        }
        mOpenError = kPinsDoNotFit;
        return false;
    }
    mEffect = effect;
    // Set only now, so host calls made from inside the entry do not carry the unit.
    mEffect->user = unit;
    return true;
}

void VstInstrument::close()
{
    // process and dispatch do not take this lock, so they must have stopped before close is
    // called. A second close finds a null effect and does nothing.
    const juce::ScopedLock guard(mLock);
    if (mEffect != nullptr && mEffect->magic == kEffectMagic)
    {
        ResourceScope scope(mModule.get());
        try
        {
            // The editor is closed while the instance still exists. If either call throws, the
            // pointers below are cleared all the same.
            mEffect->dispatcher(mEffect, effEditClose, 0, 0, nullptr, 0.0f);
            mEffect->dispatcher(mEffect, effClose, 0, 0, nullptr, 0.0f);
        }
        catch (...)
        {
        }
    }
    mEffect = nullptr;
    // Released last: the plug-in's code has to stay loaded until effClose has returned and the
    // resource scope has ended.
    mModule = nullptr;
}

VstIntPtr VstInstrument::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // A plug-in may itself answer -1, so the value alone does not prove that there is no instance.
    if (mEffect == nullptr)
        return -1;
    ResourceScope scope(mModule.get());
    return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
}

int VstInstrument::getNumParameters() const
{
    return mEffect != nullptr ? mEffect->numParams : 0;
}

float VstInstrument::getParameter(int index) const
{
    return mEffect != nullptr ? mEffect->getParameter(mEffect, index) : 0.0f;
}

void VstInstrument::setParameter(int index, float value)
{
    if (mEffect != nullptr)
        mEffect->setParameter(mEffect, index, value);
}

int VstInstrument::getEditorSize(int& width, int& height)
{
    if (mEffect == nullptr)
        return 2;
    ERect zero{};
    // A plug-in that ignores the opcode leaves this pointing at the zero rectangle, which gives 0
    // by 0 and result 0. One that sets it to null gives 1 and leaves width and height untouched. A
    // rectangle from left 10 to right 410 gives a width of 400.
    ERect* rect = &zero;
    dispatch(effEditGetRect, 0, 0, &rect);
    if (rect == nullptr)
        return 1;
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
    return 0;
}

bool VstInstrument::queueMidiEvent(int status, int channel, int data1, int data2, int startFrame)
{
    const int write = mWrite.load(std::memory_order_relaxed);
    // One slot stays empty so that a full ring differs from an empty one: 256 slots hold 255
    // events.
    const int next = (write + 1) % mCapacity;
    if (next == mRead.load(std::memory_order_acquire))
    {
        // Full: the newest event is the one lost, and the loss is counted.
        mDropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    VstMidiEvent& e = mRing[write];
    std::memset(&e, 0, sizeof e);
    e.type = kVstMidiType;
    e.byteSize = sizeof(VstMidiEvent);
    // Negative offsets are moved to the start of the block.
    e.deltaFrames = startFrame > 0 ? startFrame : 0;
    // The status must have its low four bits clear and the channel be 0 to 15: 0x90 + 2 gives
    // 0x92.
    e.midiData[0] = static_cast<char>(status + channel);
    e.midiData[1] = static_cast<char>(data1);
    e.midiData[2] = static_cast<char>(data2);
    // The release store publishes the filled slot; moving the index earlier would let the reader
    // see a half-written event.
    mWrite.store(next, std::memory_order_release);
    return true;
}

int VstInstrument::getPendingEvents() const
{
    // Adding the capacity keeps the difference positive after a wrap: write 3 and read 250 give 3
    // - 250 + 256 = 9.
    return (mWrite.load(std::memory_order_acquire) - mRead.load(std::memory_order_acquire) + mCapacity) %
           mCapacity;
}

void VstInstrument::deliverDueEvents(int frames)
{
    // With offsets 10, 600 and 20 in slots 0 to 2 and a block of 512 frames, the walk from slot 2
    // down takes out 20, moves 600 to slot 2 as 88, then puts 10 ahead of 20. The read index
    // becomes 2, so one event stays for the next block.
    const int read = mRead.load(std::memory_order_relaxed);
    const int write = mWrite.load(std::memory_order_acquire);
    if (read == write)
        return;
    // Due events are taken out in frame order (stable); the others keep their order, are moved
    // together at the young end of the span and age by the block.
    VstMidiEvent due[kRingSize];
    int dueCount = 0;
    int keep = write;
    for (int i = (write - 1 + mCapacity) % mCapacity;; i = (i - 1 + mCapacity) % mCapacity)
    {
        VstMidiEvent& e = mRing[i];
        if (e.deltaFrames < frames)
        {
            int at = dueCount++;
            // Visiting newest first: an older event goes before a younger one of the same frame.
            while (at > 0 && due[at - 1].deltaFrames >= e.deltaFrames)
            {
                due[at] = due[at - 1];
                --at;
            }
            due[at] = e;
        }
        else
        {
            // keep is never older than the slot being visited, so this overwrites only slots that
            // have been read already.
            keep = (keep - 1 + mCapacity) % mCapacity;
            VstMidiEvent aged = e;
            aged.deltaFrames -= frames;
            mRing[keep] = aged;
        }
        if (i == read)
            break;
    }
    // The slots go back to the writer before delivery, which is possible because due holds copies.
    // Events queued from here on wait for the next block.
    mRead.store(keep, std::memory_order_release);
    VstEvents list{};
    // One event per call, so the list never needs more room than the VstEvents structure itself
    // has.
    list.numEvents = 1;
    list.reserved = 0;
    for (int k = 0; k < dueCount; ++k)
    {
        list.events[0] = reinterpret_cast<VstEvent*>(&due[k]);
        mEffect->dispatcher(mEffect, effProcessEvents, 0, 0, &list, 0.0f);
    }
}

void VstInstrument::process(float* inLeft, float* inRight, float* outLeft, float* outRight, int frames)
{
    if (mEffect == nullptr)
    {
        // Events are discarded so that the ring does not fill up while there is no instance. The
        // output buffers are left as they are.
        mRead.store(mWrite.load(std::memory_order_acquire), std::memory_order_release);
        return;
    }
    mInputs[0] = inLeft;
    mInputs[1] = inRight;
    mOutputs[0] = outLeft;
    mOutputs[1] = outRight;
    // Events go first because their offsets count from the start of the block that is processed
    // next. The plug-in adds to the outputs, so the caller must have put silence or the sound to
    // mix with there.
    deliverDueEvents(frames);
    mEffect->process(mEffect, mInputs, mOutputs, frames);
}
