// How the path manager claims the analog-bus lines of a route. Devices without an analog bus pass
// tUnsupportedAnalogBusReservation; the cards of a carrier pass the carrier's reservation, which
// shares the lines among linked carriers.
#pragma once

#include "platform/tesk/tStatus2.h"
#include "platform/vek/memory.h"

namespace nQVKOR100 {

// How a hop claims a line.
enum class tReservationMode : u32 {
    kExclusive = 1,  // neither channel of the hop shares the analog bus
    kSharedOneLine = 2,  // a channel shares, and the hop's relays use one line
    kSharedTwoLines = 3,  // a channel shares, and the hop's relays use two lines
};

// The answer of getLineConflict.
enum class tLineConflict : u32 {
    kFree = 0,
    kExclusive = 1,  // reported as -201352
    kMode = 2,  // shared in another mode: -201436
};

class iAnalogBusReservation : public nQVVEK100::tKernelObject {
public:
    iAnalogBusReservation() noexcept = default;
    virtual ~iAnalogBusReservation() = default;

    // Non-zero when lock and unlock must bracket a list of requests.
    virtual u32 isLockNeeded(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void lock(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void unlock(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void reserveLine(u32 line, tReservationMode mode, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void unreserveLine(u32 line, nQVTESK100::tStatus2& status) noexcept = 0;
    // A tLineConflict value; any other value is an error of the reservation.
    virtual u32 getLineConflict(u32 line, tReservationMode mode, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void releaseAllLines(nQVTESK100::tStatus2& status) noexcept = 0;
};

}  // namespace nQVKOR100
