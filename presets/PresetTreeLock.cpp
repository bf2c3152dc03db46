// PresetTreeLock: shared and exclusive holds with per-thread re-entry.
#include "PresetTreeLock.h"

#include <juce_core/juce_core.h>

PresetTreeLock::Holder* PresetTreeLock::Find() const
{
    // A thread's id can stand in a slot only if that thread put it there, so a scan running beside
    // other claims and releases still answers correctly for the caller.
    const std::thread::id self = std::this_thread::get_id();
    for (Holder& holder : mHolders)
        if (holder.owner.load(std::memory_order_acquire) == self)
            return &holder;
    return nullptr;
}

PresetTreeLock::Holder* PresetTreeLock::Claim()
{
    const std::thread::id self = std::this_thread::get_id();
    for (Holder& holder : mHolders)
    {
        // Reset for each slot: a failed exchange overwrites it with the owner it found, which the
        // next exchange would then expect.
        std::thread::id free{};
        if (holder.owner.compare_exchange_strong(free, self, std::memory_order_acq_rel))
            return &holder;
    }
    return nullptr; // more holding threads than slots: this hold is not re-entrant
}

void PresetTreeLock::Release(Holder* holder)
{
    // The counts are cleared before the owner, as another thread may claim the slot the moment it
    // is free.
    holder->shared = holder->exclusive = 0;
    holder->owner.store(std::thread::id(), std::memory_order_release);
}

bool PresetTreeLock::EnterShared(bool tryOnly)
{
    // A nested hold is only counted. Locking a std::shared_mutex again from the same thread is
    // undefined and could wait forever behind a queued writer.
    if (Holder* held = Find())
    {
        ++held->shared;
        return true;
    }
    if (tryOnly)
    {
        if (!mMutex.try_lock_shared())
            return false;
    }
    else
    {
        mMutex.lock_shared();
    }
    if (Holder* holder = Claim())
    {
        holder->mode = Mode::Shared;
        holder->shared = 1;
    }
    return true;
}

void PresetTreeLock::LeaveShared()
{
    Holder* holder = Find();
    if (holder == nullptr)
    {
        mMutex.unlock_shared();
        return;
    }
    if (--holder->shared > 0 || holder->exclusive > 0)
        return;
    // Read before the slot is released, after which another thread may overwrite it. It is the
    // mode of the first hold: enter exclusive, enter shared, leave exclusive, leave shared ends
    // here with unlock().
    const Mode mode = holder->mode;
    Release(holder);
    if (mode == Mode::Shared)
        mMutex.unlock_shared();
    else
        mMutex.unlock();
}

void PresetTreeLock::EnterExclusive()
{
    if (Holder* held = Find())
    {
        jassert(held->mode == Mode::Exclusive); // an edit started from inside a read
        ++held->exclusive;
        return;
    }
    mMutex.lock();
    if (Holder* holder = Claim())
    {
        holder->mode = Mode::Exclusive;
        holder->exclusive = 1;
    }
}

void PresetTreeLock::LeaveExclusive()
{
    Holder* holder = Find();
    if (holder == nullptr)
    {
        mMutex.unlock();
        return;
    }
    if (--holder->exclusive > 0 || holder->shared > 0)
        return;
    const Mode mode = holder->mode;
    Release(holder);
    if (mode == Mode::Shared)
        mMutex.unlock_shared();
    else
        mMutex.unlock();
}

bool PresetTreeLock::IsHeldByThisThread() const
{
    return Find() != nullptr;
}

bool PresetTreeLock::IsHeldExclusivelyByThisThread() const
{
    const Holder* holder = Find();
    // The mode decides, not the counts, so a read nested in an edit still answers true.
    return holder != nullptr && holder->mode == Mode::Exclusive;
}
