// The relay counters of a Tessel device: each card counts the operations of its relays in its
// slot's RAM, one word per relay at the relay's position on the card (bank * 4 + index). The three
// counter commands are the carrier's relay-count commands 0, 1 and 2. A relay number beyond the
// card's fields names no counter and is refused (-223100). The bus is borrowed.
#pragma once

#include "interfaces/iRelayCount.h"
#include "interfaces/iTesselBus.h"

namespace nQVKOR100 {

using nQVTESK100::tStatus2;

class tTesselDeviceRelayCount final : public iRelayCount {
public:
    tTesselDeviceRelayCount(nQVTESSEL100::iTesselBus* bus, tStatus2& status) noexcept
    {
        if (status.isNotFatal()) bus_ = bus;
    }

    // 0 on a simulated device; 0xFFFFFFFF on an error.
    u32 getRelayCount(tNameView relay, const tRelayNamesAndID& relays, tStatus2& status) noexcept override;
    void setRelayCount(tNameView relay, const tRelayNamesAndID& relays, u32 count, tStatus2& status) noexcept override;
    void endAccess(tStatus2& status) noexcept override { command(0, status); }
    void beginAccess(tStatus2& status) noexcept override { command(1, status); }
    void storeCounters(tStatus2& status) noexcept override { command(2, status); }

private:
    void command(u32 number, tStatus2& status) noexcept;

    nQVTESSEL100::iTesselBus* bus_ = nullptr;
};

}  // namespace nQVKOR100
