// The insertion-loss table that some CA3 modules carry in their parallel flash: the loss of each
// signal path over a range of frequencies. It is read once, kept in memory, and answers the loss of
// one named path at one frequency by linear interpolation between the neighbouring table points.
// The frequency is in whatever unit the table's header uses; nothing is converted.
//
// A table that cannot be served (an unknown product, a path count that does not match the
// product's paths, a blank or damaged header) leaves the data invalid: every lookup then fails with
// -223100. The CA3 driver owns the object; the flash chip is only borrowed while it is built.
#pragma once

#include "hwPrimitives/eeprom/tSST39xx040FlashEEPROM.h"
#include "lib/utils/tCaseInsensitiveBasicString.h"
#include "platform/vek/tMap.h"

namespace nQVKOR100 {

class tInsertionLossData : public nQVVEK100::tKernelObject {
public:
    static constexpr u32 kBlockAddress = 0x40000;
    static constexpr u32 kBlockSize = 4096;
    static constexpr u32 kUnread = 0xFFFFFFFF;
    static constexpr u32 kNoLoss = 0xFFFFFFFF;

    tInsertionLossData(u32 productID, iFlashEEPROM& flash, tStatus2& status) noexcept;
    virtual ~tInsertionLossData() = default;
    tInsertionLossData(const tInsertionLossData&) = delete;
    tInsertionLossData& operator=(const tInsertionLossData&) = delete;

    // The loss of `path` (any case) at `frequency`, truncated towards the lower table point's side;
    // kNoLoss on any failure.
    u32 getInsertionLoss(tNameView path, u32 frequency, tStatus2& status) const noexcept;

    bool isValid() const noexcept { return valid_ != 0; }
    // The 10-bit signed reference value with bits 10 to 15 set when it is negative.
    u32 referenceValue() const noexcept { return reference_; }

private:
    void decodeHeader(const u8* block, tStatus2& status) noexcept;
    bool tableFits(tStatus2& status) const noexcept;
    void storeValues(u32 productID, const u8* block, tStatus2& status) noexcept;
    u64 pointCount() const noexcept { return u64{stop_ - start_} / step_ + 1; }

    u32 valid_ = 0;
    u32 firstHeader_ = kUnread;
    u32 secondHeader_ = kUnread;
    u32 reference_ = kUnread;
    u32 start_ = kUnread;
    u32 stop_ = kUnread;
    u32 step_ = kUnread;
    u32 pathCount_ = kUnread;
    nQVVEK100::tMap<tName, nQVVEK100::tVector<u32>> valuesByPath_;
};

// The loss at `x` between the table points (x0, y0) and (x1, y1), x0 <= x < x1, in fixed point with
// 64 fraction bits, never rounded towards y1.
u32 interpolateLoss(u32 x0, u32 y0, u32 x1, u32 y1, u32 x) noexcept;

}  // namespace nQVKOR100
