/*
 * Brings up the registers of a PXIA1 module and builds on them the primitives that the base driver
 * works with. Hardware comes first, since the primitives are handed pointers into the register
 * set; the timing primitive, the module status and the FIFO then build on each other in that
 * order. A simulated module uses the same registers switched to simulation, but gets no
 * interconnect endpoint and no routing. The initialized flag links the steps: it is set after a
 * successful bring-up, required for changing the simulation mode and cleared on release.
 */
#include "switchDriver/pxia1/tPXIA1Driver.h"

#include "hwPrimitives/fifo/tPXIA1FIFOPrimitive.h"
#include "hwPrimitives/immediateMode/tPXIA1ImmediateModePrimitive.h"
#include "hwPrimitives/moduleStatus/tPXIA1ModuleStatus.h"
#include "hwPrimitives/relayCount/tUnsupportedRelayCount.h"
#include "hwPrimitives/timing/tTimingPrimitives.h"
#include "switchDriver/moduleAttributes.h"
#include "switchDriver/simulationMode.h"
#include "topography/tPXIA1RoutableResource.h"

namespace nQVKOR100 {
namespace {

using D = tPXIA1Driver;

constexpr u32 kRegisterWidth = 16;

// In the order of creation.
constexpr std::array<tModuleRegisterRow, 8> kRegisters = {{
    writeOnly(D::kFIFOData),
    {D::kControl, iHWStorage::kReadWrite, iHWStorage::kNotVolatile},
    writeOnly(D::kReset),
    writeOnly(D::kCommand),
    writeOnly(D::kTrigger),
    writeOnly(D::kRouting),
    readOnly(D::kStatus),
    writeOnly(D::kTiming),
}};

// Names all eight registers of the table above; a register added there has to be added here too,
// or it would keep its old mode when simulation is switched.
constexpr u32 kSwitchedToSimulation[] = {
    D::kReset, D::kCommand, D::kTrigger, D::kRouting, D::kFIFOData, D::kControl, D::kStatus, D::kTiming};
constexpr u32 kParked[] = {D::kCommand, D::kFIFOData};

// Any nonzero value counts as having the front trigger.
nQVKOR100::tTopographyKind topographyOf(u32 frontTrigger) noexcept
{
    return frontTrigger != 0 ? tTopographyKind::kPXIA1 : tTopographyKind::kPXIA1NoFrontTrigger;
}

}  // namespace

tPXIA1Driver::tPXIA1Driver() noexcept : registers_(kRegisters) { }

// Called here because by the time the base destructor runs, this class's overrides and registers
// are gone.
tPXIA1Driver::~tPXIA1Driver() { tearDownDevice(); }

void tPXIA1Driver::initializeHardware(u32 simulatedValue, tStatus2& status) noexcept
{
    factory_.initialize(simulatedValue, device, status);
    for (const tModuleRegisterRow& row : registers_.rows())
        registers_.create(factory_, row, kRegisterWidth, tModuleRegisterRow::kPXI, status);
    // Sets the lowest bit of the reset register and flushes it at once, so that the reset is not
    // left waiting in the storage while the bring-up goes on.
    if (iHWStorage* reset = registers_[kReset]) {
        reset->set32(0, 1, 1, status);
        reset->flush(status);
    }
    if (simulatedValue == 0)
        interconnect_.bringUp(device, tChassisPresence::kEndpoint | tChassisPresence::kRefuseSecondEndpoint, status);
    // Must come before setSimulated, which refuses a driver that is not marked as brought up.
    if (status.isNotFatal()) initialized_ = 1;
    if (simulatedValue != 0) setSimulated(1, status);
}

// The flag is cleared whatever the status says, so the simulation mode cannot be changed again
// until the next initializeHardware.
void tPXIA1Driver::releaseHardware(tStatus2& status) noexcept
{
    registers_.deleteAll();
    interconnect_.release(device, status);
    initialized_ = 0;
}

// The result refers to both the status register and the timing primitive, so these must outlive
// it.
tPXIA1ModuleStatus* tPXIA1Driver::createModuleStatus(iTimingPrimitive& timing, tStatus2& status) noexcept
{
    iHWStorage* statusRegister = registers_[kStatus];
    if (statusRegister == nullptr) {
        setError(status, kStatusInvalidArgument);
        return nullptr;
    }
    return keepIfClean(new tPXIA1ModuleStatus(*statusRegister, timing), status);
}

void tPXIA1Driver::createPrimitives(
    u32 simulatedValue, tPrimitiveSet& set, u32, const tTimingInfo& timing, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    auto* timingPrimitive = keepIfClean(new tPXIA1TimingPrimitive(timing, registers_[kTiming]), status);
    set.timing = timingPrimitive;
    // Everything below depends on the timing primitive, so the set stays partly filled when it is
    // null.
    if (timingPrimitive == nullptr) return;
    tPXIA1ModuleStatus* moduleStatus = createModuleStatus(*timingPrimitive, status);
    set.moduleStatus = moduleStatus;
    if (moduleStatus == nullptr) return;
    // The FIFO primitive asks the routing whether the scan steps itself; a simulated module has none.
    tPXIA1RoutableResource* routing = nullptr;
    if (simulatedValue == 0) {
        routing = new tPXIA1RoutableResource(registers_[kTrigger], registers_[kRouting], &driverGUID);
        routing_.publish(topographyOf(frontTrigger), routing, device, driverGUID, status);
        // When the routing presence holds no resource after publishing, the local pointer must not
        // reach the FIFO primitive.
        if (routing_.resource() == nullptr) routing = nullptr;
    }
    set.fifo = keepIfClean(new tPXIA1FIFOPrimitive(*moduleStatus, routing, registers_[kFIFOData], registers_[kControl],
                               registers_[kStatus], registers_[kTrigger], status),
        status);
    if (iHWStorage* commandRegister = registers_[kCommand]; commandRegister != nullptr && status.isNotFatal())
        set.immediateMode = keepIfClean(new tPXIA1ImmediateModePrimitive(*moduleStatus, *commandRegister), status);
    if (status.isNotFatal()) set.relayCount = keepIfClean(new tUnsupportedRelayCount(&driverGUID), status);
    if (status.isNotFatal()) set.readHWRelayState = keepIfClean(new tUnsupportedReadHWRelayState(&driverGUID), status);
    if (usesDigitalResources(status) != 0) digital_.create(driverGUID, 1, command, status);
    // Comes last, so the attribute is changed only when all the primitives were made.
    if (status.isNotFatal() && simulatedValue == 0) reverseSerialNumber(status);
}

// The flag makes this a one-time step, since a second swap would undo the first: 0x01020304
// becomes 0x04030201, and swapping again gives 0x01020304. It is set only after a successful
// write, so a failed attempt can be repeated.
void tPXIA1Driver::reverseSerialNumber(tStatus2& status) noexcept
{
    if (status.isFatal() || serialNumberReversed_ != 0 || device == nullptr) return;
    u32 serialNumber = device->getU32Attribute(kSerialNumberAttribute, status);
    if (status.isFatal()) return;
    device->setU32Attribute(kSerialNumberAttribute, __builtin_bswap32(serialNumber), status);
    if (status.isNotFatal()) serialNumberReversed_ = 1;
}

// Both steps run whatever the first left: a port left in the pool would point at a deleted command.
void tPXIA1Driver::destroyPrimitives(tStatus2& status) noexcept
{
    routing_.withdraw(driverGUID, status);
    runAlways(status, [&](tStatus2& own) { digital_.remove(driverGUID, own); });
}

// One register can speak for the module because setSimulated switches all of them together.
u32 tPXIA1Driver::isSimulated(tStatus2& status) noexcept
{
    return simulatedFlagOf(initialized_, registers_[kCommand], status);
}

void tPXIA1Driver::setSimulated(u32 on, tStatus2& status) noexcept
{
    if (!requireBroughtUp(initialized_, status)) return;
    registers_.setSimulated(kSwitchedToSimulation, on, status);
    // Written after the switch, so that the value lands in the simulated register and not in the
    // module. Switching simulation off writes nothing here.
    if (on != 0 && registers_[kStatus] != nullptr)
        registers_[kStatus]->set32(0, kRegisterWidth, kSimulatedStatus, status);
}

// The park flag is cleared on the command and FIFO data registers before the base does its part;
// registers that were not created are passed over.
void tPXIA1Driver::setImmediateExecuteTime(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    for (u32 number : kParked)
        if (tHWStorageWithSimulation* storage = registers_[number]) storage->setParkFlag(0, status);
    tRegisterBasedSwitchDriver::setImmediateExecuteTime(status);
}

void tPXIA1Driver::reserveRouting(tStatus2& status) noexcept
{
    if (status.isNotFatal()) tRoutingPresence::reserve(simulated, driverGUID, status);
}

}  // namespace nQVKOR100
