#include "switchDriver/tSettleManager.h"

#include "connectionState/tSwitchState.h"
#include "hwPrimitives/moduleStatus/tModuleStatus.h"
#include "interfaces/iImmediateModePrimitive.h"
#include "registry/registries.h"
#include "status/raisers.h"

namespace nQVKOR100 {
namespace {

// A borrow that yields no object without saying why: the entry holds none.
template <class T> T* borrow(tPrimitivePool<T>& registry, const tGUID& owner, tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    T* object = registry.get(owner, nullptr, status);
    if (object == nullptr && status.isNotFatal()) setError(status, kStatusInvalidArgument);
    return object;
}

template <class T> void giveBack(tPrimitivePool<T>& registry, const tGUID& owner, T*& object, tStatus2& status) noexcept
{
    runAlways(status, [&](tStatus2& own) { registry.release(owner, object, own); });
    object = nullptr;
}

}  // namespace

tSettleManager::tSettleManager(const tGUID& driverGUID, iCommand* command, const tRelayActions& actions,
    u32 busyIsError, u32& failed, tStatus2& status) noexcept
    : driverGUID_(driverGUID), command_(command)
{
    if (status.isFatal()) return;
    if (command_ == nullptr) {
        setError(status, kStatusNoCommand);
        return;
    }
    switchState_ = borrow(switchStateRegistry(), driverGUID_, status);
    if (switchState_ == nullptr) {
        if (status.getCode() == kStatusEntryHeld && busyIsError == 0) {
            status.clear();
            raiseStatus200176(driverGUID_, status);
        }
        return;
    }
    if (switchState_->isDirty(status) != 0) switchState_->resetSwitch(status);
    tCommandList commands;
    if (status.isNotFatal()) {
        driveLimitExceeded_ = command_->getImmediateCommands(actions, commands, *switchState_, 0, status);
        failedToGrow(commands, status);
    }
    immediate_ = borrow(immediateModePrimitiveRegistry(), driverGUID_, status);
    moduleStatus_ = borrow(moduleStatusRegistry(), driverGUID_, status);
    if (immediate_ != nullptr && driveLimitExceeded_ == 0) {
        immediate_->setCommands(commands, status);
        // The record holds the whole list: one cut short leaves the module somewhere else.
        if (status.isFatal() && immediate_->wroteWholeList() == 0)
            runAlways(status, [&](tStatus2& own) { switchState_->setDirty(own); });
    }
    if (status.isFatal()) failed = 1;
}

tSettleManager::~tSettleManager()
{
    if (released_ != 0) return;
    tStatus2 dropped;
    release(dropped);
}

void tSettleManager::release(tStatus2& status) noexcept
{
    giveBack(moduleStatusRegistry(), driverGUID_, moduleStatus_, status);
    giveBack(immediateModePrimitiveRegistry(), driverGUID_, immediate_, status);
    giveBack(switchStateRegistry(), driverGUID_, switchState_, status);
    released_ = 1;
}

u32 tSettleManager::settle(const tGUID& driverGUID, iCommand* command, const tRelayActions& actions, u32 busyIsError,
    u32 waitMode, u32& failed, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    tSettleManager manager(driverGUID, command, actions, busyIsError, failed, status);
    if (status.isNotFatal() && manager.moduleStatus_ != nullptr && manager.driveLimitExceeded_ == 0) {
        iModuleStatus& moduleStatus = *manager.moduleStatus_;
        if (waitMode != 0)
            moduleStatus.waitUntilSettled(0, status);
        else
            moduleStatus.waitUntilSettled(status);
    }
    if (status.isFatal() && status.getCode() != kStatusTimeout) failed = 1;
    if (manager.released_ == 0) manager.release(status);
    return manager.driveLimitExceeded_;
}

}  // namespace nQVKOR100
