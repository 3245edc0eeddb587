// Tells the framework that a scan has ended: the owner of the FIFO supervisor's poll timer. Each
// time the timer runs out it asks the FIFO primitive whether the scan is done; done, it posts an
// is-done event into the task's software-action stream; not done, it rearms the timer; a failed
// question posts a status event with the error, then an is-done event. It posts only while armed,
// and an is-done event that reached the stream disarms it, so a start yields one is-done event.
//
// It runs on the timer's thread while control requests run on the framework's, and takes the
// supervisor's mutex for all it does. It holds the primitive (the registry entry's) and owns the
// open stream, which it closes when it is deleted.
#pragma once

#include "interfaces/iFIFOPrimitive.h"
#include "platform/fenra/softwareActions.h"
#include "platform/vek/sync.h"
#include "utility/tPollTimerThread.h"

namespace nQVKOR100 {

class tFIFODoneNotifier final : public iPollTimerOwner {
public:
    // The stream may be null: nothing is then posted.
    tFIFODoneNotifier(iFIFOPrimitive* fifo, nQVFENRA110::iSoftwareActionStreamWritable* stream,
        nQVVEK100::iSync* supervisorMutex) noexcept;
    ~tFIFODoneNotifier() override;
    tFIFODoneNotifier(const tFIFODoneNotifier&) = delete;
    tFIFODoneNotifier& operator=(const tFIFODoneNotifier&) = delete;

    void onTimer(tPollTimerThread& timer, tStatus2& status) noexcept override;

    // The caller holds the supervisor's mutex for these.
    void arm() noexcept { armed_ = 1; }
    u32 isArmed() const noexcept { return armed_; }
    // A status event that carries the code of `reported`.
    void postStatusEvent(const tStatus2& reported, tStatus2& status) noexcept;
    void postIsDoneEvent(tStatus2& status) noexcept;

private:
    u32 armed_ = 0;
    iFIFOPrimitive* fifo_;
    nQVFENRA110::iSoftwareActionStreamWritable* stream_;
    nQVVEK100::iSync* mutex_;
};

}  // namespace nQVKOR100
