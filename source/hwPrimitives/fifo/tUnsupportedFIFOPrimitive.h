// The FIFO primitive of modules without scanning hardware (the K2X family, VOLXA1, the cards of a
// Tessel carrier): every operation is -200193 with the driver's GUID.
#pragma once

#include "interfaces/iFIFOPrimitive.h"
#include "status/raisers.h"

namespace nQVKOR100 {

// Answers the whole FIFO interface by refusing, so that callers can hold a primitive for every
// module and learn of the missing hardware from the status. Each method goes through refuse, which
// raises the error and supplies the 0 that the queries return.
class tUnsupportedFIFOPrimitive final : public nQVULM100::tCastChain<tUnsupportedFIFOPrimitive, iFIFOPrimitive> {
public:
    // Keeps its own copy of the GUID, so the argument need not outlive the constructor.
    explicit tUnsupportedFIFOPrimitive(const tGUID& driverGUID) noexcept : driverGUID_(driverGUID) { }

    // Refused as well, so a scan already fails while it is being prepared.
    void prepareScanSwitchState(tSwitchState&, tStatus2& status) noexcept override { refuse(status); }
    void loadCommands(const tCommandList&, u32, tStatus2& status) noexcept override { refuse(status); }
    void start(tStatus2& status) noexcept override { refuse(status); }
    u32 isArmed(tStatus2& status) noexcept override { return refuse(status); }
    void stop(tStatus2& status) noexcept override { refuse(status); }
    void waitUntilIdle(u32, tStatus2& status) noexcept override { refuse(status); }
    void endScan(tStatus2& status) noexcept override { refuse(status); }
    u32 hasHardwareFIFO(tStatus2& status) noexcept override { return refuse(status); }
    u32 isWaitingForTrigger(tStatus2& status) noexcept override { return refuse(status); }
    u32 isDone(tStatus2& status) noexcept override { return refuse(status); }
    void softwareTrigger(tStatus2& status) noexcept override { refuse(status); }
    // The three output values are left as the caller set them.
    void getFIFOSpace(u32&, u32&, u32&, tStatus2& status) noexcept override { refuse(status); }

private:
    u32 refuse(tStatus2& status) const noexcept
    {
        raiseStatus200193(driverGUID_, status);
        return 0;
    }

    tGUID driverGUID_;
};

}  // namespace nQVKOR100
