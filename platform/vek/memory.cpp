#include "platform/vek/memory.h"
#include "platform/vek/allocatorControl.h"

#include <atomic>
#include <cstdlib>

namespace nQVVEK100 {
namespace {

// Each block carries its size in front, so that freeing can keep the byte count.
struct alignas(std::max_align_t) tHeader {
    u64 size;
};

// Counters rather than a lock: the driver allocates on every request, from many threads.
std::atomic<u64> gLiveBlocks = 0;
std::atomic<u64> gLiveBytes = 0;
std::atomic<u64> gCalls = 0;
std::atomic<u64> gFailAt = 0;
std::atomic<bool> gFailLater = false;
std::atomic<u64> gInjected = 0;
std::atomic<u64> gPoolLimit = nTest::kDefaultPoolLimit;

constexpr auto kRelaxed = std::memory_order_relaxed;

// Counts the call, and tells whether the test controls fail it.
bool injected()
{
    const u64 call = gCalls.fetch_add(1, kRelaxed) + 1;
    const u64 failAt = gFailAt.load(std::memory_order_acquire);
    if (failAt == 0 || call < failAt || (call > failAt && !gFailLater.load(kRelaxed))) return false;
    gInjected.fetch_add(1, kRelaxed);
    return true;
}

// Adds the block to the live bytes unless that would pass the pool size.
bool claim(u64 size)
{
    const u64 limit = gPoolLimit.load(kRelaxed);
    u64 live = gLiveBytes.load(kRelaxed);
    do {
        if (size > limit || live > limit - size) return false;
    } while (!gLiveBytes.compare_exchange_weak(live, live + size, kRelaxed));
    return true;
}

}  // namespace

void* _memNewUsingKernel(u64 size) noexcept
{
    if (injected() || !claim(size)) return nullptr;
    auto* header = static_cast<tHeader*>(std::malloc(sizeof(tHeader) + size));
    if (header == nullptr) {
        gLiveBytes.fetch_sub(size, kRelaxed);
        return nullptr;
    }
    header->size = size;
    gLiveBlocks.fetch_add(1, kRelaxed);
    return header + 1;
}

void _memDelete(void* block) noexcept
{
    if (block == nullptr) return;
    auto* header = static_cast<tHeader*>(block) - 1;
    gLiveBlocks.fetch_sub(1, kRelaxed);
    gLiveBytes.fetch_sub(header->size, kRelaxed);
    std::free(header);
}

namespace nTest {

tAllocatorCounts allocatorCounts() noexcept
{
    return {gLiveBlocks.load(kRelaxed), gLiveBytes.load(kRelaxed), gCalls.load(kRelaxed)};
}

void failAllocation(u64 n, bool andAllLater) noexcept
{
    // Off while the others change; a call that sees the new point sees the rest of the setting.
    gFailAt.store(0, kRelaxed);
    gCalls.store(0, kRelaxed);
    gFailLater.store(andAllLater, kRelaxed);
    gInjected.store(0, kRelaxed);
    gFailAt.store(n, std::memory_order_release);
}

u64 injectedFailures() noexcept { return gInjected.load(kRelaxed); }

void setPoolLimit(u64 bytes) noexcept { gPoolLimit.store(bytes, kRelaxed); }

}  // namespace nTest
}  // namespace nQVVEK100
