// The package wrapper: the platform layer's hooks for the module main and for every IRP of the
// module's devices. IRPs of the platform's own devices get some bookkeeping and go on to the
// platform's dispatch routines; the wrapper's child devices are answered here.
#include "package/exports.h"
#include "package/module.h"
#include "package/tPkgChildList.h"
#include "status/codes.h"

namespace nQVKOR100 {

using namespace nKernel;

namespace {

constexpr i32 kReasonCreate = 2;
constexpr i32 kReasonCleanup = 3;

constexpr u32 kLogLevel = 10;

tNtStatus complete(tIrp* irp, tNtStatus status) noexcept
{
    irp->ioStatus.status = status;
    completeRequest(irp);
    return status;
}

i32 callModuleMain(i32 reason) noexcept
{
    nQVVEK100::pkgModulePackageEventLog(reason, kModuleFileName, kBuildText, kModuleMainName, ssMain);
    nQVVEK100::tLibModuleInfo& info = moduleInfo();
    i32 result = info.moduleMain(reason);
    if (result < 0)
        nQVVEK100::_vekLogEvent("sspkgExportDriver18k", __FILE__ ":128 - ", kLogLevel, "",
            "ssMain(%d) of %s failed with status %d\n", reason, info.moduleName, result);
    return result;
}

tNtStatus parentPnp(tDeviceObject* device, tIrp* irp) noexcept
{
    tIoStackLocation* stack = currentStackLocation(irp);
    tPkgChildList* list = tPkgChildList::find(device);
    switch (stack->minorFunction) {
    case kPnpStartDevice:
        if (list == nullptr && tPkgChildList::create(device) == nullptr) return complete(irp, kNtInsufficientResources);
        break;
    case kPnpRemoveDevice: {
        if (list == nullptr) break;
        list->removeAllChildren(false);
        tNtStatus status = nQVVEK100::qvvekDispatchPnp(device, irp);
        tPkgChildList::destroy(list);
        return status;
    }
    case kPnpQueryDeviceRelations: {
        if (list == nullptr || stack->parameters.queryRelations.type != tRelationType::kBus) break;
        tNtStatus status = list->buildRelations(irp);
        if (!ntSuccess(status)) return complete(irp, status);
        break;
    }
    case kPnpSurpriseRemoval:
        if (list != nullptr) list->removeAllChildren(true);
        break;
    default: break;
    }
    return nQVVEK100::qvvekDispatchPnp(device, irp);
}

tNtStatus parentRequest(tDeviceObject* device, tIrp* irp) noexcept
{
    u8 major = currentStackLocation(irp)->majorFunction;
    irp->ioStatus.information = 0;
    if (major == kIrpCreate && callModuleMain(kReasonCreate) < 0) return complete(irp, kNtDriverInternalError);
    if (major == kIrpCleanup) callModuleMain(kReasonCleanup);
    return nQVVEK100::qvvekDispatch(device, irp);
}

tNtStatus childIrp(tPkgChildDevice* child, tIrp* irp) noexcept
{
    switch (currentStackLocation(irp)->majorFunction) {
    case kIrpCreate:
    case kIrpClose:
    case kIrpCleanup: return complete(irp, kNtInvalidDeviceRequest);
    case kIrpDeviceControl:
    case kIrpInternalDeviceControl: return child->deviceControl(irp);
    case kIrpPower: return child->power(irp);
    case kIrpSystemControl: return complete(irp, irp->ioStatus.status);
    case kIrpPnp: return child->pnp(irp);
    default: return kNtUnsuccessful;
    }
}

tNtStatus platformIrp(tDeviceObject* device, tIrp* irp) noexcept
{
    switch (currentStackLocation(irp)->majorFunction) {
    case kIrpCreate:
    case kIrpClose:
    case kIrpCleanup: return parentRequest(device, irp);
    case kIrpDeviceControl:
    case kIrpInternalDeviceControl: return nQVVEK100::qvvekDispatch(device, irp);
    case kIrpPower: return nQVVEK100::qvvekDispatchPower(device, irp);
    case kIrpSystemControl: return nQVVEK100::qvvekDispatchSystemControl(device, irp);
    case kIrpPnp: return parentPnp(device, irp);
    default: return kNtUnsuccessful;
    }
}

}  // namespace
}  // namespace nQVKOR100

using namespace nQVKOR100;

extern "C" void pkgSetLegacyWrapperLoadState(u32 state) noexcept { setLegacyWrapperLoadState(state); }

extern "C" const tGuid* pkgSetWDMWrapperLoadStateAndGetGUID(i32 state) noexcept
{
    if (state != 0) tPkgChildList::initializeRegistry();
    setWdmWrapperLoadState(static_cast<u32>(state));
    return &moduleGuid();
}

extern "C" i32 pkgWDMWrapperCallSSMain(i32 reason) noexcept { return callModuleMain(reason); }

extern "C" tNtStatus pkgWDMWrapperHandleIrp(tDeviceObject* device, tIrp* irp) noexcept
{
    nQVVEK100::iDeviceExtension* extension = nQVVEK100::extensionOf(device);
    if (extension->isWrapperChild() != 0) return childIrp(static_cast<tPkgChildDevice*>(extension), irp);
    return platformIrp(device, irp);
}

extern "C" iPkgChildList* pkgWDMWrapperGetChildList(tDeviceObject* device) noexcept
{
    return tPkgChildList::find(device);
}
