// The instrument used from three threads at once, as hosts do: the audio thread renders and takes
// MIDI (notes, controllers, pitch bend, program changes), a host thread automates parameters, sets
// chunks and programs and reads the chunk back, an editor thread changes switches, trap doors,
// preselections and plays the on-screen keyboard. Built with -DQUORX_TSAN=ON this proves the
// serialisation of the engine, its note ring and the program record; in any build it checks that
// the sound stays finite and every call returns.
#include "TestDataRoot.h"

#include "ParamIds.h"
#include "Quorx.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
// A host callback any thread may call: fixed answers, nothing recorded.
std::atomic<int> sAutomations{0};
VstIntPtr VSTCALLBACK ThreadSafeHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetVendorString:
        std::strcpy(static_cast<char*>(ptr), "ThreadHost");
        return 1;
    case audioMasterGetTime:
    {
        // The host returns a pointer to this struct, so it has to outlive the call. One copy per
        // thread keeps two threads asking for the time from writing the same memory, and it is
        // wiped and refilled on every request.
        thread_local VstTimeInfo info;
        info = VstTimeInfo{};
        info.sampleRate = 44100.0;
        info.tempo = 128.0;
        info.flags = kVstTempoValid;
        return reinterpret_cast<VstIntPtr>(&info);
    }
    case audioMasterAutomate:
        // Relaxed order is enough because this is a bare count. It is read only after the other
        // threads have been joined.
        sAutomations.fetch_add(1, std::memory_order_relaxed);
        return 0;
    default:
        return 0;
    }
}

// One buffer's MIDI, laid out as a host hands it over.
class MidiBlock
{
  public:
    void add(int delta, uint8_t status, uint8_t d1, uint8_t d2)
    {
        VstMidiEvent e{};
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.deltaFrames = delta;
        e.midiData[0] = static_cast<char>(status);
        e.midiData[1] = static_cast<char>(d1);
        e.midiData[2] = static_cast<char>(d2);
        mEvents.push_back(e);
    }
    VstEvents* events()
    {
        // Reserves the list header plus one pointer per event, so the variable-length array fits
        // whatever the count, zero included.
        mBlock.assign(sizeof(VstEvents) + mEvents.size() * sizeof(VstEvent*), 0);
        auto* list = reinterpret_cast<VstEvents*>(mBlock.data());
        list->numEvents = static_cast<VstInt32>(mEvents.size());
        // The pointers are taken here rather than in add(), because a later push_back may move the
        // vector's storage. The returned list holds only until the next add(), clear() or
        // events().
        for (size_t i = 0; i < mEvents.size(); ++i)
            list->events[i] = reinterpret_cast<VstEvent*>(&mEvents[i]);
        return list;
    }
    void clear() { mEvents.clear(); }

  private:
    std::vector<VstMidiEvent> mEvents;
    std::vector<unsigned char> mBlock;
};

