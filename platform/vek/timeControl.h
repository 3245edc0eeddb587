// Test controls of the platform clock. Never included by the driver.
#pragma once

#include "platform/qvTypes.h"

namespace nQVVEK100::nTest {

// Switches between the real clock and a virtual one that starts at `startNs`.
void useVirtualClock(bool on, u64 startNs = 1'000'000'000) noexcept;
bool isVirtualClock() noexcept;
// The virtual clock, read without moving it.
u64 virtualNowNs() noexcept;
void advanceVirtualClock(u64 ns) noexcept;
// Whether the sleeping time waster may wait (as in a context that may sleep); true at first.
void allowSleeping(bool allowed) noexcept;
// The number of tThreadUtility::yield calls so far, on either clock: how a test sees that a thread
// is waiting.
u64 yieldCount() noexcept;
// How far a clock read or a yield moves the virtual clock.
constexpr u64 kVirtualStepNs = 1000;
// How far a clock read and a yield move the virtual clock from now on (kVirtualStepNs at first): a
// coarser clock and a yield that gives the processor away for longer, so that a wait of seconds
// polls and reads the clock fewer times.
void setVirtualSteps(u64 readNs, u64 yieldNs) noexcept;

}  // namespace nQVVEK100::nTest
