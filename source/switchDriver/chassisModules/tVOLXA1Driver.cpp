/*
 * Runs a module through two registers, one written for control and one read for status, and builds
 * the switch driver's primitives on top of them. initializeHardware makes the register storages
 * through the factory; createPrimitives hands them to the module status and immediate-mode
 * primitives, so it needs the hardware brought up first. releaseHardware deletes the storages
 * again. A status object passes through the steps, and a fatal one makes the later steps skip
 * their work.
 */
#include "switchDriver/chassisModules/tVOLXA1Driver.h"

#include "hwPrimitives/eeprom/tEEPROMData.h"
#include "hwPrimitives/fifo/tUnsupportedFIFOPrimitive.h"
#include "hwPrimitives/immediateMode/tChassisImmediateModePrimitives.h"
#include "hwPrimitives/moduleStatus/tChassisModuleStatus.h"
#include "hwPrimitives/relayCount/tUnsupportedRelayCount.h"
#include "hwPrimitives/timing/tTimingPrimitives.h"
#include "switchDriver/moduleAttributes.h"
#include "switchDriver/simulationMode.h"

namespace nQVKOR100 {
namespace {

using D = tVOLXA1Driver;

constexpr u32 kRegisterWidth = 32;
constexpr std::array<tModuleRegisterRow, 2> kRegisters = {{writeOnly(D::kControl), readOnly(D::kStatus)}};
constexpr u32 kSwitchedToSimulation[] = {D::kControl, D::kStatus};

}  // namespace

tVOLXA1Driver::tVOLXA1Driver() noexcept : registers_(kRegisters) { }

// Called from this destructor because a base destructor would come too late: virtual calls would
// no longer reach the overrides here, and registers_ and factory_ would already be destroyed.
tVOLXA1Driver::~tVOLXA1Driver() { tearDownDevice(); }

void tVOLXA1Driver::initializeHardware(u32 simulatedValue, tStatus2& status) noexcept
{
    factory_.initialize(simulatedValue, device, status);
    for (const tModuleRegisterRow& row : registers_.rows())
        registers_.create(factory_, row, kRegisterWidth, tModuleRegisterRow::kVOLX, status);
    // Set before the simulation switch below, because setSimulated does nothing on a driver that
    // is not marked as initialized.
    if (status.isNotFatal()) initialized_ = 1;
    if (simulatedValue != 0) setSimulated(1, status);
}

void tVOLXA1Driver::releaseHardware(tStatus2&) noexcept
{
    registers_.deleteAll();
    initialized_ = 0;
}

void tVOLXA1Driver::createPrimitives(
    u32 simulatedValue, tPrimitiveSet& set, u32 creationValue, const tTimingInfo& timing, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    factory_.setSimulatedModuleID(creationValue);
    auto* timingPrimitive = keepIfClean(new tPassiveTimingPrimitive(timing), status);
    set.timing = timingPrimitive;
    // The module status takes the timing primitive by reference, and the immediate-mode primitive
    // takes the module status the same way, so a null ends the build before it is dereferenced.
    if (timingPrimitive == nullptr) return;
    auto* moduleStatus = keepIfClean(
        new tVOLXA1_K5XModuleStatus(registers_[kStatus], *timingPrimitive, creationValue, &factory_, &driverGUID),
        status);
    set.moduleStatus = moduleStatus;
    if (moduleStatus == nullptr) return;
    set.fifo = keepIfClean(new tUnsupportedFIFOPrimitive(driverGUID), status);
    // The storage is null when register 1 was not created; that becomes an invalid-argument error
    // here instead of a null dereference below.
    iHWStorage* control = registers_[kControl];
    if (control == nullptr)
        setError(status, kStatusInvalidArgument);
    else if (status.isNotFatal())
        set.immediateMode = keepIfClean(new tVOLXA1_K5XImmediateModePrimitive(*moduleStatus, *control), status);
    if (status.isNotFatal()) set.readHWRelayState = keepIfClean(new tUnsupportedReadHWRelayState(&driverGUID), status);
    if (status.isNotFatal()) set.relayCount = keepIfClean(new tUnsupportedRelayCount(&driverGUID), status);
    publishModuleAttributes(simulatedValue, *moduleStatus, status);
    if (usesDigitalResources(status) != 0) digital_.create(driverGUID, 1, command, status);
}

// A module other than the expected one publishes nothing, and that is no error.
void tVOLXA1Driver::publishModuleAttributes(u32 simulatedValue, tModuleStatus& moduleStatus, tStatus2& status) noexcept
{
    // The module is asked for its identity only when the status is not fatal and the module is
    // real, so simulation never reaches the EEPROM.
    if (status.isFatal() || simulatedValue != 0 || moduleStatus.isExpectedModule(status) == 0) return;
    tIdentityEEPROM eeprom(factory_, iEEPROM::kMicrowire, status);
    if (eeprom.storage() == nullptr) return;
    tCA2AndVOLXA1EEPROMData data(eeprom.storage(), status);
    u32 serialNumber = static_cast<u32>(data.getSerialNumber(status));
    u32 revisionCode = static_cast<u32>(data.getRevisionCode(status));
    publishIdentity(device, serialNumber, revisionCode, status);
}

void tVOLXA1Driver::destroyPrimitives(tStatus2& status) noexcept
{
    // Asks the same question as createPrimitives, so the digital port is removed under the
    // condition that created it.
    if (usesDigitalResources(status) != 0) digital_.remove(driverGUID, status);
}

u32 tVOLXA1Driver::isSimulated(tStatus2& status) noexcept
{
    return simulatedFlagOf(initialized_, registers_[kControl], status);
}

void tVOLXA1Driver::setSimulated(u32 on, tStatus2& status) noexcept
{
    if (!requireBroughtUp(initialized_, status)) return;
    registers_.setSimulated(kSwitchedToSimulation, on, status);
    factory_.setSimulated(on, status);
    // Written last, when the register has already been switched to simulation, so that it reads as
    // idle. Switching simulation off writes nothing.
    if (on != 0 && registers_[kStatus] != nullptr) registers_[kStatus]->set32(0, 32, kSimulatedStatus, status);
}

void tVOLXA1Driver::setImmediateExecuteTime(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (tHWStorageWithSimulation* control = registers_[kControl]) control->setParkFlag(0, status);
    tRegisterBasedSwitchDriver::setImmediateExecuteTime(status);
}

}  // namespace nQVKOR100
