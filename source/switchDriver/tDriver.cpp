/*
 * Holds the driver behaviour shared by the request handlers: lifetime of the command object,
 * default answers for optional features, registry bookkeeping and the path by which words reach
 * the module. Objects in the registries are found by the driver GUID and borrowed for a short
 * scope. The flag commandFailed links the requests: a failed write sets it,
 * passesPreviousFailureCheck then reports it, and initialize clears it. A write cut short also
 * marks the switch state dirty, which resetWhenDirty acts on later.
 */
#include "switchDriver/tDriver.h"

#include "connectionState/tSwitchState.h"
#include "hwPrimitives/moduleStatus/tModuleStatus.h"
#include "interfaces/iFIFOPrimitive.h"
#include "interfaces/iImmediateModePrimitive.h"
#include "interfaces/iReadHWRelayState.h"
#include "interfaces/iRelayCount.h"
#include "interfaces/iTimingPrimitive.h"
#include "registry/registries.h"
#include "switchDriver/registration.h"

#include <algorithm>

namespace nQVKOR100 {

// Compares index by index, and a prefix sorts first: {1, 2} comes before {1, 3}, and {1} before
// {1, 0}.
bool operator<(const tIndexPath& a, const tIndexPath& b) noexcept
{
    return std::lexicographical_compare(a.indices.begin(), a.indices.end(), b.indices.begin(), b.indices.end());
}

// Borrows through the base class, then may replace the borrow's error with 200176. That happens
// only if a borrow was tried and the driver is not deployed; with kTaken the entry must also be
// held by someone else. An error the status brought along is kept.
tDriver::tSwitchStateLoan::tSwitchStateLoan(tDriver& driver, tRefusal refusal, tStatus2& status) noexcept
    : tBorrowed(switchStateRegistry(), driver.driverGUID, status)
{
    if (*this || !attempted() || driver.deployed != 0) return;
    if (refusal == tRefusal::kTaken && status.getCode() != kStatusEntryHeld) return;
    status.clear();
    raiseStatus200176(driver.driverGUID, status);
}

tDriver::~tDriver()
{
    deviceID = kNoDevice;
    device = nullptr;
    deleteCommand();
    lazyMUXPaths.clear();
}

// Deletes through the runtime class of the object, since only an interface pointer is held. The
// pointer is cleared, so a second call does nothing.
void tDriver::deleteCommand() noexcept
{
    if (command == nullptr) return;
    i32 code = 0;
    nQVULM100::tObject* object = command->___ULMGetTObject();
    nQVULM100::tClass type = object->getClass(code);
    type.deleteInstance(object, code);
    command = nullptr;
}

void tDriver::initialize(const tGUID& guid, u32 id, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // Skips the copy when the caller passes the driver's own GUID.
    if (&guid != &driverGUID) driverGUID = guid;
    deviceID = id;
    if (id != kNoDevice)
        withBrokerCode(
            status, [&](i32& code) { device = nQVVEK100::iDeviceTree::getDeviceTree().getDevice(id, code); });
    // Reached even when the device lookup failed, so a former command failure never survives this
    // call.
    commandFailed = 0;
}

// These steps do nothing here and leave the status unchanged.
void tDriver::initializeHardware(u32, tStatus2&) noexcept { }
void tDriver::releaseHardware(tStatus2&) noexcept { }
void tDriver::reserveRouting(tStatus2&) noexcept { }
void tDriver::reserveResources(tStatus2&) noexcept { }
void tDriver::releaseResources(tStatus2&) noexcept { }
void tDriver::afterConfigure(iControlParameterBlock*, tStatus2&) noexcept { }

void tDriver::setImmediateExecuteTime(tStatus2& status) noexcept { raiseStatus200193(driverGUID, status); }

u32 tDriver::getPwrDownLatchRelaysAfterSettling(tStatus2& status) noexcept
{
    raiseStatus200197(driverGUID, kPropertyDriverValue, status);
    // Only a filler next to the raised status, not a reading of the property.
    return 0;
}

void tDriver::setPwrDownLatchRelaysAfterSettling(u32, tStatus2& status) noexcept
{
    raiseStatus200197(driverGUID, kPropertyDriverValue, status);
}

u32 tDriver::isImmediateExecuteTimeEnabled(tStatus2&) noexcept { return immediateExecuteTimeEnabled != 0 ? 1 : 0; }

void tDriver::readMeasuredValue(iControlParameterBlock*, iControlParameterBlock*, tStatus2& status) noexcept
{
    raiseStatus200193(driverGUID, status);
}

void tDriver::getInsertionLoss(iControlParameterBlock*, iControlParameterBlock*, tStatus2& status) noexcept
{
    raiseStatus200193(driverGUID, status);
}

void tDriver::handleUnknownControl(u32, iControlParameterBlock*, iControlParameterBlock*, tStatus2& status) noexcept
{
    setError(status, kStatusNoHandler);
}

u32 tDriver::registerPrimitives(tPrimitiveSet& set, tStatus2& status) noexcept
{
    return registerSet(driverGUID, set, tWithSwitchState::kYes, status);
}

void tDriver::unregisterPrimitives(tStatus2& status) noexcept
{
    // With an error in the status nothing is removed, so all seven entries stay. Otherwise each
    // registry is asked, whether or not this driver registered that kind.
    if (status.isFatal()) return;
    fifoPrimitiveRegistry().remove(driverGUID);
    timingPrimitiveRegistry().remove(driverGUID);
    moduleStatusRegistry().remove(driverGUID);
    switchStateRegistry().remove(driverGUID);
    immediateModePrimitiveRegistry().remove(driverGUID);
    relayCountRegistry().remove(driverGUID);
    readHWRelayStateRegistry().remove(driverGUID);
}

// A settle wait that runs out after the last word is spared: the module has every word, as the
// record says. A list cut short may have moved some relays and not others.
void tDriver::executeImmediateCommands(const tCommandList& commands, tSwitchState& state, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    u32 whole = 0;
    bool written = false;
    {
        // The inner scope returns the primitive before the status is judged, so an error from the
        // return counts as well.
        tBorrowed<iImmediateModePrimitive> immediate(immediateModePrimitiveRegistry(), driverGUID, status);
        if (immediate) {
            immediate->setCommands(commands, status);
            written = true;
            whole = immediate->wroteWholeList();
        }
    }
    if (status.isNotFatal()) return;
    // A timeout with the whole list written leaves the flag alone. A timeout with a partial list
    // sets it and marks the state dirty. A failed borrow sets it too, but as nothing was written
    // the state stays clean.
    if (status.getCode() != kStatusTimeout || whole == 0) commandFailed = 1;
    if (written && whole == 0) runAlways(status, [&](tStatus2& own) { state.setDirty(own); });
}

void tDriver::setCloseSettlingTime(u32 time, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tBorrowed<iTimingPrimitive> timing(timingPrimitiveRegistry(), driverGUID, status);
    if (!timing) return;
    // The change is made on a copy and stored only if the new time was accepted, so a refused
    // value leaves the stored timing as it was.
    tTimingInfo changed = timing->getTimingInfoRef(status);
    changed.setCloseSettlingTime(time, status);
    if (status.isNotFatal()) timing->setTimingInfo(changed);
    timing->applyTiming(status);
}

void tDriver::reportPreviousCommandFailure(const tGUID& driverGUID, tStatus2& status) noexcept
{
    tModuleStatus* moduleStatus = nullptr;
    if (status.isNotFatal()) {
        moduleStatus = moduleStatusRegistry().get(driverGUID, nullptr, status);
        // Runs before 200674 is raised, so the module's own check sees a status without an error.
        if (moduleStatus != nullptr) moduleStatus->checkModule(status);
    }
    runAlways(status, [&](tStatus2& own) { moduleStatusRegistry().release(driverGUID, moduleStatus, own); });
    raiseStatus200674(driverGUID, status);
}

bool tDriver::passesPreviousFailureCheck(tStatus2& status) noexcept
{
    if (status.isNotFatal() && commandFailed != 0) reportPreviousCommandFailure(driverGUID, status);
    return status.isNotFatal();
}

iAnalogBusReservation* tDriver::requireReservation(tStatus2& status) noexcept
{
    if (status.isFatal()) return nullptr;
    iAnalogBusReservation* reservation = getAnalogBusReservation(status);
    if (reservation == nullptr) setError(status, kStatusInvalidArgument);
    // Callers may test the pointer alone: null comes back exactly when the status holds an error.
    return status.isFatal() ? nullptr : reservation;
}

void tDriver::resetWhenDirty(tSwitchState& state, tStatus2& status) noexcept
{
    if (status.isNotFatal() && state.isDirty(status) != 0) state.resetSwitch(status);
}

}  // namespace nQVKOR100
