// The editor opened, idled and closed on the GUI thread while another thread pushes values and
// highlights into it, as the audio and host threads do: a push reaches only a live GUI bridge and
// never one being deleted. Built with -DQUORX_TSAN=ON this proves the hand-over; under ASan it
// proves that no push touches a deleted bridge.
#include "TestDataRoot.h"

#include "AParameterReceptor.h"
#include "GuiInterface.h"
#include "Quorx.h"
#include "QuorxEdit.h"

#include <gtest/gtest.h>

#include "QuorGuiInterface.h"
#include "QuorInterface.h"

#include <atomic>
#include <cstddef>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr int kParam = 500; // global: routed whichever voices are edited
constexpr int kCycles = 200;

VstIntPtr VSTCALLBACK ThreadSafeHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetVendorString:
        std::strcpy(static_cast<char*>(ptr), "ThreadHost");
        return 1;
    default:
        return 0;
    }
}

struct CountingReceptor : AParameterReceptor
{
    void setParameter(int, float) override { values.fetch_add(1, std::memory_order_relaxed); }
    void setHighlight(float) override { highlights.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<int> values{0};
    std::atomic<int> highlights{0};
};

TEST(EditorThreads, PushesFromAnotherThreadReachOnlyALiveBridgeWhileTheEditorOpensAndCloses)
{
    auto q = std::make_unique<Quorx>(&ThreadSafeHost);
    QuorxEdit* edit = q->getInstrumentEditor();
    ASSERT_NE(edit, nullptr);
    CountingReceptor receptor;
    std::atomic<bool> stop{false};
    std::thread pusher(
        [&]
        {
            float value = 0.0f;
            while (!stop.load(std::memory_order_relaxed))
            {
                q->setParameter(kParam, value);             // the instrument's push of a stored value
                edit->setParameter(100000 + kParam, value); // a highlight
                value = value > 0.9f ? 0.0f : value + 0.01f;
            }
        });
    for (int cycle = 0; cycle < kCycles; ++cycle)
    {
        ASSERT_EQ(q->dispatcher(effEditOpen, 0, 0, nullptr, 0.0f), 1) << cycle;
        edit->getGuiInterface()->addParameterListener(kParam, &receptor);
        // Each new bridge is reached: wait for one value and one highlight of this opening.
        const int values = receptor.values.load();
        const int highlights = receptor.highlights.load();
        while (receptor.values.load() == values || receptor.highlights.load() == highlights)
            std::this_thread::yield();
        q->dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
        q->dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
        q->dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
    }
    // Closed: the pushes go nowhere.
    const int afterClose = receptor.values.load();
    stop.store(true);
    pusher.join();
    EXPECT_EQ(receptor.values.load(), afterClose);
    EXPECT_GE(afterClose, kCycles);
    q.reset();
}

// The whole shell opened, idled through its pages and closed on this thread while another renders
// with notes, controllers and program changes and automates parameters (trap door, mode, voices),
// so that pushes, notes and program changes arrive while the frame tree is built and dismantled.
TEST(EditorThreads, TheShellOpensAndClosesWhileAnotherThreadRendersWithAutomationAndNotes)
{
    auto q = std::make_unique<Quorx>(&ThreadSafeHost);
    q->setSampleRate(44100.0f);
    q->setBlockSize(128);
    q->resume();
    QuorxEdit* edit = q->getInstrumentEditor();
    ASSERT_NE(edit, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> buffers{0};
    std::thread audio(
        [&]
        {
            std::mt19937 random(7);
            std::vector<std::vector<float>> outputs(Quorx::kNbOutputs, std::vector<float>(128));
            float* outs[10] = {};
            for (int c = 0; c < Quorx::kNbOutputs; ++c)
                outs[c] = outputs[static_cast<size_t>(c)].data();
            int n = 0;
            while (!stop.load(std::memory_order_relaxed))
            {
                VstMidiEvent events[3] = {};
                VstEvent* list[3] = {};
                const uint8_t status[3] = {static_cast<uint8_t>(n % 2 == 0 ? 0x90 : 0x80), 0xB0,
                                           static_cast<uint8_t>(n % 40 == 3 ? 0xC0 : 0xB0)};
                for (int e = 0; e < 3; ++e)
                {
                    events[e].type = kVstMidiType;
                    events[e].byteSize = sizeof(VstMidiEvent);
                    events[e].deltaFrames = 10 * e;
                    events[e].midiData[0] = static_cast<char>(status[e]);
                    events[e].midiData[1] = static_cast<char>(e == 0 ? 48 + random() % 24 : 1 + e);
                    events[e].midiData[2] = static_cast<char>(random() % 128);
                    list[e] = reinterpret_cast<VstEvent*>(&events[e]);
                }
                // VstEvents with room for three.
                struct
                {
                    VstInt32 numEvents;
                    VstIntPtr reserved;
                    VstEvent* events[3];
                } block{3, 0, {list[0], list[1], list[2]}};
                static_assert(offsetof(VstEvents, events) == offsetof(decltype(block), events));
                q->processEvents(reinterpret_cast<VstEvents*>(&block));
                // Host automation from the audio thread.
                q->setParameter(static_cast<VstInt32>(random() % 549),
                                static_cast<float>(random() % 101) / 100.0f);
                q->processReplacing(nullptr, outs, 128);
                ++n;
                buffers.store(n, std::memory_order_relaxed);
            }
        });

    for (int cycle = 0; cycle < 60; ++cycle)
    {
        ASSERT_EQ(q->dispatcher(effEditOpen, 0, 0, nullptr, 0.0f), 1) << cycle;
        for (int i = 0; i < 6; ++i)
        {
            if (i == 2)
                edit->getQuorGuiInterface()->setPage(cycle % 2);
            if (i == 3)
                edit->getQuorInterface()->setParameter(2088, static_cast<float>(cycle % 2)); // the trap door
            q->dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        q->dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
        q->dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
    }
    const int rendered = buffers.load();
    stop.store(true);
    audio.join();
    EXPECT_GT(rendered, 0);
    q->suspend();
    q.reset();
}
} // namespace
