// RefCountedSingleton: a process-wide T created on first use and deleted by its last user.
#pragma once

#include <juce_core/juce_core.h>

#include <utility>

// getInstance() and the release by Ptr both run under one lock, so a last release that is
// deleting the object can never hand it to a concurrent getInstance().
template <class T> class RefCountedSingleton : public juce::ReferenceCountedObject, public T
{
  public:
    class Ptr
    {
      public:
        Ptr() = default;
        Ptr(const Ptr& other) : mObject(other.mObject) { retain(mObject); }
        Ptr(Ptr&& other) noexcept : mObject(std::exchange(other.mObject, nullptr)) {}
        Ptr& operator=(Ptr other) noexcept
        {
            std::swap(mObject, other.mObject);
            return *this;
        }
        ~Ptr() { release(mObject); }

        RefCountedSingleton* get() const { return mObject; }
        // T's own members: the singleton's statics (exists) would hide T's of the same name.
        T* operator->() const { return mObject; }
        explicit operator bool() const { return mObject != nullptr; }
        void reset() { release(std::exchange(mObject, nullptr)); }

      private:
        friend class RefCountedSingleton;
        explicit Ptr(RefCountedSingleton* adopted) : mObject(adopted) {}
        RefCountedSingleton* mObject = nullptr;
    };

    // A new reference to the instance, creating it when there is none. Null only when the
    // construction of T itself asks for the instance.
    static Ptr getInstance()
    {
        const juce::ScopedLock lock(lockObject());
        if (_singletonInstance == nullptr)
        {
            if (alreadyInside)
                return Ptr();
            alreadyInside = true;
            _singletonInstance = new RefCountedSingleton();
            alreadyInside = false;
        }
        _singletonInstance->incReferenceCount();
        return Ptr(_singletonInstance);
    }

    // True while an instance exists (for tests and diagnostics).
    static bool exists()
    {
        const juce::ScopedLock lock(lockObject());
        return _singletonInstance != nullptr;
    }

    ~RefCountedSingleton() override
    {
        if (_singletonInstance == this)
            _singletonInstance = nullptr;
    }

  private:
    RefCountedSingleton() = default;

    static juce::CriticalSection& lockObject() { return _singletonLock; }

    static void retain(RefCountedSingleton* object)
    {
        if (object == nullptr)
            return;
        const juce::ScopedLock lock(lockObject());
        object->incReferenceCount();
    }

    // The last release deletes the object under the lock: T's destructor (which may write
    // files) finishes before anyone can create the next instance.
    static void release(RefCountedSingleton* object)
    {
        if (object == nullptr)
            return;
        const juce::ScopedLock lock(lockObject());
        if (object->decReferenceCountWithoutDeleting())
            delete object;
    }

    static inline RefCountedSingleton* _singletonInstance = nullptr;
    static inline juce::CriticalSection _singletonLock;
    static inline bool alreadyInside = false;
};
