// The two checks of a driver's simulation requests (controls 1017 and 1018): neither has a meaning
// before the driver brought its hardware up, and the mode is what the storage that answers for the
// module says.
#pragma once

#include "registers/tHWStorageWithSimulation.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

// False when the status holds an error, and with -223100 before the hardware was brought up.
inline bool requireBroughtUp(u32 broughtUp, tStatus2& status) noexcept
{
    if (status.isFatal()) return false;
    if (broughtUp != 0) return true;
    setError(status, kStatusInvalidArgument);
    return false;
}

// The simulated flag of the storage; 0 when the status holds an error, and -223100 before the
// hardware was brought up or without the storage.
inline u32 simulatedFlagOf(u32 broughtUp, const tHWStorageWithSimulation* storage, tStatus2& status) noexcept
{
    if (!requireBroughtUp(broughtUp != 0 && storage != nullptr ? 1 : 0, status)) return 0;
    return storage->isSimulated();
}

}  // namespace nQVKOR100