TEST(ThreadsTest, HostEditorAndAudioThreadsShareTheInstrument)
{
    ASSERT_FALSE(quorxtest::TestDataRoot::path().empty());
    auto q = std::make_unique<Quorx>(&ThreadSafeHost);
    q->setSampleRate(44100.0f);
    q->setBlockSize(256);
    q->resume();

    // Copied before any thread starts, so the host thread builds its chunks from a private record
    // instead of reading the live one.
    ParamProgramme base = *q->getProgramRecord();
    std::atomic<int> finished{0};
    std::atomic<bool> nonFinite{false};

    std::thread host(
        [&]
        {
            // Each thread owns a generator with a fixed seed, since std::mt19937 must not be
            // shared without locking. The draws repeat from run to run, while the interleaving of
            // the threads does not.
            std::mt19937 random(1);
            std::vector<unsigned char> copy(sizeof(ParamProgramme));
            for (int round = 0; round < 24; ++round)
            {
                for (int i = 0; i < 200; ++i)
                    q->setParameter(static_cast<VstInt32>(random() % ParamIds::kNbVstParameters),
                                    static_cast<float>(random() % 1001) / 1000.0f);
                ParamProgramme program = base;
                // Only the scalars of the eight blocks are randomised, in steps of 0.1 from 0 to
                // 1. The rest of the record keeps the values of base, apart from the trap door set
                // below.
                for (int block = 0; block < 8; ++block)
                    for (int slot = 0; slot < ParamSem::kNbScalars; ++slot)
                        program.sem[block].param[slot] = static_cast<float>(random() % 11) / 10.0f;
                program.floatAt(1277) = static_cast<float>(round % 2); // matrix trap door
                q->setChunk(&program, sizeof program);
                void* data = nullptr;
                // The size is checked before copying, as the local buffer holds exactly one
                // record. The copy reads every byte of the chunk, so an unserialised write from
                // another thread would show up as a race.
                const VstInt32 size = q->getChunk(&data);
                if (size == static_cast<VstInt32>(copy.size()) && data != nullptr)
                    std::memcpy(copy.data(), data, copy.size());
                if (round % 6 == 0)
                    q->setProgram(0);
                char name[kVstMaxProgNameLen];
                q->getProgramName(name);
                char renamed[] = "threads";
                q->setProgramName(renamed);
            }
            finished.fetch_add(1);
        });

    std::thread editor(
        [&]
        {
            std::mt19937 random(2);
            for (int i = 0; i < 1500; ++i)
            {
                const int block = static_cast<int>(random() % 8);
                switch (i % 6)
                {
                case 0: // a switch: stages, link, LFO modes, matrix selectors
                    q->setParameter(1000 + 44 * block + static_cast<int>(random() % 44),
                                    static_cast<float>(random() % 3) / 2.0f);
                    break;
                case 1: // performance settings, trap doors and patch references included
                    q->setParameter(2000 + static_cast<int>(random() % 109), static_cast<float>(random() % 9) / 8.0f);
                    break;
                case 2:
                    // Only i % 12 equal to 2 or 8 arrives here, so 90 and 0 alternate. The keys
                    // are drawn separately from 48 to 71, so a 0 need not match the key of the 90
                    // before it.
                    q->TraitEvenement(48 + static_cast<int>(random() % 24), i % 12 < 6 ? 90 : 0, -1);
                    break;
                case 3:
                    // True for i = 3, 63, 123 and so on, which makes 25 calls in 1500 passes. The
                    // second argument runs from -1 to 12.
                    if (i % 60 == 3)
                        q->SetPreselection(static_cast<long>(random() % 2), static_cast<long>(random() % 14) - 1,
                                           block);
                    break;
                case 4:
                    q->setParameter(62 * block + static_cast<int>(random() % 62), static_cast<float>(random() % 5) / 4.0f);
                    break;
                default:
                    (void)q->getParameter(static_cast<VstInt32>(random() % 2109));
                    break;
                }
            }
            finished.fetch_add(1);
        });

    // The audio thread: this one.
    MidiBlock midi;
    std::vector<std::vector<float>> outputs(Quorx::kNbOutputs, std::vector<float>(256));
    float* outs[10] = {};
    for (int c = 0; c < Quorx::kNbOutputs; ++c)
        outs[c] = outputs[static_cast<size_t>(c)].data();
    std::mt19937 random(3);
    int buffers = 0;
    // Both conditions must be met: the other threads have finished, and at least 200 buffers were
    // rendered even if they finish early.
    while (finished.load() < 2 || buffers < 200)
    {
        midi.clear();
        const uint8_t note = static_cast<uint8_t>(40 + random() % 40);
        // The offset may be later than the fixed offsets 10, 20 and 30 that follow, so the list is
        // not always in time order. Note-offs draw their own key, so notes can stay held until
        // controller 123 releases them.
        midi.add(static_cast<int>(random() % 256), buffers % 2 == 0 ? 0x90 : 0x80, note, 100);
        midi.add(10, 0xB0, 1, static_cast<uint8_t>(random() % 128));
        midi.add(20, 0xE0, 0, static_cast<uint8_t>(random() % 128));
        midi.add(30, 0xB0, 11, static_cast<uint8_t>(random() % 128));
        if (buffers % 50 == 7)
            midi.add(40, 0xC0, static_cast<uint8_t>(random() % 4), 0);
        if (buffers % 97 == 5)
            midi.add(50, 0xB0, 123, 0);
        q->processEvents(midi.events());
        q->processReplacing(nullptr, outs, 256);
        for (const auto& channel : outputs)
            for (float sample : channel)
                if (!std::isfinite(sample))
                    nonFinite = true;
        ++buffers;
    }
    host.join();
    editor.join();
    for (int i = 0; i < 20; ++i)
        q->processReplacing(nullptr, outs, 256);
    EXPECT_FALSE(nonFinite.load());
    EXPECT_GT(sAutomations.load(), 0) << "chunk and program loads report the host's parameters";
    q->suspend();
    // The instrument must be gone before the instance count is read.
    q.reset();
    EXPECT_EQ(Quorx::GetInstanceCount(), 0);
}
} // namespace
