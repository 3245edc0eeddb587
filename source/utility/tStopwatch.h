// One stopwatch over any time base (timebases.h): a start count and an accumulated time, both in
// the time base's unit. It holds no lock and allocates nothing.
#pragma once

#include "utility/timeUnits.h"
#include "utility/timebases.h"

namespace nQVKOR100 {

template <class Timebase> class tStopwatch {
public:
    static constexpr tTimeUnit kUnit = Timebase::kUnit;

    tStopwatch() noexcept = default;
    explicit tStopwatch(const Timebase& timebase) noexcept : timebase_(timebase) { }

    Timebase& timebase() noexcept { return timebase_; }
    bool isRunning() const noexcept { return running_; }

    // Starts from the time base's current time; -50006 when already running.
    void start(tStatus2& status) noexcept
    {
        if (status.isFatal()) return;
        if (running_) {
            setError(status, kStatusNotNow);
            return;
        }
        u64 now = timebase_.now(status);
        if (status.isFatal()) return;
        start_ = now;
        running_ = true;
    }

    // Adds the time since the start to the accumulated time; -50006 when not running.
    void stop(tStatus2& status) noexcept
    {
        if (status.isFatal()) return;
        if (!running_) {
            setError(status, kStatusNotNow);
            return;
        }
        u64 total = elapsed(status);
        if (status.isFatal()) return;
        accumulated_ = total;
        running_ = false;
    }

    // Stopped, with start and accumulated time 0.
    void clear() noexcept
    {
        start_ = 0;
        accumulated_ = 0;
        running_ = false;
    }

    u64 getCurrentTime(tTimeUnit unit, tStatus2& status) noexcept
    {
        if (status.isFatal()) return 0;
        u64 now = timebase_.now(status);
        return convertTimeUnits(now, kUnit, unit, status);
    }

    // The accumulated time plus, while running, the time since the start. A time base that reads
    // below the start adds nothing and leaves the warning 50202.
    u64 getElapsedTime(tTimeUnit unit, tStatus2& status) noexcept
    {
        if (status.isFatal()) return 0;
        u64 total = elapsed(status);
        return convertTimeUnits(total, kUnit, unit, status);
    }

private:
    u64 elapsed(tStatus2& status) noexcept
    {
        if (!running_) return accumulated_;
        u64 now = timebase_.now(status);
        if (status.isFatal()) return 0;
        if (now < start_) {
            setWarning(status, kStatusClockWentBack);
            return accumulated_;
        }
        return accumulated_ + (now - start_);
    }

    Timebase timebase_{};
    u64 start_ = 0;
    u64 accumulated_ = 0;
    bool running_ = false;
};

using tPreciseTimer = tStopwatch<tPreciseTimebase>;
using tEfficientTimer = tStopwatch<tEfficientTimebase>;

// The deadline of a duration on a time base, in the base's unit: the converted duration plus one
// step, and one more when a finer unit's duration falls exactly on a step, so that the wait lasts
// at least the duration asked whatever phase the counter is in. Never below the converted duration.
template <class Timebase>
u64 deadlineFor(u64 duration, tTimeUnit unit, const Timebase& timebase, tStatus2& status) noexcept
{
    u64 converted = convertTimeUnits(duration, unit, Timebase::kUnit, status);
    u64 step = timebase.step();
    u64 deadline = 0;
    if (__builtin_add_overflow(converted, step, &deadline)) return converted;
    if (isFiner(unit, Timebase::kUnit) && step != 0 && converted % step == 0 &&
        __builtin_add_overflow(deadline, step, &deadline))
        return converted;
    return deadline;
}

}  // namespace nQVKOR100
