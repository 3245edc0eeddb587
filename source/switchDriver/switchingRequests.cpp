// The requests that switch relays and report the device's model: connect and disconnect by
// channel (1008), raw relay actions (1009, 1010, 1011), path queries (1014), the reset to the
// loaded state (1020) and the negotiated reports (1003, 1021, 1024).
#include "connectionState/tSwitchState.h"
#include "hwPrimitives/moduleStatus/tModuleStatus.h"
#include "pathManager/tPathManager.h"
#include "switchDriver/negotiation.h"
#include "switchDriver/tDriver.h"
#include "switchDriver/tSettleManager.h"

#include <utility>

namespace nQVKOR100 {
namespace {

// Lets the static deserializers, which report through an i32 code, work with a tStatus2. Both list
// types take their arguments in the same order: list, reader, code.
template <class List, class Read>
void readList(iControlParameterBlock& in, List& list, tStatus2& status, Read&& read) noexcept
{
    withBrokerCode(status, [&](i32& code) { read(list, in.getReader(), code); });
}

void readTerminalActions(iControlParameterBlock& in, tTerminalActions& actions, tStatus2& status) noexcept
{
    readList(in, actions, status, tTerminalActions::deserialize);
}

void readRelayActions(iControlParameterBlock& in, tRelayActions& actions, tStatus2& status) noexcept
{
    readList(in, actions, status, tRelayActions::deserialize);
}

}  // namespace

void tDriver::serializeSwitchState(iControlParameterBlock*, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (!requireBlock(out, status)) return;
    auto state = borrowSwitchState(status);
    if (!state) return;
    // The loan is a local of this method, so the state stays borrowed until negotiate has
    // returned.
    negotiate(*out, status, [&](iControlParameterBlock& block, tStatus2& own) { state->serialize(block, own); });
}

void tDriver::getTopologyName(iControlParameterBlock*, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (!requireBlock(out, status)) return;
    auto state = borrowSwitchState(status);
    if (!state) return;
    // The name is taken from the borrowed state, and the loan lasts until it has been written.
    tNameView name = state->getTopologyNameRef(status).str();
    negotiate(*out, status, [&](iControlParameterBlock& block, tStatus2& own) { writeName(block, name, own); });
}

void tDriver::getTopologyAndPaths(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (!passesPreviousFailureCheck(status)) return;
    if (!requireBlock(in, status) || !requireBlock(out, status)) return;
    auto state = borrowSwitchState(status);
    if (!state) return;
    enum tSelector : i32 { kEstablishedPaths = 0, kLazyMUXPaths = 1 };
    i32 selector = readI32(*in, status);
    // Declared at this level because paths may point to it and the writer below still reads
    // through that pointer.
    tU32VectorList lazyPaths;
    const tU32VectorList* paths = &state->getConnectionStateMatrixRef(status).getPaths();
    // Selector 1 reports the lazy paths and 0 keeps the matrix's own list chosen above; any other
    // value, such as 2, is -223100.
    if (selector == kLazyMUXPaths) {
        getLazyMUXPaths(lazyPaths, status);
        paths = &lazyPaths;
    } else if (selector != kEstablishedPaths) {
        setError(status, kStatusInvalidArgument);
    }
    tNameView name = state->getTopologyNameRef(status).str();
    negotiate(*out, status, [&](iControlParameterBlock& block, tStatus2& own) {
        writeName(block, name, own);
        serializeU32VectorList(*paths, block, own);
    });
}

// Works in three stages: the path manager turns terminal actions into relay actions and updates
// the model, the command object turns those into words, and the words go to the module. A failure
// in the second stage is undone in the model; a failure in the third is recorded by
// executeImmediateCommands.
void tDriver::executeTerminalActions(iControlParameterBlock* in, iControlParameterBlock*, tStatus2& status) noexcept
{
    if (!passesPreviousFailureCheck(status)) return;
    if (command == nullptr) {
        setError(status, kStatusNoCommand);
        return;
    }
    if (!requireBlock(in, status)) return;
    tTerminalActions actions;
    readTerminalActions(*in, actions, status);
    auto state = borrowSwitchState(status);
    if (!state) return;
    // Must come before the routing, which is worked out from the state: a dirty state does not
    // reliably say where the relays stand.
    resetWhenDirty(*state, status);
    iAnalogBusReservation* reservation = requireReservation(status);
    if (reservation == nullptr) return;
    tRelayActions relayActions;
    // Filled while routing and handed to getReverseRelayActions if the words cannot be made, so
    // both calls must get the same object.
    tPathManager::tRecordedPositions positions;
    tPathManager::getRelayActions(actions, relayActions, *state, *reservation, status, &positions);
    // A request the path manager refused has been taken back by it.
    if (status.isFatal()) return;

    // The lazy paths follow the model: they change only together with a routing that stays.
    tLazyMUXPaths lazyPaths = lazyMUXPaths;
    // The working copy signals a failed allocation through its own flag, which has to be carried
    // into the status by hand.
    if (lazyPaths.failed()) setOutOfMemory(status);
    // Changes the copy only; the driver's lazy paths stay as they were if a later step gives up.
    recordLazyMUXPaths(actions, *state, lazyPaths, status);
    u32 countUsage = status.isNotFatal() ? state->getRelayStateRef(status).getUsageCountingFlag() : 0;
    tCommandList words;
    u32 exceeded = command->getImmediateCommands(relayActions, words, *state, countUsage, status);
    failedToGrow(words, status);
    // The exceeded limit arrives as a return value and not through the status, so both have to be
    // tested.
    if (exceeded != 0 || status.isFatal()) {
        // Nothing reaches the module, so the model must not say that the channels are connected.
        runAlways(status, [&](tStatus2& own) {
            // Asked for again on the separate status, since the request's own status may already
            // hold an error and requireReservation would then answer null.
            if (iAnalogBusReservation* again = requireReservation(own))
                tPathManager::getReverseRelayActions(actions, relayActions, *state, *again, own, &positions);
        });
        if (exceeded != 0) reportDriveLimitExceeded(status);
        return;
    }
    // The routing stays from here on, even when there are no words to write or the write fails, so
    // the lazy paths are taken over before the write.
    lazyMUXPaths = std::move(lazyPaths);
    if (!words.empty()) executeImmediateCommands(words, *state, status);
}

// Switches relays by name without the path manager, so no routing has to be taken back when the
// words are refused. Usage counting is passed as 0 here, while executeTerminalActions passes the
// state's flag.
void tDriver::executeRelayActions(iControlParameterBlock* in, iControlParameterBlock*, tStatus2& status) noexcept
{
    if (!passesPreviousFailureCheck(status)) return;
    if (command == nullptr) {
        setError(status, kStatusNoCommand);
        return;
    }
    if (!requireBlock(in, status)) return;
    tRelayActions actions;
    readRelayActions(*in, actions, status);
    auto state = borrowSwitchState(status);
    if (!state) return;
    resetWhenDirty(*state, status);
    const tRelayNamesAndID& relays = state->getRelayNamesAndIDRef(status);
    // The looked-up numbers are dropped; the lookup runs for its status alone. It stops at the
    // first name that raises an error, and executeImmediateCommands writes nothing on a failed
    // status. Actions other than open and close are not looked up.
    for (u64 i = 0; i < actions.size() && status.isNotFatal(); ++i)
        if (actions[i].type == tAction::kOpenRelay || actions[i].type == tAction::kCloseRelay)
            relays.getRelayNumber(actions[i].relay.str(), status);
    tCommandList words;
    u32 exceeded = command->getImmediateCommands(actions, words, *state, 0, status);
    failedToGrow(words, status);
    if (exceeded != 0) {
        reportDriveLimitExceeded(status);
        return;
    }
    if (!words.empty()) executeImmediateCommands(words, *state, status);
}

void tDriver::executeSettled(iControlParameterBlock* in, iControlParameterBlock*, tStatus2& status) noexcept
{
    if (!requireBlock(in, status)) return;
    tRelayActions actions;
    readRelayActions(*in, actions, status);
    settle(actions, status);
}

// A failed read in executeSettled ends at the first check, so no relay moves for a list that was
// not read whole. A missing command is reported ahead of an earlier command failure.
void tDriver::settle(const tRelayActions& actions, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (command == nullptr) {
        setError(status, kStatusNoCommand);
        return;
    }
    if (!passesPreviousFailureCheck(status)) return;
    // Kept as it is: the busy flag is the immediate-execute-time setting here, and `deployed` in 1011.
    u32 exceeded = tSettleManager::settle(
        driverGUID, command, actions, immediateExecuteTimeEnabled, deployed, commandFailed, status);
    if (exceeded != 0) reportDriveLimitExceeded(status);
}

// Answers 1 only when the actions were carried out, the module reports not busy and the release
// went through. Once the list is read and a command exists, the answer is written even after an
// error; before that point nothing is written.
void tDriver::executeAndTestSettled(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (!requireBlock(in, status) || !requireBlock(out, status)) return;
    tRelayActions actions;
    readRelayActions(*in, actions, status);
    if (status.isFatal()) return;
    if (command == nullptr) {
        setError(status, kStatusNoCommand);
        return;
    }
    // Stays 0 on each path that does not reach the busy test, including a refused earlier failure
    // and an exceeded drive limit.
    u32 settled = 0;
    if (passesPreviousFailureCheck(status)) {
        tSettleManager manager(driverGUID, command, actions, deployed, commandFailed, status);
        if (manager.driveLimitExceeded() != 0) {
            reportDriveLimitExceeded(status);
        } else if (status.isNotFatal()) {
            settled = manager.getModuleStatus()->refreshAndTestBusy(status) == 0 ? 1 : 0;
            // An unreadable module status counts as a failed command, so later requests that check
            // for a previous failure are stopped too.
            if (status.isFatal()) commandFailed = 1;
        }
        // Released by hand, so that an error from the release is in the status before the answer
        // is settled below.
        if (manager.isReleased() == 0) manager.release(status);
    }
    if (status.isFatal()) settled = 0;
    runAlways(status, [&](tStatus2& own) { writeU32(*out, settled, own); });
}

void tDriver::findPath(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (!requireBlock(in, status) || !requireBlock(out, status)) return;
    tTerminalActions actions;
    readTerminalActions(*in, actions, status);
    // An empty list finds nothing.
    nQVMARL100::tPathCapability capability = nQVMARL100::kPathUnsupported;
    {
        // This block ends the loan before the answer is negotiated, which needs only the
        // capability and the list.
        auto state = borrowSwitchState(status);
        if (!state) return;
        iAnalogBusReservation* reservation = requireReservation(status);
        if (reservation == nullptr) return;
        tPathManager::findPath(actions, capability, *state, *reservation, status);
    }
    negotiate(*out, status, [&](iControlParameterBlock& block, tStatus2& own) {
        writeU32(block, capability, own);
        withBrokerCode(own, [&](i32& code) { tTerminalActions::serialize(actions, block.getWriter(), code); });
    });
}

// Does not ask passesPreviousFailureCheck, because a successful reset is what clears that failure;
// with the check in place the driver could not recover this way.
void tDriver::resetSwitch(iControlParameterBlock*, iControlParameterBlock*, tStatus2& status) noexcept
{
    auto state = borrowSwitchState(status);
    if (!state) return;
    iAnalogBusReservation* reservation = requireReservation(status);
    if (reservation == nullptr) return;
    u32 lockNeeded = reservation->isLockNeeded(status);
    bool locked = false;
    if (status.isNotFatal() && lockNeeded != 0) {
        reservation->lock(status);
        // Remembers whether the lock was really obtained, so the end of the method unlocks only
        // what it locked.
        locked = status.isNotFatal();
    }
    if (lockNeeded != 0) reservation->releaseAllLines(status);
    // From here on the model is put back to the loaded state; a reset that then fails leaves the
    // module somewhere else, so the driver asks for another one.
    bool rewinding = status.isNotFatal();
    // Kept as it is: a dirty state drives the hardware to the old state before the loaded one.
    resetWhenDirty(*state, status);
    // Pairs, paths and path texts were saved together and go back in one call, so that they keep
    // matching each other.
    state->getConnectionStateMatrixRef(status).restoreSnapshot(
        pairBytesSnapshot, pathsSnapshot, pathTextsSnapshot, status);
    // The lazy paths follow the matrix, which holds the loaded paths again.
    if (status.isNotFatal()) lazyMUXPaths.clear();
    state->getRelayStateRef(status).assignBankStates(relayBankStates, status);
    state->restoreSwitchState(tSwitchStateTransitionOptimizationType::kReset, status);
    tSwitchChannels& channels = state->getSwitchChannelsRef(status);
    // Source and routing marks of the current routing are cleared before the loaded routes are
    // claimed below.
    channels.clearSourcesOfNonSourceChannels(status);
    channels.clearRoutedFrom(status);
    // The loaded routes stand again and claim again the lines released above.
    tPathManager::claimEstablishedRoutes(*state, *reservation, tPathManager::tLocking::kHeldByCaller, status);
    // Given back before the result is judged: an error from the return is merged into the status
    // and makes the reset count as failed.
    state.giveBack();
    if (locked) {
        tStatus2 dropped;
        // Uses a status that is then discarded, so an unlock error does not change the outcome of
        // the reset.
        reservation->unlock(dropped);
    }
    // There are three outcomes: success clears the failure, an error after the rewinding began
    // sets it, and an error before that, such as a refused lock, leaves the flag as it was.
    if (status.isNotFatal())
        commandFailed = 0;
    else if (rewinding)
        commandFailed = 1;
}

}  // namespace nQVKOR100
