/*
 * Calls the module's exported entry points in mirrored order on the way up and down. loaded_ is
 * set only when DllInitialize succeeded, so after a failed load the destructor does not call the
 * stop and unload steps.
 */
#include "host/loader/tModuleLoader.h"

#include "package/exports.h"

namespace nQVHost {

namespace {

constexpr i32 kReasonStart = 0;
constexpr i32 kReasonStop = 1;

}  // namespace

tModuleLoader::~tModuleLoader()
{
    if (loaded_) unload();
}

nKernel::tNtStatus tModuleLoader::load()
{
    // Both lengths are in bytes, so 10 characters give 20, and the terminating null is not
    // counted.
    nKernel::tUnicodeString path{static_cast<u16>(registryPath_.size() * sizeof(char16_t)),
        static_cast<u16>(registryPath_.size() * sizeof(char16_t)), registryPath_.data()};
    nKernel::tNtStatus status = DllInitialize(&path);
    if (!nKernel::ntSuccess(status)) return status;
    guid_ = pkgSetWDMWrapperLoadStateAndGetGUID(1);
    pkgWDMWrapperCallSSMain(kReasonStart);
    loaded_ = true;
    return status;
}

void tModuleLoader::unload()
{
    pkgWDMWrapperCallSSMain(kReasonStop);
    pkgSetWDMWrapperLoadStateAndGetGUID(0);
    DllUnload();
    loaded_ = false;
}

nKernel::tNtStatus tModuleLoader::dispatch(nKernel::tDeviceObject* device, nKernel::tIrp* irp) noexcept
{
    return pkgWDMWrapperHandleIrp(device, irp);
}

}  // namespace nQVHost
