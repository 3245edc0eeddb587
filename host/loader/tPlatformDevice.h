// A device of the module as the platform layer makes one: a physical device object on the root
// bus with the platform's device of the module above it, driven by a PnP manager. Its child list
// is the package wrapper's, from the start of the device to its removal.
#pragma once

#include "host/loader/tModuleLoader.h"
#include "package/iPkgChildList.h"
#include "platform/kernel/pnpManager.h"

namespace nQVHost {

class tPlatformDevice {
public:
    tPlatformDevice(tModuleLoader& module, nKernel::tPnpManager& pnp, nKernel::tRootBus& bus);
    // Removes the device if it is still there and deletes its physical device object.
    ~tPlatformDevice();
    tPlatformDevice(const tPlatformDevice&) = delete;
    tPlatformDevice& operator=(const tPlatformDevice&) = delete;

    nKernel::tNtStatus start();
    void remove();
    void surpriseRemove();

    nKernel::tDeviceNode* node() const { return node_; }
    // The platform's device of the module, the top of the stack.
    nKernel::tDeviceObject* device() const { return device_; }
    nKernel::tDeviceObject* physicalDevice() const { return physical_; }
    // The wrapper's list of the device's children; null before the start and after the removal.
    nQVKOR100::iPkgChildList* childList() const;
    // The PnP manager's node of a child device; null while the manager does not know it.
    nKernel::tDeviceNode* childNode(nKernel::tDeviceObject* child) const;

private:
    nKernel::tPnpManager& pnp_;
    nKernel::tRootBus& bus_;
    nKernel::tDeviceObject* physical_ = nullptr;
    nKernel::tDeviceObject* device_ = nullptr;
    nKernel::tDeviceNode* node_ = nullptr;
};

// Sends an IRP with only a major and a minor function to a device and waits for its result.
nKernel::tIoStatus sendRequest(nKernel::tDeviceObject* device, u8 majorFunction, u8 minorFunction = 0);
// Sends a device control and waits for its result.
nKernel::tIoStatus sendDeviceControl(nKernel::tDeviceObject* device, u32 controlCode, void* input, u32 inputLength,
    void* output, u32 outputLength, bool internal = false);

}  // namespace nQVHost
