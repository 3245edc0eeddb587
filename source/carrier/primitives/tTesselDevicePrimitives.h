// The immediate-mode primitive and the module status of a Tessel device: thin layers over the
// device's bus. The primitive sends the words to the device's command-FIFO thread and turns the time
// they take, plus the card's settle time, into a settle window of the module status; the module
// status waits that window out on the thread's busy bit.
//
// Both borrow the bus, which the device driver opens before it creates them and closes after the
// registries have deleted them. The thread runs from the primitive's creation (the driver starts it)
// to its destruction.
#pragma once

#include "hwPrimitives/moduleStatus/tModuleStatus.h"
#include "interfaces/iImmediateModePrimitive.h"
#include "interfaces/iTesselBus.h"

namespace nQVTESSEL100 {

using nQVKOR100::tCommandList;
using nQVTESK100::tStatus2;

class tTesselDeviceModuleStatus final : public nQVKOR100::tModuleStatus {
public:
    tTesselDeviceModuleStatus(iTesselBus& bus, nQVKOR100::iTimingPrimitive& timing) noexcept
        : tModuleStatus(timing), bus_(bus)
    {
    }

    // -223100 when nothing was written since the last settle.
    void waitUntilSettled(u64 limit, tStatus2& status) noexcept override;
    // The limit is twice the pending window, or twice the larger settling time when the window is 0.
    void waitUntilSettled(tStatus2& status) noexcept override;
    u32 isExpectedModule(tStatus2&) noexcept override { return 0; }
    void checkModule(tStatus2&) noexcept override { }
    void invalidate(tStatus2&) noexcept override { }
    void restartSettleTimer(tStatus2& status) noexcept override;
    // The window ends `time` after the later of now and the end of the pending window.
    void extendSettleWindow(u64 time, tStatus2& status) noexcept override;
    // The busy bit of the device's thread; always 0 on a simulated device.
    u32 isBusy(tStatus2& status) noexcept override { return bus_.getCommandFIFOStatus(status); }

    // What is left of the window; 0 when it has passed or nothing is pending.
    u64 remainingWindow(tStatus2& status) noexcept;

private:
    iTesselBus& bus_;
    nQVKOR100::tPreciseTimer settleTimer_;
    u64 window_ = 0;
};

class tTesselDeviceImmediateModePrimitive final : public nQVKOR100::iImmediateModePrimitive {
public:
    tTesselDeviceImmediateModePrimitive(tTesselDeviceModuleStatus& moduleStatus, iTesselBus& bus) noexcept
        : moduleStatus_(moduleStatus), bus_(bus)
    {
    }
    // Stops the thread; the bus must still be open.
    ~tTesselDeviceImmediateModePrimitive() override;

    // The words, with the card's settle time after them (-223100 for a card without capabilities).
    void setCommands(const tCommandList& commands, tStatus2& status) noexcept override;
    void setWFSCommand(const tCommandList& commands, tStatus2& status) noexcept override;
    u32 hasImmediateExecuteTime(tStatus2&) noexcept override { return 0; }
    void setImmediateExecuteTime(u32 timeBase, u32 time, tStatus2& status) noexcept override;
    void clearImmediateExecuteTime(tStatus2& status) noexcept override;
    // The writes only load the thread: whoever writes waits for the module status afterwards.
    u32 needsSettleWait() const noexcept override { return 1; }

private:
    void write(const tCommandList& commands, bool withSettleTime, tStatus2& status) noexcept;

    tTesselDeviceModuleStatus& moduleStatus_;
    iTesselBus& bus_;
};

}  // namespace nQVTESSEL100
