// The module statuses of the chassis modules (CA1, VOLXA2, and the K2X and K5X modules of the
// VOLXA1 family). Each checks, through its embedded module checker, that the expected module still
// sits in its slot, and differs from the others only in its busy test. Invalidating does nothing.
#pragma once

#include "hwPrimitives/moduleStatus/tModuleStatus.h"
#include "registers/tVOLXModuleChecker.h"

namespace nQVKOR100 {

class tChassisModuleStatus : public tModuleStatus {
public:
    // Neither the status storage (null for a module without one), the factory nor the GUID is owned.
    tChassisModuleStatus(iHWStorage* statusStorage, iTimingPrimitive& timing, u32 expectedID,
        tVOLXHWStorageFactory* factory, const tGUID* driverGUID) noexcept
        : tModuleStatus(timing), status_(statusStorage), checker_(expectedID, factory, driverGUID)
    {
    }

    u32 isExpectedModule(tStatus2& status) noexcept override { return checker_.check(0, status); }
    void checkModule(tStatus2& status) noexcept override { checker_.check(1, status); }
    void invalidate(tStatus2&) noexcept override { }

protected:
    // The status register; 0 without one or on an error.
    u32 statusWord(tStatus2& status) noexcept
    {
        return status_ == nullptr || status.isFatal() ? 0 : status_->get32(0, 32, status);
    }

private:
    iHWStorage* status_;
    tVOLXModuleChecker checker_;
};

// Busy while bit 0 of the status register is 1.
class tCA1ModuleStatus final : public tChassisModuleStatus {
public:
    using tChassisModuleStatus::tChassisModuleStatus;
    u32 isBusy(tStatus2& status) noexcept override { return statusWord(status) & 1; }
};

// Busy while bit 0 of the status register is 0.
class tVOLXA2ModuleStatus final : public tChassisModuleStatus {
public:
    using tChassisModuleStatus::tChassisModuleStatus;
    u32 isBusy(tStatus2& status) noexcept override { return (statusWord(status) & 1) ^ 1; }
};

// Never busy: the module has no status register.
class tVOLXA1_K2XModuleStatus final : public tChassisModuleStatus {
public:
    tVOLXA1_K2XModuleStatus(
        iTimingPrimitive& timing, u32 expectedID, tVOLXHWStorageFactory* factory, const tGUID* driverGUID) noexcept
        : tChassisModuleStatus(nullptr, timing, expectedID, factory, driverGUID)
    {
    }
    u32 isBusy(tStatus2&) noexcept override { return 0; }
};

// Busy while the whole status register reads 0.
class tVOLXA1_K5XModuleStatus final : public tChassisModuleStatus {
public:
    using tChassisModuleStatus::tChassisModuleStatus;
    u32 isBusy(tStatus2& status) noexcept override { return statusWord(status) == 0 ? 1 : 0; }
};

}  // namespace nQVKOR100
