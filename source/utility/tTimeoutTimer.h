// A stopwatch with a duration: it tells when a timeout has run out. The duration follows the
// deadline rule of deadlineFor, so that a timeout of 0 still lasts one step of its time base.
#pragma once

#include "platform/vek/memory.h"
#include "utility/tStopwatch.h"

namespace nQVKOR100 {

template <class Timebase> class tTimeoutTimer : public nQVVEK100::tKernelObject {
public:
    tTimeoutTimer() noexcept = default;
    explicit tTimeoutTimer(const Timebase& timebase) noexcept : watch_(timebase) { }

    Timebase& timebase() noexcept { return watch_.timebase(); }
    bool isRunning() const noexcept { return watch_.isRunning(); }
    u64 duration() const noexcept { return duration_; }

    // Arms the timer with a duration and starts it; nothing while it runs.
    void start(u64 value, tTimeUnit unit, tStatus2& status) noexcept
    {
        if (status.isFatal() || watch_.isRunning()) return;
        duration_ = deadlineFor(value, unit, watch_.timebase(), status);
        watch_.start(status);
    }

    // Stopped, with start and accumulated time 0; the duration stays.
    void reset() noexcept { watch_.clear(); }

    // True when the elapsed time has reached the duration, or when the time base cannot be read.
    // A clock that went back counts nothing; its warning stays with the timer.
    bool hasExpired() noexcept
    {
        tStatus2 own;
        u64 elapsed = watch_.getElapsedTime(Timebase::kUnit, own);
        return own.isFatal() || elapsed >= duration_;
    }

    u64 getElapsedTime(tTimeUnit unit, tStatus2& status) noexcept { return watch_.getElapsedTime(unit, status); }

private:
    tStopwatch<Timebase> watch_;
    u64 duration_ = 0;
};

}  // namespace nQVKOR100
