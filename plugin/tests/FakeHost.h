// A host callback for tests that construct the instrument directly: configurable answers and a
// record of the calls.
#pragma once

#include "pluginterfaces/vst2.x/aeffectx.h"

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorxtest
{
// Answers the instrument's host calls from one process-wide object, because the plain function
// callback has no object of its own to consult. A test sets the answers first, constructs the
// instrument with the callback, then reads back which opcodes arrived and in what order. Opcodes
// without a case of their own are recorded too and answered with 0.
struct FakeHost
{
    VstIntPtr version = 2400;
    std::optional<std::string> vendor = std::string("QuorxFakeHost");
    bool hasTime = true;
    double tempo = 120.0;
    VstIntPtr beginEditAnswer = 1;
    std::vector<VstInt32> calls;
    std::vector<std::pair<VstInt32, VstIntPtr>> windowSizes; // (width, height) of each audioMasterSizeWindow
    VstTimeInfo timeInfo{};

    static FakeHost& get()
    {
        static FakeHost host;
        return host;
    }
    // Assigns a fresh object, so changed answers return to their defaults and the recorded calls
    // and sizes are dropped together.
    void reset() { *this = FakeHost(); }

    size_t count(VstInt32 opcode) const
    {
        size_t n = 0;
        for (VstInt32 c : calls)
            n += c == opcode ? 1 : 0;
        return n;
    }

    static VstIntPtr VSTCALLBACK callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                          void* ptr, float)
    {
        FakeHost& host = get();
        host.calls.push_back(opcode);
        switch (opcode)
        {
        case audioMasterVersion:
            return host.version;
        case audioMasterGetVendorString:
            if (!host.vendor)
                return 0;
            std::strncpy(static_cast<char*>(ptr), host.vendor->c_str(), kVstMaxVendorStrLen - 1);
            return 1;
        case audioMasterGetTime:
            if (!host.hasTime)
                return 0;
            host.timeInfo = VstTimeInfo{};
            host.timeInfo.sampleRate = 44100.0;
            host.timeInfo.tempo = host.tempo;
            host.timeInfo.flags = kVstTempoValid;
            // The pointer leads into the shared object, so the next time request or a reset
            // overwrites what it shows.
            return reinterpret_cast<VstIntPtr>(&host.timeInfo);
        case audioMasterSizeWindow:
            host.windowSizes.emplace_back(index, value);
            return 1;
        case audioMasterBeginEdit:
        case audioMasterEndEdit:
            return host.beginEditAnswer;
        default:
            return 0;
        }
    }
};
} // namespace quorxtest
