#include "platform/kernel/irp.h"
#include "platform/kernel/pool.h"

#include <new>

namespace nKernel {
namespace {

constexpr u32 kIrpTag = makeTag("Irp ");

}  // namespace

tIrp* buildSynchronousRequest(u8 majorFunction, tEvent* event, tIoStatus* ioStatus) noexcept
{
    void* block = allocatePool(tPoolType::kNonPaged, sizeof(tIrp), kIrpTag);
    if (block == nullptr) return nullptr;
    auto* irp = new (block) tIrp{};
    irp->ioStatus = {kNtNotSupported, 0};
    irp->stack.majorFunction = majorFunction;
    irp->senderStatus = ioStatus;
    irp->senderEvent = event;
    return irp;
}

tIrp* buildDeviceIoControlRequest(u32 controlCode, void* input, u32 inputLength, void* output, u32 outputLength,
    bool internal, tEvent* event, tIoStatus* ioStatus) noexcept
{
    tIrp* irp = buildSynchronousRequest(internal ? kIrpInternalDeviceControl : kIrpDeviceControl, event, ioStatus);
    if (irp == nullptr) return nullptr;
    irp->ioStatus.status = kNtSuccess;
    auto& control = irp->stack.parameters.deviceControl;
    control.controlCode = controlCode;
    control.inputLength = inputLength;
    control.outputLength = outputLength;
    if (methodOf(controlCode) == kMethodNeither)
        control.type3InputBuffer = input;
    else
        irp->systemBuffer = input;
    irp->userBuffer = output;
    return irp;
}

void freeIrp(tIrp* irp) noexcept
{
    if (irp == nullptr) return;
    irp->~tIrp();
    freePool(irp);
}

tNtStatus callDriver(tDeviceObject* device, tIrp* irp) noexcept { return device->driver()->dispatch(device, irp); }

void markPending(tIrp* irp) noexcept { irp->pendingReturned = true; }

void completeRequest(tIrp* irp) noexcept
{
    irp->completed = true;
    if (irp->senderStatus != nullptr) *irp->senderStatus = irp->ioStatus;
    tEvent* event = irp->senderEvent;
    freeIrp(irp);
    if (event != nullptr) event->set();
}

tNtStatus callDriverAndWait(tDeviceObject* device, tIrp* irp, tEvent& event, tIoStatus& ioStatus) noexcept
{
    tNtStatus status = callDriver(device, irp);
    if (status != kNtPending) return status;
    event.wait();
    return ioStatus.status;
}

}  // namespace nKernel
