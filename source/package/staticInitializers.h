// The runner of the static-initialiser table and the exit list.
//
// The table (staticObjects.cpp) builds the module's static state in a fixed order. Its first entry
// counts a reference on the module and pushes the count-down as the bottom of the exit list; every
// later entry pushes its destroyer with atexit, so the exit list takes everything down in exactly
// the reverse order. The table runs once, when the count is 0; later runs only count a reference.
// The exit list runs when the last reference goes. No lock is needed: the platform calls load,
// module main and unload one at a time.
#pragma once

#include "platform/qvTypes.h"

#include <span>

namespace nQVKOR100 {

using tExitFunction = void (*)() noexcept;
using tStaticInitializer = void (*)() noexcept;

// Pushes a function onto the exit list: 0, or 1 when no node could be allocated.
i32 atexit(tExitFunction function) noexcept;

void pkgRunStaticInitializers() noexcept;
void pkgRunExitList() noexcept;

// The module's references: 1 after load, 2 while the module main has started it.
u32 staticReferenceCount() noexcept;

// An initialiser whose destroyer could not be pushed undoes its own work at once and reports here;
// the table stops, and the load fails, so that nothing is left behind at unload.
void initializerLostItsDestroyer() noexcept;
bool staticInitializationFailed() noexcept;

// The table, first entry first; null entries are skipped.
std::span<const tStaticInitializer> staticInitializerTable() noexcept;
// Adds the module's reference and pushes its count-down: the table's first entry.
void countModuleReference() noexcept;

}  // namespace nQVKOR100
