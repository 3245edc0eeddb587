// Conversion between the platform's numbered time units through its conversion table.
#pragma once

#include "platform/vek/time.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

using nQVVEK100::tTimeUnit;

// A count in one unit as a count in another: towards a coarser unit it divides (truncating),
// towards a finer one it multiplies, saturating at the largest count. Equal units give the count
// unchanged. 0 when the status holds an error; a unit outside the table sets -223100.
u64 convertTimeUnits(u64 count, tTimeUnit from, tTimeUnit to, tStatus2& status) noexcept;

// True when `a` is the finer of two units.
constexpr bool isFiner(tTimeUnit a, tTimeUnit b) noexcept { return static_cast<u32>(a) < static_cast<u32>(b); }

}  // namespace nQVKOR100
