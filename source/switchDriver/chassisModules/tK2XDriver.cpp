/*
 * Brings up a K2X module by stacking objects: register storages, a digital port over them, a
 * resource around the port, and primitives for the base class. initializeHardware must come before
 * createPrimitives, which hands the storages to the port. Teardown goes the other way:
 * destroyPrimitives takes the resource out of the pool and deletes the port before releaseHardware
 * deletes the storages. The driver GUID is the key by which the resource is added, reserved,
 * released and removed.
 */
#include "switchDriver/chassisModules/tK2XDriver.h"

#include "hwPrimitives/fifo/tUnsupportedFIFOPrimitive.h"
#include "hwPrimitives/immediateMode/tVOLXA1_K2XImmediateModePrimitive.h"
#include "hwPrimitives/relayCount/tUnsupportedRelayCount.h"
#include "hwPrimitives/timing/tTimingPrimitives.h"
#include "platform/tolm/digitalPorts.h"
#include "platform/wex/digitalResources.h"
#include "switchDriver/simulationMode.h"

namespace nQVKOR100 {
namespace {

using D = tK2XDriver;

constexpr std::array<tModuleRegisterRow, 2> kRegisters = {{writeOnly(D::kRelays), writeOnly(D::kUpperRelays)}};
// The K23's first relay register starts with every relay released (its levels are active-low).
constexpr u32 kK23Released = 0xFFFFFFFF;

u32 widthOf(D::tModel model) noexcept { return model == D::kK22 ? 16 : 32; }

}  // namespace

tK2XDriver::tK2XDriver(tModel model) noexcept : model_(model), registers_(kRegisters) { }

// Called here because virtual calls made from a base destructor would no longer reach this class's
// overrides.
tK2XDriver::~tK2XDriver() { tearDownDevice(); }

// The K23 needs two storages, so the presence of the first would not prove that bring-up finished;
// its flag is set only after both are made and the first image is loaded.
bool tK2XDriver::isUp() const noexcept { return model_ == kK23 ? initialized_ != 0 : registers_[kRelays] != nullptr; }

void tK2XDriver::initializeHardware(u32 simulatedValue, tStatus2& status) noexcept
{
    factory_.initialize(simulatedValue, device, model_ == kK22 ? kK22Qualifier : 0, status);
    registers_.create(factory_, kRegisters[0], widthOf(model_), tModuleRegisterRow::kVOLX, status);
    if (model_ == kK23) {
        registers_.create(factory_, kRegisters[1], widthOf(model_), tModuleRegisterRow::kVOLX, status);
        // The image only: it reaches the module with the first write.
        if (tHWStorageWithSimulation* relays = registers_[kRelays]) relays->set32(0, 32, kK23Released, status);
        if (status.isNotFatal()) initialized_ = 1;
    }
    // Has to follow the setting of initialized_, because setSimulated stops at its isUp check on a
    // K23 whose flag is still 0.
    if (simulatedValue != 0) setSimulated(1, status);
}

// Ignores the status, so the storages are given up after a failure too.
void tK2XDriver::releaseHardware(tStatus2&) noexcept
{
    registers_.deleteAll();
    initialized_ = 0;
}

nQVBRYL100::iImmedDigPrim* tK2XDriver::createPort() noexcept
{
    switch (model_) {
    case kK21: return new nQVTOLM100::nK21::tDigPort(registers_[kRelays]);
    case kK22: return new nQVTOLM100::nK22::tDigPort(registers_[kRelays]);
    case kK23: return new nQVTOLM100::nK23::tDigPort(registers_[kRelays], registers_[kUpperRelays]);
    }
    return nullptr;
}

void tK2XDriver::createPrimitives(
    u32, tPrimitiveSet& set, u32 creationValue, const tTimingInfo& timing, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    factory_.setSimulatedModuleID(creationValue);
    // A repeated call would otherwise overwrite port_ and resource_ and leak the earlier pair.
    deletePort();
    port_ = keepIfClean(createPort(), status);
    nQVFENRA100::tResourcePool* pool = nQVFENRA100::tResourcePool::instance(status);
    if (port_ != nullptr && pool != nullptr) {
        resource_ = keepIfClean(new nQVWEX110::tImmedDigResource(*port_), status);
        if (resource_ != nullptr)
            pool->addResource(
                nQVFENRA100::tGeneralIdentifier(driverGUID, nQVWEX100::kImmedDigPrimName, 0), resource_, status);
    }
    // Built even when no port or pool was available. Each of the next objects takes a reference to
    // the one before it, timing to module status to immediate mode, so a null ends the method
    // before it is dereferenced. What was already put in the set stays there for the caller.
    auto* timingPrimitive = keepIfClean(new tPassiveTimingPrimitive(timing), status);
    set.timing = timingPrimitive;
    if (timingPrimitive == nullptr) return;
    auto* moduleStatus =
        keepIfClean(new tVOLXA1_K2XModuleStatus(*timingPrimitive, creationValue, &factory_, &driverGUID), status);
    set.moduleStatus = moduleStatus;
    if (moduleStatus == nullptr) return;
    set.immediateMode = keepIfClean(new tVOLXA1_K2XImmediateModePrimitive(*moduleStatus, driverGUID), status);
    // The remaining primitives need only the GUID, not each other, so checking the status is
    // enough.
    if (status.isNotFatal()) set.fifo = keepIfClean(new tUnsupportedFIFOPrimitive(driverGUID), status);
    if (status.isNotFatal()) set.readHWRelayState = keepIfClean(new tUnsupportedReadHWRelayState(&driverGUID), status);
    if (status.isNotFatal()) set.relayCount = keepIfClean(new tUnsupportedRelayCount(&driverGUID), status);
}

void tK2XDriver::deletePort() noexcept
{
    // The resource goes first because it was built on a reference to the port. Clearing both
    // pointers makes a second call harmless.
    delete resource_;
    resource_ = nullptr;
    delete port_;
    port_ = nullptr;
}

// Runs whatever the status holds: a resource left in the pool would point at a deleted port.
void tK2XDriver::destroyPrimitives(tStatus2& status) noexcept
{
    runAlways(status, [&](tStatus2& own) {
        nQVFENRA100::tResourcePool* pool = nQVFENRA100::tResourcePool::instance(own);
        if (pool != nullptr) pool->removeResource(nQVFENRA100::tGUIDIdentifier(driverGUID), own);
    });
    deletePort();
    // The reservation ends with the resource, so a later releaseResources does nothing.
    reserved_ = 0;
}

void tK2XDriver::reserveResources(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    nQVFENRA100::tResourcePool* pool = nQVFENRA100::tResourcePool::instance(status);
    if (pool == nullptr) return;
    pool->reserveResource(nQVFENRA100::tGUIDIdentifier(driverGUID), nullptr, status);
    // Set only after success, so a failed reservation is never given back.
    if (status.isNotFatal()) reserved_ = 1;
}

void tK2XDriver::releaseResources(tStatus2& status) noexcept
{
    if (status.isFatal() || reserved_ == 0) return;
    nQVFENRA100::tResourcePool* pool = nQVFENRA100::tResourcePool::instance(status);
    if (pool == nullptr) return;
    pool->releaseResource(nQVFENRA100::tGUIDIdentifier(driverGUID), nullptr, status);
    // Cleared even if the release failed, so one reservation leads to one release attempt. A fatal
    // status on entry or a missing pool leaves the flag set, and a later call can still release.
    reserved_ = 0;
}

u32 tK2XDriver::isSimulated(tStatus2& status) noexcept
{
    // The first register answers for the whole driver, since setSimulated switches the storages
    // and the factory together.
    return simulatedFlagOf(isUp() ? 1 : 0, registers_[kRelays], status);
}

void tK2XDriver::setSimulated(u32 on, tStatus2& status) noexcept
{
    if (!requireBroughtUp(isUp() ? 1 : 0, status)) return;
    for (u32 number : {kRelays, kUpperRelays})
        if (tHWStorageWithSimulation* storage = registers_[number]) storage->setSimulated(on, status);
    factory_.setSimulated(on, status);
}

// The K22 leaves its register parked.
void tK2XDriver::setImmediateExecuteTime(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (model_ != kK22)
        for (u32 number : {kRelays, kUpperRelays})
            if (tHWStorageWithSimulation* storage = registers_[number]) storage->setParkFlag(0, status);
    // The base step runs for the K22 as well; only the parking change is skipped.
    tRegisterBasedSwitchDriver::setImmediateExecuteTime(status);
}

}  // namespace nQVKOR100
