// Configuration (control 1004), the load of the switch state with its primitives, and the teardown
// and reload that control 1002 is made of.
//
// A load either ends with the switch state and all six primitives registered under the driver
// GUID, or takes back everything it made: what it registered is removed, the rest deleted, and the
// hardware released, so that the next configure or reload starts from nothing.
#include "connectionState/tSwitchState.h"
#include "hwPrimitives/moduleStatus/tModuleStatus.h"
#include "lib/utils/blockItems.h"
#include "pathManager/tPathManager.h"
#include "registry/registries.h"
#include "switchDriver/registration.h"
#include "switchDriver/tDriver.h"

namespace nQVKOR100 {
namespace {

// Copies a part of the matrix into its snapshot; a copy that could not allocate leaves an empty
// snapshot and -50352.
template <class T> void takeSnapshot(T& snapshot, const T& source, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    snapshot = source;
    if (!snapshot.failed()) return;
    snapshot.clear();
    snapshot.clearFailed();
    setOutOfMemory(status);
}

}  // namespace

void tDriver::configure(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // A second configuration would replace the registered objects under the feet of their users.
    if (configured != 0) {
        setError(status, kStatusInvalidArgument);
        return;
    }
    if (!requireBlock(in, status)) return;
    commandFailed = 0;

    // Each value lands in its member as it is read; a block cut short leaves the rest as they were.
    u32* const values[] = {&productID, &simulated, &immediateExecuteTimeEnabled, &digitalPortCount, &frontTrigger,
        &moduleSetting6, &moduleSetting7, &moduleSetting8, &moduleSetting9};
    for (u32* member : values) {
        u32 value = readU32(*in, status);
        if (status.isNotFatal()) *member = value;
    }
    nQVVEK100::tNString className;
    readClassName(*in, className, status);
    if (status.isFatal()) return;
    if (simulated == 0 && deviceID == kNoDevice) {
        setError(status, kStatusNoDevice);
        return;
    }
    createCommand(className.c_str(), status);
    loadSwitchState(*in, status);
    afterConfigure(out, status);
}

void tDriver::loadSwitchState(iControlParameterBlock& in, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (command == nullptr) {
        setError(status, kStatusNoCommand);
        return;
    }
    tPrimitiveSet set;
    initializeHardware(simulated, status);
    nQVVEK100::tNString relayStateClassName;
    primitiveCreationValue = readU32(in, status);
    readClassName(in, relayStateClassName, status);
    if (status.isNotFatal()) {
        set.switchState = new tSwitchState(relayStateClassName.c_str(), status);
        if (set.switchState == nullptr) setOutOfMemory(status);
    }
    // A relay-state class that is not registered leaves the switch state without its relay state:
    // nothing below may run on it.
    if (status.isFatal() || set.switchState == nullptr) {
        discardLoad(set, 0, false, status);
        return;
    }

    tSwitchState& state = *set.switchState;
    state.deserialize(in, status);
    bool primitivesMade = status.isNotFatal();
    if (primitivesMade)
        createPrimitives(simulated, set, primitiveCreationValue, state.getTimingInfoRef(status), status);
    if (status.isNotFatal()) {
        if (set.immediateMode != nullptr && set.moduleStatus != nullptr)
            state.initializeMembers(command, set.immediateMode, set.moduleStatus, driverGUID, status);
        else
            setError(status, kStatusInvalidArgument);
    }
    const tConnectionStateMatrix& matrix = state.getConnectionStateMatrixRef(status);
    takeSnapshot(pairBytesSnapshot, matrix.getPairBytes(), status);
    takeSnapshot(pathsSnapshot, matrix.getPaths(), status);
    takeSnapshot(pathTextsSnapshot, matrix.getPathTexts(), status);
    state.getRelayStateRef(status).copyBankStatesTo(relayBankStates, status);
    u32 registered = registerPrimitives(set, status);
    if (status.isNotFatal() && isImmediateExecuteTimeEnabled(status) != 0) setImmediateExecuteTime(status);
    // The routes that the state brings in hold their lines as connected ones do. The last step, so
    // that a load that fails holds none; on the borrowed state, as every request of the path manager.
    if (iAnalogBusReservation* reservation = requireReservation(status)) {
        tBorrowed<tSwitchState> loaded(switchStateRegistry(), driverGUID, status);
        if (loaded) tPathManager::claimEstablishedRoutes(*loaded, *reservation, tPathManager::tLocking::kTake, status);
    }

    if (status.isFatal()) {
        discardLoad(set, registered, primitivesMade, status);
        return;
    }
    configured = 1;
}

void tDriver::discardLoad(tPrimitiveSet& set, u32 registered, bool primitivesMade, tStatus2& status) noexcept
{
    runAlways(status, [&](tStatus2&) { removeRegistered(driverGUID, registered, set); });
    if (primitivesMade) runAlways(status, [&](tStatus2& own) { destroyPrimitives(own); });
    deleteUnregistered(set);
    runAlways(status, [&](tStatus2& own) { releaseHardware(own); });
}

void tDriver::teardown(tName& topologyName, tStatus2& status) noexcept
{
    lazyMUXPaths.clear();
    configured = 0;
    // A quiet look: a driver whose load failed has no switch state, and that is no error here.
    tSwitchState* state = switchStateRegistry().peek(driverGUID);
    if (state != nullptr && status.isNotFatal() && state->isDirty(status) == 0) {
        topologyName = state->getTopologyNameRef(status);
        if (topologyName.failed()) setOutOfMemory(status);
    }
    runAlways(status, [&](tStatus2& own) { destroyPrimitives(own); });
    runAlways(status, [&](tStatus2& own) { unregisterPrimitives(own); });
    runAlways(status, [&](tStatus2& own) { releaseHardware(own); });
}

void tDriver::reloadSwitchState(
    iControlParameterBlock* in, iControlParameterBlock* out, tNameView oldTopologyName, tStatus2& status) noexcept
{
    if (!requireBlock(in, status) || !requireBlock(out, status)) return;
    runAlways(status, [&](tStatus2& own) { loadSwitchState(*in, own); });
    // As in a reset: once the module is to be driven to the new record, a failure leaves it
    // somewhere else, and the driver asks for another reset.
    bool driving = false;
    {
        tBorrowed<tSwitchState> state(switchStateRegistry(), driverGUID, status);
        if (state) {
            u32 changed = sameName(oldTopologyName, state->getTopologyNameRef(status).str()) ? 0 : 1;
            writeU32(*out, changed, status);
            driving = status.isNotFatal();
            state->resetSwitch(status);
        }
    }
    if (status.isNotFatal())
        commandFailed = 0;
    else if (driving)
        commandFailed = 1;
}

}  // namespace nQVKOR100
