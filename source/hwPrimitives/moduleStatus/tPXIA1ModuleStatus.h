// The module status of a PXIA1 module. It is idle when bits 3 and 15 of its status register are
// both 1; bit 3 alone tells that it can take the next command. It has no module check.
#pragma once

#include "hwPrimitives/moduleStatus/tModuleStatus.h"
#include "registers/tRegisterField.h"

namespace nQVKOR100 {

class tPXIA1ModuleStatus final : public tModuleStatus {
public:
    enum tStatusBit : u32 {
        kReady = 3,
        kSettled = 15,
    };

    tPXIA1ModuleStatus(iHWStorage& statusStorage, iTimingPrimitive& timing) noexcept
        : tModuleStatus(timing), settled_(&statusStorage, kSettled, 1), ready_(&statusStorage, kReady, 1)
    {
    }

    u32 isBusy(tStatus2& status) noexcept override;
    // Polls the busy test until the limit, then spins one step of the precise time base.
    void waitUntilSettled(u64 limit, tStatus2& status) noexcept override;
    using tModuleStatus::waitUntilSettled;
    // -223100: the module tells only when it is ready (waitUntilReady).
    void waitUntilNotBusy(u64 limit, tStatus2& status) noexcept override;
    u32 isExpectedModule(tStatus2&) noexcept override { return 1; }
    void checkModule(tStatus2&) noexcept override { }
    void invalidate(tStatus2&) noexcept override { }

    // Waits, within twice the close settling time, until the module can take the next command.
    virtual void waitUntilReady(tStatus2& status) noexcept;

private:
    tRegisterField settled_;
    tRegisterField ready_;
};

}  // namespace nQVKOR100
