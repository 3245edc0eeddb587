// A cache of fixed records keyed by a u32, for records that are built on their first request and
// then stay, unchanged and at the same address, until the cache goes: its users keep plain pointers
// and read the records without a lock. The lock is held across the lookup, the building and the
// insertion, so a record is built once. A build that fails is not kept, so a later request for
// its key builds again.
#pragma once

#include "platform/vek/sync.h"
#include "platform/vek/tMap.h"
#include "status/tStatus.h"

namespace nQVKOR100 {

template <class T> class tRecordCache : public nQVVEK100::tKernelObject {
public:
    // Opens the lock; the cache starts empty.
    tRecordCache() noexcept : lock_(openLock()) { }
    tRecordCache(const tRecordCache&) = delete;
    tRecordCache& operator=(const tRecordCache&) = delete;
    // Closes the lock and destroys every record.
    virtual ~tRecordCache()
    {
        nQVVEK100::syncClose(lock_);
        for (auto& entry : records_) delete entry.value;
    }

    // The record of the key: the cached one, or the one that `build` (key, status) makes, a new
    // record or null with a code. A cache that could not open its lock, or cannot keep the new
    // record, gives -50352.
    template <class Build> const T* find(u32 key, Build&& build, tStatus2& status) noexcept
    {
        if (status.isFatal()) return nullptr;
        if (lock_ == nullptr) {
            setOutOfMemory(status);
            return nullptr;
        }
        nQVVEK100::tSyncGuard guard(lock_, status);
        if (status.isFatal()) return nullptr;
        if (T* const* cached = records_.find(key)) return *cached;
        T* record = build(key, status);
        if (record != nullptr && status.isNotFatal() && records_.insert(key, record) == nullptr) {
            records_.clearFailed();
            setOutOfMemory(status);
        }
        if (status.isNotFatal()) return record;
        delete record;
        return nullptr;
    }

private:
    static nQVVEK100::iSync* openLock() noexcept
    {
        tStatus2 own;
        return nQVVEK100::syncOpen(nQVVEK100::tSyncKind::kMutex, own);
    }

    nQVVEK100::tMap<u32, T*> records_;  // owned
    nQVVEK100::iSync* lock_;
};

}  // namespace nQVKOR100
