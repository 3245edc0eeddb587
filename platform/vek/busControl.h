// Test controls of the platform buses. Never included by the driver.
#pragma once

#include "platform/qvTypes.h"

namespace nQVVEK100::nTest {

// Buses and windows open in the whole process.
u64 liveBuses() noexcept;
u64 liveWindows() noexcept;
// Accesses through a window that was not open, since the process started.
u64 strayAccesses() noexcept;
// The n-th window created from now (1: the next one) cannot be made; 0 switches this off.
void failWindowCreation(u64 n) noexcept;

}  // namespace nQVVEK100::nTest
