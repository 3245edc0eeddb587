// Time of the platform layer. Units 0 to 6 are picoseconds, nanoseconds, microseconds, milliseconds,
// seconds, minutes and hours. The clock is real unless a test switches to the virtual clock
// (timeControl.h), which only sleeps, spins, yields and clock reads advance.
#pragma once

#include "platform/qvTypes.h"

#include <array>

namespace nQVVEK100 {

enum class tTimeUnit : u32 {
    kPicoseconds = 0,
    kNanoseconds = 1,
    kMicroseconds = 2,
    kMilliseconds = 3,
    kSeconds = 4,
    kMinutes = 5,
    kHours = 6,
};
inline constexpr u32 kTimeUnitCount = 7;

// Nanoseconds in one unit of time; 1 for picoseconds (below the clock's resolution) and unknown units,
// so that nothing divides by 0.
u64 nanosecondsPerUnit(tTimeUnit unit) noexcept;

// The monotonic clock in the given unit.
u64 currentTime(tTimeUnit unit) noexcept;

class tThreadUtility {
public:
    static void sleep(u64 amount, tTimeUnit unit) noexcept;
    static void spin(u64 amount, tTimeUnit unit) noexcept;
    static void yield() noexcept;
};

namespace nTimeTable {
inline constexpr u64 kPicoseconds[kTimeUnitCount] = {
    1, 1000, 1000'000, 1000'000'000, 1000'000'000'000, 60'000'000'000'000, 3600'000'000'000'000};

constexpr std::array<u64, kTimeUnitCount * kTimeUnitCount> build() noexcept
{
    std::array<u64, kTimeUnitCount * kTimeUnitCount> table{};
    for (u32 from = 0; from < kTimeUnitCount; ++from)
        for (u32 to = 0; to < kTimeUnitCount; ++to)
            table[from * kTimeUnitCount + to] =
                from >= to ? kPicoseconds[from] / kPicoseconds[to] : kPicoseconds[to] / kPicoseconds[from];
    return table;
}
}  // namespace nTimeTable

class tTimerUtility {
public:
    // Indexed by from-unit × 7 + to-unit: how many of the finer of the two units make one of the
    // coarser. Converting towards a finer unit multiplies by the entry, towards a coarser one divides.
    static constexpr std::array<u64, kTimeUnitCount* kTimeUnitCount> conversionTable = nTimeTable::build();
};

// The two time bases: monotonic counters with a known resolution. The precise one counts 100 ns
// steps; the efficient one is cheaper to read and counts milliseconds.
class tTimerTimebasePrecise {
public:
    static constexpr tTimeUnit kResolutionUnit = tTimeUnit::kNanoseconds;
    static constexpr u64 kResolutionValue = 100;
    static u64 getCounterValue() noexcept;
};

class tTimerTimebaseEfficient {
public:
    static constexpr tTimeUnit kResolutionUnit = tTimeUnit::kMilliseconds;
    static constexpr u64 kResolutionValue = 1;
    static u64 getCounterValue() noexcept;
};

// The two ways of letting time pass. Sleeping needs a context that may sleep, which canSleepNow
// tells; spinning is always possible.
class tTimerTimeWasterSpin {
public:
    static constexpr tTimeUnit kResolutionUnit = tTimeUnit::kNanoseconds;
    static bool canSleepNow() noexcept { return true; }
    static void wait(u64 amount) noexcept { tThreadUtility::spin(amount, kResolutionUnit); }
};

class tTimerTimeWasterSleep {
public:
    static constexpr tTimeUnit kResolutionUnit = tTimeUnit::kNanoseconds;
    static bool canSleepNow() noexcept;
    static void wait(u64 amount) noexcept { tThreadUtility::sleep(amount, kResolutionUnit); }
};

}  // namespace nQVVEK100
