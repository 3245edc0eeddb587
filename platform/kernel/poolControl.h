// Test controls of the kernel pool. Never included by the driver.
#pragma once

#include "platform/kernel/pool.h"

namespace nKernel::nTest {

// Live pool blocks with the tag (any type), and of the tag in one pool type.
u64 poolBlocks(u32 tag) noexcept;
u64 poolBlocks(u32 tag, tPoolType type) noexcept;

}  // namespace nKernel::nTest
