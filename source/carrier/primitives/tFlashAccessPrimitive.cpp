/*
 * Presents one slot's flash chip as a flat range of bytes, kept in sector objects that each have a
 * cache. Initialize probes the slot and registers the memory with the marshal; the sector table is
 * built later, by the first call that needs it, after the chip's ids were checked. Reads and
 * writes are cut at sector borders: get and set work on the caches, read goes to the chip, and
 * write fills the caches and then flushes the sectors it touched. Commands sent from here run
 * inside a tFlashOperation, built on the shared flash lock and the slot number.
 */
#include "carrier/primitives/tFlashAccessPrimitive.h"

#include "lib/registers/textRoutines.h"

#include <algorithm>

namespace nQVTESSEL100 {

using namespace nQVKOR100;

namespace {

constexpr u8 kErased = 0xFF;
constexpr u8 kUnreadID = 255;
// The one length that flush accepts, together with offset 0.
constexpr u32 kWholeMemory = 0xFFFFFFFF;

}  // namespace

tFlashAccessPrimitive::~tFlashAccessPrimitive()
{
    initialized_ = 0;
    if (marshal_ != nullptr && registered_ != 0) {
        tStatus2 own;
        nQVVEK100::tNString name;
        // The marshal was given a pointer to this object, so the entry must go before the object
        // does. The name is built again from slot_, which must still be the one used to register.
        if (formatName(name, own)) marshal_->removeMemMap(name, own);
        if (own.isNotFatal()) registered_ = 0;
    }
    base_ = nullptr;
    marshal_ = nullptr;
    lock_ = nullptr;
    sectors_.clear();
}

// Slot 3 gives slotFlash3. The buffer holds the longest case: 9 letters, 11 characters of a
// negative int and the terminator make 21.
bool tFlashAccessPrimitive::formatName(nQVVEK100::tNString& name, tStatus2& status) const noexcept
{
    char text[24];
    if (snprintfTerminated(text, sizeof text, "%s%i", "slotFlash", static_cast<int>(slot_)) < 0) {
        setError(status, kStatusInvalidArgument);
        return false;
    }
    if (name.assign(text)) return true;
    setOutOfMemory(status);
    return false;
}

// An empty slot is not an error: the object becomes initialized with present_ 0 and is not
// registered. After a failure initialized_ stays 0, and the other calls refuse to work.
void tFlashAccessPrimitive::initialize(tBaseRegisterMap& base, const tFlashCommandTable& commands, u64 modeTimeout,
    u32 slot, tPloxMarshal* marshal, iSync* flashLock, u32 simulated, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    initialized_ = 0;
    // The old sectors were built on the earlier base map, commands and slot.
    sectors_.clear();
    // Slots count from 1; verifyChip shifts by slot_ - 1.
    if (slot == 0) return setError(status, kStatusInvalidArgument);
    base_ = &base;
    commands_ = commands;
    marshal_ = marshal;
    simulated_ = simulated;
    modeTimeout_ = modeTimeout;
    slot_ = slot;
    lock_ = flashLock;
    // The probe reads the members set above, so they must be in place first.
    present_ = probe(status);
    if (present_ == 0 || status.isFatal()) {
        if (status.isNotFatal()) initialized_ = 1;
        return;
    }
    tFlashOperation operation(base, flashLock, commands, modeTimeout, slot, simulated != 0, status);
    // Back to the mode found, then to the idle mode, then a fresh begin: the operation's end then
    // leaves the controller idle whatever mode it was found in.
    operation.setAccessMode(operation.savedMode(), status);
    operation.setAccessMode(commands[tFlashWord::kIdleMode], status);
    operation.begin(status);
    if (status.isFatal()) return;
    nQVVEK100::tNString name;
    if (!formatName(name, status)) return;
    // Without a marshal the memory works but is not registered, and the destructor has nothing to
    // remove.
    if (marshal_ != nullptr) {
        marshal_->addMemMap(this, name, status);
        if (status.isNotFatal()) registered_ = 1;
    }
    if (status.isNotFatal()) initialized_ = 1;
}

u32 tFlashAccessPrimitive::probe(tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    if (base_ == nullptr) {
        setError(status, kStatusInvalidArgument);
        return 0;
    }
    // The operation also runs on a simulated carrier: the lock is taken and the slot selected.
    tFlashOperation operation(*base_, lock_, commands_, modeTimeout_, slot_, simulated_ != 0, status);
    if (simulated_ != 0) return status.isNotFatal() ? 1 : 0;
    u8 result = operation.runCommand(tFlashWord::kProbe, 0, 0, status);
    // The probe command answers 0 when a chip is there; a failed command counts as no chip.
    return status.isNotFatal() && result == 0 ? 1 : 0;
}

u32 tFlashAccessPrimitive::isPresent(tStatus2& status) const noexcept
{
    if (status.isFatal()) return 0;
    if (initialized_ == 0) {
        setError(status, kStatusInvalidArgument);
        return 0;
    }
    // The answer found by initialize; the chip is not probed again.
    return present_;
}

// The ids come as a sequence: start the id read, take the manufacturer, then the next byte as the
// device. Each output changes only after its own command succeeded, so a failure at the second
// leaves the manufacturer valid and the device at 255.
void tFlashAccessPrimitive::readChipIds(u32& manufacturer, u32& device, tStatus2& status) noexcept
{
    manufacturer = kUnreadID;
    device = kUnreadID;
    if (status.isFatal()) return;
    // A simulated chip gives the expected ids, so that identifyFlashChip accepts it.
    if (simulated_ != 0) {
        manufacturer = kFlashManufacturerID;
        device = kFlashDeviceID;
        return;
    }
    if (base_ == nullptr) return setError(status, kStatusInvalidArgument);
    tFlashOperation operation(*base_, lock_, commands_, modeTimeout_, slot_, false, status);
    operation.runCommand(tFlashWord::kStartIdRead, 0, 0, status);
    u8 first = operation.runCommand(tFlashWord::kReadManufacturer, 0, 0, status);
    if (status.isNotFatal()) manufacturer = first;
    u8 second = operation.runCommand(tFlashWord::kReadNext, 0, 0, status);
    if (status.isNotFatal()) device = second;
    // The chip must leave its id read even after a failed command.
    if (operation.holdsLock())
        runAlways(status, [&](tStatus2& own) { operation.runCommand(tFlashWord::kEndRead, 0, 0, own); });
}

// Accepts a single chip type. The sizes are constants of that type, not read from the chip, and
// the outputs stay untouched on a mismatch.
void tFlashAccessPrimitive::identifyFlashChip(u32& chipSize, u32& sectorSize, tStatus2& status) noexcept
{
    u32 manufacturer = 0;
    u32 device = 0;
    readChipIds(manufacturer, device, status);
    if (status.isFatal()) return;
    if (manufacturer != kFlashManufacturerID) return setError(status, kStatusFlashManufacturer);
    if (device != kFlashDeviceID) return setError(status, kStatusFlashDevice);
    sectorSize = kFlashSectorSize;
    chipSize = kFlashChipSize;
}

// Does its work once; later calls find the table filled and return.
void tFlashAccessPrimitive::buildSectors(tStatus2& status) noexcept
{
    if (status.isFatal() || !sectors_.empty()) return;
    u32 chipSize = 0;
    u32 sectorSize = 0;
    identifyFlashChip(chipSize, sectorSize, status);
    if (status.isFatal()) return;
    // The sectors must fill the chip exactly: 65536 bytes in sectors of 4096 would give 16. The
    // test for 0 comes first because the remainder would divide by it.
    if (sectorSize == 0 || chipSize % sectorSize != 0) return setError(status, kStatusInvalidArgument);
    u32 count = chipSize / sectorSize;
    bool built = sectors_.reserve(count);
    for (u32 i = 0; built && i < count; ++i)
        built = sectors_.emplaceBack(*base_, lock_, commands_, modeTimeout_, slot_, i, sectorSize, simulated_ != 0);
    // A table is whole or empty, so that the next use identifies the chip again.
    if (!built || sectors_.failed()) {
        sectors_ = {};
        return setOutOfMemory(status);
    }
    // Stored only with a complete table, since forEachPiece divides by the sector size and uses
    // the result as an index.
    chipSize_ = chipSize;
    sectorSize_ = sectorSize;
}

// The first successful pass identifies the chip and builds the table, so even a call that only
// needs the caches may send commands to the chip.
bool tFlashAccessPrimitive::ready(tStatus2& status) noexcept
{
    if (status.isFatal()) return false;
    if (initialized_ == 0) {
        setError(status, kStatusInvalidArgument);
        return false;
    }
    buildSectors(status);
    return status.isNotFatal();
}

// The sum is made in 64 bits: offset 0xFFFFFFF0 with 0x20 bytes is refused instead of wrapping to
// 0x10.
bool tFlashAccessPrimitive::inRange(u32 offset, u64 count, tStatus2& status) const noexcept
{
    if (present_ == 0) {
        setError(status, kStatusNoFlashChip);
        return false;
    }
    // A range of no bytes touches nothing, wherever it lies.
    if (count == 0 || u64{offset} + count <= chipSize_) return true;
    setError(status, kStatusOutsideRange);
    return false;
}

// Callers must have passed ready and inRange, or the sector index could leave the table. With
// sectors of 4096, offset 4000 and 200 bytes give two pieces: 96 bytes at 4000 in sector 0,
// position 0, and 104 bytes at 4096 in sector 1, position 96.
template <class Work>
void tFlashAccessPrimitive::forEachPiece(u32 offset, u64 count, tStatus2& status, Work&& work) noexcept
{
    u64 address = offset;
    u64 end = u64{offset} + count;
    while (address < end && status.isNotFatal()) {
        u64 index = address / sectorSize_;
        u64 pieceEnd = std::min(end, (index + 1) * sectorSize_);
        auto length = static_cast<u32>(pieceEnd - address);
        work(sectors_[index], static_cast<u32>(address), length, static_cast<u32>(address - offset));
        address = pieceEnd;
    }
}

void tFlashAccessPrimitive::readRange(u32 offset, u32 count, bool fromChip, tByteVector& out, tStatus2& status) noexcept
{
    if (!ready(status) || !inRange(offset, count, status)) return;
    // resize alone would keep bytes the caller left in the vector. After the clear, a piece that
    // was not read because of an error shows as 0xFF, so the status must be checked before the
    // bytes are used.
    out.clear();
    if (!out.resize(count, kErased) || out.failed()) return setOutOfMemory(status);
    forEachPiece(offset, count, status, [&](tFlashSectorAccess& sector, u32 address, u32 length, u32 position) {
        if (fromChip)
            sector.readChip(out.data() + position, length, address, status);
        else
            sector.readCache(out.data() + position, length, address, status);
    });
}

void tFlashAccessPrimitive::get(u32 offset, u32 count, tByteVector& out, tStatus2& status) noexcept
{
    readRange(offset, count, false, out, status);
}

// From the chip, which also refreshes the caches.
void tFlashAccessPrimitive::read(u32 offset, u32 count, tByteVector& out, tStatus2& status) noexcept
{
    readRange(offset, count, true, out, status);
}

// Changes the caches only; the bytes wait there for a flush.
void tFlashAccessPrimitive::set(u32 offset, const tByteVector& bytes, tStatus2& status) noexcept
{
    if (!ready(status) || countTooLarge(bytes.size(), status) || !inRange(offset, bytes.size(), status)) return;
    forEachPiece(offset, bytes.size(), status, [&](tFlashSectorAccess& sector, u32 address, u32 length, u32 position) {
        sector.writeCache(bytes.data() + position, length, address, status);
    });
}

void tFlashAccessPrimitive::write(u32 offset, const tByteVector& bytes, u32 force, tStatus2& status) noexcept
{
    if (!ready(status) || countTooLarge(bytes.size(), status) || !inRange(offset, bytes.size(), status)) return;
    set(offset, bytes, status);
    // The last address below is computed with size - 1, which would wrap for an empty vector.
    if (bytes.empty()) return;
    u64 last = u64{offset} + bytes.size() - 1;
    // Covers only the sectors written: offset 4000 with 200 bytes ends at 4199, so sectors 0 and 1
    // of 4096 bytes are flushed. If set failed, the loop does not start.
    flushSectors(offset / sectorSize_, static_cast<u32>(last / sectorSize_), force, status);
}

// The last index is included. The first failure ends the loop and leaves later sectors unflushed.
void tFlashAccessPrimitive::flushSectors(u32 first, u32 last, u32 force, tStatus2& status) noexcept
{
    for (u32 index = first; index <= last && status.isNotFatal(); ++index) sectors_[index].flush(force, status);
}

void tFlashAccessPrimitive::flushAll(u32 force, tStatus2& status) noexcept
{
    // A count of 0 passes the range test, so inRange only checks here that a chip is present.
    if (!ready(status) || !inRange(0, 0, status)) return;
    flushSectors(0, static_cast<u32>(sectors_.size() - 1), force, status);
}

// Partial ranges are refused, even valid ones such as offset 0 with one sector's length.
void tFlashAccessPrimitive::flush(u32 offset, u32 length, u32 force, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (offset == 0 && length == kWholeMemory) return flushAll(force, status);
    setError(status, kStatusRegUnsupported);
}

u32 tFlashAccessPrimitive::size(tStatus2& status) noexcept { return ready(status) ? chipSize_ : 0; }

void tFlashAccessPrimitive::verifyChip(tStatus2& status) noexcept
{
    if (!ready(status)) return;
    // Probes again, so a chip removed since initialize is noticed.
    if (present_ == 0 || probe(status) != present_) return setError(status, kStatusNoFlashChip);
    // Bit 17 of register 0x14 says that the carrier saw a flash fault; register 0x78 names the slots.
    if (base_->readReg14Bit17(status) != 0 && (base_->readReg78Bits0to5(status) >> (slot_ - 1) & 1) != 0 &&
        status.isNotFatal())
        setError(status, kStatusFlashSlotFault);
}

}  // namespace nQVTESSEL100
