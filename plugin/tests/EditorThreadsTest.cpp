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

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

namespace
{
constexpr int kParam = 100;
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
} // namespace
