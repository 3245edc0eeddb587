#include "carrier/primitives/tPowerUsageTracker.h"

namespace nQVTESSEL100 {

using namespace nQVKOR100;

tPowerUsageTracker::~tPowerUsageTracker()
{
    if (initialized_ == 0 || used_ != 0) return;
    tStatus2 own;
    uninitialize(own);
}

bool tPowerUsageTracker::ready(tStatus2& status) const noexcept
{
    if (status.isFatal()) return false;
    if (initialized_ != 0) return true;
    setError(status, kStatusCarrierRefused);
    return false;
}

void tPowerUsageTracker::initialize(u32 limit, u32 base, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (initialized_ != 0) return setError(status, kStatusCarrierRefused);
    limit_ = limit;
    base_ = base;
    used_ = 0;
    initialized_ = 1;
}

void tPowerUsageTracker::uninitialize(tStatus2& status) noexcept
{
    if (!ready(status)) return;
    if (used_ != 0) return setError(status, kStatusPowerStillReserved);
    initialized_ = 0;
    limit_ = 0;
    used_ = kNone;
    base_ = kNone;
}

void tPowerUsageTracker::setLimit(u32 value, tStatus2& status) noexcept
{
    if (ready(status)) limit_ = value;
}

void tPowerUsageTracker::setBase(u32 value, tStatus2& status) noexcept
{
    if (ready(status)) base_ = value;
}

bool tPowerUsageTracker::canReserve(u32 amount, tStatus2& status) const noexcept
{
    return ready(status) && fits(amount);
}

void tPowerUsageTracker::reserve(u32 amount, tStatus2& status) noexcept
{
    if (!ready(status)) return;
    if (!fits(amount)) return setError(status, kStatusPowerOverLimit);
    used_ += amount;
}

bool tPowerUsageTracker::isReserved(u32 amount, tStatus2& status) const noexcept
{
    return ready(status) && used_ >= amount;
}

void tPowerUsageTracker::release(u32 amount, tStatus2& status) noexcept
{
    if (!ready(status)) return;
    if (used_ < amount) return setError(status, kStatusPowerNotReserved);
    used_ -= amount;
}

bool tPowerUsageTracker::canPutBack(u32 amount, tStatus2& status) const noexcept
{
    return ready(status) && u64{used_} + amount <= 0xFFFFFFFF;
}

void tPowerUsageTracker::putBack(u32 amount, tStatus2& status) noexcept
{
    if (!ready(status)) return;
    if (u64{used_} + amount > 0xFFFFFFFF) return setError(status, kStatusCarrierRefused);
    used_ += amount;
}

u32 tPowerUsageTracker::getUsage(tStatus2& status) const noexcept
{
    if (!ready(status)) return kNone;
    u64 usage = u64{base_} + used_;
    return countTooLarge(usage, status) ? kNone : static_cast<u32>(usage);
}

u32 tPowerUsageTracker::getBase(tStatus2& status) const noexcept { return ready(status) ? base_ : kNone; }

u32 tPowerUsageTracker::getLimit(tStatus2& status) const noexcept { return ready(status) ? limit_ : kNone; }

}  // namespace nQVTESSEL100
