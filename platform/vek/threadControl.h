// Test controls of the platform threads. Never included by the driver.
#pragma once

#include "platform/qvTypes.h"

namespace nQVVEK100::nTest {

// Threads started by the platform and not yet stopped.
u64 liveThreads() noexcept;

// Waits until every live platform thread is parked in an event wait that nothing can end now: its
// event is not signalled and its deadline lies ahead of the clock. Tests call it after they moved
// the virtual clock or signalled a thread, to let the threads do what became due. False when the
// threads did not park within `realLimitMs` of real time, which only a hung thread explains.
bool waitForParkedThreads(u64 realLimitMs = 10'000) noexcept;

// Threads now blocked in the acquisition of a platform mutex (kind kMutex) that another holds.
u64 mutexWaiters() noexcept;

// Holds of platform sync objects, of every kind, taken and not yet given back in the whole process;
// a mutex taken again by its owner counts once more.
u64 heldLocks() noexcept;

}  // namespace nQVVEK100::nTest
