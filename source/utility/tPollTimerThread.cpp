#include "utility/tPollTimerThread.h"

#include "utility/timeUnits.h"

namespace nQVKOR100 {

using nQVVEK100::iEvent;
using nQVVEK100::tSyncGuard;
using nQVVEK100::tTimerTimebaseEfficient;

tPollTimerThread::tPollTimerThread(iPollTimerOwner& owner, tStatus2& status) noexcept : owner_(owner)
{
    deadline_ = nowInMilliseconds() + period_;
    mutex_ = nQVVEK100::syncOpen(nQVVEK100::tSyncKind::kMutex, status);
    event_ = nQVVEK100::eventOpen(status);
    controller_ = nQVVEK100::tThreadControllerFactory::create(*this, status);
}

tPollTimerThread::~tPollTimerThread()
{
    if (controller_ != nullptr) {
        {
            tStatus2 own;
            tSyncGuard guard(mutex_, own);
            state_ = kStopping;
        }
        event_->signal();
        nQVVEK100::tThreadControllerFactory::destroy(controller_);
    }
    nQVVEK100::eventClose(event_);
    nQVVEK100::syncClose(mutex_);
}

void tPollTimerThread::rearm(tStatus2& status) noexcept
{
    if (status.isFatal() || controller_ == nullptr) return;
    {
        tSyncGuard guard(mutex_, status);
        if (status.isFatal() || state_ == kStopping) return;
        state_ = kArmed;
        deadline_ = nowInMilliseconds() + period_;
    }
    event_->signal();
}

void tPollTimerThread::run() noexcept
{
    u32 timeout = iEvent::kForever;
    for (;;) {
        tStatus2 own;
        event_->wait(timeout, own);
        bool fire = false;
        bool leave = false;
        {
            tSyncGuard guard(mutex_, own);
            switch (state_) {
            case kStopping: leave = true; break;
            case kArmed:
                timeout = untilDeadline();
                state_ = kWaiting;
                break;
            case kWaiting:  // the wait ran out
                state_ = kIdle;
                fire = true;
                timeout = iEvent::kForever;
                break;
            default: timeout = iEvent::kForever; break;
            }
        }
        if (leave) return;
        if (fire) {
            tStatus2 callback;
            owner_.onTimer(*this, callback);
        }
    }
}

u32 tPollTimerThread::untilDeadline() const noexcept
{
    auto left = static_cast<i32>(deadline_ - nowInMilliseconds());
    return left > 0 ? static_cast<u32>(left) : 0;
}

u32 tPollTimerThread::nowInMilliseconds() noexcept
{
    tStatus2 own;
    u64 counter = tTimerTimebaseEfficient::getCounterValue() * tTimerTimebaseEfficient::kResolutionValue;
    return static_cast<u32>(
        convertTimeUnits(counter, tTimerTimebaseEfficient::kResolutionUnit, tTimeUnit::kMilliseconds, own));
}

}  // namespace nQVKOR100
