/*
 * Looks up a relay's number by name, splits it into card and place, and reads or writes the slot
 * RAM word there through the bus. Reader and writer share the lookup, and each entry point first
 * returns on a fatal status, then refuses a missing bus.
 */
#include "switchDriver/tessel/tTesselDeviceRelayCount.h"

#include "connectionState/tRelayNamesAndID.h"
#include "status/tStatus.h"

namespace nQVKOR100 {
namespace {

using namespace nQVTESSEL100::nTesselRelay;

// A relay's counter is the slot-memory word at the relay's place on its card.
u32 relayNumber(tNameView relay, const tRelayNamesAndID& relays, tStatus2& status) noexcept
{
    u32 number = relays.getRelayNumber(relay, status);
    // Checked before cardOf and placeOnCardOf split the number, because they are used on it
    // without another test.
    if (status.isNotFatal() && !fits(number)) setError(status, kStatusInvalidArgument);
    return number;
}

}  // namespace

u32 tTesselDeviceRelayCount::getRelayCount(tNameView relay, const tRelayNamesAndID& relays, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0xFFFFFFFF;
    if (bus_ == nullptr) {
        setError(status, kStatusNoDeviceBus);
        return 0xFFFFFFFF;
    }
    u32 number = relayNumber(relay, relays, status);
    if (status.isFatal()) return 0xFFFFFFFF;
    return bus_->readSlotRam(cardOf(number), placeOnCardOf(number), status);
}

void tTesselDeviceRelayCount::setRelayCount(
    tNameView relay, const tRelayNamesAndID& relays, u32 count, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (bus_ == nullptr) return setError(status, kStatusNoDeviceBus);
    u32 number = relayNumber(relay, relays, status);
    // A failed lookup writes nothing, so no other relay's counter is changed.
    if (status.isNotFatal()) bus_->writeSlotRam(cardOf(number), placeOnCardOf(number), count, status);
}

void tTesselDeviceRelayCount::command(u32 number, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (bus_ == nullptr) return setError(status, kStatusNoDeviceBus);
    bus_->relayCountCommand(number, status);
}

}  // namespace nQVKOR100
