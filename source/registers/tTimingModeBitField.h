// The driver's holder of bit 26 of register 61 of CA2 and CA3 modules on PXI, which the timing
// primitive sets. A module without that register gets a field without a storage, which writes
// nothing. The driver owns it; the timing primitive only points to it.
#pragma once

#include "platform/tolm/hwStorage.h"
#include "platform/vek/memory.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

class tTimingModeBitField : public nQVVEK100::tKernelObject {
public:
    static constexpr u32 kBit = 26;

    // Clears the bit in the module.
    tTimingModeBitField(nQVTOLM100::iHWStorage* storage, tStatus2& status) noexcept : storage_(storage)
    {
        apply(0, status);
    }
    virtual ~tTimingModeBitField() = default;

    // Takes the value and, with a register, writes it to the module.
    void apply(u32 value, tStatus2& status) noexcept
    {
        value_ = value;
        if (status.isFatal() || storage_ == nullptr) return;
        storage_->set32(kBit, 1, value, status);
        storage_->flush(status);
    }

    u32 value() const noexcept { return value_; }
    nQVTOLM100::iHWStorage* storage() const noexcept { return storage_; }

private:
    nQVTOLM100::iHWStorage* storage_;
    u32 value_ = 0;
};

}  // namespace nQVKOR100
