#include "switchDriver/tessel/tTesselDeviceRelayCount.h"

#include "connectionState/tRelayNamesAndID.h"
#include "status/tStatus.h"

namespace nQVKOR100 {
namespace {

// A relay number holds the card minus 1 in bits 10 to 14 and the relay's position on the card in
// bits 0 to 9, which is also the word of its counter.
constexpr u32 cardOf(u32 relay) noexcept { return (relay >> 10 & 0x1F) + 1; }
constexpr u32 wordOf(u32 relay) noexcept { return relay & 0x3FF; }

}  // namespace

u32 tTesselDeviceRelayCount::getRelayCount(tNameView relay, const tRelayNamesAndID& relays, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0xFFFFFFFF;
    if (bus_ == nullptr) {
        setError(status, kStatusNoDeviceBus);
        return 0xFFFFFFFF;
    }
    u32 number = relays.getRelayNumber(relay, status);
    if (status.isFatal()) return 0xFFFFFFFF;
    return bus_->readSlotRam(cardOf(number), wordOf(number), status);
}

void tTesselDeviceRelayCount::setRelayCount(
    tNameView relay, const tRelayNamesAndID& relays, u32 count, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (bus_ == nullptr) return setError(status, kStatusNoDeviceBus);
    u32 number = relays.getRelayNumber(relay, status);
    if (status.isNotFatal()) bus_->writeSlotRam(cardOf(number), wordOf(number), count, status);
}

void tTesselDeviceRelayCount::command(u32 number, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (bus_ == nullptr) return setError(status, kStatusNoDeviceBus);
    bus_->relayCountCommand(number, status);
}

}  // namespace nQVKOR100
