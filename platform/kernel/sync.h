// Dispatcher objects of the kernel, placed in the caller's storage (a device extension, a pool
// block, a stack frame) and initialised there. They own no memory and need no teardown.
//
// - tFastMutex: not recursive; a thread that takes it twice stops the system (a real kernel would
//   hang there).
// - tKernelMutex: recursive for its owner.
// - tEvent: a notification event. A wait returns once the event is set, even when it is cleared
//   again before the waiter runs.
// - tRemoveLock: counts the holders of a device; after releaseAndWait it refuses every acquire.
#pragma once

#include "platform/kernel/ntStatus.h"
#include "platform/qvTypes.h"

#include <atomic>

namespace nKernel {

class tFastMutex {
public:
    void initialize() noexcept;
    void acquire() noexcept;
    void release() noexcept;

private:
    std::atomic<u64> owner_{0};
};

class tKernelMutex {
public:
    void initialize() noexcept;
    void acquire() noexcept;
    void release() noexcept;

private:
    std::atomic<u64> owner_{0};
    u32 depth_ = 0;
};

class tEvent {
public:
    void initialize(bool signalled) noexcept;
    void set() noexcept;
    void clear() noexcept;
    void wait() noexcept;
    bool isSignalled() const noexcept;

private:
    // Bit 0: signalled. The rest counts the sets, so that a waiter sees a set that was cleared.
    std::atomic<u64> state_{0};
};

class tRemoveLock {
public:
    void initialize(u32 tag) noexcept;
    // kNtDeletePending once the lock has been released for removal.
    tNtStatus acquire(const void* holder) noexcept;
    void release(const void* holder) noexcept;
    // Releases the caller's hold, refuses every later acquire and waits until nobody holds the lock.
    void releaseAndWait(const void* holder) noexcept;
    // Releases the caller's hold and waits until nobody holds the lock; later acquires still succeed.
    void releaseAndWaitForHolders(const void* holder) noexcept;

private:
    void waitForCount(i64 count) noexcept;

    u32 tag_ = 0;
    std::atomic<u32> removed_{0};
    std::atomic<i64> count_{1};  // one more than the holders, until the removal takes it away
};

}  // namespace nKernel
