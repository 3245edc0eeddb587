// Carries out a list of relay actions at once and lets the relays settle: borrows the device's
// switch state, immediate-mode primitive and module status by the driver GUID, has the command
// object turn the actions into immediate command words, writes them, and gives everything back.
// Short-lived, on the stack of a control request; it owns nothing.
//
// A list whose closes would pass the relay drive limit is not written: the manager only notes it,
// and the driver reports it as it does for its other switching requests.
#pragma once

#include "interfaces/iCommand.h"
#include "parser/tAction.h"
#include "platform/ulm/tGUID.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

class tSwitchState;
class iImmediateModePrimitive;
class tModuleStatus;

class tSettleManager {
public:
    // Borrows and writes. A switch state held by another user is -200176 unless `busyIsError` is
    // set, which keeps -200022. `failed` becomes 1 after any error.
    tSettleManager(const nQVULM100::tGUID& driverGUID, iCommand* command, const tRelayActions& actions, u32 busyIsError,
        u32& failed, tStatus2& status) noexcept;
    // Gives back what is still held, dropping what that reports.
    ~tSettleManager();
    tSettleManager(const tSettleManager&) = delete;
    tSettleManager& operator=(const tSettleManager&) = delete;

    // Gives back the module status, the immediate-mode primitive and the switch state, each on a
    // fresh status merged into the caller's.
    void release(tStatus2& status) noexcept;

    // The whole operation: writes, then waits until the relays have settled (at once when
    // `waitMode` is non-zero, else at most twice the larger settling time), and gives back.
    // `failed` becomes 1 after any error but a settling timeout. Non-zero when the drive limit
    // stopped the list.
    static u32 settle(const nQVULM100::tGUID& driverGUID, iCommand* command, const tRelayActions& actions,
        u32 busyIsError, u32 waitMode, u32& failed, tStatus2& status) noexcept;

    tModuleStatus* getModuleStatus() const noexcept { return moduleStatus_; }
    u32 isReleased() const noexcept { return released_; }
    u32 driveLimitExceeded() const noexcept { return driveLimitExceeded_; }

private:
    u32 released_ = 0;
    const nQVULM100::tGUID& driverGUID_;
    iCommand* command_;
    tSwitchState* switchState_ = nullptr;
    iImmediateModePrimitive* immediate_ = nullptr;
    tModuleStatus* moduleStatus_ = nullptr;
    u32 driveLimitExceeded_ = 0;
};

}  // namespace nQVKOR100
