// Lends the carrier's command-FIFO threads to its devices, one thread to each device bus, so that no
// two devices share a thread. A bus takes one when it opens and gives it back when it closes. The
// pool owns neither the primitives nor their memory: the carrier does.
//
// A device gets the free thread of the highest index; a device must still ask its primitive. The
// mutex keeps acquire and release apart, so buses may open and close on different threads;
// initialize and clearFree run on the carrier's start and stop and take no lock.
#pragma once

#include "carrier/primitives/tCommandFIFOPrimitive.h"
#include "platform/vek/sync.h"
#include "platform/vek/tMap.h"

namespace nQVTESSEL100 {

class tCommandFIFOPool : public nQVVEK100::tKernelObject {
public:
    tCommandFIFOPool() noexcept;
    virtual ~tCommandFIFOPool();
    tCommandFIFOPool(const tCommandFIFOPool&) = delete;
    tCommandFIFOPool& operator=(const tCommandFIFOPool&) = delete;

    // Once a carrier start: refused while either set holds a primitive.
    virtual void initialize(const nQVVEK100::tVector<tCommandFIFOPrimitive*>& primitives, tStatus2& status) noexcept;
    // Forgets the free primitives; lent ones stay lent.
    virtual void clearFree(tStatus2& status) noexcept;

    // Null with -235416 when every thread is lent.
    tCommandFIFOPrimitive* acquire(tStatus2& status) noexcept;
    // -235407 for a primitive that is not lent.
    void release(tCommandFIFOPrimitive* primitive, tStatus2& status) noexcept;

    u64 freeCount() const noexcept { return free_.size(); }
    u64 lentCount() const noexcept { return lent_.size(); }

private:
    nQVVEK100::iSync* lock_ = nullptr;
    nQVVEK100::tSet<tCommandFIFOPrimitive*> free_;
    nQVVEK100::tSet<tCommandFIFOPrimitive*> lent_;
};

}  // namespace nQVTESSEL100
