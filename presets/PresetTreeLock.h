// PresetTreeLock: the preset tree's reader-writer lock. Readers share it, edits hold it alone; a
// thread that already holds it (either way) gets in again at once, so queries can nest inside a
// caller's lock and inside edits. The audio thread only ever tries it.
#pragma once

#include <array>
#include <atomic>
#include <shared_mutex>
#include <thread>

class PresetTreeLock
{
  public:
    PresetTreeLock() = default;
    PresetTreeLock(const PresetTreeLock&) = delete;
    PresetTreeLock& operator=(const PresetTreeLock&) = delete;

    // False only when tryOnly is set and an edit holds the lock: nothing was taken then.
    bool EnterShared(bool tryOnly);
    void LeaveShared();
    // A thread holding the lock shared cannot also hold it alone: edits are never started from
    // inside a read (asserted; the edit then runs under the shared hold).
    void EnterExclusive();
    void LeaveExclusive();
    bool IsHeldByThisThread() const;
    bool IsHeldExclusivelyByThisThread() const;

  private:
    enum class Mode
    {
        Shared,
        Exclusive
    };
    // One thread's hold. Only its owner touches the counts; the owner field is claimed and released
    // atomically, so the lookup needs no lock and never allocates.
    struct Holder
    {
        std::atomic<std::thread::id> owner{};
        int shared = 0;
        int exclusive = 0;
        Mode mode = Mode::Shared;
    };
    static constexpr int kMaxHolders = 32;

    Holder* Find() const;
    Holder* Claim();
    void Release(Holder* holder);

    std::shared_mutex mMutex;
    mutable std::array<Holder, kMaxHolders> mHolders;
};
