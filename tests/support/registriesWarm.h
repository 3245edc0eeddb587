// The registries keep the tables that their first entries make them grow, until the module is
// unloaded. A test that counts kernel blocks declares this before its leak check, so that the tables
// are there before it starts counting; it warms them on every construction, since a reloaded module
// starts with none.
#pragma once

#include "connectionState/tSwitchState.h"
#include "hwPrimitives/moduleStatus/tModuleStatus.h"
#include "interfaces/iFIFOPrimitive.h"
#include "interfaces/iImmediateModePrimitive.h"
#include "interfaces/iReadHWRelayState.h"
#include "interfaces/iRelayCount.h"
#include "interfaces/iTimingPrimitive.h"
#include "registry/registries.h"

#include <array>

namespace nQVTest {

struct tRegistriesWarm {
    tRegistriesWarm()
    {
        warm(nQVKOR100::fifoPrimitiveRegistry());
        warm(nQVKOR100::timingPrimitiveRegistry());
        warm(nQVKOR100::moduleStatusRegistry());
        warm(nQVKOR100::switchStateRegistry());
        warm(nQVKOR100::immediateModePrimitiveRegistry());
        warm(nQVKOR100::relayCountRegistry());
        warm(nQVKOR100::readHWRelayStateRegistry());
    }

private:
    template <class T> static void warm(nQVKOR100::tPrimitivePool<T>& registry)
    {
        const nQVULM100::tGUID nobody(std::array<u8, 16>{0xEE});
        nQVKOR100::tStatus2 status;
        registry.add(new nQVKOR100::tPrimitivePoolEntry<T>(nobody, nullptr, status), status);
        registry.remove(nobody);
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
