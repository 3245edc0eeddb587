#include "lib/utils/nVekTree.h"

#include "platform/vek/tVector.h"

#include <array>

namespace nVekTree {

using namespace nQVKOR100;

namespace {

constexpr u64 kGUIDOffset = 8;  // after the two u32 values
constexpr u32 kGUIDLength = 16;  // the second u32: the length of what follows

bool hasNode(nQVVEK100::iDevice* node, tStatus2& status) noexcept
{
    if (status.isFatal()) return false;
    if (node == nullptr) setError(status, kStatusDeviceUnknown);
    return node != nullptr;
}

void putU32(u8* at, u32 value) noexcept
{
    for (u32 i = 0; i < 4; ++i) at[i] = static_cast<u8>(value >> (8 * i));
}

}  // namespace

void writeGUIDAttribute(nQVVEK100::iDevice* node, const nQVULM100::tGUID& guid, tStatus2& status) noexcept
{
    if (!hasNode(node, status)) return;
    auto* block = static_cast<u8*>(nQVVEK100::_memNewUsingKernel(kGUIDBlockBytes));
    if (block == nullptr) return setOutOfMemory(status);
    putU32(block, 0);
    putU32(block + 4, kGUIDLength);
    for (u64 i = 0; i < kGUIDLength; ++i) block[kGUIDOffset + i] = guid.bytes()[i];
    node->setBlockAttribute(kGUIDAttribute, block, kGUIDBlockBytes, status);
    nQVVEK100::_memDelete(block);
}

void readGUIDAttribute(nQVVEK100::iDevice* node, nQVULM100::tGUID& guid, tStatus2& status) noexcept
{
    if (!hasNode(node, status)) return;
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
