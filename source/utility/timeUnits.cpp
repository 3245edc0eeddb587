#include "utility/timeUnits.h"

namespace nQVKOR100 {

u64 convertTimeUnits(u64 count, tTimeUnit from, tTimeUnit to, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    auto row = static_cast<u32>(from);
    auto column = static_cast<u32>(to);
    if (row >= nQVVEK100::kTimeUnitCount || column >= nQVVEK100::kTimeUnitCount) {
        setError(status, kStatusInvalidArgument);
        return 0;
    }
    if (row == column) return count;
    u64 factor = nQVVEK100::tTimerUtility::conversionTable[row * nQVVEK100::kTimeUnitCount + column];
    if (row < column) return count / factor;
    u64 product = 0;
    return __builtin_mul_overflow(count, factor, &product) ? ~u64{0} : product;
}

}  // namespace nQVKOR100
