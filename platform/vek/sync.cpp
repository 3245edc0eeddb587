#include "platform/vek/sync.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace nQVVEK100 {
namespace {

constexpr i32 kStatusOutOfMemory = -50352;

class tMutexSync final : public iSync {
public:
    void acquire(nQVTESK100::tStatus2& status) noexcept override
    {
        if (status.isNotFatal()) mutex_.lock();
    }
    u32 tryAcquire(nQVTESK100::tStatus2& status) noexcept override
    {
        return status.isNotFatal() && mutex_.try_lock() ? 1 : 0;
    }
    void release() noexcept override { mutex_.unlock(); }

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
        return status.isNotFatal() && held_.compare_exchange_strong(expected, true) ? 1 : 0;
    }
    void release() noexcept override { held_ = false; }

private:
    std::atomic<bool> held_{false};
};

}  // namespace

iSync* syncOpen(tSyncKind kind, nQVTESK100::tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    iSync* sync = nullptr;
    if (kind == tSyncKind::kTryLock)
        sync = new tTryLockSync;
    else
        sync = new tMutexSync;
    if (sync == nullptr) status.setBareCode(kStatusOutOfMemory);
    return sync;
}

void syncClose(iSync* sync) noexcept { delete sync; }

}  // namespace nQVVEK100
