// Makes sure that the module in a chassis slot is still the expected one. A good answer is trusted
// for 3000 milliseconds; a bad one is read again at the next call. The VOLX module statuses embed it.
#pragma once

#include "platform/ulm/tGUID.h"
#include "registers/tVOLXHWStorageFactory.h"
#include "utility/tStopwatch.h"

namespace nQVKOR100 {

using nQVULM100::tGUID;

class tVOLXModuleChecker {
public:
    static constexpr u64 kTrustMilliseconds = 3000;

    // Neither the factory nor the GUID is owned.
    tVOLXModuleChecker(u32 expectedID, tVOLXHWStorageFactory* factory, const tGUID* driverGUID) noexcept;

    // 1 when the expected module answers. With `report`, no module is -200175 and another module
    // -200107.
    u32 check(u32 report, tStatus2& status) noexcept;

    u32 expectedID() const noexcept { return expectedID_; }

private:
    u32 expectedID_;
    tVOLXHWStorageFactory* factory_;
    const tGUID* driverGUID_;
    u32 cached_ = 0;
    tEfficientTimer stopwatch_;
};

}  // namespace nQVKOR100
