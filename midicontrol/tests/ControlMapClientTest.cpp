// The control-map client: the glide, the audio-thread path, MIDI learn and its queue, and the
// learn menu's operations with several instances on one repository.
#include "ControlManager.h"
#include "ControlMapRepository.h"
#include "TestDataRoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using T = ControlMap;

// Takes the instrument's place and keeps each reported parameter and value in call order. It has
// no lock, so a handler belongs to one thread; the audio-thread test creates its own inside the
// thread.
class RecordingHandler : public ControlMapHandler
{
  public:
    void handleControl(int id, float value) override { calls.emplace_back(id, value); }
    std::vector<std::pair<int, float>> calls;
};

// Steps of the glide from `from` to `to` as the smoothing computes them, the landing included.
std::vector<float> referenceGlide(float from, float to)
{
    // 1 ms and 8 ms at 44.1 steps per ms, the times taken as single-precision numbers.
    const float fast = static_cast<float>(1.0 - std::exp(-1.0 / double(44.1f)));
    // 352.8 is 8 * 44.1. The coefficients are narrowed to float and the loop stays in float,
    // because the tests compare the steps for exact equality.
    const float slow = static_cast<float>(1.0 - std::exp(-1.0 / double(352.8f)));
    std::vector<float> steps;
    float current = from;
    for (;;)
    {
        const float diff = to - current;
        // The distance before the step picks the speed: more than 0.05 away is fast, 0.05 or less
        // is slow.
        const float next = current + diff * (std::fabs(diff) > 0.05f ? fast : slow);
        // A step that would end within 0.005 of the target is replaced by the target itself, which
        // is what ends the loop. With from equal to to, the result is a single step.
        if (std::fabs(next - to) < 0.005f)
        {
            steps.push_back(to);
            return steps;
        }
        steps.push_back(current = next);
    }
}

// --- Smoothing ------------------------------------------------------------------------------------

TEST(ControlSmoothing, CoefficientsAreOnePolesOfOneAndEightMilliseconds)
{
    EXPECT_NEAR(ControlSmoothing::sSmoothingCoeffFast, 0.0224206f, 1e-7f);
    EXPECT_NEAR(ControlSmoothing::sSmoothingCoeffSlow, 0.00283045f, 1e-8f);
    EXPECT_FLOAT_EQ(ControlSmoothing::process(1.0f, 0.0f), ControlSmoothing::sSmoothingCoeffFast)
        << "far: fast";
    // The first argument is the target and the second the current value. Here they are 0.04 apart,
    // under the 0.05 limit, so the slow coefficient applies.
    EXPECT_FLOAT_EQ(ControlSmoothing::process(1.0f, 0.96f),
                    0.96f + 0.04f * ControlSmoothing::sSmoothingCoeffSlow)
        << "near: slow";
    EXPECT_FLOAT_EQ(ControlSmoothing::process(0.0f, 0.5f),
                    0.5f - 0.5f * ControlSmoothing::sSmoothingCoeffFast)
        << "downwards alike";
}

// From 0 to 1 the remaining distance shrinks to about 0.0501 after 132 fast steps and to about
// 0.0490 after 133, where the slow coefficient takes over. Another 806 slow steps bring it under
// 0.005, and 133 + 806 = 939.
TEST(ControlSmoothing, ZeroToOneTakes939StepsAndLandsExactly)
{
    ControlMap map(0, "glide");
    map.addEntry(T::kTypeController, 7, 10);
    ControlMapSmoothingState state;
    // The state has to load the map before a control is processed, since a target for a parameter
    // it does not hold is ignored.
    state.load(&map);
    map.processControl(&state, T::kTypeController, 7, 127.0f / 127.0f);
    RecordingHandler handler;
    // 2000 rounds go well past the 939 steps, so a report made after the landing would show up as
    // a wrong call count.
    for (int i = 0; i < 2000; ++i)
        state.processMapping(&handler);
    const std::vector<float> reference = referenceGlide(0.0f, 1.0f);
    EXPECT_EQ(reference.size(), 939u);
    ASSERT_EQ(handler.calls.size(), reference.size()) << "one report per step, none once settled";
    for (size_t i = 0; i < reference.size(); ++i)
        ASSERT_EQ(handler.calls[i].second, reference[i]) << "step " << i;
    EXPECT_EQ(handler.calls.back().second, 1.0f);
    EXPECT_LE(handler.calls[reference.size() - 2].second, 0.995f) << "lands from outside 0.005";
    EXPECT_FALSE(state.entries().at(10).active);
}

