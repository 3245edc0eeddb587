#include "utility/tAdaptivePollInterval.h"

#include "utility/tPreciseTimeout.h"

namespace nQVKOR100 {

using nQVVEK100::tTimerTimebasePrecise;

namespace {

u64 preciseCounter() noexcept { return tTimerTimebasePrecise::getCounterValue(); }

}  // namespace

void tAdaptivePollInterval::spinStep(u32 twoPasses, u64& elapsed, tStatus2& status) noexcept
{
    elapsed = 0;
    if (status.isFatal()) return;
    u64 start = preciseCounter();
    u32 passes = 0;
    bool wentBack = false;
    for (;;) {
        u64 now = preciseCounter();
        wentBack = wentBack || now < start;
        u64 ticks = now < start ? 0 : now - start;
        elapsed = convertTimeUnits(ticks * tTimerTimebasePrecise::kResolutionValue,
            tTimerTimebasePrecise::kResolutionUnit, tTimeUnit::kMicroseconds, status);
        if (status.isFatal()) return;
        if (elapsed >= kStep && (twoPasses == 0 || passes > 1)) break;
        tPreciseSpinTimeout pass(0, tTimeUnit::kMicroseconds, true, status);
        pass.waitForExpiration(status);
        if (status.isFatal()) return;
        ++passes;
    }
    if (wentBack) setWarning(status, kStatusClockWentBack);
}

u32 tAdaptivePollInterval::waitInterval(u64& waited, tStatus2& status) noexcept
{
    waited = 0;
    if (status.isFatal()) return 0;
    u64 measured = 0;
    spinStep(1, measured, status);
    u64 nominal = kStep;
    while (status.isNotFatal() && measured < current_) {
        u64 more = 0;
        spinStep(0, more, status);
        measured += more;
        nominal += kStep;
    }
    waited = nominal;
    return status.isNotFatal() && measured >= current_ ? 1 : 0;
}

void tAdaptivePollInterval::waitFor(u32 duration, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    setIntervals(duration / 2);
    u64 total = 0;
    while (total < duration && status.isNotFatal()) {
        u64 waited = 0;
        waitInterval(waited, status);
        total += waited;
        if (next_ != kStep) shorten();
    }
    restore();
}

}  // namespace nQVKOR100
