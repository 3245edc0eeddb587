// The four requests and their checks: connect two channels, disconnect them, connect along a given
// path, disconnect a given path. A connect or disconnect that succeeds is rewritten as the
// explicit-path request of its route, so that it can be undone and inverted without a search.
#include "pathManager/tPathManager.h"

#include "status/raisers.h"

namespace nQVKOR100 {

namespace {

using nQVMARL100::kReservedForRouting;

// The action becomes an explicit-path request of the route; its channel names, trigger and time
// are dropped.
void rewrite(tTerminalAction& action, tAction::tType type, tRoute& route, tStatus2& status) noexcept
{
    withBrokerCode(status, [&](i32& code) { action.reset(code); });
    if (status.isFatal()) return;
    action.type = type;
    action.path = std::move(route);
}

bool emptyPath(const tRoute& path, tStatus2& status) noexcept
{
    if (!path.empty()) return false;
    setError(status, kStatusInvalidArgument);
    return true;
}

bool sameRoute(const tRoute& a, const tRoute& b, bool reversed) noexcept
{
    if (a.size() != b.size()) return false;
    for (u64 i = 0; i < a.size(); ++i)
        if (!sameName(a[i], b[reversed ? b.size() - 1 - i : i])) return false;
    return true;
}

}  // namespace

void tPathManager::applyRequest(tTerminalAction& action, bool inverse, u64& recordedAt, tPathModel& model,
    tRelayActions& relayActions, tStatus2& status) noexcept
{
    model.searchWork = 0;
    switch (action.type) {
    case tAction::kSettle:
    case tAction::kPassThrough:
    case tAction::kDelay:
    case tAction::kGenerateTrigger:
    case tAction::kWaitForTrigger:
        if (!inverse) {
            tRelayAction step;
            step.type = action.type;
            step.trigger = action.trigger;
            step.time = action.time;
            appendRelayAction(step, relayActions, status);
        }
        return;
    case tAction::kConnect:
        if (inverse)
            disconnectChannels(action, tUndo::kTakeBack, model, relayActions, status);
        else
            connectChannels(action, model, relayActions, status);
        return;
    case tAction::kDisconnect:
        if (inverse)
            connectChannels(action, model, relayActions, status);
        else
            recordedAt = disconnectChannels(action, tUndo::kNo, model, relayActions, status);
        return;
    case tAction::kConnectPath:
        if (inverse)
            disconnectExplicitPath(action, tUndo::kTakeBack, model, relayActions, status);
        else
            connectExplicitPath(action, tConnectionStateMatrix::kNoPath, tUndo::kNo, model, relayActions, status);
        return;
    case tAction::kDisconnectPath:
        if (inverse)
            connectExplicitPath(action, recordedAt, tUndo::kTakeBack, model, relayActions, status);
        else
            recordedAt = disconnectExplicitPath(action, tUndo::kNo, model, relayActions, status);
        return;
    default:
        // Relay opens and closes, and anything else, are not requests of the path manager.
        return;
    }
}

void tPathManager::connectChannels(
    tTerminalAction& action, tPathModel& model, tRelayActions& relayActions, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    const tNameView ch1 = action.first.str();
    const tNameView ch2 = action.second.str();
    const tSwitchChannelData& data1 = model.channels.getSwitchChannelDataRef(ch1, status);
    const tSwitchChannelData& data2 = model.channels.getSwitchChannelDataRef(ch2, status);
    if (status.isFatal()) return;
    const tEnds ends = endsOf(ch1, ch2, model);
    if (model.matrix.areConnected(ends.firstIndex, ends.lastIndex) != 0)
        return raiseStatus200179(kNullGUID, ch1, ch2, status);
    checkConnectable({ch1, data1}, {ch2, data2}, model, status);
    tRoute route;
    u32 length = 0;
    const u32 found = findShortestRoute(ends, 0, length, route, model, status);
    if (status.isFatal()) return;
    if (found == 0) {
        explainUnavailable(ch1, model, status);
        explainUnavailable(ch2, model, status);
        if (status.isNotFatal()) raiseStatus200180(kNullGUID, ch1, ch2, status);
        return;
    }
    connectAlongPath(route, ends, tConnectionStateMatrix::kNoPath, tUndo::kNo, model, relayActions, status);
    if (status.isNotFatal()) rewrite(action, tAction::kConnectPath, route, status);
}

u64 tPathManager::disconnectChannels(
    tTerminalAction& action, tUndo undo, tPathModel& model, tRelayActions& relayActions, tStatus2& status) noexcept
{
    if (status.isFatal()) return tConnectionStateMatrix::kNoPath;
    const tNameView ch1 = action.first.str();
    const tNameView ch2 = action.second.str();
    model.channels.getSwitchChannelDataRef(ch1, status);
    model.channels.getSwitchChannelDataRef(ch2, status);
    const tEnds ends = endsOf(ch1, ch2, model);
    if (status.isNotFatal() && model.matrix.areConnected(ends.firstIndex, ends.lastIndex) == 0)
        raiseStatus200182(kNullGUID, ch1, ch2, status);
    tRoute route;
    findEstablishedRoute(ends, route, model, status);
    const u64 recordedAt = disconnectAlongPath(route, ends, undo, model, relayActions, status);
    if (status.isNotFatal()) rewrite(action, tAction::kDisconnectPath, route, status);
    return recordedAt;
}

void tPathManager::connectExplicitPath(const tTerminalAction& action, u64 recordedAt, tUndo undo, tPathModel& model,
    tRelayActions& relayActions, tStatus2& status) noexcept
{
    if (status.isFatal() || emptyPath(action.path, status)) return;
    const tRoute& path = action.path;
    const tNameView first = path.front().str();
    const tNameView last = path.back().str();
    const tSwitchChannelData& firstData = model.channels.getSwitchChannelDataRef(first, status);
    const tSwitchChannelData& lastData = model.channels.getSwitchChannelDataRef(last, status);
    if (status.isFatal()) return;
    const tEnds ends = endsOf(first, last, model);
    if (model.matrix.areConnected(ends.firstIndex, ends.lastIndex) != 0)
        return raiseStatus200179(kNullGUID, first, last, status);
    checkConnectable({first, firstData}, {last, lastData}, model, status);
    validateExplicitPath(path, 0, model, status);
    connectAlongPath(path, ends, recordedAt, undo, model, relayActions, status);
}

u64 tPathManager::disconnectExplicitPath(const tTerminalAction& action, tUndo undo, tPathModel& model,
    tRelayActions& relayActions, tStatus2& status) noexcept
{
    if (status.isFatal() || emptyPath(action.path, status)) return tConnectionStateMatrix::kNoPath;
    const tEnds ends = endsOf(action.path.front(), action.path.back(), model);
    validatePathForDisconnect(action.path, ends, model, status);
    return disconnectAlongPath(action.path, ends, undo, model, relayActions, status);
}

void tPathManager::checkConnectable(
    tKnownChannel one, tKnownChannel other, tPathModel& model, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    const auto [ch1, data1] = one;
    const auto [ch2, data2] = other;
    if (sameName(ch1, ch2)) return raiseStatus200187(kNullGUID, ch1, status);
    if (!data1.source.empty() && !data2.source.empty() && !sameName(data1.source, data2.source))
        return raiseStatus200188(kNullGUID, ch1, ch2, data1.source, data2.source, status);
    if (data1.getUsage(status) == kReservedForRouting) return raiseStatus200189(kNullGUID, ch1, status);
    if (data2.getUsage(status) == kReservedForRouting) return raiseStatus200189(kNullGUID, ch2, status);
    checkMUXConflict(ch1, ch2, model, status);
}

void tPathManager::checkMUXConflict(tNameView a, tNameView b, tPathModel& model, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (isMUXConflict(a, b, model, status) != 0) return raiseStatus200200(kNullGUID, a, status);
    if (isMUXConflict(b, a, model, status) != 0) raiseStatus200200(kNullGUID, b, status);
}

u32 tPathManager::isMUXConflict(tNameView a, tNameView b, tPathModel& model, tStatus2& status) noexcept
{
    if (status.isFatal() || model.muxList.isMUXInputChannelInList(a, b, status) == 0) return 0;
    // a is a common channel and b one of its inputs: a conflict when a already joins any input.
    const tMUXList::tInputs* inputs = model.muxList.getMapRef().find(a);
    if (inputs == nullptr) return 0;
    for (const tName& input : *inputs)
        if (model.matrix.areDirectlyConnected(a, input) != 0) return 1;
    return 0;
}

// Walks the path hop by hop. While the later hops are checked, every hop before them is marked
// directly connected, its far channel visited and its MUX blocked, so that a path that comes back
// is refused; the marks come off again from the last hop back, and each hop's analog-bus lines are
// checked on the way back.
void tPathManager::validateExplicitPath(const tRoute& path, u32 k, tPathModel& model, tStatus2& status) noexcept
{
    if (status.isFatal() || k + 1ull >= path.size()) return;
    enum tBlocked : u8 { kNone, kFarChannel, kNearChannel };
    nQVVEK100::tVector<u8> entered;  // for each hop whose later hops were entered, the MUX it blocked
    if (!entered.reserve(path.size() - 1 - k)) return setOutOfMemory(status);
    u64 hop = k;
    for (;; ++hop) {
        const tNameView a = path[hop].str();
        const tNameView b = path[hop + 1].str();
        const tSwitchChannelData& farData = model.channels.getSwitchChannelDataRef(b, status);
        if (status.isFatal()) break;
        if (model.matrix.isNotVisited(b) == 0) {
            raiseStatus200183(kNullGUID, b, status);
            break;
        }
        if (sameName(a, b)) {
            raiseStatus200183(kNullGUID, a, status);
            break;
        }
        if (model.matrix.areDirectlyConnected(a, b) != 0) {
            raiseStatus200184(kNullGUID, a, b, status);
            break;
        }
        if (model.matrix.canConnectDirectly(a, b) == 0) {
            raiseStatus200185(kNullGUID, a, b, status);
            break;
        }
        checkMUXConflict(a, b, model, status);
        if (status.isFatal() || hop + 2 == path.size()) break;
        if (farData.getUsage(status) != kReservedForRouting) {
            raiseStatus200186(kNullGUID, b, status);
            break;
        }
        if (!farData.routedFrom.empty()) {
            raiseStatus200200(kNullGUID, b, status);
            break;
        }
        const u32 m1 = model.muxList.isMUXInputChannelInList(b, a, status);
        const u32 m2 = model.muxList.isMUXInputChannelInList(a, b, status);
        model.matrix.setVisited(b);
        tBlocked blocked = kNone;
        if (m1 != 0) {
            blocked = kFarChannel;
            model.muxList.reserveMUXInputChannels(b, model.matrix, status);
        } else if (m2 != 0) {
            blocked = kNearChannel;
            model.muxList.reserveMUXInputChannels(a, model.matrix, status);
        }
        model.matrix.setDirectlyConnected(a, b);
        entered.pushBack(blocked);
        if (status.isFatal()) break;
    }
    for (u64 h = hop + 1; h-- > k;) {
        const tNameView a = path[h].str();
        const tNameView b = path[h + 1].str();
        if (h - k < entered.size()) {
            model.matrix.clearDirectlyConnected(a, b);
            if (entered[h - k] != kNone)
                model.muxList.unreserveMUXInputChannels(entered[h - k] == kFarChannel ? b : a, model.matrix, status);
            model.matrix.clearVisited(b);
        }
        if (status.isFatal() || areAnalogBusLinesFree(a, b, model, status) != 0 || status.isFatal()) continue;
        explainUnavailable(a, model, status);
        explainUnavailable(b, model, status);
    }
}

void tPathManager::validatePathForDisconnect(
    const tRoute& path, const tEnds& ends, tPathModel& model, tStatus2& status) noexcept
{
    if (status.isFatal() || emptyPath(path, status)) return;
    for (const tName& channel : path) {
        model.channels.getSwitchChannelDataRef(channel, status);
        if (status.isFatal()) return;
    }
    if (model.matrix.areConnected(ends.firstIndex, ends.lastIndex) == 0)
        return raiseStatus200182(kNullGUID, ends.first, ends.last, status);
    tRoute established;
    findEstablishedRoute(ends, established, model, status);
    if (status.isFatal()) return;
    if (established.empty()) return raiseStatus200182(kNullGUID, ends.first, ends.last, status);
    if (!sameRoute(path, established, false) && !sameRoute(path, established, true))
        setError(status, kStatusPathNotEstablished);
}

// Routed-from marks point back towards the end at which a route was established, so both ends are
// tried.
void tPathManager::findEstablishedRoute(const tEnds& ends, tRoute& route, tPathModel& model, tStatus2& status) noexcept
{
    findExistingRoute(ends, route, model, status);
    if (route.empty()) findExistingRoute(ends.reversed(), route, model, status);
}

}  // namespace nQVKOR100
