/*
 * Takes the device's bus, then a window on it, and the destructor gives them back in the opposite
 * order. A constructor that fails part of the way releases what it took.
 */
#include "registers/tBusHandler.h"

namespace nQVKOR100 {

tBusHandler::tBusHandler(nQVVEK100::iDevice* device, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (nQVVEK100::iDeviceTree::findDeviceTree() == nullptr) {
        setError(status, kStatusNoDeviceTree);
        return;
    }
    if (device == nullptr) {
        setError(status, kStatusSerialAccessNotMade);
        return;
    }
    nQVVEK100::iBus* bus = device->acquireBus(status);
    if (bus == nullptr) return;
    u32 window = status.isNotFatal() ? bus->createWindow(0, 0, 0, status) : 0;
    if (status.isFatal() || window == 0) {
        bus->releaseWindow(window);
        device->releaseBus(bus);
        if (status.isNotFatal()) setError(status, kStatusInvalidArgument);
        return;
    }
    // Stored only once both are held: after an early return device_ stays null, and the destructor
    // then releases nothing.
    device_ = device;
    bus_ = bus;
    window_ = window;
}

tBusHandler::~tBusHandler()
{
    if (device_ == nullptr) return;
    bus_->releaseWindow(window_);
    device_->releaseBus(bus_);
}

}  // namespace nQVKOR100
