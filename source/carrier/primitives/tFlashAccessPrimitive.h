// One slot's card flash as a byte-addressed memory. The slot primitive reads the card's
// identification record through it, user mode reads and writes it by name through the register
// marshal (as "slotFlash" and the slot number), and the carrier's start and stop create and delete
// one per slot.
//
// On first use the chip is identified and one sector access made per sector; an access is then
// spread over the sectors it touches. A failed identification leaves no sector, so the next use
// tries again. The access has no lock of its own: every chip command runs in a tFlashOperation
// under the carrier's flash lock, and callers keep their calls on one slot apart.
#pragma once

#include "carrier/registerMaps/tFlashSectorAccess.h"
#include "lib/registers/tPloxMarshal.h"

namespace nQVTESSEL100 {

using nQVKOR100::tByteVector;
using nQVKOR100::tPloxMarshal;

// The one chip that is served.
inline constexpr u32 kFlashManufacturerID = 191;
inline constexpr u32 kFlashDeviceID = 73;
inline constexpr u32 kFlashSectorSize = 4096;
inline constexpr u32 kFlashChipSize = 0x20000;

class tFlashAccessPrimitive : public nQVKOR100::iMemMap {
public:
    tFlashAccessPrimitive() noexcept = default;
    // Takes the memory map back from the marshal and deletes the sector accesses.
    ~tFlashAccessPrimitive() override;
    tFlashAccessPrimitive(const tFlashAccessPrimitive&) = delete;
    tFlashAccessPrimitive& operator=(const tFlashAccessPrimitive&) = delete;

    // Only the whole memory can be flushed: offset 0 with length 0xFFFFFFFF.
    void flush(u32 offset, u32 length, u32 force, tStatus2& status) noexcept override;
    // Flushes every sector in order, changed or not.
    void flushAll(u32 force, tStatus2& status) noexcept override;
    void set(u32 offset, const tByteVector& bytes, tStatus2& status) noexcept override;
    // Sets the bytes, then flushes every sector they touch.
    void write(u32 offset, const tByteVector& bytes, u32 force, tStatus2& status) noexcept override;
    void get(u32 offset, u32 count, tByteVector& out, tStatus2& status) noexcept override;
    void read(u32 offset, u32 count, tByteVector& out, tStatus2& status) noexcept override;
    u32 size(tStatus2& status) noexcept override;

    // Slot 1 to 6. Probes the chip; one that answers is registered with the marshal. The mode
    // timeout is in milliseconds. Neither the map, the marshal nor the lock is owned.
    virtual void initialize(tBaseRegisterMap& base, const tFlashCommandTable& commands, u64 modeTimeout, u32 slot,
        tPloxMarshal* marshal, iSync* flashLock, u32 simulated, tStatus2& status) noexcept;
    // 1 when a chip answers; a simulated chip always does.
    virtual u32 probe(tStatus2& status) noexcept;

    u32 isInitialized() const noexcept { return initialized_; }
    // The probe's answer at initialisation; -223100 before it.
    u32 isPresent(tStatus2& status) const noexcept;
    // The slot's check that its chip is still there and the carrier reports no flash fault.
    void verifyChip(tStatus2& status) noexcept;
    // Ids that failed to read are 255.
    void readChipIds(u32& manufacturer, u32& device, tStatus2& status) noexcept;
    void identifyFlashChip(u32& chipSize, u32& sectorSize, tStatus2& status) noexcept;

private:
    bool ready(tStatus2& status) noexcept;
    void buildSectors(tStatus2& status) noexcept;
    bool inRange(u32 offset, u64 count, tStatus2& status) const noexcept;
    // Calls work(sector, address, length, position in the range) for each piece of the range.
    template <class Work> void forEachPiece(u32 offset, u64 count, tStatus2& status, Work&& work) noexcept;
    void readRange(u32 offset, u32 count, bool fromChip, tByteVector& out, tStatus2& status) noexcept;
    void flushSectors(u32 first, u32 last, u32 force, tStatus2& status) noexcept;
    bool formatName(nQVVEK100::tNString& name, tStatus2& status) const noexcept;

    tBaseRegisterMap* base_ = nullptr;
    tFlashCommandTable commands_ = kCarrierFlashCommands;
    u64 modeTimeout_ = 0;
    u32 slot_ = 0;
    u32 simulated_ = 0;
    u32 chipSize_ = 0;
    u32 sectorSize_ = 0;
    nQVVEK100::tVector<tFlashSectorAccess> sectors_;
    u32 present_ = 0;
    u32 initialized_ = 0;
    tPloxMarshal* marshal_ = nullptr;
    iSync* lock_ = nullptr;
    u32 registered_ = 0;
};

}  // namespace nQVTESSEL100
