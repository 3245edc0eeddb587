// The bus and window of a PXI device through which its serial EEPROM is reached. It holds both from
// construction to destruction.
#pragma once

#include "platform/vek/deviceTree.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

class tBusHandler : public nQVVEK100::tKernelObject {
public:
    // -50101 without a device tree, -50150 without a device; the platform's code when the bus or the
    // window cannot be had, and then nothing is held.
    tBusHandler(nQVVEK100::iDevice* device, tStatus2& status) noexcept;
    ~tBusHandler();
    tBusHandler(const tBusHandler&) = delete;
    tBusHandler& operator=(const tBusHandler&) = delete;

    nQVVEK100::iBus* bus() const noexcept { return bus_; }
    u32 window() const noexcept { return window_; }

private:
    nQVVEK100::iDevice* device_ = nullptr;  // set only while bus and window are held
    nQVVEK100::iBus* bus_ = nullptr;
    u32 window_ = 0;
};

}  // namespace nQVKOR100
