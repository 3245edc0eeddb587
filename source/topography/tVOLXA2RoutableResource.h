// The trigger routing of VOLXA2 modules over registers 1 and 52, and the FIFO primitive's
// end-of-start flag. Attributes 2 and 7 both ask for bit 15 of register 1: once both have asked,
// they must agree.
#pragma once

#include "hwPrimitives/fifo/tVOLXA2FIFOPrimitive.h"
#include "topography/tRoutableResource.h"

namespace nQVKOR100 {

class tVOLXA2RoutableResource final : public tRoutableResource {
public:
    static constexpr u32 kUnset = 0xFFFFFFFF;

    tVOLXA2RoutableResource(
        iHWStorage* register1, iHWStorage* register52, tVOLXA2FIFOPrimitive* fifo, const tGUID* driverGUID) noexcept
        : tRoutableResource(driverGUID), register1_(register1), register52_(register52), fifo_(fifo)
    {
    }

    void setRoutingAttribute(u32 attribute, u32 value, tStatus2& status) noexcept override;
    void flush(tStatus2& status) noexcept override;

private:
    // Agrees request `a` with `b`, then writes bit 15 when `a` is set.
    void checkBit15(u32& a, u32 b, tStatus2& status) noexcept;

    iHWStorage* register1_;
    iHWStorage* register52_;
    tVOLXA2FIFOPrimitive* fifo_;
    u32 bit5Source_ = 0;
    u32 bit6Value_ = 0;
    u32 bit15OfAttribute2_ = kUnset;
    u32 bit15OfAttribute7_ = kUnset;
};

}  // namespace nQVKOR100
