#include "carrier/utility/carrierIdLock.h"

namespace nQVTESSEL100 {
namespace {

nQVVEK100::iSync* gCarrierIdLock = nullptr;
u16 gNextCarrierId = 0;

}  // namespace

nQVVEK100::iSync* carrierIdLock() noexcept { return gCarrierIdLock; }

u16& nextCarrierId() noexcept { return gNextCarrierId; }

void tCarrierIdLockStep::build() noexcept
{
    nQVTESK100::tStatus2 own;
    gCarrierIdLock = nQVVEK100::syncOpen(nQVVEK100::tSyncKind::kMutex, own);
    gNextCarrierId = 0;
}

void tCarrierIdLockStep::destroy() noexcept
{
    nQVVEK100::syncClose(gCarrierIdLock);
    gCarrierIdLock = nullptr;
}

}  // namespace nQVTESSEL100
