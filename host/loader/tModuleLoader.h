// Brings the module up and down as the platform layer does, through its exported entry points:
// DllInitialize, the package wrapper's load state and module main, DllUnload. The module's static
// state is one per process, so one loader should be loaded at a time.
#pragma once

#include "platform/kernel/device.h"
#include "platform/kernel/irp.h"

#include <string>

namespace nQVHost {

class tModuleLoader {
public:
    tModuleLoader() = default;
    ~tModuleLoader();
    tModuleLoader(const tModuleLoader&) = delete;
    tModuleLoader& operator=(const tModuleLoader&) = delete;

    // DllInitialize with the service's registry path; when it succeeds, the WDM wrapper's load state
    // and the module main's start. The result of DllInitialize.
    nKernel::tNtStatus load();
    // The module main's stop, the load state cleared, DllUnload.
    void unload();
    bool isLoaded() const { return loaded_; }

    // The driver object of the module's devices: their IRPs go to the package wrapper.
    nKernel::tDriverObject* driver() { return &driver_; }
    // The module GUID, as the wrapper reported it at load.
    const nKernel::tGuid* moduleGuid() const { return guid_; }

private:
    static nKernel::tNtStatus dispatch(nKernel::tDeviceObject* device, nKernel::tIrp* irp) noexcept;

    nKernel::tDriverObject driver_{&tModuleLoader::dispatch, "qvkork"};
    std::u16string registryPath_ = u"\\Registry\\Machine\\System\\Services\\qvkork";
    const nKernel::tGuid* guid_ = nullptr;
    bool loaded_ = false;
};

}  // namespace nQVHost
