/*
 * Takes a register-based device through deployment, re-creation of its primitives, reload and
 * teardown, and answers a table of control requests before passing the rest to tDriver. Deploying
 * reserves the resources and then keeps the registered switch state and primitives borrowed in
 * heldPrimitives. Re-creation gives them back, builds new primitives around the switch state,
 * which stays registered, and ends the deployment. Reload is refused while deployed; otherwise it
 * tears down what is loaded and loads again. Request handlers borrow from the registries for the
 * length of one call, and cleanup steps run through runAlways so that an earlier error does not
 * skip them.
 */
#include "switchDriver/tRegisterBasedSwitchDriver.h"

#include "connectionState/tSwitchState.h"
#include "hwPrimitives/fifo/tVOLXA2FIFOPrimitive.h"
#include "hwPrimitives/moduleStatus/tModuleStatus.h"
#include "interfaces/iFIFOPrimitive.h"
#include "interfaces/iImmediateModePrimitive.h"
#include "interfaces/iReadHWRelayState.h"
#include "interfaces/iRelayCount.h"
#include "interfaces/iTimingPrimitive.h"
#include "lib/utils/blockItems.h"
#include "registry/createCommandByName.h"
#include "registry/registries.h"
#include "switchDriver/controlCodes.h"
#include "switchDriver/registration.h"

