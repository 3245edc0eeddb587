/*
 * Moves a device's objects between a primitive set and the registries by one pattern per kind:
 * store an entry, remove an entry, or delete a bare object. The status links the steps of
 * registerSet, so the first error turns the remaining calls into no-ops. The returned bits and the
 * pointers still in the set together tell who owns what. To unwind, removeRegistered must run with
 * those bits before deleteUnregistered, because the latter deletes whatever the set still points
 * to, registered or not.
 */
#include "switchDriver/registration.h"

#include "connectionState/tSwitchState.h"
#include "hwPrimitives/moduleStatus/tModuleStatus.h"
#include "interfaces/iFIFOPrimitive.h"
#include "interfaces/iImmediateModePrimitive.h"
#include "interfaces/iReadHWRelayState.h"
#include "interfaces/iRelayCount.h"
#include "interfaces/iTimingPrimitive.h"
#include "registry/registries.h"

namespace nQVKOR100 {
namespace {

template <class T>
u32 registerOne(tPrimitivePool<T>& registry, const tGUID& owner, T*& object, u32 kind, tStatus2& status) noexcept
{
    // Leaves the object pointer alone, so an object that was never offered to its registry is
    // still in the set for deleteUnregistered.
    if (status.isFatal()) return 0;
    auto* entry = new tPrimitivePoolEntry<T>(owner, object, status);
    if (entry == nullptr) {
        setOutOfMemory(status);
        return 0;
    }
    registry.add(entry, status);
    if (status.isNotFatal()) return kind;
    // Not stored: the entry is still ours, and it owns the object.
    delete entry;
    object = nullptr;
    return 0;
}

template <class T>
void removeOne(tPrimitivePool<T>& registry, const tGUID& owner, u32 kinds, u32 kind, T*& object) noexcept
{
    if ((kinds & kind) == 0) return;
    // The entry owns the object, so the pointer is dead after this call and is cleared to prevent
    // a second delete.
    registry.remove(owner);
    object = nullptr;
}

template <class T> void deleteOne(T*& object) noexcept
{
    delete object;
    object = nullptr;
}

}  // namespace

u32 registerSet(const tGUID& owner, tPrimitiveSet& set, tWithSwitchState withSwitchState, tStatus2& status) noexcept
{
    // If storing the module status fails, for example, kinds ends as 1 | 2 = 3 and the later calls
    // each add 0.
    u32 kinds = registerOne(fifoPrimitiveRegistry(), owner, set.fifo, kRegisteredFIFO, status);
    kinds |= registerOne(timingPrimitiveRegistry(), owner, set.timing, kRegisteredTiming, status);
    kinds |= registerOne(moduleStatusRegistry(), owner, set.moduleStatus, kRegisteredModuleStatus, status);
    if (withSwitchState == tWithSwitchState::kYes)
        kinds |= registerOne(switchStateRegistry(), owner, set.switchState, kRegisteredSwitchState, status);
    kinds |= registerOne(immediateModePrimitiveRegistry(), owner, set.immediateMode, kRegisteredImmediateMode, status);
    kinds |= registerOne(readHWRelayStateRegistry(), owner, set.readHWRelayState, kRegisteredReadBack, status);
    kinds |= registerOne(relayCountRegistry(), owner, set.relayCount, kRegisteredRelayCount, status);
    return kinds;
}

void removeRegistered(const tGUID& owner, u32 kinds, tPrimitiveSet& set) noexcept
{
    removeOne(fifoPrimitiveRegistry(), owner, kinds, kRegisteredFIFO, set.fifo);
    removeOne(timingPrimitiveRegistry(), owner, kinds, kRegisteredTiming, set.timing);
    removeOne(moduleStatusRegistry(), owner, kinds, kRegisteredModuleStatus, set.moduleStatus);
    removeOne(switchStateRegistry(), owner, kinds, kRegisteredSwitchState, set.switchState);
    removeOne(immediateModePrimitiveRegistry(), owner, kinds, kRegisteredImmediateMode, set.immediateMode);
    removeOne(relayCountRegistry(), owner, kinds, kRegisteredRelayCount, set.relayCount);
    removeOne(readHWRelayStateRegistry(), owner, kinds, kRegisteredReadBack, set.readHWRelayState);
}

void deleteUnregistered(tPrimitiveSet& set) noexcept
{
    deleteOne(set.fifo);
    deleteOne(set.timing);
    deleteOne(set.moduleStatus);
    deleteOne(set.switchState);
    deleteOne(set.immediateMode);
    deleteOne(set.relayCount);
    deleteOne(set.readHWRelayState);
}

}  // namespace nQVKOR100
