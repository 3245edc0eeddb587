// The carrier's relay-count logic: three command bits of base register 0x40 that the cards count
// their relays' operations by, a busy bit to wait on after the third, and the outcome in base
// registers 0x14, 0x40 and 0x44. The counts themselves are slot-RAM words that the devices read
// and write through their buses. One per carrier, which owns the base map; no lock.
#pragma once

#include "carrier/registerMaps/tBaseRegisterMap.h"
#include "lib/registers/tHardwareFieldWait.h"
#include "utility/timebases.h"

namespace nQVTESSEL100 {

class tRelayCountPrimitive : public nQVVEK100::tKernelObject {
public:
    tRelayCountPrimitive() noexcept = default;
    virtual ~tRelayCountPrimitive() = default;
    tRelayCountPrimitive(const tRelayCountPrimitive&) = delete;
    tRelayCountPrimitive& operator=(const tRelayCountPrimitive&) = delete;

    // The timeout of the wait after command 2 is in milliseconds; it polls 32 times within it.
    virtual void initialize(tBaseRegisterMap* base, u32 simulated, u32 timeout, tStatus2& status) noexcept;
    virtual void relayCountCommand0(tStatus2& status) noexcept { pulse(0, status); }
    virtual void relayCountCommand1(tStatus2& status) noexcept { pulse(1, status); }
    // Pulses command 2, then waits until the logic is no longer busy.
    virtual void relayCountCommand2(tStatus2& status) noexcept;
    // A failure that the carrier reports becomes an error naming every failing slot.
    virtual void checkRelayCountResult(tStatus2& status) noexcept;

    // Back to the constructed state, forgetting the map; the carrier's stop deletes the map.
    void reset() noexcept;
    u32 isInitialized() const noexcept { return initialized_; }

private:
    using tTimer = nQVKOR100::tTimeoutTimer<nQVKOR100::tEfficientTimebase>;

    bool ready(tStatus2& status) const noexcept;
    void pulse(u32 bit, tStatus2& status) noexcept;

    tBaseRegisterMap* base_ = nullptr;
    u32 simulated_ = 0;
    u32 initialized_ = 0;
    nQVKOR100::tHardwareFieldWait<tBaseRegisterMap, tTimer> doneWait_;
};

}  // namespace nQVTESSEL100
