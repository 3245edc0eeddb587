#include "supervisors/tFIFODoneNotifier.h"

namespace nQVKOR100 {

tFIFODoneNotifier::tFIFODoneNotifier(iFIFOPrimitive* fifo, nQVFENRA110::iSoftwareActionStreamWritable* stream,
    nQVVEK100::iSync* supervisorMutex) noexcept
    : fifo_(fifo), stream_(stream), mutex_(supervisorMutex)
{
}

tFIFODoneNotifier::~tFIFODoneNotifier()
{
    if (stream_ == nullptr) return;
    tStatus2 own;
    stream_->close(own);
}

void tFIFODoneNotifier::onTimer(tPollTimerThread& timer, tStatus2& status) noexcept
{
    nQVVEK100::tSyncGuard guard(mutex_, status);
    if (status.isFatal() || fifo_ == nullptr) return;
    u32 done = fifo_->isDone(status);
    if (status.isFatal()) {
        runAlways(status, [&](tStatus2& own) { postStatusEvent(status, own); });
        runAlways(status, [&](tStatus2& own) { postIsDoneEvent(own); });
        return;
    }
    if (done != 0)
        runAlways(status, [&](tStatus2& own) { postIsDoneEvent(own); });
    else
        timer.rearm(status);
}

void tFIFODoneNotifier::postStatusEvent(const tStatus2& reported, tStatus2& status) noexcept
{
    if (status.isFatal() || stream_ == nullptr || armed_ == 0) return;
    stream_->write(nQVFENRA110::tSoftwareActionForStatusEvent(reported), status);
}

void tFIFODoneNotifier::postIsDoneEvent(tStatus2& status) noexcept
{
    if (status.isFatal() || stream_ == nullptr || armed_ == 0) return;
    stream_->write(nQVFENRA110::tSoftwareActionForIsDoneEvent(), status);
    if (status.isNotFatal()) armed_ = 0;
}

}  // namespace nQVKOR100
