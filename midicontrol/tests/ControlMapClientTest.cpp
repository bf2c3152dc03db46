// The control-map client without a configuration, and the repository singleton's life.
#include "ControlManager.h"
#include "ControlMapRepository.h"
#include "TestDataRoot.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
class CountingHandler : public ControlMapHandler
{
  public:
    void handleControl(int, float) override { ++calls; }
    int calls = 0;
};

TEST(ControlMapClient, WithoutConfigurationNothingHappens)
{
    ControlMapClient client;
    CountingHandler handler;
    client.learnMode = true;
    client.setLearntParameter(5);
    client.learn(ControlMap::kTypeController, 7, 0.5f);
    client.processControl(ControlMap::kTypeController, 7, 0.5f);
    client.processMapping(&handler);
    EXPECT_EQ(handler.calls, 0);
    EXPECT_EQ(client.getCurrent(), nullptr);
    EXPECT_EQ(client.getDefault(), nullptr);
    EXPECT_EQ(client.getCurrentId(), -1);
    EXPECT_EQ(client.getControlId(5), -1);
    EXPECT_EQ(client.getControlType(5), ControlMap::kTypeNone);
    EXPECT_EQ(client.getLearntParameter(), -1); // no configuration: the request is ignored
    EXPECT_FLOAT_EQ(client.getMin(ControlMap::kTypeController, 7, 5), 0.0f);
    EXPECT_FLOAT_EQ(client.getMax(ControlMap::kTypeController, 7, 5), 1.0f);
}

TEST(ControlMapClient, UnknownIdLoadsTheSharedEmptyConfiguration)
{
    ControlMapClient client;
    client.load(42);
    ASSERT_NE(client.getCurrent(), nullptr);
    EXPECT_EQ(client.getCurrent(), ControlMapRepository::getEmptyMap());
    EXPECT_EQ(client.getCurrentId(), -1);
    CountingHandler handler;
    client.processControl(ControlMap::kTypeController, 1, 1.0f);
    client.processMapping(&handler);
    EXPECT_EQ(handler.calls, 0);
}

TEST(ControlMapClient, AudioThreadCallsNeverWaitForTheClientLock)
{
    ControlMapClient client;
    client.load(juce::String("none"));
    const juce::ScopedLock held(gControlMapClientMutex);
    std::thread audio(
        [&client]
        {
            CountingHandler handler;
            client.processControl(ControlMap::kTypeController, 1, 1.0f);
            client.learn(ControlMap::kTypeController, 1, 1.0f);
            client.processMapping(&handler);
        });
    audio.join(); // returns although another thread holds the lock
    SUCCEED();
}

TEST(ControlMapRepository, InitBindsOnlyAnExistingFolder)
{
    const juce::File root(quorxtest::TestDataRoot::path().string());
    ControlMapRepositoryPtr repository = RefCountedSingleton<ControlMapRepository>::getInstance();
    const juce::File missing = root.getChildFile("no-such-folder");
    repository->init(missing);
    EXPECT_FALSE(repository->isInitialised());
    EXPECT_FALSE(missing.exists()); // not created
    const juce::File control = root.getChildFile("control");
    ASSERT_TRUE(control.createDirectory());
    repository->init(control);
    EXPECT_TRUE(repository->isInitialised());
    EXPECT_EQ(repository->getSaveFolder(), control);
    repository->init(root); // later calls do nothing
    EXPECT_EQ(repository->getSaveFolder(), control);
    EXPECT_EQ(repository->getDefault(), nullptr);
    EXPECT_EQ(repository->getConfigCount(), 0);
}

TEST(RefCountedSingleton, SharedByUsersAndDeletedByTheLast)
{
    ASSERT_FALSE(RefCountedSingleton<ControlMapRepository>::exists());
    {
        ControlManager first(nullptr);
        ControlManager second(nullptr);
        EXPECT_TRUE(RefCountedSingleton<ControlMapRepository>::exists());
    }
    EXPECT_FALSE(RefCountedSingleton<ControlMapRepository>::exists());
}

TEST(RefCountedSingleton, ConcurrentTakeAndReleaseIsSafe)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            []
            {
                for (int i = 0; i < 2000; ++i)
                {
                    ControlMapRepositoryPtr p = RefCountedSingleton<ControlMapRepository>::getInstance();
                    ASSERT_TRUE(p);
                    EXPECT_EQ(p->getConfigCount(), 0);
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(RefCountedSingleton<ControlMapRepository>::exists());
}
} // namespace
