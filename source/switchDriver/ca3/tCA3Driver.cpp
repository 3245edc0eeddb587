/*
 * Brings a CA3 module up, switches it to simulation, builds its primitives and answers requests on
 * its settings. Bring-up makes the register storages first, because the fields over register 61
 * and later the primitives are built on them, and then sets initialized_, which the simulation and
 * preparation steps check before they touch a register. createPrimitives works in dependency
 * order: the timing primitive, the module status on top of it, then those that take the module
 * status. Errors travel in the status argument, and a step that finds it fatal mostly returns at
 * once. Release drops the storages and fields together and clears initialized_.
 */
#include "switchDriver/ca3/tCA3Driver.h"

#include "connectionState/tSwitchState.h"
#include "hwPrimitives/fifo/tCA1And2FIFOPrimitive.h"
#include "hwPrimitives/immediateMode/tCA1And2ImmediateModePrimitive.h"
#include "hwPrimitives/moduleStatus/tCommonCA2AndCA3ModuleStatus.h"
#include "hwPrimitives/relayCount/tCARelayCount.h"
#include "hwPrimitives/timing/tTimingPrimitives.h"
#include "lib/utils/blockItems.h"
#include "registry/registries.h"
#include "switchDriver/ca2/tCA2Driver.h"
#include "topography/tCA1And2RoutableResource.h"
#include "utility/pollUntil.h"
#include "utility/tAdaptivePollInterval.h"

