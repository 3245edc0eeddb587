// Whether the analog-bus lines of a hop can be taken, in which mode a hop claims them, and why a
// channel is blocked. A hop whose relays use no line never calls the reservation, which is what
// lets devices without an analog bus pass a reservation that refuses everything.
#include "pathManager/tPathManager.h"

#include "status/raisers.h"

namespace nQVKOR100 {

namespace {

constexpr auto kNoReservationMode = static_cast<tReservationMode>(0xFFFFFFFF);

// The mode of a claim on `lineCount` lines when a channel shares the analog bus.
tReservationMode sharedMode(u64 lineCount, tStatus2& status) noexcept
{
    if (lineCount == 1) return tReservationMode::kSharedOneLine;
    if (lineCount == 2) return tReservationMode::kSharedTwoLines;
    setError(status, kStatusInvalidArgument);
    return kNoReservationMode;
}

}  // namespace

u32 tPathManager::areAnalogBusLinesFree(tNameView a, tNameView b, tPathModel& model, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    const tRelayActions& relayActions = model.directConnections.getRelayActionsForConnect(a, b, status);
    tLines lines;
    getAnalogBusLines(relayActions, lines, model, status);
    if (status.isFatal()) return 0;
    if (lines.empty()) return 1;
    const tReservationMode mode = getAnalogBusReservationMode(a, b, lines.size(), model, status);
    u32 free = 1;
    for (u32 line : lines) {
        if (status.isFatal()) break;
        if (model.reservation.getLineConflict(line, mode, status) != 0) free = 0;
    }
    return status.isFatal() ? 0 : free;
}

tReservationMode tPathManager::getAnalogBusReservationMode(
    tNameView a, tNameView b, u64 lineCount, tPathModel& model, tStatus2& status) noexcept
{
    const tSwitchChannelData& dataA = model.channels.getSwitchChannelDataRef(a, status);
    const tSwitchChannelData& dataB = model.channels.getSwitchChannelDataRef(b, status);
    if (status.isFatal() || (dataA.analogBusSharing == 0 && dataB.analogBusSharing == 0))
        return tReservationMode::kExclusive;
    return sharedMode(lineCount, status);
}

void tPathManager::getAnalogBusLines(
    const tRelayActions& relayActions, tLines& lines, tPathModel& model, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    lines.clear();
    for (const tRelayAction& action : relayActions) {
        const tRelayInformation& relay = model.relayNames.getRelayInformation(action.relay, status);
        if (status.isFatal()) return;
        for (u32 line : relay.lines.lines()) lines.pushBack(line);
        if (failedToGrow(lines, status)) return;
    }
}

void tPathManager::explainUnavailable(tNameView channel, tPathModel& model, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    const tSwitchChannelData& data = model.channels.getSwitchChannelDataRef(channel, status);
    tLines lines;
    data.getAnalogBusLines(model.relayNames, lines, status);
    if (status.isFatal() || lines.empty()) return;
    const tReservationMode mode =
        data.analogBusSharing == 0 ? tReservationMode::kExclusive : sharedMode(lines.size(), status);
    tLines conflicting;
    bool exclusive = false;
    bool otherMode = false;
    for (u32 line : lines) {
        if (status.isFatal()) return;
        const u32 answer = model.reservation.getLineConflict(line, mode, status);
        if (status.isFatal() || answer == static_cast<u32>(tLineConflict::kFree)) continue;
        conflicting.pushBack(line);
        if (failedToGrow(conflicting, status)) return;
        if (answer == static_cast<u32>(tLineConflict::kExclusive))
            exclusive = true;
        else if (answer == static_cast<u32>(tLineConflict::kMode))
            otherMode = true;
        else
            setError(status, kStatusInvalidArgument);
    }
    if (status.isFatal()) return;
    const std::span<const u32> items(conflicting.data(), conflicting.size());
    if (exclusive)
        raiseStatus201352(kNullGUID, channel, items, status);
    else if (otherMode)
        raiseStatus201436(kNullGUID, channel, items, status);
}

}  // namespace nQVKOR100
