#include "carrier/bus/tTesselBus.h"

#include "carrier/primitives/tSlotPrimitive.h"
#include "carrier/utility/tCarrierInfo.h"

#include <algorithm>

namespace nQVTESSEL100 {

using namespace nQVKOR100;

namespace {

constexpr u32 kNoValue = 0xFFFFFFFF;
constexpr u32 kOnlySupply = 0;

enum tRelayCountCommand : u32 { kCountCommand0 = 0, kCountCommand1 = 1, kCountCommand2 = 2 };

}  // namespace

iTesselBus* tTesselBus::create(u16 carrierId, u32 deviceId, tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    auto* bus = new tTesselBus();
    if (bus == nullptr) {
        setOutOfMemory(status);
        return nullptr;
    }
    bus->initialize(carrierId, deviceId, status);
    if (status.isNotFatal()) return bus;
    runAlways(status, [&](tStatus2& own) { bus->close(own); });
    delete bus;
    return nullptr;
}

tTesselBus::~tTesselBus()
{
    // An owner that never closed the bus leaves the carrier nothing to call back.
    tStatus2 dropped;
    leaveCarrier(false, dropped);
}

tTesselBus::tEntry::tEntry(tTesselBus& bus, tStatus2& status) noexcept : bus_(bus)
{
    if (status.isFatal()) return;
    entered_ = bus_.requests_.acquire(&bus_) == nKernel::kNtSuccess;
    if (!entered_) setError(status, kStatusCarrierRefused);
}

tTesselBus::tEntry::~tEntry()
{
    if (entered_) bus_.requests_.release(&bus_);
}

bool tTesselBus::ready(tStatus2& status) const noexcept
{
    if (status.isNotFatal() && initialized_ == 0) setError(status, kStatusCarrierRefused);
    return status.isNotFatal();
}

tSlotPrimitive* tTesselBus::card(u32 n, tStatus2& status) const noexcept
{
    if (!ready(status)) return nullptr;
    if (n == 0 || n > cards_.size() || cards_[n - 1] == nullptr) {
        setError(status, kStatusCarrierRefused);
        return nullptr;
    }
    return cards_[n - 1];
}

bool tTesselBus::supplyIsValid(u32 supply, tStatus2& status) const noexcept
{
    if (!ready(status)) return false;
    if (supply != kOnlySupply) setError(status, kStatusCarrierRefused);
    return status.isNotFatal();
}

tSlotPrimitive* tTesselBus::card(u32 n, u32 supply, tStatus2& status) const noexcept
{
    tSlotPrimitive* slot = card(n, status);
    return slot != nullptr && supplyIsValid(supply, status) ? slot : nullptr;
}

// The command FIFO and its words.

void tTesselBus::startCommandFIFO(tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (!ready(status)) return;
    threadWanted_ = 1;
    if (simulated_ == 0) fifo_->start(status);
}

void tTesselBus::stopCommandFIFO(tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (!ready(status)) return;
    threadWanted_ = 0;
    if (simulated_ == 0) fifo_->stop(status);
}

void tTesselBus::writeCommands(const tWords& words, u64* executionTime, tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (!ready(status)) return;
    if (executionTime == nullptr) return setError(status, kStatusCarrierRefused);
    *executionTime = 0;
    if (simulated_ == 0) fifo_->writeCommands(words, executionTime, status);
}

u32 tTesselBus::isCommandFIFOEmpty(tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (!ready(status)) return 0;
    return simulated_ != 0 ? 1 : fifo_->isEmpty(status);
}

u32 tTesselBus::getCommandFIFOStatus(tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (!ready(status)) return 0;
    return simulated_ != 0 ? 0 : fifo_->isBusy(status);
}

u32 tTesselBus::makeRelayCommand(
    u32 n, u32 bank, u32 action0, u32 action1, u32 action2, u32 action3, tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (card(n, status) == nullptr) return kNoValue;
    return fifo_->makeRelayCommand(n, bank, action0, action1, action2, action3, status);
}

u32 tTesselBus::makeMarkerCommand(tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (!ready(status)) return kNoValue;
    fifo_->getThreadIndex(status);  // refuses a FIFO that is not configured
    return status.isNotFatal() ? nCommandWord::kMarker : kNoValue;
}

u32 tTesselBus::makeSettleMarkerCommand(tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (!ready(status)) return kNoValue;
    fifo_->getThreadIndex(status);
    return status.isNotFatal() ? nCommandWord::kSettleMarker : kNoValue;
}

u32 tTesselBus::makeDelayCommand(u32 time, tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (!ready(status)) return kNoValue;
    return fifo_->makeDelayCommand(time, status);
}

// The device and its cards.

u32 tTesselBus::getCarrierSlot(u32 n, tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    tSlotPrimitive* slot = card(n, status);
    return slot != nullptr ? slot->getSlot(status) : kNoValue;
}

u32 tTesselBus::getProductID(tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (!ready(status)) return kNoValue;
    return device_.getDeviceType(status);
}

u32 tTesselBus::getCardCount(tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (!ready(status)) return 0;
    return static_cast<u32>(cards_.size());
}

nQVULM100::tGUID tTesselBus::getCarrierGUID(tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (!ready(status)) return {};
    const tGUID* guid = carrier_->getCarrierInfo()->getGUID();
    return guid != nullptr ? guid->get() : nQVULM100::tGUID{};
}

u32 tTesselBus::hasUnidentifiedCard(tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (!ready(status)) return 0;
    return carrier_->hasUnidentifiedCard(status);
}

// Relay timing.

u32 tTesselBus::getMaxCloseTime(tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (!ready(status)) return kNoValue;
    return fifo_->getMaxCloseTime(status);
}

void tTesselBus::setCloseTime(u32 time, tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (!ready(status)) return;
    for (u64 i = 0; i < cards_.size() && status.isNotFatal(); ++i) cards_[i]->setCloseTime(time, status);
}

void tTesselBus::setOpenTime(u32 time, tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (!ready(status)) return;
    for (u64 i = 0; i < cards_.size() && status.isNotFatal(); ++i) cards_[i]->setOpenTime(time, status);
}

void tTesselBus::getMaxRelayTimes(u32* closeTime, u32* openTime, tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (!ready(status)) return;
    if (closeTime == nullptr || openTime == nullptr) return setError(status, kStatusCarrierRefused);
    u32 close = 0;
    u32 open = 0;
    for (u64 i = 0; i < cards_.size() && status.isNotFatal(); ++i) {
        const tCardEnumerationData& record = cards_[i]->cardRecord();
        close = std::max(close, record.getCloseTime(status));
        open = std::max(open, record.getOpenTime(status));
    }
    *closeTime = status.isNotFatal() ? close : kNoValue;
    *openTime = status.isNotFatal() ? open : kNoValue;
}

// The analog bus.

void tTesselBus::acquireAnalogBus(tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (ready(status)) manager_->acquirePoolSession(carrierId_, owner(), status);
}

void tTesselBus::releaseAnalogBus(tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (ready(status)) manager_->releasePoolSession(carrierId_, owner(), status);
}

u32 tTesselBus::queryAnalogBusLine(u32 line, tReservationMode mode, tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (!ready(status)) return kNoValue;
    return manager_->queryLine(carrierId_, owner(), line, mode, status);
}

void tTesselBus::reserveAnalogBusLine(u32 line, tReservationMode mode, tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (ready(status)) manager_->reserveLine(carrierId_, owner(), line, mode, status);
}

void tTesselBus::unreserveAnalogBusLine(u32 line, tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (ready(status)) manager_->unreserveLine(carrierId_, owner(), line, status);
}

void tTesselBus::releaseAllAnalogBusLines(tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (ready(status) && manager_ != nullptr) manager_->releaseOwner(carrierId_, owner(), status);
}

u32 tTesselBus::getAnalogBusPoolID(tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (!ready(status)) return kNoValue;
    return manager_->getPoolID(carrierId_, status);
}

// Power.

u32 tTesselBus::reservePower(u32 n, u32 supply, u32 amount, tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    tSlotPrimitive* slot = card(n, supply, status);
    return slot != nullptr ? slot->reservePower(amount, status) : 0;
}

u32 tTesselBus::releasePower(u32 n, u32 supply, u32 amount, tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    tSlotPrimitive* slot = card(n, supply, status);
    return slot != nullptr ? slot->releasePower(amount, status) : 0;
}

void tTesselBus::releaseAllPower(u32 n, u32 supply, tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (tSlotPrimitive* slot = card(n, supply, status)) slot->releaseAllPower(status);
}

void tTesselBus::takeBackPower(u32 n, u32 supply, tPowerBooking booking, u32 amount, tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (tSlotPrimitive* slot = card(n, supply, status)) slot->takeBackPower(booking, amount, status);
}

u32 tTesselBus::findCardWithPowerFlag(u32* found, u32 supply, tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (!supplyIsValid(supply, status)) return 1;
    if (found == nullptr) {
        setError(status, kStatusCarrierRefused);
        return 1;
    }
    for (u64 i = 0; i < cards_.size(); ++i) {
        bool flagged = cards_[i]->getCarrierPowerFault(status) != 0 || cards_[i]->getSlotPowerFault(status) != 0;
        if (status.isFatal()) return 1;
        if (flagged) {
            *found = static_cast<u32>(i + 1);
            return 1;
        }
    }
    return 0;
}

u32 tTesselBus::getPowerFlagA(u32 n, u32 supply, tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    tSlotPrimitive* slot = card(n, supply, status);
    return slot != nullptr ? slot->getCarrierPowerFault(status) : 1;
}

u32 tTesselBus::getPowerFlagB(u32 n, u32 supply, tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    tSlotPrimitive* slot = card(n, supply, status);
    return slot != nullptr ? slot->getSlotPowerFault(status) : 1;
}

u32 tTesselBus::getSlotPowerValue(u32 n, u32 supply, tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    tSlotPrimitive* slot = card(n, supply, status);
    return slot != nullptr ? slot->getPowerLimit(status) : kNoValue;
}

u32 tTesselBus::getCarrierPowerLimit(u32 supply, tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (!supplyIsValid(supply, status)) return kNoValue;
    return carrier_->getPowerLimit(status);
}

// Slot RAM and relay counts.

u32 tTesselBus::readSlotRam(u32 n, u32 address, tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    tSlotPrimitive* slot = card(n, status);
    if (slot == nullptr) return kNoValue;
    return simulated_ != 0 ? 0 : slot->readSlotRam(address, status);
}

void tTesselBus::writeSlotRam(u32 n, u32 address, u32 value, tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    tSlotPrimitive* slot = card(n, status);
    if (slot != nullptr && simulated_ == 0) slot->writeSlotRam(address, value, status);
}

void tTesselBus::relayCountCommand(u32 command, tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (!ready(status) || simulated_ != 0) return;
    switch (command) {
    case kCountCommand0: return carrier_->relayCountCommand0(status);
    case kCountCommand1: return carrier_->relayCountCommand1(status);
    case kCountCommand2: return carrier_->relayCountCommand2(status);
    default: return setError(status, kStatusCarrierRefused);
    }
}

// Simulation.

// A device that was simulated when its primitives asked for the thread gets it started when it
// leaves simulation, so that its words move relays again.
void tTesselBus::setSimulated(u32 simulated, tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (!ready(status)) return;
    u32 cardSimulated = device_.isSimulated(status);
    if (status.isFatal()) return;
    if (simulated == 0 && cardSimulated != 0) return setError(status, kStatusSimulatedCard);
    u32 leaving = simulated_ != 0 && simulated == 0 ? 1 : 0;
    simulated_ = simulated;
    if (leaving != 0 && threadWanted_ != 0 && fifo_->isRunning(status) == 0) fifo_->start(status);
}

u32 tTesselBus::isSimulated(tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (!ready(status)) return 0;
    return simulated_;
}

void tTesselBus::refresh(tStatus2& status) noexcept
{
    const tEntry entry(*this, status);
    if (!ready(status)) return;
    for (u64 i = 0; i < cards_.size() && status.isNotFatal(); ++i) cards_[i]->verifyCard(status);
    carrier_->readRelayCounts(status);
    if (status.isNotFatal()) manager_->revalidate(carrierId_, owner(), status);
}

// Initialisation and close.

void tTesselBus::initialize(u16 carrierId, u32 deviceId, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (initialized_ != 0 || carrier_ != nullptr) return setError(status, kStatusCarrierRefused);
    manager_ = analogBussesManager();
    if (manager_ == nullptr) return setError(status, kStatusCarrierRefused);
    carrier_ = manager_->getCarrier(carrierId, status);
    carrierId_ = carrierId;
    deviceId_ = deviceId;
    if (carrier_ == nullptr) return;
    carrier_->copyDeviceInfo(deviceId, device_, status);
    simulated_ = device_.isSimulated(status);
    if (status.isNotFatal() && device_.guid.isNull()) return setError(status, kStatusCarrierRefused);
    // From its registration on the carrier may close the bus; the close waits for the rest of this.
    const tEntry initializing(*this, status);
    carrier_->registerBorrower(deviceId, *this, status);
    if (status.isFatal()) return;
    registered_ = 1;

    fifo_ = carrier_->acquireCommandFIFO(status);
    for (const auto& entry : device_.getCards(status).map()) {
        if (status.isFatal()) break;
        carrier_->pulseSlotBit64(entry.key, status);
        tSlotPrimitive* slot = carrier_->getSlotPrimitive(entry.key, status);
        if (slot == nullptr) break;
        slot->applyCardTimes(status);
        if (status.isFatal()) break;
        if (!cards_.pushBack(slot)) {
            setOutOfMemory(status);
            break;
        }
    }
    if (fifo_ != nullptr) fifo_->attachSlots(cards_, status);
    if (status.isNotFatal()) initialized_ = 1;
}

void tTesselBus::close(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (registered_ == 0) return takeBack(status);
    leaveCarrier(true, status);
}

void tTesselBus::leaveCarrier(bool giveBack, tStatus2& status) noexcept
{
    if (registered_ == 0) return;
    registered_ = 0;
    // While this hold lasts the carrier cannot end a close of the bus, so the carrier is still
    // there to be left.
    if (requests_.acquire(this) == nKernel::kNtSuccess) {
        iTesselCarrierServices* carrier = carrier_;
        if (giveBack) takeBack(status);
        u32 listed = carrier->unregisterBorrower(*this);
        requests_.release(this);
        if (listed != 0) return;
    }
    carrierClosed_.wait();
}

void tTesselBus::closeForCarrier(tStatus2& status) noexcept
{
    // Whatever the status holds, the requests inside are waited for and the waiting owner is told.
    requests_.acquire(this);
    requests_.releaseAndWait(this);
    if (status.isNotFatal()) takeBack(status);
    carrierClosed_.set();
}

// Each step runs on a status of its own, so that a failing one does not keep back the others. Only
// a bus that was initialised gives back power and lines: those of a bus that failed to initialise
// may be another bus's of the same device.
void tTesselBus::takeBack(tStatus2& status) noexcept
{
    u32 wasInitialized = initialized_;
    initialized_ = 0;
    threadWanted_ = 0;
    if (fifo_ != nullptr) {
        // Also a device that went into simulation leaves the thread idle for the next borrower.
        runAlways(status, [&](tStatus2& own) { fifo_->stopIfRunning(own); });
        if (wasInitialized != 0) runAlways(status, [&](tStatus2& own) { fifo_->detachSlots(own); });
    }
    for (tSlotPrimitive* slot : cards_) {
        if (slot == nullptr) continue;
        if (carrier_ != nullptr)
            runAlways(status, [&](tStatus2& own) { carrier_->pulseSlotBit60(slot->getSlot(own), own); });
        if (wasInitialized != 0) runAlways(status, [&](tStatus2& own) { slot->releaseAllPower(own); });
    }
    cards_.clear();
    cards_.clearFailed();
    if (carrier_ != nullptr && fifo_ != nullptr)
        runAlways(status, [&](tStatus2& own) { carrier_->releaseCommandFIFO(fifo_, own); });
    fifo_ = nullptr;
    if (manager_ != nullptr && wasInitialized != 0) {
        runAlways(status, [&](tStatus2& own) {
            // The device's own thread may hold the session, between two requests of a list that the
            // bus now refuses: the close takes it over, so that the lines and the session are given
            // back whoever holds them, and the device's own unlock later changes nothing.
            manager_->acquirePoolSession(carrierId_, owner(), own);
            if (own.getCode() == kStatusSessionHeldAlready) own.clear();
            if (own.isFatal()) return;
            tStatus2 released;
            manager_->releaseOwner(carrierId_, owner(), released);
            manager_->releasePoolSession(carrierId_, owner(), own);
            own.merge(released);
        });
    }
    device_ = tDeviceInfo();
    carrier_ = nullptr;
    manager_ = nullptr;
}

}  // namespace nQVTESSEL100
