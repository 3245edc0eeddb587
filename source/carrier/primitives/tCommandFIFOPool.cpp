/*
 * Tracks command-FIFO primitives in two sets, free and lent, and moves them between the sets under
 * a mutex. The carrier's start fills the free set, acquire moves the best-ranked primitive to the
 * lent set, and release moves it back. A stop empties the free set alone, so a primitive still
 * lent then must be released and cleared before the next start is accepted.
 */
#include "carrier/primitives/tCommandFIFOPool.h"

#include <algorithm>

namespace nQVTESSEL100 {

using namespace nQVKOR100;
using nQVVEK100::tSyncGuard;

namespace {

// Threads are lent highest index first; primitives of one index (unconfigured ones) by address.
bool lentLater(const tCommandFIFOPrimitive* a, const tCommandFIFOPrimitive* b) noexcept
{
    // The added 1 keeps thread 0 above unconfigured primitives: indices 0, 5 and kUnconfigured
    // rank 1, 6 and 0, so index 5 is lent first.
    auto rank = [](const tCommandFIFOPrimitive* p) {
        u32 index = p->threadIndex();
        return index == tCommandFIFOPrimitive::kUnconfigured ? u64{0} : u64{index} + 1;
    };
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    return a < b;
}

}  // namespace

tCommandFIFOPool::tCommandFIFOPool() noexcept
{
    // This status is dropped; initialize, acquire and release test lock_ for null instead.
    tStatus2 own;
    lock_ = nQVVEK100::syncOpen(nQVVEK100::tSyncKind::kMutex, own);
}

tCommandFIFOPool::~tCommandFIFOPool()
{
    if (lock_ != nullptr) nQVVEK100::syncClose(lock_);
}

void tCommandFIFOPool::initialize(
    const nQVVEK100::tVector<tCommandFIFOPrimitive*>& primitives, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (lock_ == nullptr || !free_.empty() || !lent_.empty()) return setError(status, kStatusCarrierRefused);
    // An insertion's own result: a set's failed flag stays set after the allocator recovers.
    for (tCommandFIFOPrimitive* primitive : primitives)
        if (!free_.insert(primitive)) return setOutOfMemory(status);
}

void tCommandFIFOPool::clearFree(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    free_.clear();
    // Reported once: the next start begins with sets that carry no earlier failure.
    if (free_.failed() || lent_.failed()) setOutOfMemory(status);
    free_.clearFailed();
    lent_.clearFailed();
}

tCommandFIFOPrimitive* tCommandFIFOPool::acquire(tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    if (lock_ == nullptr) {
        setError(status, kStatusCarrierRefused);
        return nullptr;
    }
    tSyncGuard guard(lock_, status);
    if (status.isFatal()) return nullptr;
    if (free_.empty()) {
        setError(status, kStatusNoFreeThread);
        return nullptr;
    }
    tCommandFIFOPrimitive* primitive = *std::max_element(free_.begin(), free_.end(), lentLater);
    // Inserted before the erase below, so that a failed insertion leaves the primitive free.
    if (!lent_.insert(primitive)) {
        setOutOfMemory(status);
        return nullptr;
    }
    free_.erase(primitive);
    return primitive;
}

void tCommandFIFOPool::release(tCommandFIFOPrimitive* primitive, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (lock_ == nullptr) return setError(status, kStatusCarrierRefused);
    tSyncGuard guard(lock_, status);
    if (status.isFatal()) return;
    // The erase is also the check: a second release of the same primitive finds nothing to erase
    // and is refused.
    if (!lent_.erase(primitive)) return setError(status, kStatusThreadNotLent);
    if (!free_.insert(primitive)) setOutOfMemory(status);
}

}  // namespace nQVTESSEL100
