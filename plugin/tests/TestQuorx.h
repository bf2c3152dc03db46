// An instrument for tests: records every note that reaches the engine with the piece it was handed
// over in, and renders into buffers it owns.
#pragma once

#include "FakeHost.h"
#include "Quorx.h"
#include "TestDataRoot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace quorxtest
{
class TestQuorx : public Quorx
{
  public:
    struct Arrival
    {
        int note;
        int velocity;
        int channel;
        int64_t piece;    // start of the piece being filled
        bool ringHadRoom; // the engine's note ring could take the note without overwriting
    };

    TestQuorx() : Quorx(&FakeHost::callback) { arrivals.reserve(4096); }

    void TraitEvenement(int note, int velocity, int channel) override
    {
        arrivals.push_back({note, velocity, channel, PiecePosition(), Engine().NoteRingFree() > 0});
        Quorx::TraitEvenement(note, velocity, channel);
    }

    void setParameter(VstInt32 id, float value) override
    {
        if (recordSets)
            sets.push_back(id);
        Quorx::setParameter(id, value);
    }

    using Quorx::DroppedMessageCount;
    using Quorx::Engine;
    using Quorx::PanicCount;
    using Quorx::PendingEventCount;

    // Renders one buffer; outputs are prefilled with `prefill` to see what the callback writes.
    void render(int frames, float prefill = 0.5f, bool accumulate = false)
    {
        buffers.assign(kNbOutputs, std::vector<float>(static_cast<size_t>(frames > 0 ? frames : 1), prefill));
        float* outs[10] = {};
        for (int i = 0; i < kNbOutputs; ++i)
            outs[i] = buffers[static_cast<size_t>(i)].data();
        if (accumulate)
            process(nullptr, outs, frames);
        else
            processReplacing(nullptr, outs, frames);
    }

    bool outputEquals(float value) const
    {
        for (const auto& channel : buffers)
            for (float s : channel)
                if (s != value)
                    return false;
        return true;
    }

    // Largest magnitude over all outputs; infinity when a sample is not finite.
    float peak() const
    {
        float largest = 0.0f;
        for (const auto& channel : buffers)
            for (float s : channel)
            {
                if (!std::isfinite(s))
                    return std::numeric_limits<float>::infinity();
                largest = std::max(largest, std::fabs(s));
            }
        return largest;
    }

    struct Midi
    {
        int delta;
        uint8_t status, d1, d2;
    };

    // Hands the events to processEvents as a host does.
    void sendMidi(const std::vector<Midi>& messages)
    {
        std::vector<VstMidiEvent> events(messages.size());
        std::vector<unsigned char> block(sizeof(VstEvents) + messages.size() * sizeof(VstEvent*));
        auto* list = reinterpret_cast<VstEvents*>(block.data());
        list->numEvents = static_cast<VstInt32>(messages.size());
        list->reserved = 0;
        VstEvent** slots = list->events; // the protocol's list runs past its declared length
        for (size_t i = 0; i < messages.size(); ++i)
        {
            VstMidiEvent& e = events[i];
            e = VstMidiEvent{};
            e.type = kVstMidiType;
            e.byteSize = sizeof(VstMidiEvent);
            e.deltaFrames = messages[i].delta;
            e.midiData[0] = static_cast<char>(messages[i].status);
            e.midiData[1] = static_cast<char>(messages[i].d1);
            e.midiData[2] = static_cast<char>(messages[i].d2);
            slots[i] = reinterpret_cast<VstEvent*>(&e);
        }
        processEvents(list);
    }

    std::vector<Arrival> arrivals;
    bool recordSets = false;
    std::vector<int> sets; // ids passed to the plain setter while recordSets is on
    std::vector<std::vector<float>> buffers;
};
} // namespace quorxtest