TEST(ControlSmoothing, OnlyActiveParametersMoveAndUnknownOnesAreIgnored)
{
    ControlMapSmoothingState state;
    state.insert(1);
    state.insert(2);
    state.setTargetValue(2, 0.5f);
    state.setTargetValue(3, 0.5f); // not held: ignored
    RecordingHandler handler;
    state.processMapping(&handler);
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0].first, 2);
    EXPECT_EQ(state.entries().count(3), 0u);
    // Parameter 2 is still on its way to 0.5 after one step. If a second insert reset the entry,
    // active would be false here.
    state.insert(2); // held already: left alone
    EXPECT_TRUE(state.entries().at(2).active);
    state.clear(2);
    state.processMapping(&handler);
    EXPECT_EQ(handler.calls.size(), 1u);
    // Entries 1 and 2 were inserted and clear(2) took one out. Loading a null map must not empty
    // the state, so entry 1 is left.
    state.load(nullptr); // nothing
    EXPECT_EQ(state.entries().size(), 1u);
}

// --- Without a configuration -------------------------------------------------------------------------

TEST(ControlMapClient, WithoutConfigurationNothingHappens)
{
    // Each call here runs with no current map, so each has to cope with a null one. The queries
    // then answer with their defaults: id -1, kTypeNone and the range 0 to 1, with no trace of the
    // learnt parameter 5 or the minimum 0.3 set above.
    ControlMapClient client;
    RecordingHandler handler;
    client.learnMode = true;
    client.setLearntParameter(5);
    client.learn(T::kTypeController, 7, 0.5f);
    client.processControl(T::kTypeController, 7, 0.5f);
    client.processMapping(&handler);
    client.assign(T::kTypeController, 7, 5);
    client.setMin(0.3f);
    client.handleAssignmentRequest();
    client.remove();
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_EQ(client.getCurrent(), nullptr);
    EXPECT_EQ(client.getDefault(), nullptr);
    EXPECT_EQ(client.getCurrentId(), -1);
    EXPECT_EQ(client.getControlId(5), -1);
    EXPECT_EQ(client.getControlType(5), T::kTypeNone);
    EXPECT_EQ(client.getLearntParameter(), -1);
    EXPECT_FLOAT_EQ(client.getMin(T::kTypeController, 7, 5), 0.0f);
    EXPECT_FLOAT_EQ(client.getMax(T::kTypeController, 7, 5), 1.0f);
}

TEST(ControlMapClient, UnknownIdLoadsTheSharedEmptyConfiguration)
{
    ControlMapClient client;
    // An id that matches nothing gives the shared empty map rather than null, so the client has
    // something to work on. Its id is -1, and since it is not stored, remove() throws and leaves
    // it current.
    client.load(42);
    ASSERT_NE(client.getCurrent(), nullptr);
    EXPECT_EQ(client.getCurrent(), ControlMapRepository::getEmptyMap());
    EXPECT_EQ(client.getCurrentId(), -1);
    RecordingHandler handler;
    client.processControl(T::kTypeController, 1, 1.0f);
    client.processMapping(&handler);
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_THROW(client.remove(), ControlMapNotFound) << "the shared empty configuration is not stored";
    EXPECT_EQ(client.getCurrent(), ControlMapRepository::getEmptyMap());
}

TEST(ControlMapClient, AudioThreadCallsNeverWaitForTheClientLock)
{
    ControlMapClient client;
    client.load(juce::String("none"));
    client.assign(T::kTypeController, 1, 3);
    client.learnMode = true;
    client.setLearntParameter(4);
    // juce::CriticalSection is re-entrant, so calls from this thread would get the lock again; the
    // check needs a second thread. The lock is held until after the join, so a call that waited
    // would hang the test instead of failing an expectation. The calls are expected to return
    // without a report or a queued request.
    const juce::ScopedLock held(gControlMapClientMutex);
    std::thread audio(
        [&client]
        {
            RecordingHandler handler;
            client.processControl(T::kTypeController, 1, 1.0f);
            client.learn(T::kTypeController, 2, 1.0f);
            client.processMapping(&handler);
            EXPECT_TRUE(handler.calls.empty());
        });
    audio.join(); // returns although another thread holds the lock
    EXPECT_EQ(client.getPendingAssignmentCount(), 0);
}

// --- With configurations on disk ----------------------------------------------------------------------

