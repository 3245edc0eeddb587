#include "carrier/analogBus/tCarrierToAnalogBusPoolMap.h"

namespace nQVTESSEL100 {

using namespace nQVKOR100;

void tCarrierToAnalogBusPoolMap::insert(
    iTesselCarrierServices& carrier, tAnalogBusPool& pool, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    u16 id = carrierIdOf(*carrier.getCarrierInfo());
    if (contains(id)) return setError(status, kStatusCarrierRefused);
    if (entries_.insert(id, tEntry{&carrier, &pool}) == nullptr) setOutOfMemory(status);
}

void tCarrierToAnalogBusPoolMap::remove(const tCarrierInfo& carrier, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    u16 id = carrierIdOf(carrier);
    tEntry* entry = entries_.find(id);
    if (entry == nullptr) return;
    tAnalogBusPool* pool = entry->pool;
    if (pool == nullptr) return setError(status, kStatusCarrierRefused);
    pool->removeCarrier(carrier, status);
    if (pool->isEmpty(status) != 0) delete pool;
    entries_.erase(id);
}

tCarrierToAnalogBusPoolMap::tEntry* tCarrierToAnalogBusPoolMap::find(u16 carrierId, tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    tEntry* entry = entries_.find(carrierId);
    if (entry == nullptr) setError(status, kStatusCarrierRefused);
    return entry;
}

iTesselCarrierServices* tCarrierToAnalogBusPoolMap::findCarrier(u16 carrierId, tStatus2& status) noexcept
{
    tEntry* entry = find(carrierId, status);
    return entry == nullptr ? nullptr : entry->carrier;
}

tAnalogBusPool* tCarrierToAnalogBusPoolMap::findPool(u16 carrierId, tStatus2& status) noexcept
{
    tEntry* entry = find(carrierId, status);
    if (entry == nullptr) return nullptr;
    if (entry->pool == nullptr) setError(status, kStatusCarrierRefused);
    return entry->pool;
}

void tCarrierToAnalogBusPoolMap::setPool(u16 carrierId, tAnalogBusPool& pool, tStatus2& status) noexcept
{
    if (tEntry* entry = find(carrierId, status)) entry->pool = &pool;
}

void tCarrierToAnalogBusPoolMap::listCarriers(
    const tAnalogBusPool& pool, nQVVEK100::tVector<u16>& ids, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    entries_.forEach([&](u16 id, const tEntry& entry) { return entry.pool != &pool || ids.pushBack(id); });
    failedToGrow(ids, status);
}

}  // namespace nQVTESSEL100
