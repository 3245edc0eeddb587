/*
 * Settle windows pass from the command writer to the module status, which later waits them out. A
 * write hands its words to the bus, gets back the time they take, adds the settle time where
 * asked, and extends the window; a later wait consumes it. The timer and window length form one
 * state: a running timer means a window is pending, even one already elapsed.
 */
#include "carrier/primitives/tTesselDevicePrimitives.h"

#include "caps/tTesselCapabilitiesManagerGenerated.h"

#include <algorithm>

namespace nQVTESSEL100 {

using namespace nQVKOR100;

namespace {

constexpr u64 kLongestSettleBound = 0xFFFFFFFF;  // the settle wait takes its bounds in 32 bits

}  // namespace

// The module status.

u64 tTesselDeviceModuleStatus::remainingWindow(tStatus2& status) noexcept
{
    if (status.isFatal() || !settleTimer_.isRunning()) return 0;
    u64 elapsed = settleTimer_.getElapsedTime(tTimeUnit::kMicroseconds, status);
    return elapsed <= window_ ? window_ - elapsed : 0;
}

// The rest of the old window is carried into the new one, and the timer restarts from zero. With a
// window of 500, 200 elapsed and a time of 300, the new window is 300 + 300 = 600 from now.
void tTesselDeviceModuleStatus::extendSettleWindow(u64 time, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    u64 remaining = remainingWindow(status);
    if (status.isFatal()) return;
    window_ = remaining + time;
    settleTimer_.clear();
    settleTimer_.start(status);
}

// The window is cleared only after a successful wait, so after a failed one it stays pending and
// can be waited for again.
void tTesselDeviceModuleStatus::waitUntilSettled(u64 limit, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (!settleTimer_.isRunning()) return setError(status, kStatusInvalidArgument);
    auto remaining = static_cast<u32>(std::min(remainingWindow(status), kLongestSettleBound));
    waitSettledWithin(limit, remaining, remaining, 0, status);
    if (status.isFatal()) return;
    window_ = 0;
    settleTimer_.clear();
}

void tTesselDeviceModuleStatus::waitUntilSettled(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // This doubles the whole window, not what is left of it: a window of 600 gives a limit of 1200
    // however much has elapsed.
    u64 limit = 2 * window_;
    if (limit == 0) {
        const tTimingInfo& timing = timingInfo();
        u64 larger = std::max(
            settlingTimeOrZero(timing.getOpenSettlingTime()), settlingTimeOrZero(timing.getCloseSettlingTime()));
        limit = 2 * larger;
    }
    waitUntilSettled(limit, status);
}

void tTesselDeviceModuleStatus::restartSettleTimer(tStatus2& status) noexcept
{
    if (status.isNotFatal()) setError(status, kStatusInvalidArgument);
}

// The immediate-mode primitive.

tTesselDeviceImmediateModePrimitive::~tTesselDeviceImmediateModePrimitive()
{
    // A destructor has no caller to report to, so a failed stop is dropped.
    tStatus2 dropped;
    bus_.stopCommandFIFO(dropped);
}

void tTesselDeviceImmediateModePrimitive::write(
    const tCommandList& commands, bool withSettleTime, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    u64 time = 0;
    bus_.writeCommands(commands, &time, status);
    if (withSettleTime) {
        const tTesselCapabilities* caps =
            tTesselCapabilitiesManagerGenerated::getCapabilities(bus_.getProductID(status), status);
        if (caps == nullptr) {
            if (status.isNotFatal()) setError(status, kStatusInvalidArgument);
            return;
        }
        time += caps->settleTime;
    }
    // Does nothing under a fatal status, so a failed write leaves the earlier window as it was.
    moduleStatus_.extendSettleWindow(time, status);
}

void tTesselDeviceImmediateModePrimitive::setCommands(const tCommandList& commands, tStatus2& status) noexcept
{
    write(commands, true, status);
}

void tTesselDeviceImmediateModePrimitive::setWFSCommand(const tCommandList& commands, tStatus2& status) noexcept
{
    write(commands, false, status);
}

void tTesselDeviceImmediateModePrimitive::setImmediateExecuteTime(u32, u32, tStatus2& status) noexcept
{
    if (status.isNotFatal()) setError(status, kStatusInvalidArgument);
}

void tTesselDeviceImmediateModePrimitive::clearImmediateExecuteTime(tStatus2& status) noexcept
{
    if (status.isNotFatal()) setError(status, kStatusInvalidArgument);
}

}  // namespace nQVTESSEL100
