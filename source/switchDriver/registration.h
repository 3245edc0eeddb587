// Handing a device's objects to the seven registries, and taking them back when a load or a
// re-creation fails part of the way.
#pragma once

#include "status/raisers.h"
#include "switchDriver/tPrimitiveSet.h"

namespace nQVKOR100 {

// The kinds of a set that were registered, as bits.
enum tRegisteredKind : u32 {
    kRegisteredFIFO = 1,
    kRegisteredTiming = 2,
    kRegisteredModuleStatus = 4,
    kRegisteredSwitchState = 8,
    kRegisteredImmediateMode = 16,
    kRegisteredReadBack = 32,
    kRegisteredRelayCount = 64,
};

enum class tWithSwitchState : u32 { kNo, kYes };

// Registers the objects of the set in this order: FIFO, timing, module status, switch state (when
// asked), immediate mode, read-back, relay count. A null pointer is registered like any other. Once
// the status holds an error nothing more is registered; an object whose entry was made but could
// not be stored is deleted with its entry, and its pointer becomes null. Answers the kinds stored.
u32 registerSet(const tGUID& owner, tPrimitiveSet& set, tWithSwitchState withSwitchState, tStatus2& status) noexcept;

// Removes the owner's entries of the kinds given, which deletes their objects, and sets those
// pointers of the set to null. Order: FIFO, timing, module status, switch state, immediate mode,
// relay count, read-back.
void removeRegistered(const tGUID& owner, u32 kinds, tPrimitiveSet& set) noexcept;

// Deletes every object the set still points to, and empties it.
void deleteUnregistered(tPrimitiveSet& set) noexcept;

}  // namespace nQVKOR100
