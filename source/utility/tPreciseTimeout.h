// Timeouts that wait until their deadline with a platform time waster, on the precise time base
// unless another stopwatch is named: tPreciseSpinTimeout spins, tPreciseSleepTimeout and
// tEfficientSleepTimeout sleep.
#pragma once

#include "platform/vek/time.h"
#include "utility/tStopwatch.h"

namespace nQVKOR100 {

template <class Waster, class Timer = tPreciseTimer> class tPreciseTimeout {
public:
    // The deadline follows deadlineFor; the stopwatch starts now when `startNow` is set.
    tPreciseTimeout(u64 duration, tTimeUnit unit, bool startNow, tStatus2& status) noexcept
    {
        deadline_ = deadlineFor(duration, unit, watch_.timebase(), status);
        if (startNow) start(status);
    }

    void start(tStatus2& status) noexcept
    {
        watch_.clear();
        watch_.start(status);
        started_ = status.isNotFatal();
    }

    // True once the deadline has passed. -50104 when never started; -50006 when the waster may not
    // wait at the moment.
    bool waitForExpiration(tStatus2& status) noexcept
    {
        if (status.isFatal()) return false;
        if (!started_) {
            setError(status, kStatusTimeoutNotStarted);
            return false;
        }
        for (;;) {
            u64 elapsed = watch_.getElapsedTime(kUnit, status);
            if (status.isFatal()) return false;
            if (elapsed >= deadline_) return true;
            if (!Waster::canSleepNow()) {
                setError(status, kStatusNotNow);
                return false;
            }
            Waster::wait(convertTimeUnits(deadline_ - elapsed, kUnit, Waster::kResolutionUnit, status));
        }
    }

    u64 deadline() const noexcept { return deadline_; }

private:
    static constexpr tTimeUnit kUnit = Timer::kUnit;

    Timer watch_;
    u64 deadline_ = 0;
    bool started_ = false;
};

using tPreciseSpinTimeout = tPreciseTimeout<nQVVEK100::tTimerTimeWasterSpin>;
using tEfficientSleepTimeout = tPreciseTimeout<nQVVEK100::tTimerTimeWasterSleep, tEfficientTimer>;

class tPreciseSleepTimeout : public tPreciseTimeout<nQVVEK100::tTimerTimeWasterSleep> {
public:
    tPreciseSleepTimeout(u64 duration, tTimeUnit unit, tStatus2& status) noexcept
        : tPreciseTimeout(duration, unit, true, status)
    {
    }
};

// Sleeps at least `duration` (and at least one step of the precise time base). A sleep that the
// platform refuses or cuts short is not an error of the caller's: it is dropped.
inline void sleepAtLeast(u64 duration, tTimeUnit unit) noexcept
{
    tStatus2 own;
    tPreciseSleepTimeout timeout(duration, unit, own);
    timeout.waitForExpiration(own);
}

}  // namespace nQVKOR100
