// EngineMessageQueue: a bounded lock-free queue of engine messages, many producers and one consumer
// (the audio callback). Fixed storage: pushing and popping never allocate.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Hands messages over through a ring of cells whose sequence numbers say whose turn it is. push
// claims a position, fills the cell and publishes position + 1; pop takes the value only once that
// number is there, then stores position + Capacity, which opens the cell for the next lap.
template <class T, size_t Capacity> class EngineMessageQueue
{
    static_assert((Capacity & (Capacity - 1)) == 0 && Capacity >= 2, "capacity must be a power of two");
    static_assert(std::is_trivially_copyable<T>::value, "messages are copied bytewise");

  public:
    EngineMessageQueue()
    {
        for (size_t i = 0; i < Capacity; ++i)
            mCells[i].sequence.store(i, std::memory_order_relaxed);
    }

    // False when the queue is full; any thread.
    bool push(const T& value)
    {
        size_t position = mEnqueue.load(std::memory_order_relaxed);
        for (;;)
        {
            Cell& cell = mCells[position & kMask];
            const size_t sequence = cell.sequence.load(std::memory_order_acquire);
            // With Capacity 4 and position 5, cell 1 holding 5 is free, 2 means the previous lap's
            // message is still there (full), and 6 means another producer took the place. The
            // signed difference stays right when the counters wrap.
            const intptr_t difference = static_cast<intptr_t>(sequence) - static_cast<intptr_t>(position);
            if (difference == 0)
            {
                // A failed exchange reloads position, so the loop can simply try again.
                if (mEnqueue.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                {
                    cell.value = value;
                    cell.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
            {
                return false;
            }
            else
            {
                position = mEnqueue.load(std::memory_order_relaxed);
            }
        }
    }

    // False when the queue is empty; the one consumer only (whoever holds the engine).
    bool pop(T& value)
    {
        const size_t position = mDequeue.load(std::memory_order_relaxed);
        Cell& cell = mCells[position & kMask];
        const size_t sequence = cell.sequence.load(std::memory_order_acquire);
        // Also true while a producer has claimed this cell but not yet published it; later
        // messages wait behind it, which keeps the order.
        if (static_cast<intptr_t>(sequence) - static_cast<intptr_t>(position + 1) < 0)
            return false;
        value = cell.value;
        // Released only after the copy, or a producer could overwrite the value being read.
        cell.sequence.store(position + Capacity, std::memory_order_release);
        mDequeue.store(position + 1, std::memory_order_relaxed);
        return true;
    }

    static constexpr size_t capacity() { return Capacity; }

  private:
    static constexpr size_t kMask = Capacity - 1;

    struct Cell
    {
        std::atomic<size_t> sequence;
        T value;
    };

    std::array<Cell, Capacity> mCells;
    // Separate cache lines keep producers and consumer from slowing each other.
    alignas(64) std::atomic<size_t> mEnqueue{0};
    alignas(64) std::atomic<size_t> mDequeue{0};
};
