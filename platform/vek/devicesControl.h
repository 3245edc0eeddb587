// Test controls of the platform's dispatch routines. Never included by the driver.
#pragma once

#include "platform/qvTypes.h"

#include <string>
#include <vector>

namespace nQVVEK100::nTest {

struct tDispatched {
    std::string routine;  // "dispatch", "pnp", "power" or "systemControl"
    u8 majorFunction;
    u8 minorFunction;
};

std::vector<tDispatched> dispatched();
void clearDispatched() noexcept;

}  // namespace nQVVEK100::nTest
