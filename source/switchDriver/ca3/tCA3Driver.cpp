#include "switchDriver/ca3/tCA3Driver.h"

#include "connectionState/tSwitchState.h"
#include "hwPrimitives/fifo/tCA1And2FIFOPrimitive.h"
#include "hwPrimitives/immediateMode/tCA1And2ImmediateModePrimitive.h"
#include "hwPrimitives/moduleStatus/tCommonCA2AndCA3ModuleStatus.h"
#include "hwPrimitives/relayCount/tCARelayCount.h"
#include "hwPrimitives/timing/tTimingPrimitives.h"
#include "registry/registries.h"
#include "switchDriver/blockItems.h"
#include "topography/tCA1And2RoutableResource.h"
#include "utility/pollUntil.h"

namespace nQVKOR100 {
namespace {

using enum iHWStorage::tAccess;
using enum iHWStorage::tVolatile;

struct tRegisterRow {
    u32 number;
    iHWStorage::tAccess access;
    iHWStorage::tVolatile volatility;
};

// In the order of tCA3Driver::tRegisterIndex.
constexpr tRegisterRow kRegisters[tCA3Driver::kRegisterCount] = {
    {1, kWriteOnly, kNotVolatile},
    {2, kReadOnly, kVolatile},
    {5, kWriteOnly, kNotVolatile},
    {42, kWriteOnly, kNotVolatile},
    {43, kWriteOnly, kNotVolatile},
    {47, kWriteOnly, kNotVolatile},
    {32, kWriteOnly, kNotVolatile},
    {51, kReadOnly, kVolatile},
    {25, kWriteOnly, kNotVolatile},
    {55, kWriteOnly, kNotVolatile},
    {54, kReadOnly, kVolatile},
    {56, kWriteOnly, kNotVolatile},
    {57, kWriteOnly, kNotVolatile},
    {58, kWriteOnly, kNotVolatile},
    {59, kReadOnly, kVolatile},
    {62, kWriteOnly, kNotVolatile},
    {63, kReadWrite, kVolatile},
    {61, kWriteOnly, kNotVolatile},
    {64, kReadOnly, kVolatile},
    {66, kReadOnly, kVolatile},
    {68, kReadWrite, kVolatile},
    {11, kReadOnly, kVolatile},
    {10, kWriteOnly, kNotVolatile},
};

// Simulation is switched in this order: the status register after the refresh register.
constexpr tCA3Driver::tRegisterIndex kSimulationOrder[] = {tCA3Driver::kControl, tCA3Driver::kFIFOData,
    tCA3Driver::kPulseWidth, tCA3Driver::kDelay, tCA3Driver::kRouting, tCA3Driver::kStrobe,
    tCA3Driver::kSequencerStatus, tCA3Driver::kTrigger, tCA3Driver::kCommand, tCA3Driver::kQueueCount,
    tCA3Driver::kFIFOReset, tCA3Driver::kArm, tCA3Driver::kReadBackSelect, tCA3Driver::kReadBackData,
    tCA3Driver::kCounterSelect, tCA3Driver::kCounterValue, tCA3Driver::kFields, tCA3Driver::kIdentification,
    tCA3Driver::kRefresh, tCA3Driver::kStatus, tCA3Driver::kSettlingDelay, tCA3Driver::kMeasureResult,
    tCA3Driver::kMeasureStart};
static_assert(std::size(kSimulationOrder) == tCA3Driver::kRegisterCount);

// Control register (1).
constexpr u32 kResetRequestBit = 2;
constexpr u32 kPulseBit = 8;
// Status register (2).
constexpr u32 kBusyBit = 0;
constexpr u32 kResettingBit = 2;
constexpr u32 kTimingKindLowBit = 14;
constexpr u32 kTimingKindHighBit = 15;
// Register 25: the architecture flag of controls 1029 and 1030.
constexpr u32 kArchitectureFlagBit = 7;

constexpr u32 kSimulatedStatusBits[] = {9, 4, 5, 7, 13, 26};
constexpr u32 kSimulatedSequencerStatus = 0x2C000000;
constexpr u32 kSimulatedBankStates = 0xDB6DB6;  // every relay of the bank open
constexpr u32 kQueueCountWidth = 7;
constexpr u32 kBankStateWidth = 24;

constexpr u32 kLowestProgrammable = 4096;
constexpr u32 kThirdGeneration = 3;

// The reset waits up to 215 ms from a pause of 7.5 ms, the pulse up to 100 ms from 25 ms.
constexpr u64 kResetFirstPause = 7500;
constexpr u64 kResetLimit = 215000;
constexpr u64 kPulseFirstPause = 25000;
constexpr u64 kPulseLimit = 100000;
constexpr u64 kPollFloor = 40;

// The start-up command goes to the command register while register 67 selects start-up mode.
constexpr u32 kStartupModeRegister = 67;
constexpr u32 kStartupModeShift = 16;
constexpr u32 kStartupModeWidth = 8;
constexpr u32 kStartupModeEnter = 4;
constexpr u32 kStartupModeLeave = 1;
constexpr u32 kStartupCommand = 0x40001;

template <class T> T* made(T* object, tStatus2& status) noexcept
{
    if (object == nullptr && status.isNotFatal()) setOutOfMemory(status);
    return object;
}

// Polls a bit until it reads 0, from the first pause halving to the floor.
bool waitForClearBit(iHWStorage& storage, u32 bit, u64 firstPause, u64 limit, tStatus2& status) noexcept
{
    tPollPlan plan;
    plan.pause = firstPause;
    plan.pauseFloor = kPollFloor;
    return pollWithin(
        limit, plan, [&](tStatus2& s) { return storage.get32(bit, 1, s); }, [](u32 value) { return value == 0; },
        status);
}

}  // namespace

tCA3Driver::~tCA3Driver()
{
    tStatus2 status;
    // The module keeps its counters itself: it is told to store them before the driver goes.
    runAlways(status, [&](tStatus2& own) {
        tBorrowed<iRelayCount> relayCount(relayCountRegistry(), driverGUID, own);
        if (relayCount) relayCount->storeCounters(own);
        delete insertionLoss_;
        insertionLoss_ = nullptr;
    });
    runAlways(status, [&](tStatus2& own) { destroyPrimitives(own); });
    runAlways(status, [&](tStatus2& own) { unregisterPrimitives(own); });
    runAlways(status, [&](tStatus2& own) { releaseHardware(own); });
    runAlways(status, [&](tStatus2& own) { storageFactory_.release(own); });
    deleteCommand();
    nQVVEK100::syncClose(flashLock_);
}

void tCA3Driver::initialize(const tGUID& guid, u32 id, tStatus2& status) noexcept
{
    tRegisterBasedSwitchDriver::initialize(guid, id, status);
    if (status.isNotFatal() && flashLock_ == nullptr)
        flashLock_ = nQVVEK100::syncOpen(nQVVEK100::tSyncKind::kMutex, status);
}

bool tCA3Driver::requireInitialized(tStatus2& status) const noexcept
{
    if (status.isFatal()) return false;
    if (initialized_ != 0) return true;
    setError(status, kStatusInvalidArgument);
    return false;
}

// Bring-up and release.

void tCA3Driver::initializeHardware(u32 simulatedFlag, tStatus2& status) noexcept
{
    storageFactory_.initialize(simulatedFlag, device, status);
    for (u32 i = 0; i < kRegisterCount && status.isNotFatal(); ++i) {
        const tRegisterRow& row = kRegisters[i];
        storages_[i] = storageFactory_.createStorage(32, row.access, row.volatility, row.number, status);
        // Reaches the module with the register's next flush.
        if (i == kTrigger && storages_[i] != nullptr) storages_[i]->set32(kArchitectureFlagBit, 1, 1, status);
    }
    if (status.isNotFatal()) triggerLineMask_ = made(new tTriggerLineMaskField(storage(kFields), status), status);
    if (status.isNotFatal()) timingMode_ = made(new tTimingModeBitField(storage(kFields), status), status);
    if (simulatedFlag == 0) {
        if (status.isNotFatal()) flash_ = made(new tSST39xx040FlashEEPROM(), status);
        if (flash_ != nullptr) flash_->initialize(device, kLowestProgrammable, status);
    }
    if (status.isNotFatal()) initialized_ = 1;
    if (simulatedFlag != 0) setSimulated(1, status);
    prepareModule(status);
}

void tCA3Driver::releaseHardware(tStatus2&) noexcept
{
    for (tHWStorageWithSimulation*& storage : storages_) {
        delete storage;
        storage = nullptr;
    }
    delete triggerLineMask_;
    triggerLineMask_ = nullptr;
    delete timingMode_;
    timingMode_ = nullptr;
    delete flash_;
    flash_ = nullptr;
    initialized_ = 0;
}

u32 tCA3Driver::isSimulated(tStatus2& status) noexcept
{
    if (!requireInitialized(status)) return 0;
    tHWStorageWithSimulation* commandRegister = storage(kCommand);
    return commandRegister != nullptr ? commandRegister->isSimulated() : 0;
}

void tCA3Driver::setSimulated(u32 simulatedFlag, tStatus2& status) noexcept
{
    if (!requireInitialized(status)) return;
    for (tRegisterIndex index : kSimulationOrder)
        if (storage(index) != nullptr) storage(index)->setSimulated(simulatedFlag, status);
    if (simulatedFlag != 0) seedSimulatedImage(status);
}

void tCA3Driver::seedSimulatedImage(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tHWStorageWithSimulation* statusRegister = storage(kStatus);
    if (statusRegister == nullptr) return setError(status, kStatusInvalidArgument);
    storage(kSequencerStatus)->set32(0, 32, kSimulatedSequencerStatus, status);
    storage(kQueueCount)->set32(0, kQueueCountWidth, 0, status);
    storage(kCounterValue)->set32(0, 32, 0, status);
    storage(kReadBackData)->set32(0, kBankStateWidth, kSimulatedBankStates, status);
    statusRegister->set32(0, 32, 0, status);
    for (u32 bit : kSimulatedStatusBits) statusRegister->set32(bit, 1, 1, status);
}

// Module preparation.

void tCA3Driver::prepareModule(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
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
    tHWStorageWithSimulation* control = storage(kControl);
    tHWStorageWithSimulation* statusRegister = storage(kStatus);
    if (control == nullptr || statusRegister == nullptr) return setError(status, kStatusInvalidArgument);
    // The request bit stays set in the image: later writes of the register carry it.
    control->set32(kResetRequestBit, 1, 1, status);
    control->flush(status);
    waitForClearBit(*statusRegister, kResettingBit, kResetFirstPause, kResetLimit, status);
}

void tCA3Driver::pulseAndWaitIdle(tStatus2& status) noexcept
{
    if (!requireInitialized(status)) return;
    tHWStorageWithSimulation* control = storage(kControl);
    tHWStorageWithSimulation* statusRegister = storage(kStatus);
    if (control == nullptr || statusRegister == nullptr) return setError(status, kStatusInvalidArgument);
    control->pulseStorageBit(kPulseBit, status);
    control->flush(status);
    waitForClearBit(*statusRegister, kBusyBit, kPulseFirstPause, kPulseLimit, status);
}

void tCA3Driver::sendStartupCommand(tStatus2& status) noexcept
{
    if (!requireInitialized(status)) return;
    tHWStorageWithSimulation* commandRegister = storage(kCommand);
    tHWStorageWithSimulation* mode =
        storageFactory_.createStorage(32, kWriteOnly, kNotVolatile, kStartupModeRegister, status);
    if (mode == nullptr || commandRegister == nullptr) {
        delete mode;
        if (status.isNotFatal()) setError(status, kStatusInvalidArgument);
        return;
    }
    mode->set32(kStartupModeShift, kStartupModeWidth, kStartupModeEnter, status);
    mode->write(status);
    commandRegister->set32(0, 32, kStartupCommand, status);
    commandRegister->write(status);
    mode->set32(kStartupModeShift, kStartupModeWidth, kStartupModeLeave, status);
    mode->write(status);
    delete mode;
}

// Primitives.

bool tCA3Driver::usesCA3Timing(tStatus2& status) noexcept
{
    if (status.isFatal()) return false;
    tHWStorageWithSimulation* statusRegister = storage(kStatus);
    if (statusRegister == nullptr) {
        setError(status, kStatusInvalidArgument);
        return false;
    }
    u32 high = statusRegister->get32(kTimingKindHighBit, 1, status);
    u32 low = statusRegister->get32(kTimingKindLowBit, 1, status);
    if (status.isFatal() || high == low) return high == 1;
    tStatus2 read;
    u32 value = statusRegister->get32(0, 32, read);
    if (read.isFatal())
        raiseStatus223145(driverGUID, status);
    else
        raiseStatus223145WithValue(driverGUID, value, status);
    return false;
}

void tCA3Driver::createPrimitives(
    u32 simulatedFlag, tPrimitiveSet& set, u32, const tTimingInfo& timing, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tHWStorageWithSimulation* const* r = storages_;
    for (tHWStorageWithSimulation* each : storages_)
        if (each == nullptr) return setError(status, kStatusInvalidArgument);

    bool ca3Timing = usesCA3Timing(status);
    if (status.isFatal()) return;
    tTimingPrimitive* timingPrimitive = nullptr;
    if (ca3Timing)
        timingPrimitive =
            new tCA3TimingPrimitive(timing, r[kPulseWidth], r[kDelay], timingMode_, r[kSettlingDelay], status);
    else
        timingPrimitive = new tCA1And2TimingPrimitive(timing, r[kPulseWidth], r[kDelay], timingMode_, status);
    set.timing = made(timingPrimitive, status);
    if (status.isFatal()) return;

    auto* moduleStatus = made(new tCA3ModuleStatus(*r[kStatus], *r[kRefresh], *timingPrimitive, moduleSetting8,
                                  moduleSetting9, *r[kQueueCount]),
        status);
    set.moduleStatus = moduleStatus;
    if (status.isFatal()) return;
    auto* fifo = made(new tCA1And2FIFOPrimitive(*moduleStatus, r[kFIFOData], r[kControl], r[kFIFOReset], r[kArm],
                          r[kSequencerStatus], r[kStrobe], triggerLineMask_, nullptr, status),
        status);
    set.fifo = fifo;
    if (status.isNotFatal())
        set.immediateMode = made(new tCA3ImmediateModePrimitive(*moduleStatus, *r[kCommand], *r[kQueueCount]), status);
    if (status.isNotFatal())
        set.readHWRelayState =
            made(new tCA2ReadHWRelayState(*moduleStatus, *r[kReadBackSelect], *r[kReadBackData], status), status);
    if (status.isNotFatal())
        set.relayCount = made(new tCA3RelayCount(*moduleStatus, *r[kControl], *r[kCounterSelect], *r[kCounterValue],
                                  simulatedFlag, status),
            status);
    if (status.isFatal()) return;

    if (simulatedFlag == 0) {
        routableResource_ =
            made(new tCA1And2RoutableResource(r[kRouting], triggerLineMask_, fifo, &driverGUID, r[kTrigger]), status);
        createRoutingDevice(status);
    }
    // TODO digital resources from the shared bring-up
}

void tCA3Driver::createRoutingDevice(tStatus2&) noexcept
{
    // TODO the routing node from the shared bring-up
}

void tCA3Driver::destroyPrimitives(tStatus2&) noexcept
{
    if (simulated == 0 && routableResource_ != nullptr) {
        // TODO remove the routing node
        delete routableResource_;
        routableResource_ = nullptr;
    }
}

void tCA3Driver::reserveRouting(tStatus2&) noexcept
{
    // TODO the routing reservation from the shared bring-up
}

// Requests.

u32 tCA3Driver::getPwrDownLatchRelaysAfterSettling(tStatus2& status) noexcept
{
    auto state = borrowSwitchState(status);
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
    if (out != nullptr) writeU32(*out, kThirdGeneration, status);
}

void tCA3Driver::setArchitectureFlag(u32 value, tStatus2& status) noexcept
{
    auto state = borrowSwitchState(status);
    tHWStorageWithSimulation* trigger = storage(kTrigger);
    if (!state || trigger == nullptr) return;
    trigger->set32(kArchitectureFlagBit, 1, value != 0 ? 1 : 0, status);
    trigger->flush(status);
}

u32 tCA3Driver::getArchitectureFlag(tStatus2& status) noexcept
{
    auto state = borrowSwitchState(status);
    tHWStorageWithSimulation* trigger = storage(kTrigger);
    if (!state || trigger == nullptr) return 0;
    // The value written: the register cannot be read.
    u32 value = trigger->get32(kArchitectureFlagBit, 1, status);
    return status.isFatal() ? 0 : value;
}

}  // namespace nQVKOR100
