// The flash command table: the access modes and the commands of the slot flash controller behind
// base registers 0x7C to 0x88. The carrier fills it with kCarrierFlashCommands, and every flash
// access, operation and sector access keeps a copy.
#pragma once

#include "platform/qvTypes.h"

namespace nQVTESSEL100 {

enum class tFlashWord : u32 {
    kIdleMode,  // access mode outside flash work
    kFlashMode,  // access mode for flash work
    kEndRead,  // ends a read or an id read
    kReadManufacturer,  // the first id byte
    kReadAt,  // the byte at the address: starts a read
    kReadNext,  // the next byte; after the manufacturer, the device id
    kStartIdRead,
    kEndSectorWrite,  // last command of a sector write
    kBeginSectorWrite,  // first command of a sector write
    kProgramAt,  // programs the byte at the address: the first byte of a sector
    kProgramNext,
    kEraseSector,  // erases the sector at the address
    kEndProgramming,
    kProbe,  // a result of 0 means that a chip answers
    kCount,
};

struct tFlashCommandTable {
    u32 words[static_cast<u32>(tFlashWord::kCount)];

    constexpr u32 operator[](tFlashWord word) const noexcept { return words[static_cast<u32>(word)]; }
};

inline constexpr tFlashCommandTable kCarrierFlashCommands = {{1, 2, 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 14}};

}  // namespace nQVTESSEL100
