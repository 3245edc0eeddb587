#include "carrier/primitives/tSlotPrimitive.h"

#include "carrier/primitives/tCommandFIFOPrimitive.h"

namespace nQVTESSEL100 {

using namespace nQVKOR100;
using nQVVEK100::tSyncGuard;

namespace {

namespace nControl {
constexpr u32 kThreadLow = 0, kThreadWidth = 5;
constexpr u32 kRouteStrobe = 5;
constexpr u32 kModeLow = 8, kModeWidth = 3;
}  // namespace nControl

constexpr u32 kTimeScale = 10;  // the slot registers count tenths of a microsecond

}  // namespace

void tSlotPrimitive::initialize(tSlotRegisterMap* slotMap, tSlotRamRegisterMap* ramMap, u32 slot,
    tFlashAccessPrimitive* flash, iSync* slotLock, tPowerUsageTracker* carrierTracker,
    const tCapabilities* capabilities, u32 simulated, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (slotMap == nullptr || ramMap == nullptr || flash == nullptr || carrierTracker == nullptr ||
        capabilities == nullptr || slot == 0)
        return setError(status, kStatusCarrierRefused);
    slotMap_ = slotMap;
    ramMap_ = ramMap;
    slot_ = slot;
    flash_ = flash;
    slotLock_ = slotLock;
    carrierTracker_ = carrierTracker;
    capabilities_ = capabilities;
    simulated_ = simulated;
    slotCount_ = capabilities->slotCount;
    card_.slot = slot;
    slotPowerFault_ = 0;
    carrierPowerFault_ = 0;
    enumeration_.initialize(capabilities);
    initialized_ = 1;
}

bool tSlotPrimitive::initialised(tStatus2& status) const noexcept
{
    if (status.isFatal()) return false;
    if (initialized_ != 0) return true;
    setError(status, kStatusCarrierRefused);
    return false;
}

bool tSlotPrimitive::hasCardFlash(tStatus2& status) const noexcept
{
    if (!initialised(status)) return false;
    if (flash_->isInitialized() == 0) {
        setError(status, kStatusInvalidArgument);
        return false;
    }
    if (flash_->isPresent(status) != 0) return true;
    setError(status, kStatusNoCardFlash);
    return false;
}

bool tSlotPrimitive::isActiveNow(tStatus2& status) const noexcept
{
    if (status.isFatal()) return false;
    if (active_ != 0) return true;
    setError(status, kStatusCarrierRefused);
    return false;
}

u32 tSlotPrimitive::identifyCard(tCardInfo& card, tStatus2& status) noexcept
{
    if (!initialised(status)) return 0;
    if (simulated_ != 0) {
        setError(status, kStatusCarrierRefused);
        return 0;
    }
    u32 present = flash_->isPresent(status);
    if (present == 0) return 0;
    tCardInfo found;
    if (enumeration_.enumerate(slot_, 0, found, *flash_, status) == 1) {
        card = found;
        card_ = found;
    }
    return present;
}

void tSlotPrimitive::setSimulatedCard(const tCardInfo& card, tStatus2& status) noexcept
{
    if (!initialised(status)) return;
    if (simulated_ == 0) return setError(status, kStatusCarrierRefused);
    card_ = card;
    enumeration_.setSimulatedDefaults(status);
}

void tSlotPrimitive::clearSimulatedCard(tStatus2& status) noexcept
{
    if (!initialised(status)) return;
    if (simulated_ == 0) return setError(status, kStatusCarrierRefused);
    card_ = tCardInfo();
    card_.slot = slot_;
    enumeration_.reset();
}

void tSlotPrimitive::setAndFlush(u32 registerIndex, u32 low, u32 width, u32 value, tStatus2& status) noexcept
{
    tRegister reg = slotMap_->at(registerIndex);
    reg.setBits(low, width, value, status);
    reg.flush(status, 0);
}

// The enable strobe sets bit 11, the disable strobe bit 12; a second write clears both.
void tSlotPrimitive::strobe(bool enable, tStatus2& status) noexcept
{
    tRegister control = slotMap_->at(nSlotRegister::kControl);
    slotMap_->setReg00Bit11(enable ? 1 : 0, status);
    slotMap_->setReg00Bit12(enable ? 0 : 1, status);
    control.flush(status, 1);
    slotMap_->setReg00Bit11(0, status);
    slotMap_->setReg00Bit12(0, status);
    control.flush(status, 1);
}

// Times are multiplied in 64 bits: one whose tenths do not fit the register is refused.
bool tSlotPrimitive::fitsRegister(u32 time, tStatus2& status) noexcept
{
    if (status.isFatal()) return false;
    if (u64{time} * kTimeScale <= 0xFFFFFFFFu) return true;
    setError(status, kStatusCarrierRefused);
    return false;
}

void tSlotPrimitive::writeTime(u32 registerIndex, u32 time, tStatus2& status) noexcept
{
    if (fitsRegister(time, status)) setAndFlush(registerIndex, 0, 32, time * kTimeScale, status);
}

void tSlotPrimitive::activate(tStatus2& status) noexcept
{
    if (!initialised(status)) return;
    if (active_ != 0) return setError(status, kStatusCarrierRefused);
    if (simulated_ == 0) {
        u32 close = enumeration_.getCloseTime(status);
        u32 open = enumeration_.getOpenTime(status);
        writeTime(nSlotRegister::kCloseTime, close, status);
        writeTime(nSlotRegister::kOpenTime, open, status);
        setAndFlush(nSlotRegister::kReg0C, 0, 1, close > open ? 1 : 0, status);
        setAndFlush(nSlotRegister::kReg14, 0, 16, card_.productID & 0xFFFF, status);
        setAndFlush(nSlotRegister::kReg10, 0, 16, enumeration_.getVendorId(status) & 0xFFFF, status);
        setAndFlush(nSlotRegister::kReg18, 0, 32, card_.cardCode, status);
        setAndFlush(nSlotRegister::kReg1C, 0, 8, enumeration_.getTag28Value(status), status);
        setAndFlush(nSlotRegister::kReg20, 0, 1, card_.optionFlag != 0 ? 1 : 0, status);
        setAndFlush(nSlotRegister::kReg24, 0, 1, enumeration_.getTag36Value(status) & 1, status);
        strobe(true, status);
    }
    auto powerClass = static_cast<u32>(card_.powerClass);
    if (powerClass != kUnknownPowerClass) {
        u32 limit = capabilities_->getSlotPowerLimit(powerClass, status);
        u32 base = capabilities_->getSlotBasePower(powerClass, status);
        tracker_.initialize(limit, base, status);
    } else {
        tracker_.initialize(0, 0, status);
    }
    if (status.isNotFatal()) active_ = 1;
}

void tSlotPrimitive::deactivate(tStatus2& status) noexcept
{
    if (!initialised(status) || !isActiveNow(status)) return;
    tracker_.uninitialize(status);
    active_ = 0;
    if (simulated_ == 0) strobe(false, status);
}

u32 tSlotPrimitive::isActive(tStatus2& status) noexcept
{
    if (!initialised(status)) return 0;
    if (flash_->isInitialized() == 0) {
        setError(status, kStatusInvalidArgument);
        return 0;
    }
    if (flash_->isPresent(status) == 0) return 0;
    return active_;
}

void tSlotPrimitive::route(tRouting mode, u32 thread, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (fifo_ == nullptr) return setError(status, kStatusCarrierRefused);
    if (simulated_ != 0) return;
    // The thread must not run while its slots change.
    bool wasRunning = fifo_->isRunning(status) != 0;
    if (wasRunning) fifo_->stop(status);
    // A read under an error would leave all ones in the control shadow, which every later strobe
    // would write: a stop that failed routes nothing and leaves the shadow as it was.
    if (status.isNotFatal()) {
        if (slotMap_->readReg00Bit15(status) != 0) {
            if (status.isNotFatal()) setError(status, kStatusSlotBusy);
        } else {
            tRegister control = slotMap_->at(nSlotRegister::kControl);
            control.setBits(nControl::kThreadLow, nControl::kThreadWidth, thread, status);
            control.setBits(nControl::kModeLow, nControl::kModeWidth, static_cast<u32>(mode), status);
            control.setBits(nControl::kRouteStrobe, 1, 1, status);
            control.flush(status, 0);
        }
    }
    // Restarted whatever happened, so that a refused routing does not leave the device's words unrun.
    if (wasRunning) runAlways(status, [&](tStatus2& own) { fifo_->start(own); });
}

void tSlotPrimitive::attachCommandFIFO(tCommandFIFOPrimitive& fifo, tStatus2& status) noexcept
{
    if (!initialised(status) || !isActiveNow(status)) return;
    if (fifo_ != nullptr) return setError(status, kStatusCarrierRefused);
    fifo_ = &fifo;
    route(tRouting::kToThread, fifo.getThreadIndex(status), status);
    // A slot whose routing failed is not attached.
    if (status.isFatal()) fifo_ = nullptr;
}

void tSlotPrimitive::detachCommandFIFO(tStatus2& status) noexcept
{
    if (!initialised(status) || !isActiveNow(status)) return;
    if (fifo_ == nullptr) return setError(status, kStatusCarrierRefused);
    route(tRouting::kNotRouted, unroutedThread(), status);
    fifo_ = nullptr;
}

u32 tSlotPrimitive::getSlot(tStatus2& status) const noexcept { return initialised(status) ? slot_ : 0; }

u32 tSlotPrimitive::getMaxRelayIndex(tStatus2& status) noexcept
{
    if (!hasCardFlash(status) || !isActiveNow(status)) return 0xFF;
    return enumeration_.getTag28Value(status);
}

u32 tSlotPrimitive::getCloseTime(tStatus2& status) noexcept
{
    return hasCardFlash(status) && isActiveNow(status) ? closeTime_ : 0xFFFFFFFF;
}

u32 tSlotPrimitive::getOpenTime(tStatus2& status) noexcept
{
    return hasCardFlash(status) && isActiveNow(status) ? openTime_ : 0xFFFFFFFF;
}

void tSlotPrimitive::setCloseTime(u32 time, tStatus2& status) noexcept
{
    if (!hasCardFlash(status) || !isActiveNow(status) || !fitsRegister(time, status)) return;
    if (simulated_ == 0) {
        strobe(false, status);
        writeTime(nSlotRegister::kCloseTime, time, status);
        strobe(true, status);
    }
    if (status.isNotFatal()) closeTime_ = time;
}

void tSlotPrimitive::setOpenTime(u32 time, tStatus2& status) noexcept
{
    if (!hasCardFlash(status) || !isActiveNow(status) || !fitsRegister(time, status)) return;
    if (simulated_ == 0) {
        strobe(false, status);
        writeTime(nSlotRegister::kOpenTime, time, status);
        strobe(true, status);
    }
    if (status.isNotFatal()) openTime_ = time;
}

void tSlotPrimitive::applyCardTimes(tStatus2& status) noexcept
{
    if (!hasCardFlash(status) || !isActiveNow(status)) return;
    u32 close = enumeration_.getCloseTime(status);
    u32 open = enumeration_.getOpenTime(status);
    if (simulated_ == 0) {
        strobe(false, status);
        writeTime(nSlotRegister::kCloseTime, close, status);
        writeTime(nSlotRegister::kOpenTime, open, status);
        strobe(true, status);
    }
    if (status.isFatal()) return;
    closeTime_ = close;
    openTime_ = open;
}

u32 tSlotPrimitive::reservePower(u32 amount, tStatus2& status) noexcept
{
    if (!hasCardFlash(status)) return 0;
    tSyncGuard guard(slotLock_, status);
    if (status.isFatal()) return 0;
    if (slotPowerFault_ != 0 || carrierPowerFault_ != 0) return 0;
    slotPowerFault_ = tracker_.canReserve(amount, status) ? 0 : 1;
    carrierPowerFault_ = carrierTracker_->canReserve(amount, status) ? 0 : 1;
    if (slotPowerFault_ != 0 || carrierPowerFault_ != 0) return 0;
    tracker_.reserve(amount, status);
    carrierTracker_->reserve(amount, status);
    return status.isNotFatal() ? 1 : 0;
}

u32 tSlotPrimitive::releasePower(u32 amount, tStatus2& status) noexcept
{
    if (!hasCardFlash(status)) return 0;
    tSyncGuard guard(slotLock_, status);
    if (status.isFatal()) return 0;
    slotPowerFault_ = tracker_.isReserved(amount, status) ? 0 : 1;
    carrierPowerFault_ = carrierTracker_->isReserved(amount, status) ? 0 : 1;
    if (slotPowerFault_ != 0 || carrierPowerFault_ != 0) return 0;
    tracker_.release(amount, status);
    carrierTracker_->release(amount, status);
    return status.isNotFatal() ? 1 : 0;
}

void tSlotPrimitive::takeBackPower(tPowerBooking booking, u32 amount, tStatus2& status) noexcept
{
    if (!hasCardFlash(status)) return;
    tSyncGuard guard(slotLock_, status);
    if (status.isFatal()) return;
    bool reserved = booking == tPowerBooking::kReserved;
    bool held = reserved ? tracker_.isReserved(amount, status) && carrierTracker_->isReserved(amount, status)
                         : tracker_.canPutBack(amount, status) && carrierTracker_->canPutBack(amount, status);
    if (status.isFatal()) return;
    if (!held) return setError(status, kStatusCarrierRefused);
    if (reserved) {
        tracker_.release(amount, status);
        carrierTracker_->release(amount, status);
    } else {
        tracker_.putBack(amount, status);
        carrierTracker_->putBack(amount, status);
    }
}

void tSlotPrimitive::releaseAllPower(tStatus2& status) noexcept
{
    if (!hasCardFlash(status)) return;
    tSyncGuard guard(slotLock_, status);
    if (status.isFatal()) return;
    u32 used = tracker_.getUsage(status) - tracker_.getBase(status);
    if (status.isFatal()) return;
    if (!carrierTracker_->isReserved(used, status)) {
        if (status.isNotFatal()) setError(status, kStatusCarrierRefused);
        return;
    }
    carrierTracker_->release(used, status);
    tracker_.release(used, status);
    if (status.isFatal()) return;
    slotPowerFault_ = 0;
    carrierPowerFault_ = 0;
}

template <class Read> u32 tSlotPrimitive::readUnderLock(Read&& read, u32 onError, tStatus2& status) noexcept
{
    if (!hasCardFlash(status)) return onError;
    tSyncGuard guard(slotLock_, status);
    if (status.isFatal()) return onError;
    u32 value = read();
    return status.isFatal() ? onError : value;
}

u32 tSlotPrimitive::getSlotPowerFault(tStatus2& status) noexcept
{
    return readUnderLock([&] { return slotPowerFault_; }, 1, status);
}

u32 tSlotPrimitive::getCarrierPowerFault(tStatus2& status) noexcept
{
    return readUnderLock([&] { return carrierPowerFault_; }, 1, status);
}

u32 tSlotPrimitive::getPowerLimit(tStatus2& status) noexcept
{
    return readUnderLock([&] { return tracker_.getLimit(status); }, tPowerUsageTracker::kNone, status);
}

u32 tSlotPrimitive::getPowerUsage(tStatus2& status) noexcept
{
    return readUnderLock([&] { return tracker_.getUsage(status); }, tPowerUsageTracker::kNone, status);
}

u32 tSlotPrimitive::getPowerBase(tStatus2& status) noexcept
{
    return readUnderLock([&] { return tracker_.getBase(status); }, tPowerUsageTracker::kNone, status);
}

u32 tSlotPrimitive::readSlotRam(u32 index, tStatus2& status) noexcept
{
    if (!hasCardFlash(status)) return 0xFFFFFFFF;
    if (index >= kSlotRamWords) {
        setError(status, kStatusCarrierRefused);
        return 0xFFFFFFFF;
    }
    return ramMap_->word(index).refreshAndGet(status);
}

void tSlotPrimitive::writeSlotRam(u32 index, u32 value, tStatus2& status) noexcept
{
    if (!hasCardFlash(status)) return;
    if (fifo_ == nullptr || index >= kSlotRamWords) return setError(status, kStatusCarrierRefused);
    route(tRouting::kHostWritesRam, unroutedThread(), status);
    tRegister word = ramMap_->word(index);
    word.set(0, value, status);
    // Forced: the hardware counts in these words, so the shadow may hold the value and the RAM not.
    word.flush(status, 1);
    runAlways(status, [&](tStatus2& own) { route(tRouting::kToThread, fifo_->getThreadIndex(own), own); });
}

void tSlotPrimitive::verifyCard(tStatus2& status) noexcept
{
    if (!hasCardFlash(status)) return;
    if (simulated_ == 0) {
        tCardEnumerationData fresh;
        fresh.initialize(capabilities_);
        tCardInfo found;
        fresh.enumerate(slot_, 1, found, *flash_, status);
        if (status.isFatal()) return;
        if (!(found == card_)) return setError(status, kStatusCardChanged);
    }
    flash_->verifyChip(status);
}

u32 tSlotPrimitive::getSlotStatusFlag(tStatus2& status) noexcept
{
    if (!hasCardFlash(status)) return 0xFFFFFFFF;
    if (simulated_ != 0) return 0;
    return slotMap_->readReg00Bit14(status);
}

u32 tSlotPrimitive::getCommandFIFOStatusFlag(tStatus2& status) noexcept
{
    if (!hasCardFlash(status)) return 0xFFFFFFFF;
    return fifo_ == nullptr ? 0 : fifo_->readThreadStatusFlag(status);
}

u32 tSlotPrimitive::getPowerClass(tStatus2& status) noexcept
{
    return hasCardFlash(status) ? static_cast<u32>(card_.powerClass) : 0xFFFFFFFF;
}

u8 tSlotPrimitive::getCardRevision(tStatus2& status) noexcept
{
    return hasCardFlash(status) ? enumeration_.getRevisionLetter(status) : 0xFF;
}

}  // namespace nQVTESSEL100
