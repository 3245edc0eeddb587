// Test controls of the device tree. Never included by the driver.
#pragma once

#include "platform/vek/deviceTree.h"

namespace nQVVEK100::nTest {

// Adds a device under the id, or returns the one already there.
iDevice* addDevice(u32 deviceID);
void removeDevice(u32 deviceID);

}  // namespace nQVVEK100::nTest
