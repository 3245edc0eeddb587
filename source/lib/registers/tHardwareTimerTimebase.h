// A time base on a free-running 32-bit counter register of the carrier, one tick every 100 ns,
// extended to 64 bits by counting wrap-arounds. A wrap is seen only when two readings are less than
// a counter period apart, so the waits on it poll often. A counter that stands still for longer
// than kStillLimitNs of the platform's clock has stopped (its board reads all ones, or is gone): a
// reading then fails with -235406, so that no wait on it lasts for ever.
#pragma once

#include "lib/registers/tRegisterMap.h"
#include "utility/tTimeoutTimer.h"

namespace nQVKOR100 {

class tHardwareTimerTimebase {
public:
    static constexpr tTimeUnit kUnit = tTimeUnit::kNanoseconds;
    static constexpr u64 kTickLength = 100;  // in kUnit
    static constexpr u64 kStillLimitNs = 1'000'000;  // 10,000 ticks

    // Only counter 0 exists; another number sets -223100 and changes nothing.
    void setCounterRegister(tRegister counter, u32 counterNumber, tStatus2& status) noexcept;
    // wrap-arounds × 2^32 + the register's value; -223100 and 0 without a register.
    u64 getCounterValue(tStatus2& status) noexcept;

    u64 step() const noexcept { return kTickLength; }
    u64 now(tStatus2& status) noexcept { return getCounterValue(status) * kTickLength; }

private:
    tRegister counter_;
    bool hasPrevious_ = false;
    u32 previous_ = 0;
    u32 wraps_ = 0;
    u64 changedAt_ = 0;  // the platform's time of the last reading that moved, in ns
};

using tHardwareTimeoutTimer = tTimeoutTimer<tHardwareTimerTimebase>;

}  // namespace nQVKOR100
