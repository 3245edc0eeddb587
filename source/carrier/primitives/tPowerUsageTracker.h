// One power budget: a limit, a base consumption that is always counted, and what is reserved on top
// of the base. A carrier keeps one for the whole board and each slot one for its card; the slot
// reserves on both together. The tracker has no lock: its users hold the carrier's slot lock.
//
// Amounts are in the unit of the capability records and never converted. Sums are taken in 64 bits,
// so a reservation that would pass 32 bits is refused rather than wrapped.
#pragma once

#include "platform/vek/memory.h"
#include "status/tStatus.h"

namespace nQVTESSEL100 {

using nQVKOR100::tStatus2;

class tPowerUsageTracker : public nQVVEK100::tKernelObject {
public:
    static constexpr u32 kNone = 0xFFFFFFFF;  // what the getters give on an error

    tPowerUsageTracker() noexcept = default;
    // Uninitialises a tracker with nothing reserved; one that still holds power is left as it is.
    virtual ~tPowerUsageTracker();
    tPowerUsageTracker(const tPowerUsageTracker&) = delete;
    tPowerUsageTracker& operator=(const tPowerUsageTracker&) = delete;

    virtual void initialize(u32 limit, u32 base, tStatus2& status) noexcept;
    // Refused with -225435 while power is reserved: the owner releases everything first.
    virtual void uninitialize(tStatus2& status) noexcept;
    // Neither checks the current use: later reservations are refused until enough is released.
    virtual void setLimit(u32 value, tStatus2& status) noexcept;
    virtual void setBase(u32 value, tStatus2& status) noexcept;

    bool canReserve(u32 amount, tStatus2& status) const noexcept;
    void reserve(u32 amount, tStatus2& status) noexcept;
    bool isReserved(u32 amount, tStatus2& status) const noexcept;
    void release(u32 amount, tStatus2& status) noexcept;
    // A release taken back: the amount was in use before it, so it returns whatever the limit says
    // now. Refused (-225400) only where the use would pass 32 bits.
    bool canPutBack(u32 amount, tStatus2& status) const noexcept;
    void putBack(u32 amount, tStatus2& status) noexcept;
    // Base plus reserved; -50175 when that passes 32 bits, which only a later setBase can bring about.
    u32 getUsage(tStatus2& status) const noexcept;
    u32 getBase(tStatus2& status) const noexcept;
    u32 getLimit(tStatus2& status) const noexcept;

    bool isInitialized() const noexcept { return initialized_ != 0; }

private:
    bool ready(tStatus2& status) const noexcept;
    bool fits(u32 amount) const noexcept { return u64{base_} + used_ + amount <= limit_; }

    u32 initialized_ = 0;
    u32 limit_ = 0;
    u32 used_ = kNone;
    u32 base_ = kNone;
};

}  // namespace nQVTESSEL100
