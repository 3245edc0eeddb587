// The lock of the chassis interconnect buses that drivers share: each acquisition and each release
// of a chassis's bus, from the lookup of the chassis's users to their last change, holds it, so
// that two drivers of one chassis never interleave. Open from load to unload.
#pragma once

#include "platform/vek/sync.h"

namespace nQVKOR100 {

// Null while the module is not loaded, or when opening the lock failed.
nQVVEK100::iSync* chassisBusLock() noexcept;

// A step of the static-initialiser table: opens the lock, and closes it.
struct tChassisBusLockStep {
    static void build() noexcept;
    static void destroy() noexcept;
};

}  // namespace nQVKOR100
