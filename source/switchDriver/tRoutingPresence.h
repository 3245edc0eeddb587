// A module's place in the routing library: its routable resource, which the driver owns, and the
// routing device node that the library's pool keeps under the driver GUID while the module is
// published. A simulated device is never published.
#pragma once

#include "topography/routingTopographies.h"

namespace nQVKOR100 {

class tRoutingPresence {
public:
    tRoutingPresence() noexcept = default;
    ~tRoutingPresence() { delete resource_; }
    tRoutingPresence(const tRoutingPresence&) = delete;
    tRoutingPresence& operator=(const tRoutingPresence&) = delete;

    // Takes the resource (null when it could not be made: -50352). A resource made in error is
    // deleted; otherwise a node left from before is withdrawn first, and the module is added to the
    // pool with the topography. When the addition fails the resource stays, for withdraw.
    void publish(tTopographyKind topography, nQVGARN210::iRoutableResource* resource, nQVVEK100::iDevice* device,
        const tGUID& driverGUID, tStatus2& status) noexcept;
    // Removes the module from the pool, on a status of its own that is merged, and deletes the
    // resource; nothing without a resource. A node the pool cannot give back keeps its resource,
    // for the next withdraw.
    void withdraw(const tGUID& driverGUID, tStatus2& status) noexcept;
    // The routing library's reservation for the driver (control 1005); none for a simulated device.
    static void reserve(u32 simulated, const tGUID& driverGUID, tStatus2& status) noexcept;

    nQVGARN210::iRoutableResource* resource() const noexcept { return resource_; }

private:
    nQVGARN210::iRoutableResource* resource_ = nullptr;
    tTopographyKind topography_ = tTopographyKind::kPXICA2;
};

}  // namespace nQVKOR100
