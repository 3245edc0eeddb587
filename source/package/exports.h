// The module's exported entry points: load and unload, and the package wrapper through which the
// platform layer calls the module main and hands it the IRPs of the module's devices.
#pragma once

#include "package/iPkgChildList.h"
#include "platform/kernel/irp.h"
#include "platform/kernel/system.h"

extern "C" {

// 0, or kNtDriverUnableToLoad when the platform is not up, too old, or refuses the registration.
nKernel::tNtStatus DllInitialize(const nKernel::tUnicodeString* registryPath) noexcept;
nKernel::tNtStatus DllUnload() noexcept;

void pkgSetLegacyWrapperLoadState(u32 state) noexcept;
// A nonzero state first starts the registry of child lists. Returns the module GUID.
const nKernel::tGuid* pkgSetWDMWrapperLoadStateAndGetGUID(i32 state) noexcept;
// Calls the module main with the reason: 0 start, 1 stop, 2 create and 3 cleanup of a device.
i32 pkgWDMWrapperCallSSMain(i32 reason) noexcept;
// Every IRP for a device object of this module: the platform's devices and the wrapper's children.
nKernel::tNtStatus pkgWDMWrapperHandleIrp(nKernel::tDeviceObject* device, nKernel::tIrp* irp) noexcept;
// The child list of a started platform device, or null.
nQVKOR100::iPkgChildList* pkgWDMWrapperGetChildList(nKernel::tDeviceObject* device) noexcept;
}
