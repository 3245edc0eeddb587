// The analog-bus manager's table: each started carrier by id, with its services and the pool it
// belongs to. A pool is named by every entry of its carriers, and deleted when its last carrier
// goes. The table's order (tCarrierIdMap) is the order in which a pool's carriers are listed.
#pragma once

#include "carrier/analogBus/tAnalogBusPool.h"
#include "interfaces/iTesselCarrierServices.h"

namespace nQVTESSEL100 {

class tCarrierToAnalogBusPoolMap : public nQVVEK100::tKernelObject {
public:
    tCarrierToAnalogBusPoolMap() noexcept = default;
    virtual ~tCarrierToAnalogBusPoolMap() = default;
    tCarrierToAnalogBusPoolMap(const tCarrierToAnalogBusPoolMap&) = delete;
    tCarrierToAnalogBusPoolMap& operator=(const tCarrierToAnalogBusPoolMap&) = delete;

    bool contains(u16 carrierId) noexcept { return entries_.find(carrierId) != nullptr; }
    // Under the id of the carrier's record: an id present already is -225400.
    void insert(iTesselCarrierServices& carrier, tAnalogBusPool& pool, tStatus2& status) noexcept;
    // Takes the carrier out of its pool, deletes the pool when that leaves it empty, and erases the
    // entry. An id without entry: nothing happens.
    void remove(const tCarrierInfo& carrier, tStatus2& status) noexcept;
    // Erases an entry and nothing else: the undoing of an insert.
    void erase(u16 carrierId) noexcept { entries_.erase(carrierId); }
    // A missing id: -225400 and null.
    iTesselCarrierServices* findCarrier(u16 carrierId, tStatus2& status) noexcept;
    tAnalogBusPool* findPool(u16 carrierId, tStatus2& status) noexcept;
    void setPool(u16 carrierId, tAnalogBusPool& pool, tStatus2& status) noexcept;
    // The ids of the pool's carriers, in the table's order.
    void listCarriers(const tAnalogBusPool& pool, nQVVEK100::tVector<u16>& ids, tStatus2& status) noexcept;

private:
    struct tEntry {
        iTesselCarrierServices* carrier;
        tAnalogBusPool* pool;
    };
    tEntry* find(u16 carrierId, tStatus2& status) noexcept;

    tCarrierIdMap<tEntry> entries_;
};

}  // namespace nQVTESSEL100
