// Where a module stands towards its chassis and the interconnect bus: the chassis communicator that
// carries its accesses, its registration with the chassis interconnect bus, and its endpoint on the
// interconnect bus. Which of these a module has is its driver's choice; the presence remembers
// what it obtained, so that each is given back exactly once, and only when it was obtained.
#pragma once

#include "hwPrimitives/interconnect/nSARPHelpers.h"
#include "platform/tolm/communicator.h"

namespace nQVKOR100 {

class tChassisPresence {
public:
    enum tParts : u32 {
        kChassisRegistration = 1,  // the communicator and the registration with the chassis bus
        kEndpoint = 2,
        kRefuseSecondEndpoint = 4,  // an endpoint left from before is -223100
    };

    tChassisPresence() noexcept = default;
    ~tChassisPresence();
    tChassisPresence(const tChassisPresence&) = delete;
    tChassisPresence& operator=(const tChassisPresence&) = delete;

    // Obtains the parts in order: the communicator, the registration (when the communicator was
    // found), then the endpoint (when the registration succeeded or was not asked for).
    void bringUp(nQVVEK100::iDevice* device, u32 parts, tStatus2& status) noexcept;
    // Unregisters when registered, then destroys the endpoint; each on a status of its own, merged.
    void release(nQVVEK100::iDevice* device, tStatus2& status) noexcept;

    nQVSARP100::tInterconnectBusEndpoint* endpoint() const noexcept { return endpoint_; }
    const nQVTOLM100::tCommunicatorIdentifier& communicator() const noexcept { return communicator_; }

private:
    nQVTOLM100::tCommunicatorIdentifier communicator_;
    nQVSARP100::tInterconnectBusEndpoint* endpoint_ = nullptr;
    u32 registered_ = 0;
};

}  // namespace nQVKOR100
