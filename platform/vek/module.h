// Modules of the platform layer: whether the layer is up, the registration of a module, its package
// event log, the layer's event log and debug print.
#pragma once

#include "platform/qvTypes.h"
#include "platform/tesk/tStatus2.h"

namespace nQVVEK100 {

using tModuleMain = i32 (*)(i32 reason) noexcept;

// The block a module registers and that the layer keeps until the module unregisters it.
struct tLibModuleInfo {
    const void* package;  // the module's package descriptor, which the layer does not read
    const char* moduleName;
    tModuleMain moduleMain;
};

inline constexpr i32 kStatusModuleRegistered = -50120;  // a module of that name is registered already
inline constexpr i32 kStatusModuleNotRegistered = -50121;

bool pkgIsQvvekkInitialized() noexcept;

void libRegisterModuleWithQVVEK(tLibModuleInfo* block, nQVTESK100::tStatus2& status) noexcept;
void libUnregisterModuleWithQVVEK(tLibModuleInfo* block, nQVTESK100::tStatus2& status) noexcept;

// Package events: 0 load, 1 unload; the package wrapper passes a module-main reason as the event.
void pkgModulePackageEventLog(
    i32 event, const char* fileName, const char* buildText, const char* mainName, tModuleMain moduleMain) noexcept;

void _vekLogEvent(
    const char* source, const char* location, u32 level, const char* text, const char* format, ...) noexcept;

void ssprintf(const char* format, ...) noexcept;

}  // namespace nQVVEK100
