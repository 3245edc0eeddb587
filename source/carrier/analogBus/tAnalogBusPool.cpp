/*
 * Groups linked carriers into one pool that shares the analog-bus lines, and guards those lines
 * with a session. Public operations open with tLocked, which takes the pool's mutex and checks
 * that construction succeeded. addCarrier, merge and join all end in absorb, which checks and
 * links the carriers before it commits merged claims. Line operations need a usable pool, no link
 * mismatch, and an owner that has got the session through tryAcquireSession; claims stay on the
 * lines after that session is released.
 */
#include "carrier/analogBus/tAnalogBusPool.h"

#include <atomic>

namespace nQVTESSEL100 {

using namespace nQVKOR100;

namespace {

constexpr u32 kQueryFailed = 0xFFFFFFFF;

// Pool ids are never reused; the first pool is 1.
std::atomic<u32> gLastPoolId{0};

bool isKnown(u16 id) noexcept { return id < kNoCarrierID; }

}  // namespace

// The pool lock for one public operation, and the pool's readiness under it.
class tAnalogBusPool::tLocked {
public:
    tLocked(const tAnalogBusPool& pool, tStatus2& status) noexcept
        : guard_(pool.lock_, status), ready_(pool.ready(status))
    {
    }
    explicit operator bool() const noexcept { return ready_; }

private:
    // Declared before ready_ because members are initialised in this order: the lock must be taken
    // before ready reads initialized_.
    nQVVEK100::tSyncGuard guard_;
    bool ready_;
};

tAnalogBusPool::tAnalogBusPool() noexcept : poolId_(++gLastPoolId)
{
    // The constructor has no caller's status to fill, so a failure shows in lock_, lines_ or
    // members_, and initialized_ is not set to 1; ready then refuses operations.
    tStatus2 own;
    lock_ = nQVVEK100::syncOpen(nQVVEK100::tSyncKind::kMutex, own);
    for (u32 i = 0; i < kAnalogBusLines; ++i) lines_.emplaceBack();
    if (lock_ == nullptr || lines_.failed() || lines_.size() != kAnalogBusLines || members_.failed()) {
        linkMismatch_ = 1;
        return;
    }
    initialized_ = 1;
}

tAnalogBusPool::~tAnalogBusPool()
{
    initialized_ = 0;
    dropSession();
    nQVVEK100::syncClose(lock_);
}

bool tAnalogBusPool::ready(tStatus2& status) const noexcept
{
    if (status.isFatal()) return false;
    if (initialized_ != 0) return true;
    setError(status, kStatusCarrierRefused);
    return false;
}

void tAnalogBusPool::dropSession() noexcept
{
    sessionOwner_ = tOwner();
    sessionHeld_ = 0;
    sessionCarrier_ = kNoCarrierID;
}

void tAnalogBusPool::addCarrier(tCarrierInfo& carrier, tStatus2& status) noexcept
{
    tLocked locked(*this, status);
    if (locked) absorb(nullptr, &carrier, status);
}

void tAnalogBusPool::merge(tAnalogBusPool& other, tStatus2& status) noexcept
{
    tLocked locked(*this, status);
    // Merging a pool with itself does nothing; absorb would find the members already present and
    // refuse.
    if (locked && &other != this) absorb(&other, nullptr, status);
}

void tAnalogBusPool::join(tAnalogBusPool* other, tCarrierInfo& carrier, tStatus2& status) noexcept
{
    tLocked locked(*this, status);
    if (locked) absorb(other == this ? nullptr : other, &carrier, status);
}

void tAnalogBusPool::absorb(tAnalogBusPool* other, tCarrierInfo* carrier, tStatus2& status) noexcept
{
    if (other != nullptr && !other->ready(status)) return;
    // The claims are merged into a copy first, so that a conflict on a late line leaves the early
    // lines as they were.
    nQVVEK100::tVector<tAnalogBusLine> merged;
    if (other != nullptr) {
        merged = lines_;
        if (merged.failed() || merged.size() != kAnalogBusLines) return setOutOfMemory(status);
        for (u32 i = 0; i < kAnalogBusLines && status.isNotFatal(); ++i) merged[i].merge(other->lines_[i], status);
        if (status.isFatal()) return;
    }
    // The other pool's carriers in its order, then the new one, each linked as if added alone. The
    // new one must be a member of neither pool.
    if (other != nullptr && carrier != nullptr && other->members_.find(carrierIdOf(*carrier)) != nullptr)
        return setError(status, kStatusCarrierRefused);
    nQVVEK100::tVector<tCarrierInfo*> joining;
    if (other != nullptr) other->members_.forEach([&](u16, tCarrierInfo* member) { return joining.pushBack(member); });
    if (carrier != nullptr) joining.pushBack(carrier);
    if (failedToGrow(joining, status)) return;
    // addMembers is the last step that reports an error. The merged lines replace the old ones
    // only after it, so a failure leaves this pool's claims untouched.
    addMembers({joining.begin(), joining.end()}, status);
    if (status.isFatal() || other == nullptr) return;
    lines_ = std::move(merged);
    for (tCarrierInfo* member : joining) other->members_.erase(carrierIdOf(*member));
    // With usable_ at 0 the emptied pool refuses line operations until addMembers runs on it
    // again.
    other->usable_ = 0;
}

void tAnalogBusPool::addMembers(std::span<tCarrierInfo* const> carriers, tStatus2& status) noexcept
{
    // Each carrier is checked before the first insert, so a refusal here changes nothing. An
    // unconnected link that still names a neighbour contradicts itself and is refused.
    for (const tCarrierInfo* carrier : carriers) {
        if (members_.find(carrierIdOf(*carrier)) != nullptr) return setError(status, kStatusCarrierRefused);
        for (tLink side : kLinks)
            if (linkValueOf(*carrier, side) == 0 && isKnown(neighbourOf(*carrier, side)))
                return setError(status, kStatusCarrierRefused);
    }
    for (u64 i = 0; i < carriers.size(); ++i) {
        // If the insert at index 2 fails, the loop below erases carriers 1 and 0, and the members
        // are as before.
        if (members_.insert(carrierIdOf(*carriers[i]), carriers[i]) != nullptr) continue;
        while (i-- > 0) members_.erase(carrierIdOf(*carriers[i]));
        return setOutOfMemory(status);
    }
    // Linking starts once every carrier is a member, so each can find the others; subspan(i + 1)
    // holds those whose turn is still to come.
    for (u64 i = 0; i < carriers.size(); ++i) link(*carriers[i], carriers.subspan(i + 1));
    computeUsability();
}

void tAnalogBusPool::link(tCarrierInfo& carrier, std::span<tCarrierInfo* const> pending) noexcept
{
    for (tLink side : kLinks) {
        u16 named = neighbourOf(carrier, side);
        if (linkValueOf(carrier, side) != 1 || !isKnown(named)) continue;
        tCarrierInfo** neighbour = members_.find(named);
        if (neighbour == nullptr) continue;
        bool pendingToo = false;
        for (tCarrierInfo* later : pending) pendingToo |= carrierIdOf(*later) == named;
        // A neighbour still waiting for its turn is skipped: when carriers A and B arrive together
        // and name each other, A leaves B alone, and B then writes its own id into A's matching
        // link.
        if (pendingToo) continue;
        // The neighbour's far link must be the one that reaches back.
        if (linkValueOf(**neighbour, farSide(side)) != 1) linkMismatch_ = 1;
        setNeighbour(**neighbour, farSide(side), carrierIdOf(carrier));
    }
}

void tAnalogBusPool::computeUsability() noexcept
{
    // One connected link whose far carrier is not known is enough to make the whole pool unusable.
    usable_ = 1;
    members_.forEach([&](u16, tCarrierInfo* member) {
        for (tLink side : kLinks)
            if (linkValueOf(*member, side) == 1 && neighbourOf(*member, side) == kNoCarrierID) usable_ = 0;
        return usable_ != 0;
    });
}

void tAnalogBusPool::removeCarrier(const tCarrierInfo& carrier, tStatus2& status) noexcept
{
    tLocked locked(*this, status);
    if (!locked) return;
    u16 id = carrierIdOf(carrier);
    tCarrierInfo** member = members_.find(id);
    if (member == nullptr) {
        usable_ = 0;
        return setError(status, kStatusCarrierRefused);
    }
    // The map holds only a pointer to the carrier's record, so this reference stays valid after
    // the erase.
    const tCarrierInfo& gone = **member;
    members_.erase(id);
    for (tLink side : kLinks) {
        if (linkValueOf(gone, side) != 1) continue;
        if (tCarrierInfo** neighbour = members_.find(neighbourOf(gone, side)))
            setNeighbour(**neighbour, farSide(side), kNoCarrierID);
    }
    if (sessionHeld_ != 0 && sessionCarrier_ == id) dropSession();
    // The pool stays unusable after a removal until addMembers computes usability again.
    usable_ = 0;
}

bool tAnalogBusPool::checkLineOperation(const tOwner& owner, u32 line, tStatus2& status) const noexcept
{
    // The first failed check decides the error: an unusable pool hides a missing session, and that
    // hides a line number out of range. The range check must pass before callers index lines_.
    if (usable_ == 0 || linkMismatch_ != 0)
        setError(status, kStatusPoolNotUsable);
    else if (!holdsSession(owner))
        setError(status, kStatusSessionNotHeld);
    else if (line >= kAnalogBusLines)
        setError(status, kStatusLineOutOfRange);
    return status.isNotFatal();
}

u32 tAnalogBusPool::queryLine(const tOwner& owner, u32 line, tReservationMode mode, tStatus2& status) noexcept
{
    tLocked locked(*this, status);
    if (!locked || !checkLineOperation(owner, line, status)) return kQueryFailed;
    return lines_[line].query(owner, mode, status);
}

void tAnalogBusPool::reserveLine(const tOwner& owner, u32 line, tReservationMode mode, tStatus2& status) noexcept
{
    tLocked locked(*this, status);
    if (locked && checkLineOperation(owner, line, status)) lines_[line].reserve(owner, mode, status);
}

void tAnalogBusPool::unreserveLine(const tOwner& owner, u32 line, tStatus2& status) noexcept
{
    tLocked locked(*this, status);
    if (locked && checkLineOperation(owner, line, status)) lines_[line].unreserve(owner, status);
}

u32 tAnalogBusPool::tryAcquireSession(const tOwner& owner, u16 carrierId, tStatus2& status) noexcept
{
    tLocked locked(*this, status);
    if (!locked) return 0;
    if (sessionHeld_ == 0) {
        sessionOwner_ = owner;
        sessionHeld_ = 1;
        sessionCarrier_ = carrierId;
        return 1;
    }
    // 0 without an error means another owner has the session and the caller can try again; asking
    // twice as the same owner is an error.
    if (sessionOwner_ == owner) setError(status, kStatusSessionHeldAlready);
    return 0;
}

void tAnalogBusPool::releaseSession(const tOwner& owner, tStatus2& status) noexcept
{
    tLocked locked(*this, status);
    if (!locked) return;
    if (!holdsSession(owner)) return setError(status, kStatusSessionNotHeld);
    dropSession();
}

u32 tAnalogBusPool::getPoolID(tStatus2& status) noexcept
{
    tLocked locked(*this, status);
    return locked ? poolId_ : kQueryFailed;
}

void tAnalogBusPool::releaseOwner(const tOwner& owner, tStatus2& status) noexcept
{
    tLocked locked(*this, status);
    if (!locked) return;
    if (!holdsSession(owner)) return setError(status, kStatusSessionNotHeld);
    // Drops the owner's claims on every line but keeps the session. Unlike the single-line calls
    // this also works on an unusable pool, so a session holder can still clear its claims after a
    // carrier is removed.
    for (tAnalogBusLine& line : lines_) line.releaseOwner(owner);
}

u32 tAnalogBusPool::isEmpty(tStatus2& status) noexcept
{
    tLocked locked(*this, status);
    return locked && members_.empty() ? 1 : 0;
}

u32 tAnalogBusPool::isUsable(tStatus2& status) noexcept
{
    tLocked locked(*this, status);
    return locked && usable_ != 0 && linkMismatch_ == 0 ? 1 : 0;
}

}  // namespace nQVTESSEL100
