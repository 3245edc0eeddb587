// The four registers of one of the carrier's six command-FIFO threads: control and status, a
// second status word, the FIFO's write port and the FIFO levels. Thread i's block lies at
// 0x1000 + 0x80 × i of the carrier's window; the carrier registers instance i with the marshal as
// "tThreadRegisterMap" followed by i.
#pragma once

#include "lib/registers/tRegisterMap.h"

namespace nQVTESSEL100 {

using nQVKOR100::fieldId;
using nQVKOR100::iBus;
using nQVKOR100::tStatus2;

namespace nThreadRegister {
inline constexpr u32 kControl = 0, kStatus = 1, kFIFOPort = 2, kLevels = 3;
inline constexpr u32 kCount = 4;

inline constexpr u32 kBusy = fieldId(7, kControl);  // bit 21
inline constexpr u32 kFreeEntries = fieldId(3, kLevels);  // bits 16-25, 512 when the FIFO is empty
}  // namespace nThreadRegister

constexpr u32 threadWindowOffset(u32 thread) noexcept { return 0x1000 + 0x80 * thread; }

extern const nQVKOR100::tMapLayout kThreadRegisterLayout;

class tThreadRegisterMap final : public nQVKOR100::tRegisterMap<nThreadRegister::kCount> {
public:
    tThreadRegisterMap(iBus* bus, u32 windowOffset, tStatus2& status) noexcept;

    // The start and stop strobes, in the shadow only.
    void setReg00Bit16(u32 v, tStatus2& s) noexcept { control().setBits(16, 1, v, s); }
    void setReg00Bit17(u32 v, tStatus2& s) noexcept { control().setBits(17, 1, v, s); }
    // Running, busy and the thread status flag, read from the hardware.
    u32 readReg00Bit20(tStatus2& s) noexcept { return control().readBits(20, 1, s); }
    u32 readReg00Bit21(tStatus2& s) noexcept { return control().readBits(21, 1, s); }
    u32 readReg00Bit22(tStatus2& s) noexcept { return control().readBits(22, 1, s); }
    // One word into the FIFO, written whatever the shadow holds.
    void writeReg10(u32 word, tStatus2& s) noexcept { at(nThreadRegister::kFIFOPort).write(0, word, s, 1); }
    u32 readReg14(tStatus2& s) noexcept { return at(nThreadRegister::kLevels).readBits(0, 32, s); }

private:
    nQVKOR100::tRegister control() noexcept { return at(nThreadRegister::kControl); }
};

}  // namespace nQVTESSEL100
