/*
 * Brings up, resets and simulates a CA2 module on either of two buses, and builds its primitives,
 * routing and digital ports. initializeHardware creates the registers, resetting the module on the
 * way, and then the fields and the EEPROM that createPrimitives hands on. busFlag_ picks the
 * register bus, the topography and whether the chassis takes part. Small hooks at the end of the
 * code let bus variants add their own steps. Once initialized_ is set, the simulation calls work;
 * releaseHardware clears it again.
 */
#include "switchDriver/ca2/tCA2Driver.h"

#include "connectionState/tSwitchState.h"
#include "hwPrimitives/fifo/tCA1And2FIFOPrimitive.h"
#include "hwPrimitives/immediateMode/tCA1And2ImmediateModePrimitive.h"
#include "hwPrimitives/moduleStatus/tCommonCA2AndCA3ModuleStatus.h"
#include "hwPrimitives/relayCount/tCARelayCount.h"
#include "hwPrimitives/timing/tTimingPrimitives.h"
#include "lib/utils/blockItems.h"
#include "registry/registries.h"
#include "topography/tCA1And2RoutableResource.h"
#include "utility/pollUntil.h"
#include "utility/tAdaptivePollInterval.h"

namespace nQVKOR100 {
namespace {

// Register 1.
constexpr u32 kResetRequest = 1;
constexpr u32 kResetStrobe = 8;
// Register 2.
constexpr u32 kResetBusy = 2;
constexpr u32 kResetFirstPause = 7500;
constexpr u32 kResetLimit = 215000;
// Register 52.
constexpr u32 kArchitectureFlag = 5;
// Register 64: the module's identification, which tells its EEPROM.
constexpr u32 kIdentificationKind = 24;
constexpr u32 kIdentificationModel = 16;
constexpr u32 kIdentificationRevision = 8;
constexpr u32 kSPIEEPROMKind = 2;
constexpr u32 kFirstSPIEEPROMRevision = 10;

constexpr u32 kModuleEEPROMAddress = 60;
constexpr u32 kRegisterWidth = 32;

// The images a simulated module starts from: a sequencer at rest, no counter, every relay of the
// read-back open, and a status register that is idle and alive.
constexpr u32 kIdleSequencer = 0x2C000000;
constexpr u32 kAllRelaysOpen = 0xDB6DB6;
constexpr u32 kIdleStatusBits[] = {9, 4, 5, 7, 13};

// Orders in which the storages are released and switched.
constexpr u32 kReleasedBeforeEEPROM[] = {1, 5, 42, 43, 46, 47, 51, 52, 55, 56, 57, 58, 59, 62, 63, 61, 64};
// These two outlive the EEPROM object: releaseHardware deletes it between the two lists.
constexpr u32 kReleasedAfterEEPROM[] = {66, 2};
// Register 64 is the one storage in the release lists that is missing here, so setSimulated does
// not switch it.
constexpr u32 kSwitchedToSimulation[] = {1, 5, 42, 43, 46, 47, 51, 52, 55, 56, 57, 58, 59, 62, 63, 61, 66, 2};

// Takes the pointer by reference so that the owner's member becomes null. A second call then does
// nothing, since deleting null has no effect.
template <class T> void deleteAndClear(T*& object) noexcept
{
    delete object;
    object = nullptr;
}

// The bus and the front trigger together choose one of four topographies; any non-zero
// frontTrigger counts as present.
tTopographyKind topographyOf(tCA2Driver::tBus bus, u32 frontTrigger) noexcept
{
    if (bus == tCA2Driver::kPXIBus)
        return frontTrigger != 0 ? tTopographyKind::kPXICA2 : tTopographyKind::kPXICA2NoFrontTrigger;
    return frontTrigger != 0 ? tTopographyKind::kVOLXCA2 : tTopographyKind::kVOLXCA2NoFrontTrigger;
}

}  // namespace

void waitUntilResetDone(iHWStorage& statusRegister, tStatus2& status) noexcept
{
    tAdaptivePollInterval intervals;
    tPollPlan plan(tPauseKind::kInterval);
    plan.pause = kResetFirstPause;
    // The plan keeps only a pointer, so intervals must live until the polling is over.
    plan.intervals = &intervals;
    plan.lastLook = tLastLook::kWithdrawsTimeout;
    auto busy = [&](tStatus2& own) { return statusRegister.get32(kResetBusy, 1, own); };
    pollWithin(
        kResetLimit, plan, busy, [](u32 value) { return value == 0; }, status);
}

tCA2Driver::~tCA2Driver()
{
    // After releaseHardware these pointers are null and nothing happens; otherwise this frees what
    // bring-up left.
    deleteAndClear(eeprom_);
    deleteAndClear(triggerLineMask_);
    deleteAndClear(timingMode_);
}

// Bring-up and release of the hardware.

void tCA2Driver::initializeHardware(u32 simulatedValue, tStatus2& status) noexcept
{
    getHWStorageFactory().initialize(simulatedValue, device, status);
    for (const tModuleRegisterRow& row : registers_.rows()) {
        createRegister(row, status);
        // The reset runs as soon as register 2 exists, before the later rows are created. It needs
        // register 1 as well, so row 1 must come ahead of row 2 in the table, or the reset is
        // passed over.
        if (row.number == 2 && reg(1) != nullptr && reg(2) != nullptr && wantsReset() != 0) resetModule(status);
        if (row.number == 52 && reg(52) != nullptr) reg(52)->set32(kArchitectureFlag, 1, 1, status);
    }
    deleteAndClear(triggerLineMask_);
    deleteAndClear(timingMode_);
    deleteAndClear(eeprom_);
    // Both fields work on register 61, so the loop above must have created it by now.
    triggerLineMask_ = new tTriggerLineMaskField(reg(61), status);
    timingMode_ = new tTimingModeBitField(reg(61), status);
    if (triggerLineMask_ == nullptr || timingMode_ == nullptr) setOutOfMemory(status);
    if (simulatedValue == 0) {
        // The type comes from register 64, which is why the EEPROM waits until the registers
        // exist. A simulated module gets no EEPROM, and eeprom_ stays null.
        u32 type = getEEPROMType(status);
        if (status.isNotFatal()) eeprom_ = getHWStorageFactory().createEEPROM(type, kModuleEEPROMAddress, status);
        if (busFlag_ == kVOLXBus)
            chassis_.bringUp(device,
                tChassisPresence::kChassisRegistration | tChassisPresence::kEndpoint |
                    tChassisPresence::kRefuseSecondEndpoint,
                status);
    }
    // Must precede setSimulated, which answers kStatusInvalidArgument while this is 0.
    if (status.isNotFatal()) initialized_ = 1;
    if (simulatedValue != 0) setSimulated(1, status);
}

void tCA2Driver::resetModule(tStatus2& status) noexcept
{
    // Registers 1 and 2 are dereferenced without a check here; the caller tests both first.
    tHWStorageWithSimulation& control = *reg(1);
    control.set32(kResetRequest, 1, 1, status);
    // The request is flushed before the wait, so that polling does not begin while it is still
    // held back.
    control.flush(status);
    waitUntilResetDone(*reg(2), status);
    // A timeout gets one more look, on a separate status because the caller's still holds the
    // timeout. Busy 0 means the reset ended late, and the timeout is cleared; busy 1 lets it
    // stand. If the look itself fails, its error is merged in.
    if (status.getCode() == kStatusTimeout) {
        tStatus2 look;
        u32 busy = reg(2)->get32(kResetBusy, 1, look);
        if (look.isFatal())
            status.merge(look);
        else if (busy == 0)
            status.clear();
    }
    control.pulseStorageBit(kResetStrobe, status);
    control.flush(status);
    control.set32(kResetRequest, 1, 0, status);
}

u32 tCA2Driver::getEEPROMType(tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    tHWStorageWithSimulation* identification = required(reg(64), status);
    if (identification == nullptr) return 0;
    u32 kind = identification->get32(kIdentificationKind, 8, status);
    u32 model = identification->get32(kIdentificationModel, 8, status);
    u32 revision = identification->get32(kIdentificationRevision, 8, status);
    if (status.isFatal()) return 0;
    // The word 0x02010A00 has kind 2, model 1 and revision 10, which gives SPI. With revision 9,
    // as in 0x02010900, or with model 0, the answer is Microwire. The 0 returned on errors above
    // is no type, so callers test the status first.
    return kind == kSPIEEPROMKind && model != 0 && revision >= kFirstSPIEEPROMRevision ? iEEPROM::kSPI
                                                                                       : iEEPROM::kMicrowire;
}

void tCA2Driver::releaseHardware(tStatus2& status) noexcept
{
    // The order counts: most registers go first, then the EEPROM object, then registers 66 and 2,
    // and the fields on register 61 after that.
    registers_.deleteInOrder(kReleasedBeforeEEPROM);
    deleteAndClear(eeprom_);
    registers_.deleteInOrder(kReleasedAfterEEPROM);
    deleteAndClear(triggerLineMask_);
    deleteAndClear(timingMode_);
    chassis_.release(device, status);
    initialized_ = 0;
}

tHWStorageWithSimulation* tCA2Driver::createRegister(const tModuleRegisterRow& row, tStatus2& status) noexcept
{
    u32 bus = busFlag_ == kPXIBus ? tModuleRegisterRow::kPXI : tModuleRegisterRow::kVOLX;
    return registers_.create(getHWStorageFactory(), row, kRegisterWidth, bus, status);
}

// The primitives.

void tCA2Driver::createPrimitives(
    u32 simulatedValue, tPrimitiveSet& set, u32 creationValue, const tTimingInfo& timing, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    setSimulatedModuleID(creationValue, status);
    tHWStorageWithSimulation* control = required(reg(1), status);
    tHWStorageWithSimulation* fifoData = required(reg(5), status);
    tHWStorageWithSimulation* sequencer = required(reg(51), status);
    tHWStorageWithSimulation* strobe = required(reg(47), status);
    tHWStorageWithSimulation* commandRegister = required(reg(55), status);
    // Several of these are dereferenced below, so all are checked before any primitive is built.
    // Register 46 is not demanded, as it is only passed on as a pointer.
    for (u32 number : {2u, 42u, 43u, 52u, 56u, 57u, 58u, 59u, 62u, 63u, 66u}) required(reg(number), status);
    if (status.isFatal()) return;

    auto* timingPrimitive =
        keepIfClean(new tCA1And2TimingPrimitive(timing, reg(42), reg(43), timingMode_, status), status);
    tCommonCA2AndCA3ModuleStatus* moduleStatus = nullptr;
    tCA1And2FIFOPrimitive* fifo = nullptr;
    // The module status refers to the timing primitive, and the primitives in the block below
    // refer to the module status, so a missing one leaves its dependants unmade.
    if (timingPrimitive != nullptr) moduleStatus = createModuleStatus(*timingPrimitive, creationValue, status);
    if (moduleStatus != nullptr) {
        fifo = keepIfClean(new tCA1And2FIFOPrimitive(*moduleStatus, fifoData, control, reg(56), reg(57), sequencer,
                               strobe, triggerLineMask_, chassis_.endpoint(), status),
            status);
        set.immediateMode = keepIfClean(new tCA1And2ImmediateModePrimitive(*moduleStatus, *commandRegister), status);
        set.readHWRelayState = keepIfClean(new tCA2ReadHWRelayState(*moduleStatus, *reg(58), *reg(59), status), status);
        set.relayCount =
            keepIfClean(new tCA2RelayCount(*moduleStatus, *control, *reg(62), *reg(63), eeprom_, status), status);
        publishModuleAttributes(simulatedValue, *moduleStatus, status);
    }
    // The set is filled even after a failure, with null for whatever could not be made.
    set.moduleStatus = moduleStatus;
    set.fifo = fifo;
    set.timing = timingPrimitive;
    if (simulatedValue == 0 && fifo != nullptr) {
        // Only the VOLX bus hands register 46 to the routing; on the other bus the resource gets
        // null.
        tHWStorageWithSimulation* chassisTrigger = busFlag_ == kVOLXBus ? reg(46) : nullptr;
        routing_.publish(topographyOf(busFlag_, frontTrigger),
            new tCA1And2RoutableResource(strobe, reg(52), chassisTrigger, triggerLineMask_, fifo, &driverGUID), device,
            driverGUID, status);
    }
    // Unlike the routing, the digital ports do not depend on simulatedValue.
    if (usesDigitalResources(status) != 0) digital_.create(driverGUID, digitalPortCount, command, status);
}

// Both run whatever the other answered: a port left in the pool would drive a deleted command.
void tCA2Driver::destroyPrimitives(tStatus2& status) noexcept
{
    routing_.withdraw(driverGUID, status);
    runAlways(status, [&](tStatus2& own) { digital_.remove(driverGUID, own); });
}

// Simulation.

u32 tCA2Driver::isSimulated(tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    if (initialized_ == 0 || reg(55) == nullptr) {
        setError(status, kStatusInvalidArgument);
        return 0;
    }
    // Register 55 speaks for the module, since setSimulated switches it with the rest. The hook
    // sees the answer before the caller does.
    u32 answer = reg(55)->isSimulated();
    onSimulationQueried(answer, status);
    return answer;
}

void tCA2Driver::setSimulated(u32 on, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (initialized_ == 0) {
        setError(status, kStatusInvalidArgument);
        return;
    }
    registers_.setSimulated(kSwitchedToSimulation, on, status);
    setFactorySimulation(on, status);
    // The starting images may go only into simulated storages, so switching off, or a switch that
    // failed, ends here.
    if (on == 0 || status.isFatal()) return;
    if (tHWStorageWithSimulation* sequencer = reg(51)) sequencer->set32(0, 32, kIdleSequencer, status);
    if (tHWStorageWithSimulation* counter = reg(63)) counter->set32(0, 32, 0, status);
    if (tHWStorageWithSimulation* readBack = reg(59)) readBack->set32(0, 24, kAllRelaysOpen, status);
    if (tHWStorageWithSimulation* moduleStatus = reg(2)) {
        // The whole word is cleared first, so that no old bit survives. Setting bits 4, 5, 7, 9
        // and 13 then gives 0x22B0.
        moduleStatus->set32(0, 32, 0, status);
        for (u32 bit : kIdleStatusBits) moduleStatus->set32(bit, 1, 1, status);
    }
}

void tCA2Driver::setImmediateExecuteTime(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // The park flags of registers 55 and 5 are cleared before the base class does its part.
    for (u32 number : {55u, 5u})
        if (tHWStorageWithSimulation* storage = reg(number)) storage->setParkFlag(0, status);
    tRegisterBasedSwitchDriver::setImmediateExecuteTime(status);
}

void tCA2Driver::reserveRouting(tStatus2& status) noexcept
{
    if (status.isNotFatal()) tRoutingPresence::reserve(simulated, driverGUID, status);
}

// Requests.

u32 tCA2Driver::getPwrDownLatchRelaysAfterSettling(tStatus2& status) noexcept
{
    auto state = borrowSwitchState(status);
    // Without a switch state the answer is 0, the same as for a setting that is off; the status
    // has to tell them apart.
    return state ? state->getPwrDownLatchRelaysAfterSettling(status) : 0;
}

void tCA2Driver::setPwrDownLatchRelaysAfterSettling(u32 value, tStatus2& status) noexcept
{
    if (auto state = borrowSwitchState(status)) state->setPwrDownLatchRelaysAfterSettling(value, status);
}

void tCA2Driver::getArchitectureGeneration(
    iControlParameterBlock*, iControlParameterBlock* out, tStatus2& status) noexcept
{
    static constexpr u32 kSecondGeneration = 2;
    // The answer is the same for every module of this driver, and a null output block is passed
    // over without an error.
    if (out != nullptr) writeU32(*out, kSecondGeneration, status);
}

void tCA2Driver::setArchitectureFlag(u32 value, tStatus2& status) noexcept
{
    auto state = borrowSwitchState(status);
    // The switch state is only tested, not used: without one the register is left alone.
    if (!state || reg(52) == nullptr) return;
    // Any non-zero value counts as on, so 4 writes 1. Written unreduced, 4 would not fit the
    // one-bit field.
    reg(52)->set32(kArchitectureFlag, 1, value != 0 ? 1 : 0, status);
    reg(52)->flush(status);
}

u32 tCA2Driver::getArchitectureFlag(tStatus2& status) noexcept
{
    auto state = borrowSwitchState(status);
    if (!state || reg(52) == nullptr) return 0;
    return reg(52)->get32(kArchitectureFlag, 1, status);
}

// The relay counters: a module hands them over for the driver's accesses.

void tCA2Driver::endRelayCountAccess(tStatus2& status) noexcept
{
    // Looking first makes a module without registered counters a quiet return, with no borrowing
    // tried.
    if (relayCountRegistry().peek(driverGUID) == nullptr) return;
    tBorrowed<iRelayCount> counts(relayCountRegistry(), driverGUID, status);
    if (counts) counts->endAccess(status);
}

void tCA2Driver::beginRelayCountAccess(tStatus2& status) noexcept
{
    if (relayCountRegistry().peek(driverGUID) == nullptr) return;
    tBorrowed<iRelayCount> counts(relayCountRegistry(), driverGUID, status);
    // The counters stay borrowed until the end of the function, so the registry entry is in use
    // during the call.
    if (counts) counts->beginAccess(status);
}

// What the buses do differently; nothing by default.

void tCA2Driver::publishModuleAttributes(u32, tModuleStatus&, tStatus2&) noexcept { }
// createPrimitives calls this before it builds anything, so an override can prepare the id that
// the primitives will meet.
void tCA2Driver::setSimulatedModuleID(u32, tStatus2&) noexcept { }
// Called for switching on and off alike, after the registers have been switched and before the
// starting images are written.
void tCA2Driver::setFactorySimulation(u32, tStatus2&) noexcept { }
// Reached only when the driver is initialized and register 55 exists, so an override gets a real
// answer.
void tCA2Driver::onSimulationQueried(u32, tStatus2&) noexcept { }

}  // namespace nQVKOR100
