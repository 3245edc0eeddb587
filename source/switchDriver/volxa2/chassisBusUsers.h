// The VOLXA2 drivers that use each chassis's interconnect bus, counted by chassis address. Modules
// with module id 5 need the bus in a state of its own while they are configured, and the modules of
// one chassis share that state: the bus leaves it when the last of them gives its use back. The
// count is shared by every VOLXA2 driver of the system; each acquisition and release holds the
// chassis-bus lock (chassisBusLock.h) from its lookup to its last change, so that two drivers never
// act on one count at once.
#pragma once

#include "platform/vek/tMap.h"

namespace nQVKOR100 {

struct tChassisBusUsers {
    nQVVEK100::tMap<u32, u32> counts;  // chassis address to the number of users
};

// Null while the module is not loaded.
tChassisBusUsers* chassisBusUsers() noexcept;

// A step of the static-initialiser table: builds the count, and takes it down.
struct tChassisBusUsersStep {
    static void build() noexcept;
    static void destroy() noexcept;
};

}  // namespace nQVKOR100
