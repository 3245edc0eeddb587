// Sync objects of the platform layer. Acquiring does nothing while the status holds an error;
// releasing always works.
//
// Kinds of syncOpen: kMutex (0) is a mutex that its owner may take again; kTryLock (4) is not
// recursive and may be released by another thread (the global scan lock); kReaderWriter (5) is
// taken shared or exclusive, and admits readers while a writer waits, so that a reader who waits
// for another reader's work never waits for a writer.
#pragma once

#include "platform/qvTypes.h"
#include "platform/tesk/tStatus2.h"
#include "platform/vek/memory.h"

namespace nQVVEK100 {

enum class tSyncKind : u32 { kMutex = 0, kTryLock = 4, kReaderWriter = 5 };
enum class tSyncAccess : u32 { kShared = 16, kExclusive = 32 };

class iSync : public tKernelObject {
public:
    virtual ~iSync() = default;
    virtual void acquire(nQVTESK100::tStatus2& status) noexcept = 0;
    // Only a reader-writer lock tells the two apart; the other kinds take the object either way.
    virtual void acquire(tSyncAccess, nQVTESK100::tStatus2& status) noexcept { acquire(status); }
    // Non-zero when the object was taken; 0 when it is held elsewhere or the status holds an error.
    virtual u32 tryAcquire(nQVTESK100::tStatus2& status) noexcept = 0;
    // Gives back the access taken.
    virtual void release() noexcept = 0;
};

// Null with -50352 when the object cannot be made.
iSync* syncOpen(tSyncKind kind, nQVTESK100::tStatus2& status) noexcept;
void syncClose(iSync* sync) noexcept;

// Holds a sync object from construction to destruction.
class tSyncGuard {
public:
    tSyncGuard(iSync* sync, nQVTESK100::tStatus2& status) noexcept : sync_(sync)
    {
        if (sync_ != nullptr && status.isNotFatal()) sync_->acquire(status);
        if (status.isFatal()) sync_ = nullptr;
    }
    tSyncGuard(iSync* sync, tSyncAccess access, nQVTESK100::tStatus2& status) noexcept : sync_(sync)
    {
        if (sync_ != nullptr && status.isNotFatal()) sync_->acquire(access, status);
        if (status.isFatal()) sync_ = nullptr;
    }
    ~tSyncGuard()
    {
        if (sync_ != nullptr) sync_->release();
    }
    tSyncGuard(const tSyncGuard&) = delete;
    tSyncGuard& operator=(const tSyncGuard&) = delete;
    bool held() const noexcept { return sync_ != nullptr; }

private:
    iSync* sync_;
};

}  // namespace nQVVEK100
