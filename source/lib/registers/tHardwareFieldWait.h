// The one wait for a register field: an optional first sleep, polls of the field until it reads
// zero (or non-zero) or the timeout runs out, then one last read and the owner's own code when the
// field is still wrong. The wait sleeps on its caller's thread.
//
// A source gives `read(fieldId, status)`; one whose wanted state is not zero or non-zero also gives
// `reachedBy(value, waitForZero)`. The timer is a tTimeoutTimer on any time base, owned by the wait
// or shared with other waits of its owner.
#pragma once

#include "platform/vek/memory.h"
#include "utility/pollUntil.h"
#include "utility/tTimeoutTimer.h"

namespace nQVKOR100 {

struct tFieldWaitSettings {
    static constexpr u32 kNoPollInterval = 0xFFFFFFFF;  // poll back to back

    u64 initialDelay = 0;  // in the wait's unit; 0 = none
    u64 timeout = 0;  // in the wait's unit
    i32 timeoutCode = kStatusInvalidArgument;  // set when the field stays wrong; 0 = report nothing
    tTimeUnit unit = tTimeUnit::kMicroseconds;
    u32 pollInterval = 0;  // sleep between polls, in the wait's unit
};

template <class Source, class Timer> class tHardwareFieldWait {
public:
    tHardwareFieldWait() noexcept = default;
    ~tHardwareFieldWait() { reset(); }
    tHardwareFieldWait(const tHardwareFieldWait&) = delete;
    tHardwareFieldWait& operator=(const tHardwareFieldWait&) = delete;

    // Stores the settings and gives the wait a timer of its own, armed at once (-50352 when it
    // cannot be made: the wait then has none). Its time base must need no setting up: a timer on
    // the carrier's counter is shared instead.
    void configure(const tFieldWaitSettings& settings, Source& source, u32 fieldId, tStatus2& status) noexcept
    {
        if (status.isFatal()) return;
        reset();
        settings_ = settings;
        source_ = &source;
        fieldId_ = fieldId;
        timer_ = new Timer;
        if (timer_ == nullptr) return setOutOfMemory(status);
        ownsTimer_ = true;
        timer_->start(settings_.timeout, settings_.unit, status);
    }

    // As configure, with a timer that the owner keeps and may share between waits.
    void configureShared(const tFieldWaitSettings& settings, Source& source, u32 fieldId, Timer& timer) noexcept
    {
        reset();
        settings_ = settings;
        source_ = &source;
        fieldId_ = fieldId;
        timer_ = &timer;
    }

    // Back to the unconfigured state; deletes the timer the wait owns.
    void reset() noexcept
    {
        if (ownsTimer_) delete timer_;
        timer_ = nullptr;
        ownsTimer_ = false;
        source_ = nullptr;
        settings_ = {};
    }

    // The last value read, 0 after an error; -223158 when not configured.
    u32 wait(bool waitForZero, tStatus2& status) noexcept
    {
        if (status.isFatal()) return 0;
        if (timer_ == nullptr || source_ == nullptr) {
            setError(status, kStatusWaitNotConfigured);
            return 0;
        }
        timer_->reset();
        timer_->start(settings_.timeout, settings_.unit, status);
        // Most of the delay; the polls find the rest. A delay of 1 to 3 units still sleeps (for 0
        // units, which lasts one step of the precise time base), so it is not the poll's first pause.
        if (settings_.initialDelay != 0) sleepAtLeast(settings_.initialDelay / 4 * 3, settings_.unit);
        tPollPlan plan(tPauseKind::kSleep);  // the carrier's waits sleep; a refused sleep is dropped
        plan.pause = settings_.pollInterval == tFieldWaitSettings::kNoPollInterval ? tPollPlan::kNoPause
                                                                                   : settings_.pollInterval;
        plan.unit = settings_.unit;
        tPollOutcome outcome = pollUntil(
            *timer_, plan, [&](tStatus2& s) { return source_->read(fieldId_, s); },
            [&](u32 value) { return reached(value, waitForZero); }, status);
        if (status.isNotFatal() && !outcome.reached && settings_.timeoutCode != 0)
            setError(status, settings_.timeoutCode);  // a warning code, too, under the usual precedence
        return outcome.value;
    }

    const tFieldWaitSettings& settings() const noexcept { return settings_; }
    bool isConfigured() const noexcept { return timer_ != nullptr && source_ != nullptr; }

private:
    bool reached(u32 value, bool waitForZero) const noexcept
    {
        if constexpr (requires { source_->reachedBy(value, waitForZero); })
            return source_->reachedBy(value, waitForZero);
        else
            return waitForZero ? value == 0 : value != 0;
    }

    tFieldWaitSettings settings_;
    Timer* timer_ = nullptr;
    Source* source_ = nullptr;
    u32 fieldId_ = 0;
    bool ownsTimer_ = false;
};

}  // namespace nQVKOR100
