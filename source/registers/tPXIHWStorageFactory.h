// The storage factory of PXI modules: a register is a tPXIRegister in a bus window of the device, and
// the serial EEPROM sits behind a bit-serial register. The factory holds the bus, the window, the
// bus handler and the serial line from initialize to release (which its next initialize and its
// destructor run); the drivers delete their storages and EEPROMs before that.
#pragma once

#include "registers/iHWStorageFactory.h"
#include "registers/tBusHandler.h"
#include "registers/tSerial.h"

namespace nQVKOR100 {

class tPXIHWStorageFactory final : public iHWStorageFactory {
public:
    tPXIHWStorageFactory() noexcept = default;
    ~tPXIHWStorageFactory() override;
    tPXIHWStorageFactory(const tPXIHWStorageFactory&) = delete;
    tPXIHWStorageFactory& operator=(const tPXIHWStorageFactory&) = delete;

    void initialize(u32 simulated, nQVVEK100::iDevice* device, tStatus2& status) noexcept override;
    // Gives back everything that initialize obtained.
    void release(tStatus2& status) noexcept;

    tHWStorageWithSimulation* createStorage(
        u32 width, tAccess access, tVolatile volatility, u32 reg, tStatus2& status) noexcept override;
    // A register of the device's window; -223100 while simulated.
    iHWStorage* createRegister(u32 width, tAccess access, tVolatile volatility, u32 reg, tStatus2& status) noexcept;
    // Any non-zero type is the SPI EEPROM of 8192 bytes; type 0 the Microwire EEPROM of 2048. The
    // address is the number of the serial register. -223100 while simulated.
    iEEPROM* createEEPROM(u32 type, u32 address, tStatus2& status) noexcept override;

    u32 isSimulated() const noexcept { return simulated_; }
    u32 deviceID() const noexcept { return deviceID_; }

private:
    u32 simulated_ = 0;
    u32 deviceID_ = nQVVEK100::kNoDeviceID;
    // Kept with the bus: a node lives while its bus is held, so the bus can be given back even when
    // the node has left the tree meanwhile.
    nQVVEK100::iDevice* device_ = nullptr;
    nQVVEK100::iBus* bus_ = nullptr;
    u32 window_ = 0;
    tBusHandler* busHandler_ = nullptr;
    tSerial* serial_ = nullptr;
};

}  // namespace nQVKOR100
