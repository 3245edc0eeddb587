// The global scan lock, open from load to unload: taken without waiting by every scan, on any
// device, whose settings reserve the high-voltage analog bus, so that one such scan runs at a time.
// It is a try-lock that another thread may release.
#pragma once

#include "platform/vek/sync.h"

namespace nQVKOR100 {

// Null while the module is not loaded, or when opening the lock failed.
nQVVEK100::iSync* scanLock() noexcept;

// A step of the static-initialiser table: opens the lock, and closes it.
struct tScanLockStep {
    static void build() noexcept;
    static void destroy() noexcept;
};

}  // namespace nQVKOR100
