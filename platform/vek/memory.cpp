#include "platform/vek/memory.h"
#include "platform/vek/allocatorControl.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace nQVVEK100 {
namespace {

// Each block carries its size in front, so that freeing can keep the byte count.
struct alignas(std::max_align_t) tHeader {
    u64 size;
};

std::mutex gLock;
u64 gLiveBlocks = 0;
u64 gLiveBytes = 0;
u64 gCalls = 0;
u64 gFailAt = 0;
bool gFailLater = false;
u64 gInjected = 0;
bool gPaused = false;
u64 gPoolLimit = nTest::kDefaultPoolLimit;

bool refuse(u64 size)
{
    if (!gPaused) {
        ++gCalls;
        if (gFailAt != 0 && (gCalls == gFailAt || (gFailLater && gCalls > gFailAt))) {
            ++gInjected;
            return true;
        }
    }
    return size > gPoolLimit || gLiveBytes > gPoolLimit - size;
}

}  // namespace

void* _memNewUsingKernel(u64 size) noexcept
{
    std::lock_guard guard(gLock);
    if (refuse(size)) return nullptr;
    auto* header = static_cast<tHeader*>(std::malloc(sizeof(tHeader) + size));
    if (header == nullptr) return nullptr;
    header->size = size;
    ++gLiveBlocks;
    gLiveBytes += size;
    return header + 1;
}

void _memDelete(void* block) noexcept
{
    if (block == nullptr) return;
    auto* header = static_cast<tHeader*>(block) - 1;
    {
        std::lock_guard guard(gLock);
        --gLiveBlocks;
        gLiveBytes -= header->size;
    }
    std::free(header);
}

namespace nTest {

tAllocatorCounts allocatorCounts() noexcept
{
    std::lock_guard guard(gLock);
    return {gLiveBlocks, gLiveBytes, gCalls};
}

void failAllocation(u64 n, bool andAllLater) noexcept
{
    std::lock_guard guard(gLock);
    gCalls = 0;
    gFailAt = n;
    gFailLater = andAllLater;
    gInjected = 0;
}

u64 injectedFailures() noexcept
{
    std::lock_guard guard(gLock);
    return gInjected;
}

void pauseAllocationFailures(bool paused) noexcept
{
    std::lock_guard guard(gLock);
    gPaused = paused;
}

void setPoolLimit(u64 bytes) noexcept
{
    std::lock_guard guard(gLock);
    gPoolLimit = bytes;
}

}  // namespace nTest
}  // namespace nQVVEK100
