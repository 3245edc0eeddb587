// The registries keep the tables that their first entries make them grow, for the life of the
// module. A fixture whose leak check must not count those tables declares this before the check.
// It grows them on every use: a test that unloads and loads the module again leaves new, empty
// registries behind, and an entry added to a grown table takes nothing that stays.
#pragma once

#include "connectionState/tSwitchState.h"
#include "hwPrimitives/moduleStatus/tModuleStatus.h"
#include "interfaces/iFIFOPrimitive.h"
#include "interfaces/iImmediateModePrimitive.h"
#include "interfaces/iReadHWRelayState.h"
#include "interfaces/iRelayCount.h"
#include "interfaces/iTimingPrimitive.h"
#include "registry/registries.h"

namespace nQVTest {

struct tRegistriesReady {
    tRegistriesReady()
    {
        grow(nQVKOR100::moduleStatusRegistry());
        grow(nQVKOR100::immediateModePrimitiveRegistry());
        grow(nQVKOR100::fifoPrimitiveRegistry());
        grow(nQVKOR100::timingPrimitiveRegistry());
        grow(nQVKOR100::switchStateRegistry());
        grow(nQVKOR100::relayCountRegistry());
        grow(nQVKOR100::readHWRelayStateRegistry());
    }

private:
    // Only a pool without a table yet: one built by a load of the module since the last growth.
    template <class T> static void grow(nQVKOR100::tPrimitivePool<T>& pool)
    {
        if (pool.capacity() != 0) return;
        const nQVULM100::tGUID scratch(std::array<u8, 16>{0xEE, 0xEE});
        nQVKOR100::tStatus2 status;
        pool.add(new nQVKOR100::tPrimitivePoolEntry<T>(scratch, nullptr, status), status);
        pool.remove(scratch);
    }
};

// Whether anyone holds the entry of the GUID in the pool.
template <class T> bool isTaken(nQVKOR100::tPrimitivePool<T>& pool, const nQVULM100::tGUID& guid)
{
    for (u32 slot = 0; slot < pool.capacity(); ++slot)
        if (const auto* entry = pool.entryAt(slot); entry != nullptr && entry->owner() == guid) return entry->isTaken();
    return false;
}

// Whether anyone holds an entry of the GUID in any of the seven registries.
inline bool anyEntryTaken(const nQVULM100::tGUID& guid)
{
    using namespace nQVKOR100;
    return isTaken(switchStateRegistry(), guid) || isTaken(fifoPrimitiveRegistry(), guid) ||
        isTaken(timingPrimitiveRegistry(), guid) || isTaken(moduleStatusRegistry(), guid) ||
        isTaken(immediateModePrimitiveRegistry(), guid) || isTaken(relayCountRegistry(), guid) ||
        isTaken(readHWRelayStateRegistry(), guid);
}

}  // namespace nQVTest
