/*
 * Counts, logs and carries out register accesses. read and write both count first, because
 * reaching a scheduled access number swaps the fault set that this same access then obeys.
 */
#include "host/models/iRegisterSide.h"

#include "platform/vek/time.h"

namespace nQVHost {

u64 nowNs() { return nQVVEK100::currentTime(nQVVEK100::tTimeUnit::kNanoseconds); }

std::vector<u32> tLoggedRegisters::writesTo(u32 reg) const
{
    std::vector<u32> values;
    for (const tRegisterAccess& access : log_)
        if (access.write && access.reg == reg) values.push_back(access.value);
    return values;
}

u64 tLoggedRegisters::readsOf(u32 reg) const
{
    u64 count = 0;
    for (const tRegisterAccess& access : log_)
        if (!access.write && access.reg == reg) ++count;
    return count;
}

void tLoggedRegisters::count()
{
    ++accesses_;
    // faultsForAccesses(3, 2, ...) gives 3 and 5 here: accesses 3 and 4 have the temporary faults
    // and access 5 has the earlier ones again. A limit of 0 never matches, since the count is
    // already at least 1.
    if (accesses_ == faultsFrom_) {
        earlierFaults_ = faults;
        faults = laterFaults_;
    }
    if (accesses_ == faultsUntil_) faults = earlierFaults_;
}

u32 tLoggedRegisters::read(u32 reg)
{
    count();
    u32 value = faults.readsAllOnes ? 0xFFFFFFFF : load(reg);
    log_.push_back({false, reg, value, nowNs()});
    return value;
}

void tLoggedRegisters::write(u32 reg, u32 value)
{
    count();
    log_.push_back({true, reg, value, nowNs()});
    if (faults.readsAllOnes)
        ++lostWrites_;
    else
        store(reg, value);
}

}  // namespace nQVHost
