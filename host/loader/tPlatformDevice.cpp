/*
 * Builds a device stack for the module, hands its start and removal to the PnP manager, and
 * provides helpers that send one IRP and wait for it. Either removal clears node_ and device_
 * together, so a null node_ marks a stack that is gone, while physical_ stays until the
 * destructor.
 */
#include "host/loader/tPlatformDevice.h"

#include "package/exports.h"
#include "platform/vek/devices.h"

#include <algorithm>

namespace nQVHost {

using namespace nKernel;

tPlatformDevice::tPlatformDevice(tModuleLoader& module, tPnpManager& pnp, tRootBus& bus) : pnp_(pnp), bus_(bus)
{
    physical_ = bus_.createDevice();
    // The matching dereferenceObject is the destructor's last step, after the removal and the
    // deletion have used the pointer.
    referenceObject(physical_);
    node_ = pnp_.addRootDevice(
        physical_, [&](tDeviceObject* pdo) { return nQVVEK100::qvvekAddDevice(module.driver(), pdo, &device_); });
}

tPlatformDevice::~tPlatformDevice()
{
    // The stack has to be removed before the physical device object beneath it is deleted. After
    // an explicit remove() or surpriseRemove() this step is skipped.
    if (node_ != nullptr) remove();
    bus_.deleteDevice(physical_);
    dereferenceObject(physical_);
}

tNtStatus tPlatformDevice::start() { return pnp_.start(node_); }

void tPlatformDevice::remove()
{
    pnp_.remove(node_);
    node_ = nullptr;
    device_ = nullptr;
}

void tPlatformDevice::surpriseRemove()
{
    pnp_.surpriseRemove(node_);
    node_ = nullptr;
    device_ = nullptr;
}

nQVKOR100::iPkgChildList* tPlatformDevice::childList() const
{
    return device_ == nullptr ? nullptr : pkgWDMWrapperGetChildList(device_);
}

tDeviceNode* tPlatformDevice::childNode(tDeviceObject* child) const
{
    if (node_ == nullptr) return nullptr;
    const auto& children = node_->children();
    auto found = std::find_if(
        children.begin(), children.end(), [child](tDeviceNode* node) { return node->physicalDevice() == child; });
    return found == children.end() ? nullptr : *found;
}

tIoStatus sendRequest(tDeviceObject* device, u8 majorFunction, u8 minorFunction)
{
    // The IRP refers to this event and result, which live on the stack, so the function must not
    // return before the request has completed.
    tEvent event;
    event.initialize(false);
    tIoStatus result{};
    tIrp* irp = buildSynchronousRequest(majorFunction, &event, &result);
    if (irp == nullptr) return {kNtInsufficientResources, 0};
    irp->stack.minorFunction = minorFunction;
    tNtStatus status = callDriverAndWait(device, irp, event, result);
    return {status, result.information};
}

tIoStatus sendDeviceControl(
    tDeviceObject* device, u32 controlCode, void* input, u32 inputLength, void* output, u32 outputLength, bool internal)
{
    tEvent event;
    event.initialize(false);
    tIoStatus result{};
    tIrp* irp =
        buildDeviceIoControlRequest(controlCode, input, inputLength, output, outputLength, internal, &event, &result);
    if (irp == nullptr) return {kNtInsufficientResources, 0};
    tNtStatus status = callDriverAndWait(device, irp, event, result);
    return {status, result.information};
}

}  // namespace nQVHost
