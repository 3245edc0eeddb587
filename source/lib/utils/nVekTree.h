// A device's GUID kept as a block attribute of its device-tree node: 24 bytes, a u32 0, a u32 16 (the
// length of what follows), then the 16 bytes of the GUID.
#pragma once

#include "platform/ulm/tGUID.h"
#include "platform/vek/deviceTree.h"
#include "status/tStatus.h"

namespace nVekTree {

inline constexpr u32 kGUIDAttribute = 0x4944;
inline constexpr u64 kGUIDBlockBytes = 24;

// Sets the node's GUID block: -50004 without a node; the block comes from the kernel allocator
// (-50352 when it cannot be had) and goes back to it once the node holds a copy.
void writeGUIDAttribute(nQVVEK100::iDevice* node, const nQVULM100::tGUID& guid, nQVKOR100::tStatus2& status) noexcept;
// The GUID of the node: -50004 without a node, -50104 when the node has no GUID block or a block too
// short to hold one.
void readGUIDAttribute(nQVVEK100::iDevice* node, nQVULM100::tGUID& guid, nQVKOR100::tStatus2& status) noexcept;

}  // namespace nVekTree
