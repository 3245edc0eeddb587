// The entry operations: the reservation's lock around a list of requests, the undo of a list that
// failed part of the way, and the path-capability answer.
#include "pathManager/tPathManager.h"

#include "status/raisers.h"

namespace nQVKOR100 {

namespace {

using nQVMARL100::tPathCapability;

// Holds the reservation's lock, when it asks for one, from before the first request to after the
// last. Unlocking has a status of its own, whose outcome is dropped.
class tReservationLock {
public:
    tReservationLock(iAnalogBusReservation& reservation, tStatus2& status, bool wanted = true) noexcept
        : reservation_(reservation)
    {
        // On each of these early exits taken_ stays false, so the destructor unlocks nothing.
        if (!wanted || status.isFatal() || reservation.isLockNeeded(status) == 0) return;
        reservation.lock(status);
        // A lock call that failed is not matched by an unlock.
        taken_ = status.isNotFatal();
    }
    ~tReservationLock()
    {
        if (!taken_) return;
        // A fresh status lets the unlock run without the failure that the caller's status may
        // hold, and keeps that status as the operation left it.
        tStatus2 dropped;
        reservation_.unlock(dropped);
    }
    // A copy would unlock the same reservation a second time.
    tReservationLock(const tReservationLock&) = delete;
    tReservationLock& operator=(const tReservationLock&) = delete;

private:
    iAnalogBusReservation& reservation_;
    bool taken_ = false;
};

// A getter's failure stays in status and the model is returned regardless, so status has to be
// tested as well.
tPathModel modelOf(tSwitchState& state, iAnalogBusReservation& reservation, tStatus2& status) noexcept
{
    return {state.getConnectionStateMatrixRef(status), state.getMUXListRef(status), state.getSwitchChannelsRef(status),
        state.getRelayActionsForDirectConnectionRef(status), state.getRelayNamesAndIDRef(status), reservation};
}

void resetAction(tTerminalAction& action, tStatus2& status) noexcept
{
    withBrokerCode(status, [&](i32& code) { action.reset(code); });
}

}  // namespace

// All or nothing: the requests are applied in list order, and when one fails those before it are
// undone. The caller's positions are written only on success.
void tPathManager::getRelayActions(tTerminalActions& actions, tRelayActions& relayActions, tSwitchState& state,
    iAnalogBusReservation& reservation, tStatus2& status, tRecordedPositions* positions) noexcept
{
    if (status.isFatal()) return;
    const tGUID device = state.getDeviceGUID(status);
    tPathModel model = modelOf(state, reservation, status);
    // Declared before any request is applied and released on return, so the undo below also runs
    // under the lock.
    tReservationLock lock(reservation, status);
    tRecordedPositions recordedAt;  // of each request's route, where a disconnect found it
    // Sizing comes before the first request, so running out of memory leaves nothing to undo, and
    // recordedAt has an entry for every index used below.
    if (status.isNotFatal() && !recordedAt.resize(actions.size(), tConnectionStateMatrix::kNoPath))
        setOutOfMemory(status);
    u64 applied = 0;  // in the end, the failing request
    // The count moves only after a success. With three requests and the last one failing, applied
    // stops at 2, and the undo takes index 1, then 0.
    while (status.isNotFatal() && applied < actions.size()) {
        applyRequest(actions[applied], false, recordedAt[applied], model, relayActions, status);
        if (status.isNotFatal()) ++applied;
    }
    if (status.isNotFatal()) {
        if (positions != nullptr) *positions = std::move(recordedAt);
        return;
    }
    // Each request before the failing one has been rewritten into its explicit-path form; taking
    // them back in reverse order returns every channel, hop and recorded path to where it was.
    for (u64 i = applied; i-- > 0;) {
        // The status is already fatal here, so each undo works on a status of its own; the test in
        // the loop header comes before the decrement, so index 0 is handled and the unsigned
        // counter ends the loop there.
        runAlways(
            status, [&](tStatus2& own) { applyRequest(actions[i], true, recordedAt[i], model, relayActions, own); });
    }
    attachDriverGUID(device, status);
}

// Expects the actions as getRelayActions left them, with the positions it handed out, index for
// index. It stops at the first failure.
void tPathManager::getReverseRelayActions(tTerminalActions& actions, tRelayActions& relayActions, tSwitchState& state,
    iAnalogBusReservation& reservation, tStatus2& status, const tRecordedPositions* positions) noexcept
{
    if (status.isFatal()) return;
    const tGUID device = state.getDeviceGUID(status);
    tPathModel model = modelOf(state, reservation, status);
    tReservationLock lock(reservation, status);
    // Without the positions, the routes that the list disconnected go back at the end of the
    // recorded paths.
    for (u64 i = actions.size(); i-- > 0 && status.isNotFatal();) {
        // A list shorter than the actions is accepted: with three actions and two positions, index
        // 2 gets kNoPath while 1 and 0 get their own entries.
        u64 recordedAt =
            positions != nullptr && i < positions->size() ? (*positions)[i] : tConnectionStateMatrix::kNoPath;
        applyRequest(actions[i], true, recordedAt, model, relayActions, status);
    }
    attachDriverGUID(device, status);
}

void tPathManager::claimEstablishedRoutes(
    tSwitchState& state, iAnalogBusReservation& reservation, tLocking locking, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    const tGUID device = state.getDeviceGUID(status);
    tPathModel model = modelOf(state, reservation, status);
    tReservationLock lock(reservation, status, locking == tLocking::kTake);
    const auto& names = model.matrix.getNames().elements();
    // Gathers lines across all paths, not per path, so a failure on a late path also gives back
    // what earlier paths claimed.
    tLines claimed;
    for (const nQVVEK100::tVector<u32>& path : model.matrix.getPaths()) {
        if (status.isFatal()) break;
        // A path recorded without its ends connected is no route that stands.
        if (path.size() < 2 || model.matrix.areConnected(path.front(), path.back()) == 0) continue;
        tRoute route;
        for (u32 index : path) {
            // The break leaves only the inner loop; the fatal status then ends the outer one
            // before the incomplete route is used.
            if (index >= names.size()) {
                setError(status, kStatusInvalidArgument);
                break;
            }
            route.pushBack(names[index]);
        }
        if (status.isFatal() || failedToGrow(route, status)) break;
        // Walks neighbouring pairs: a route of four names gives three hops, starting at k = 0, 1
        // and 2.
        for (u64 k = 0; k + 1 < route.size() && status.isNotFatal(); ++k) {
            const tNameView a = route[k].str();
            const tNameView b = route[k + 1].str();
            if (areAnalogBusLinesFree(a, b, model, status) != 0) {
                claimHopLines(
                    a, b, model.directConnections.getRelayActionsForConnect(a, b, status), claimed, model, status);
                continue;
            }
            // The explanation concerns the ends of the whole route, not the blocked hop. The
            // general error is raised only if neither end produced a more specific one.
            explainUnavailable(route.front().str(), model, status);
            explainUnavailable(route.back().str(), model, status);
            if (status.isNotFatal()) raiseStatus200180(kNullGUID, route.front().str(), route.back().str(), status);
        }
    }
    if (status.isFatal()) {
        for (u64 i = claimed.size(); i-- > 0;) {
            // A new status for each line keeps one failed release from affecting the next.
            tStatus2 own;
            reservation.unreserveLine(claimed[i], own);
        }
    }
    attachDriverGUID(device, status);
}

// Connects nothing: an action with a route is rewritten as a kConnectPath request. The capability
// is that of the last action judged, and an empty list leaves it unchanged.
void tPathManager::findPath(tTerminalActions& actions, tPathCapability& capability, tSwitchState& state,
    iAnalogBusReservation& reservation, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    const tGUID device = state.getDeviceGUID(status);
    tPathModel model = modelOf(state, reservation, status);
    tReservationLock lock(reservation, status);
    // Every action is judged on the same state; an answer other than "available" or "in use at
    // present" ends the list.
    for (tTerminalAction& action : actions) {
        if (status.isFatal()) break;
        // The model is shared by the whole list, so the search count starts again for each action.
        model.searchWork = 0;
        const tNameView ch1 = action.first.str();
        const tNameView ch2 = action.second.str();
        const tSwitchChannelData& data1 = model.channels.getSwitchChannelDataRef(ch1, status);
        const tSwitchChannelData& data2 = model.channels.getSwitchChannelDataRef(ch2, status);
        if (status.isFatal()) break;
        // Tested after both lookups, so a lookup that fails is reported through status and not as
        // an unsupported path.
        if (sameName(ch1, ch2)) {
            capability = nQVMARL100::kPathUnsupported;
            resetAction(action, status);
            break;
        }
        const tEnds ends = endsOf(ch1, ch2, model);
        if (model.matrix.areConnected(ends.firstIndex, ends.lastIndex) != 0) {
            capability = nQVMARL100::kPathExists;
            tRoute route;
            findEstablishedRoute(ends, route, model, status);
            // The names in ch1 and ch2 come from the action itself, so it is reset only after
            // their last use.
            resetAction(action, status);
            if (status.isNotFatal()) {
                action.type = tAction::kConnectPath;
                action.path = std::move(route);
            }
            break;
        }
        const u32 possible = isRoutePossible(ch1, ch2, 0, model, status);
        if (status.isFatal()) break;
        // The first matching reason wins. Two different non-empty sources conflict, but an empty
        // source conflicts with nothing; the MUX test is asked in both directions.
        tPathCapability refusal = nQVMARL100::kPathAvailable;
        if (possible == 0)
            refusal = nQVMARL100::kPathUnsupported;
        else if (!data1.source.empty() && !data2.source.empty() && !sameName(data1.source, data2.source))
            refusal = nQVMARL100::kSourceConflict;
        else if (data1.getUsage(status) == nQVMARL100::kReservedForRouting ||
            data2.getUsage(status) == nQVMARL100::kReservedForRouting)
            refusal = nQVMARL100::kChannelNotAvailable;
        else if (isMUXConflict(ch1, ch2, model, status) != 0 || isMUXConflict(ch2, ch1, model, status) != 0)
            refusal = nQVMARL100::kResourceInUse;
        // The tests above can fail themselves, so status is checked before their result becomes
        // the answer.
        if (status.isFatal()) break;
        if (refusal != nQVMARL100::kPathAvailable) {
            capability = refusal;
            resetAction(action, status);
            break;
        }
        tRoute route;
        u32 length = 0;
        const u32 found = findShortestRoute(ends, 0, length, route, model, status);
        if (status.isFatal()) break;
        if (found == 0) {
            // The action keeps its original form here, and the next one is still judged.
            capability = nQVMARL100::kResourceInUse;
            continue;
        }
        resetAction(action, status);
        if (status.isFatal()) break;
        action.type = tAction::kConnectPath;
        action.path = std::move(route);
        capability = nQVMARL100::kPathAvailable;
    }
    // The loop is left by break and never by return, so failures inside it also reach this call.
    attachDriverGUID(device, status);
}

}  // namespace nQVKOR100
