// One poll loop: a first pause, then looks with a pause between them until the condition holds or
// the timer runs out, and one last look once it has run out, so that a slow caller does not report
// a timeout for a condition that came true while it was not looking.
#pragma once

#include "utility/tPreciseTimeout.h"

namespace nQVKOR100 {

struct tPollPlan {
    static constexpr u64 kNoPause = ~u64{0};  // look again at once

    u64 firstPause = 0;  // 0: look at once
    u64 pause = kNoPause;  // between looks
    tTimeUnit unit = tTimeUnit::kMicroseconds;
};

struct tPollOutcome {
    u32 value = 0;  // the last value looked at; 0 after an error
    bool reached = false;
};

// `look(status)` gives a value and `wanted(value)` tells whether it ends the poll. The timer must be
// running. An error ends the poll at once.
template <class Timer, class Look, class Wanted>
tPollOutcome pollUntil(Timer& timer, const tPollPlan& plan, Look&& look, Wanted&& wanted, tStatus2& status) noexcept
{
    if (status.isFatal()) return {};
    if (plan.firstPause != 0) sleepAtLeast(plan.firstPause, plan.unit);
    while (!timer.hasExpired()) {
        u32 value = look(status);
        if (status.isFatal()) return {};
        if (wanted(value)) return {value, true};
        if (plan.pause != tPollPlan::kNoPause) sleepAtLeast(plan.pause, plan.unit);
    }
    u32 value = look(status);
    if (status.isFatal()) return {};
    return {value, wanted(value)};
}

}  // namespace nQVKOR100
