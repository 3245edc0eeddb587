// Applying a route to the switch model, hop by hop: the analog-bus lines of the hop's relays, the
// hop's mark in the matrix, the routed-from mark of its far channel, the sources, and the hop's
// relay actions; then the two ends and the record of the route.
//
// No relay has moved while the model changes: the relay actions go to the hardware only once the
// whole request list has succeeded. So a route that fails part of the way is taken back whole (its
// lines, marks, sources and relay actions), and the model keeps matching the relays.
#include "pathManager/tPathManager.h"

#include "status/raisers.h"

namespace nQVKOR100 {

namespace {

using nQVMARL100::kReservedForRouting;

// One step of a take-back, on a status of its own: the caller already holds the error that made
// the take-back necessary, and every step must run whatever became of the one before.
template <class F> void always(F&& step) noexcept
{
    tStatus2 own;
    step(own);
}

bool assignName(tName& target, tNameView value, tStatus2& status) noexcept
{
    if (target.assign(value)) return true;
    target.clearFailed();  // the name is as it was
    setOutOfMemory(status);
    return false;
}

// Hands a source on afresh: every channel that carries it loses it, and it spreads again from its
// source channel over the direct connections that remain.
void recomputeSource(tNameView source, tPathModel& model, tStatus2& status) noexcept
{
    if (status.isFatal() || source.empty()) return;
    // A copy: clearing the source may clear the very field that the view points into.
    const tName name(source);
    if (failedToGrow(name, status)) return;
    model.channels.clearSource(name, status);
    model.channels.propagateSource(name, name, model.matrix, status);
}

}  // namespace

tPathManager::tEnds tPathManager::endsOf(tNameView first, tNameView last, const tPathModel& model) noexcept
{
    return {first, last, model.matrix.indexOf(first), model.matrix.indexOf(last)};
}

i64 tPathManager::indexOf(tNameView channel, const tEnds& ends, const tPathModel& model) noexcept
{
    if (sameName(channel, ends.first)) return ends.firstIndex;
    if (sameName(channel, ends.last)) return ends.lastIndex;
    return model.matrix.indexOf(channel);
}

void tPathManager::connectAlongPath(const tRoute& route, const tEnds& ends, u64 recordedAt, tPathModel& model,
    tRelayActions& relayActions, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (route.empty()) return setError(status, kStatusInvalidArgument);
    const u64 firstAction = relayActions.size();
    tLines reserved;  // every line claimed so far, in order
    u64 marked = 0;  // hops whose far channel or mark may have changed
    // Each channel's matrix index is found once, and the route's record keeps those that the table
    // holds; `last` is that of the hop's near channel.
    tLines indices;
    if (!indices.reserve(route.size())) return setOutOfMemory(status);
    const i64 first = indexOf(route.front(), ends, model);
    if (first >= 0) indices.pushBack(static_cast<u32>(first));
    i64 last = first;
    for (u64 k = 0; k + 1 < route.size() && status.isNotFatal(); ++k) {
        const tNameView a = route[k].str();
        const tNameView b = route[k + 1].str();
        const tRelayActions& hopActions = model.directConnections.getRelayActionsForConnect(a, b, status);
        claimHopLines(a, b, hopActions, reserved, model, status);
        tSwitchChannelData& far = model.channels.getSwitchChannelDataRef(b, status);
        if (status.isFatal()) break;
        ++marked;
        if (far.getUsage(status) == kReservedForRouting && !assignName(far.routedFrom, a, status)) break;
        const i64 next = indexOf(b, ends, model);
        model.matrix.setDirectlyConnected(last, next);
        if (next >= 0) indices.pushBack(static_cast<u32>(next));
        last = next;
        const tSwitchChannelData& near = model.channels.getSwitchChannelDataRef(a, status);
        if (!near.source.empty())
            model.channels.propagateSource(a, near.source, model.matrix, status);
        else if (!far.source.empty())
            model.channels.propagateSource(b, far.source, model.matrix, status);
        for (const tRelayAction& action : hopActions) appendRelayAction(action, relayActions, status);
    }
    // Recording the route is the last step that can fail, and it fails whole.
    model.matrix.addPath(route, std::move(indices), recordedAt, status);
    if (status.isNotFatal()) return model.matrix.setConnected(first, last);

    for (u64 i = reserved.size(); i-- > 0;)
        always([&](tStatus2& own) { model.reservation.unreserveLine(reserved[i], own); });
    for (u64 k = marked; k-- > 0;) {
        always([&](tStatus2& own) {
            clearHop(indexOf(route[k], ends, model), indexOf(route[k + 1], ends, model), route[k + 1], model, own);
        });
    }
    // What spread over the new hops was the source of one of the two ends.
    for (const tNameView end : {route.front().str(), route.back().str()}) {
        always([&](tStatus2& own) {
            recomputeSource(model.channels.getSwitchChannelDataRef(end, own).source, model, own);
        });
    }
    relayActions.erase(firstAction, relayActions.size());
}

void tPathManager::claimHopLines(tNameView a, tNameView b, const tRelayActions& hopActions, tLines& claimed,
    tPathModel& model, tStatus2& status) noexcept
{
    tLines lines;
    getAnalogBusLines(hopActions, lines, model, status);
    if (status.isFatal()) return;
    if (!claimed.reserve(claimed.size() + lines.size())) return setOutOfMemory(status);
    for (u32 line : lines) {
        const tReservationMode mode = getAnalogBusReservationMode(a, b, lines.size(), model, status);
        if (status.isNotFatal()) model.reservation.reserveLine(line, mode, status);
        if (status.isFatal()) return;
        claimed.pushBack(line);
    }
}

u64 tPathManager::disconnectAlongPath(const tRoute& route, const tEnds& ends, tUndo undo, tPathModel& model,
    tRelayActions& relayActions, tStatus2& status) noexcept
{
    constexpr u64 kNoPath = tConnectionStateMatrix::kNoPath;
    if (status.isFatal()) return kNoPath;
    if (route.empty()) {
        setError(status, kStatusInvalidArgument);
        return kNoPath;
    }
    // A route may be given in the reverse of the order in which it was established; its routed-from
    // marks then point forward, and a take-back must set them so again.
    const bool established =
        route.size() < 3 || sameName(model.channels.getSwitchChannelDataRef(route[1], status).routedFrom, route[0]);
    const u64 firstAction = relayActions.size();
    struct tGivenBack {
        u32 line;
        u64 hop;
    };
    nQVVEK100::tVector<tGivenBack> givenBack;
    u64 cleared = 0;
    tLines lines;
    // As in the connect, `last` is the matrix index of the hop's near channel.
    const i64 first = indexOf(route.front(), ends, model);
    i64 last = first;
    for (u64 k = 0; k + 1 < route.size() && status.isNotFatal(); ++k) {
        const tNameView a = route[k].str();
        const tNameView b = route[k + 1].str();
        const tRelayActions& hopActions = model.directConnections.getRelayActionsForDisconnect(a, b, status);
        // A lazy relay stays where a disconnect leaves it, and keeps its line; a take-back has moved
        // no relay, and gives back every line that the connect claimed.
        getAnalogBusLines(
            undo == tUndo::kTakeBack ? model.directConnections.getRelayActionsForConnect(a, b, status) : hopActions,
            lines, model, status);
        if (status.isFatal()) break;
        if (!givenBack.reserve(givenBack.size() + lines.size())) {
            setOutOfMemory(status);
            break;
        }
        for (u32 line : lines) {
            model.reservation.unreserveLine(line, status);
            if (status.isFatal()) break;
            givenBack.pushBack({line, k});
        }
        if (status.isFatal()) break;
        ++cleared;
        const i64 next = indexOf(b, ends, model);
        clearHop(last, next, b, model, status);
        last = next;
        for (const tRelayAction& action : hopActions) appendRelayAction(action, relayActions, status);
    }
    tName source;
    if (status.isNotFatal())
        assignName(source, model.channels.getSwitchChannelDataRef(route[0], status).source, status);
    recomputeSource(source, model, status);
    // Forgetting the route is the last step that can fail, and it fails before it changes anything.
    const u64 recordedAt = model.matrix.removePath(route, status);
    if (status.isNotFatal()) {
        model.matrix.clearConnected(first, last);
        return recordedAt;
    }

    // Each line is claimed again in the mode in which the hop's connect claimed it.
    u64 modeHop = route.size();
    tReservationMode mode = tReservationMode::kExclusive;
    for (const tGivenBack& entry : givenBack) {
        always([&](tStatus2& own) {
            const tNameView a = route[entry.hop].str();
            const tNameView b = route[entry.hop + 1].str();
            if (entry.hop != modeHop) {
                modeHop = entry.hop;
                getAnalogBusLines(model.directConnections.getRelayActionsForConnect(a, b, own), lines, model, own);
                mode = getAnalogBusReservationMode(a, b, lines.size(), model, own);
            }
            model.reservation.reserveLine(entry.line, mode, own);
        });
    }
    for (u64 k = 0; k < cleared; ++k) {
        const tNameView a = route[k].str();
        const tNameView b = route[k + 1].str();
        model.matrix.setDirectlyConnected(a, b);
        if (k + 2 == route.size()) continue;
        always([&](tStatus2& own) {
            tSwitchChannelData& far = model.channels.getSwitchChannelDataRef(b, own);
            if (far.getUsage(own) == kReservedForRouting)
                assignName(far.routedFrom, established ? a : route[k + 2].str(), own);
        });
    }
    always([&](tStatus2& own) { recomputeSource(source, model, own); });
    relayActions.erase(firstAction, relayActions.size());
    return kNoPath;
}

void tPathManager::clearHop(i64 near, i64 far, tNameView farName, tPathModel& model, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    model.matrix.clearDirectlyConnected(near, far);
    tSwitchChannelData& farData = model.channels.getSwitchChannelDataRef(farName, status);
    if (farData.getUsage(status) == kReservedForRouting) farData.routedFrom.clear();
}

void tPathManager::appendRelayAction(const tRelayAction& action, tRelayActions& relayActions, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    relayActions.pushBack(action);
    if (!relayActions.failed()) return;
    // A copy whose name could not be stored may have been appended; it goes again.
    if (!relayActions.empty() && relayActions.back().failed()) relayActions.popBack();
    relayActions.clearFailed();
    setOutOfMemory(status);
}

}  // namespace nQVKOR100
