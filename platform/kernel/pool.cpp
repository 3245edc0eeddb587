/*
 * Hands out kernel blocks and records the tag and type of each live one under gLock, so that tests
 * can count what has not yet been given back.
 */
#include "platform/kernel/pool.h"
#include "platform/kernel/poolControl.h"
#include "platform/vek/memory.h"

#include <map>
#include <mutex>

namespace nKernel {
namespace {

struct tBlockInfo {
    u32 tag;
    tPoolType type;
};

std::mutex gLock;
std::map<const void*, tBlockInfo>& blocks()
{
    static std::map<const void*, tBlockInfo> live;
    return live;
}

}  // namespace

void* allocatePool(tPoolType type, u64 size, u32 tag) noexcept
{
    void* block = nQVVEK100::_memNewUsingKernel(size);
    if (block == nullptr) return nullptr;
    std::lock_guard guard(gLock);
    blocks()[block] = tBlockInfo{tag, type};
    return block;
}

void freePool(void* block) noexcept
{
    if (block == nullptr) return;
    {
        std::lock_guard guard(gLock);
        // The record goes before the memory: once freed, the address may be handed to another
        // thread, whose new record a later erase would remove.
        blocks().erase(block);
    }
    nQVVEK100::_memDelete(block);
}

namespace nTest {

u64 poolBlocks(u32 tag) noexcept
{
    std::lock_guard guard(gLock);
    u64 count = 0;
    for (const auto& [block, info] : blocks()) count += info.tag == tag ? 1 : 0;
    return count;
}

u64 poolBlocks(u32 tag, tPoolType type) noexcept
{
    std::lock_guard guard(gLock);
    u64 count = 0;
    for (const auto& [block, info] : blocks()) count += info.tag == tag && info.type == type ? 1 : 0;
    return count;
}

}  // namespace nTest
}  // namespace nKernel
