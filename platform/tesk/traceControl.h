// Test controls of the trace stream. Never included by the driver.
#pragma once

#include <string>
#include <vector>

namespace nQVTESK100::nTest {

// Whether evalCheck lets failed checks be reported (it does at first).
void reportChecks(bool report) noexcept;

// Finished trace lines, prefix and message, and the check texts of the notifications.
std::vector<std::string> traceLines();
std::vector<std::string> checkNotifications();
void clearTrace() noexcept;

}  // namespace nQVTESK100::nTest