// A control folder with configurations "a" (id 0: cc 7 -> 10, cc 7 -> 11 over 1..0) and "b"
// (id 1: nrpn 258 -> 20), "a" the default; the repository is bound before the clients are made.
class ClientWithFolder : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // getInstance() hands out the existing repository if there is one, so one left over from
        // another test would be shared here, with whatever folder it was bound to.
        ASSERT_FALSE(RefCountedSingleton<ControlMapRepository>::exists());
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Each test gets a folder named after itself, emptied first, so files written by other
        // tests or an earlier run cannot change the configuration count or the ids.
        folder = juce::File(quorxtest::TestDataRoot::path().string())
                     .getChildFile("client")
                     .getChildFile(info->name());
        folder.deleteRecursively();
        ASSERT_TRUE(folder.createDirectory().wasOk());
        folder.getChildFile("a.xml").replaceWithText(
            "<map id=\"0\"><map name=\"map\"><control type=\"cc\" id=\"7\"><entry param=\"10\" min=\"0\" "
            "max=\"1\"/>"
            "<entry param=\"11\" min=\"1\" max=\"0\"/></control></map></map>");
        folder.getChildFile("b.xml").replaceWithText(
            "<map id=\"1\"><map name=\"map\"><control type=\"nrpn\" id=\"258\"><entry param=\"20\" min=\"0\" "
            "max=\"0.5\"/></control></map></map>");
        // The files have to be written before init() reads the folder. The count below confirms
        // that both were accepted.
        repository = RefCountedSingleton<ControlMapRepository>::getInstance();
        repository->init(folder);
        ASSERT_EQ(repository->getConfigCount(), 2);
    }
    void TearDown() override
    {
        // Clients are locals of the test bodies and are gone by now, so the fixture's reference
        // should be the last. Dropping it has to delete the repository, or the next SetUp fails.
        repository.reset();
        EXPECT_FALSE(RefCountedSingleton<ControlMapRepository>::exists()) << "a client was left alive";
    }

    static void settle(ControlMapClient& client, RecordingHandler& handler)
    {
        // 3000 rounds are more than three times the 939 steps of a full glide from 0 to 1, so
        // every glide within the range has landed when this returns.
        for (int i = 0; i < 3000; ++i)
            client.processMapping(&handler);
    }
    static float lastValue(const RecordingHandler& handler, int parameter)
    {
        for (auto it = handler.calls.rbegin(); it != handler.calls.rend(); ++it)
            if (it->first == parameter)
                return it->second;
        // Real values lie between 0 and 1, so -1 marks a parameter that was not reported at all.
        return -1.0f;
    }

    juce::File folder;
    ControlMapRepositoryPtr repository;
};