namespace nQVKOR100 {
namespace {

// Simulation is switched in this order: the status register after the refresh register.
constexpr u32 kSwitchedToSimulation[] = {
    1, 5, 42, 43, 47, 32, 51, 25, 55, 54, 56, 57, 58, 59, 62, 63, 61, 64, 66, 2, 68, 11, 10};
constexpr u32 kRegisterWidth = 32;

// Control register (1). Bit 2 is also the request to store the relay counters.
constexpr u32 kResetRequestBit = 2;
constexpr u32 kPulseBit = 8;
// Status register (2).
constexpr u32 kBusyBit = 0;
// Bits 14 and 15 have to agree: usesCA3Timing takes both set as CA3 timing, both clear as CA1And2
// timing, and a mixed pair as an error.
constexpr u32 kTimingKindLowBit = 14;
constexpr u32 kTimingKindHighBit = 15;
// Register 25: the architecture flag of controls 1029 and 1030.
constexpr u32 kArchitectureFlagBit = 7;

// Together these make the simulated status 0x040022B0. Bit 0 is clear, so the image reads as not
// busy, and bits 14 and 15 are both clear, which selects tCA1And2TimingPrimitive.
constexpr u32 kSimulatedStatusBits[] = {9, 4, 5, 7, 13, 26};
constexpr u32 kSimulatedSequencerStatus = 0x2C000000;
constexpr u32 kSimulatedBankStates = 0xDB6DB6;  // every relay of the bank open
constexpr u32 kQueueCountWidth = 7;
constexpr u32 kBankStateWidth = 24;

// 4096 is 0x1000, the address of the image mark; the protected range of the chip ends just below
// it, at 0x0FFF.
constexpr u32 kLowestProgrammable = 4096;
constexpr u32 kThirdGeneration = 3;

// After the pulse the module is busy for up to 100 ms; the first wait is 25 ms, and a module still
// busy when the waits have used the time up has timed out.
constexpr u64 kPulseFirstPause = 25000;
constexpr u64 kPulseLimit = 100000;

// The start-up command goes to the command register while register 67 selects start-up mode.
constexpr u32 kStartupModeRegister = 67;
// The mode field covers bits 16 to 23, so entering puts 0x00040000 into the register and leaving
// puts 0x00010000 there.
constexpr u32 kStartupModeShift = 16;
constexpr u32 kStartupModeWidth = 8;
constexpr u32 kStartupModeEnter = 4;
constexpr u32 kStartupModeLeave = 1;
constexpr u32 kStartupCommand = 0x40001;

// Reports a null object as out of memory, but leaves an error that is already in the status alone.
// An object whose constructor failed is still returned, so the caller must store it for a later
// release.
template <class T> T* made(T* object, tStatus2& status) noexcept
{
    if (object == nullptr && status.isNotFatal()) setOutOfMemory(status);
    return object;
}

}  // namespace

// The order matters: the counters are stored while the relay count primitive can still be
// borrowed, the storage factory is released after the device is torn down, and the flash lock is
// closed last. Each failure goes to `dropped` and does not keep the later steps from running.
tCA3Driver::~tCA3Driver()
{
    tStatus2 dropped;
    // The module keeps its counters itself: it is told to store them before the driver goes.
    runAlways(dropped, [&](tStatus2& own) {
        if (relayCountRegistry().peek(driverGUID) == nullptr) return;
        tBorrowed<iRelayCount> relayCount(relayCountRegistry(), driverGUID, own);
        if (relayCount) relayCount->storeCounters(own);
    });
    delete insertionLoss_;
    tearDownDevice();
    runAlways(dropped, [&](tStatus2& own) { storageFactory_.release(own); });
    nQVVEK100::syncClose(flashLock_);
}

void tCA3Driver::initialize(const tGUID& guid, u32 id, tStatus2& status) noexcept
{
    tRegisterBasedSwitchDriver::initialize(guid, id, status);
    // An existing lock is kept, so a repeated initialize neither leaks it nor replaces it under a
    // request that holds it.
    if (status.isNotFatal() && flashLock_ == nullptr)
        flashLock_ = nQVVEK100::syncOpen(nQVVEK100::tSyncKind::kMutex, status);
}

// Callers such as resetAndWaitReady and sendStartupCommand use registers 1 and 55 without a null
// check on the strength of this answer. A status that is already fatal gives false and keeps its
// error.
bool tCA3Driver::requireInitialized(tStatus2& status) const noexcept
{
    if (status.isFatal()) return false;
    if (initialized_ != 0) return true;
    setError(status, kStatusInvalidArgument);
    return false;
}

// Bring-up and release.

void tCA3Driver::initializeHardware(u32 simulatedValue, tStatus2& status) noexcept
{
    // Comes before the loop, which makes every storage through this factory.
    storageFactory_.initialize(simulatedValue, device, status);
    for (const tModuleRegisterRow& row : registers_.rows()) {
        registers_.create(storageFactory_, row, kRegisterWidth, tModuleRegisterRow::kPXI, status);
        // Reaches the module with the register's next flush.
        if (row.number == 25 && reg(25) != nullptr) reg(25)->set32(kArchitectureFlagBit, 1, 1, status);
    }
    // Made again in place of those of a bring-up before: they point at the storages made above.
    releaseFieldsAndFlash();
    if (status.isNotFatal()) triggerLineMask_ = made(new tTriggerLineMaskField(reg(61), status), status);
    if (status.isNotFatal()) timingMode_ = made(new tTimingModeBitField(reg(61), status), status);
    // A simulated module gets no flash object; the flash requests test for simulation or for the
    // null pointer before using it.
    if (simulatedValue == 0 && status.isNotFatal()) {
        flash_ = made(new tSST39xx040FlashEEPROM(), status);
        if (flash_ != nullptr) flash_->initialize(device, kLowestProgrammable, status);
    }
    // Has to precede the next two calls: setSimulated and the preparation steps go through
    // requireInitialized and would otherwise fail with kStatusInvalidArgument.
    if (status.isNotFatal()) initialized_ = 1;
    if (simulatedValue != 0) setSimulated(1, status);
    prepareModule(status);
}

void tCA3Driver::releaseHardware(tStatus2&) noexcept
{
    registers_.deleteAll();
    releaseFieldsAndFlash();
    initialized_ = 0;
}

// Each pointer is nulled after its delete, so the function can run at the start of a bring-up, on
// release, or twice in a row.
void tCA3Driver::releaseFieldsAndFlash() noexcept
{
    delete triggerLineMask_;
    triggerLineMask_ = nullptr;
    delete timingMode_;
    timingMode_ = nullptr;
    delete flash_;
    flash_ = nullptr;
}

u32 tCA3Driver::isSimulated(tStatus2& status) noexcept
{
    if (!requireInitialized(status)) return 0;
    // Register 55 answers for the whole module, as setSimulated switches the registers of its list
    // together; without that register the answer is 0.
    return reg(55) != nullptr ? reg(55)->isSimulated() : 0;
}

void tCA3Driver::setSimulated(u32 on, tStatus2& status) noexcept
{
    if (!requireInitialized(status)) return;
    registers_.setSimulated(kSwitchedToSimulation, on, status);
    // Seeded only after the switch, so that the values go into registers already simulated.
    // Switching back off does not undo the seeded images.
    if (on != 0) seedSimulatedImage(status);
}

void tCA3Driver::seedSimulatedImage(tStatus2& status) noexcept
{
    if (tHWStorageWithSimulation* sequencer = reg(51)) sequencer->set32(0, 32, kSimulatedSequencerStatus, status);
    if (tHWStorageWithSimulation* queue = reg(54)) queue->set32(0, kQueueCountWidth, 0, status);
    if (tHWStorageWithSimulation* counter = reg(63)) counter->set32(0, 32, 0, status);
    if (tHWStorageWithSimulation* readBack = reg(59)) readBack->set32(0, kBankStateWidth, kSimulatedBankStates, status);
    if (tHWStorageWithSimulation* moduleStatus = reg(2)) {
        // Cleared as a whole first, so that no bit from an earlier image survives beside the
        // listed ones.
        moduleStatus->set32(0, 32, 0, status);
        for (u32 bit : kSimulatedStatusBits) moduleStatus->set32(bit, 1, 1, status);
    }
}

// Module preparation.

void tCA3Driver::prepareModule(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // The two settings are independent, but with both set the reset comes first and the start-up
    // command reaches a module that has been through it.
    if (moduleSetting6 != 0) resetModule(status);
    if (moduleSetting7 != 0) sendStartupCommand(status);
}

void tCA3Driver::resetModule(tStatus2& status) noexcept
{
    resetAndWaitReady(status);
    pulseAndWaitIdle(status);
}

void tCA3Driver::resetAndWaitReady(tStatus2& status) noexcept
{
    if (!requireInitialized(status)) return;
    // The request bit stays set in the image: later writes of the register carry it.
    reg(1)->set32(kResetRequestBit, 1, 1, status);
    reg(1)->flush(status);
    tHWStorageWithSimulation* statusRegister = required(reg(2), status);
    if (statusRegister != nullptr) waitUntilResetDone(*statusRegister, status);
}

void tCA3Driver::pulseAndWaitIdle(tStatus2& status) noexcept
{
    if (!requireInitialized(status)) return;
    reg(1)->pulseStorageBit(kPulseBit, status);
    reg(1)->flush(status);
    tHWStorageWithSimulation* statusRegister = required(reg(2), status);
    if (statusRegister == nullptr) return;
    // The plan only points at `intervals`, which therefore has to live until pollWithin returns.
    // With tLastLook::kNone there is no extra look after the limit, unlike the measurement waits.
    tAdaptivePollInterval intervals;
    tPollPlan plan(tPauseKind::kInterval);
    plan.pause = kPulseFirstPause;
    plan.intervals = &intervals;
    plan.lastLook = tLastLook::kNone;
    pollWithin(
        kPulseLimit, plan, [&](tStatus2& own) { return statusRegister->get32(kBusyBit, 1, own); },
        [](u32 busy) { return busy == 0; }, status);
}

void tCA3Driver::sendStartupCommand(tStatus2& status) noexcept
{
    if (!requireInitialized(status)) return;
    // Register 67 is not kept in registers_: its storage exists for this sequence alone and is
    // deleted at the end.
    tHWStorageWithSimulation* mode = storageFactory_.createStorage(
        kRegisterWidth, iHWStorage::kWriteOnly, iHWStorage::kNotVolatile, kStartupModeRegister, status);
    if (mode == nullptr) {
        if (status.isNotFatal()) setError(status, kStatusInvalidArgument);
        return;
    }
    mode->set32(kStartupModeShift, kStartupModeWidth, kStartupModeEnter, status);
    mode->write(status);
    // Must stand between the two mode writes, since register 55 takes this value as the start-up
    // command only in start-up mode. Its image still holds 0x40001 afterwards.
    reg(55)->set32(0, 32, kStartupCommand, status);
    reg(55)->write(status);
    mode->set32(kStartupModeShift, kStartupModeWidth, kStartupModeLeave, status);
    mode->write(status);
    delete mode;
}

// Primitives.

bool tCA3Driver::usesCA3Timing(tStatus2& status) noexcept
{
    tHWStorageWithSimulation* statusRegister = required(reg(2), status);
    if (statusRegister == nullptr) return false;
    u32 high = statusRegister->get32(kTimingKindHighBit, 1, status);
    u32 low = statusRegister->get32(kTimingKindLowBit, 1, status);
    // For example, 0xC000 in the status register gives true and 0 gives false, while 0x8000 goes
    // on to the error below. On a fatal status the result means nothing, so createPrimitives
    // checks the status before using it.
    if (status.isFatal() || high == low) return high == 1;
    // A separate status for the second read: if it fails, the error is raised without the register
    // value instead of being displaced by the read's own error.
    tStatus2 read;
    u32 value = statusRegister->get32(0, 32, read);
    if (read.isFatal())
        raiseStatus223145(driverGUID, status);
    else
        raiseStatus223145WithValue(driverGUID, value, status);
    return false;
}

void tCA3Driver::createPrimitives(
    u32 simulatedValue, tPrimitiveSet& set, u32, const tTimingInfo& timing, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // Every register of the table is checked here because the constructors below dereference
    // several of them, such as *reg(2) and *reg(54), without a test of their own.
    for (const tModuleRegisterRow& row : registers_.rows()) required(reg(row.number), status);
    bool ca3Timing = usesCA3Timing(status);
    if (status.isFatal()) return;

    tCA1And2TimingPrimitive* timingPrimitive = nullptr;
    if (ca3Timing)
        timingPrimitive =
            keepIfClean(new tCA3TimingPrimitive(timing, reg(42), reg(43), timingMode_, reg(68), status), status);
    else
        timingPrimitive =
            keepIfClean(new tCA1And2TimingPrimitive(timing, reg(42), reg(43), timingMode_, status), status);
    // Stored before the null test, as with the module status below, so that on an early return the
    // set already holds whatever was made.
    set.timing = timingPrimitive;
    if (timingPrimitive == nullptr) return;
    auto* moduleStatus = made(
        new tCA3ModuleStatus(*reg(2), *reg(66), *timingPrimitive, moduleSetting8, moduleSetting9, *reg(54)), status);
    set.moduleStatus = moduleStatus;
    if (moduleStatus == nullptr) return;
    auto* fifo = keepIfClean(new tCA1And2FIFOPrimitive(*moduleStatus, reg(5), reg(1), reg(56), reg(57), reg(51),
                                 reg(32), triggerLineMask_, nullptr, status),
        status);
    set.fifo = fifo;
    set.immediateMode = made(new tCA3ImmediateModePrimitive(*moduleStatus, *reg(55), *reg(54)), status);
    set.readHWRelayState = keepIfClean(new tCA2ReadHWRelayState(*moduleStatus, *reg(58), *reg(59), status), status);
    set.relayCount =
        keepIfClean(new tCA3RelayCount(*moduleStatus, *reg(1), *reg(62), *reg(63), simulatedValue, status), status);

    // A simulated module publishes no routable resource, and without a FIFO there is nothing to
    // build one on.
    if (simulatedValue == 0 && fifo != nullptr) {
        tTopographyKind topography =
            frontTrigger != 0 ? tTopographyKind::kPXICA2 : tTopographyKind::kPXICA2NoFrontTrigger;
        routing_.publish(topography,
            new tCA1And2RoutableResource(reg(47), triggerLineMask_, fifo, &driverGUID, reg(25)), device, driverGUID,
            status);
    }
    if (usesDigitalResources(status) != 0) digital_.create(driverGUID, digitalPortCount, command, status);
}

// Both run whatever the other answered: a port left in the pool would drive a deleted command.
void tCA3Driver::destroyPrimitives(tStatus2& status) noexcept
{
    // Mirrors createPrimitives, which publishes only for a module that is not simulated.
    if (simulated == 0) routing_.withdraw(driverGUID, status);
    runAlways(status, [&](tStatus2& own) { digital_.remove(driverGUID, own); });
}

void tCA3Driver::reserveRouting(tStatus2& status) noexcept
{
    if (status.isNotFatal()) tRoutingPresence::reserve(simulated, driverGUID, status);
}

// Requests.

u32 tCA3Driver::getPwrDownLatchRelaysAfterSettling(tStatus2& status) noexcept
{
    auto state = borrowSwitchState(status);
    // 0 stands both for a switch state that could not be borrowed and for a failed read; only the
    // status tells these from a real 0.
    u32 value = state ? state->getPwrDownLatchRelaysAfterSettling(status) : 0;
    return status.isFatal() ? 0 : value;
}

void tCA3Driver::setPwrDownLatchRelaysAfterSettling(u32 value, tStatus2& status) noexcept
{
    if (auto state = borrowSwitchState(status)) state->setPwrDownLatchRelaysAfterSettling(value, status);
}

void tCA3Driver::getArchitectureGeneration(
    iControlParameterBlock*, iControlParameterBlock* out, tStatus2& status) noexcept
{
    // The answer is a constant and needs no module, so it works before bring-up too; a null block
    // is passed over without an error.
    if (out != nullptr) writeU32(*out, kThirdGeneration, status);
}

void tCA3Driver::setArchitectureFlag(u32 value, tStatus2& status) noexcept
{
    // The state itself is not used, but the borrow has to succeed before the register is touched,
    // and it is held until the function returns.
    auto state = borrowSwitchState(status);
    if (!state || reg(25) == nullptr) return;
    // Any nonzero value counts as 1: a request with 5 sets bit 7 just as one with 1 does.
    reg(25)->set32(kArchitectureFlagBit, 1, value != 0 ? 1 : 0, status);
    reg(25)->flush(status);
}

u32 tCA3Driver::getArchitectureFlag(tStatus2& status) noexcept
{
    auto state = borrowSwitchState(status);
    if (!state || reg(25) == nullptr) return 0;
    // The value written: the register cannot be read.
    u32 value = reg(25)->get32(kArchitectureFlagBit, 1, status);
    // Bring-up sets the bit, so the answer is 1 until a request clears it.
    return status.isFatal() ? 0 : value;
}

}  // namespace nQVKOR100
