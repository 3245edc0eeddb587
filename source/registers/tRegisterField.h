// A bit field of a register storage with a range check. The primitives, module statuses and
// EEPROM-data objects embed their fields by value; the storage belongs to the driver.
#pragma once

#include "platform/tolm/hwStorage.h"
#include "platform/vek/memory.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

using nQVTOLM100::iHWStorage;

class tRegisterField : public nQVVEK100::tKernelObject {
public:
    // All ones in a field's width: the largest value it takes.
    static constexpr u32 onesOf(u32 width) noexcept { return width >= 32 ? 0xFFFFFFFF : (u32{1} << width) - 1; }

    tRegisterField() noexcept = default;
    tRegisterField(iHWStorage* storage, u32 position, u32 width) noexcept
        : tRegisterField(storage, position, width, onesOf(width))
    {
    }
    tRegisterField(iHWStorage* storage, u32 position, u32 width, u32 mask) noexcept
        : storage_(storage), position_(position), width_(width), mask_(mask)
    {
    }
    virtual ~tRegisterField() = default;
    tRegisterField(const tRegisterField&) noexcept = default;
    tRegisterField& operator=(const tRegisterField&) noexcept = default;

    // Puts the value into the image; a value with a bit outside the mask is -223114 and changes
    // nothing. The owner writes or flushes the storage afterwards.
    void set(u32 value, tStatus2& status) noexcept
    {
        if (status.isNotFatal() && (value & ~mask_) != 0) setError(status, kStatusFieldOverflow);
        if (storage_ != nullptr) storage_->set32(position_, width_, value, status);
    }
    // The field's value (from the module when the storage is volatile); 0 on an error.
    u32 get(tStatus2& status) const noexcept
    {
        return storage_ == nullptr || status.isFatal() ? 0 : storage_->get32(position_, width_, status);
    }

    iHWStorage* storage() const noexcept { return storage_; }
    u32 position() const noexcept { return position_; }
    u32 width() const noexcept { return width_; }
    u32 mask() const noexcept { return mask_; }

private:
    iHWStorage* storage_ = nullptr;
    u32 position_ = 0;
    u32 width_ = 0;
    u32 mask_ = 0;
};

}  // namespace nQVKOR100
