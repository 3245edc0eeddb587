// One slot's memory block: 512 words of four packed 3-bit fields at 0x000 to 0x7FC and 1024 plain
// words at 0x1000 to 0x1FFC, one register each. Slot i's block lies at 0x5000 + 0x4000 × i of the
// carrier's window, 0x1000 above its slot registers. Inside the system only the plain words are
// used, by the slot primitive; user mode reaches all of them through the marshal.
#pragma once

#include "lib/registers/tRegisterMap.h"

namespace nQVTESSEL100 {

using nQVKOR100::iBus;
using nQVKOR100::tStatus2;

namespace nSlotRam {
inline constexpr u32 kPackedWords = 512;
inline constexpr u32 kPlainWords = 1024;
inline constexpr u32 kCount = kPackedWords + kPlainWords;
inline constexpr u32 kPlainOffset = 0x1000;
}  // namespace nSlotRam

constexpr u32 slotRamWindowOffset(u32 slot) noexcept { return 0x5000 + 0x4000 * slot; }

extern const nQVKOR100::tMapLayout kSlotRamRegisterLayout;

class tSlotRamRegisterMap final : public nQVKOR100::tRegisterMap<nSlotRam::kCount> {
public:
    tSlotRamRegisterMap(iBus* bus, u32 windowOffset, tStatus2& status) noexcept;

    // Plain word n (0 to 1023), register 512 + n.
    nQVKOR100::tRegister word(u32 n) noexcept { return at(nSlotRam::kPackedWords + n); }
};

}  // namespace nQVTESSEL100
