/*
 * Polls an architecture's busy test until the module is idle, in two ways. The settle wait walks
 * through phases that end at fixed readings of one stopwatch, which restartSettleTimer sets going
 * after a command; the busy wait runs on a timer of its own. Both look through refreshAndTestBusy,
 * so each look checks the module first, and both grant one second round before they report a
 * timeout.
 */
#include "hwPrimitives/moduleStatus/tModuleStatus.h"

#include "utility/pollUntil.h"

namespace nQVKOR100 {
namespace {

// The settle stopwatch seen as the timer of one phase: it runs out at the phase's end.
class tPhaseTimer {
public:
    tPhaseTimer(tPreciseTimer& watch, u64 end) noexcept : watch_(watch), end_(end) { }
    bool hasExpired() noexcept
    {
        tStatus2 own;
        // A stopwatch that cannot be read counts as run out, so an error here ends the phase
        // instead of keeping it polling.
        return getElapsedTime(tTimeUnit::kMicroseconds, own) >= end_ || own.isFatal();
    }
    u64 getElapsedTime(tTimeUnit unit, tStatus2& status) noexcept { return watch_.getElapsedTime(unit, status); }

private:
    tPreciseTimer& watch_;
    u64 end_;
};

constexpr auto kIdle = [](u32 busy) { return busy == 0; };

}  // namespace

u32 tModuleStatus::refreshAndTestBusy(tStatus2& status) noexcept
{
    checkModule(status);
    // A failed check also answers 0, which reads as idle, so callers must test the status before
    // they trust the answer.
    return status.isFatal() ? 0 : isBusy(status);
}

void tModuleStatus::waitUntilSettled(u64 limit, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    const tTimingInfo& timing = timingInfo();
    waitSettledWithin(limit, timing.getMinSettlingTime(), timing.getMaxSettlingTime(), 0, status);
    // On an error the stopwatch is left as it is.
    if (status.isNotFatal()) settleWatch_.clear();
}

void tModuleStatus::waitUntilSettled(tStatus2& status) noexcept
{
    u32 limit = 2 * timingInfo().getMaxSettlingTime();  // an unset time gives 0xFFFFFFFE
    // This call is virtual: tPXIA1ModuleStatus inherits this overload, and the limit worked out
    // here goes to its own polling loop.
    waitUntilSettled(limit, status);
}

void tModuleStatus::waitUntilNotBusy(u64 limit, tStatus2& status) noexcept { waitNotBusyWithin(limit, 0, status); }

void tModuleStatus::restartSettleTimer(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    settleWatch_.clear();
    settleWatch_.start(status);
}

bool tModuleStatus::waitSettlePhase(u64 target, u64 slack, tPhaseMode mode, tStatus2& status) noexcept
{
    u64 elapsed = settleWatch_.getElapsedTime(tTimeUnit::kMicroseconds, status);
    tPollPlan plan(mode == tPhaseMode::kYielding ? tPauseKind::kYield : tPauseKind::kInterval);
    if (mode == tPhaseMode::kYielding) {
        plan.pause = 0;
    } else {
        plan.intervals = &poll_;
        // Before the target the pause is half the time left: target 20000 and elapsed 12000 give
        // 4000. Within the slack it is a quarter of the rest: elapsed 20400 with slack 1000 gives
        // 150.
        plan.pause = target >= elapsed ? (target - elapsed) / 2 : (target + slack - elapsed) / 4;
    }
    tPhaseTimer timer(settleWatch_, target + slack);
    return pollUntil(
        timer, plan, [&](tStatus2& s) { return refreshAndTestBusy(s); }, kIdle, status)
        .reached;
}

void tModuleStatus::waitSettledWithin(u64 limit, u32 minimum, u32 maximum, u32 retried, tStatus2& status) noexcept
{
    if (refreshAndTestBusy(status) == 0 || status.isFatal()) return;
    // A stopwatch already running is kept, so the time since the last command counts towards the
    // phases.
    if (!settleWatch_.isRunning()) {
        settleWatch_.clear();
        settleWatch_.start(status);
    }
    // Settling times that are not set count as 0, so that the limit, not 71 minutes, ends the wait.
    u64 m = settlingTimeOrZero(minimum);
    u64 M = settlingTimeOrZero(maximum);
    // Settling times of 15000 and 30000 with a limit of 60000 yield until 5000, poll until 16000,
    // yield until 20000, poll until 31000 and yield until 60000. The comparison with kSpinSpan
    // keeps the unsigned subtraction from wrapping.
    if (m > kSpinSpan && waitSettlePhase(m - kSpinSpan, 0, tPhaseMode::kYielding, status)) return;
    if (waitSettlePhase(m, kSettleSlack, tPhaseMode::kPolling, status)) return;
    if (M > kSpinSpan && waitSettlePhase(M - kSpinSpan, 0, tPhaseMode::kYielding, status)) return;
    if (waitSettlePhase(M, kSettleSlack, tPhaseMode::kPolling, status)) return;
    if (waitSettlePhase(limit, 0, tPhaseMode::kYielding, status)) return;
    if (status.isFatal() || refreshAndTestBusy(status) == 0 || status.isFatal()) return;
    // Still busy once the limit has passed, also when it passed exactly.
    if (retried != 0) return setError(status, kStatusTimeout);
    // The second round measures its phases from zero again; passing 1 for retried makes it the
    // last.
    settleWatch_.clear();
    settleWatch_.start(status);
    waitSettledWithin(limit, minimum, maximum, 1, status);
}

void tModuleStatus::waitNotBusyWithin(u64 limit, u32 retried, tStatus2& status) noexcept
{
    if (refreshAndTestBusy(status) == 0 || status.isFatal()) return;
    tPollPlan plan(tPauseKind::kSpinThenYield);
    plan.pause = kSpinStep;
    plan.spinFor = kSpinSpan;
    tTimeoutTimer<tPreciseTimebase> timer;
    timer.start(limit, plan.unit, status);
    if (pollUntil(
            timer, plan, [&](tStatus2& s) { return refreshAndTestBusy(s); }, kIdle, status)
            .reached)
        return;
    if (status.isFatal()) return;
    if (retried != 0) return setError(status, kStatusTimeout);
    // The second round starts a fresh timer, so a module that stays busy is reported after about
    // twice the limit.
    waitNotBusyWithin(limit, 1, status);
}

}  // namespace nQVKOR100
