/*
 * Builds locks and events on atomic words, on which threads sleep until the word changes. The
 * mutexes store the owning thread, with zero for free; the event packs a flag and a count; the
 * remove lock counts holders. A global counter under its own lock lets tests see threads waiting
 * on a remove lock.
 */
#include "platform/kernel/sync.h"
#include "platform/kernel/syncControl.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace nKernel {
namespace {

u64 currentThread() noexcept
{
    static thread_local char token;
    return reinterpret_cast<u64>(&token);
}

std::mutex gWaitersLock;
std::condition_variable gWaitersChanged;
u32 gRemoveLockWaiters = 0;

void takeOwnership(std::atomic<u64>& owner, u64 self) noexcept
{
    for (;;) {
        u64 expected = 0;
        // The weak exchange may fail although the word is 0; the loop then retries at once and
        // sleeps only while another thread owns it.
        if (owner.compare_exchange_weak(expected, self)) return;
        if (expected != 0) owner.wait(expected);
    }
}

}  // namespace

[[noreturn]] void fastFail(u32 code) noexcept
{
    std::fprintf(stderr, "kernel fast-fail, code %u\n", code);
    std::abort();
}

void tFastMutex::initialize() noexcept { owner_.store(0); }

void tFastMutex::acquire() noexcept
{
    u64 self = currentThread();
    if (owner_.load() == self) {
        std::fprintf(stderr, "fast mutex acquired twice by one thread\n");
        std::abort();
    }
    takeOwnership(owner_, self);
}

void tFastMutex::release() noexcept
{
    owner_.store(0);
    owner_.notify_all();
}

void tKernelMutex::initialize() noexcept
{
    owner_.store(0);
    depth_ = 0;
}

void tKernelMutex::acquire() noexcept
{
    u64 self = currentThread();
    if (owner_.load() != self) takeOwnership(owner_, self);
    ++depth_;
}

void tKernelMutex::release() noexcept
{
    if (--depth_ != 0) return;
    owner_.store(0);
    owner_.notify_all();
}

void tEvent::initialize(bool signalled) noexcept { state_.store(signalled ? 1 : 0); }

void tEvent::set() noexcept
{
    u64 seen = state_.load();
    // Raises the count and sets bit 0 in one step: 0 becomes 3, a clear makes it 2, the next set
    // 5. A waiter that saw 0 and wakes to 2 still returns, because the count has moved.
    while (!state_.compare_exchange_weak(seen, (((seen >> 1) + 1) << 1) | 1)) { }
    state_.notify_all();
}

void tEvent::clear() noexcept { state_.fetch_and(~u64{1}); }

void tEvent::wait() noexcept
{
    u64 seen = state_.load();
    if ((seen & 1) != 0) return;
    for (;;) {
        state_.wait(seen);
        u64 now = state_.load();
        if ((now & 1) != 0 || (now >> 1) != (seen >> 1)) return;
        seen = now;
    }
}

bool tEvent::isSignalled() const noexcept { return (state_.load() & 1) != 0; }

void tRemoveLock::initialize(u32 tag) noexcept
{
    tag_ = tag;
    removed_.store(0);
    count_.store(1);
}

tNtStatus tRemoveLock::acquire(const void*) noexcept
{
    // Counted before the flag is read, so a removal that starts in between waits for this hold
    // too.
    count_.fetch_add(1);
    if (removed_.load() == 0) return kNtSuccess;
    release(nullptr);
    return kNtDeletePending;
}

void tRemoveLock::release(const void*) noexcept
{
    count_.fetch_sub(1);
    count_.notify_all();
}

void tRemoveLock::releaseAndWait(const void*) noexcept
{
    removed_.store(1);
    // Takes away the caller's hold and the extra one: with two holders the count drops from 3 to
    // 1, and the other holder's release brings it to 0.
    count_.fetch_sub(2);
    count_.notify_all();
    waitForCount(0);
}

void tRemoveLock::releaseAndWaitForHolders(const void*) noexcept
{
    release(nullptr);
    waitForCount(1);
}

void tRemoveLock::waitForCount(i64 count) noexcept
{
    i64 seen = count_.load();
    if (seen == count) return;
    {
        std::lock_guard guard(gWaitersLock);
        ++gRemoveLockWaiters;
    }
    gWaitersChanged.notify_all();
    while (seen != count) {
        count_.wait(seen);
        seen = count_.load();
    }
    std::lock_guard guard(gWaitersLock);
    --gRemoveLockWaiters;
}

namespace nTest {

u32 removeLockWaiters() noexcept
{
    std::lock_guard guard(gWaitersLock);
    return gRemoveLockWaiters;
}

void waitForRemoveLockWaiters(u32 count) noexcept
{
    std::unique_lock lock(gWaitersLock);
    gWaitersChanged.wait(lock, [&] { return gRemoveLockWaiters >= count; });
}

}  // namespace nTest
}  // namespace nKernel
