/*
 * Brings up a CA1 module's registers, builds the primitives on top of them and takes both down
 * again. initializeHardware comes first: it creates the storages in registers_ that
 * createPrimitives wires together, and it sets initialized_, which the simulation calls check. A
 * simulated module takes the same path but skips the chassis, the routing and the EEPROM, and has
 * its registers switched to simulation at the end of bring-up.
 */
#include "switchDriver/ca1/tCA1Driver.h"

#include "hwPrimitives/eeprom/tEEPROMData.h"
#include "hwPrimitives/fifo/tCA1And2FIFOPrimitive.h"
#include "hwPrimitives/immediateMode/tCA1And2ImmediateModePrimitive.h"
#include "hwPrimitives/moduleStatus/tChassisModuleStatus.h"
#include "hwPrimitives/relayCount/tUnsupportedRelayCount.h"
#include "hwPrimitives/timing/tTimingPrimitives.h"
#include "switchDriver/moduleAttributes.h"
#include "switchDriver/simulationMode.h"
#include "topography/tCA1And2RoutableResource.h"

namespace nQVKOR100 {
namespace {

using D = tCA1Driver;

// In the order of creation.
constexpr std::array<tModuleRegisterRow, 12> kRegisters = {{
    writeOnly(D::kControl),
    readOnly(D::kStatus),
    writeOnly(D::kFIFOData),
    writeOnly(D::kPulseWidth),
    writeOnly(D::kDelay),
    writeOnly(D::kUnused46),
    writeOnly(D::kStrobe),
    readOnly(D::kSequencerStatus),
    writeOnly(D::kAuxiliary),
    writeOnly(D::kCommand),
    writeOnly(D::kFIFOReset),
    writeOnly(D::kArm),
}};

constexpr u32 kRegisterWidth = 32;
// Names the same twelve registers as kRegisters. A register added there must be added here too, or
// setSimulated will not switch it.
constexpr u32 kSwitchedToSimulation[] = {D::kControl, D::kFIFOData, D::kPulseWidth, D::kDelay, D::kUnused46, D::kStrobe,
    D::kSequencerStatus, D::kAuxiliary, D::kCommand, D::kFIFOReset, D::kArm, D::kStatus};
constexpr u32 kParked[] = {D::kCommand, D::kFIFOData};

}  // namespace

tCA1Driver::tCA1Driver() noexcept : registers_(kRegisters) { }

// Called in this destructor because the members it may need are still alive and virtual calls
// still reach this class; in the base destructor neither holds.
tCA1Driver::~tCA1Driver() { tearDownDevice(); }

void tCA1Driver::initializeHardware(u32 simulatedValue, tStatus2& status) noexcept
{
    // The factory has to be initialized before the loop, which creates each storage through it.
    factory_.initialize(simulatedValue, device, status);
    for (const tModuleRegisterRow& row : registers_.rows())
        registers_.create(factory_, row, kRegisterWidth, tModuleRegisterRow::kVOLX, status);
    // 18 is binary 10010, so from bit 3 upwards this sets bits 4 and 7 and clears bits 3, 5 and 6.
    // A control register that could not be created is skipped.
    if (iHWStorage* control = registers_[kControl]) control->set32(3, 5, kControlMode, status);
    // Fields from an earlier bring-up are deleted first, so that a repeated call does not lose
    // them.
    deleteFields();
    // Neither field has a register on this module: they never write.
    if (status.isNotFatal()) mask_ = keepIfClean(new tTriggerLineMaskField(nullptr, status), status);
    if (status.isNotFatal()) timingMode_ = keepIfClean(new tTimingModeBitField(nullptr, status), status);
    if (simulatedValue == 0)
        chassis_.bringUp(device, tChassisPresence::kChassisRegistration | tChassisPresence::kEndpoint, status);
    // Set before the call to setSimulated, which refuses a driver that is not brought up.
    if (status.isNotFatal()) initialized_ = 1;
    if (simulatedValue != 0) setSimulated(1, status);
}

void tCA1Driver::deleteFields() noexcept
{
    delete mask_;
    mask_ = nullptr;
    delete timingMode_;
    timingMode_ = nullptr;
}

void tCA1Driver::releaseHardware(tStatus2& status) noexcept
{
    registers_.deleteAll();
    deleteFields();
    chassis_.release(device, status);
    // From here on setSimulated is refused until the next bring-up.
    initialized_ = 0;
}

void tCA1Driver::createPrimitives(
    u32 simulatedValue, tPrimitiveSet& set, u32 creationValue, const tTimingInfo& timing, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    factory_.setSimulatedModuleID(creationValue);
    auto* timingPrimitive = keepIfClean(
        new tCA1And2TimingPrimitive(timing, registers_[kPulseWidth], registers_[kDelay], timingMode_, status), status);
    set.timing = timingPrimitive;
    // Each step needs the one before: the module status takes a reference to the timing primitive,
    // and the FIFO and immediate-mode primitives take one to the module status. A null therefore
    // ends the chain, with what was made already stored in the set.
    if (timingPrimitive == nullptr) return;
    auto* moduleStatus = keepIfClean(
        new tCA1ModuleStatus(registers_[kStatus], *timingPrimitive, creationValue, &factory_, &driverGUID), status);
    set.moduleStatus = moduleStatus;
    if (moduleStatus == nullptr) return;
    auto* fifo = keepIfClean(
        new tCA1And2FIFOPrimitive(*moduleStatus, registers_[kFIFOData], registers_[kControl], registers_[kFIFOReset],
            registers_[kArm], registers_[kSequencerStatus], registers_[kStrobe], mask_, chassis_.endpoint(), status),
        status);
    set.fifo = fifo;
    iHWStorage* commandRegister = registers_[kCommand];
    // The immediate-mode primitive takes this register by reference, so null must be caught before
    // it is dereferenced; the FIFO primitive takes its registers as pointers.
    if (commandRegister == nullptr)
        setError(status, kStatusInvalidArgument);
    else if (status.isNotFatal())
        set.immediateMode = keepIfClean(new tCA1And2ImmediateModePrimitive(*moduleStatus, *commandRegister), status);
    if (status.isNotFatal()) set.relayCount = keepIfClean(new tUnsupportedRelayCount(&driverGUID), status);
    if (status.isNotFatal()) set.readHWRelayState = keepIfClean(new tUnsupportedReadHWRelayState(&driverGUID), status);
    publishModuleAttributes(simulatedValue, *moduleStatus, status);
    // The front-trigger setting does not matter: the module has one topography.
    if (simulatedValue == 0 && fifo != nullptr)
        routing_.publish(tTopographyKind::kVOLXCA1,
            new tCA1And2RoutableResource(
                registers_[kStrobe], registers_[kAuxiliary], nullptr, mask_, fifo, &driverGUID),
            device, driverGUID, status);
}

// A module other than the expected one publishes nothing, and that is no error.
void tCA1Driver::publishModuleAttributes(u32 simulatedValue, tModuleStatus& moduleStatus, tStatus2& status) noexcept
{
    if (status.isFatal() || simulatedValue != 0 || moduleStatus.isExpectedModule(status) == 0) return;
    tIdentityEEPROM eeprom(factory_, iEEPROM::kMicrowire, status);
    if (eeprom.storage() == nullptr) return;
    // data uses the storage that eeprom provides. Being declared later, it is destroyed first, so
    // the storage outlives it.
    tCA1EEPROMData data(eeprom.storage(), registers_[kControl], registers_[kStatus], status);
    u32 serialNumber = static_cast<u32>(data.getSerialNumber(status));
    u32 revisionCode = static_cast<u32>(data.getRevisionCode(status));
    publishIdentity(device, serialNumber, revisionCode, status);
}

void tCA1Driver::destroyPrimitives(tStatus2& status) noexcept { routing_.withdraw(driverGUID, status); }

u32 tCA1Driver::isSimulated(tStatus2& status) noexcept
{
    // kCommand answers for the whole module, because setSimulated switches it together with the
    // others.
    return simulatedFlagOf(initialized_, registers_[kCommand], status);
}

void tCA1Driver::setSimulated(u32 on, tStatus2& status) noexcept
{
    if (!requireBroughtUp(initialized_, status)) return;
    registers_.setSimulated(kSwitchedToSimulation, on, status);
    factory_.setSimulated(on, status);
    // The values below are meant for simulated registers only, so switching back to hardware stops
    // here. They are written after the switch, as before it they would go to the module.
    if (on == 0) return;
    if (iHWStorage* sequencer = registers_[kSequencerStatus])
        sequencer->set32(0, 32, kSimulatedSequencerStatus, status);
    if (iHWStorage* statusRegister = registers_[kStatus]) statusRegister->set32(0, 32, 0, status);
}

void tCA1Driver::setImmediateExecuteTime(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    for (u32 number : kParked)
        if (tHWStorageWithSimulation* storage = registers_[number]) storage->setParkFlag(0, status);
    tRegisterBasedSwitchDriver::setImmediateExecuteTime(status);
}

void tCA1Driver::reserveRouting(tStatus2& status) noexcept
{
    if (status.isNotFatal()) tRoutingPresence::reserve(simulated, driverGUID, status);
}

}  // namespace nQVKOR100
