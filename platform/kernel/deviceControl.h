// Test controls of the kernel's device objects. Never included by the driver.
#pragma once

#include "platform/qvTypes.h"

namespace nKernel::nTest {

// Device objects created and not yet freed.
u64 liveDeviceObjects() noexcept;

}  // namespace nKernel::nTest
