#include "platform/vek/sync.h"
#include "platform/vek/threadControl.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace nQVVEK100 {
namespace {

constexpr i32 kStatusOutOfMemory = -50352;

std::atomic<u64> gMutexWaiters{0};
// Holds taken and not yet given back, of every kind; a recursive hold counts each time.
std::atomic<u64> gHeldLocks{0};

class tMutexSync final : public iSync {
public:
    void acquire(nQVTESK100::tStatus2& status) noexcept override
    {
        if (status.isFatal()) return;
        if (!mutex_.try_lock()) {
            ++gMutexWaiters;
            mutex_.lock();
            --gMutexWaiters;
        }
        ++gHeldLocks;
    }
    u32 tryAcquire(nQVTESK100::tStatus2& status) noexcept override
    {
        if (status.isFatal() || !mutex_.try_lock()) return 0;
        ++gHeldLocks;
        return 1;
    }
    void release() noexcept override
    {
        --gHeldLocks;
        mutex_.unlock();
    }

private:
    std::recursive_mutex mutex_;
};

// A flag rather than a mutex, so that another thread may release it.
class tTryLockSync final : public iSync {
public:
    void acquire(nQVTESK100::tStatus2& status) noexcept override
    {
        while (status.isNotFatal() && tryAcquire(status) == 0) { }
    }
    u32 tryAcquire(nQVTESK100::tStatus2& status) noexcept override
    {
        bool expected = false;
        if (status.isFatal() || !held_.compare_exchange_strong(expected, true)) return 0;
        ++gHeldLocks;
        return 1;
    }
    void release() noexcept override
    {
        if (held_.exchange(false)) --gHeldLocks;
    }

private:
    std::atomic<bool> held_{false};
};

// Readers enter whenever no writer holds the lock, whether writers wait or not. A writer enters
// when there is neither a writer nor a reader. The lock is not recursive.
class tReaderWriterSync final : public iSync {
public:
    void acquire(nQVTESK100::tStatus2& status) noexcept override { acquire(tSyncAccess::kExclusive, status); }
    void acquire(tSyncAccess access, nQVTESK100::tStatus2& status) noexcept override
    {
        if (status.isFatal()) return;
        std::unique_lock<std::mutex> hold(mutex_);
        if (access == tSyncAccess::kShared) {
            changed_.wait(hold, [&] { return !writing_; });
            ++readers_;
        } else {
            changed_.wait(hold, [&] { return !writing_ && readers_ == 0; });
            writing_ = true;
        }
        ++gHeldLocks;
    }
    u32 tryAcquire(nQVTESK100::tStatus2& status) noexcept override
    {
        if (status.isFatal()) return 0;
        std::lock_guard<std::mutex> hold(mutex_);
        if (writing_ || readers_ != 0) return 0;
        writing_ = true;
        ++gHeldLocks;
        return 1;
    }
    // Readers and a writer never hold it together, so what is held says what is given back.
    void release() noexcept override
    {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            if (writing_)
                writing_ = false;
            else if (readers_ != 0)
                --readers_;
            else
                return;
            --gHeldLocks;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    u64 readers_ = 0;
    bool writing_ = false;
};

}  // namespace

iSync* syncOpen(tSyncKind kind, nQVTESK100::tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    iSync* sync = nullptr;
    if (kind == tSyncKind::kTryLock)
        sync = new tTryLockSync;
    else if (kind == tSyncKind::kReaderWriter)
        sync = new tReaderWriterSync;
    else
        sync = new tMutexSync;
    if (sync == nullptr) status.setBareCode(kStatusOutOfMemory);
    return sync;
}

void syncClose(iSync* sync) noexcept { delete sync; }

namespace nTest {

u64 mutexWaiters() noexcept { return gMutexWaiters; }
u64 heldLocks() noexcept { return gHeldLocks; }

}  // namespace nTest
}  // namespace nQVVEK100
