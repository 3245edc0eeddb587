#include "carrier/driver/tCarrierDriver.h"

#include "carrier/caps/tCapabilitiesManager.h"
#include "carrier/utility/carrierIdLock.h"
#include "platform/vek/sync.h"

namespace nQVTESSEL100 {

using namespace nQVKOR100;

namespace {

// Attributes of the carrier's device-tree node.
constexpr u32 kCarrierTypeAttribute = 2;  // u32
constexpr u32 kCarrierIdAttribute = 5;  // u32, where the device object manager reads the id back
constexpr u32 kPersonalityAttribute = 3;  // four-character
constexpr u32 kPersonality = 0x70657273;  // 'pers'

// The Brindle device's registers: region 2 of the carrier's space.
constexpr u32 kBrindleWindowKind = 1;
constexpr u32 kBrindleRegion = 2;

constexpr u16 kLastCarrierId = 0xFFFE;

constexpr u32 kPulsedSlotBits = 6;  // bits 0 to 5 of base registers 0x60 and 0x64
constexpr u32 kPendingCountsBit = 19;  // base register 0x14

}  // namespace

tCarrierDriver::~tCarrierDriver()
{
    tStatus2 dropped;
    stop(dropped);
    releaseBus();
    device_ = nullptr;
    deviceId_ = kNoDevice;
    capabilities_ = nullptr;
    slotOperationTimeout_ = 0;
}

void tCarrierDriver::initialize(const nQVULM100::tGUID& driverGUID, u32 deviceID, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // A second call would leak the bus, and give a started carrier a new id under which the
    // analog-bus manager does not know it.
    if (bus_ != nullptr) return setError(status, kStatusCarrierRefused);
    deviceId_ = static_cast<i32>(deviceID);
    info_.setGUID(tGUID(driverGUID), status);
    if (status.isFatal()) return;

    i32 lookup = 0;
    device_ = nQVVEK100::iDeviceTree::getDeviceTree().getDevice(deviceID, lookup);
    takeBrokerCode(lookup, status);
    if (status.isFatal()) return;
    device_->setFourCCAttribute(kPersonalityAttribute, kPersonality, status);
    takeCarrierId(status);
    if (status.isFatal()) return;

    // A node without a bus makes the platform answer its own code; the carrier reports the bus missing.
    tStatus2 acquired;
    bus_ = device_->acquireBus(acquired);
    if (bus_ == nullptr) return setError(status, kStatusCarrierNoStream);
    brindleWindow_ = bus_->createWindow(kBrindleWindowKind, kBrindleRegion, 0, status);
    if (status.isFatal()) return;

    info_.carrierType = device_->getU32Attribute(kCarrierTypeAttribute, status);
    if (status.isFatal()) return;
    capabilities_ = tCapabilitiesManager::getCapabilities(info_.carrierType, status);
    if (status.isFatal()) return;
    u32 kind = device_->getFourCCAttribute(nQVVEK100::kDeviceKindAttribute, status);
    info_.simulated = status.isNotFatal() && kind == nQVVEK100::kSimulatedDeviceFourCC ? 1 : 0;
    deviceNodes_.initialize(*device_, status);
}

// The id is taken, and the counter moves on, even when the attribute cannot be written.
void tCarrierDriver::takeCarrierId(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // A lock that cannot be had leaves the counter to this caller alone; its failure is not reported.
    tStatus2 lockStatus;
    nQVVEK100::tSyncGuard guard(carrierIdLock(), lockStatus);
    u16& next = nextCarrierId();
    if (next > kLastCarrierId) return setError(status, kStatusCarrierIdsExhausted);
    u16 id = next++;
    device_->setU32Attribute(kCarrierIdAttribute, id, status);
    if (status.isNotFatal()) info_.carrierID = id;
}

void tCarrierDriver::releaseBus() noexcept
{
    if (bus_ == nullptr) return;
    bus_->releaseWindow(brindleWindow_);
    device_->releaseBus(bus_);
    bus_ = nullptr;
}

bool tCarrierDriver::requireStream(iControlParameterBlock* block, tStatus2& status) noexcept
{
    if (status.isFatal()) return false;
    if (block != nullptr) return true;
    setError(status, kStatusCarrierNoStream);
    return false;
}

bool tCarrierDriver::isReady(tStatus2& status) const noexcept
{
    if (status.isFatal()) return false;
    if (deviceId_ != kNoDevice && device_ != nullptr && capabilities_ != nullptr && bus_ != nullptr &&
        baseMap_ != nullptr)
        return true;
    setError(status, kStatusCarrierRefused);
    return false;
}

bool tCarrierDriver::cardsStarted(tStatus2& status) const noexcept
{
    if (status.isFatal()) return false;
    if (cardsEnumerated_ == 1) return true;
    setError(status, kStatusCarrierRefused);
    return false;
}

bool tCarrierDriver::slotExists(u32 slot, tStatus2& status) const noexcept
{
    if (status.isFatal()) return false;
    if (slot != 0 && slot <= slots_.size() && slots_[slot - 1] != nullptr) return true;
    setError(status, kStatusNoSuchSlot);
    return false;
}

tDeviceInfo* tCarrierDriver::getDeviceInfo(u32 deviceId, tStatus2& status) noexcept
{
    return devices_.get(deviceId, status);
}

void tCarrierDriver::copyDeviceInfo(u32 deviceId, tDeviceInfo& into, tStatus2& status) noexcept
{
    tLocked locked(*this);
    if (const tDeviceInfo* record = devices_.get(deviceId, status)) {
        into = *record;
        failedToGrow(into, status);
    }
}

tCommandFIFOPrimitive* tCarrierDriver::acquireCommandFIFO(tStatus2& status) noexcept
{
    return fifoPool_.acquire(status);
}

void tCarrierDriver::releaseCommandFIFO(tCommandFIFOPrimitive* fifo, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    runAlways(status, [&](tStatus2& own) { fifoPool_.release(fifo, own); });
}

tSlotPrimitive* tCarrierDriver::getSlotPrimitive(u32 slot, tStatus2& status) noexcept
{
    return isReady(status) && slotExists(slot, status) ? slots_[slot - 1] : nullptr;
}

void tCarrierDriver::pulseSlots(u32 registerIndex, u32 bits, tStatus2& status) noexcept
{
    tRegister pulse = baseMap_->at(registerIndex);
    pulse.setBits(0, kPulsedSlotBits, bits, status);
    pulse.flush(status, 0);
    // The write has cleared the strobes in the shadow already: this writes nothing.
    pulse.setBits(0, kPulsedSlotBits, 0, status);
}

void tCarrierDriver::pulseSlotBit60(u32 slot, tStatus2& status) noexcept
{
    tLocked locked(*this);
    if (isReady(status) && slotExists(slot, status)) pulseSlots(nBaseRegister::kReg60, 1u << (slot - 1), status);
}

void tCarrierDriver::pulseSlotBit64(u32 slot, tStatus2& status) noexcept
{
    tLocked locked(*this);
    if (isReady(status) && slotExists(slot, status)) pulseSlots(nBaseRegister::kReg64, 1u << (slot - 1), status);
}

void tCarrierDriver::relayCountCommand0(tStatus2& status) noexcept
{
    tLocked locked(*this);
    if (isReady(status) && cardsStarted(status)) relayCount_.relayCountCommand0(status);
}

void tCarrierDriver::relayCountCommand1(tStatus2& status) noexcept
{
    tLocked locked(*this);
    if (isReady(status) && cardsStarted(status)) relayCount_.relayCountCommand1(status);
}

void tCarrierDriver::relayCountCommand2(tStatus2& status) noexcept
{
    tLocked locked(*this);
    if (isReady(status) && cardsStarted(status)) relayCount_.relayCountCommand2(status);
}

void tCarrierDriver::readRelayCounts(tStatus2& status) noexcept
{
    tLocked locked(*this);
    if (!isReady(status)) return;
    tRegister counts = baseMap_->at(nBaseRegister::kReg14);
    if (counts.readBits(kPendingCountsBit, 1, status) != 0) {
        if (status.isNotFatal()) setError(status, kStatusRelayCountsPending);
        return;
    }
    relayCount_.checkRelayCountResult(status);
}

void tCarrierDriver::refreshExpansionBus(tStatus2& status) noexcept
{
    tLocked locked(*this);
    if (isReady(status)) expansionBus_.checkLinks(status);
}

u32 tCarrierDriver::getPowerLimit(tStatus2& status) noexcept
{
    tLocked locked(*this);
    if (!isReady(status)) return tPowerUsageTracker::kNone;
    if (!power_.isInitialized()) {
        setError(status, kStatusCarrierRefused);
        return tPowerUsageTracker::kNone;
    }
    return power_.getLimit(status);
}

u32 tCarrierDriver::hasUnidentifiedCard(tStatus2& status) noexcept
{
    tLocked locked(*this);
    if (!isReady(status)) return 0;
    u32 found = 0;
    forEachActiveCard(
        [&](tSlotPrimitive& slot, tStatus2& s) {
            if (slot.getPowerClass(s) == kUnknownPowerClass) found = 1;
            return found == 0;
        },
        status);
    return status.isFatal() ? 0 : found;
}

void tCarrierDriver::registerBorrower(u32 deviceId, iCarrierBorrower& bus, tStatus2& status) noexcept
{
    tLocked locked(*this);
    if (status.isNotFatal() && refusingBorrowers_ != 0) return setError(status, kStatusCarrierRefused);
    if (devices_.get(deviceId, status) == nullptr) return;
    if (!borrowers_.pushBack(tBorrower{deviceId, &bus})) setOutOfMemory(status);
}

u32 tCarrierDriver::unregisterBorrower(iCarrierBorrower& bus) noexcept
{
    tLocked locked(*this);
    u32 listed = 0;
    for (u64 i = borrowers_.size(); i > 0; --i) {
        if (borrowers_[i - 1].bus != &bus) continue;
        borrowers_.erase(i - 1);
        listed = 1;
    }
    return listed;
}

void tCarrierDriver::closeBorrowers(u32 deviceId, tStatus2& status) noexcept
{
    // Each bus is forgotten under the lock before it is closed outside it: a bus that leaves from
    // now on finds itself gone and waits for this close, and the close may wait for requests that
    // take the lock. Every pass removes one, whatever the close does.
    for (;;) {
        iCarrierBorrower* bus = nullptr;
        {
            tLocked locked(*this);
            if (deviceId == tDeviceInfo::kNoDeviceId) refusingBorrowers_ = 1;
            for (u64 i = 0; i < borrowers_.size() && bus == nullptr; ++i) {
                if (deviceId != tDeviceInfo::kNoDeviceId && borrowers_[i].deviceId != deviceId) continue;
                bus = borrowers_[i].bus;
                borrowers_.erase(i);
            }
        }
        if (bus == nullptr) return;
        runAlways(status, [&](tStatus2& own) { bus->closeForCarrier(own); });
    }
}

}  // namespace nQVTESSEL100
