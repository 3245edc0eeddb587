#include "switchDriver/tessel/tTesselDeviceDriver.h"

#include "caps/tTesselCapabilitiesManagerGenerated.h"
#include "carrier/bus/tTesselBus.h"
#include "carrier/primitives/tTesselDevicePrimitives.h"
#include "carrier/utility/tDeviceObjectManager.h"
#include "command/tTesselDeviceCommand.h"
#include "connectionState/tSwitchState.h"
#include "hwPrimitives/fifo/tUnsupportedFIFOPrimitive.h"
#include "hwPrimitives/relayCount/tUnsupportedRelayCount.h"
#include "hwPrimitives/timing/tTimingPrimitives.h"
#include "lib/utils/blockItems.h"
#include "registers/iHWStorageFactory.h"
#include "registry/createCommandByName.h"
#include "registry/registries.h"
#include "switchDriver/controlCodes.h"
#include "switchDriver/tBorrowed.h"
#include "switchDriver/tessel/tTesselDeviceRelayCount.h"

namespace nQVKOR100 {

using nQVTESSEL100::iTesselBus;
using nQVTESSEL100::tTesselBus;

namespace {

using nQVTESSEL100::kDeviceCarrierIdAttribute;
using nQVTESSEL100::kDeviceIdAttribute;
using nQVTESSEL100::kDeviceTypeAttribute;

constexpr u32 kLargestCarrierId = 0xFFFF;

constexpr u32 kOnlySupply = 0;

}  // namespace

tTesselDeviceDriver::~tTesselDeviceDriver()
{
    // The counters are kept before the registries delete the primitives; the immediate-mode
    // primitive stops the thread as its entry goes, so the bus is closed last.
    if (relayCountRegistry().peek(driverGUID) != nullptr) {
        tStatus2 dropped;
        tBorrowed<iRelayCount> counts(relayCountRegistry(), driverGUID, dropped);
        if (counts) counts->storeCounters(dropped);
    }
    tStatus2 removal;
    unregisterPrimitives(removal);
    tStatus2 closing;
    closeBus(closing);
}

iTesselBus* tTesselDeviceDriver::requireBus(tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    if (bus_ == nullptr) setError(status, kStatusNoDeviceBus);
    return bus_;
}

const nQVTESSEL100::tTesselCapabilities* tTesselDeviceDriver::requireCapabilities(tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    if (capabilities_ == nullptr) setError(status, kStatusInvalidArgument);
    return capabilities_;
}

tTesselDeviceCommand* tTesselDeviceDriver::tesselCommand(tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    auto* cast =
        command != nullptr ? nQVULM100::brokerCast<tTesselDeviceCommand>(command->___ULMGetTObject()) : nullptr;
    if (cast == nullptr) setError(status, kStatusWrongClass);
    return cast;
}

// The bus.

void tTesselDeviceDriver::initialize(const tGUID& guid, u32 id, tStatus2& status) noexcept
{
    tDriver::initialize(guid, id, status);
    openBus(status);
    if (bus_ != nullptr) reservation_.setBus(*bus_, status);
}

// The node is looked up again: the carrier releases it when it removes the device (a stop does),
// so the one found at initialisation may be gone.
void tTesselDeviceDriver::openBus(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // A bus that is open stays: replacing it would lose what it holds.
    if (device == nullptr || bus_ != nullptr) return setError(status, kStatusInvalidArgument);
    device = nullptr;
    withBrokerCode(
        status, [&](i32& code) { device = nQVVEK100::iDeviceTree::getDeviceTree().getDevice(deviceID, code); });
    if (device == nullptr) return;
    u32 carrierId = device->getU32Attribute(kDeviceCarrierIdAttribute, status);
    if (status.isNotFatal() && carrierId > kLargestCarrierId) return setError(status, kStatusInvalidArgument);
    u32 deviceId = device->getU32Attribute(kDeviceIdAttribute, status);
    bus_ = tTesselBus::create(static_cast<u16>(carrierId), deviceId, status);
}

void tTesselDeviceDriver::closeBus(tStatus2& status) noexcept
{
    if (status.isFatal() || bus_ == nullptr) return;
    // Nothing may keep pointing at the bus once it is gone.
    tStatus2 quiet;
    if (command != nullptr)
        if (auto* cast = nQVULM100::brokerCast<tTesselDeviceCommand>(command->___ULMGetTObject()))
            cast->setDevice(nullptr, quiet);
    reservation_.unbind();
    runAlways(status, [&](tStatus2& own) { bus_->close(own); });
    delete bus_;
    bus_ = nullptr;
}

void tTesselDeviceDriver::attachBus(tStatus2& status) noexcept
{
    if (bus_ == nullptr) return;
    reservation_.setBus(*bus_, status);
    if (tTesselDeviceCommand* cast = tesselCommand(status)) cast->setDevice(bus_, status);
}

iAnalogBusReservation* tTesselDeviceDriver::getAnalogBusReservation(tStatus2&) noexcept { return &reservation_; }

// Configuration.

void tTesselDeviceDriver::createCommand(const char* className, tStatus2& status) noexcept
{
    if (requireBus(status) == nullptr) return;
    deleteCommand();
    withBrokerCode(status, [&](i32& code) { command = createCommandByName(className, code); });
    if (tTesselDeviceCommand* cast = tesselCommand(status)) cast->setDevice(bus_, status);
}

void tTesselDeviceDriver::createPrimitives(
    u32, tPrimitiveSet& set, u32, const tTimingInfo& timing, tStatus2& status) noexcept
{
    iTesselBus* bus = requireBus(status);
    if (bus == nullptr) return;
    auto* timingPrimitive = keepIfClean(new tPassiveTimingPrimitive(timing), status);
    nQVTESSEL100::tTesselDeviceModuleStatus* moduleStatus = nullptr;
    if (timingPrimitive != nullptr)
        moduleStatus = keepIfClean(new nQVTESSEL100::tTesselDeviceModuleStatus(*bus, *timingPrimitive), status);
    if (moduleStatus != nullptr) {
        set.immediateMode =
            keepIfClean(new nQVTESSEL100::tTesselDeviceImmediateModePrimitive(*moduleStatus, *bus), status);
        if (set.immediateMode != nullptr) bus->startCommandFIFO(status);
    }
    set.moduleStatus = moduleStatus;
    set.timing = timingPrimitive;
    set.fifo = keepIfClean(new tUnsupportedFIFOPrimitive(driverGUID), status);
    set.readHWRelayState = keepIfClean(new tUnsupportedReadHWRelayState(&driverGUID), status);
    set.relayCount = keepIfClean(new tTesselDeviceRelayCount(bus, status), status);
    capabilities_ = nQVTESSEL100::tTesselCapabilitiesManagerGenerated::getCapabilities(productID, status);
    if (capabilities_ == nullptr && status.isNotFatal()) setError(status, kStatusInvalidArgument);
}

void tTesselDeviceDriver::afterConfigure(iControlParameterBlock*, tStatus2& status) noexcept
{
    const nQVTESSEL100::tTesselCapabilities* caps = requireCapabilities(status);
    iTesselBus* bus = requireBus(status);
    if (caps == nullptr || bus == nullptr) return;
    u32 closeTime = 0;
    u32 openTime = 0;
    if (isSimulated(status) == 1) {
        closeTime = caps->closeTime;
        openTime = caps->openTime;
        bus->setCloseTime(closeTime, status);
        bus->setOpenTime(openTime, status);
    } else {
        bus->getMaxRelayTimes(&closeTime, &openTime, status);
    }
    applyRelayTimes(closeTime, openTime, status);
}

// The relay times become the settling times of the switch state and of the timing primitive, and
// the card's settle time their third value.
void tTesselDeviceDriver::applyRelayTimes(u32 closeTime, u32 openTime, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    u32 settleTime = capabilities_->settleTime;
    auto apply = [&](tTimingInfo& timing) {
        timing.setCloseSettlingTime(closeTime, status);
        timing.setOpenSettlingTime(openTime, status);
        timing.setCardSettleTime(settleTime, status);
    };
    {
        tBorrowed<tSwitchState> state(switchStateRegistry(), driverGUID, status);
        if (state) apply(state->getTimingInfoRef(status));
    }
    tBorrowed<iTimingPrimitive> timing(timingPrimitiveRegistry(), driverGUID, status);
    if (!timing) return;
    tTimingInfo changed = timing->getTimingInfoRef(status);
    apply(changed);
    timing->setTimingInfo(changed);
    timing->applyTiming(status);
}

u32 tTesselDeviceDriver::isSimulated(tStatus2& status) noexcept
{
    iTesselBus* bus = requireBus(status);
    return bus != nullptr ? bus->isSimulated(status) : 0;
}

void tTesselDeviceDriver::setSimulated(u32 on, tStatus2& status) noexcept
{
    if (iTesselBus* bus = requireBus(status)) bus->setSimulated(on, status);
}

void tTesselDeviceDriver::recreatePrimitives(
    iControlParameterBlock*, iControlParameterBlock*, tStatus2& status) noexcept
{
    if (status.isNotFatal()) raiseStatus200193(driverGUID, status);
}

void tTesselDeviceDriver::deploy(iControlParameterBlock*, iControlParameterBlock*, tStatus2& status) noexcept
{
    if (status.isNotFatal()) raiseStatus200193(driverGUID, status);
}

// A reload closes the bus and opens it again, so that a device that its carrier closed (by a stop
// or a removal) comes back.
void tTesselDeviceDriver::reload(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (requireCapabilities(status) == nullptr || requireBus(status) == nullptr) return;
    tName oldTopologyName;
    teardown(oldTopologyName, status);
    reservation_.unbind();
    runAlways(status, [&](tStatus2& own) { closeBus(own); });
    if (status.isFatal()) return;
    openBus(status);
    attachBus(status);
    if (status.isNotFatal()) reloadSwitchState(in, out, oldTopologyName.str(), status);
    if (isSimulated(status) == 1) {
        bus_->setCloseTime(capabilities_->closeTime, status);
        bus_->setOpenTime(capabilities_->openTime, status);
    }
    refresh(in, out, status);
}

// A refused drive.

u32 tTesselDeviceDriver::queryPowerFlag(tStatus2& status) noexcept
{
    iTesselBus* bus = requireBus(status);
    if (bus == nullptr) return 0;
    u32 card = 0;
    return bus->findCardWithPowerFlag(&card, kOnlySupply, status) != 0 ? 1 : 0;
}

void tTesselDeviceDriver::reportDriveLimitExceeded(tStatus2& status) noexcept
{
    iTesselBus* bus = requireBus(status);
    if (bus == nullptr) return;
    u32 card = 0;
    u32 flagged = bus->findCardWithPowerFlag(&card, kOnlySupply, status);
    if (status.isFatal()) return;
    if (bus->hasUnidentifiedCard(status) != 0)
        return raiseStatus201422(driverGUID, bus->getCarrierGUID(status), status);
    if (status.isFatal()) return;
    if (flagged == 0) return setError(status, kStatusNoDriveRefusal);
    if (bus->getPowerFlagB(card, kOnlySupply, status) != 0) {
        const nQVTESSEL100::tTesselCapabilities* caps = requireCapabilities(status);
        u32 slot = bus->getCarrierSlot(card, status);
        u32 limit = bus->getSlotPowerValue(card, kOnlySupply, status);
        if (caps == nullptr || status.isFatal()) return;
        // A card that draws nothing per relay has no relay count to name.
        u32 relays = caps->powerPerClosedRelay != 0 ? limit / caps->powerPerClosedRelay + 1 : 0;
        return raiseStatus201416(driverGUID, slot, card, relays, status);
    }
    if (status.isFatal()) return;
    if (bus->getPowerFlagA(card, kOnlySupply, status) != 0) {
        nQVULM100::tGUID carrier = bus->getCarrierGUID(status);
        u32 limit = bus->getCarrierPowerLimit(kOnlySupply, status);
        if (status.isNotFatal()) raiseStatus201355(driverGUID, carrier, limit, status);
        return;
    }
    if (status.isNotFatal()) setError(status, kStatusNoDriveRefusal);
}

// The requests served here.

tTesselDeviceDriver::tOwnHandler tTesselDeviceDriver::getOwnHandler(u32 code) noexcept
{
    struct tRow {
        u32 code;
        tOwnHandler handler;
    };
    static constexpr tRow kRows[] = {
        {kControlNothingEither, &tTesselDeviceDriver::refresh},
        {kControlReload, &tTesselDeviceDriver::reloadRequest},
        {kControlSetCloseSettlingTime, &tTesselDeviceDriver::setCloseTime},
        {kControlGetCloseSettlingTime, &tTesselDeviceDriver::getCloseTime},
        {kControlSetSimulationMode, &tTesselDeviceDriver::setSimulation},
        {kControlGetSimulated, &tTesselDeviceDriver::getSimulation},
        {kControlTesselDevice1037, &tTesselDeviceDriver::getDeviceTypeAndCards},
        {kControlTesselDevice1038, &tTesselDeviceDriver::getRelayTimes},
        {kControlTesselDevice1039, &tTesselDeviceDriver::getPoolID},
    };
    for (const tRow& row : kRows)
        if (row.code == code) return row.handler;
    return nullptr;
}

// Errors of the codes served here get no driver GUID item from the dispatch.
void tTesselDeviceDriver::control(
    u32 code, iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (tOwnHandler handler = getOwnHandler(code)) {
        if (requireBus(status) != nullptr) (this->*handler)(in, out, status);
        return;
    }
    tDriver::control(code, in, out, status);
}

void tTesselDeviceDriver::refresh(iControlParameterBlock*, iControlParameterBlock*, tStatus2& status) noexcept
{
    if (queryPowerFlag(status) != 0)
        reportDriveLimitExceeded(status);
    else if (iTesselBus* bus = requireBus(status))
        bus->refresh(status);
}

void tTesselDeviceDriver::reloadRequest(
    iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept
{
    reload(in, out, status);
}

void tTesselDeviceDriver::setCloseTime(iControlParameterBlock* in, iControlParameterBlock*, tStatus2& status) noexcept
{
    if (!requireBlock(in, status)) return;
    u32 time = readU32(*in, status);
    auto state = borrowSwitchState(status);
    if (!state) return;
    bus_->setCloseTime(time, status);
    state->getTimingInfoRef(status).setCloseSettlingTime(time, status);
    setCloseSettlingTime(time, status);
}

void tTesselDeviceDriver::getCloseTime(iControlParameterBlock*, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (requireBlock(out, status)) writeU32(*out, bus_->getMaxCloseTime(status), status);
}

void tTesselDeviceDriver::setSimulation(iControlParameterBlock* in, iControlParameterBlock*, tStatus2& status) noexcept
{
    if (!requireBlock(in, status)) return;
    u32 value = readU32(*in, status);
    u32 old = isSimulated(status);
    setSimulated(value, status);
    if (status.isNotFatal()) simulated = value;
    // The cards did none of what simulation recorded: the next request drives them to the record.
    // A device not configured yet has no record to drive.
    if (status.isNotFatal() && old != 0 && value == 0 && switchStateRegistry().peek(driverGUID) != nullptr) {
        tBorrowed<tSwitchState> state(switchStateRegistry(), driverGUID, status);
        if (state) state->setDirty(status);
    }
}

void tTesselDeviceDriver::getSimulation(iControlParameterBlock*, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (requireBlock(out, status)) writeU32(*out, isSimulated(status), status);
}

void tTesselDeviceDriver::getDeviceTypeAndCards(
    iControlParameterBlock*, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (device == nullptr) return setError(status, kStatusInvalidArgument);
    if (!requireBlock(out, status)) return;
    // A bus that its carrier closed refuses before the node, which may be gone with it, is read.
    u32 cards = bus_->getCardCount(status);
    u32 type = status.isNotFatal() ? device->getU32Attribute(kDeviceTypeAttribute, status) : 0;
    writeU32(*out, type, status);
    writeU32(*out, cards, status);
}

void tTesselDeviceDriver::getRelayTimes(iControlParameterBlock*, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (!requireBlock(out, status)) return;
    u32 closeTime = 0;
    u32 openTime = 0;
    bus_->getMaxRelayTimes(&closeTime, &openTime, status);
    writeU32(*out, closeTime, status);
    writeU32(*out, openTime, status);
}

void tTesselDeviceDriver::getPoolID(iControlParameterBlock*, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (requireBlock(out, status)) writeU32(*out, bus_->getAnalogBusPoolID(status), status);
}

}  // namespace nQVKOR100
