// Pool tags and the pool type of the package wrapper's own allocations.
#pragma once

#include "platform/kernel/pool.h"

namespace nQVKOR100 {

inline constexpr u32 kListTag = nKernel::makeTag("vek ");
inline constexpr u32 kChildTag = nKernel::makeTag("chld");

// Non-paged, or non-paged no-execute where the system has it (chosen at load).
nKernel::tPoolType wrapperPoolType() noexcept;

}  // namespace nQVKOR100
