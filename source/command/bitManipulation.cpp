#include "command/bitManipulation.h"

namespace nQVKOR100::nBitManipulation {

namespace {

u32 maskOf(u32 width) noexcept
{
    if (width == 0 || width > 32) return 0;
    return width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
}

}  // namespace

void setField32(u32& word, u32 position, u32 width, u32 value) noexcept
{
    if (position >= 32) return;
    u32 mask = maskOf(width) << position;
    word = (word & ~mask) | ((value << position) & mask);
}

u32 getField32(u32 word, u32 position, u32 width) noexcept
{
    if (width == 0 || width > 32 || u64{position} + width > 32) return 0;
    return (word >> position) & maskOf(width);
}

}  // namespace nQVKOR100::nBitManipulation
