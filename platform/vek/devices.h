// The platform layer's device objects and its dispatch routines.
//
// Every device object that reaches a module's package wrapper carries an iDeviceExtension at the
// start of its device extension: the platform's own devices, and the child devices a wrapper makes.
// The platform's device of a module sits above a physical device object; its dispatch routines
// pass PnP, power and system-control IRPs down the stack, and answer create, close, cleanup and
// device control themselves.
#pragma once

#include "platform/kernel/device.h"
#include "platform/kernel/irp.h"
#include "platform/vek/memory.h"

namespace nQVVEK100 {

class iDeviceExtension : public tKernelObject {
public:
    virtual ~iDeviceExtension() = default;
    // The device below this one in its stack.
    virtual nKernel::tDeviceObject* lowerDevice() noexcept = 0;
    // The physical device object of the stack.
    virtual nKernel::tDeviceObject* physicalDevice() noexcept = 0;
    // Non-zero for a child device of a package wrapper.
    virtual u32 isWrapperChild() noexcept = 0;
};

inline iDeviceExtension* extensionOf(nKernel::tDeviceObject* device) noexcept
{
    return static_cast<iDeviceExtension*>(device->extension());
}

// Creates the platform's device of a module above the physical device object; it belongs to the
// module's driver object.
nKernel::tNtStatus qvvekAddDevice(
    nKernel::tDriverObject* driver, nKernel::tDeviceObject* physicalDevice, nKernel::tDeviceObject** device) noexcept;

nKernel::tNtStatus qvvekDispatch(nKernel::tDeviceObject* device, nKernel::tIrp* irp) noexcept;
nKernel::tNtStatus qvvekDispatchPnp(nKernel::tDeviceObject* device, nKernel::tIrp* irp) noexcept;
nKernel::tNtStatus qvvekDispatchPower(nKernel::tDeviceObject* device, nKernel::tIrp* irp) noexcept;
nKernel::tNtStatus qvvekDispatchSystemControl(nKernel::tDeviceObject* device, nKernel::tIrp* irp) noexcept;

}  // namespace nQVVEK100
