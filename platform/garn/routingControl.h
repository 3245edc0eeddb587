// Test controls of the routing library. Never included by the driver.
#pragma once

#include "platform/garn/routing.h"

#include <string>

namespace nQVGARN210::nTest {

// The node that the pool keeps under the GUID; null when there is none.
const tRoutingDeviceNode* pooledNode(const nQVULM100::tGUID& guid);
u64 pooledNodes();
// How often the GUID's resources were reserved.
u32 reservations(const nQVULM100::tGUID& guid);
// Decompressed records not yet cleaned up, of topographies and of components.
u64 liveTopographies() noexcept;
u64 liveComponents() noexcept;
// How often a block of that byte count was decompressed (topographies and components).
u32 decompressions(u32 byteCount);
// The next addDevice, reserveAll, removeDevice or decompression fails with the code (0 takes it back).
void failNextAdd(i32 code) noexcept;
void failNextReserve(i32 code) noexcept;
void failNextRemove(i32 code) noexcept;
void failNextDecompression(i32 code) noexcept;
// Forgets the pool's nodes (without destroying them), the counts and the faults.
void resetRouting();

}  // namespace nQVGARN210::nTest
