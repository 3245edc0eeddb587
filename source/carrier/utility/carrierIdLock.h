// The global carrier counter and the lock around it, open from load to unload.
#pragma once

#include "platform/vek/sync.h"

namespace nQVTESSEL100 {

// Null while the module is not loaded, or when opening the lock failed.
nQVVEK100::iSync* carrierIdLock() noexcept;
// The next carrier id to give; 0 at every load.
u16& nextCarrierId() noexcept;

// A step of the static-initialiser table: opens the lock and sets the counter to 0, and closes the lock.
struct tCarrierIdLockStep {
    static void build() noexcept;
    static void destroy() noexcept;
};

}  // namespace nQVTESSEL100
