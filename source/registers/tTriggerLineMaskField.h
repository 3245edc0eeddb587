// The driver's holder of bits 0 to 8 of register 61 of CA2 and CA3 modules on PXI, which two users
// share: the trigger-line routable resource sets its routing part, the FIFO primitive the generate
// lines of its scan. The bits always hold the two parts ORed, and neither user clears the other's.
// A module without that register gets a field without a storage, which writes nothing. The driver
// owns it; the users only point to it.
#pragma once

#include "platform/tolm/hwStorage.h"
#include "platform/vek/memory.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

class tTriggerLineMaskField : public nQVVEK100::tKernelObject {
public:
    static constexpr u32 kWidth = 9;

    // Clears the bits in the module.
    tTriggerLineMaskField(nQVTOLM100::iHWStorage* storage, tStatus2& status) noexcept : storage_(storage)
    {
        apply(status);
    }
    virtual ~tTriggerLineMaskField() = default;

    void setRoutingPart(u32 bits) noexcept { routing_ = bits; }
    void setFIFOPart(u32 bits) noexcept { fifo_ = bits; }
    u32 routingPart() const noexcept { return routing_; }
    u32 fifoPart() const noexcept { return fifo_; }

    // With a register, writes both parts to the module.
    void apply(tStatus2& status) noexcept
    {
        if (status.isFatal() || storage_ == nullptr) return;
        storage_->set32(0, kWidth, routing_ | fifo_, status);
        storage_->flush(status);
    }

    nQVTOLM100::iHWStorage* storage() const noexcept { return storage_; }

private:
    nQVTOLM100::iHWStorage* storage_;
    u32 routing_ = 0;
    u32 fifo_ = 0;
};

}  // namespace nQVKOR100
