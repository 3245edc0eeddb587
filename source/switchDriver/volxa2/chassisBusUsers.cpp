/*
 * Keeps the one count in static storage; the step builds and destroys it, and chassisBusUsers()
 * gives null while it is not built.
 */
#include "switchDriver/volxa2/chassisBusUsers.h"

#include "lib/utils/tStaticObject.h"

namespace nQVKOR100 {
namespace {

tStaticObject<tChassisBusUsers> gChassisBusUsers;

}  // namespace

tChassisBusUsers* chassisBusUsers() noexcept { return gChassisBusUsers.isBuilt() ? &gChassisBusUsers.get() : nullptr; }

void tChassisBusUsersStep::build() noexcept { gChassisBusUsers.construct(); }

void tChassisBusUsersStep::destroy() noexcept { gChassisBusUsers.destroy(); }

}  // namespace nQVKOR100
