// The module's version interface, by which other modules check this one, and the checks of the
// libraries this module imports.
#pragma once

#include "platform/tesk/tStatus2.h"
#include "platform/vek/version.h"

namespace nQVKOR100 {

using nQVVEK100::tSSVersion;

inline constexpr tSSVersion kCurrentVersion = 0x1210C001;  // 18.1.0f1
inline constexpr tSSVersion kOldestCompatibleVersion = 0x01304000;  // 1.3.0a0

// Neither reads nor changes the status.
tSSVersion getCurrentVersion(nQVTESK100::tStatus2& status) noexcept;
tSSVersion getOldestCompatibleVersion(nQVTESK100::tStatus2& status) noexcept;

// Checks a caller's desired range against this module: -50000, -50253 or -50252 in the status,
// reported through the check helpers. The caller's name may be null.
void compareVersion(
    tSSVersion highest, tSSVersion lowest, nQVTESK100::tStatus2& status, const char* callerName) noexcept;

// Checks the version of each imported library; a failed check is only traced.
void checkDependencyVersions() noexcept;

}  // namespace nQVKOR100
