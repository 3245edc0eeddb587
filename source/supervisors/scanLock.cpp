#include "supervisors/scanLock.h"

namespace nQVKOR100 {
namespace {

nQVVEK100::iSync* gScanLock = nullptr;

}  // namespace

nQVVEK100::iSync* scanLock() noexcept { return gScanLock; }

void tScanLockStep::build() noexcept
{
    nQVTESK100::tStatus2 own;
    gScanLock = nQVVEK100::syncOpen(nQVVEK100::tSyncKind::kTryLock, own);
}

void tScanLockStep::destroy() noexcept
{
    nQVVEK100::syncClose(gScanLock);
    gScanLock = nullptr;
}

}  // namespace nQVKOR100
