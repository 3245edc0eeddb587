// A 512-KB parallel flash chip of the SST39xx040 kind, written from the chip's side: byte reads,
// and command cycles that must come in their order. Byte program is 5555:AA, 2AAA:55, 5555:A0, then
// the byte at its address; sector erase is 5555:AA, 2AAA:55, 5555:80, 5555:AA, 2AAA:55, then 30 at
// an address of the sector. Programming can only clear bits; erasing sets the 4-KB sector to 0xFF.
// While a cycle runs, reads toggle bit 6 and commands are ignored and counted.
#pragma once

#include "platform/qvTypes.h"

#include <vector>

namespace nQVHost {

class tParallelFlashModel {
public:
    static constexpr u32 kSize = 0x80000;
    static constexpr u32 kSectorSize = 4096;

    struct tOperation {
        bool erase;
        u32 address;  // the sector's first address for an erase
        u8 value;
        bool operator==(const tOperation&) const = default;
    };

    tParallelFlashModel() : memory_(kSize, 0xFF) { }

    u8 read(u32 address);
    void write(u32 address, u8 value);

    std::vector<u8>& memory() { return memory_; }
    const std::vector<tOperation>& operations() const { return operations_; }
    // Writes that were no part of a command, or came while a cycle ran.
    u32 violations = 0;
    u64 programTime = 20;  // microseconds
    u64 eraseTime = 18000;

private:
    bool busy() const;

    std::vector<u8> memory_;
    std::vector<tOperation> operations_;
    u32 step_ = 0;  // of the command sequence
    u64 busyUntil_ = 0;
    u8 toggle_ = 0;
};

}  // namespace nQVHost
