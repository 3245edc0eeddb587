// Load and unload of the module, its module main, and its registration with the platform layer.
#include "package/module.h"

#include "package/exports.h"
#include "package/poolTags.h"
#include "package/staticInitializers.h"
#include "package/versions.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

using namespace nKernel;

namespace {

// Reasons of the module main.
constexpr i32 kReasonStart = 0;
constexpr i32 kReasonStop = 1;

// Package events of the load and unload.
constexpr i32 kEventLoad = 0;
constexpr i32 kEventUnload = 1;

// The platform this module needs: 2.0 or later, up to 18.2.0f0.
constexpr tSSVersion kPlatformLowest = 0x02000000;
constexpr tSSVersion kPlatformHighest = 0x1220C000;

constexpr u16 kRegistryPathBytes = 520;

struct tModuleRecord {
    u32 kind;
    const char* componentTag;
    tGuid guid;
    u64 reserved;
    const char* fileName;
};

struct tPackageDescriptor {
    u32 version;
    const tModuleRecord* module;
    tUnicodeString registryPath;
    char16_t registryPathBuffer[kRegistryPathBytes / sizeof(char16_t)];
    u32 wdmWrapperLoadState;
    u32 legacyWrapperLoadState;
    u32 legacyFields[2];
};

constexpr tModuleRecord kModuleRecord = {7, kComponent,
    {0x3c, 0x9a, 0x51, 0x7e, 0xd2, 0x44, 0x4b, 0x1f, 0x8e, 0x06, 0xa7, 0x2b, 0xc5, 0x90, 0x13, 0x6d}, 0,
    kModuleFileName};

tPackageDescriptor gDescriptor = {
    1, &kModuleRecord, {0, kRegistryPathBytes, gDescriptor.registryPathBuffer}, {}, 0, 0, {0, 0}};

nQVVEK100::tLibModuleInfo gModuleInfo = {&gDescriptor, nullptr, ssMain};

tPoolType gPoolType = tPoolType::kNonPaged;

#ifdef NDEBUG
#define QV_FLAVOUR "release"
#else
#define QV_FLAVOUR "debug"
#endif

// The pool type for the wrapper's allocations: no-execute from system version 6.2 on.
tPoolType poolTypeOfSystem() noexcept
{
    tOsVersionInfo version{};
    version.size = sizeof version;
    if (!ntSuccess(getVersion(&version))) return tPoolType::kNonPaged;
    bool modern = version.majorVersion > 6 || (version.majorVersion == 6 && version.minorVersion >= 2);
    return modern ? tPoolType::kNonPagedNx : tPoolType::kNonPaged;
}

void logPackageEvent(i32 event) noexcept
{
    nQVVEK100::pkgModulePackageEventLog(event, kModuleFileName, kBuildText, kModuleMainName, ssMain);
}

}  // namespace

const char kBuildText[] = "18.1.0f1 " __DATE__ " " __TIME__ " qvkork x86_64 " QV_FLAVOUR;

const tGuid& moduleGuid() noexcept { return kModuleRecord.guid; }
nQVVEK100::tLibModuleInfo& moduleInfo() noexcept { return gModuleInfo; }
tPoolType wrapperPoolType() noexcept { return gPoolType; }

void setLegacyWrapperLoadState(u32 state) noexcept
{
    gDescriptor.legacyWrapperLoadState = state;
    if (state == 0) gDescriptor.legacyFields[0] = gDescriptor.legacyFields[1] = 0;
}

void setWdmWrapperLoadState(u32 state) noexcept { gDescriptor.wdmWrapperLoadState = state; }

i32 ssMain(i32 reason) noexcept
{
    if (reason == kReasonStart) {
        pkgRunStaticInitializers();
        checkDependencyVersions();
    } else if (reason == kReasonStop) {
        pkgRunExitList();
    }
    return 0;
}

void pkgRegisterModule(const tUnicodeString* registryPath, tStatus2& status) noexcept
{
    copyUnicodeString(&gDescriptor.registryPath, registryPath);
    gModuleInfo.moduleName = kModuleRecord.componentTag;
    nQVVEK100::libRegisterModuleWithQVVEK(&gModuleInfo, status);
}

}  // namespace nQVKOR100

using namespace nQVKOR100;

extern "C" tNtStatus DllInitialize(const tUnicodeString* registryPath) noexcept
{
    gPoolType = poolTypeOfSystem();
    if (!nQVVEK100::pkgIsQvvekkInitialized()) return kNtDriverUnableToLoad;
    if (nQVVEK100::vekCompareVersion(kPlatformHighest, kPlatformLowest) < 0) {
        nQVVEK100::ssprintf("QV-VEK Version %u.%u or later required\n", 2u, 0u);
        return kNtDriverUnableToLoad;
    }
    logPackageEvent(kEventLoad);
    pkgRunStaticInitializers();
    tStatus2 status;
    if (staticInitializationFailed()) {
        pkgRunExitList();
        return kNtDriverUnableToLoad;
    }
    pkgRegisterModule(registryPath, status);
    if (status.isFatal()) {
        pkgRunExitList();
        return kNtDriverUnableToLoad;
    }
    return kNtSuccess;
}

extern "C" tNtStatus DllUnload() noexcept
{
    tStatus2 status;
    nQVVEK100::libUnregisterModuleWithQVVEK(&gModuleInfo, status);
    pkgRunExitList();
    logPackageEvent(kEventUnload);
    return kNtSuccess;
}
