// The trigger routing of CA1, CA2 and CA3 modules. Attributes 0 to 7 route the module's output
// trigger onto trigger line n (routing register bits 11 to 14, code 7 + n, and the line's bit in the
// mask field's routing part); 8 to 16 choose the line that the scan's generate placeholder stands
// for, 19 the source of its wait placeholder; 17, 18, 20 and 21 set further bits. The CA3 form has
// no auxiliary or chassis trigger register but a trigger register of its own.
#pragma once

#include "hwPrimitives/fifo/tCA1And2FIFOPrimitive.h"
#include "registers/tTriggerLineMaskField.h"
#include "topography/tRoutableResource.h"

namespace nQVKOR100 {

class tCA1And2RoutableResource final : public tRoutableResource {
public:
    // The auxiliary register may be null; the chassis trigger register is null but on VOLX CA2.
    tCA1And2RoutableResource(iHWStorage* routing, iHWStorage* auxiliary, iHWStorage* chassisTrigger,
        tTriggerLineMaskField* mask, tCA1And2FIFOPrimitive* fifo, const tGUID* driverGUID) noexcept;
    // The CA3 form.
    tCA1And2RoutableResource(iHWStorage* routing, tTriggerLineMaskField* mask, tCA1And2FIFOPrimitive* fifo,
        const tGUID* driverGUID, iHWStorage* ca3Trigger) noexcept;

    void setRoutingAttribute(u32 attribute, u32 value, tStatus2& status) noexcept override;
    void flush(tStatus2& status) noexcept override;
    virtual void setAuxiliaryRouting(u32 value, tStatus2& status) noexcept;

    u32 outputRoute() const noexcept { return outputRoute_; }

private:
    void chooseGenerateLine(u32 code, u32 value, tStatus2& status) noexcept;

    iHWStorage* routing_;
    iHWStorage* auxiliary_;
    iHWStorage* chassisTrigger_;
    tTriggerLineMaskField* mask_;
    tCA1And2FIFOPrimitive* fifo_;
    u32 outputRoute_ = 0;
    u32 generateLine_ = 0;
    iHWStorage* ca3Trigger_ = nullptr;
};

}  // namespace nQVKOR100
