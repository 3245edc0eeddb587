#include "switchDriver/tRoutingPresence.h"

namespace nQVKOR100 {

void tRoutingPresence::publish(tTopographyKind topography, nQVGARN210::iRoutableResource* resource,
    nQVVEK100::iDevice* device, const tGUID& driverGUID, tStatus2& status) noexcept
{
    if (status.isFatal()) {
        delete resource;
        return;
    }
    if (resource == nullptr) {
        setOutOfMemory(status);
        return;
    }
    // A node left in the pool by a failed removal still points at the resource kept for it.
    withdraw(driverGUID, status);
    if (status.isFatal()) {
        delete resource;
        return;
    }
    resource_ = resource;
    topography_ = topography;
    addRoutingDevice(topography, device, driverGUID, resource, 0, status);
}

void tRoutingPresence::withdraw(const tGUID& driverGUID, tStatus2& status) noexcept
{
    if (resource_ == nullptr) return;
    tStatus2 own;
    removeRoutingDevice(topography_, driverGUID, own);
    bool removed = own.isNotFatal();
    status.merge(own);
    if (!removed) return;
    delete resource_;
    resource_ = nullptr;
}

void tRoutingPresence::reserve(u32 simulated, const tGUID& driverGUID, tStatus2& status) noexcept
{
    if (simulated == 0) nQVGARN210::tPoolOfRoutingPools::reserveAll(driverGUID, status);
}

}  // namespace nQVKOR100
