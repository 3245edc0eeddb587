#include "carrier/analogBus/tAnalogBussesManager.h"

#include "platform/vek/time.h"

namespace nQVTESSEL100 {

using namespace nQVKOR100;
using nQVVEK100::tSyncAccess;

tStaticObject<tAnalogBussesManager> gAnalogBussesManager;

tAnalogBussesManager* analogBussesManager() noexcept
{
    return gAnalogBussesManager.isBuilt() ? &gAnalogBussesManager.get() : nullptr;
}

namespace {

constexpr u32 kQueryFailed = 0xFFFFFFFF;

// The neighbour on a link that is connected and names one; else none.
u16 linkedNeighbour(const tCarrierInfo& carrier, tLink side) noexcept
{
    return linkValueOf(carrier, side) == 1 ? neighbourOf(carrier, side) : kNoCarrierID;
}

}  // namespace

// The manager lock for one operation; -50352 when the manager has no lock.
class tAnalogBussesManager::tLocked {
public:
    tLocked(const tAnalogBussesManager& manager, tSyncAccess access, tStatus2& status) noexcept
        : guard_(manager.lock_, access, status)
    {
        if (manager.lock_ == nullptr && status.isNotFatal()) setOutOfMemory(status);
        ready_ = status.isNotFatal();
    }
    explicit operator bool() const noexcept { return ready_; }

private:
    nQVVEK100::tSyncGuard guard_;
    bool ready_ = false;
};

tAnalogBussesManager::tAnalogBussesManager() noexcept
{
    tStatus2 own;
    lock_ = nQVVEK100::syncOpen(nQVVEK100::tSyncKind::kReaderWriter, own);
}

tAnalogBussesManager::~tAnalogBussesManager() { nQVVEK100::syncClose(lock_); }

void tAnalogBussesManager::addCarrier(iTesselCarrierServices& carrier, tStatus2& status) noexcept
{
    tLocked locked(*this, tSyncAccess::kExclusive, status);
    if (!locked) return;
    tCarrierInfo& info = *carrier.getCarrierInfo();
    if (map_.contains(carrierIdOf(info))) return setError(status, kStatusCarrierRefused);

    // The pool of the first neighbour, after the second neighbour's pool has been merged into it.
    tAnalogBusPool* pool = nullptr;
    tAnalogBusPool* absorbed = nullptr;
    for (tLink side : kLinks) {
        u16 neighbour = linkedNeighbour(info, side);
        if (neighbour == kNoCarrierID) continue;
        tAnalogBusPool* found = map_.findPool(neighbour, status);
        if (status.isFatal()) return;
        if (pool == nullptr)
            pool = found;
        else if (found != pool)
            absorbed = found;
    }
    nQVVEK100::tVector<u16> moving;
    if (absorbed != nullptr) map_.listCarriers(*absorbed, moving, status);
    if (status.isFatal()) return;
    tAnalogBusPool* created = nullptr;
    if (pool == nullptr) {
        pool = created = new tAnalogBusPool;
        if (created == nullptr) return setOutOfMemory(status);
    }
    map_.insert(carrier, *pool, status);
    if (status.isFatal()) {
        delete created;
        return;
    }
    pool->join(absorbed, info, status);
    if (status.isFatal()) {
        map_.erase(carrierIdOf(info));
        delete created;
        return;
    }
    for (u16 id : moving) map_.setPool(id, *pool, status);
    delete absorbed;
}

void tAnalogBussesManager::removeCarrier(iTesselCarrierServices& carrier, tStatus2& status) noexcept
{
    tLocked locked(*this, tSyncAccess::kExclusive, status);
    if (locked) map_.remove(*carrier.getCarrierInfo(), status);
}

iTesselCarrierServices* tAnalogBussesManager::getCarrier(u16 carrierId, tStatus2& status) noexcept
{
    tLocked locked(*this, tSyncAccess::kShared, status);
    return locked ? map_.findCarrier(carrierId, status) : nullptr;
}

void tAnalogBussesManager::acquirePoolSession(u16 carrierId, const tOwner& owner, tStatus2& status) noexcept
{
    tLocked locked(*this, tSyncAccess::kShared, status);
    if (locked) doAcquirePoolSession(carrierId, owner, status);
}

void tAnalogBussesManager::releasePoolSession(u16 carrierId, const tOwner& owner, tStatus2& status) noexcept
{
    tLocked locked(*this, tSyncAccess::kShared, status);
    if (locked) doReleasePoolSession(carrierId, owner, status);
}

void tAnalogBussesManager::doAcquirePoolSession(u16 carrierId, const tOwner& owner, tStatus2& status) noexcept
{
    tAnalogBusPool* pool = map_.findPool(carrierId, status);
    if (pool == nullptr) return;
    // The holder gives the session back through the shared lock, which a waiting writer never bars.
    while (pool->tryAcquireSession(owner, carrierId, status) == 0 && status.isNotFatal())
        nQVVEK100::tThreadUtility::yield();
}

void tAnalogBussesManager::doReleasePoolSession(u16 carrierId, const tOwner& owner, tStatus2& status) noexcept
{
    if (tAnalogBusPool* pool = map_.findPool(carrierId, status)) pool->releaseSession(owner, status);
}

u32 tAnalogBussesManager::queryLine(
    u16 carrierId, const tOwner& owner, u32 line, tReservationMode mode, tStatus2& status) noexcept
{
    tLocked locked(*this, tSyncAccess::kShared, status);
    tAnalogBusPool* pool = locked ? map_.findPool(carrierId, status) : nullptr;
    return pool == nullptr ? kQueryFailed : pool->queryLine(owner, line, mode, status);
}

void tAnalogBussesManager::reserveLine(
    u16 carrierId, const tOwner& owner, u32 line, tReservationMode mode, tStatus2& status) noexcept
{
    tLocked locked(*this, tSyncAccess::kShared, status);
    if (tAnalogBusPool* pool = locked ? map_.findPool(carrierId, status) : nullptr)
        pool->reserveLine(owner, line, mode, status);
}

void tAnalogBussesManager::unreserveLine(u16 carrierId, const tOwner& owner, u32 line, tStatus2& status) noexcept
{
    tLocked locked(*this, tSyncAccess::kShared, status);
    if (tAnalogBusPool* pool = locked ? map_.findPool(carrierId, status) : nullptr)
        pool->unreserveLine(owner, line, status);
}

void tAnalogBussesManager::releaseOwner(u16 carrierId, const tOwner& owner, tStatus2& status) noexcept
{
    tLocked locked(*this, tSyncAccess::kShared, status);
    if (tAnalogBusPool* pool = locked ? map_.findPool(carrierId, status) : nullptr) pool->releaseOwner(owner, status);
}

u32 tAnalogBussesManager::isPoolUsable(u16 carrierId, tStatus2& status) noexcept
{
    tLocked locked(*this, tSyncAccess::kShared, status);
    tAnalogBusPool* pool = locked ? map_.findPool(carrierId, status) : nullptr;
    return pool == nullptr ? 0 : pool->isUsable(status);
}

u32 tAnalogBussesManager::getPoolID(u16 carrierId, tStatus2& status) noexcept
{
    tLocked locked(*this, tSyncAccess::kShared, status);
    tAnalogBusPool* pool = locked ? map_.findPool(carrierId, status) : nullptr;
    return pool == nullptr ? kQueryFailed : pool->getPoolID(status);
}

void tAnalogBussesManager::getPoolCarriers(u16 carrierId, tGUIDVector& guids, tStatus2& status) noexcept
{
    tLocked locked(*this, tSyncAccess::kShared, status);
    if (!locked) return;
    guids.elements().clear();
    tAnalogBusPool* pool = map_.findPool(carrierId, status);
    nQVVEK100::tVector<u16> ids;
    if (pool != nullptr) map_.listCarriers(*pool, ids, status);
    for (u64 i = 0; i < ids.size() && status.isNotFatal(); ++i) {
        iTesselCarrierServices* carrier = map_.findCarrier(ids[i], status);
        if (carrier == nullptr) break;
        const tGUID* guid = carrier->getCarrierInfo()->getGUID();
        if (!guids.elements().pushBack(guid != nullptr ? *guid : tGUID())) setOutOfMemory(status);
    }
}

void tAnalogBussesManager::revalidate(u16 carrierId, const tOwner& owner, tStatus2& status) noexcept
{
    tLocked locked(*this, tSyncAccess::kShared, status);
    if (!locked) return;
    doAcquirePoolSession(carrierId, owner, status);
    if (status.isFatal()) return;
    tAnalogBusPool* pool = map_.findPool(carrierId, status);
    if (pool != nullptr && pool->isUsable(status) == 0) setError(status, kStatusPoolNotUsable);
    nQVVEK100::tVector<u16> ids;
    if (pool != nullptr) map_.listCarriers(*pool, ids, status);
    for (u64 i = 0; i < ids.size() && status.isNotFatal(); ++i)
        if (iTesselCarrierServices* carrier = map_.findCarrier(ids[i], status)) carrier->refreshExpansionBus(status);
    runAlways(status, [&](tStatus2& own) { doReleasePoolSession(carrierId, owner, own); });
}

}  // namespace nQVTESSEL100
