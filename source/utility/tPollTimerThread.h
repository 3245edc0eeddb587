// The FIFO supervisor's poll timer: a restartable one-shot timer on a thread of its own, the only
// thread the driver starts. It calls its owner back one period after the latest rearm; a rearm
// while it waits restarts the period, and destroying it ends the thread without a callback.
//
// The state and the deadline are shared between the thread and the callers of rearm (among them
// the owner's callback, on the thread itself) and guarded by the timer's mutex; the owner is called
// without it. The owner must outlive the timer.
#pragma once

#include "platform/vek/memory.h"
#include "platform/vek/sync.h"
#include "platform/vek/thread.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

class tPollTimerThread;

// Whoever the timer calls back.
class iPollTimerOwner : public nQVVEK100::tKernelObject {
public:
    // Runs on the timer's thread with a status of its own, which is dropped afterwards: errors are
    // the owner's to report.
    virtual void onTimer(tPollTimerThread& timer, tStatus2& status) noexcept = 0;
    virtual ~iPollTimerOwner() = default;
};

class tPollTimerThread : public nQVVEK100::iThread, public nQVVEK100::tKernelObject {
public:
    static constexpr u32 kPeriod = 30;  // milliseconds

    // Starts the thread, idle until the first rearm. A failure leaves a timer without a thread
    // (the status says why), which only its destructor may use.
    tPollTimerThread(iPollTimerOwner& owner, tStatus2& status) noexcept;
    // Stops and joins the thread. The owner's callback may be running: whoever destroys the timer
    // must not hold anything that the callback waits for.
    virtual ~tPollTimerThread();
    tPollTimerThread(const tPollTimerThread&) = delete;
    tPollTimerThread& operator=(const tPollTimerThread&) = delete;

    // Restarts the one-shot period.
    void rearm(tStatus2& status) noexcept;

    void run() noexcept override;

    // The efficient time base in milliseconds, truncated to 32 bits: deadlines wrap after 49 days.
    static u32 nowInMilliseconds() noexcept;

private:
    enum tState : u32 {
        kStopping = 0,
        kArmed = 1,
        kWaiting = 2,  // for the deadline
        kIdle = 3,
    };

    // Milliseconds until the deadline, 0 once it has passed; compared across the wrap.
    u32 untilDeadline() const noexcept;

    nQVVEK100::iSync* mutex_ = nullptr;
    nQVVEK100::iEvent* event_ = nullptr;
    iPollTimerOwner& owner_;
    nQVVEK100::iThreadController* controller_ = nullptr;
    u32 state_ = kIdle;
    u32 period_ = kPeriod;
    u32 deadline_ = 0;
};

}  // namespace nQVKOR100
