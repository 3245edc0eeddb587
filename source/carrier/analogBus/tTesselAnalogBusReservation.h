// The analog-bus reservation of a Tessel device, which its driver holds and binds to the device's
// bus once the bus is open. Every operation goes through the bus to the analog-bus manager and so to
// the pool that the device's carrier shares with the carriers linked to it; the lock is that pool's
// session. The bus is borrowed: the driver unbinds the reservation before it closes the bus.
#pragma once

#include "interfaces/iTesselBus.h"

namespace nQVTESSEL100 {

using nQVTESK100::tStatus2;

class tTesselAnalogBusReservation final : public nQVKOR100::iAnalogBusReservation {
public:
    // A reservation that is bound already: -223100, and the first bus stays.
    void setBus(iTesselBus& bus, tStatus2& status) noexcept;
    void unbind() noexcept { bus_ = nullptr; }

    // Every operation of an unbound reservation: -223156.
    u32 isLockNeeded(tStatus2& status) noexcept override;
    void lock(tStatus2& status) noexcept override;
    void unlock(tStatus2& status) noexcept override;
    // Modes other than 1, 2 and 3 are refused with -223100 before they reach the bus.
    void reserveLine(u32 line, tReservationMode mode, tStatus2& status) noexcept override;
    void unreserveLine(u32 line, tStatus2& status) noexcept override;
    u32 getLineConflict(u32 line, tReservationMode mode, tStatus2& status) noexcept override;
    void releaseAllLines(tStatus2& status) noexcept override;

private:
    iTesselBus* boundBus(tStatus2& status) const noexcept;
    iTesselBus* boundBus(tReservationMode mode, tStatus2& status) const noexcept;

    iTesselBus* bus_ = nullptr;
};

}  // namespace nQVTESSEL100
