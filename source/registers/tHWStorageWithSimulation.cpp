/*
 * Sends the read, write and flush hooks to the real storage, or keeps them on the image, as
 * simulated_ tells. Outside simulation a write copies the whole image into the real storage before
 * that one writes, and a read copies back after it has read. simulated_ is 0 only with a non-null
 * real_, so the hooks use the pointer unchecked.
 */
#include "registers/tHWStorageWithSimulation.h"

#include "status/raisers.h"

namespace nQVKOR100 {
namespace {

iHWStorage::tAccess readableWhenReadOnly(iHWStorage::tAccess access) noexcept
{
    return access == iHWStorage::kReadOnly ? iHWStorage::kReadWrite : access;
}

u32 lengthOf(iHWStorage* real, tStatus2& status) noexcept { return real == nullptr ? 0 : real->getLength(status); }

iHWStorage::tAccess accessOf(iHWStorage* real, tStatus2& status) noexcept
{
    return readableWhenReadOnly(real == nullptr ? iHWStorage::kReadWrite : real->getAccess(status));
}

iHWStorage::tVolatile volatilityOf(iHWStorage* real, tStatus2& status) noexcept
{
    return real != nullptr && real->isVolatile(status) != 0 ? iHWStorage::kVolatile : iHWStorage::kNotVolatile;
}

}  // namespace

// The base is built before real_ is set, so the helpers get the parameter; a null one gives length
// 0, read-write, not volatile.
tHWStorageWithSimulation::tHWStorageWithSimulation(iHWStorage* real, tStatus2& status) noexcept
    : tCastChain(lengthOf(real, status), accessOf(real, status), volatilityOf(real, status), status), real_(real)
{
    simulated_ = status.isFatal() || real == nullptr ? 1 : 0;
}

tHWStorageWithSimulation::tHWStorageWithSimulation(
    u32 length, tAccess access, tVolatile volatility, tStatus2& status) noexcept
    : tCastChain(length, readableWhenReadOnly(access), volatility, status)
{
}

tHWStorageWithSimulation::~tHWStorageWithSimulation() { delete real_; }

void tHWStorageWithSimulation::setSimulated(u32 simulated, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (simulated == 0 && real_ == nullptr) return raiseStatus200193(kNullGUID, status);
    // Compared as truth values: going from 1 to 2 is no change.
    if ((simulated != 0) == (simulated_ != 0)) return;
    if (simulated != 0) {
        // Runs while simulated_ is still 0, since _write would otherwise skip the real storage. If
        // it fails, simulation is not entered.
        flush(status);
        if (status.isNotFatal()) simulated_ = simulated;
        return;
    }
    real_->get8Array(0, getLength(status), image(), status);
    if (status.isFatal()) return;
    setMarks(0, 1);
    simulated_ = 0;
}

void tHWStorageWithSimulation::pulseStorageBit(u32 position, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    nQVVEK100::iSync* lock = storageLock();
    if (lock != nullptr) {
        tStatus2 own;
        lock->acquire(own);
        // Null also keeps the end from releasing a lock that was never acquired; the error stays
        // in own.
        if (own.isFatal()) lock = nullptr;  // the pulse goes on without the lock
    }
    constexpr u8 kSet = 0xFF;
    constexpr u8 kClear = 0;
    _set8Array(position, 1, &kSet, status);
    _write(status);
    // The bit is cleared even after a failed write, so that it does not fire with the next one.
    runAlways(status, [&](tStatus2& own) { _set8Array(position, 1, &kClear, own); });
    if (lock != nullptr) lock->release();
}

void tHWStorageWithSimulation::setParkFlag(u32 flag, tStatus2& status) noexcept
{
    if (status.isNotFatal() && real_ != nullptr) real_->setParkFlag(flag, status);
}

void tHWStorageWithSimulation::_read(tStatus2& status) noexcept
{
    if (simulated_ == 0) {
        real_->read(status);
        real_->get8Array(0, getLength(status), image(), status);
    } else if (getAccess(status) == kWriteOnly) {
        // The real storage is not asked while simulated, so the refusal comes from here.
        return setError(status, kStatusNotReadable);
    }
    if (status.isNotFatal()) setMarks(0, 1);
}

void tHWStorageWithSimulation::_write(tStatus2& status) noexcept
{
    if (simulated_ == 0) {
        real_->set8Array(0, getLength(status), image(), status);
        real_->write(status);
    }
    if (status.isNotFatal()) setMarks(0, 1);
}

void tHWStorageWithSimulation::_flushBus(tStatus2& status) noexcept
{
    if (simulated_ == 0) real_->flushBus(status);
}

}  // namespace nQVKOR100
