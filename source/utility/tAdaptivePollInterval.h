// The step generator of every hardware wait. A wait for a module that answers within microseconds
// must not cost a scheduler tick, so it spins on the precise time base in steps of at least 40
// microseconds and polls the hardware between the steps. Long waits start with long steps and
// shorten them as the wait goes on, so that the hardware is polled rarely at first and often near
// the end.
//
// The holder sets the first, next and current interval before a wait loop of its own; waitFor sets
// them itself and puts them back afterwards. An interval belongs to its holder and is not shared
// between threads.
#pragma once

#include "platform/vek/time.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

class tAdaptivePollInterval {
public:
    // The shortest step of a wait, in microseconds.
    static constexpr u64 kStep = 40;

    tAdaptivePollInterval() noexcept = default;
    explicit tAdaptivePollInterval(u64 interval) noexcept { setIntervals(interval); }

    // First, current and next interval at once.
    void setIntervals(u64 interval) noexcept
    {
        first_ = interval;
        current_ = interval;
        next_ = interval;
    }
    // Current and next interval back to the first.
    void restore() noexcept
    {
        current_ = first_;
        next_ = first_;
    }
    // The next interval becomes half the current one while it is 81 or more, else the floor of 40,
    // and is made the current one.
    void shorten() noexcept
    {
        next_ = next_ >= 2 * kStep + 1 ? next_ / 2 : kStep;
        current_ = next_;
    }

    u64 first() const noexcept { return first_; }
    u64 current() const noexcept { return current_; }
    u64 next() const noexcept { return next_; }

    // Waits one current interval in 40-microsecond steps. `waited` receives the nominal time (40
    // for each step); the answer is 1 when the measured time reached the interval. An interval of 0
    // still waits one step.
    u32 waitInterval(u64& waited, tStatus2& status) noexcept;
    // Waits at least `duration` microseconds: intervals of half the duration, then halving down to
    // 40. A duration of 0 waits nothing.
    void waitFor(u32 duration, tStatus2& status) noexcept;
    // Spins until at least 40 microseconds have passed and, with `twoPasses`, at least two passes of
    // the time waster were made; `elapsed` receives the measured microseconds. A counter that reads
    // below its start leaves the warning 50202.
    static void spinStep(u32 twoPasses, u64& elapsed, tStatus2& status) noexcept;

private:
    u64 current_ = 0;
    u64 first_ = 0;
    u64 next_ = 0;
};

}  // namespace nQVKOR100