TEST_F(ClientWithFolder, AControllerGlidesItsParametersToTheMappedValues)
{
    ControlManager manager(nullptr);
    ControlMapClient& client = manager.getClient();
    client.load("a");
    EXPECT_EQ(client.getCurrentId(), 0);
    client.processControl(T::kTypeController, 7, 127.0f / 127.0f);
    RecordingHandler handler;
    settle(client, handler);
    std::vector<float> ten;
    // Parameters 10 and 11 hang on the same controller and both report to the handler, so the
    // steps of 10 are picked out before the comparison.
    for (const auto& [parameter, value] : handler.calls)
        if (parameter == 10)
            ten.push_back(value);
    EXPECT_EQ(ten, referenceGlide(0.0f, 1.0f));
    // Parameter 11 runs from 1 to 0, so full control maps to 1 + (0 - 1) * 1 = 0. An answer of -1
    // would mean that it was not reported at all.
    EXPECT_EQ(lastValue(handler, 11), 0.0f) << "inverted range: full control, minimum value";

    handler.calls.clear();
    client.processControl(T::kTypeController, 7, 0.0f);
    settle(client, handler);
    EXPECT_EQ(lastValue(handler, 10), 0.0f);
    EXPECT_EQ(lastValue(handler, 11), 1.0f);

    handler.calls.clear();
    client.processControl(T::kTypeNRPN, 258, 1.0f); // a control of "b", not of "a"
    client.processControl(T::kTypeController, 6, 1.0f);
    settle(client, handler);
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(ClientWithFolder, LoadByIdAndTheChunkFallbacks)
{
    ControlMapClient client;
    client.load(1);
    EXPECT_EQ(client.getCurrent(), repository->get("b"));
    EXPECT_TRUE(client.isCurrent(repository->get("b")));
    EXPECT_FALSE(client.isCurrent(repository->get("a")));
    // An unknown id leads to the empty map and not to the default, even though a default exists.
    client.load(77);
    EXPECT_EQ(client.getCurrent(), ControlMapRepository::getEmptyMap());
    EXPECT_EQ(client.getDefault(), repository->get("a"));
    EXPECT_EQ(client.getConfigCount(), 2);
    EXPECT_EQ(client.getConfigNames(), (std::vector<juce::String>{"a", "b"}));
    EXPECT_EQ(client.getControlMap("b"), repository->get("b"));
}

TEST_F(ClientWithFolder, LearningQueuesOneRequestThatTheEditorApplies)
{
    ControlMapClient client;
    client.load("a");
    client.learnMode = true;
    client.setLearntParameter(30);
    // No control drives parameter 30 yet. Once learn() has run, the id reads 9 while the request
    // is still waiting, and this is how the nine repeats are recognised.
    EXPECT_EQ(client.getLearntControlId(), -1);
    for (int i = 0; i < 10; ++i)
        client.learn(T::kTypeController, 9, 0.5f);
    EXPECT_EQ(client.getPendingAssignmentCount(), 1) << "the same controller ten times queues one request";
    EXPECT_EQ(client.getLearntControlId(), 9);
    EXPECT_FALSE(client.getCurrent()->hasEntry(T::kTypeController, 9, 30))
        << "nothing changes before the idle";

    client.handleAssignmentRequest();
    EXPECT_TRUE(client.getCurrent()->hasEntry(T::kTypeController, 9, 30));
    // No control is processed after the request was applied, so the 0.5 can only come from the
    // learn call. The value lands exactly, hence EXPECT_EQ.
    RecordingHandler handler;
    settle(client, handler);
    EXPECT_EQ(lastValue(handler, 30), 0.5f) << "glides to the value it was learnt at";

    // The control that already drives the parameter queues nothing and its range stays.
    client.setLearntParameter(10); // controller 7 drives it
    // setMax acts on the binding of the learnt parameter, here controller 7 to 10. The 0.8 serves
    // as a marker: had learning controller 7 again replaced the entry, the maximum would be back
    // at 1.
    client.setMax(0.8f);
    client.learn(T::kTypeController, 7, 0.3f);
    EXPECT_EQ(client.getPendingAssignmentCount(), 0);
    client.learn(T::kTypeController, 12, 0.1f); // queued: controller 12 is now the learnt one
    client.learn(T::kTypeController, 7, 0.3f);  // differs from it, but drives 10 already
    EXPECT_EQ(client.getPendingAssignmentCount(), 1);
    EXPECT_FLOAT_EQ(repository->get("a")->getMax(T::kTypeController, 7, 10), 0.8f);
    client.handleAssignmentRequest(); // 10 moves to controller 12 with a fresh range
    EXPECT_EQ(client.getControlId(10), 12);
    EXPECT_FLOAT_EQ(client.getMax(T::kTypeController, 12, 10), 1.0f);

    client.learnMode = false;
    client.setLearntParameter(40);
    client.learn(T::kTypeController, 5, 0.3f);
    EXPECT_EQ(client.getPendingAssignmentCount(), 0) << "learn mode off";
}

TEST_F(ClientWithFolder, LearnRequestsBelongToTheInstanceThatLearnt)
{
    ControlMapClient first, second;
    first.load("a");
    second.load("a");
    first.learnMode = second.learnMode = true;
    first.setLearntParameter(31);
    second.setLearntParameter(32);
    first.learn(T::kTypeController, 3, 1.0f);
    second.handleAssignmentRequest(); // the other instance's editor idles first
    EXPECT_FALSE(repository->get("a")->hasEntry(T::kTypeController, 3, 31)) << "not consumed by the other";
    EXPECT_FALSE(repository->get("a")->hasEntry(T::kTypeController, 3, 32));
    first.handleAssignmentRequest();
    EXPECT_TRUE(repository->get("a")->hasEntry(T::kTypeController, 3, 31));

    // Entries are shared; smoothing is not: the other drives 31 only after loading again.
    RecordingHandler handler;
    // The shared map already holds the entry for 31, but the second client filled its smoothing
    // state before that entry existed. The target is therefore ignored until load() fills the
    // state again.
    second.processControl(T::kTypeController, 3, 1.0f);
    settle(second, handler);
    EXPECT_TRUE(handler.calls.empty());
    second.load("a");
    second.processControl(T::kTypeController, 3, 1.0f);
    settle(second, handler);
    EXPECT_EQ(lastValue(handler, 31), 1.0f);
}

TEST_F(ClientWithFolder, PendingRequestsDoNotFollowIntoAnotherConfiguration)
{
    ControlMapClient client;
    client.load("a");
    client.learnMode = true;
    client.setLearntParameter(33);
    client.learn(T::kTypeController, 4, 1.0f);
    // Loading another configuration drops the waiting request. Were it kept, the next idle would
    // write a binding learnt for "a" into "b".
    client.load("b");
    client.handleAssignmentRequest();
    EXPECT_FALSE(repository->get("b")->hasEntry(T::kTypeController, 4, 33));
    EXPECT_FALSE(repository->get("a")->hasEntry(T::kTypeController, 4, 33));
}

TEST_F(ClientWithFolder, RangesOfTheLearntBindingAndThePendingRange)
{
    ControlMapClient client;
    client.load("a");
    // With no control on the learnt parameter there is no entry to change, so setMin keeps the
    // value in the client. Asking with kTypeNone reads it back whatever ids are passed: -1 and -1
    // here, 0 and 0 at the end.
    client.setLearntParameter(50); // no control: the pending range
    client.setMin(0.4f);
    EXPECT_FLOAT_EQ(client.getMin(), 0.4f);
    EXPECT_FLOAT_EQ(client.getMin(T::kTypeNone, -1, -1), 0.4f);
    client.setLearntParameter(11);
    EXPECT_EQ(client.getLearntControlId(), 7);
    EXPECT_EQ(client.getLearntControlType(), T::kTypeController);
    EXPECT_FLOAT_EQ(client.getMin(), 1.0f);
    client.setMax(0.25f);
    EXPECT_FLOAT_EQ(repository->get("a")->getMax(T::kTypeController, 7, 11), 0.25f);

    // assign() makes (nrpn, 300) the learnt control but leaves 11 as the learnt parameter. The two
    // no longer belong together, so the next setMin finds no entry and the minimum of 11 under
    // controller 7 stays at 1.
    client.assign(T::kTypeNRPN, 300, 50);
    EXPECT_EQ(client.getControlId(50), 300);
    client.setMin(0.1f); // acts on the learnt parameter's binding: 11 under (nrpn, 300) does not exist
    EXPECT_FLOAT_EQ(repository->get("a")->getMin(T::kTypeController, 7, 11), 1.0f);
    client.clear(50);
    EXPECT_EQ(client.getControlId(50), -1);
    client.setMin(0.6f);
    EXPECT_FLOAT_EQ(client.getMin(T::kTypeNone, 0, 0), 0.6f);
}

TEST_F(ClientWithFolder, RemovingAConfigurationMovesEveryInstanceOnItToTheDefault)
{
    ControlMapClient remover, other, elsewhere;
    remover.load("b");
    other.load("b");
    elsewhere.load("a");
    // Kept across the removal to show that the map object outlives its place in the repository,
    // since other clients may still have been pointing at it.
    const ControlMap* removed = remover.getCurrent();
    remover.remove();
    EXPECT_FALSE(repository->exists("b"));
    EXPECT_EQ(remover.getCurrent(), repository->get("a"));
    EXPECT_EQ(other.getCurrent(), repository->get("a"))
        << "the other instance no longer uses the removed one";
    EXPECT_EQ(elsewhere.getCurrent(), repository->get("a"));
    EXPECT_EQ(removed->getId(), 1) << "its memory stays valid";

    // The controls of the default drive the other instance at once.
    RecordingHandler handler;
    // The other client has not called load() since, so its report for 10 proves that the move to
    // the default filled its smoothing state as well.
    other.processControl(T::kTypeController, 7, 1.0f);
    settle(other, handler);
    EXPECT_EQ(lastValue(handler, 10), 1.0f);

    remover.remove(); // the last one: nobody has a configuration any more
    EXPECT_EQ(remover.getCurrent(), nullptr);
    EXPECT_EQ(other.getCurrent(), nullptr);
    EXPECT_EQ(repository->getDefault(), nullptr);
}

TEST_F(ClientWithFolder, CreateAndDuplicate)
{
    ControlMapClient client;
    client.load("a");
    client.duplicate("copy of a");
    ControlMap* copy = repository->get("copy of a");
    EXPECT_EQ(client.getCurrent(), copy);
    // Ids 0 and 1 are taken by "a" and "b", so the copy gets 2.
    EXPECT_EQ(copy->getId(), 2);
    EXPECT_EQ(copy->getName(), "copy of a");
    EXPECT_TRUE(copy->hasEntry(T::kTypeController, 7, 11));
    // The refused duplicate must not keep an id: the busy set is unchanged, and create("fresh")
    // below can take 3, the next free one.
    EXPECT_THROW(client.duplicate("b"), ControlMapAlreadyExists);
    EXPECT_EQ(repository->getBusyIds(), (std::set<int>{0, 1, 2})) << "the reservation went back";
    EXPECT_EQ(client.getCurrent(), copy) << "a failed duplicate keeps the current one";

    // Creating under an existing name reuses that configuration: it loses its entries but keeps id
    // 0, so the count does not grow. At the end there are four: "a", "b", the copy and "fresh".
    client.create("a"); // an existing name: emptied and current
    EXPECT_EQ(client.getCurrent(), repository->get("a"));
    EXPECT_EQ(repository->get("a")->getEntryCount(), 0u);
    EXPECT_EQ(repository->get("a")->getId(), 0);
    client.create("fresh");
    EXPECT_EQ(client.getCurrent()->getId(), 3);
    EXPECT_THROW(client.create("../fresh"), ControlMapInvalidName);
    EXPECT_THROW(client.duplicate(""), ControlMapInvalidName);
    EXPECT_EQ(client.getConfigCount(), 4);
}

TEST_F(ClientWithFolder, ConfigurationsReachTheirFilesWhenTheLastClientGoes)
{
    {
        ControlManager one(nullptr), two(nullptr);
        one.getClient().load("a");
        one.getClient().assign(T::kTypeController, 21, 60);
        two.getClient().create("made");
        two.getClient().assign(T::kTypeNRPN, 130, 61);
        // The fixture's own reference would keep the repository alive past the block, and the
        // files are expected once the last holder goes. The managers, and the clients inside them,
        // are that last holder here.
        repository.reset(); // only the clients hold it now
        EXPECT_TRUE(RefCountedSingleton<ControlMapRepository>::exists());
    }
    EXPECT_FALSE(RefCountedSingleton<ControlMapRepository>::exists());
    EXPECT_TRUE(folder.getChildFile("a.xml").loadFileAsString().contains("<control type=\"cc\" id=\"21\">"));
    EXPECT_TRUE(
        folder.getChildFile("made.xml").loadFileAsString().contains("<control type=\"nrpn\" id=\"130\">"));
}

// --- The singleton --------------------------------------------------------------------------------

TEST(RefCountedSingleton, SharedByUsersAndDeletedByTheLast)
{
    ASSERT_FALSE(RefCountedSingleton<ControlMapRepository>::exists());
    {
        ControlManager first(nullptr);
        ControlManager second(nullptr);
        EXPECT_TRUE(RefCountedSingleton<ControlMapRepository>::exists());
    }
    EXPECT_FALSE(RefCountedSingleton<ControlMapRepository>::exists());
    // This manager lives to the end of the test, and its reference goes with it, so the next test
    // starts without a repository.
    ControlManager later(nullptr); // a later user builds a new, unbound repository
    EXPECT_TRUE(RefCountedSingleton<ControlMapRepository>::exists());
    EXPECT_EQ(later.getClient().getDefault(), nullptr);
}

TEST(RefCountedSingleton, ConcurrentTakeAndReleaseIsSafe)
{
    std::vector<std::thread> threads;
    // With four threads each taking and dropping the repository 2000 times, the count can reach
    // zero in one thread just as another asks for the instance. Creation and deletion therefore
    // race again and again, not only at the end.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            []
            {
                for (int i = 0; i < 2000; ++i)
                {
                    ControlMapRepositoryPtr p = RefCountedSingleton<ControlMapRepository>::getInstance();
                    // A failed ASSERT returns from the lambda only, so it ends this thread's
                    // rounds while the others go on.
                    ASSERT_TRUE(p);
                    // The copy adds a second reference in the same round; both go at the end of
                    // the loop body, so no round leaves one behind.
                    ControlMapRepositoryPtr copy = p;
                    EXPECT_EQ(copy->getConfigCount(), 0);
                }
            });
    for (auto& t : threads)
        t.join();
    // Checked only after all joins, when no thread can hold a reference any more; a lost decrement
    // would keep the repository alive here.
    EXPECT_FALSE(RefCountedSingleton<ControlMapRepository>::exists());
}
} // namespace
