// A module status answers, for one module, what every hardware operation asks before or after it
// writes: is the module still busy with the last command, have its relays settled, is the expected
// module still in its place. The driver creates it; the module-status registry owns it; primitives
// and the switch state refer to it. Waits count microseconds. Every operation takes the status last
// and does nothing when it already holds an error.
#pragma once

#include "platform/tesk/tStatus2.h"
#include "platform/vek/memory.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

class iModuleStatus : public nQVVEK100::tKernelObject {
public:
    virtual ~iModuleStatus() = default;

    // Waits until the relays have settled, at most about the limit.
    virtual void waitUntilSettled(u64 limit, nQVTESK100::tStatus2& status) noexcept = 0;
    // The same with twice the larger settling time as the limit.
    virtual void waitUntilSettled(nQVTESK100::tStatus2& status) noexcept = 0;
    virtual void waitUntilNotBusy(u64 limit, nQVTESK100::tStatus2& status) noexcept = 0;
    // 1 when the module in the device's place is the expected one.
    virtual u32 isExpectedModule(nQVTESK100::tStatus2& status) noexcept = 0;
    // As isExpectedModule, but a wrong or missing module is an error.
    virtual void checkModule(nQVTESK100::tStatus2& status) noexcept = 0;
    // The hardware state is no longer known.
    virtual void invalidate(nQVTESK100::tStatus2& status) noexcept = 0;
    // A command that starts relay movement was just written.
    virtual void restartSettleTimer(nQVTESK100::tStatus2& status) noexcept = 0;
    // Adds time (microseconds) that the relays still need to the pending settle window. Only module
    // statuses that keep such a window take it; the others refuse with -223100.
    virtual void extendSettleWindow(u64 /*time*/, nQVTESK100::tStatus2& status) noexcept
    {
        setError(status, kStatusInvalidArgument);
    }
};

}  // namespace nQVKOR100
