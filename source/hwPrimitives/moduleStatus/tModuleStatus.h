// The part of a module status that every architecture shares: the wait until the relays have
// settled and the wait until the module is idle, both on the architecture's busy test, and the
// settle stopwatch that a written command restarts. The settling times come from the device's
// timing primitive, which the driver keeps alive longer than the module status.
//
// The settle stopwatch is stopped after construction and after a successful settle wait; it runs
// from the last command (restartSettleTimer) or from the first busy answer of a settle wait, so that
// settling time already spent since a command counts.
#pragma once

#include "interfaces/iModuleStatus.h"
#include "interfaces/iTimingPrimitive.h"
#include "utility/tAdaptivePollInterval.h"
#include "utility/tStopwatch.h"

namespace nQVKOR100 {

class tModuleStatus : public iModuleStatus {
public:
    // Below this much elapsed time the busy wait spins, above it yields; the settle wait yields until
    // this much before each settling time and polls around it.
    static constexpr u64 kSpinSpan = 10000;
    static constexpr u64 kSpinStep = 40;
    static constexpr u64 kSettleSlack = 1000;

    explicit tModuleStatus(iTimingPrimitive& timing) noexcept : timing_(timing) { }

    void waitUntilSettled(u64 limit, tStatus2& status) noexcept override;
    // The limit is twice the larger settling time, kept to 32 bits.
    void waitUntilSettled(tStatus2& status) noexcept override;
    void waitUntilNotBusy(u64 limit, tStatus2& status) noexcept override;
    void restartSettleTimer(tStatus2& status) noexcept override;

    // The architecture's busy test of its status register.
    virtual u32 isBusy(tStatus2& status) noexcept = 0;
    // The settle-wait core: settling-time phases, then the limit; a module still busy after them
    // waits once more (`retried` 0) or is -200221 (`retried` 1).
    virtual void waitSettledWithin(u64 limit, u32 minimum, u32 maximum, u32 retried, tStatus2& status) noexcept;
    // The busy-wait core, with the same retry.
    virtual void waitNotBusyWithin(u64 limit, u32 retried, tStatus2& status) noexcept;

    // checkModule, then the busy test.
    u32 refreshAndTestBusy(tStatus2& status) noexcept;

    iTimingPrimitive& timingPrimitive() const noexcept { return timing_; }
    const tTimingInfo& timingInfo() const noexcept
    {
        tStatus2 own;
        return timing_.getTimingInfoRef(own);
    }
    bool settleTimerRunning() const noexcept { return settleWatch_.isRunning(); }
    // The steps of the polling loops of the module status and of the primitives that wait on it.
    tAdaptivePollInterval& pollInterval() noexcept { return poll_; }

private:
    enum class tPhaseMode : u32 { kYielding, kPolling };
    // Reports whether the module settled before `target + slack` on the settle stopwatch.
    bool waitSettlePhase(u64 target, u64 slack, tPhaseMode mode, tStatus2& status) noexcept;

    iTimingPrimitive& timing_;
    tPreciseTimer settleWatch_;
    tAdaptivePollInterval poll_;
};

}  // namespace nQVKOR100
