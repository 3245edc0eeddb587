#include "switchDriver/volxa2/chassisBusUsers.h"

#include "lib/utils/tStaticObject.h"

namespace nQVKOR100 {
namespace {

tStaticObject<tChassisBusUsers> gChassisBusUsers;

}  // namespace

tChassisBusUsers* chassisBusUsers() noexcept
{
    if (!gChassisBusUsers.isBuilt() || gChassisBusUsers.get().lock == nullptr) return nullptr;
    return &gChassisBusUsers.get();
}

void tChassisBusUsersStep::build() noexcept
{
    tChassisBusUsers& users = gChassisBusUsers.construct();
    nQVTESK100::tStatus2 own;
    users.lock = nQVVEK100::syncOpen(nQVVEK100::tSyncKind::kMutex, own);
}

void tChassisBusUsersStep::destroy() noexcept
{
    if (!gChassisBusUsers.isBuilt()) return;
    nQVVEK100::syncClose(gChassisBusUsers.get().lock);
    gChassisBusUsers.destroy();
}

}  // namespace nQVKOR100
