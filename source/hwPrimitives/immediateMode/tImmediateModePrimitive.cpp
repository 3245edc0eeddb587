/*
 * Keeps the execute-time setting that switches a primitive to its timed mode, and provides the
 * software waits that mode uses, taken from the module's timing information.
 */
#include "hwPrimitives/immediateMode/tImmediateModePrimitive.h"

namespace nQVKOR100 {

void tImmediateModePrimitive::setImmediateExecuteTime(u32, u32 time, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // The time is only kept for immediateExecuteTime(); it does not change the length of the
    // waits, and even 0 turns the timed mode on.
    executeTime_ = time;
    timed_ = 1;
}

void tImmediateModePrimitive::clearImmediateExecuteTime(tStatus2& status) noexcept
{
    if (status.isNotFatal()) timed_ = 0;
}

void tImmediateModePrimitive::waitMicroseconds(u32 time, tStatus2& status) const noexcept
{
    moduleStatus_.pollInterval().waitFor(time, status);
}

void tImmediateModePrimitive::waitCloseSettlingTime(tStatus2& status) const noexcept
{
    const tTimingInfo& timing = moduleStatus_.timingInfo();
    u32 close = timing.getCloseSettlingTime();
    waitMicroseconds(close != tTimingInfo::kNotSet ? close : settlingTimeOrZero(timing.getMaxSettlingTime()), status);
}

}  // namespace nQVKOR100
