#include "hwPrimitives/digital/tDigitalPort.h"

#include "connectionState/tSwitchState.h"
#include "interfaces/iImmediateModePrimitive.h"
#include "registry/registries.h"

namespace nQVKOR100 {

tDigitalPort::tDigitalPort(const nQVULM100::tGUID& driverGUID, u32 portIndex, iCommand* command) noexcept
    : driverGUID_(driverGUID), portIndex_(portIndex), command_(command)
{
    tStatus2 own;
    lock_ = nQVVEK100::syncOpen(nQVVEK100::tSyncKind::kMutex, own);
}

tDigitalPort::~tDigitalPort() { nQVVEK100::syncClose(lock_); }

u32 tDigitalPort::read(u32 mask, u32& value, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    tSwitchState* state = switchStateRegistry().get(driverGUID_, nullptr, status);
    if (state == nullptr) return 1;
    if (state->isDirty(status) != 0) state->resetSwitch(status);
    state->getRelayStateRef(status).getClosedRelaysRegisterWord(portIndex_, mask, value, status);
    runAlways(status, [&](tStatus2& own) { switchStateRegistry().release(driverGUID_, state, own); });
    return 1;
}

u32 tDigitalPort::write(u32 mask, u32 value, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    if (lock_ == nullptr) {
        setOutOfMemory(status);
        return 0;
    }
    tStatus2 locking;
    lock_->acquire(locking);
    if (command_ == nullptr) {
        setError(status, kStatusNoCommand);
    } else if (tSwitchState* state = switchStateRegistry().get(driverGUID_, nullptr, status)) {
        drive(*state, mask, value, status);
        runAlways(status, [&](tStatus2& own) { switchStateRegistry().release(driverGUID_, state, own); });
    }
    if (locking.isNotFatal()) lock_->release();
    return 1;
}

void tDigitalPort::drive(tSwitchState& state, u32 mask, u32 value, tStatus2& status) noexcept
{
    if (state.isDirty(status) != 0) state.resetSwitch(status);
    tCommandList commands;
    command_->getImmediateCommands(portIndex_, mask, value, state, commands, status);
    if (failedToGrow(commands, status)) return;
    iImmediateModePrimitive* primitive = immediateModePrimitiveRegistry().get(driverGUID_, nullptr, status);
    if (primitive == nullptr) return;
    primitive->setCommands(commands, status);
    // The record already holds the write: a failed one leaves the hardware state unknown, so that
    // the next request drives the module to the record.
    if (status.isFatal()) runAlways(status, [&](tStatus2& own) { state.setDirty(own); });
    runAlways(status, [&](tStatus2& own) { immediateModePrimitiveRegistry().release(driverGUID_, primitive, own); });
}

void tDigitalPort::configure(u32 mask, u32 mode, tStatus2& status) noexcept
{
    if (status.isNotFatal() && mask != 0 && mode != kInput && mode != kOutput) setError(status, kStatusBadLineMode);
}

}  // namespace nQVKOR100
