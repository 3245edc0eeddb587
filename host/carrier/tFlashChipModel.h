// One slot's flash chip as the carrier's flash controller drives it: its own address counter, an
// id read, byte reads, and a write sequence in which erasing sets a sector to 0xFF and programming
// can only clear bits. Reads, programming and erasing outside their sequence do nothing and are
// counted; the end commands are taken in any state.
#pragma once

#include "platform/qvTypes.h"

#include <vector>

namespace nQVHost {

class tFlashChipModel {
public:
    // The command codes the controller passes on, as the chip's data sheet numbers them.
    enum tCommand : u32 {
        kEndRead = 0,
        kReadManufacturer = 1,
        kReadAt = 2,
        kReadNext = 3,
        kStartIdRead = 4,
        kEndWrite = 6,
        kBeginWrite = 7,
        kProgramAt = 8,
        kProgramNext = 9,
        kEraseSector = 10,
        kEndProgramming = 11,
        kProbe = 14,
    };

    static constexpr u32 kSize = 0x20000;

    tFlashChipModel() : memory_(kSize, 0xFF) { }

    // The data byte the command gives back.
    u8 execute(u32 command, u32 address, u8 data);

    std::vector<u8>& memory() { return memory_; }
    // Little-endian words, as the card programmer puts them.
    void putWord(u32 address, u32 value);
    u32 sectorSize = 4096;
    bool present = true;
    // The ids the chip answers an id read with; another maker's chip answers others.
    u8 manufacturer = 191;
    u8 device = 73;
    // Commands that came outside their sequence, or that the chip does not know.
    u32 violations = 0;

private:
    enum class tState { kIdle, kReading, kIdReading, kWriting };

    u8 next();

    std::vector<u8> memory_;
    tState state_ = tState::kIdle;
    u32 counter_ = 0;
    bool manufacturerRead_ = false;
};

}  // namespace nQVHost
