// Setting codes in place, taking over the broker's plain codes, and clean-up that runs whatever the
// status holds. Every code set here records the component tag and the caller's file and line, but
// for -50175, which the overflow check records at its own site.
#pragma once

#include "platform/tesk/tStatus2.h"
#include "status/codes.h"

namespace nQVKOR100 {

using nQVTESK100::tStatus2;

// An error with its site: taken when the status holds success or a warning.
inline void setError(
    tStatus2& status, i32 code, const char* file = __builtin_FILE(), u32 line = __builtin_LINE()) noexcept
{
    status.setCode(code, kComponent, file, line);
}

// A warning with its site: taken only when the status holds success.
inline void setWarning(
    tStatus2& status, i32 code, const char* file = __builtin_FILE(), u32 line = __builtin_LINE()) noexcept
{
    status.setCode(code, kComponent, file, line);
}

// Out of memory, set bare (code only).
inline void setOutOfMemory(tStatus2& status) noexcept { status.setBareCode(kStatusOutOfMemory); }

// Reports a container's failed growth; true when it failed.
template <class Container> bool failedToGrow(const Container& container, tStatus2& status) noexcept
{
    if (!container.failed()) return false;
    setOutOfMemory(status);
    return true;
}

// Takes over a plain code of the broker: a non-zero code is set with its site into a fresh local
// status, which is merged into the caller's.
inline void takeBrokerCode(
    i32 code, tStatus2& status, const char* file = __builtin_FILE(), u32 line = __builtin_LINE()) noexcept
{
    if (code == 0) return;
    tStatus2 local;
    local.setCode(code, kComponent, file, line);
    status.merge(local);
}

// Runs a broker operation with the status's plain code and takes its outcome back.
template <class F>
void withBrokerCode(
    tStatus2& status, F&& operation, const char* file = __builtin_FILE(), u32 line = __builtin_LINE()) noexcept
{
    if (status.isFatal()) return;
    i32 code = 0;
    operation(code);
    takeBrokerCode(code, status, file, line);
}

// Clean-up that must run after an error: the work runs on a fresh status, merged into the caller's.
template <class F> void runAlways(tStatus2& status, F&& work) noexcept
{
    tStatus2 own;
    work(own);
    status.merge(own);
}

// True when a 64-bit count does not fit in 32 bits; sets -50175. Every -50175 is recorded here, at
// the check's own site, whoever asks.
inline bool countTooLarge(u64 count, tStatus2& status) noexcept
{
    if (count <= 0xFFFFFFFFu) return false;
    setError(status, kStatusCountTooLarge, __FILE__, __LINE__);
    return true;
}

}  // namespace nQVKOR100
