#include "lib/utils/nVekTree.h"

#include "platform/vek/tVector.h"

#include <array>

namespace nVekTree {

using namespace nQVKOR100;

namespace {

constexpr u64 kGUIDOffset = 8;  // after the two u32 values

}  // namespace

void readGUIDAttribute(nQVVEK100::iDevice* node, nQVULM100::tGUID& guid, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (node == nullptr) {
        setError(status, kStatusDeviceUnknown);
        return;
    }
    nQVVEK100::tVector<u8> block;
    node->getBlockAttribute(kGUIDAttribute, block, status);
    if (status.isFatal()) return;
    if (block.size() < kGUIDBlockBytes) {
        setError(status, kStatusMissing);
        return;
    }
    std::array<u8, 16> bytes{};
    for (u64 i = 0; i < bytes.size(); ++i) bytes[i] = block[kGUIDOffset + i];
    guid = nQVULM100::tGUID(bytes);
}

}  // namespace nVekTree
