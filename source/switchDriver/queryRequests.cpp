// The requests that read or change single items of a device's model and settings: relay positions
// and counts, channel usage and analog-bus sharing, the channel count, the relay drive limit
// override, the simulation mode and the power-down-latch setting. Every answer has a fixed form.
#include "connectionState/tSwitchState.h"
#include "interfaces/iRelayCount.h"
#include "lib/utils/blockItems.h"
#include "registry/registries.h"
#include "switchDriver/tDriver.h"

namespace nQVKOR100 {
namespace {

// Turns the broker code that deserialization reports into the driver's status;
// writeRelayStateActions is its counterpart for the answer.
void readRelayStateActions(iControlParameterBlock& in, tRelayStateActions& actions, tStatus2& status) noexcept
{
    withBrokerCode(status, [&](i32& code) { tRelayStateActions::deserialize(actions, in.getReader(), code); });
}

void writeRelayStateActions(iControlParameterBlock& out, const tRelayStateActions& actions, tStatus2& status) noexcept
{
    withBrokerCode(status, [&](i32& code) { tRelayStateActions::serialize(actions, out.getWriter(), code); });
}

}  // namespace

// The request's list doubles as the answer: each entry names a relay, gets its position filled in
// and goes back in the same order. The positions come from the recorded relay state, not from the
// module.
void tDriver::getRelayStates(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (!passesPreviousFailureCheck(status)) return;
    if (!requireBlock(in, status) || !requireBlock(out, status)) return;
    tRelayStateActions actions;
    readRelayStateActions(*in, actions, status);
    {
        // The inner scope returns the switch state before the answer is serialized, so it is held
        // no longer than the look-ups need.
        auto state = borrowSwitchState(status);
        if (!state) return;
        // Runs before the first look-up, so that the positions are read from a state that has
        // already been dealt with if it was dirty.
        resetWhenDirty(*state, status);
        const tRelayState& relayState = state->getRelayStateRef(status);
        const tRelayNamesAndID& relays = state->getRelayNamesAndIDRef(status);
        for (u64 i = 0; i < actions.size() && status.isNotFatal(); ++i) {
            tState position = relayState.getStateOfRelay(actions[i].relay.str(), relays, status);
            if (status.isFatal()) break;
            // Only open and closed have a form in the answer. Any other state is an error, which
            // also ends the loop.
            if (position == kOpen)
                actions[i].position = tRelayStateAction::kOpen;
            else if (position == kClosed)
                actions[i].position = tRelayStateAction::kClosed;
            else
                setError(status, kStatusInvalidArgument);
        }
    }
    writeRelayStateActions(*out, actions, status);
}

// Works like getRelayStates but fills in the counts, which come from the registered relay counter
// and not from the switch state; the state supplies only the relay names and ids.
void tDriver::getRelayCounts(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (!requireBlock(in, status) || !requireBlock(out, status)) return;
    tRelayStateActions actions;
    {
        auto state = borrowSwitchState(status);
        if (!state) return;
        readRelayStateActions(*in, actions, status);
        // Borrowed after the switch state, in the same order as in relayCountOperation. Locals are
        // destroyed in reverse, which gives the order of return noted below.
        tBorrowed<iRelayCount> counter(relayCountRegistry(), driverGUID, status);
        if (!counter) return;
        resetWhenDirty(*state, status);
        const tRelayNamesAndID& relays = state->getRelayNamesAndIDRef(status);
        for (u64 i = 0; i < actions.size() && status.isNotFatal(); ++i) {
            u32 count = counter->getRelayCount(actions[i].relay.str(), relays, status);
            if (status.isNotFatal()) actions[i].count = count;
        }
        // The counter goes back before the switch state.
    }
    writeRelayStateActions(*out, actions, status);
}

// Switches between simulation and the real module, and returns to the old mode if that fails. Only
// the step from simulated to real marks the state dirty: going from 1 to 0 does, going from 0 to 1
// or repeating a mode does not.
void tDriver::setSimulationMode(iControlParameterBlock* in, iControlParameterBlock*, tStatus2& status) noexcept
{
    if (!requireBlock(in, status)) return;
    // Borrowed only to make sure that nobody holds it.
    auto state = borrowSwitchState(status);
    if (!state) return;
    // Read before anything changes, as both the way back and the dirty test need the earlier mode.
    u32 old = isSimulated(status);
    u32 mode = readU32(*in, status);
    if (status.isFatal()) return;
    setSimulated(mode, status);
    if (status.isFatal()) {
        // The caller should see why the switch failed, so the outcome of restoring the old mode
        // goes into a status of its own.
        tStatus2 dropped;
        setSimulated(old, dropped);
        return;
    }
    // The module did none of what simulation recorded: the next request drives it to the record.
    if (old != 0 && mode == 0) state->setDirty(status);
}

// Needs no switch state: the mode comes from the driver itself, so this answers even while another
// request holds the state.
void tDriver::getSimulated(iControlParameterBlock*, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (!requireBlock(out, status)) return;
    u32 mode = isSimulated(status);
    writeU32(*out, mode, status);
}

// The block holds the channel name and then the usage, and must be read in that order. The state
// is borrowed only after reading, so it is not held while the request is unpacked.
void tDriver::setChannelUsage(iControlParameterBlock* in, iControlParameterBlock*, tStatus2& status) noexcept
{
    if (!requireBlock(in, status)) return;
    tName channel;
    readName(*in, channel, status);
    u32 usage = readU32(*in, status);
    auto state = borrowSwitchState(status);
    if (!state) return;
    tSwitchChannelData& data = state->getSwitchChannelsRef(status).getSwitchChannelDataRef(channel.str(), status);
    // The usage travels as u32 but is kept signed, so 0xFFFFFFFF arrives as -1; getChannelUsage
    // sends it back as i32. The connection matrix is passed along because the change is made
    // against the current connections.
    data.setUsage(channel.str(), state->getConnectionStateMatrixRef(status), static_cast<i32>(usage), status);
}

void tDriver::getPwrDownLatchRelaysAfterSettlingHandler(
    iControlParameterBlock*, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (!requireBlock(out, status)) return;
    u32 value = getPwrDownLatchRelaysAfterSettling(status);
    writeU32(*out, value, status);
}

// Passes the value on as it was read; no range is checked here.
void tDriver::setPwrDownLatchRelaysAfterSettlingHandler(
    iControlParameterBlock* in, iControlParameterBlock*, tStatus2& status) noexcept
{
    if (!requireBlock(in, status)) return;
    u32 value = readU32(*in, status);
    setPwrDownLatchRelaysAfterSettling(value, status);
}

// Sets the count of one relay to the given value through the registered counter. The block holds
// the relay name and then the value.
void tDriver::relayCountOperation(iControlParameterBlock* in, iControlParameterBlock*, tStatus2& status) noexcept
{
    if (!requireBlock(in, status)) return;
    auto state = borrowSwitchState(status);
    if (!state) return;
    tBorrowed<iRelayCount> counter(relayCountRegistry(), driverGUID, status);
    if (!counter) return;
    resetWhenDirty(*state, status);
    tName relay;
    readName(*in, relay, status);
    u32 value = readU32(*in, status);
    // Guarded so that a name or value that could not be read never reaches the counter.
    if (status.isNotFatal()) counter->setRelayCount(relay.str(), state->getRelayNamesAndIDRef(status), value, status);
}

void tDriver::getRelayDriveLimitOverride(
    iControlParameterBlock*, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (!requireBlock(out, status)) return;
    auto state = borrowSwitchState(status, tRefusal::kAnyFailure);
    if (!state) return;
    // Writes the stored override as it is, so a caller can also receive the special values -2 and
    // -1.
    writeI32(*out, state->getRelayDriveLimitOverrideRef(status), status);
}

void tDriver::setRelayDriveLimitOverride(iControlParameterBlock* in, iControlParameterBlock*, tStatus2& status) noexcept
{
    // -2 is the default; -1 turns the limit off.
    static constexpr i32 kLowestOverride = -2;
    if (!requireBlock(in, status)) return;
    auto state = borrowSwitchState(status, tRefusal::kAnyFailure);
    if (!state) return;
    i32 limit = readI32(*in, status);
    if (status.isFatal()) return;
    // -3 is refused, while -2, -1, 0 and larger values pass; there is no upper bound here. The
    // check comes before the assignment, so a refused value leaves the old override in force.
    if (limit < kLowestOverride) {
        setError(status, kStatusDriveLimitOverrideTooLow);
        return;
    }
    // The getter returns a reference, so this assignment changes the switch state itself.
    state->getRelayDriveLimitOverrideRef(status) = limit;
}

// Has the same shape as setChannelUsage, name first and then value, but the value stays unsigned.
void tDriver::setAnalogBusSharing(iControlParameterBlock* in, iControlParameterBlock*, tStatus2& status) noexcept
{
    if (!requireBlock(in, status)) return;
    tName channel;
    readName(*in, channel, status);
    u32 sharing = readU32(*in, status);
    auto state = borrowSwitchState(status);
    if (!state) return;
    tSwitchChannelData& data = state->getSwitchChannelsRef(status).getSwitchChannelDataRef(channel.str(), status);
    data.setAnalogBusSharing(channel.str(), state->getConnectionStateMatrixRef(status), sharing, status);
}

void tDriver::getAnalogBusSharing(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (!requireBlock(in, status) || !requireBlock(out, status)) return;
    tName channel;
    readName(*in, channel, status);
    auto state = borrowSwitchState(status);
    if (!state) return;
    const tSwitchChannelData& data = state->getSwitchChannelsRef(status).getSwitchChannelDataRef(channel.str(), status);
    // After a failed look-up the field is not read and 0 takes its place.
    writeU32(*out, status.isNotFatal() ? data.analogBusSharing : 0, status);
}

// Takes a channel name and answers with a single i32, the signed form in which setChannelUsage
// stores the usage.
void tDriver::getChannelUsage(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (!requireBlock(in, status) || !requireBlock(out, status)) return;
    tName channel;
    readName(*in, channel, status);
    auto state = borrowSwitchState(status);
    if (!state) return;
    const tSwitchChannelData& data = state->getSwitchChannelsRef(status).getSwitchChannelDataRef(channel.str(), status);
    writeI32(*out, data.getUsage(status), status);
}

void tDriver::getChannelCount(iControlParameterBlock*, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (!requireBlock(out, status)) return;
    auto state = borrowSwitchState(status);
    if (!state) return;
    u64 count = state->getSwitchChannelsRef(status).getMapRef(status).map().size();
    // The size is a u64 but the answer has only 32 bits, so a larger count is refused instead of
    // being cut off by the cast.
    if (countTooLarge(count, status)) return;
    writeU32(*out, static_cast<u32>(count), status);
}

// Answers from the recorded relay state, unlike getRelayCounts, which asks the relay counter. It
// serves one relay per request.
void tDriver::getRelayUsageCount(iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (!requireBlock(in, status) || !requireBlock(out, status)) return;
    tName relay;
    readName(*in, relay, status);
    auto state = borrowSwitchState(status);
    if (!state) return;
    i32 count =
        state->getRelayStateRef(status).getUsageCountOfRelay(relay.str(), state->getRelayNamesAndIDRef(status), status);
    // The count is signed inside the driver and unsigned in the answer, so a value of -1 would be
    // sent as 0xFFFFFFFF.
    writeU32(*out, static_cast<u32>(count), status);
}

}  // namespace nQVKOR100
