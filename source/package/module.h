// The module's identity and its registration with the platform layer.
#pragma once

#include "platform/kernel/irp.h"
#include "platform/kernel/system.h"
#include "platform/vek/module.h"

namespace nQVKOR100 {

inline constexpr const char* kModuleFileName = "qvkork.dll";
inline constexpr const char* kModuleMainName = "ssMain";

// The module main, by reason; always 0.
i32 ssMain(i32 reason) noexcept;

// The module's build text: version, build date and time, component tag, target and flavour.
extern const char kBuildText[];

const nKernel::tGuid& moduleGuid() noexcept;
// The block the platform keeps for the module.
nQVVEK100::tLibModuleInfo& moduleInfo() noexcept;

void setLegacyWrapperLoadState(u32 state) noexcept;
void setWdmWrapperLoadState(u32 state) noexcept;

// Copies the registry path into the package descriptor and registers the module.
void pkgRegisterModule(const nKernel::tUnicodeString* registryPath, nQVTESK100::tStatus2& status) noexcept;

}  // namespace nQVKOR100
