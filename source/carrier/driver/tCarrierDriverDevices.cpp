// The Tessel devices on the carrier: their records, their device-tree nodes and, on a simulated
// carrier, their simulated cards with the carrier's power budget.
#include "carrier/analogBus/tAnalogBussesManager.h"
#include "carrier/driver/tCarrierDriver.h"

#include <algorithm>
#include <optional>

namespace nQVTESSEL100 {

using namespace nQVKOR100;

void tCarrierDriver::addDevice(iControlParameterBlock* input, tStatus2& status) noexcept
{
    if (!requireStream(input, status)) return;
    tDeviceInfo device;
    withBrokerCode(status, [&](i32& code) { device.readExternal(input->getReader(), code); });
    checkNewDevice(device, status);
    if (status.isFatal()) return;

    const tCardInfoMap& cards = device.getCards(status);
    u64 setUp = 0;
    if (info_.simulated != 0) {
        // A card that fails part-way may be active already: it is taken down with the others.
        for (const auto& entry : cards.map()) {
            ++setUp;
            setUpSimulatedCard(entry.value, status);
            if (status.isFatal()) break;
        }
    }
    {
        tLocked locked(*this);
        devices_.add(device, status);
    }
    bool recorded = status.isNotFatal();
    deviceNodes_.createDevice(device, status);
    if (status.isNotFatal()) return;

    // A refused device leaves the carrier as it was.
    if (recorded)
        runAlways(status, [&](tStatus2& own) {
            tLocked locked(*this);
            devices_.remove(device.getDeviceId(own), own);
        });
    for (u64 i = 0; i < setUp; ++i)
        runAlways(status, [&](tStatus2& own) { undoSimulatedCard(cards.map().begin()[i].key, own); });
}

// Every card present and under its own slot, and no slot used by another device, before anything
// changes: a simulated card set up on a used slot would replace the live card's record.
void tCarrierDriver::checkNewDevice(const tDeviceInfo& device, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (device.allCardsPresent(status) == 0) {
        if (status.isNotFatal()) setError(status, kStatusCarrierRefused);
        return;
    }
    for (const auto& entry : device.getCards(status).map()) {
        if (entry.value.slot != entry.key) return setError(status, kStatusCarrierRefused);
        if (devices_.isSlotInUse(entry.key, status)) return setError(status, kStatusSlotInUse);
    }
}

void tCarrierDriver::removeDevice(u32 deviceId, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // Only a device that the carrier holds has buses and claims to give back; an unknown id, the
    // one that means every device among them, closes nothing.
    tStatus2 lookup;
    if (const tDeviceInfo* device = devices_.get(deviceId, lookup)) {
        runAlways(status, [&](tStatus2& own) { closeBorrowers(deviceId, own); });
        runAlways(status, [&](tStatus2& own) { giveBackLines(device->guid.get(), own); });
    }
    tCardInfoMap cards;
    runAlways(status, [&](tStatus2& own) {
        tLocked locked(*this);
        cards = devices_.remove(deviceId, own);
    });
    runAlways(status, [&](tStatus2& own) { deviceNodes_.removeDevice(deviceId, own); });
    if (info_.simulated == 0) return;
    for (const auto& entry : cards.map()) runAlways(status, [&](tStatus2& own) { clearSimulatedCard(entry.key, own); });
}

// A device's analog-bus claims go with it, also those that line requests made without a bus. A
// device that holds its pool's session already gives its lines back inside it and keeps it.
void tCarrierDriver::giveBackLines(const nQVULM100::tGUID& owner, tStatus2& status) noexcept
{
    tAnalogBussesManager* manager = analogBussesManager();
    tStatus2 registered;
    if (manager == nullptr || manager->getCarrier(info_.carrierID, registered) != this) return;
    u16 carrier = info_.carrierID;
    tStatus2 session;
    manager->acquirePoolSession(carrier, owner, session);
    bool held = session.getCode() == kStatusSessionHeldAlready;
    if (session.isFatal() && !held) return status.merge(session);
    manager->releaseOwner(carrier, owner, status);
    if (!held) runAlways(status, [&](tStatus2& own) { manager->releasePoolSession(carrier, owner, own); });
}

void tCarrierDriver::removeAllDevices(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // The ids are found one at a time, in ascending order, rather than listed first: a stop that
    // cannot allocate still tries every device and takes its node away (a record whose cards cannot
    // be copied stays), and a removal that fails is not tried again.
    const auto& devices = devices_.getDevices().map();
    std::optional<u32> last;
    for (;;) {
        const auto* next =
            std::find_if(devices.begin(), devices.end(), [&](const auto& entry) { return !last || entry.key > *last; });
        if (next == devices.end()) return;
        last = next->key;
        runAlways(status, [&](tStatus2& own) { removeDevice(*last, own); });
    }
}

void tCarrierDriver::setUpSimulatedCard(const tCardInfo& card, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tLocked locked(*this);
    if (card.simulated != 1) return setError(status, kStatusCardNotSimulated);
    if (info_.simulated == 0) return setError(status, kStatusCarrierNotSimulated);
    if (!slotExists(card.slot, status)) return;
    tSlotPrimitive& slot = *slots_[card.slot - 1];
    slot.setSimulatedCard(card, status);
    slot.activate(status);
    updatePowerBudget(status);
}

void tCarrierDriver::clearSimulatedCard(u32 slotNumber, tStatus2& status) noexcept
{
    tLocked locked(*this);
    if (!slotExists(slotNumber, status)) return;
    if (info_.simulated == 0) return setError(status, kStatusCarrierNotSimulated);
    tSlotPrimitive& slot = *slots_[slotNumber - 1];
    slot.deactivate(status);
    slot.clearSimulatedCard(status);
    updatePowerBudget(status);
}

// Takes back a set-up that may have stopped before the card was active: the slot keeps no record
// of a card that it refused.
void tCarrierDriver::undoSimulatedCard(u32 slotNumber, tStatus2& status) noexcept
{
    tLocked locked(*this);
    if (!slotExists(slotNumber, status)) return;
    tSlotPrimitive& slot = *slots_[slotNumber - 1];
    if (slot.isActive(status) != 0) slot.deactivate(status);
    slot.clearSimulatedCard(status);
    updatePowerBudget(status);
}

void tCarrierDriver::updatePowerBudget(tStatus2& status) noexcept
{
    u32 limit = computePowerLimit(status);
    power_.setLimit(limit, status);
    u32 base = computeBasePower(status);
    power_.setBase(base, status);
}

}  // namespace nQVTESSEL100
