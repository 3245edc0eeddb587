// Bit fields of 32-bit words, exported for the other kernel modules.
#pragma once

#include "platform/qvTypes.h"

namespace nQVKOR100::nBitManipulation {

// Replaces bits position to position + width - 1 of the word by the value; bits shifted past bit 31
// are lost. A width of 0 or above 32, or a position of 32 or more, leaves the word unchanged.
void setField32(u32& word, u32 position, u32 width, u32 value) noexcept;
// Bits position to position + width - 1, right-aligned; 0 for a field that does not lie within the
// word.
u32 getField32(u32 word, u32 position, u32 width) noexcept;

}  // namespace nQVKOR100::nBitManipulation
