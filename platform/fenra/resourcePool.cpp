/*
 * Keeps one process-wide list of published resource pointers and answers identifier queries by
 * scanning it in the order of publication. A pool operation that gets past its status checks takes
 * the pool's lock, counts the call and lets an armed refusal fail it before the entries are
 * touched. The nTest functions work on the same instance, so tests inspect and reset the very
 * state that users of the pool change. Whether instance() hands the pool out is a separate flag,
 * kept outside the lock.
 */
#include "platform/fenra/resourcePool.h"
#include "platform/fenra/resourcePoolControl.h"

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

namespace nQVFENRA100 {

using nQVTESK100::tStatus2;

namespace {

constexpr const char* kComponent = "qvholtk";
constexpr i32 kStatusNoPool = -51033;
// Must match the number of tPoolOperation values, which index the two arrays sized by it.
constexpr u32 kOperations = 4;

class tPool final : public tResourcePool {
public:
    void addResource(const tGeneralIdentifier& identifier, iResource* resource, tStatus2& status) noexcept override
    {
        if (status.isFatal()) return;
        std::lock_guard guard(lock_);
        if (refused(nTest::tPoolOperation::kAdd, status)) return;
        if (resource == nullptr) {
            status.setCode(kStatusNoResource, kComponent, __FILE__, __LINE__);
            return;
        }
        // The new identifier does the matching, so a mask attached to it widens what counts as a
        // duplicate: under mask 0xF0, number 0x12 clashes with a published 0x15, as their
        // difference 0x07 lies outside the mask.
        for (const nTest::tResourceEntry& entry : entries_)
            if (identifier.matches(entry.guid, entry.name, entry.number)) {
                status.setCode(kStatusResourceExists, kComponent, __FILE__, __LINE__);
                return;
            }
        // The name is copied because the identifier only views it and the entry may outlive that
        // text.
        entries_.push_back({identifier.guid(), std::string(identifier.name()), identifier.number(), resource});
    }

    void removeResource(const iIdentifier& identifier, tStatus2& status, nQVVEK100::iSync* mutex) noexcept override
    {
        if (status.isFatal()) return;
        // The caller's mutex is taken before the pool's lock; keep that order, since taking them
        // the other way round elsewhere could deadlock.
        nQVVEK100::tSyncGuard held(mutex, status);
        if (status.isFatal()) return;
        std::lock_guard guard(lock_);
        if (refused(nTest::tPoolOperation::kRemove, status)) return;
        std::erase_if(entries_, [&](const nTest::tResourceEntry& entry) {
            return identifier.matches(entry.guid, entry.name, entry.number);
        });
    }

    iResource* reserveResource(
        const iIdentifier& identifier, iRuntimeFacade* holder, tStatus2& status) noexcept override
    {
        if (status.isFatal()) return nullptr;
        std::lock_guard guard(lock_);
        if (refused(nTest::tPoolOperation::kReserve, status)) return nullptr;
        std::vector<iResource*> reserved;
        for (const nTest::tResourceEntry& entry : entries_) {
            if (!identifier.matches(entry.guid, entry.name, entry.number)) continue;
            // Runs under the pool's lock, which is not recursive, so a resource must not call back
            // into the pool from here.
            entry.resource->reserve(holder, status);
            if (status.isFatal()) {
                // Undoes only what this call reserved. The resource that refused is left out,
                // because releasing it could end another holder's reservation.
                for (iResource* resource : reserved) resource->release(holder);
                return nullptr;
            }
            reserved.push_back(entry.resource);
        }
        return reserved.empty() ? nullptr : reserved.front();
    }

    void releaseResource(const iIdentifier& identifier, iRuntimeFacade* holder, tStatus2& status) noexcept override
    {
        std::lock_guard guard(lock_);
        if (refused(nTest::tPoolOperation::kRelease, status)) return;
        for (const nTest::tResourceEntry& entry : entries_)
            if (identifier.matches(entry.guid, entry.name, entry.number)) entry.resource->release(holder);
    }

    std::vector<nTest::tResourceEntry> entries()
    {
        std::lock_guard guard(lock_);
        return entries_;
    }
    void refuseNext(nTest::tPoolOperation operation, i32 code)
    {
        std::lock_guard guard(lock_);
        refusals_[static_cast<u32>(operation)] = code;
    }
    u32 calls(nTest::tPoolOperation operation)
    {
        std::lock_guard guard(lock_);
        return calls_[static_cast<u32>(operation)];
    }
    void reset()
    {
        std::lock_guard guard(lock_);
        // Drops the pointers only; a resource that is still reserved stays reserved.
        entries_.clear();
        refusals_ = {};
        calls_ = {};
    }

private:
    // Counts the call; true when the test made it fail.
    bool refused(nTest::tPoolOperation operation, tStatus2& status)
    {
        u32 index = static_cast<u32>(operation);
        ++calls_[index];
        i32 code = refusals_[index];
        if (code == 0) return false;
        // Cleared on use, so one refusal fails exactly one call; that call has still been counted.
        refusals_[index] = 0;
        status.setCode(code, kComponent, __FILE__, __LINE__);
        return true;
    }

    std::mutex lock_;
    std::vector<nTest::tResourceEntry> entries_;
    std::array<i32, kOperations> refusals_{};
    std::array<u32, kOperations> calls_{};
};

tPool& pool()
{
    static tPool instance;
    return instance;
}

// Atomic because instance() reads it without the pool's lock. Turning it off does not affect pool
// pointers already handed out.
std::atomic<bool> gOffered{true};

}  // namespace

void tExclusiveReservationStrategy::reserve(iRuntimeFacade*, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // The holder is ignored, so a second reservation by the same holder is refused too.
    if (reserved_ != 0) {
        status.setCode(kStatusResourceReserved, kComponent, __FILE__, __LINE__);
        return;
    }
    reserved_ = 1;
}

tResourcePool* tResourcePool::instance(tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    if (!gOffered) {
        status.setCode(kStatusNoPool, kComponent, __FILE__, __LINE__);
        return nullptr;
    }
    return &pool();
}

namespace nTest {

std::vector<tResourceEntry> resourceEntries() { return pool().entries(); }

std::vector<tResourceEntry> resourceEntries(const nQVULM100::tGUID& guid)
{
    std::vector<tResourceEntry> ofGUID;
    for (const tResourceEntry& entry : pool().entries())
        if (entry.guid == guid) ofGUID.push_back(entry);
    return ofGUID;
}

void refuseNext(tPoolOperation operation, i32 code) noexcept { pool().refuseNext(operation, code); }
u32 calls(tPoolOperation operation) noexcept { return pool().calls(operation); }
void offerPool(bool offer) noexcept { gOffered = offer; }

void resetResourcePool()
{
    pool().reset();
    gOffered = true;
}

}  // namespace nTest
}  // namespace nQVFENRA100
