/*
 * Creates the module's eight register storages, builds the primitives on them, and takes and gives
 * back one use of the chassis interconnect bus. Control runs from initializeHardware, which fills
 * registers_, to createPrimitives, which on a real device also publishes the routing and may
 * acquire the bus. deploy, unregisterPrimitives and destroyPrimitives all lead to the release, and
 * chassisBusHeld_ makes the later ones do nothing once the use is gone. The users of each chassis
 * are in a shared count, touched only under the chassis-bus lock.
 */
#include "switchDriver/volxa2/tVOLXA2Driver.h"

#include "hwPrimitives/fifo/tVOLXA2FIFOPrimitive.h"
#include "hwPrimitives/immediateMode/tChassisImmediateModePrimitives.h"
#include "hwPrimitives/interconnect/nSARPHelpers.h"
#include "hwPrimitives/moduleStatus/tChassisModuleStatus.h"
#include "hwPrimitives/relayCount/tUnsupportedRelayCount.h"
#include "hwPrimitives/timing/tTimingPrimitives.h"
#include "registry/registries.h"
#include "switchDriver/chassisBusLock.h"
#include "switchDriver/simulationMode.h"
#include "switchDriver/volxa2/chassisBusUsers.h"
#include "topography/tVOLXA2RoutableResource.h"

namespace nQVKOR100 {
namespace {

using D = tVOLXA2Driver;

// In the order of creation.
constexpr std::array<tModuleRegisterRow, 8> kRegisters = {{
    writeOnly(D::kControl),
    readOnly(D::kStatus),
    writeOnly(D::kRelayData),
    writeOnly(D::kBanks5And6),
    writeOnly(D::kQuery),
    readOnly(D::kQueryAnswer),
    writeOnly(D::kBank7),
    writeOnly(D::kBanks0To3),
}};

constexpr u32 kRegisterWidth = 32;
// The query registers keep their mode.
constexpr u32 kSwitchedToSimulation[] = {
    D::kControl, D::kStatus, D::kRelayData, D::kBanks5And6, D::kBank7, D::kBanks0To3};
// The writable registers except kQuery; setImmediateExecuteTime clears the park flag of those that
// exist.
constexpr u32 kParked[] = {D::kControl, D::kBanks5And6, D::kBanks0To3, D::kBank7, D::kRelayData};

// Gives a chassis-bus handle back to the manager when the scope ends.
class tChassisBus {
public:
    // manager_ must stay declared before bus_: members are initialised in the order of
    // declaration, and bus_ is found through manager_.
    tChassisBus(std::string_view name, tStatus2& status) noexcept
        : manager_(nQVSARP_1_4::iDeviceInterconnectManager::getInstance()), bus_(manager_.findBus(name, status))
    {
    }
    ~tChassisBus()
    {
        // A status of its own, so that an error the caller already holds cannot stop the release;
        // a failure of the release is not reported.
        tStatus2 dropped;
        if (bus_ != 0) manager_.releaseBus(bus_, dropped);
    }
    tChassisBus(const tChassisBus&) = delete;
    tChassisBus& operator=(const tChassisBus&) = delete;

