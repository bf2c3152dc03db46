// Two instances' audio threads drive their configurations while an editor thread and a host thread
// edit, create, remove and switch configurations. Run under ThreadSanitizer (label tsan); in every
// build it also proves that the audio-thread calls allocate nothing.
#include "ControlManager.h"
#include "ControlMapRepository.h"
#include "TestDataRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

namespace
{
// Counting is switched on per thread, so allocations made by the editor, the host and the main
// thread stay out of the total. Being thread-local, the flag needs no synchronization.
thread_local bool tCountAllocations = false;
std::atomic<long> gAudioAllocations{0};
} // namespace

// Counts the allocations made by threads that play the audio thread. The replacements pair malloc
// with free, which the compiler cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    // Relaxed order is enough: the total is read only after both audio threads are joined, and the
    // join orders the read after the additions.
    if (tCountAllocations)
        gAudioAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc may return null for size 0, which would look like exhausted memory here, while
    // operator new must return a usable pointer; hence the request for one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
// The sized form is what compilers may call when they know the object's size. It must free in the
// same way, since the memory came from malloc above.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace
{
using T = ControlMap;

// What the instrument does with a smoothed value: stores it (no allocation, no lock).
class StoringHandler : public ControlMapHandler
{
  public:
    // Each handler is used by one audio thread, so values and reports are plain fields that the
    // main thread reads after the join. The range check comes before the write, and a value that
    // is NaN or infinite is flagged instead of stored.
    void handleControl(int id, float value) override
    {
        if (id < 0 || id >= kParameters || !std::isfinite(value))
            bad.store(true, std::memory_order_relaxed);
        else
            values[id] = value;
        ++reports;
    }
    // Well above the parameters this test binds, which are 10 to 12, 20, 100 to 104 and 200 to
    // 206.
    static constexpr int kParameters = 4096;
    float values[kParameters] = {};
    std::atomic<bool> bad{false};
    long reports = 0;
};

class NullListener : public MidiNRPNListener
{
  public:
    void receivedNRPN(int, int) override {}
    void receivedPitchBendRange(int) override {}
};

TEST(ControlMapConcurrency, AudioThreadsDriveConfigurationsWhileOthersEditThem)
{
    const juce::File folder =
        juce::File(quorxtest::TestDataRoot::path().string()).getChildFile("concurrency");
    folder.deleteRecursively();
    ASSERT_TRUE(folder.createDirectory().wasOk());
    // For c = 1 this writes c1.xml with id 1: controller 7 drives parameter 11 over 0 to 1, and
    // NRPN 258 drives parameter 20 over a range that runs backwards from 1 to 0.
    for (int c = 0; c < 3; ++c)
        folder.getChildFile("c" + juce::String(c) + ".xml")
            .replaceWithText("<map id=\"" + juce::String(c) +
                             "\"><map name=\"map\"><control type=\"cc\" id=\"7\"><entry param=\"" +
                             juce::String(10 + c) +
                             "\" min=\"0\" max=\"1\"/></control><control type=\"nrpn\" "
                             "id=\"258\"><entry param=\"20\" min=\"1\" max=\"0\"/></control></map></map>");

    NullListener listener;
    ControlManager first(&listener), second(&listener);
    {
        // The folder has to be read before load("c0") can find a configuration by that name. The
        // block drops this reference before the threads start.
        ControlMapRepositoryPtr repository = RefCountedSingleton<ControlMapRepository>::getInstance();
        repository->init(folder);
        ASSERT_EQ(repository->getConfigCount(), 3);
    }
    for (ControlManager* manager : {&first, &second})
    {
        manager->getClient().load("c0");
        // Set before the threads exist, so the learn branch of the audio loop can be taken from
        // the first step.
        manager->getClient().learnMode = true;
        manager->getClient().setLearntParameter(100);
    }

    std::atomic<bool> stop{false};
    auto audio = [&](ControlManager& manager, StoringHandler& handler, long& steps)
    {
        // Set inside the thread, because each thread has its own copy of the flag.
        tCountAllocations = true;
        ControlMapClient& client = manager.getClient();
        // Until the other threads are done, then a last stretch on the final configuration.
        for (long i = 0, after = 0; after < 5000; ++i)
        {
            // The last stretch is counted only from the moment stop is seen, so a thread makes at
            // least 5000 steps even when the editing ends early.
            if (stop.load())
                ++after;
            // Controllers cycle through 0 to 23 and raw values through 0 to 127: i = 130 gives
            // controller 10 with 2/127, about 0.016.
            const int controller = static_cast<int>(i % 24);
            const float value = static_cast<float>(i % 128) / 127.0f;
            // A message that the NRPN handler consumes is not processed again as a plain
            // controller.
            if (!manager.getNRPNHandler().handleNRPNCtrlMessage(controller, static_cast<int>(i % 128)))
            {
                if (client.learnMode.load(std::memory_order_relaxed))
                    client.learn(T::kTypeController, controller, value);
                client.processControl(T::kTypeController, controller, value);
            }
            client.processControl(T::kTypeNRPN, 258, value);
            client.processMapping(&handler);
            ++steps;
        }
        tCountAllocations = false;
    };
    StoringHandler handlers[2];
    long steps[2] = {0, 0};
    // std::thread copies its arguments, so std::ref is needed to let each thread work on the
    // objects declared here.
    std::thread audioA(audio, std::ref(first), std::ref(handlers[0]), std::ref(steps[0]));
    std::thread audioB(audio, std::ref(second), std::ref(handlers[1]), std::ref(steps[1]));

    // The editor: learn idles, bindings, ranges and the learn menu.
    std::thread editor(
        [&]
        {
            for (int i = 0; i < 400; ++i)
            {
                ControlMapClient& client = (i % 2 == 0 ? first : second).getClient();
                client.handleAssignmentRequest();
                client.setLearntParameter(100 + i % 5);
                client.assign(T::kTypeController, i % 24, 200 + i % 7);
                client.setMin(0.1f);
                client.setMax(0.9f);
                (void)client.getMin();
                (void)client.getControlId(200 + i % 7);
                // Clears the very parameter that was bound a few lines above in the same round.
                if (i % 9 == 0)
                    client.clear(200 + i % 7);
                try
                {
                    // Rounds 5 and 15 are odd and round 10 is even, so create and remove act on
                    // the second instance and duplicate on the first. The round number in the name
                    // keeps the created names distinct.
                    switch (i % 20)
                    {
                    case 5:
                        client.create("made" + juce::String(i));
                        break;
                    case 10:
                        client.duplicate("copy" + juce::String(i));
                        break;
                    case 15:
                        client.remove();
                        break;
                    default:
                        break;
                    }
                }
                catch (const std::runtime_error&)
                {
                }
                (void)client.getConfigNames();
            }
        });
    // The host: chunks select configurations by id.
    std::thread host(
        [&]
        {
            // Only ids 0 to 2 come from the files; 3 to 5 can be found only once the editor has
            // created further configurations. Even ids go to the first instance, odd ones to the
            // second.
            for (int i = 0; i < 400; ++i)
            {
                (i % 2 == 0 ? first : second).getClient().load(i % 6);
                (void)first.getClient().getCurrentId();
                std::this_thread::yield();
            }
        });

    // Both editing threads must be finished before the final configuration is set up, or they
    // could switch away from it again.
    editor.join();
    host.join();
    // A known configuration at the end: controller 7 drives parameter 10 in both instances.
    first.getClient().create("final");
    first.getClient().assign(T::kTypeController, 7, 10);
    second.getClient().load("final");
    // Raised only after both instances have the final configuration. In the 5000 steps that
    // follow, controller 7 comes round every 24 steps, about 208 times.
    stop = true;
    audioA.join();
    audioB.join();

    EXPECT_EQ(gAudioAllocations.load(), 0) << "the audio-thread calls allocated";
    EXPECT_FALSE(handlers[0].bad.load());
    EXPECT_FALSE(handlers[1].bad.load());
    EXPECT_GT(handlers[0].reports, 0) << "MIDI drove the first instance's parameters";
    EXPECT_GT(handlers[1].reports, 0);
    EXPECT_GE(steps[0], 5000);
    EXPECT_GE(steps[1], 5000);
}
} // namespace
