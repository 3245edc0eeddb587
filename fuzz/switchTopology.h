// The device that the switch-driver targets configure: a 4 x 4 matrix on a modelled CA2 module in a
// PXI slot, column c3 reserved for routing, as the seeds and the demo use it.
#pragma once

#include "host/models/tCARegisters.h"
#include "host/models/tPXIModuleModel.h"
#include "host/requests/tDriverRequests.h"
#include "host/topology/tTopology.h"

#include <array>

namespace nQVFuzz {

inline constexpr u32 kDeviceID = 7;
inline constexpr const char* kDriverClass = "nQVKOR100::tCA2DriverPXI";
inline constexpr const char* kCommandClass = "nQVKOR100::nCA2CommandSeeds::tK41Command";
inline const nQVULM100::tGUID kDriverGUID(
    std::array<u8, 16>{0xF0, 0x22, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});

nQVHost::tTopology matrixTopology();
nQVHost::tConfiguration matrixConfiguration();

// The module in the device tree for the scope.
class tModuleInSlot {
public:
    tModuleInSlot();
    ~tModuleInSlot();
    tModuleInSlot(const tModuleInSlot&) = delete;
    tModuleInSlot& operator=(const tModuleInSlot&) = delete;

private:
    nQVHost::tCARegisters registers_{nQVHost::tCAArchitecture::kCA2, false};
    nQVHost::tPXIModuleModel slot_{registers_, 32};
};

}  // namespace nQVFuzz
