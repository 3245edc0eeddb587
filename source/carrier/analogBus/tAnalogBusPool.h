// The analog bus that a group of linked carriers shares: its 20 lines with their claims, the member
// carriers, and a session that lets one device at a time work on the lines. The analog-bus manager
// creates, merges and deletes pools and calls them for a carrier id; devices act through their
// analog-bus reservation.
//
// The pool borrows each member's carrier record and writes the neighbour ids in it, so that two
// linked carriers always name each other. It is usable while every connected link of every member
// names a carrier and no two members have disagreed about a link; a pool that lost a carrier stays
// unusable until one is added. Every public operation runs under the pool's own lock.
#pragma once

#include "carrier/analogBus/carrierLinks.h"
#include "carrier/analogBus/tAnalogBusLine.h"
#include "carrier/analogBus/tCarrierIdMap.h"
#include "platform/vek/sync.h"

#include <span>

namespace nQVTESSEL100 {

inline constexpr u32 kAnalogBusLines = 20;

class tAnalogBusPool : public nQVVEK100::tKernelObject {
public:
    // Takes the next pool id. A pool whose lock or tables cannot be made reports nothing here, and
    // refuses every operation with -225400.
    tAnalogBusPool() noexcept;
    virtual ~tAnalogBusPool();
    tAnalogBusPool(const tAnalogBusPool&) = delete;
    tAnalogBusPool& operator=(const tAnalogBusPool&) = delete;

    // Adds a member and links it to the members it names. A carrier that is a member already, or
    // that names a neighbour on a link it does not have: -225400, and nothing changes.
    virtual void addCarrier(tCarrierInfo& carrier, tStatus2& status) noexcept;
    // Removes the member with the carrier's id, unlinks it, and leaves the pool unusable. A session
    // taken through that carrier is dropped with it, so that the devices of the carriers left do
    // not wait for it for ever.
    virtual void removeCarrier(const tCarrierInfo& carrier, tStatus2& status) noexcept;

    // Line operations: the pool must be usable (-201353), the owner must hold the session
    // (-225415), and the line must be below 20 (-225423).
    virtual u32 queryLine(const tOwner& owner, u32 line, tReservationMode mode, tStatus2& status) noexcept;
    virtual void reserveLine(const tOwner& owner, u32 line, tReservationMode mode, tStatus2& status) noexcept;
    virtual void unreserveLine(const tOwner& owner, u32 line, tStatus2& status) noexcept;

    // 1 when the owner took the session; 0 when another owner holds it. The owner that holds it
    // already: -225416. The carrier is the one the owner came through.
    u32 tryAcquireSession(const tOwner& owner, u16 carrierId, tStatus2& status) noexcept;
    virtual void releaseSession(const tOwner& owner, tStatus2& status) noexcept;

    virtual u32 getPoolID(tStatus2& status) noexcept;
    // Drops every claim of the owner on every line; the owner must hold the session, and the pool
    // need not be usable.
    virtual void releaseOwner(const tOwner& owner, tStatus2& status) noexcept;
    // Takes over the other pool's claims and carriers, all or nothing: claims that cannot stand
    // together, or a carrier that cannot be added, leave both pools as they were. Only this pool's
    // lock is taken; the caller keeps the other pool still.
    virtual void merge(tAnalogBusPool& other, tStatus2& status) noexcept;
    // A merge, when another pool is given, then the carrier's addition, all or nothing: what a
    // carrier that links two pools does.
    void join(tAnalogBusPool* other, tCarrierInfo& carrier, tStatus2& status) noexcept;
    virtual u32 isEmpty(tStatus2& status) noexcept;
    u32 isUsable(tStatus2& status) noexcept;

    // The member ids in the pool's order.
    template <class F> void forEachCarrier(F&& visit) noexcept
    {
        members_.forEach([&](u16 id, tCarrierInfo*) { return visit(id); });
    }

private:
    class tLocked;

    bool ready(tStatus2& status) const noexcept;
    bool checkLineOperation(const tOwner& owner, u32 line, tStatus2& status) const noexcept;
    bool holdsSession(const tOwner& owner) const noexcept { return sessionHeld_ != 0 && sessionOwner_ == owner; }
    void dropSession() noexcept;
    void absorb(tAnalogBusPool* other, tCarrierInfo* carrier, tStatus2& status) noexcept;
    // Adds the carriers, whose ids differ, as members, all or nothing, linking each in turn as if
    // added alone.
    void addMembers(std::span<tCarrierInfo* const> carriers, tStatus2& status) noexcept;
    // Links the carrier to the members it names; a member listed after it in `pending` is not one yet.
    void link(tCarrierInfo& carrier, std::span<tCarrierInfo* const> pending) noexcept;
    void computeUsability() noexcept;

    tCarrierIdMap<tCarrierInfo*> members_;
    u32 poolId_;
    nQVVEK100::tVector<tAnalogBusLine> lines_;
    nQVVEK100::iSync* lock_ = nullptr;
    tOwner sessionOwner_;
    u32 sessionHeld_ = 0;
    u16 sessionCarrier_ = kNoCarrierID;
    u32 usable_ = 0;
    u32 linkMismatch_ = 0;  // never cleared
    u32 initialized_ = 0;
};

}  // namespace nQVTESSEL100
