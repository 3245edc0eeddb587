#include "lib/registers/tHardwareTimerTimebase.h"

#include "platform/vek/time.h"

namespace nQVKOR100 {

void tHardwareTimerTimebase::setCounterRegister(tRegister counter, u32 counterNumber, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (counterNumber != 0) return setError(status, kStatusInvalidArgument);
    counter_ = counter;
}

u64 tHardwareTimerTimebase::getCounterValue(tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    if (counter_.isNull()) {
        setError(status, kStatusInvalidArgument);
        return 0;
    }
    // The value the bus gave, not the shadow, which other readers of the register also change.
    u32 reading = counter_.fetch(status);
    if (status.isFatal()) return 0;
    u64 now = nQVVEK100::currentTime(nQVVEK100::tTimeUnit::kNanoseconds);
    if (!hasPrevious_ || reading != previous_) {
        changedAt_ = now;
    } else if (now - changedAt_ > kStillLimitNs) {
        setError(status, kStatusThreadTimeout);
        return 0;
    }
    if (hasPrevious_ && reading < previous_) ++wraps_;
    hasPrevious_ = true;
    previous_ = reading;
    return (u64{wraps_} << 32) + reading;
}

}  // namespace nQVKOR100
