#include "carrier/utility/tDeviceInfoManager.h"

#include "status/tStatus.h"

namespace nQVTESSEL100 {

using nQVKOR100::failedToGrow;
using nQVKOR100::setError;
using nQVKOR100::setOutOfMemory;

void tDeviceInfoManager::add(const tDeviceInfo& device, tStatus2& status) noexcept
{
    const tCardInfoMap& cards = device.getCards(status);
    if (status.isFatal()) return;
    for (const auto& card : cards.map())
        if (isSlotInUse(card.key, status)) return setError(status, nQVKOR100::kStatusSlotInUse);
    u32 deviceId = device.getDeviceId(status);
    // A record that could not be copied whole is not kept: the registry would hold a device that
    // lacks cards, and every later add would find the map's flag still set.
    auto& map = devices_.map();
    if (map.insert(deviceId, device) == nullptr || map.failed()) {
        map.erase(deviceId);
        map.clearFailed();
        setOutOfMemory(status);
    }
}

tCardInfoMap tDeviceInfoManager::remove(u32 deviceId, tStatus2& status) noexcept
{
    tCardInfoMap removed;
    tDeviceInfo* device = get(deviceId, status);
    if (device == nullptr) return removed;
    removed = device->getCards(status);
    // Without a whole copy the caller could not take every card down, so the device stays.
    if (failedToGrow(removed, status)) removed.map().clear();
    if (status.isNotFatal()) devices_.map().erase(deviceId);
    return removed;
}

tDeviceInfo* tDeviceInfoManager::get(u32 deviceId, tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    tDeviceInfo* device = devices_.map().find(deviceId);
    if (device == nullptr) setError(status, nQVKOR100::kStatusNoSuchDevice);
    return device;
}

void tDeviceInfoManager::collectCards(tCardInfoMap& cards, tStatus2& status) const noexcept
{
    if (status.isFatal()) return;
    cards.map().clear();
    if (failedToGrow(cards, status)) return;
    for (const auto& device : devices_.map()) {
        const tCardInfoMap& own = device.value.getCards(status);
        if (status.isFatal()) return;
        for (const auto& card : own.map()) {
            cards.map().insert(card.key, card.value);
            if (failedToGrow(cards, status)) return;
        }
    }
}

bool tDeviceInfoManager::isSlotInUse(u32 slot, tStatus2& status) const noexcept
{
    if (status.isFatal()) return false;
    for (const auto& device : devices_.map())
        if (device.value.cards.map().find(slot) != nullptr) return true;
    return false;
}

}  // namespace nQVTESSEL100
