// The version check of the library qvtolmk: a caller's desired range against the library's own.
#pragma once

#include "platform/tesk/tStatus2.h"
#include "platform/vek/version.h"

namespace nQVTOLM100 {

// Sets the range check's code in the status (an error replaces success or a warning).
void compareVersion(nQVVEK100::tSSVersion highest, nQVVEK100::tSSVersion lowest, nQVTESK100::tStatus2& status,
    const char* callerName) noexcept;

}  // namespace nQVTOLM100
