/*
 * Runs one flash command at a time against a byte array and a small state machine. A command
 * either acts and returns its byte, or breaks out of the switch to the shared end, which counts a
 * violation and returns 0xFF. Reading and programming share one address counter that wraps at
 * kSize.
 */
#include "host/carrier/tFlashChipModel.h"

#include <algorithm>

namespace nQVHost {

u8 tFlashChipModel::next()
{
    u8 byte = memory_[counter_ % kSize];
    counter_ = (counter_ + 1) % kSize;
    return byte;
}

void tFlashChipModel::putWord(u32 address, u32 value)
{
    for (u32 i = 0; i < 4; ++i) memory_[(address + i) % kSize] = static_cast<u8>(value >> (8 * i));
}

u8 tFlashChipModel::execute(u32 command, u32 address, u8 data)
{
    // An absent chip answers 0xFF to everything, and this is not counted as a violation.
    if (!present) return 0xFF;
    bool writing = state_ == tState::kWriting;
    switch (command) {
    case kProbe: return 0;
    case kStartIdRead:
        state_ = tState::kIdReading;
        manufacturerRead_ = false;
        return 0;
    case kReadManufacturer:
        if (state_ != tState::kIdReading) break;
        manufacturerRead_ = true;
        return manufacturer;
    case kReadAt:
        if (writing) break;
        state_ = tState::kReading;
        counter_ = address % kSize;
        return next();
    case kReadNext:
        if (state_ == tState::kIdReading && manufacturerRead_) return device;
        if (state_ != tState::kReading) break;
        return next();
    case kEndRead:  // the end commands are taken in any state
        if (!writing) state_ = tState::kIdle;
        return 0;
    case kBeginWrite: state_ = tState::kWriting; return 0;
    case kEraseSector: {
        if (!writing) break;
        // The division rounds down to the sector's start: with 4096-byte sectors, address 0x1234
        // erases 0x1000 to 0x1FFF.
        u32 start = address % kSize / sectorSize * sectorSize;
        std::fill(memory_.begin() + start, memory_.begin() + std::min(start + sectorSize, kSize), u8{0xFF});
        return 0;
    }
    case kProgramAt:
        if (!writing) break;
        counter_ = address % kSize;
        [[fallthrough]];
    case kProgramNext:
        if (!writing) break;
        // Programming can only clear bits: 0xF0 over a stored 0x3C leaves 0x30, so a sector must
        // be erased to get ones back.
        memory_[counter_] &= data;
        counter_ = (counter_ + 1) % kSize;
        return 0;
    case kEndProgramming: return 0;
    case kEndWrite: state_ = tState::kIdle; return 0;
    default: break;
    }
    ++violations;
    return 0xFF;
}

}  // namespace nQVHost