    explicit operator bool() const noexcept { return bus_ != 0; }
    // Taking and giving back write the same value, kChassisBusMode in word 0; only the attribute
    // number differs, 4 or 3.
    void set(u32 attribute, tStatus2& status) noexcept
    {
        nQVSARP_1_4::tBusAttributeValue value;
        value.words[0] = D::kChassisBusMode;
        manager_.setBusAttribute(bus_, attribute, value, status);
    }

private:
    nQVSARP_1_4::iDeviceInterconnectManager& manager_;
    nQVSARP_1_4::tBusHandle bus_;
};

// Drops the chassis from the count; the count's storage goes with its last chassis.
void forget(tChassisBusUsers& users, u32 chassisAddress) noexcept
{
    // A count pointer looked up earlier is dead after this, so callers must not use theirs again.
    users.counts.erase(chassisAddress);
    if (users.counts.empty()) users.counts = {};
}

}  // namespace

tVOLXA2Driver::tVOLXA2Driver() noexcept : registers_(kRegisters) { }

// Called here because a base destructor no longer reaches this class's overrides, and the
// registers are destroyed by then.
tVOLXA2Driver::~tVOLXA2Driver() { tearDownDevice(); }

void tVOLXA2Driver::initializeHardware(u32 simulatedValue, tStatus2& status) noexcept
{
    // The factory comes first because the register storages are created through it.
    factory_.initialize(simulatedValue, device, status);
    for (const tModuleRegisterRow& row : registers_.rows())
        registers_.create(factory_, row, kRegisterWidth, tModuleRegisterRow::kVOLX, status);
    if (simulatedValue == 0) chassis_.bringUp(device, tChassisPresence::kChassisRegistration, status);
    // Set before the call of setSimulated, which does nothing to a driver that is not brought up.
    if (status.isNotFatal()) initialized_ = 1;
    if (simulatedValue != 0) setSimulated(1, status);
}

void tVOLXA2Driver::releaseHardware(tStatus2& status) noexcept
{
    registers_.deleteAll();
    chassis_.release(device, status);
    initialized_ = 0;
}

// Primitives take earlier ones by reference: the module status takes the timing, and the FIFO and
// immediate mode take the module status. A null timing or module status therefore ends the
// creation at once. A null FIFO needs no return of its own, since the creations after it test the
// status.
void tVOLXA2Driver::createPrimitives(
    u32 simulatedValue, tPrimitiveSet& set, u32 creationValue, const tTimingInfo& timing, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    factory_.setSimulatedModuleID(creationValue);
    auto* timingPrimitive = keepIfClean(new tVOLXA2TimingPrimitive(timing, registers_[kBank7], status), status);
    set.timing = timingPrimitive;
    if (timingPrimitive == nullptr) return;
    auto* moduleStatus = keepIfClean(
        new tVOLXA2ModuleStatus(registers_[kStatus], *timingPrimitive, creationValue, &factory_, &driverGUID), status);
    set.moduleStatus = moduleStatus;
    if (moduleStatus == nullptr) return;
    auto* fifo = keepIfClean(new tVOLXA2FIFOPrimitive(*moduleStatus, registers_[kControl], registers_[kRelayData],
                                 registers_[kBank7], registers_[kBanks5And6], driverGUID, command, status),
        status);
    set.fifo = fifo;
    iHWStorage* control = registers_[kControl];
    iHWStorage* banks5And6 = registers_[kBanks5And6];
    iHWStorage* banks0To3 = registers_[kBanks0To3];
    iHWStorage* bank7 = registers_[kBank7];
    // The immediate-mode primitive takes these four by reference, so a missing storage is refused
    // before it is dereferenced.
    if (control == nullptr || banks5And6 == nullptr || banks0To3 == nullptr || bank7 == nullptr)
        setError(status, kStatusInvalidArgument);
    else if (status.isNotFatal())
        set.immediateMode = keepIfClean(
            new tVOLXA2ImmediateModePrimitive(*moduleStatus, *control, *banks5And6, *banks0To3, *bank7), status);
    if (status.isNotFatal()) set.relayCount = keepIfClean(new tUnsupportedRelayCount(&driverGUID), status);
    if (status.isNotFatal()) set.readHWRelayState = keepIfClean(new tUnsupportedReadHWRelayState(&driverGUID), status);
    // A simulated module is complete here: it publishes no routing and takes no chassis bus.
    if (status.isFatal() || simulatedValue != 0 || device == nullptr) return;

    // The front-trigger setting does not matter: the module has one topography.
    routing_.publish(tTopographyKind::kVOLXA2, new tVOLXA2RoutableResource(control, bank7, fifo, &driverGUID), device,
        driverGUID, status);
    // The address is the key of the shared count, so it must be known before the bus is acquired.
    chassisAddress_ = nQVTOLM100::tModuleDriver::getChassisAddress(device, status);
    slot_ = nQVTOLM100::tModuleDriver::getSlot(device, status);
    if (needsChassisBus(creationValue, *moduleStatus, status) != 0) acquireChassisBus(status);
}

// The use of the chassis bus goes with the primitives that took it: a load or a re-creation that
// fails discards them without unregistering them.
void tVOLXA2Driver::destroyPrimitives(tStatus2& status) noexcept
{
    routing_.withdraw(driverGUID, status);
    giveBackChassisBus(status);
}

void tVOLXA2Driver::giveBackChassisBus(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // Tested before the call because releaseChassisBus reports an invalid argument for a simulated
    // driver or one without a device, although such a driver merely has nothing to give back.
    if (simulated == 0 && device != nullptr && chassisBusHeld_ != 0)
        runAlways(status, [&](tStatus2& own) { releaseChassisBus(own); });
}

// A module of id 5 is asked for its variant; only one that answers 0x0Cxx does without the bus.
// A module that is not the expected one, or a status that holds an error, counts as needing it:
// the acquisition then does nothing or fails on its own.
u32 tVOLXA2Driver::needsChassisBus(u32 expectedID, tModuleStatus& moduleStatus, tStatus2& status) noexcept
{
    if (expectedID != kChassisBusModuleID) return 0;
    if (status.isFatal()) return 1;
    if (moduleStatus.isExpectedModule(status) == 0) return 1;
    iHWStorage* query = registers_[kQuery];
    iHWStorage* answer = registers_[kQueryAnswer];
    if (initialized_ == 0 || query == nullptr || answer == nullptr) {
        setError(status, kStatusInvalidArgument);
        return 0;
    }
    query->set32(0, 8, kVariantQuery, status);
    query->write(status);
    // The wait must stay between the write of the query and the read of the answer, which is ready
    // only when the module is no longer busy.
    moduleStatus.waitUntilNotBusy(kQueryLimit, status);
    // The variant is the high byte of the 16-bit answer: 0x0C34 gives 0x0C and the result 0, while
    // 0x0B34 gives 0x0B and the result 1.
    u32 variant = answer->get32(0, 16, status) >> 8 & 0xFF;
    return variant != kVariantWithoutChassisBus ? 1 : 0;
}

bool tVOLXA2Driver::reachesChassisBus(tStatus2& status) noexcept
{
    if (status.isFatal()) return false;
    if (simulated != 0 || device == nullptr) {
        setError(status, kStatusInvalidArgument);
        return false;
    }
    return true;
}

// Makes or finds the chassis's entry, sets the bus to its taken state and only then counts this
// driver in. The first module of a chassis takes the count from 0 to 1; a second one sets the
// attribute again and takes it from 1 to 2.
void tVOLXA2Driver::acquireChassisBus(tStatus2& status) noexcept
{
    if (!reachesChassisBus(status)) return;
    // A driver is one user of its chassis's bus, however often it takes it.
    if (chassisBusHeld_ != 0) return;
    tChassisBusUsers* users = chassisBusUsers();
    if (users == nullptr || chassisBusLock() == nullptr) {
        setOutOfMemory(status);
        return;
    }
    nQVVEK100::tSyncGuard guard(chassisBusLock(), status);
    if (!guard.held()) return;
    u32* count = users->counts.insert(chassisAddress_, 0);
    if (count == nullptr) {
        users->counts.clearFailed();
        setOutOfMemory(status);
        return;
    }
    nQVVEK100::tNString name = nSARPHelpers::getInterconnectBusName(device, status);
    // A chassis keeps its entry only while someone uses its bus.
    if (status.isFatal()) {
        // A count of 0 means that this call made the entry, so it goes again; a count of 2 belongs
        // to other drivers and stays.
        if (*count == 0) forget(*users, chassisAddress_);
        return;
    }
    tChassisBus bus(std::string_view(name.data(), name.size()), status);
    if (!bus) {
        forget(*users, chassisAddress_);
        chassisBusHeld_ = 0;
        nSARPHelpers::translateStatus(driverGUID, status);
        return;
    }
    bus.set(kChassisBusTaken, status);
    if (status.isFatal()) {
        if (*count == 0) forget(*users, chassisAddress_);
        nSARPHelpers::translateStatus(driverGUID, status);
        return;
    }
    ++*count;
    chassisBusHeld_ = 1;
}

// Only the last user changes the bus: a count of 2 drops to 1 and the bus keeps its state, while
// at 1 the attribute is set back and the entry erased. A missing entry just clears this driver's
// flag.
void tVOLXA2Driver::releaseChassisBus(tStatus2& status) noexcept
{
    if (!reachesChassisBus(status)) return;
    tChassisBusUsers* users = chassisBusUsers();
    if (users == nullptr || chassisBusLock() == nullptr) {
        setOutOfMemory(status);
        return;
    }
    nQVVEK100::tSyncGuard guard(chassisBusLock(), status);
    if (!guard.held()) return;
    u32* count = users->counts.find(chassisAddress_);
    if (count == nullptr || *count != 1) {
        if (count != nullptr && *count > 1) --*count;
        chassisBusHeld_ = 0;
        return;
    }
    // The last user. A bus that cannot be found any more is forgotten without an error.
    tStatus2 lookup;
    nQVVEK100::tNString name = nSARPHelpers::getInterconnectBusName(device, lookup);
    tChassisBus bus(std::string_view(name.data(), name.size()), lookup);
    if (!bus) {
        forget(*users, chassisAddress_);
        chassisBusHeld_ = 0;
        return;
    }
    bus.set(kChassisBusGiven, status);
    // The count and chassisBusHeld_ stay as they are, so a later release tries again.
    if (status.isFatal()) {
        nSARPHelpers::translateStatus(driverGUID, status);
        return;
    }
    forget(*users, chassisAddress_);
    chassisBusHeld_ = 0;
}

void tVOLXA2Driver::deploy(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // Runs on the caller's status, so the base's deploy is handed any error of the release.
    if (simulated == 0 && device != nullptr && chassisBusHeld_ != 0) releaseChassisBus(status);
    tRegisterBasedSwitchDriver::deploy(in, out, status);
}

void tVOLXA2Driver::unregisterPrimitives(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    giveBackChassisBus(status);
    // The base unregisters the primitives even when giving back the bus has failed.
    runAlways(status, [&](tStatus2& own) { tRegisterBasedSwitchDriver::unregisterPrimitives(own); });
}

u32 tVOLXA2Driver::isSimulated(tStatus2& status) noexcept
{
    // Judged by a register that setSimulated switches; the query registers would not show the
    // change.
    return simulatedFlagOf(initialized_, registers_[kBanks0To3], status);
}

void tVOLXA2Driver::setSimulated(u32 on, tStatus2& status) noexcept
{
    if (!requireBroughtUp(initialized_, status)) return;
    registers_.setSimulated(kSwitchedToSimulation, on, status);
    factory_.setSimulated(on, status);
    // Follows the switch to simulation, so that bit 0 is set in the simulated status register.
    if (on != 0 && registers_[kStatus] != nullptr) registers_[kStatus]->set32(0, 1, 1, status);
}

void tVOLXA2Driver::setImmediateExecuteTime(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    for (u32 number : kParked)
        if (tHWStorageWithSimulation* storage = registers_[number]) storage->setParkFlag(0, status);
    tRegisterBasedSwitchDriver::setImmediateExecuteTime(status);
}

void tVOLXA2Driver::reserveRouting(tStatus2& status) noexcept
{
    if (status.isNotFatal()) tRoutingPresence::reserve(simulated, driverGUID, status);
}

}  // namespace nQVKOR100
