/*
 * Keeps one mutex for the whole module, opened by build and closed by destroy.
 */
#include "switchDriver/chassisBusLock.h"

namespace nQVKOR100 {
namespace {

nQVVEK100::iSync* gChassisBusLock = nullptr;

}  // namespace

nQVVEK100::iSync* chassisBusLock() noexcept { return gChassisBusLock; }

void tChassisBusLockStep::build() noexcept
{
    nQVTESK100::tStatus2 own;
    gChassisBusLock = nQVVEK100::syncOpen(nQVVEK100::tSyncKind::kMutex, own);
}

void tChassisBusLockStep::destroy() noexcept
{
    nQVVEK100::syncClose(gChassisBusLock);
    // Cleared so that later callers get null instead of a closed lock.
    gChassisBusLock = nullptr;
}

}  // namespace nQVKOR100
