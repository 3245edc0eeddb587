// The trigger routing of PXIA1 modules over its two routing registers: attributes 0 to 7 route
// trigger lines through register A, 9 to 16 through register B (bits 11 to 14, codes 8 to 15 for
// lines 0 to 7); 20 and 22 set bit 15 of A and B; 23 and 24 choose the trigger source of A and B
// from the table of the module. The source value 4 makes the module step on its own, so that the
// FIFO primitive leaves the scan's trigger waits out. A value outside its table is -223100 after the
// fallback has been written.
#pragma once

#include "hwPrimitives/fifo/tPXIA1FIFOPrimitive.h"
#include "topography/tRoutableResource.h"

namespace nQVKOR100 {

class tPXIA1RoutableResource final : public tRoutableResource, public iTriggerWaitSkip {
public:
    tPXIA1RoutableResource(iHWStorage* routingA, iHWStorage* routingB, const tGUID* driverGUID) noexcept
        : tRoutableResource(driverGUID), a_(routingA), b_(routingB)
    {
    }

    void setRoutingAttribute(u32 attribute, u32 value, tStatus2& status) noexcept override;
    void flush(tStatus2& status) noexcept override;
    u32 skipsTriggerWaits() const noexcept override { return skip_; }

private:
    void chooseSourceOfA(u32 value, tStatus2& status) noexcept;
    void chooseSourceOfB(u32 value, tStatus2& status) noexcept;
    // Bit 15 of a register: 1 for the value `one`, 0 for the other of 0 and 1; any other value is
    // -223100 with the bit 0.
    void setBit15(iHWStorage* storage, u32 value, u32 one, tStatus2& status) noexcept;

    iHWStorage* a_;
    iHWStorage* b_;
    u32 routeA_ = 0;
    u32 routeB_ = 0;
    u32 skip_ = 0;
};

}  // namespace nQVKOR100
