// Start, stop and the deactivation of the cards.
#include "carrier/analogBus/tAnalogBussesManager.h"
#include "carrier/driver/tCarrierDriver.h"
#include "lib/registers/tRegisterMapAdaptor.h"
#include "lib/utils/blockItems.h"

namespace nQVTESSEL100 {

using namespace nQVKOR100;

namespace {

// The Brindle device's window registers that start programs.
constexpr u32 kBrindleAddress = 0xC4;
constexpr u32 kBrindleAddressFlags = 0x92;
constexpr u32 kBrindleF4 = 0xF4;
constexpr u32 kBrindleC0 = 0xC0;

// What the bus knows of the device that the Brindle window needs.
constexpr u32 kAddressSpace = 0, kAddressRegion = 1, kAddressItem = 3;

constexpr u32 kMapsPerKind = 6;  // thread, slot and slot-RAM maps
constexpr u32 kAllSlots = 0x3F;
constexpr u32 kSlotOperationTimeoutPerSlot = 500;  // ms

// Makes `count` objects and appends them; an object or an append that fails is -50352.
template <class T> void appendNew(nQVVEK100::tVector<T*>& objects, u32 count, tStatus2& status) noexcept
{
    for (u32 i = 0; i < count && status.isNotFatal(); ++i) {
        T* made = new T;
        if (made != nullptr && objects.pushBack(made)) continue;
        delete made;
        setOutOfMemory(status);
    }
}

// Deletes the objects from the last to the first.
template <class T> void deleteAll(nQVVEK100::tVector<T*>& objects) noexcept
{
    while (!objects.empty()) {
        delete objects.back();
        objects.popBack();
    }
}

template <class T> T* entryAt(const nQVVEK100::tVector<T*>& objects, u64 index) noexcept
{
    return index < objects.size() ? objects[index] : nullptr;
}

}  // namespace

void tCarrierDriver::start(iControlParameterBlock* input, iControlParameterBlock* output, tStatus2& status) noexcept
{
    if (!requireStream(input, status) || !requireStream(output, status)) return;
    u32 skipEnumeration = readU32(*input, status);
    if (status.isFatal()) return;
    // The Brindle window is written before the slot machinery's ready check: the bus is checked here.
    if (device_ == nullptr || capabilities_ == nullptr || bus_ == nullptr)
        return setError(status, kStatusCarrierRefused);
    {
        tLocked locked(*this);
        refusingBorrowers_ = 0;
    }
    programBrindleWindow(status);
    buildRegisterMaps(status);
    buildSlotMachinery(status);
    if (status.isNotFatal()) pulseAllSlots(status);
    joinAnalogBus(status);
    configureReadyWait(status);
    if (skipEnumeration == 0) {
        tCardInfoMap cards;
        enumerateCards(cards, status);
        withBrokerCode(status, [&](i32& code) { cards.writeExternal(output->getWriter(), code); });
    } else if (status.isNotFatal()) {
        cardsEnumerated_ = 1;
    }
    if (status.isNotFatal()) {
        u32 base = computeBasePower(status);
        u32 limit = computePowerLimit(status);
        power_.initialize(limit, base, status);
    }
    finishStart(status);
}

void tCarrierDriver::joinAnalogBus(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tAnalogBussesManager* manager = analogBussesManager();
    if (manager == nullptr) return setError(status, kStatusCarrierRefused);
    manager->addCarrier(*this, status);
}

void tCarrierDriver::programBrindleWindow(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    u32 address = info_.simulated != 0 ? 0 : bus_->queryValue(kAddressSpace, kAddressRegion, kAddressItem, status);
    if (status.isFatal()) return;
    bus_->write32(brindleWindow_, kBrindleAddress, address | kBrindleAddressFlags);
    bus_->write32(brindleWindow_, kBrindleF4, 0);
    bus_->write32(brindleWindow_, kBrindleC0, 0);
}

// A map that cannot be built or registered is deleted again; the status then holds the error.
template <class Map> Map* tCarrierDriver::buildMap(u32 windowOffset, u32 instance, tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    Map* map = nullptr;
    if constexpr (std::is_same_v<Map, tBaseRegisterMap>)
        map = new Map(bus_, status);
    else
        map = new Map(bus_, windowOffset, status);
    if (map == nullptr) {
        setOutOfMemory(status);
        return nullptr;
    }
    auto* adaptor = status.isNotFatal() ? new tRegisterMapAdaptor(*map) : nullptr;
    if (adaptor == nullptr && status.isNotFatal()) setOutOfMemory(status);
    if (adaptor != nullptr) marshal_.addRegMap(adaptor, map->layout().instanceNames[instance], status);
    if (status.isNotFatal()) return map;
    delete map;
    return nullptr;
}

void tCarrierDriver::buildRegisterMaps(tStatus2& status) noexcept
{
    // A carrier started twice finds the name taken (-240003) and keeps the map it has.
    if (tBaseRegisterMap* built = buildMap<tBaseRegisterMap>(0, 0, status)) baseMap_ = built;
    auto keep = [&](auto& maps, auto* map) {
        if (map != nullptr && !maps.pushBack(map)) {
            tStatus2 own;
            marshal_.removeRegMap(map->layout().instanceNames[maps.size()], own);
            delete map;
            setOutOfMemory(status);
        }
    };
    for (u32 i = 0; i < kMapsPerKind; ++i)
        keep(threadMaps_, buildMap<tThreadRegisterMap>(threadWindowOffset(i), i, status));
    for (u32 i = 0; i < kMapsPerKind; ++i) keep(slotMaps_, buildMap<tSlotRegisterMap>(slotWindowOffset(i), i, status));
    for (u32 i = 0; i < kMapsPerKind; ++i)
        keep(ramMaps_, buildMap<tSlotRamRegisterMap>(slotRamWindowOffset(i), i, status));
}

void tCarrierDriver::buildSlotMachinery(tStatus2& status) noexcept
{
    if (!isReady(status)) return;
    u32 count = capabilities_->slotCount;
    u32 simulated = info_.simulated;
    slotOperationTimeout_ = count * kSlotOperationTimeoutPerSlot;

    appendNew(flashes_, count, status);
    if (status.isNotFatal()) flashLock_ = nQVVEK100::syncOpen(nQVVEK100::tSyncKind::kMutex, status);
    for (u32 i = 0; i < count && status.isNotFatal(); ++i)
        flashes_[i]->initialize(
            *baseMap_, flashCommands_, slotOperationTimeout_, i + 1, &marshal_, flashLock_, simulated, status);
    if (status.isNotFatal()) slotLock_ = nQVVEK100::syncOpen(nQVVEK100::tSyncKind::kMutex, status);

    appendNew(slots_, count, status);
    for (u32 i = 0; i < count && status.isNotFatal(); ++i) {
        tSlotRegisterMap* slotMap = entryAt(slotMaps_, i);
        tSlotRamRegisterMap* ramMap = entryAt(ramMaps_, i);
        if (slotMap == nullptr || ramMap == nullptr || slotLock_ == nullptr)
            return setError(status, kStatusCarrierNoStream);
        slots_[i]->initialize(
            slotMap, ramMap, i + 1, flashes_[i], slotLock_, &power_, capabilities_, simulated, status);
    }

    appendNew(fifos_, count, status);
    for (u32 i = 0; i < count && status.isNotFatal(); ++i) {
        tThreadRegisterMap* threadMap = entryAt(threadMaps_, i);
        if (threadMap == nullptr) return setError(status, kStatusCarrierNoStream);
        fifos_[i]->configure(i, threadMap, baseMap_, simulated, status);
    }
    fifoPool_.initialize(fifos_, status);
    relayCount_.initialize(baseMap_, simulated, slotOperationTimeout_, status);
    expansionBus_.initialize(baseMap_, info_.carrierID, simulated, capabilities_->expansionBusDelay, status);
    u32 first = expansionBus_.getFirstLink(status);
    u32 second = expansionBus_.getSecondLink(status);
    if (status.isFatal()) return;
    info_.linkValue1 = first;
    info_.linkValue2 = second;
    u16 neighbour1 = kNoCarrierID;
    u16 neighbour2 = kNoCarrierID;
    expansionBus_.readNeighbourIDs(neighbour1, neighbour2, status);
    info_.neighbourID1 = neighbour1;
    info_.neighbourID2 = neighbour2;
}

void tCarrierDriver::pulseAllSlots(tStatus2& status) noexcept
{
    if (baseMap_ != nullptr && capabilities_ != nullptr) pulseSlots(nBaseRegister::kReg60, kAllSlots, status);
}

void tCarrierDriver::configureReadyWait(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    u64 timeout = u64{capabilities_->readyTimeoutPerSlot} * capabilities_->slotCount;
    tFieldWaitSettings settings;
    settings.initialDelay = timeout / 2;
    settings.timeout = timeout;
    settings.timeoutCode = kStatusCarrierNotReady;
    settings.unit = tTimeUnit::kMilliseconds;
    settings.pollInterval = 0;
    readyWait_.configure(settings, *baseMap_, nBaseRegister::kReady, status);
}

void tCarrierDriver::enumerateCards(tCardInfoMap& cards, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (cardsEnumerated_ != 0) return setError(status, kStatusCarrierRefused);
    if (info_.simulated == 0) {
        for (tSlotPrimitive* slot : slots_) {
            tCardInfo card;
            if (slot->identifyCard(card, status) != 0) {
                slot->activate(status);
                if (status.isNotFatal() && cards.map().insert(card.slot, card) == nullptr) setOutOfMemory(status);
            }
            if (status.isFatal()) return;
        }
    }
    cardsEnumerated_ = 1;
}

void tCarrierDriver::finishStart(tStatus2& status) noexcept
{
    if (!isReady(status) || !cardsStarted(status) || info_.simulated != 0) return;
    baseMap_->writeReg40Bit3(1, status, 0);
    readyWait_.wait(true, status);
}

u32 tCarrierDriver::computePowerLimit(tStatus2& status) noexcept
{
    if (!isReady(status) || !cardsStarted(status)) return 0;
    u32 limit = 0xFFFFFFFF;
    bool seen = false;
    forEachActiveCard(
        [&](tSlotPrimitive& slot, tStatus2& s) {
            u32 powerClass = slot.getPowerClass(s);
            // One card the tables do not know makes the limit 0.
            u32 value =
                capabilities_->hasPowerClass(powerClass) ? capabilities_->getCarrierPowerLimit(powerClass, s) : 0;
            limit = std::min(limit, value);
            seen = true;
            return true;
        },
        status);
    return seen ? limit : 0;
}

u32 tCarrierDriver::computeBasePower(tStatus2& status) noexcept
{
    if (!isReady(status) || !cardsStarted(status)) return tPowerUsageTracker::kNone;
    u64 sum = 0;
    forEachActiveCard(
        [&](tSlotPrimitive& slot, tStatus2& s) {
            u32 powerClass = slot.getPowerClass(s);
            if (capabilities_->hasPowerClass(powerClass)) sum += capabilities_->getSlotBasePower(powerClass, s);
            return true;
        },
        status);
    return countTooLarge(sum, status) ? tPowerUsageTracker::kNone : static_cast<u32>(sum);
}

void tCarrierDriver::deactivateCards(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tLocked locked(*this);
    for (u64 i = 0; i < slots_.size(); ++i) {
        tFlashAccessPrimitive* flash = entryAt(flashes_, i);
        runAlways(status, [&](tStatus2& own) {
            if (flash == nullptr || flash->isInitialized() == 0) return setError(own, kStatusInvalidArgument);
            if (flash->isPresent(own) != 0 && slots_[i]->isActive(own) != 0) slots_[i]->deactivate(own);
        });
    }
    cardsEnumerated_ = 0;
}

void tCarrierDriver::stop(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // Buses that borrow the carrier's objects give them back before the objects go.
    runAlways(status, [&](tStatus2& own) { closeBorrowers(tDeviceInfo::kNoDeviceId, own); });
    runAlways(status, [&](tStatus2& own) { removeAllDevices(own); });
    runAlways(status, [&](tStatus2& own) { power_.uninitialize(own); });
    runAlways(status, [&](tStatus2& own) {
        if (tAnalogBussesManager* manager = analogBussesManager()) manager->removeCarrier(*this, own);
    });
    runAlways(status, [&](tStatus2& own) { deactivateCards(own); });
    runAlways(status, [&](tStatus2& own) { pulseAllSlots(own); });
    runAlways(status, [&](tStatus2& own) { destroySlotMachinery(own); });
    destroyRegisterMaps(status);
}

void tCarrierDriver::destroySlotMachinery(tStatus2& status) noexcept
{
    expansionBus_.close(status);
    fifoPool_.clearFree(status);
    deleteAll(fifos_);
    // The relay-count primitive and the ready wait would keep the base map that is deleted next.
    relayCount_.reset();
    readyWait_.reset();
    deleteAll(slots_);
    deleteAll(flashes_);
    nQVVEK100::syncClose(flashLock_);
    flashLock_ = nullptr;
    nQVVEK100::syncClose(slotLock_);
    slotLock_ = nullptr;
    slotOperationTimeout_ = 0;
}

void tCarrierDriver::destroyRegisterMaps(tStatus2& status) noexcept
{
    auto destroyAll = [&](auto& maps) {
        while (!maps.empty()) {
            auto* map = maps.back();
            runAlways(status,
                [&](tStatus2& own) { marshal_.removeRegMap(map->layout().instanceNames[maps.size() - 1], own); });
            delete map;
            maps.popBack();
        }
    };
    destroyAll(ramMaps_);
    destroyAll(slotMaps_);
    destroyAll(threadMaps_);
    if (baseMap_ == nullptr) return;
    runAlways(status, [&](tStatus2& own) { marshal_.removeRegMap(baseMap_->layout().instanceNames[0], own); });
    delete baseMap_;
    baseMap_ = nullptr;
}

}  // namespace nQVTESSEL100
