// Start-up when the editor object cannot be created: no instance, and a clean teardown of the
// half-built one. Its own test program, because the out-of-memory state lasts for the process.
#include "FakeHost.h"
#include "Quorx.h"
#include "TestDataRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>

namespace
{
// The instrument creates its editor with the non-throwing allocation; nothing else at start-up does.
std::atomic<bool> gFailNothrowAllocations{false};
} // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (gFailNothrowAllocations.load())
        return nullptr;
    try
    {
        return ::operator new(size); // pairs with the ordinary delete
    }
    catch (...)
    {
        return nullptr;
    }
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    ::operator delete(p);
}

namespace
{
TEST(QuorxOutOfMemory, NoInstanceAndTheHalfBuiltOneIsTornDownSafely)
{
    quorxtest::FakeHost::get().reset();
    gFailNothrowAllocations = true;
    AudioEffect* effect = createEffectInstance(&quorxtest::FakeHost::callback);
    gFailNothrowAllocations = false;
    EXPECT_EQ(effect, nullptr);
    EXPECT_TRUE(Quorx::IsOutOfMemory());
    // The destructor ran on an instance without editor, record or started engine, and the last
    // instance's teardown released the per-process objects.
    EXPECT_EQ(Quorx::GetInstanceCount(), 0);
    EXPECT_EQ(Quorx::ptree, nullptr);
    EXPECT_EQ(Quorx::mPluginSpecific, nullptr);

    // The state lasts: later instances are refused too.
    EXPECT_EQ(createEffectInstance(&quorxtest::FakeHost::callback), nullptr);
    EXPECT_EQ(Quorx::GetInstanceCount(), 0);
}

TEST(QuorxOutOfMemory, HostVersionZeroGivesNoInstance)
{
    quorxtest::FakeHost::get().reset();
    quorxtest::FakeHost::get().version = 0;
    EXPECT_EQ(createEffectInstance(&quorxtest::FakeHost::callback), nullptr);
    EXPECT_EQ(Quorx::GetInstanceCount(), 0);
    EXPECT_EQ(quorxtest::FakeHost::get().calls.size(), 1u) << "only the version was asked";
}
} // namespace
