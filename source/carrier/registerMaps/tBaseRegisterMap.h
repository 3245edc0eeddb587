// The carrier's 22 base registers at the start of its bus window: flash access, relay-count
// control, slot pulse bits, the expansion bus, a free-running counter and identification words.
// The carrier creates one map per carrier at its start and registers it with the marshal as
// "tBaseRegisterMap".
#pragma once

#include "lib/registers/tRegisterMap.h"

namespace nQVTESSEL100 {

using nQVKOR100::fieldId;
using nQVKOR100::iBus;
using nQVKOR100::tStatus2;

// Register indices, named by byte offset. The generator's order is not the offset order.
namespace nBaseRegister {
inline constexpr u32 kReg00 = 0, kReg04 = 1, kReg08 = 2, kReg0C = 3, kReg10 = 4, kReg14 = 5, kReg20 = 6, kReg30 = 7,
                     kReg60 = 8, kReg64 = 9, kReg68 = 10, kReg6C = 11, kReg180 = 12, kReg184 = 13, kReg190 = 14,
                     kReg40 = 15, kReg44 = 16, kReg78 = 17, kReg7C = 18, kReg80 = 19, kReg84 = 20, kReg88 = 21;
inline constexpr u32 kCount = 22;

// Fields that other code names by id.
inline constexpr u32 kRelayCountBusy = fieldId(8, kReg40);  // bit 9
inline constexpr u32 kReady = fieldId(9, kReg40);  // bit 10
inline constexpr u32 kFlashMode = fieldId(1, kReg7C);  // bits 0-1
inline constexpr u32 kFlashApply = fieldId(2, kReg7C);  // bit 2
inline constexpr u32 kFlashAddress = fieldId(1, kReg80);  // bits 0-23
inline constexpr u32 kFlashDevice = fieldId(2, kReg80);  // bits 24-27: slot number - 1
inline constexpr u32 kFlashCommand = fieldId(1, kReg84);  // bits 0-3
inline constexpr u32 kFlashData = fieldId(3, kReg84);  // bits 16-23
inline constexpr u32 kFlashDone = fieldId(2, kReg88);  // bit 1
inline constexpr u32 kFlashReadData = fieldId(6, kReg88);  // bits 16-23
}  // namespace nBaseRegister

extern const nQVKOR100::tMapLayout kBaseRegisterLayout;

class tBaseRegisterMap final : public nQVKOR100::tRegisterMap<nBaseRegister::kCount> {
public:
    // The window always starts at offset 0 of the carrier's bus.
    tBaseRegisterMap(iBus* bus, tStatus2& status) noexcept;

    u32 readReg14Bit16(tStatus2& s) noexcept { return reg(nBaseRegister::kReg14).readBits(16, 1, s); }
    u32 readReg14Bit17(tStatus2& s) noexcept { return reg(nBaseRegister::kReg14).readBits(17, 1, s); }
    u32 readReg14Bit18(tStatus2& s) noexcept { return reg(nBaseRegister::kReg14).readBits(18, 1, s); }
    u32 readReg14Bit19(tStatus2& s) noexcept { return reg(nBaseRegister::kReg14).readBits(19, 1, s); }
    u32 readReg20(tStatus2& s) noexcept { return reg(nBaseRegister::kReg20).readBits(0, 32, s); }
    u32 readReg30Bit5(tStatus2& s) noexcept { return reg(nBaseRegister::kReg30).readBits(5, 1, s); }
    u32 readReg44Bits0to5(tStatus2& s) noexcept { return reg(nBaseRegister::kReg44).readBits(0, 6, s); }
    u32 readReg78Bits0to5(tStatus2& s) noexcept { return reg(nBaseRegister::kReg78).readBits(0, 6, s); }
    u32 readReg7CBits0to1(tStatus2& s) noexcept { return reg(nBaseRegister::kReg7C).readBits(0, 2, s); }
    u32 readReg184Bit28(tStatus2& s) noexcept { return reg(nBaseRegister::kReg184).readBits(28, 1, s); }
    u32 readReg184Bit29(tStatus2& s) noexcept { return reg(nBaseRegister::kReg184).readBits(29, 1, s); }
    u32 readReg184Bit31(tStatus2& s) noexcept { return reg(nBaseRegister::kReg184).readBits(31, 1, s); }
    void writeReg40Bit3(u32 v, tStatus2& s, u32 force) noexcept
    {
        reg(nBaseRegister::kReg40).writeBits(3, 1, v, s, force);
    }
    void writeReg60Bits0to5(u32 v, tStatus2& s, u32 force) noexcept
    {
        reg(nBaseRegister::kReg60).writeBits(0, 6, v, s, force);
    }
    void writeReg64Bits0to5(u32 v, tStatus2& s, u32 force) noexcept
    {
        reg(nBaseRegister::kReg64).writeBits(0, 6, v, s, force);
    }
    void writeReg80Bits0to23(u32 v, tStatus2& s, u32 force) noexcept
    {
        reg(nBaseRegister::kReg80).writeBits(0, 24, v, s, force);
    }
    void writeReg190Bits24to31(u32 v, tStatus2& s, u32 force) noexcept
    {
        reg(nBaseRegister::kReg190).writeBits(24, 8, v, s, force);
    }
    void setReg40Bits25to29(u32 v, tStatus2& s) noexcept { reg(nBaseRegister::kReg40).setBits(25, 5, v, s); }
    void setReg7CBit2(u32 v, tStatus2& s) noexcept { reg(nBaseRegister::kReg7C).setBits(2, 1, v, s); }
    void setReg180Bit31(u32 v, tStatus2& s) noexcept { reg(nBaseRegister::kReg180).setBits(31, 1, v, s); }

    // The free-running counter at 0x20, for the hardware time base.
    nQVKOR100::tRegister counterRegister() noexcept { return reg(nBaseRegister::kReg20); }

private:
    nQVKOR100::tRegister reg(u32 index) noexcept { return at(index); }
};

}  // namespace nQVTESSEL100
