// A timing primitive turns a device's timing values into the values of the module's timing
// registers: the advance-complete pulse, the scan delay and the settling delay that the module's own
// sequencer uses in a scan. It holds its own copy of the timing values; the module status reads the
// settling times from it. The timing-primitive registry owns it.
#pragma once

#include "interfaces/tTimingInfo.h"
#include "platform/tesk/tStatus2.h"
#include "platform/vek/memory.h"

namespace nQVKOR100 {

class iTimingPrimitive : public nQVVEK100::tKernelObject {
public:
    virtual ~iTimingPrimitive() = default;

    // Copies the eight values into the primitive; nothing reaches the hardware until applyTiming.
    virtual void setTimingInfo(const tTimingInfo& timing) noexcept = 0;
    virtual tTimingInfo& getTimingInfoRef(nQVTESK100::tStatus2& status) noexcept = 0;
    // Writes the timing values to the module's registers.
    virtual void applyTiming(nQVTESK100::tStatus2& status) noexcept = 0;
};

}  // namespace nQVKOR100
