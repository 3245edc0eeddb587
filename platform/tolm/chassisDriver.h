// What the chassis library tells of a chassis as a whole: the name of its interconnect bus.
#pragma once

#include "platform/tolm/communicator.h"
#include "platform/tolm/hwStorage.h"
#include "platform/vek/tString.h"

namespace nQVTOLM100 {

class tChassisDriver {
public:
    // The interconnect bus of the chassis at that address behind the communicator:
    // "chassis<identifier>.<address>"; -50004 without a communicator identifier.
    static void getInterconnectBusName(const tCommunicatorIdentifier& identifier, u32 chassisAddress,
        nQVVEK100::tNString& name, tStatus2& status) noexcept;
};

}  // namespace nQVTOLM100