namespace nQVKOR100 {
namespace {

// Borrows an object beyond the current scope, until giveBack. A pointer that is already set is
// kept, so holding the same set twice does not borrow its objects twice.
template <class T> void hold(tPrimitivePool<T>& registry, const tGUID& owner, T*& object, tStatus2& status) noexcept
{
    if (object == nullptr) object = registry.get(owner, nullptr, status);
}

template <class T> void giveBack(tPrimitivePool<T>& registry, const tGUID& owner, T*& object, tStatus2& status) noexcept
{
    // The release runs even when status already has an error, so one failed give-back does not
    // keep the objects after it borrowed.
    runAlways(status, [&](tStatus2& own) { registry.release(owner, object, own); });
    if (status.isNotFatal()) object = nullptr;
}

// The one FIFO primitive with an option, the VOLX A2's; null for every other.
tVOLXA2FIFOPrimitive* withFIFOOption(iFIFOPrimitive* fifo) noexcept
{
    return nQVULM100::castableCast<tVOLXA2FIFOPrimitive>(fifo);
}

}  // namespace

void tRegisterBasedSwitchDriver::initialize(const tGUID& guid, u32 id, tStatus2& status) noexcept
{
    // tDriver declares initialize pure virtual but gives it a body, which this qualified call
    // reaches.
    tDriver::initialize(guid, id, status);
}

void tRegisterBasedSwitchDriver::configure(
    iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (status.isNotFatal()) tDriver::configure(in, out, status);
}

// The system creates the command once, from configure; one left from a configure that failed is
// deleted, so that a second configure leaks nothing.
void tRegisterBasedSwitchDriver::createCommand(const char* className, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // The loaded switch state is handed this command too, so the command may be replaced only
    // while no state uses it. tDriver keeps to this by refusing configure while `configured` is 1.
    deleteCommand();
    withBrokerCode(status, [&](i32& code) { command = createCommandByName(className, code); });
}

void tRegisterBasedSwitchDriver::setImmediateExecuteTime(tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (command == nullptr) {
        setError(status, kStatusNoCommand);
        return;
    }
    // The primitive is looked up in the registry, so this works only after registration. The loan
    // ends with the function.
    tBorrowed<iImmediateModePrimitive> immediate(immediateModePrimitiveRegistry(), driverGUID, status);
    if (!immediate) return;
    // The command supplies the time in microseconds, and the primitive receives it together with
    // kTimeBase.
    u32 time = command->getMaxTypicalImmediateCommandExecuteTimeInMicroseconds(status);
    immediate->setImmediateExecuteTime(tTimingInfo::kTimeBase, time, status);
}

void tRegisterBasedSwitchDriver::reportDriveLimitExceeded(tStatus2& status) noexcept
{
    raiseStatus200671(driverGUID, status);
}

u32 tRegisterBasedSwitchDriver::queryPowerFlag(tStatus2&) noexcept { return 0; }

iAnalogBusReservation* tRegisterBasedSwitchDriver::getAnalogBusReservation(tStatus2&) noexcept
{
    // The answer is not null, so requireReservation does not report -223100 for these drivers; how
    // a reservation call ends is left to the object. The caller borrows it and must not delete it.
    return &unsupportedAnalogBusReservation;
}

void tRegisterBasedSwitchDriver::writeFlashImage(
    iControlParameterBlock*, iControlParameterBlock*, tStatus2& status) noexcept
{
    // The flash codes have rows in the table below, so they end in this error here instead of
    // going on to tDriver's dispatch.
    raiseStatus200193(driverGUID, status);
}

void tRegisterBasedSwitchDriver::dumpFlash(iControlParameterBlock*, iControlParameterBlock*, tStatus2& status) noexcept
{
    raiseStatus200193(driverGUID, status);
}

void tRegisterBasedSwitchDriver::getArchitectureGeneration(
    iControlParameterBlock*, iControlParameterBlock* out, tStatus2& status) noexcept
{
    static constexpr u32 kFirstGeneration = 1;
    // A request without an output block is accepted and simply gets no answer.
    if (out != nullptr) writeU32(*out, kFirstGeneration, status);
}

void tRegisterBasedSwitchDriver::setArchitectureFlag(u32, tStatus2& status) noexcept
{
    raiseStatus200193(driverGUID, status);
}

u32 tRegisterBasedSwitchDriver::getArchitectureFlag(tStatus2& status) noexcept
{
    raiseStatus200193(driverGUID, status);
    return 0;
}

u32 tRegisterBasedSwitchDriver::usesDigitalResources(tStatus2& status) noexcept
{
    // The condition covers the whole conjunction: 4 configured ports give 1, while 0 ports give 0,
    // as does any port count when status already has an error.
    return status.isNotFatal() && digitalPortCount > 0 ? 1 : 0;
}

// Runs all three steps whatever fails and drops their errors, as there is no caller to take them.
// The primitives go before the hardware is released. The steps are virtual, so a call from this
// class's own destructor would no longer reach a concrete driver's overrides.
void tRegisterBasedSwitchDriver::tearDownDevice() noexcept
{
    tStatus2 dropped;
    runAlways(dropped, [&](tStatus2& own) { destroyPrimitives(own); });
    runAlways(dropped, [&](tStatus2& own) { unregisterPrimitives(own); });
    runAlways(dropped, [&](tStatus2& own) { releaseHardware(own); });
}

// Deploy, re-creation and reload.

void tRegisterBasedSwitchDriver::deploy(iControlParameterBlock*, iControlParameterBlock*, tStatus2& status) noexcept
{
    // A second deploy succeeds without reserving or borrowing again.
    if (status.isFatal() || deployed != 0) return;
    reserveResources(status);
    reserveRouting(status);
    if (status.isFatal()) {
        // The release gets a status of its own, because status already has the error that brought
        // control here.
        runAlways(status, [&](tStatus2& own) { releaseResources(own); });
        return;
    }
    holdPrimitives(heldPrimitives, status);
    if (status.isFatal()) {
        // Borrowing may have stopped partway, so what was obtained is given back first and the
        // resources after it, in reverse order of acquisition. `deployed` stays 0, and a later
        // deploy starts afresh.
        runAlways(status, [&](tStatus2& own) { returnPrimitives(heldPrimitives, own); });
        runAlways(status, [&](tStatus2& own) { releaseResources(own); });
        return;
    }
    deployed = 1;
}

// Stops nowhere by itself: after an error the set may be partly filled, and the caller must pass
// it to returnPrimitives, as deploy does.
void tRegisterBasedSwitchDriver::holdPrimitives(tPrimitiveSet& set, tStatus2& status) noexcept
{
    hold(fifoPrimitiveRegistry(), driverGUID, set.fifo, status);
    hold(switchStateRegistry(), driverGUID, set.switchState, status);
    hold(moduleStatusRegistry(), driverGUID, set.moduleStatus, status);
    hold(immediateModePrimitiveRegistry(), driverGUID, set.immediateMode, status);
    hold(timingPrimitiveRegistry(), driverGUID, set.timing, status);
    hold(relayCountRegistry(), driverGUID, set.relayCount, status);
    hold(readHWRelayStateRegistry(), driverGUID, set.readHWRelayState, status);
}

void tRegisterBasedSwitchDriver::returnPrimitives(tPrimitiveSet& set, tStatus2& status) noexcept
{
    // Does nothing when entered with an error, so a caller that is cleaning up after one must call
    // it through runAlways.
    if (status.isFatal()) return;
    giveBack(fifoPrimitiveRegistry(), driverGUID, set.fifo, status);
    giveBack(switchStateRegistry(), driverGUID, set.switchState, status);
    giveBack(moduleStatusRegistry(), driverGUID, set.moduleStatus, status);
    giveBack(immediateModePrimitiveRegistry(), driverGUID, set.immediateMode, status);
    giveBack(timingPrimitiveRegistry(), driverGUID, set.timing, status);
    giveBack(relayCountRegistry(), driverGUID, set.relayCount, status);
    giveBack(readHWRelayStateRegistry(), driverGUID, set.readHWRelayState, status);
}

// For re-creation, where the switch state already has its entry. The answer is the kinds that were
// stored, which discardRecreated needs to undo a partial registration.
u32 tRegisterBasedSwitchDriver::registerPrimitivesExceptSwitchState(tPrimitiveSet& set, tStatus2& status) noexcept
{
    return registerSet(driverGUID, set, tWithSwitchState::kNo, status);
}

void tRegisterBasedSwitchDriver::recreatePrimitives(
    iControlParameterBlock*, iControlParameterBlock*, tStatus2& status) noexcept
{
    // Without a deployment there is nothing to re-create, and the request ends without an error.
    if (status.isFatal() || deployed != 1) return;
    if (command == nullptr) {
        setError(status, kStatusNoCommand);
        return;
    }
    // The driver's own loans end first: the primitives are about to be deleted, and the switch
    // state is borrowed again further down.
    runAlways(status, [&](tStatus2& own) { returnPrimitives(heldPrimitives, own); });
    // The switch state stays registered: it must not keep pointing at the primitives deleted below.
    if (tSwitchState* loaded = switchStateRegistry().peek(driverGUID))
        runAlways(
            status, [&](tStatus2& own) { loaded->initializeMembers(command, nullptr, nullptr, driverGUID, own); });
    // The old primitives and their six entries go before the hardware is released and initialised
    // again; the new ones are then created on the fresh hardware and need the entries free.
    runAlways(status, [&](tStatus2& own) { destroyPrimitives(own); });
    fifoPrimitiveRegistry().remove(driverGUID);
    timingPrimitiveRegistry().remove(driverGUID);
    moduleStatusRegistry().remove(driverGUID);
    immediateModePrimitiveRegistry().remove(driverGUID);
    relayCountRegistry().remove(driverGUID);
    readHWRelayStateRegistry().remove(driverGUID);
    runAlways(status, [&](tStatus2& own) { releaseHardware(own); });
    runAlways(status, [&](tStatus2& own) { initializeHardware(simulated, own); });
    tSwitchState* state = nullptr;
    runAlways(status, [&](tStatus2& own) { state = switchStateRegistry().get(driverGUID, nullptr, own); });
    if (state == nullptr) return;

    // After an error nothing is created, so that a retry finds nothing half made; `deployed`
    // stays 1 for it.
    if (status.isNotFatal()) {
        tPrimitiveSet set;
        // Creation takes the timing information from the surviving switch state, so settings kept
        // there carry over to the new primitives.
        runAlways(status, [&](tStatus2& own) {
            createPrimitives(simulated, set, primitiveCreationValue, state->getTimingInfoRef(own), own);
        });
        state->initialize(command, set.immediateMode, set.moduleStatus, driverGUID, status);
        u32 registered = 0;
        // Registration runs even after a failed creation; the bits it answers tell
        // discardRecreated which entries to take back.
        runAlways(status, [&](tStatus2& own) { registered = registerPrimitivesExceptSwitchState(set, own); });
        // Has to follow registration, since setImmediateExecuteTime borrows the new primitive from
        // its registry.
        if (status.isNotFatal() && isImmediateExecuteTimeEnabled(status) != 0) setImmediateExecuteTime(status);
        if (status.isFatal()) {
            // The switch state outlives the failed set, so its pointers are cleared before
            // discardRecreated deletes the objects.
            runAlways(
                status, [&](tStatus2& own) { state->initializeMembers(command, nullptr, nullptr, driverGUID, own); });
            discardRecreated(set, registered, status);
        }
    }
    // The hardware was initialised anew beneath the state's record, so the state is marked dirty
    // after success and failure alike, and before its release lets another user borrow it.
    runAlways(status, [&](tStatus2& own) { state->setDirty(own); });
    runAlways(status, [&](tStatus2& own) { switchStateRegistry().release(driverGUID, state, own); });
    if (status.isFatal()) return;
    // Reached only on success: the device must be deployed again, and an earlier command failure
    // no longer counts against it.
    deployed = 0;
    commandFailed = 0;
}

// Takes entries out first, using the registered bits, then lets the driver destroy its primitives,
// and last deletes the objects that no registry took.
void tRegisterBasedSwitchDriver::discardRecreated(tPrimitiveSet& set, u32 registered, tStatus2& status) noexcept
{
    removeRegistered(driverGUID, registered, set);
    runAlways(status, [&](tStatus2& own) { destroyPrimitives(own); });
    deleteUnregistered(set);
}

void tRegisterBasedSwitchDriver::reload(
    iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (deployed == 1) {
        setErrorWithGUID(status, kStatusReloadWhileDeployed, driverGUID);
        return;
    }
    // Both blocks are checked before teardown, so a request lacking one leaves the loaded state in
    // place.
    if (!requireBlock(in, status) || !requireBlock(out, status)) return;
    tName oldTopologyName;
    // teardown fills in the old topology name, which could not be read from the state afterwards;
    // reloadSwitchState gets it as a view, so the local must live until that call returns.
    teardown(oldTopologyName, status);
    if (status.isNotFatal()) reloadSwitchState(in, out, oldTopologyName.str(), status);
}

// The requests of 1012 to 1034 that are served here; the others go to tDriver's dispatch.

tRegisterBasedSwitchDriver::tOwnHandler tRegisterBasedSwitchDriver::getOwnHandler(u32 code) noexcept
{
    struct tRow {
        u32 code;
        tOwnHandler handler;
    };
    // This table is searched before tDriver sees the code, so adding a row here takes that code
    // away from tDriver's dispatch.
    static constexpr tRow kRows[] = {
        {kControlSetCloseSettlingTime, &tRegisterBasedSwitchDriver::setTimingCloseSettlingTime},
        {kControlGetCloseSettlingTime, &tRegisterBasedSwitchDriver::getCloseSettlingTime},
        {kControlSetFIFOOption, &tRegisterBasedSwitchDriver::setFIFOOption},
        {kControlGetFIFOOption, &tRegisterBasedSwitchDriver::getFIFOOption},
        {kControlGetImmediateExecuteTime, &tRegisterBasedSwitchDriver::getImmediateExecuteTime},
        {kControlSetArchitectureFlag, &tRegisterBasedSwitchDriver::setArchitectureFlagRequest},
        {kControlGetArchitectureFlag, &tRegisterBasedSwitchDriver::getArchitectureFlagRequest},
        {kControlGetFIFOSpace, &tRegisterBasedSwitchDriver::getFIFOSpace},
        {kControlGetArchitectureGeneration, &tRegisterBasedSwitchDriver::getArchitectureGeneration},
        {kControlWriteFlashImage, &tRegisterBasedSwitchDriver::writeFlashImage},
        {kControlDumpFlash, &tRegisterBasedSwitchDriver::dumpFlash},
    };
    for (const tRow& row : kRows)
        if (row.code == code) return row.handler;
    return nullptr;
}

// Errors of the codes served here get no driver GUID item from the dispatch.
void tRegisterBasedSwitchDriver::control(
    u32 code, iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (tOwnHandler handler = getOwnHandler(code)) {
        (this->*handler)(in, out, status);
        return;
    }
    tDriver::control(code, in, out, status);
}

void tRegisterBasedSwitchDriver::setTimingCloseSettlingTime(
    iControlParameterBlock* in, iControlParameterBlock*, tStatus2& status) noexcept
{
    if (!requireBlock(in, status)) return;
    u32 time = readU32(*in, status);
    auto state = borrowSwitchState(status);
    if (!state) return;
    // The time is kept in two places, through the driver's virtual setter and in the switch
    // state's timing information, which getCloseSettlingTime reads. Both come after the borrow, so
    // a refused borrow changes neither.
    setCloseSettlingTime(time, status);
    state->getTimingInfoRef(status).setCloseSettlingTime(time, status);
}

void tRegisterBasedSwitchDriver::getCloseSettlingTime(
    iControlParameterBlock*, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (!requireBlock(out, status)) return;
    auto state = borrowSwitchState(status);
    if (!state) return;
    writeU32(*out, state->getTimingInfoRef(status).getCloseSettlingTime(), status);
}

void tRegisterBasedSwitchDriver::setFIFOOption(
    iControlParameterBlock* in, iControlParameterBlock*, tStatus2& status) noexcept
{
    if (!requireBlock(in, status)) return;
    // Borrowed only so that nobody else holds it.
    auto state = borrowSwitchState(status);
    if (!state) return;
    u32 value = readU32(*in, status);
    tBorrowed<iFIFOPrimitive> fifo(fifoPrimitiveRegistry(), driverGUID, status);
    if (!fifo) return;
    if (tVOLXA2FIFOPrimitive* a2 = withFIFOOption(fifo.get()))
        a2->setAnalogBusFlag(value);
    else
        raiseStatus200197(driverGUID, kPropertyFIFOValue, status);
}

void tRegisterBasedSwitchDriver::getFIFOOption(
    iControlParameterBlock*, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (!requireBlock(out, status)) return;
    // A quiet look, without borrowing: a device without a FIFO entry answers as one without the option.
    u32 value = 0;
    if (const tVOLXA2FIFOPrimitive* a2 = withFIFOOption(fifoPrimitiveRegistry().peek(driverGUID)))
        value = a2->getAnalogBusFlag();
    else
        raiseStatus200197(driverGUID, kPropertyFIFOValue, status);
    writeU32(*out, value, status);
}

void tRegisterBasedSwitchDriver::getImmediateExecuteTime(
    iControlParameterBlock*, iControlParameterBlock* out, tStatus2& status) noexcept
{
    // The number answered is the enable flag from configuration value 3, not a duration.
    if (requireBlock(out, status)) writeU32(*out, immediateExecuteTimeEnabled, status);
}

void tRegisterBasedSwitchDriver::setArchitectureFlagRequest(
    iControlParameterBlock* in, iControlParameterBlock*, tStatus2& status) noexcept
{
    static constexpr u32 kFlagWithoutInput = 1;
    // A request without an input block means 1. In this class the value makes no difference, as
    // setArchitectureFlag refuses whatever it is given.
    u32 value = in != nullptr ? readU32(*in, status) : kFlagWithoutInput;
    setArchitectureFlag(value, status);
}

void tRegisterBasedSwitchDriver::getArchitectureFlagRequest(
    iControlParameterBlock*, iControlParameterBlock* out, tStatus2& status) noexcept
{
    u32 value = getArchitectureFlag(status);
    if (out != nullptr) writeU32(*out, value, status);
}

void tRegisterBasedSwitchDriver::getFIFOSpace(
    iControlParameterBlock*, iControlParameterBlock* out, tStatus2& status) noexcept
{
    u32 used = 0;
    u32 free = 0;
    u32 bitsPerWord = 0;
    {
        // The inner scope gives back the FIFO primitive and then the switch state before the
        // output is written. If either borrow fails, the three numbers stay 0 and status holds the
        // error.
        auto state = borrowSwitchState(status);
        if (state) {
            tBorrowed<iFIFOPrimitive> fifo(fifoPrimitiveRegistry(), driverGUID, status);
            if (fifo) fifo->getFIFOSpace(used, free, bitsPerWord, status);
        }
    }
    // The output block is checked only here, so a request without one still performs the query and
    // reports its errors.
    if (out == nullptr) return;
    writeU32(*out, used, status);
    writeU32(*out, free, status);
    writeU32(*out, bitsPerWord, status);
}

}  // namespace nQVKOR100
