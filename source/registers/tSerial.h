// A bit-serial line over one 32-bit register of a PXI window: bit 0 carries data (out when written,
// in when read), bit 1 the chip select, bit 2 the clock. Its lock keeps whole EEPROM operations of
// the threads that share the device apart; the bit-level accesses themselves take no lock.
#pragma once

#include "platform/ulm/tCastable.h"
#include "platform/vek/bus.h"
#include "platform/vek/sync.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

class iSerial : public nQVULM100::tCastableClass<iSerial, nQVULM100::iCastable>, public nQVVEK100::tKernelObject {
public:
    virtual ~iSerial() = default;
    virtual u32 read32(u32 reg, tStatus2& status) noexcept = 0;
    virtual void write32(u32 reg, u32 value, u32 unused, tStatus2& status) noexcept = 0;
    // Clocks out the `clocks` low bits of `data`, least significant first, with the chip-select line
    // at bit 0 of `chipSelect`; the bits read after each rising edge arrive most significant first in
    // `in`.
    virtual void clkOut32(u32 reg, u32 data, u32 clocks, u32 chipSelect, u32& in, tStatus2& status) noexcept = 0;
    virtual void startSerialOp(tStatus2& status) noexcept = 0;
    virtual void endSerialOp(tStatus2& status) noexcept = 0;
};

class tSerial final : public nQVULM100::tCastableClass<tSerial, iSerial> {
public:
    // Neither bus nor window is owned.
    tSerial(nQVVEK100::iBus* bus, u32 window, tStatus2& status) noexcept;
    ~tSerial() override;
    tSerial(const tSerial&) = delete;
    tSerial& operator=(const tSerial&) = delete;

    u32 read32(u32 reg, tStatus2& status) noexcept override;
    void write32(u32 reg, u32 value, u32 unused, tStatus2& status) noexcept override;
    void clkOut32(u32 reg, u32 data, u32 clocks, u32 chipSelect, u32& in, tStatus2& status) noexcept override;
    void startSerialOp(tStatus2& status) noexcept override;
    void endSerialOp(tStatus2& status) noexcept override;

private:
    nQVVEK100::iBus* bus_;
    u32 window_;
    nQVVEK100::iSync* lock_ = nullptr;
};

}  // namespace nQVKOR100
