// Test controls of the kernel allocator. Never included by the driver.
#pragma once

#include "platform/qvTypes.h"

namespace nQVVEK100::nTest {

struct tAllocatorCounts {
    u64 liveBlocks;
    u64 liveBytes;
    u64 calls;  // allocation calls since the last reset
};

tAllocatorCounts allocatorCounts() noexcept;

// Fail the n-th allocation call from now on (1 = the next one); with `andAllLater`, every call after it
// fails too. n = 0 switches failing off.
void failAllocation(u64 n, bool andAllLater = false) noexcept;

// Number of calls that were failed on purpose since the last failAllocation.
u64 injectedFailures() noexcept;
// While paused, calls are neither counted nor failed: a test looks at what a failure left with
// requests of its own, and the failures go on after it.
void pauseAllocationFailures(bool paused) noexcept;

// The pool refuses an allocation that would take the live bytes beyond this size.
void setPoolLimit(u64 bytes) noexcept;
constexpr u64 kDefaultPoolLimit = 256ull << 20;

}  // namespace nQVVEK100::nTest
