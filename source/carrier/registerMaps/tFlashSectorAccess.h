// A RAM cache of one sector of a slot's flash. The sector is read from the chip on first use and
// then served from the cache; writes change the cache, and a flush erases the sector and programs
// it whole, so that writes of several ranges cost one erase. On a simulated carrier the sector's
// contents live in memory instead of the chip.
//
// The cache has no lock: a sector access is used from one thread at a time (its slot flash sees
// to it). Every chip access runs inside a tFlashOperation, under the carrier's flash lock.
#pragma once

#include "carrier/registerMaps/tFlashOperation.h"
#include "platform/vek/tVector.h"
#include "utility/tTimeoutTimer.h"

namespace nQVTESSEL100 {

class tFlashSectorAccess : public nQVVEK100::tKernelObject {
public:
    // Addresses are byte addresses in the slot's flash; sector i holds i × size to (i + 1) × size - 1.
    tFlashSectorAccess(tBaseRegisterMap& map, iSync* lock, const tFlashCommandTable& commands, u64 modeTimeout,
        u32 slot, u32 sectorIndex, u32 sectorSize, bool simulated) noexcept;
    // A copy takes the configuration, both buffers and the flags; its read timer starts cleared.
    tFlashSectorAccess(const tFlashSectorAccess& other) noexcept;
    tFlashSectorAccess(tFlashSectorAccess&&) noexcept = default;
    tFlashSectorAccess& operator=(tFlashSectorAccess&&) noexcept = default;
    tFlashSectorAccess& operator=(const tFlashSectorAccess&) = delete;
    virtual ~tFlashSectorAccess() = default;

    // Erases and programs the sector when it changed since the last flush, or when forced. A new
    // sector access counts as changed.
    virtual void flush(u32 force, tStatus2& status) noexcept;
    virtual void writeCache(const u8* source, u32 length, u32 address, tStatus2& status) noexcept;
    virtual void readCache(u8* destination, u32 length, u32 address, tStatus2& status) noexcept;
    // Reloads the range from the chip and gives it; unflushed writes in the range are lost.
    virtual void readChip(u8* destination, u32 length, u32 address, tStatus2& status) noexcept;

    bool isChanged() const noexcept { return changed_; }

private:
    bool inSector(u32 length, u32 address, tStatus2& status) const noexcept;
    void fillCache(tStatus2& status) noexcept;
    void readBytes(u8* destination, u32 length, u32 address, tStatus2& status) noexcept;
    u64 sectorStart() const noexcept { return u64{sectorIndex_} * sectorSize_; }
    u32 positionOf(u32 address) const noexcept { return address % sectorSize_; }

    tBaseRegisterMap* map_;
    iSync* lock_;
    tFlashCommandTable commands_;
    u64 modeTimeout_;
    u32 slot_;
    u32 sectorIndex_;
    u32 sectorSize_;
    nQVVEK100::tVector<u8> cache_;  // empty until first use
    nQVVEK100::tVector<u8> simulatedContents_;
    bool simulated_;
    bool changed_ = true;
    tTimeoutTimer<nQVKOR100::tPreciseTimebase> readTimer_;
};

}  // namespace nQVTESSEL100
