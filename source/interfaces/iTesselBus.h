// The device bus of a Tessel device: everything its driver, command, primitives and analog-bus
// reservation do with the carrier goes through it. The bus adds the device's carrier id and GUID to
// each call, so the owner of every analog-bus claim is the device. Only the analog-bus operations
// are declared so far.
#pragma once

#include "interfaces/iAnalogBusReservation.h"

namespace nQVTESSEL100 {

using nQVKOR100::tReservationMode;

class iTesselBus : public nQVVEK100::tKernelObject {
public:
    virtual ~iTesselBus() = default;

    // Waits until the device holds the session of its carrier's analog-bus pool, and gives it back.
    virtual void acquireAnalogBus(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void releaseAnalogBus(nQVTESK100::tStatus2& status) noexcept = 0;
    // A tLineConflict value; 0xFFFFFFFF on an error.
    virtual u32 queryAnalogBusLine(u32 line, tReservationMode mode, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void reserveAnalogBusLine(u32 line, tReservationMode mode, nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void unreserveAnalogBusLine(u32 line, nQVTESK100::tStatus2& status) noexcept = 0;
    // Drops every claim of the device on every line of the pool.
    virtual void releaseAllAnalogBusLines(nQVTESK100::tStatus2& status) noexcept = 0;
};

}  // namespace nQVTESSEL100
