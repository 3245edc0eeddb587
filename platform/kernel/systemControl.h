// Test controls of the kernel runtime. Never included by the driver.
#pragma once

#include "platform/qvTypes.h"

namespace nKernel::nTest {

// The version that getVersion reports (10.0 at first); `fails` makes it fail instead.
void setSystemVersion(u32 major, u32 minor, bool fails = false) noexcept;

}  // namespace nKernel::nTest
