// Test controls of the kernel's dispatcher objects. Never included by the driver.
#pragma once

#include "platform/qvTypes.h"

namespace nKernel::nTest {

// Blocks until at least `count` threads wait in a remove lock for its holders to leave.
void waitForRemoveLockWaiters(u32 count) noexcept;
// The threads that wait in a remove lock for its holders to leave, now.
u32 removeLockWaiters() noexcept;

}  // namespace nKernel::nTest
