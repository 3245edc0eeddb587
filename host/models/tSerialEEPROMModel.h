// A serial EEPROM as it sees the lines of a bit-serial register: bit 0 data in (and data out when
// read), bit 1 chip select, bit 2 clock. It samples the data line on each rising clock edge while
// selected, and shows its next output bit after that edge.
//
// Microwire (2048 bytes, chip select active high): a start bit, a 2-bit opcode and 11 address bits;
// READ (10) shifts the byte out, WRITE (01) takes 8 data bits, ERASE (11) sets the byte to 0xFF,
// and 00 11 enables writing (EWEN), 00 00 disables it. While selected and not reading, the data line
// shows ready (1) or busy (0).
//
// SPI (8192 bytes, chip select active low): an 8-bit opcode; READ (3) and WRITE (2) take a 16-bit
// address; WRITE takes data bytes within one 32-byte page and programs them when the chip select
// goes high; WREN (6), WRDI (4), RDSR (5, status: bit 0 write in progress, bit 1 write enabled).
//
// A write needs writing to be enabled and the chip idle; otherwise it is refused and counted.
#pragma once

#include "platform/qvTypes.h"

#include <vector>

namespace nQVHost {

class tSerialEEPROMModel {
public:
    enum class tKind { kMicrowire, kSPI };
    struct tCommand {
        u32 opcode;  // Microwire: the 2-bit opcode, or 4 + the two bits after 00; SPI: the byte
        u32 address;
        u32 data;
        bool operator==(const tCommand&) const = default;
    };

    explicit tSerialEEPROMModel(tKind kind);

    void write(u32 lines);
    u32 read() const;

    tKind kind() const { return kind_; }
    std::vector<u8>& memory() { return memory_; }
    const std::vector<tCommand>& commands() const { return commands_; }
    // The clock edges seen since the start, and while the chip was deselected.
    u64 risingEdges = 0;
    u32 refusedWrites = 0;
    bool staysBusy = false;
    u64 writeTime = 3000;  // microseconds of a write or erase cycle

private:
    bool selected() const;
    void rise(u32 in);
    void microwireBit(u32 in);
    void spiBit(u32 in);
    void startCycle();
    void spiDeselected();
    bool busy() const;

    tKind kind_;
    std::vector<u8> memory_;
    std::vector<tCommand> commands_;
    u32 lines_;
    u32 out_ = 1;
    // The command being received.
    u32 bits_ = 0;
    u32 shift_ = 0;
    bool started_ = false;
    bool done_ = false;
    u32 opcode_ = 0;
    u32 address_ = 0;
    bool reading_ = false;
    u32 outByte_ = 0;
    u32 outBit_ = 0;
    std::vector<u8> pending_;  // SPI bytes to program
    bool writeEnabled_ = false;
    unsigned long long busyUntil_ = 0;
};

}  // namespace nQVHost
