// A VST instrument for the bridge's tests: it records every dispatcher call and event, and its
// answers (pins, instance, chunk, editor rectangle, idle behaviour) are set by the test through
// the state its module exports.
#pragma once

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <cstdint>
#include <vector>

namespace fakevst
{
constexpr int kMaxCalls = 4096;
constexpr int kMaxEvents = 1024;

struct Call
{
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    void* ptr;
    float opt;
};

struct State
{
    // Answers, set before the entry runs.
    int numInputs = 0;
    int numOutputs = 2;
    int numParams = 549;
    bool noInstance = false;
    bool throwOnIdle = false;    // the next effEditIdle throws
    double nestSeconds = 0;      // the next effEditIdle runs the host's main loop that long
    ERect rect{0, 0, 608, 1008}; // top, left, bottom, right
    bool noRect = false;
    std::uint8_t chunk[300] = {};
    int chunkSize = 0;
    VstInt32 vendorVersion = 4242;
    float toneLevel = 0.25f; // process adds this to every output sample while a note sounds

    // What happened.
    int entryCalls = 0;
    AEffect* effect = nullptr;
    Call calls[kMaxCalls];
    int numCalls = 0;
    VstMidiEvent events[kMaxEvents];
    int eventBlock[kMaxEvents]; // the process call (0-based) before which the event arrived
    int numEvents = 0;
    int processCalls = 0;
    int processFrames = 0;
    int idleDepth = 0;
    int maxIdleDepth = 0;
    std::uint8_t restored[300] = {};
    int restoredSize = 0;
    char vendorSeen[64] = {};
    VstIntPtr hostVersionSeen = 0;
    VstIntPtr canDoSizeWindow = 0;
    VstIntPtr canDoOther = -1;
    VstIntPtr currentIdSeen = 0;
    audioMasterCallback host = nullptr;
    bool sounding = false;
};

// The recorded calls of one opcode, oldest first.
inline std::vector<Call> callsOf(const State& state, VstInt32 opcode)
{
    std::vector<Call> found;
    for (int i = 0; i < state.numCalls; ++i)
        if (state.calls[i].opcode == opcode)
            found.push_back(state.calls[i]);
    return found;
}

// The module's state (exported as quorxFakeState).
typedef State* (*StateFunction)();
// Runs the host's main run loop (set by the test; the module has no link to it).
typedef void (*RunLoopFunction)(double seconds);
typedef void (*SetRunLoopFunction)(RunLoopFunction);
} // namespace fakevst
