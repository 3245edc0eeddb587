// The time bases a stopwatch runs on. A time base tells its current time in its resolution unit
// (kUnit), counted in steps of `step()`; a stopwatch keeps one by value. The platform's two bases
// carry no state; the carrier's hardware counter (lib/registers) does.
#pragma once

#include "platform/vek/time.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

template <class Platform> class tPlatformTimebase {
public:
    static constexpr nQVVEK100::tTimeUnit kUnit = Platform::kResolutionUnit;
    u64 step() const noexcept { return Platform::kResolutionValue; }
    u64 now(tStatus2&) noexcept { return Platform::getCounterValue() * Platform::kResolutionValue; }
};

using tPreciseTimebase = tPlatformTimebase<nQVVEK100::tTimerTimebasePrecise>;
using tEfficientTimebase = tPlatformTimebase<nQVVEK100::tTimerTimebaseEfficient>;

}  // namespace nQVKOR100
