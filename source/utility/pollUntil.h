// One poll loop: optionally a first pause, then looks with a pause between them until the condition
// holds or the timer runs out, and (unless the plan says otherwise) one last look once it has run
// out, so that a slow caller does not report a timeout for a condition that came true while it was
// not looking.
//
// How a pause passes is the caller's to say. A wait for a module spins in adaptive intervals, so
// that it holds in any context and costs no scheduler tick; the carrier's register-library waits
// sleep, and drop a sleep that the platform refuses.
#pragma once

#include "utility/tAdaptivePollInterval.h"
#include "utility/tPreciseTimeout.h"
#include "utility/tTimeoutTimer.h"

namespace nQVKOR100 {

// How the time between two looks passes.
enum class tPauseKind : u32 {
    kSleep,  // a sleep of the pause; one that the platform refuses or cuts short is dropped
    kYield,  // the thread gives the processor away once
    kSpinThenYield,  // a spin of the pause while less than `spinFor` has passed on the timer, then yields
    // One interval of the plan's adaptive poll interval, spun in 40-microsecond steps; the first is
    // `pause`, and each later one half the one before down to 40 microseconds.
    kInterval,
};

// What happens once the timer has run out.
enum class tLastLook : u32 {
    kNone,  // the poll ends without looking again
    kBeforeTimeout,  // one more look on the caller's status; its error, if any, is the poll's
    // pollWithin only: the timeout is set first, then one more look runs on a status of its own,
    // merged into the caller's. The timeout stands when that look fails; a clean look that finds the
    // condition withdraws it.
    kWithdrawsTimeout,
};

struct tPollPlan {
    static constexpr u64 kNoPause = ~u64{0};  // look again at once

    explicit constexpr tPollPlan(tPauseKind pauseKind) noexcept : kind(pauseKind) { }

    tPauseKind kind;
    u64 pause = kNoPause;  // between looks
    bool pauseFirst = false;  // a pause before the first look, too
    tTimeUnit unit = tTimeUnit::kMicroseconds;  // of the pause; kInterval counts microseconds
    // kSleep: non-zero, each pause is half the one before, but never below this floor, so that the
    // hardware is looked at rarely at first and often near the end.
    u64 pauseFloor = 0;
    u64 spinFor = 0;
    tAdaptivePollInterval* intervals = nullptr;  // kInterval: the holder's; set for the poll, restored after it
    // kInterval, pollWithin: the limit counts the time that the intervals report waited, not the time
    // on the precise time base.
    bool limitsWaitedTime = false;
    tLastLook lastLook = tLastLook::kBeforeTimeout;
};

// A limit on the time that a poll's intervals report waited: it runs out once their sum exceeds the
// limit, whatever the clock shows.
class tWaitedTime {
public:
    explicit tWaitedTime(u64 limit) noexcept : limit_(limit) { }
    bool hasExpired() const noexcept { return waited_ > limit_; }
    void addWaited(u64 waited) noexcept { waited_ = waited > ~u64{0} - waited_ ? ~u64{0} : waited_ + waited; }
    u64 getElapsedTime(tTimeUnit, tStatus2&) const noexcept { return waited_; }

private:
    u64 limit_;
    u64 waited_ = 0;
};

// The pause between two looks; gives the next one. Only a kInterval pause touches the status.
template <class Timer> u64 pauseBetweenLooks(Timer& timer, const tPollPlan& plan, u64 pause, tStatus2& status) noexcept
{
    switch (plan.kind) {
    case tPauseKind::kInterval: {
        u64 waited = 0;
        plan.intervals->waitInterval(waited, status);
        plan.intervals->shorten();
        if constexpr (requires { timer.addWaited(waited); }) timer.addWaited(waited);
        return pause;
    }
    case tPauseKind::kSleep:
        sleepAtLeast(pause, plan.unit);
        if (plan.pauseFloor == 0) return pause;
        return pause / 2 > plan.pauseFloor ? pause / 2 : plan.pauseFloor;
    case tPauseKind::kSpinThenYield: {
        tStatus2 own;
        if (timer.getElapsedTime(plan.unit, own) < plan.spinFor) {
            tPreciseSpinTimeout spin(pause, plan.unit, true, own);
            spin.waitForExpiration(own);
            return pause;
        }
        break;
    }
    case tPauseKind::kYield: break;
    }
    nQVVEK100::tThreadUtility::yield();
    return pause;
}

struct tPollOutcome {
    u32 value = 0;  // the last value looked at; 0 after an error
    bool reached = false;
};

// `look(status)` gives a value and `wanted(value)` tells whether it ends the poll. The timer must be
// running. An error ends the poll at once. The poll looks at least once on the caller's status.
template <class Timer, class Look, class Wanted>
tPollOutcome pollUntil(Timer& timer, const tPollPlan& plan, Look&& look, Wanted&& wanted, tStatus2& status) noexcept
{
    if (status.isFatal()) return {};
    struct tIntervals {
        tAdaptivePollInterval* held;
        ~tIntervals()
        {
            if (held != nullptr) held->restore();
        }
    } intervals{plan.kind == tPauseKind::kInterval ? plan.intervals : nullptr};
    if (intervals.held != nullptr) intervals.held->setIntervals(plan.pause);
    u64 pause = plan.pause;
    if (plan.pauseFirst && pause != tPollPlan::kNoPause) {
        pause = pauseBetweenLooks(timer, plan, pause, status);
        if (status.isFatal()) return {};
    }
    // Without a last look on the caller's status, the first look is made however early the timer
    // runs out: a module that is already there, or a read that fails, must not become a timeout.
    bool mustLook = plan.lastLook != tLastLook::kBeforeTimeout;
    while (mustLook || !timer.hasExpired()) {
        mustLook = false;
        u32 value = look(status);
        if (status.isFatal()) return {};
        if (wanted(value)) return {value, true};
        if (pause == tPollPlan::kNoPause) continue;
        pause = pauseBetweenLooks(timer, plan, pause, status);
        if (status.isFatal()) return {};
    }
    if (plan.lastLook != tLastLook::kBeforeTimeout) return {};
    u32 value = look(status);
    if (status.isFatal()) return {};
    return {value, wanted(value)};
}

// A poll within a limit in the plan's unit, on the precise time base or of waited time: true when the
// condition was reached; otherwise -200221 (or the given code) is set at the caller's site, unless the
// poll ended on an error of its own.
template <class Look, class Wanted>
bool pollWithin(u64 limit, const tPollPlan& plan, Look&& look, Wanted&& wanted, tStatus2& status,
    i32 timeoutCode = kStatusTimeout, const char* file = __builtin_FILE(), u32 line = __builtin_LINE()) noexcept
{
    if (status.isFatal()) return false;
    tPollOutcome outcome;
    if (plan.limitsWaitedTime) {
        tWaitedTime timer(limit);
        outcome = pollUntil(timer, plan, look, wanted, status);
    } else {
        tTimeoutTimer<tPreciseTimebase> timer;
        timer.start(limit, plan.unit, status);
        outcome = pollUntil(timer, plan, look, wanted, status);
    }
    if (status.isFatal()) return false;
    if (outcome.reached) return true;
    setError(status, timeoutCode, file, line);
    if (plan.lastLook != tLastLook::kWithdrawsTimeout) return false;
    tStatus2 own;
    u32 value = look(own);
    bool reached = own.isNotFatal() && wanted(value);
    if (reached) status.clear();
    status.merge(own);
    return reached;
}

}  // namespace nQVKOR100
