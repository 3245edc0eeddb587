// The storage factory of the modules in a VOLX chassis: a register is a register of the chassis
// library addressed by chassis, slot and register number, and the EEPROM is the chassis library's.
// Whether storages are real is fixed when the factory is initialised; its simulated-now flag, which
// the driver switches with its storages, decides only whether the module id is read from the chassis.
#pragma once

#include "platform/tolm/communicator.h"
#include "registers/iHWStorageFactory.h"

namespace nQVKOR100 {

class tVOLXHWStorageFactory final : public iHWStorageFactory {
public:
    tVOLXHWStorageFactory() noexcept : proxy_(1) { }

    void initialize(u32 simulated, nQVVEK100::iDevice* device, tStatus2& status) noexcept override
    {
        initialize(simulated, device, 0, status);
    }
    void initialize(u32 simulated, nQVVEK100::iDevice* device, u32 qualifier, tStatus2& status) noexcept;

    tHWStorageWithSimulation* createStorage(
        u32 width, tAccess access, tVolatile volatility, u32 reg, tStatus2& status) noexcept override;
    // -223100 on a factory initialised simulated.
    iHWStorage* createRegister(u32 width, tAccess access, tVolatile volatility, u32 reg, tStatus2& status) noexcept;
    // Only type 0; another type is -200193, a factory initialised simulated -223100.
    iEEPROM* createEEPROM(u32 type, u32 address, tStatus2& status) noexcept override;

    // Leaving simulation on a factory initialised simulated is -200193.
    void setSimulated(u32 simulated, tStatus2& status) noexcept;
    // The id of the module in the slot, read under the communicator's lock; while simulated, the
    // simulated module id. 0 when nothing was read.
    u32 readModuleID(tStatus2& status) noexcept;

    void setSimulatedModuleID(u32 id) noexcept { simulatedModuleID_ = id; }
    u32 isSimulatedNow() const noexcept { return simulatedNow_; }

private:
    nQVTOLM100::tAddress addressOf(u32 address, u32 kind) const noexcept
    {
        return {chassis_, slot_, address, kind, qualifier_, 0};
    }

    u32 simulatedAtInitialization_ = 0;
    u32 simulatedNow_ = 0;
    u32 simulatedModuleID_ = 0;
    u32 chassis_ = 0;
    u32 slot_ = 0;
    nQVTOLM100::tSafeCommunicatorProxy proxy_;
    u32 qualifier_ = 0;
};

}  // namespace nQVKOR100
