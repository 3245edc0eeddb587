// A time base on a free-running 32-bit counter register of the carrier, one tick every 100 ns,
// extended to 64 bits by counting wrap-arounds. A wrap is seen only when two readings are less than
// a counter period apart, so the waits on it poll often; and while the counter stands still no
// time passes.
#pragma once

#include "lib/registers/tRegisterMap.h"
#include "utility/tTimeoutTimer.h"

namespace nQVKOR100 {

class tHardwareTimerTimebase {
public:
    static constexpr tTimeUnit kUnit = tTimeUnit::kNanoseconds;
    static constexpr u64 kTickLength = 100;  // in kUnit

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
};

using tHardwareTimeoutTimer = tTimeoutTimer<tHardwareTimerTimebase>;

}  // namespace nQVKOR100
