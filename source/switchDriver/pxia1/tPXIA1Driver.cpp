#include "switchDriver/pxia1/tPXIA1Driver.h"

#include "hwPrimitives/fifo/tPXIA1FIFOPrimitive.h"
#include "hwPrimitives/immediateMode/tPXIA1ImmediateModePrimitive.h"
#include "hwPrimitives/interconnect/nSARPHelpers.h"
#include "hwPrimitives/moduleStatus/tPXIA1ModuleStatus.h"
#include "hwPrimitives/relayCount/tUnsupportedRelayCount.h"
#include "hwPrimitives/timing/tTimingPrimitives.h"
#include "switchDriver/moduleAttributes.h"
#include "topography/tPXIA1RoutableResource.h"

namespace nQVKOR100 {
namespace {

constexpr u32 kBits = 16;

// In the order of creation.
constexpr std::array<tRegisterRow, 8> kRegisters = {{
    writeOnly(tPXIA1Driver::kFIFOData, kBits),
    {tPXIA1Driver::kControl, iHWStorage::kReadWrite, iHWStorage::kNotVolatile, kBits},
    writeOnly(tPXIA1Driver::kReset, kBits),
    writeOnly(tPXIA1Driver::kCommand, kBits),
    writeOnly(tPXIA1Driver::kTrigger, kBits),
    writeOnly(tPXIA1Driver::kRouting, kBits),
    readOnly(tPXIA1Driver::kStatus, kBits),
    writeOnly(tPXIA1Driver::kTiming, kBits),
}};

constexpr std::array<u32, 8> kSimulationOrder = {tPXIA1Driver::kReset, tPXIA1Driver::kCommand,
    tPXIA1Driver::kTrigger, tPXIA1Driver::kRouting, tPXIA1Driver::kFIFOData, tPXIA1Driver::kControl,
    tPXIA1Driver::kStatus, tPXIA1Driver::kTiming};
constexpr std::array<u32, 2> kParked = {tPXIA1Driver::kCommand, tPXIA1Driver::kFIFOData};

}  // namespace

tPXIA1Driver::tPXIA1Driver() noexcept : registers_(kRegisters) { }

tPXIA1Driver::~tPXIA1Driver()
{
    tStatus2 destruction;
    destroyPrimitives(destruction);
    tStatus2 removal;
    unregisterPrimitives(removal);
    tStatus2 release;
    releaseHardware(release);
}

void tPXIA1Driver::initializeHardware(u32 simulatedValue, tStatus2& status) noexcept
{
    factory_.initialize(simulatedValue, device, status);
    registers_.create(factory_, status);
    if (iHWStorage* reset = registers_[kReset]) {
        reset->set32(0, 1, 1, status);
        reset->flush(status);
    }
    if (simulatedValue == 0 && status.isNotFatal()) {
        if (endpoint_ != nullptr)
            setError(status, kStatusInvalidArgument);
        else
            endpoint_ = nSARPHelpers::createInterconnectBusEndpoint(device, status);
    }
    if (status.isNotFatal()) initialized_ = 1;
    if (simulatedValue != 0) setSimulated(1, status);
}

void tPXIA1Driver::releaseHardware(tStatus2&) noexcept
{
    registers_.release();
    nQVSARP100::tInterconnectBusEndpointFactory::destroy(endpoint_);
    endpoint_ = nullptr;
    initialized_ = 0;
}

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
    if (timingPrimitive == nullptr) return;
    tPXIA1ModuleStatus* moduleStatus = createModuleStatus(*timingPrimitive, status);
    set.moduleStatus = moduleStatus;
    if (moduleStatus == nullptr) return;
    if (simulatedValue == 0) {
        routableResource_ =
            keepIfClean(new tPXIA1RoutableResource(registers_[kTrigger], registers_[kRouting], &driverGUID), status);
        addRoutingDevice(status);
    }
    set.fifo = keepIfClean(new tPXIA1FIFOPrimitive(*moduleStatus, routableResource_, registers_[kFIFOData],
                               registers_[kControl], registers_[kStatus], registers_[kTrigger], status),
        status);
    if (iHWStorage* commandRegister = registers_[kCommand]; commandRegister != nullptr && status.isNotFatal())
        set.immediateMode = keepIfClean(new tPXIA1ImmediateModePrimitive(*moduleStatus, *commandRegister), status);
    if (status.isNotFatal()) set.relayCount = keepIfClean(new tUnsupportedRelayCount(&driverGUID), status);
    if (status.isNotFatal())
        set.readHWRelayState = keepIfClean(new tUnsupportedReadHWRelayState(&driverGUID), status);
    if (usesDigitalResources(status) != 0) createDigitalResources(status);
    if (status.isNotFatal() && simulatedValue == 0) reverseSerialNumber(status);
}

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
    if (status.isNotFatal() && simulated == 0 && routableResource_ != nullptr) {
        runAlways(status, [&](tStatus2& own) { removeRoutingDevice(own); });
        delete routableResource_;
        routableResource_ = nullptr;
    }
    if (usesDigitalResources(status) != 0) removeDigitalResources(status);
}

u32 tPXIA1Driver::isSimulated(tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    if (initialized_ == 0 || registers_[kCommand] == nullptr) {
        setError(status, kStatusInvalidArgument);
        return 0;
    }
    return registers_[kCommand]->isSimulated();
}

void tPXIA1Driver::setSimulated(u32 on, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (initialized_ == 0) {
        setError(status, kStatusInvalidArgument);
        return;
    }
    registers_.setSimulated(kSimulationOrder, on, status);
    if (on != 0 && registers_[kStatus] != nullptr) registers_[kStatus]->set32(0, kBits, kSimulatedStatus, status);
}

void tPXIA1Driver::setImmediateExecuteTime(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    registers_.clearParkFlags(kParked, status);
    tRegisterBasedSwitchDriver::setImmediateExecuteTime(status);
}

void tPXIA1Driver::reserveRouting(tStatus2& status) noexcept
{
    if (simulated == 0) reserveAllRouting(status);
}

}  // namespace nQVKOR100
