// The eleven registers of one card slot: slot control and status, the card's relay close and open
// times, identity values from the card's identification record and a few single-bit settings.
// Slot i's block lies at 0x4000 × (i + 1) of the carrier's window; the carrier registers instance i
// with the marshal as "tSlotRegisterMap" followed by i and hands it to slot i's primitive.
#pragma once

#include "lib/registers/tRegisterMap.h"

namespace nQVTESSEL100 {

using nQVKOR100::fieldId;
using nQVKOR100::iBus;
using nQVKOR100::tStatus2;

// Register indices in the generator's order, which is not the offset order.
namespace nSlotRegister {
inline constexpr u32 kControl = 0, kReg100 = 1, kCloseTime = 2, kOpenTime = 3, kReg0C = 4, kReg10 = 5, kReg14 = 6,
                     kReg18 = 7, kReg1C = 8, kReg20 = 9, kReg24 = 10;
inline constexpr u32 kCount = 11;
}  // namespace nSlotRegister

constexpr u32 slotWindowOffset(u32 slot) noexcept { return 0x4000 * (slot + 1); }

extern const nQVKOR100::tMapLayout kSlotRegisterLayout;

class tSlotRegisterMap final : public nQVKOR100::tRegisterMap<nSlotRegister::kCount> {
public:
    tSlotRegisterMap(iBus* bus, u32 windowOffset, tStatus2& status) noexcept;

    // The slot status flag and the busy bit, read from the hardware; 1 under an error.
    u32 readReg00Bit14(tStatus2& s) noexcept { return at(nSlotRegister::kControl).readBits(14, 1, s); }
    u32 readReg00Bit15(tStatus2& s) noexcept { return at(nSlotRegister::kControl).readBits(15, 1, s); }
    // The enable and disable strobes, in the shadow only.
    void setReg00Bit11(u32 v, tStatus2& s) noexcept { at(nSlotRegister::kControl).setBits(11, 1, v, s); }
    void setReg00Bit12(u32 v, tStatus2& s) noexcept { at(nSlotRegister::kControl).setBits(12, 1, v, s); }
    void writeReg20Bit0(u32 v, tStatus2& s, u32 force) noexcept
    {
        at(nSlotRegister::kReg20).writeBits(0, 1, v, s, force);
    }
    void writeReg24Bit0(u32 v, tStatus2& s, u32 force) noexcept
    {
        at(nSlotRegister::kReg24).writeBits(0, 1, v, s, force);
    }
    void flushReg18(tStatus2& s, u32 force) noexcept { at(nSlotRegister::kReg18).flush(s, force); }
    void flushReg1C(tStatus2& s, u32 force) noexcept { at(nSlotRegister::kReg1C).flush(s, force); }
};

}  // namespace nQVTESSEL100
