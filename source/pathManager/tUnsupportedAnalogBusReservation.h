// The reservation of a device without an analog bus. It needs no lock and refuses every other
// operation with -223100, so a device whose relays list no analog-bus line never calls it, and one
// whose relays do fails the first hop check that meets such a relay.
#pragma once

#include "interfaces/iAnalogBusReservation.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

class tUnsupportedAnalogBusReservation final : public iAnalogBusReservation {
public:
    static constexpr u32 kNoConflictAnswer = 0xFFFFFFFF;

    u32 isLockNeeded(tStatus2&) noexcept override { return 0; }
    void lock(tStatus2& status) noexcept override { refuse(status); }
    void unlock(tStatus2& status) noexcept override { refuse(status); }
    void reserveLine(u32, tReservationMode, tStatus2& status) noexcept override { refuse(status); }
    void unreserveLine(u32, tStatus2& status) noexcept override { refuse(status); }
    u32 getLineConflict(u32, tReservationMode, tStatus2& status) noexcept override
    {
        refuse(status);
        return kNoConflictAnswer;
    }
    void releaseAllLines(tStatus2& status) noexcept override { refuse(status); }

private:
    static void refuse(tStatus2& status, const char* file = __builtin_FILE(), u32 line = __builtin_LINE()) noexcept
    {
        if (status.isNotFatal()) setError(status, kStatusInvalidArgument, file, line);
    }
};

}  // namespace nQVKOR100
