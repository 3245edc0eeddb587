// One poll loop: a first pause, then looks with a pause between them until the condition holds or
// the timer runs out, and (unless the plan says otherwise) one last look once it has run out, so that
// a slow caller does not report a timeout for a condition that came true while it was not looking.
#pragma once

#include "utility/tPreciseTimeout.h"
#include "utility/tTimeoutTimer.h"

namespace nQVKOR100 {

// How the time between two looks passes.
enum class tPauseKind : u32 {
    kSleep,  // a sleep of the pause
    kYield,  // the thread gives the processor away once
    kSpinThenYield,  // a spin of the pause while less than `spinFor` has passed on the timer, then yields
};

struct tPollPlan {
    static constexpr u64 kNoPause = ~u64{0};  // look again at once

    u64 firstPause = 0;  // 0: look at once
    u64 pause = kNoPause;  // between looks
    tTimeUnit unit = tTimeUnit::kMicroseconds;
    // Non-zero: each pause is half the one before, but never below this floor, so that the hardware
    // is looked at rarely at first and often near the end.
    u64 pauseFloor = 0;
    tPauseKind kind = tPauseKind::kSleep;
    u64 spinFor = 0;
    // False: the time running out ends the poll without the last look.
    bool lastLook = true;
};

// The pause between two looks; gives the next one.
template <class Timer> u64 pauseBetweenLooks(Timer& timer, const tPollPlan& plan, u64 pause) noexcept
{
    if (plan.kind == tPauseKind::kSleep) {
        sleepAtLeast(pause, plan.unit);
        if (plan.pauseFloor == 0) return pause;
        return pause / 2 > plan.pauseFloor ? pause / 2 : plan.pauseFloor;
    }
    tStatus2 own;
    if (plan.kind == tPauseKind::kSpinThenYield && timer.getElapsedTime(plan.unit, own) < plan.spinFor) {
        tPreciseSpinTimeout spin(pause, plan.unit, true, own);
        spin.waitForExpiration(own);
    } else {
        nQVVEK100::tThreadUtility::yield();
    }
    return pause;
}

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
    u64 pause = plan.pause;
    while (!timer.hasExpired()) {
        u32 value = look(status);
        if (status.isFatal()) return {};
        if (wanted(value)) return {value, true};
        if (pause != tPollPlan::kNoPause) pause = pauseBetweenLooks(timer, plan, pause);
    }
    if (!plan.lastLook) return {};
    u32 value = look(status);
    if (status.isFatal()) return {};
    return {value, wanted(value)};
}

// A poll within a limit in the plan's unit, on the precise time base: true when the condition was
// reached; otherwise -200221 (or the given code) is set at the caller's site, unless the poll ended on
// an error of its own.
template <class Look, class Wanted>
bool pollWithin(u64 limit, const tPollPlan& plan, Look&& look, Wanted&& wanted, tStatus2& status,
    i32 timeoutCode = kStatusTimeout, const char* file = __builtin_FILE(), u32 line = __builtin_LINE()) noexcept
{
    if (status.isFatal()) return false;
    tTimeoutTimer<tPreciseTimebase> timer;
    timer.start(limit, plan.unit, status);
    tPollOutcome outcome = pollUntil(timer, plan, look, wanted, status);
    if (status.isFatal()) return false;
    if (!outcome.reached) setError(status, timeoutCode, file, line);
    return outcome.reached;
}

}  // namespace nQVKOR100
