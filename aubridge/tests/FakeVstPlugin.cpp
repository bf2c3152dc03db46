// The recording VST instrument of the bridge's tests.
#include "FakeVstPlugin.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace
{
// The single record shared by the plug-in and the tests: tests set behaviour in it, such as rect,
// noInstance or throwOnIdle, and the functions below write into it what they were called with.
// There is also just one AEffect, so a second entry call resets and returns the same one.
fakevst::State gState;
fakevst::RunLoopFunction gRunLoop = nullptr;
AEffect gEffect;
// effEditGetRect hands out this address, so the rectangle must outlive the call.
ERect gRect;

VstIntPtr dispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    auto& s = gState;
    // Once the log is full, calls are still carried out but no longer recorded.
    if (s.numCalls < fakevst::kMaxCalls)
        s.calls[s.numCalls++] = fakevst::Call{opcode, index, value, ptr, opt};
    switch (opcode)
    {
    case effClose:
        s.effect = nullptr;
        return 0;
    case effGetParamName:
        std::snprintf(static_cast<char*>(ptr), 32, "Param %d", index);
        return 0;
    case effEditGetRect:
        gRect = s.rect;
        *static_cast<ERect**>(ptr) = s.noRect ? nullptr : &gRect;
        return s.noRect ? 0 : 1;
    case effEditIdle:
    {
        // Counts idle calls inside one another: if the run loop below triggers a second idle, the
        // depth reaches 2 and maxIdleDepth keeps it.
        ++s.idleDepth;
        if (s.idleDepth > s.maxIdleDepth)
            s.maxIdleDepth = s.idleDepth;
        if (s.throwOnIdle)
        {
            // The flag is cleared so that only one idle fails, and the depth is taken back because
            // the throw skips the decrement at the end.
            s.throwOnIdle = false;
            --s.idleDepth;
            throw std::runtime_error("idle failed");
        }
        if (s.nestSeconds > 0 && gRunLoop != nullptr)
        {
            const double seconds = s.nestSeconds;
            // Cleared before the loop runs, so an idle arriving from inside it does not start
            // another loop.
            s.nestSeconds = 0;
            gRunLoop(seconds);
        }
        --s.idleDepth;
        return 0;
    }
    case effGetChunk:
        *static_cast<void**>(ptr) = s.chunk;
        return s.chunkSize;
    case effSetChunk:
        // Records the full size even when the copy is cut to the size of the buffer.
        s.restoredSize = static_cast<int>(value);
        std::memcpy(s.restored, ptr,
                    static_cast<size_t>(value) < sizeof s.restored ? value : sizeof s.restored);
        return 0;
    case effProcessEvents:
    {
        auto* list = static_cast<VstEvents*>(ptr);
        for (int i = 0; i < list->numEvents && s.numEvents < fakevst::kMaxEvents; ++i)
        {
            auto* e = reinterpret_cast<VstMidiEvent*>(list->events[i]);
            // The number of process calls so far tells which block the event came ahead of: 0
            // means before the first.
            s.eventBlock[s.numEvents] = s.processCalls;
            s.events[s.numEvents++] = *e;
            const int status = static_cast<unsigned char>(e->midiData[0]) & 0xF0;
            // A note-on with velocity 0 counts as a note-off. Keys are not tracked, so any
            // note-off silences the tone, even with other notes held.
            if (status == 0x90 && e->midiData[2] != 0)
                s.sounding = true;
            else if (status == 0x80 || status == 0x90)
                s.sounding = false;
        }
        return 1;
    }
    case effGetVendorVersion:
        return s.vendorVersion;
    default:
        return 0;
    }
}

void process(AEffect*, float** inputs, float** outputs, VstInt32 frames)
{
    auto& s = gState;
    ++s.processCalls;
    s.processFrames = frames;
    if (!s.sounding)
        return;
    // Adds to what the buffers hold. The limit of 2 applies even when a test sets more outputs.
    for (int c = 0; c < s.numOutputs && c < 2; ++c)
        for (VstInt32 i = 0; i < frames; ++i)
            outputs[c][i] += s.toneLevel;
}

float getParameter(AEffect*, VstInt32 index)
{
    // A fixed value that shows which index was asked for: 250 gives 0.25. setParameter does not
    // change it.
    return static_cast<float>(index) / 1000.0f;
}

void setParameter(AEffect*, VstInt32, float) {}
} // namespace

extern "C" __attribute__((visibility("default"))) fakevst::State* quorxFakeState()
{
    return &gState;
}

extern "C" __attribute__((visibility("default"))) void quorxFakeSetRunLoop(fakevst::RunLoopFunction f)
{
    gRunLoop = f;
}

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host)
{
    auto& s = gState;
    ++s.entryCalls;
    s.host = host;
    char vendor[256] = {};
    // The host is questioned before an effect exists, hence the null effect. The answers are
    // recorded even when noInstance then makes the entry return null.
    host(nullptr, audioMasterGetVendorString, 0, 0, vendor, 0);
    // The last byte of vendorSeen is left untouched, so a longer vendor name is cut.
    std::memcpy(s.vendorSeen, vendor, sizeof s.vendorSeen - 1);
    s.hostVersionSeen = host(nullptr, audioMasterVersion, 0, 0, nullptr, 0);
    s.currentIdSeen = host(nullptr, audioMasterCurrentId, 0, 0, nullptr, 0);
    s.canDoSizeWindow = host(nullptr, audioMasterCanDo, 0, 0, const_cast<char*>("sizeWindow"), 0);
    s.canDoOther = host(nullptr, audioMasterCanDo, 0, 0, const_cast<char*>("sendVstMidiEvent"), 0);
    if (s.noInstance)
        return nullptr;
    std::memset(&gEffect, 0, sizeof gEffect);
    gEffect.magic = kEffectMagic;
    gEffect.dispatcher = dispatcher;
    gEffect.process = process;
    gEffect.processReplacing = process;
    gEffect.getParameter = getParameter;
    gEffect.setParameter = setParameter;
    gEffect.numParams = s.numParams;
    gEffect.numInputs = s.numInputs;
    gEffect.numOutputs = s.numOutputs;
    gEffect.flags = effFlagsIsSynth | effFlagsHasEditor | effFlagsProgramChunks;
    s.effect = &gEffect;
    return &gEffect;
}
