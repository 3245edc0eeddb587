// Test controls of the platform buses. Never included by the driver.
#pragma once

#include "platform/qvTypes.h"

namespace nQVVEK100::nTest {

// Buses and windows open in the whole process.
u64 liveBuses() noexcept;
u64 liveWindows() noexcept;
// Accesses through a window that was not open, since the process started.
u64 strayAccesses() noexcept;

}  // namespace nQVVEK100::nTest
