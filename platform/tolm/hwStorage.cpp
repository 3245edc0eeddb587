/*
 * Keeps a byte image of a register or memory and copies bit ranges between it and the callers.
 * Operations on the image or the bus hold the storage's lock through tHold; the image accessors
 * then check the range with fits before copying. Setting values marks the image modified and
 * reports the range to _changed, and flush writes only an image so marked. Positions and lengths
 * count in the storage's units, bits or bytes.
 */
#include "platform/tolm/hwStorage.h"

#include <cstring>

namespace nQVTOLM100 {
namespace {

void fail(tStatus2& status, i32 code) noexcept { status.setCode(code, "qvtolmk", __FILE__, __LINE__); }

// Holds the storage's lock, when it has one, for one operation.
class tHold {
public:
    // With a fatal status the lock is left alone, and the null lock_ tells the destructor that
    // there is nothing to release.
    tHold(nQVVEK100::iSync* lock, tStatus2& status) noexcept : lock_(status.isNotFatal() ? lock : nullptr)
    {
        if (lock_ != nullptr) lock_->acquire(status);
    }
    ~tHold()
    {
        if (lock_ != nullptr) lock_->release();
    }
    // A copy would release the same lock a second time.
    tHold(const tHold&) = delete;
    tHold& operator=(const tHold&) = delete;

private:
    nQVVEK100::iSync* lock_;
};

}  // namespace

// Bit n is bit n % 8 of byte n / 8, lowest bit first. Destination bits outside the range keep
// their values, and the two ranges must not overlap, as memcpy requires.
void copyBitRange(u8* destination, u64 to, const u8* source, u64 from, u64 count) noexcept
{
    // Registers and images mostly start on a byte: whole bytes go at once, what is left bit by bit.
    if (to % 8 == 0 && from % 8 == 0 && count >= 8) {
        // A count of 20 moves 2 bytes here and leaves 4 bits to the loop.
        const u64 bytes = count / 8;
        std::memcpy(destination + to / 8, source + from / 8, bytes);
        to += bytes * 8;
        from += bytes * 8;
        count -= bytes * 8;
    }
    for (u64 i = 0; i < count; ++i) {
        u64 s = from + i;
        u64 d = to + i;
        u8 bit = static_cast<u8>(1u << (d % 8));
        if ((source[s / 8] >> (s % 8) & 1) != 0)
            destination[d / 8] |= bit;
        else
            destination[d / 8] &= static_cast<u8>(~bit);
    }
}

tHWStorage::tHWStorage(u32 length, tAccess access, tVolatile volatility, tStatus2& status, tUnits units) noexcept
    : length_(length), access_(access), volatility_(volatility), units_(units)
{
    if (status.isFatal()) return;
    // Bits are rounded up to whole bytes, so 12 bits take 2. The 64-bit sum keeps a length near
    // the top of u32 from wrapping.
    u64 bytes = units == tUnits::kBits ? (u64{length} + 7) / 8 : length;
    if (!image_.reserve(bytes)) {
        fail(status, kStatusStorageOutOfMemory);
        return;
    }
    for (u64 i = 0; i < bytes; ++i) image_.pushBack(0);
    lock_ = nQVVEK100::syncOpen(nQVVEK100::tSyncKind::kMutex, status);
}

tHWStorage::~tHWStorage() { nQVVEK100::syncClose(lock_); }

bool tHWStorage::fits(u32 offset, u32 count, tStatus2& status) noexcept
{
    if (status.isFatal()) return false;
    // Added in 64 bits, so offset 0xFFFFFFFF with count 2 cannot wrap round and pass. A range that
    // ends exactly at the length fits.
    if (u64{offset} + count <= length_) return true;
    fail(status, kStatusOutsideStorage);
    return false;
}

u32 tHWStorage::get32(u32 position, u32 width, tStatus2& status) noexcept
{
    tHold hold(lock_, status);
    if (!fits(position, width, status)) return 0;
    // The result holds 32 bits: a width of 4 is the most for byte units, 32 for bit units.
    if (u64{width} * bitsPerUnit() > 32) {
        fail(status, kStatusOutsideStorage);
        return 0;
    }
    // A volatile storage that can be read is refreshed first; others answer from the image as it
    // stands.
    if (volatility_ == kVolatile && (access_ & kReadOnly) != 0) _readFor(position, width, status);
    if (status.isFatal()) return 0;
    u8 value[4] = {};
    copyBitRange(value, 0, image_.data(), u64{position} * bitsPerUnit(), u64{width} * bitsPerUnit());
    // The lowest position lands in the lowest bits: bytes 0x34, 0x12 give 0x1234. Bits beyond the
    // width stay 0 because value starts zeroed.
    return u32{value[0]} | u32{value[1]} << 8 | u32{value[2]} << 16 | u32{value[3]} << 24;
}

void tHWStorage::set32(u32 position, u32 width, u32 value, tStatus2& status) noexcept
{
    tHold hold(lock_, status);
    if (!fits(position, width, status)) return;
    if (u64{width} * bitsPerUnit() > 32) return fail(status, kStatusOutsideStorage);
    const u8 bytes[4] = {static_cast<u8>(value), static_cast<u8>(value >> 8), static_cast<u8>(value >> 16),
        static_cast<u8>(value >> 24)};
    copyBitRange(image_.data(), u64{position} * bitsPerUnit(), bytes, 0, u64{width} * bitsPerUnit());
    // Set before _changed runs, so that it already finds the image marked.
    modified_ = 1;
    _changed(position, width);
}

void tHWStorage::get8Array(u32 offset, u32 count, u8* destination, tStatus2& status) noexcept
{
    tHold hold(lock_, status);
    _get8Array(offset, count, destination, status);
}

void tHWStorage::set8Array(u32 offset, u32 count, const u8* source, tStatus2& status) noexcept
{
    tHold hold(lock_, status);
    _set8Array(offset, count, source, status);
}

// Takes no lock itself and relies on its caller to hold it, as get8Array does. It copies the image
// without the refresh that get32 makes.
void tHWStorage::_get8Array(u32 offset, u32 count, u8* destination, tStatus2& status) noexcept
{
    if (!fits(offset, count, status) || count == 0) return;
    copyBitRange(destination, 0, image_.data(), u64{offset} * bitsPerUnit(), u64{count} * bitsPerUnit());
}

void tHWStorage::_set8Array(u32 offset, u32 count, const u8* source, tStatus2& status) noexcept
{
    // A count of 0 returns early, so it neither marks the image modified nor calls _changed.
    if (!fits(offset, count, status) || count == 0) return;
    copyBitRange(image_.data(), u64{offset} * bitsPerUnit(), source, 0, u64{count} * bitsPerUnit());
    modified_ = 1;
    _changed(offset, count);
}

u32 tHWStorage::flush(tStatus2& status) noexcept
{
    tHold hold(lock_, status);
    // A return of 0 covers both nothing to write and a failure; the status tells them apart.
    if (status.isFatal() || modified_ == 0) return 0;
    _write(status);
    return status.isNotFatal() ? 1 : 0;
}

void tHWStorage::read(tStatus2& status) noexcept
{
    tHold hold(lock_, status);
    if (status.isNotFatal()) _read(status);
}

void tHWStorage::write(tStatus2& status) noexcept
{
    tHold hold(lock_, status);
    if (status.isNotFatal()) _write(status);
}

void tHWStorage::flushBus(tStatus2& status) noexcept
{
    tHold hold(lock_, status);
    if (status.isNotFatal()) _flushBus(status);
}

u32 tHWStorage::isVolatile(tStatus2& status) noexcept
{
    return status.isNotFatal() && volatility_ == kVolatile ? 1 : 0;
}

iHWStorage::tAccess tHWStorage::getAccess(tStatus2&) noexcept { return access_; }

u32 tHWStorage::getLength(tStatus2& status) noexcept { return status.isNotFatal() ? length_ : 0; }

iHWStorage::tUnits tHWStorage::getUnits(tStatus2&) noexcept { return units_; }

void tHWStorage::setParkFlag(u32 flag, tStatus2& status) noexcept
{
    if (status.isNotFatal()) parkFlag_ = flag;
}

u32 tHWStorage::getParkFlag(tStatus2& status) noexcept { return status.isNotFatal() ? parkFlag_ : 0; }

}  // namespace nQVTOLM100
