// The relay-count and read-back primitives of the modules that keep no relay counters and cannot
// report their relays: every operation is -200193 with the driver's GUID, and answers 0.
#pragma once

#include "interfaces/iReadHWRelayState.h"
#include "interfaces/iRelayCount.h"
#include "status/raisers.h"

namespace nQVKOR100 {

class tUnsupportedRelayCount final : public iRelayCount {
public:
    // The GUID belongs to the driver, which outlives the primitive.
    explicit tUnsupportedRelayCount(const tGUID* driverGUID) noexcept : guid_(driverGUID) { }

    u32 getRelayCount(tNameView, const tRelayNamesAndID&, tStatus2& status) noexcept override
    {
        raiseStatus200193(guid(), status);
        return 0;
    }
    void setRelayCount(tNameView, const tRelayNamesAndID&, u32, tStatus2& status) noexcept override
    {
        raiseStatus200193(guid(), status);
    }
    void endAccess(tStatus2& status) noexcept override { raiseStatus200193(guid(), status); }
    void beginAccess(tStatus2& status) noexcept override { raiseStatus200193(guid(), status); }
    void storeCounters(tStatus2& status) noexcept override { raiseStatus200193(guid(), status); }

private:
    const tGUID& guid() const noexcept { return guid_ == nullptr ? kNullGUID : *guid_; }
    const tGUID* guid_;
};

class tUnsupportedReadHWRelayState final : public iReadHWRelayState {
public:
    explicit tUnsupportedReadHWRelayState(const tGUID* driverGUID) noexcept : guid_(driverGUID) { }

    u32 getStateOfBank(u32, tStatus2& status) noexcept override
    {
        raiseStatus200193(guid(), status);
        return 0;
    }
    tState getStateOfRelay(tNameView, const tRelayNamesAndID&, tStatus2& status) noexcept override
    {
        raiseStatus200193(guid(), status);
        return tState{0};
    }
    tState getStateOfRelayFromBankState(tNameView, const tRelayNamesAndID&, u32, tStatus2& status) noexcept override
    {
        raiseStatus200193(guid(), status);
        return tState{0};
    }
    void setStateOfRelayOnBankState(
        tNameView, const tRelayNamesAndID&, u32&, tState, tStatus2& status) noexcept override
    {
        raiseStatus200193(guid(), status);
    }

private:
    const tGUID& guid() const noexcept { return guid_ == nullptr ? kNullGUID : *guid_; }
    const tGUID* guid_;
};

}  // namespace nQVKOR100
