// Replacement of the global operator new/delete for the engine tests: counting and fault injection.
#include "Allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<int64_t> gTotal{0};
std::atomic<int64_t> gVivantes{0};
// Allocations still to succeed before the injected failure; a negative value means none is armed.
std::atomic<int64_t> gEchecApres{-1};

void* Alloue(std::size_t n)
{
    const int64_t k = gEchecApres.load();
    if (k == 0)
    {
        // Disarmed before failing, so arming costs a single allocation: from 2, two requests
        // succeed (2, 1, 0) and the third fails.
        gEchecApres.store(-1);
        return nullptr;
    }
    if (k > 0)
        gEchecApres.store(k - 1);
    // malloc(0) may return null, which the operators would take for a failure.
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p != nullptr)
    {
        ++gTotal;
        ++gVivantes;
    }
    return p;
}

void Libere(void* p) noexcept
{
    // Deleting null is legal and was never counted, so gVivantes must not move.
    if (p == nullptr)
        return;
    --gVivantes;
    std::free(p);
}
} // namespace

namespace allocations
{
int64_t Total()
{
    return gTotal.load();
}
int64_t Vivantes()
{
    return gVivantes.load();
}
void EchecApres(int64_t n)
{
    gEchecApres.store(n);
}
} // namespace allocations

void* operator new(std::size_t n)
{
    if (void* p = Alloue(n))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t n)
{
    if (void* p = Alloue(n))
        return p;
    throw std::bad_alloc();
}

// A failure, injected or real, comes back as null here instead of bad_alloc.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    return Alloue(n);
}

void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    return Alloue(n);
}

void operator delete(void* p) noexcept
{
    Libere(p);
}

void operator delete[](void* p) noexcept
{
    Libere(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    Libere(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    Libere(p);
}

// Called by the language when a constructor throws inside a nothrow new expression.
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    Libere(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    Libere(p);
}
