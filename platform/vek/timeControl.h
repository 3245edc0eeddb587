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
// How far a clock read moves the virtual clock (and a yield, unless set otherwise).
constexpr u64 kVirtualStepNs = 1000;
// How far a yield moves the virtual clock from now on, kVirtualStepNs at first: a longer step lets a
// yielding wait of virtual minutes end after a few thousand looks, as when each yield gives the
// processor away for a time slice.
void setVirtualYieldNs(u64 ns) noexcept;

}  // namespace nQVVEK100::nTest
