#include "carrier/registerMaps/tFlashSectorAccess.h"

#include <cstring>

namespace nQVTESSEL100 {

using nQVKOR100::runAlways;
using nQVKOR100::setError;
using nQVVEK100::tTimeUnit;

namespace {

constexpr u8 kErased = 0xFF;
// A chip read is cut into slices of this many milliseconds with a short sleep between them, so
// that a long read does not hold the processor.
constexpr u64 kReadSlice = 10;

}  // namespace

tFlashSectorAccess::tFlashSectorAccess(tBaseRegisterMap& map, iSync* lock, const tFlashCommandTable& commands,
    u64 modeTimeout, u32 slot, u32 sectorIndex, u32 sectorSize, bool simulated) noexcept
    : map_(&map),
      lock_(lock),
      commands_(commands),
      modeTimeout_(modeTimeout),
      slot_(slot),
      sectorIndex_(sectorIndex),
      sectorSize_(sectorSize),
      simulated_(simulated)
{
}

tFlashSectorAccess::tFlashSectorAccess(const tFlashSectorAccess& other) noexcept
    : nQVVEK100::tKernelObject(other),
      map_(other.map_),
      lock_(other.lock_),
      commands_(other.commands_),
      modeTimeout_(other.modeTimeout_),
      slot_(other.slot_),
      sectorIndex_(other.sectorIndex_),
      sectorSize_(other.sectorSize_),
      cache_(other.cache_),
      simulatedContents_(other.simulatedContents_),
      simulated_(other.simulated_),
      changed_(other.changed_)
{
}

bool tFlashSectorAccess::inSector(u32 length, u32 address, tStatus2& status) const noexcept
{
    if (address >= sectorStart() && u64{address} + length <= sectorStart() + sectorSize_) return true;
    setError(status, nQVKOR100::kStatusOutsideRange);
    return false;
}

void tFlashSectorAccess::fillCache(tStatus2& status) noexcept
{
    if (status.isFatal() || !cache_.empty()) return;
    if (sectorSize_ == 0) return setError(status, nQVKOR100::kStatusInvalidArgument);
    if (simulated_ && simulatedContents_.empty() &&
        (!simulatedContents_.resize(sectorSize_, kErased) || simulatedContents_.failed()))
        return nQVKOR100::setOutOfMemory(status);
    if (!cache_.resize(sectorSize_, kErased) || cache_.failed()) {
        cache_ = {};
        return nQVKOR100::setOutOfMemory(status);
    }
    readBytes(cache_.data(), sectorSize_, static_cast<u32>(sectorStart()), status);
    // A cache that was not read whole would count as loaded, and the next flush would program it.
    if (status.isFatal()) cache_ = {};
}

void tFlashSectorAccess::readBytes(u8* destination, u32 length, u32 address, tStatus2& status) noexcept
{
    if (status.isFatal() || length == 0) return;
    if (simulated_) {
        std::memcpy(destination, simulatedContents_.data() + positionOf(address), length);
        return;
    }
    tFlashOperation operation(*map_, lock_, commands_, modeTimeout_, slot_, false, status);
    readTimer_.reset();
    readTimer_.start(kReadSlice, tTimeUnit::kMilliseconds, status);
    // A byte is kept only when its command succeeded.
    u8 byte = operation.runCommand(tFlashWord::kReadAt, address, 0, status);
    if (status.isNotFatal()) destination[0] = byte;
    for (u32 i = 1; i < length && status.isNotFatal(); ++i) {
        if (readTimer_.hasExpired()) {
            nQVKOR100::sleepAtLeast(0, tTimeUnit::kMilliseconds);
            readTimer_.reset();
            readTimer_.start(kReadSlice, tTimeUnit::kMilliseconds, status);
        }
        byte = operation.runCommand(tFlashWord::kReadNext, 0, 0, status);
        if (status.isNotFatal()) destination[i] = byte;
    }
    // The chip must leave its read sequence even after a failed byte.
    if (operation.holdsLock())
        runAlways(status, [&](tStatus2& own) { operation.runCommand(tFlashWord::kEndRead, 0, 0, own); });
}

void tFlashSectorAccess::writeCache(const u8* source, u32 length, u32 address, tStatus2& status) noexcept
{
    if (status.isFatal() || !inSector(length, address, status)) return;
    fillCache(status);
    if (status.isFatal()) return;
    if (length != 0) std::memcpy(cache_.data() + positionOf(address), source, length);
    if (cache_.failed()) return nQVKOR100::setOutOfMemory(status);
    changed_ = true;
}

void tFlashSectorAccess::readCache(u8* destination, u32 length, u32 address, tStatus2& status) noexcept
{
    if (status.isFatal() || !inSector(length, address, status)) return;
    fillCache(status);
    if (status.isNotFatal() && length != 0) std::memcpy(destination, cache_.data() + positionOf(address), length);
}

void tFlashSectorAccess::readChip(u8* destination, u32 length, u32 address, tStatus2& status) noexcept
{
    if (status.isFatal() || !inSector(length, address, status)) return;
    fillCache(status);
    if (status.isFatal()) return;
    readBytes(cache_.data() + positionOf(address), length, address, status);
    readCache(destination, length, address, status);
}

void tFlashSectorAccess::flush(u32 force, tStatus2& status) noexcept
{
    fillCache(status);
    if (status.isFatal() || (!changed_ && force == 0)) return;
    if (simulated_) {
        simulatedContents_ = cache_;
        if (simulatedContents_.failed()) return nQVKOR100::setOutOfMemory(status);
    } else {
        tFlashOperation operation(*map_, lock_, commands_, modeTimeout_, slot_, false, status);
        u64 start = sectorStart();
        operation.runCommand(tFlashWord::kBeginSectorWrite, 0, 0, status);
        operation.runCommand(tFlashWord::kEraseSector, start, 0, status);
        operation.runCommand(tFlashWord::kProgramAt, start, cache_[0], status);
        for (u32 i = 1; i < sectorSize_ && status.isNotFatal(); ++i)
            operation.runCommand(tFlashWord::kProgramNext, 0, cache_[i], status);
        // The chip must leave its programming sequence even after a failed command.
        if (operation.holdsLock()) {
            runAlways(status, [&](tStatus2& own) { operation.runCommand(tFlashWord::kEndProgramming, 0, 0, own); });
            runAlways(status, [&](tStatus2& own) { operation.runCommand(tFlashWord::kEndSectorWrite, 0, 0, own); });
        }
    }
    if (status.isNotFatal()) changed_ = false;
}

}  // namespace nQVTESSEL100
