// Pool memory of the kernel: tagged blocks from the non-paged, paged or non-paged no-execute pool.
// Blocks come from the platform's kernel allocator, so they count as its blocks and its fault
// injection applies to them.
#pragma once

#include "platform/qvTypes.h"

namespace nKernel {

enum class tPoolType : u32 { kNonPaged = 0, kPaged = 1, kNonPagedNx = 512 };

// A four-character pool tag as the kernel stores it: the first character in the lowest byte.
constexpr u32 makeTag(const char (&text)[5]) noexcept
{
    return static_cast<u32>(static_cast<u8>(text[0])) | static_cast<u32>(static_cast<u8>(text[1])) << 8 |
        static_cast<u32>(static_cast<u8>(text[2])) << 16 | static_cast<u32>(static_cast<u8>(text[3])) << 24;
}

// Null when the pool cannot give the block.
[[nodiscard]] void* allocatePool(tPoolType type, u64 size, u32 tag) noexcept;
void freePool(void* block) noexcept;

}  // namespace nKernel
