#include "registers/tVOLXModuleChecker.h"

#include "status/raisers.h"

namespace nQVKOR100 {
namespace {

constexpr u32 kNoModuleIDs[] = {0, 0xFFFFFFFF};

}  // namespace

tVOLXModuleChecker::tVOLXModuleChecker(u32 expectedID, tVOLXHWStorageFactory* factory, const tGUID* driverGUID) noexcept
    : expectedID_(expectedID), factory_(factory), driverGUID_(driverGUID)
{
    tStatus2 own;
    stopwatch_.start(own);
}

u32 tVOLXModuleChecker::check(u32 report, tStatus2& status) noexcept
{
    tStatus2 clock;
    if (cached_ != 0 && stopwatch_.getElapsedTime(tTimeUnit::kMilliseconds, clock) < kTrustMilliseconds) {
        cached_ = status.isNotFatal() ? 1 : 0;
        return cached_;
    }
    const tGUID& guid = driverGUID_ == nullptr ? kNullGUID : *driverGUID_;
    u32 id = factory_ == nullptr ? 0 : factory_->readModuleID(status);
    u32 result = 0;
    if (id == kNoModuleIDs[0] || id == kNoModuleIDs[1]) {
        if (report != 0) raiseStatus200175(guid, status);
    } else if (id != expectedID_) {
        if (report != 0) raiseStatus200107(guid, status);
    } else {
        result = 1;
    }
    stopwatch_.clear();
    stopwatch_.start(clock);
    cached_ = result;
    return result;
}

}  // namespace nQVKOR100
