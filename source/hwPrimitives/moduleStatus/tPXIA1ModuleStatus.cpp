#include "hwPrimitives/moduleStatus/tPXIA1ModuleStatus.h"

#include "utility/pollUntil.h"

namespace nQVKOR100 {

u32 tPXIA1ModuleStatus::isBusy(tStatus2& status) noexcept
{
    u32 settled = settled_.get(status);
    u32 ready = ready_.get(status);
    return status.isFatal() || settled == 0 || ready == 0 ? 1 : 0;
}

void tPXIA1ModuleStatus::waitUntilSettled(u64 limit, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tTimeoutTimer<tEfficientTimebase> timer;
    timer.start(limit, tTimeUnit::kMicroseconds, status);
    tPollPlan plan(tPauseKind::kYield);  // with no pause: the looks follow each other at once
    tPollOutcome outcome = pollUntil(
        timer, plan, [&](tStatus2& s) { return refreshAndTestBusy(s); }, [](u32 busy) { return busy == 0; }, status);
    if (status.isFatal()) return;
    // Still busy once the limit has passed, also when it passed exactly.
    if (!outcome.reached) return setError(status, kStatusTimeout);
    // One or two steps of the precise time base, spun: a module wait holds in any context.
    tPreciseSpinTimeout pause(0, tTimeUnit::kMicroseconds, true, status);
    pause.waitForExpiration(status);
}

void tPXIA1ModuleStatus::waitUntilNotBusy(u64, tStatus2& status) noexcept
{
    if (status.isNotFatal()) setError(status, kStatusInvalidArgument);
}

void tPXIA1ModuleStatus::waitUntilReady(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // An unset close settling time waits the larger settling time, or none.
    const tTimingInfo& timing = timingInfo();
    u64 close = timing.getCloseSettlingTime();
    if (close == tTimingInfo::kNotSet) close = settlingTimeOrZero(timing.getMaxSettlingTime());
    tPollPlan plan(tPauseKind::kInterval);
    plan.pause = close / 2;
    plan.intervals = &pollInterval();
    plan.lastLook = tLastLook::kWithdrawsTimeout;
    pollWithin(
        2 * close, plan, [&](tStatus2& s) { return ready_.get(s); }, [](u32 ready) { return ready == 1; }, status);
}

}  // namespace nQVKOR100
