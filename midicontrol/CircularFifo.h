// CircularFifo: a single-producer, single-consumer ring of N + 1 slots holding at most N elements.
#pragma once

#include <atomic>

template <class T, int N> class CircularFifo
{
  public:
    static constexpr int kSlots = N + 1;

    CircularFifo() = default;
    virtual ~CircularFifo() = default;

    // Copies the slots and both indices; neither ring may be in use while it is copied.
    CircularFifo(const CircularFifo& other) { copyFrom(other); }
    CircularFifo& operator=(const CircularFifo& other)
    {
        if (this != &other)
            copyFrom(other);
        return *this;
    }

    // Producer: false when the ring is full (the element is dropped).
    bool push(const T& element)
    {
        const int write = mWrite.load(std::memory_order_relaxed);
        const int next = (write + 1) % kSlots;
        if (next == mRead.load(std::memory_order_acquire))
            return false;
        mSlots[write] = element;
        mWrite.store(next, std::memory_order_release);
        return true;
    }

    // Consumer: false when the ring is empty.
    bool pop(T& element)
    {
        const int read = mRead.load(std::memory_order_relaxed);
        if (read == mWrite.load(std::memory_order_acquire))
            return false;
        element = mSlots[read];
        mRead.store((read + 1) % kSlots, std::memory_order_release);
        return true;
    }

    // Consumer: drops everything pending.
    void discard() { mRead.store(mWrite.load(std::memory_order_acquire), std::memory_order_release); }

    bool isEmpty() const
    {
        return mRead.load(std::memory_order_acquire) == mWrite.load(std::memory_order_acquire);
    }
    int size() const
    {
        const int write = mWrite.load(std::memory_order_acquire);
        const int read = mRead.load(std::memory_order_acquire);
        return (write - read + kSlots) % kSlots;
    }

  private:
    void copyFrom(const CircularFifo& other)
    {
        for (int i = 0; i < kSlots; ++i)
            mSlots[i] = other.mSlots[i];
        mWrite.store(other.mWrite.load(std::memory_order_acquire), std::memory_order_relaxed);
        mRead.store(other.mRead.load(std::memory_order_acquire), std::memory_order_relaxed);
    }

    std::atomic<int> mWrite{0};
    T mSlots[kSlots]{};
    std::atomic<int> mRead{0};
};
