// Time of the platform layer. Units 0 to 4 are picoseconds, nanoseconds, microseconds, milliseconds
// and seconds. The clock is real unless a test switches to the virtual clock (timeControl.h), which
// only sleeps, spins, yields and clock reads advance.
#pragma once

#include "platform/qvTypes.h"

namespace nQVVEK100 {

enum class tTimeUnit : u32 { kPicoseconds = 0, kNanoseconds = 1, kMicroseconds = 2, kMilliseconds = 3, kSeconds = 4 };

// Nanoseconds in one unit of time; 0 for picoseconds (below the clock's resolution) and unknown units.
u64 nanosecondsPerUnit(tTimeUnit unit) noexcept;

// The monotonic clock in the given unit.
u64 currentTime(tTimeUnit unit) noexcept;

class tThreadUtility {
public:
    static void sleep(u64 amount, tTimeUnit unit) noexcept;
    static void spin(u64 amount, tTimeUnit unit) noexcept;
    static void yield() noexcept;
};

}  // namespace nQVVEK100
