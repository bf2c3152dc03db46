// Test hooks on the global allocator: counts allocations and can make one of them fail.
#pragma once

#include <cstdint>

namespace allocations
{
// Allocations made so far (successful ones).
int64_t Total();
// Allocations not yet freed.
int64_t Vivantes();
// The n-th allocation from now (0 = the next) fails; -1 disarms.
void EchecApres(int64_t n);
} // namespace allocations
