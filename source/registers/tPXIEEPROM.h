// The serial EEPROM of a PXI module on its serial line: a Microwire EEPROM of 2048 bytes (type 0,
// chip select active high, 11 address bits) or an SPI EEPROM of 8192 bytes (type 1, chip select
// active low, 16 address bits). Every byte is one command with its own chip-select cycle; writes go
// in pieces that never cross a 32-byte page, each byte enabled, written and waited for.
//
// The line belongs to the PXI storage factory and must outlive this object.
#pragma once

#include "registers/iEEPROM.h"
#include "registers/tSerial.h"
#include "utility/tAdaptivePollInterval.h"

namespace nQVKOR100 {

class tPXIEEPROM final : public iEEPROM {
public:
    static constexpr u32 kPageBytes = 32;

    tPXIEEPROM(u32 type, iSerial* line, u32 serialRegister, u32 size, tStatus2& status) noexcept;
    ~tPXIEEPROM() override;

    void initialize(u32 type, iSerial* line, u32 serialRegister, u32 size, tStatus2& status) noexcept;

    void blockRead(u32 offset, u32 count, u8* buffer, tStatus2& status) noexcept override;
    void blockWrite(u32 offset, u32 count, const u8* data, tStatus2& status) noexcept override;
    void startSerialOp(tStatus2& status) noexcept override;
    void endSerialOp(tStatus2& status) noexcept override;
    tType getType(tStatus2&) noexcept override { return type_; }
    nQVTOLM100::iHWStorage* getHWStoragePtr(tStatus2&) noexcept override { return nullptr; }

    // Waits until the EEPROM has finished its write cycle, at most 15 ms.
    void waitForEEPROMReady(tStatus2& status) noexcept;

    u32 size() const noexcept { return size_; }

private:
    struct tCommand {
        u32 opcode;
        u32 shift;
        u32 clocks;
    };

    // Clocks one command word out, most significant bit first; gives what came in.
    u32 send(u32 word, u32 clocks, tStatus2& status) noexcept;
    void endCommand(tStatus2& status) noexcept;
    void writePage(u32 offset, u32 count, const u8* data, tStatus2& status) noexcept;
    bool isBusy(tStatus2& status) noexcept;

    tCommand read_{};
    tCommand writeEnable_{};
    tCommand write_{};
    iSerial* line_ = nullptr;
    u32 size_ = 0;
    u32 register_ = 0;
    tType type_ = kMicrowire;
    u32 chipSelect_ = 1;  // the level of the chip-select line while a command runs
    u32 serialOpOpen_ = 0;
    tAdaptivePollInterval poll_;  // the steps of the ready wait
};

// The word over its `count` low bits in reverse order.
u32 reverseBits(u32 word, u32 count) noexcept;

}  // namespace nQVKOR100
