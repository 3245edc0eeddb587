// The one place that knows every started carrier: it maps carrier ids to carriers and to the
// analog-bus pool that linked carriers share, groups carriers into pools as they start (merging two
// pools when a carrier links them), takes them out as they stop, and routes every pool operation
// from a carrier id to that carrier's pool. One static instance lives from load to unload.
//
// The manager lock is a reader-writer lock: exclusive while a carrier joins or leaves, shared
// otherwise, so that the devices of different pools work side by side and each pool's own lock
// orders the devices of one pool. A device holds its pool's session across several calls; while a
// device waits for the session it holds the manager lock shared, so no carrier joins or leaves
// meanwhile. Readers are admitted while a writer waits, so the holder can always give it back.
#pragma once

#include "carrier/analogBus/tCarrierToAnalogBusPoolMap.h"
#include "carrier/utility/tGUID.h"
#include "lib/utils/tStaticObject.h"

namespace nQVTESSEL100 {

class tAnalogBussesManager : public nQVVEK100::tKernelObject {
public:
    // Without its lock the manager refuses every operation with -50352.
    tAnalogBussesManager() noexcept;
    // Deletes no pool: every carrier leaves before the module goes.
    virtual ~tAnalogBussesManager();
    tAnalogBussesManager(const tAnalogBussesManager&) = delete;
    tAnalogBussesManager& operator=(const tAnalogBussesManager&) = delete;

    // Puts the carrier into the pool of the neighbours its record names, or into a new pool, and
    // registers it. A refused carrier (an id registered already, a neighbour that is not) changes
    // nothing.
    virtual void addCarrier(iTesselCarrierServices& carrier, tStatus2& status) noexcept;
    // Takes the carrier out of its pool, which is not split and stays unusable until a carrier
    // joins it; a carrier that is not registered: nothing.
    virtual void removeCarrier(iTesselCarrierServices& carrier, tStatus2& status) noexcept;
    // Every operation with a carrier id refuses an id that is not registered with -225400.
    virtual iTesselCarrierServices* getCarrier(u16 carrierId, tStatus2& status) noexcept;

    // Waits, without limit, until the owner holds the session of the carrier's pool.
    virtual void acquirePoolSession(u16 carrierId, const tOwner& owner, tStatus2& status) noexcept;
    virtual void releasePoolSession(u16 carrierId, const tOwner& owner, tStatus2& status) noexcept;
    // The pool's line operations; the owner must hold the session.
    virtual u32 queryLine(
        u16 carrierId, const tOwner& owner, u32 line, tReservationMode mode, tStatus2& status) noexcept;
    virtual void reserveLine(
        u16 carrierId, const tOwner& owner, u32 line, tReservationMode mode, tStatus2& status) noexcept;
    virtual void unreserveLine(u16 carrierId, const tOwner& owner, u32 line, tStatus2& status) noexcept;
    virtual void releaseOwner(u16 carrierId, const tOwner& owner, tStatus2& status) noexcept;
    virtual u32 isPoolUsable(u16 carrierId, tStatus2& status) noexcept;
    virtual u32 getPoolID(u16 carrierId, tStatus2& status) noexcept;
    // The GUIDs of the carriers that share the carrier's pool, in the table's order; a carrier whose
    // record holds no GUID gives the null GUID.
    virtual void getPoolCarriers(u16 carrierId, tGUIDVector& guids, tStatus2& status) noexcept;
    // Inside a session of the owner: -201353 for a pool that is not usable, else each carrier of the
    // pool checks its expansion-bus links, up to the first that fails.
    virtual void revalidate(u16 carrierId, const tOwner& owner, tStatus2& status) noexcept;

protected:
    // Called with the manager lock held.
    virtual void doAcquirePoolSession(u16 carrierId, const tOwner& owner, tStatus2& status) noexcept;
    virtual void doReleasePoolSession(u16 carrierId, const tOwner& owner, tStatus2& status) noexcept;

private:
    class tLocked;

    tCarrierToAnalogBusPoolMap map_;
    nQVVEK100::iSync* lock_ = nullptr;
};

// The module's manager; null while the module is not loaded.
tAnalogBussesManager* analogBussesManager() noexcept;

// Its storage, which the static initialisers build and take down.
extern nQVKOR100::tStaticObject<tAnalogBussesManager> gAnalogBussesManager;

}  // namespace nQVTESSEL100
