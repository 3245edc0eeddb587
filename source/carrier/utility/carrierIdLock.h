// The lock around the global carrier counter, open from load to unload.
#pragma once

#include "platform/vek/sync.h"

namespace nQVTESSEL100 {

// Null while the module is not loaded, or when opening the lock failed.
nQVVEK100::iSync* carrierIdLock() noexcept;

// A step of the static-initialiser table: opens the lock, and closes it.
struct tCarrierIdLockStep {
    static void build() noexcept;
    static void destroy() noexcept;
};

}  // namespace nQVTESSEL100
