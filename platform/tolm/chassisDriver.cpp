/*
 * Builds the name of a chassis's interconnect bus: identifier 3 with chassis address 1 gives
 * "chassis3.1". Identifier 0 counts as no communicator, and a status already fatal leaves the name
 * untouched.
 */
#include "platform/tolm/chassisDriver.h"

#include <string>

namespace nQVTOLM100 {

void tChassisDriver::getInterconnectBusName(
    const tCommunicatorIdentifier& identifier, u32 chassisAddress, nQVVEK100::tNString& name, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (identifier.value == 0) {
        status.setCode(kStatusNoCommunicator, "qvtolmk", __FILE__, __LINE__);
        return;
    }
    std::string text = "chassis" + std::to_string(identifier.value) + "." + std::to_string(chassisAddress);
    if (!name.assign(text)) status.setBareCode(kStatusStorageOutOfMemory);
}

}  // namespace nQVTOLM100
