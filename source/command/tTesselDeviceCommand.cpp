/*
 * Turns a list of relay actions, or the whole recorded relay state, into words for the cards of a
 * carrier. An action call runs generate inside editRelayState: generate hands settles to settle
 * and runs of relay actions to drive, which records the change in the edit, appends the words and
 * books the power. A refusal or failure unwinds in two steps: generate gives back the power from
 * the call's own tally, then editRelayState restores the relay state. The transition only reads
 * the relay state and needs no edit. Between calls the object keeps the bus, which must be set
 * before words can be generated, and the type of the last action, which settle reads.
 */
#include "command/tTesselDeviceCommand.h"

#include "caps/tTesselCapabilitiesManagerGenerated.h"
#include "command/commandList.h"
#include "command/tRelayStateEdit.h"
#include "connectionState/tSwitchState.h"
#include "interfaces/tTimingInfo.h"
#include "status/raisers.h"

#include <algorithm>

namespace nQVKOR100 {

using tRelayCode = nQVTESSEL100::tRelayAction;

namespace {

// Must equal the initial value of lastRelayActionType_: settle takes it to mean that no relay
// action or settle has run on this object yet.
constexpr u32 kNoLastType = 0;
constexpr u32 kCoilReleaseDelay = 50;  // microseconds for the coils to let go after a pulse
constexpr u32 kOnlySupply = 0;
// The one drive limit override under which drive books power. Apart from kNoDriveLimit, drive
// refuses any other value.
constexpr i32 kPowerCheck = -2;

constexpr u32 code(tRelayCode action) noexcept { return static_cast<u32>(action); }
constexpr u32 kRelease = code(tRelayCode::kRelease);
constexpr u32 kSetCoil = code(tRelayCode::kClose);
constexpr u32 kResetCoil = code(tRelayCode::kOpen);
constexpr u32 kNoChange = code(tRelayCode::kNoChange);

using nQVTESSEL100::nTesselRelay::bankOnCardOf;
using nQVTESSEL100::nTesselRelay::cardOf;
// A bank number of the relay state holds the card minus 1 above the bank on the card.
constexpr u32 cardOfBank(u32 bank) noexcept { return (bank >> 8) + 1; }
// Example: bank 0x0203 of the relay state is bank 3 on card 3, since cardOfBank gives 2 + 1.
constexpr u32 bankOnCardOfBank(u32 bank) noexcept { return bank & 0xFF; }

constexpr bool isRelayAction(u32 type) noexcept { return type == tAction::kOpenRelay || type == tAction::kCloseRelay; }

// The relay's number; one beyond the card fields would drive another relay than the relay state
// records, and is refused before anything moves.
u32 relayNumberOf(const tRelayNamesAndID& names, const tRelayAction& action, tStatus2& status) noexcept
{
    // The range check runs only when the lookup succeeded, so a lookup error is not replaced by
    // the invalid-argument one.
    u32 relay = names.getRelayNumber(action.relay.str(), status);
    if (status.isNotFatal() && !nQVTESSEL100::nTesselRelay::fits(relay)) setError(status, kStatusInvalidArgument);
    return relay;
}

// A settling time beyond a relay's own time, in microseconds; an unset settling time asks for none.
constexpr u64 beyond(u32 settlingTime, u32 relayTime) noexcept
{
    // With a settling time of 5000, a relay time of 3000 leaves 2000 to wait; a relay time of 6000
    // leaves 0, where a plain unsigned subtraction would wrap to a huge delay.
    u32 time = settlingTime == tTimingInfo::kNotSet ? 0 : settlingTime;
    return time > relayTime ? time - relayTime : 0;
}

// Each step clears the lowest set bit, so the loop runs once per set bit: 1011, 1010, 1000, 0
// gives 3.
u32 bitCount(u32 bits) noexcept
{
    u32 count = 0;
    for (; bits != 0; bits &= bits - 1) ++count;
    return count;
}

}  // namespace

// What generate, settle, drive, book and takeBackPower share during one action call. It holds
// references to the caller's objects and to the edit, so it must not outlive the lambda that
// creates it.
struct tTesselDeviceCommand::tCall {
    const tRelayActions& actions;
    tCommandList& commands;
    tSwitchState& state;
    tRelayStateEdit& edit;
    u32 counting;
    bool nonLatching;
    // Set after a non-latching drive and cleared by settle. It lets several bank words share one
    // marker, placed before the next settle or at the end of the call.
    bool pendingMarker = false;
    // Fetched by the first booking that needs it. It is non-null whenever booked holds a non-zero
    // entry, and takeBackPower relies on that.
    const nQVTESSEL100::tTesselCapabilities* caps = nullptr;
    tClosedChanges booked{};  // each card's change of closed relays whose power is booked
};

// Under a fatal status the pointer held before stays in place, also when null is passed.
void tTesselDeviceCommand::setDevice(nQVTESSEL100::iTesselBus* bus, tStatus2& status) noexcept
{
    if (status.isNotFatal()) bus_ = bus;
}

// Gives false without a new error when the status is already fatal, so callers can simply return.
// It must run before code that uses bus_, since the helpers below do not test the pointer.
bool tTesselDeviceCommand::hasBus(tStatus2& status) const noexcept
{
    if (status.isFatal()) return false;
    if (bus_ == nullptr) setError(status, kStatusNoDeviceBus);
    return status.isNotFatal();
}

// Null whenever the product ID could not be read; callers test the pointer before they use
// powerPerClosedRelay.
const nQVTESSEL100::tTesselCapabilities* tTesselDeviceCommand::capabilities(tStatus2& status) noexcept
{
    u32 productID = bus_->getProductID(status);
    return status.isFatal() ? nullptr
                            : nQVTESSEL100::tTesselCapabilitiesManagerGenerated::getCapabilities(productID, status);
}

void tTesselDeviceCommand::getImmediateCommands(
    u32, u32, u32, tSwitchState& switchState, tCommandList&, tStatus2& status) noexcept
{
    if (status.isNotFatal()) raiseStatus200193(switchState.getDeviceGUID(status), status);
}

void tTesselDeviceCommand::getScanningCommands(const tRelayActions&, tActionTableSpecification*, tCommandList&,
    tSwitchState& switchState, tStatus2& status) noexcept
{
    if (status.isNotFatal()) raiseStatus200193(switchState.getDeviceGUID(status), status);
}

// Answers the largest value along with the error, so a caller that looks only at the number does
// not take it for a short time.
u32 tTesselDeviceCommand::getMaxTypicalImmediateCommandExecuteTimeInMicroseconds(tStatus2& status) noexcept
{
    if (status.isNotFatal()) setError(status, kStatusInvalidArgument);
    return 0xFFFFFFFF;
}

// Words.

void tTesselDeviceCommand::appendRelayWord(
    u32 card, u32 bank, const tCodes& codes, tCommandList& commands, tStatus2& status) noexcept
{
    u32 word = bus_->makeRelayCommand(card, bank, codes[0], codes[1], codes[2], codes[3], status);
    appendWord(commands, word, status);
}

void tTesselDeviceCommand::appendMarker(tCommandList& commands, tStatus2& status) noexcept
{
    u32 word = bus_->makeMarkerCommand(status);
    appendWord(commands, word, status);
}

void tTesselDeviceCommand::appendDelay(u64 time, tCommandList& commands, tStatus2& status) noexcept
{
    // A time of twice the longest delay word plus 5 becomes three words, the last one of 5. Zero
    // appends nothing, and a fatal status ends the loop early.
    while (time != 0 && status.isNotFatal()) {
        u32 part = static_cast<u32>(std::min<u64>(time, nQVTESSEL100::kLongestDelayWord));
        u32 word = bus_->makeDelayCommand(part, status);
        appendWord(commands, word, status);
        time -= part;
    }
}

// A latching relay: its coil pulsed for the relay's time, then every coil of the bank released.
// A transition first pulses the opposite coil, so that the relay ends as recorded whatever it was.
void tTesselDeviceCommand::pulse(
    u32 card, u32 bank, u32 position, u32 coil, bool inTransition, tCommandList& commands, tStatus2& status) noexcept
{
    // Callers pass all four positions of a bank through here; the unchanged ones end at this line
    // and cost no word.
    if (status.isFatal() || coil == kNoChange) return;
    // A release is no pulse. The latching paths produce only set, reset or no change, so another
    // code means a wrong caller.
    if (coil != kSetCoil && coil != kResetCoil) return setError(status, kStatusInvalidArgument);
    tCodes codes = {kNoChange, kNoChange, kNoChange, kNoChange};
    if (inTransition) {
        codes[position] = coil == kSetCoil ? kResetCoil : kSetCoil;
        appendRelayWord(card, bank, codes, commands, status);
    }
    // Overwrites the same position that the transition used, so a word never pulses a second relay
    // of the bank.
    codes[position] = coil;
    appendRelayWord(card, bank, codes, commands, status);
    appendMarker(commands, status);
    u32 closeTime = 0;
    u32 openTime = 0;
    bus_->getMaxRelayTimes(&closeTime, &openTime, status);
    if (status.isFatal()) return;
    // The coil must stay energised for the time its own direction needs, so this delay has to come
    // before the release word.
    appendDelay(coil == kSetCoil ? closeTime : openTime, commands, status);
    appendRelayWord(card, bank, {kRelease, kRelease, kRelease, kRelease}, commands, status);
    appendMarker(commands, status);
    appendDelay(kCoilReleaseDelay, commands, status);
}

// The relay-action form.

u32 tTesselDeviceCommand::getImmediateCommands(const tRelayActions& actions, tCommandList& commands,
    tSwitchState& switchState, u32 usageCounting, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    // Cleared before the bus is tested, so a call without a bus does not leave the words of an
    // earlier call in the list.
    commands.clear();
    if (!hasBus(status)) return 0;
    tRelayState& relays = switchState.getRelayStateRef(status);
    bool nonLatching = switchState.getIsNonLatchingSwitchRef(status) != 0;
    // The edit is created inside editRelayState and undone there when generate answers non-zero or
    // the status turns fatal.
    return editRelayState(relays, commands, status, [&](tRelayStateEdit& edit) {
        tCall call{actions, commands, switchState, edit, usageCounting, nonLatching};
        return generate(call, status);
    });
}

// Answers non-zero for a refusal, which can come without a fatal status; the loop therefore tests
// both. Whatever ends it, the power booked so far is given back here, before the caller undoes the
// relay state.
u32 tTesselDeviceCommand::generate(tCall& call, tStatus2& status) noexcept
{
    const tRelayNamesAndID& names = call.state.getRelayNamesAndIDRef(status);
    const tRelayActions& actions = call.actions;
    u32 result = 0;
    u64 i = 0;
    while (i < actions.size() && status.isNotFatal() && result == 0) {
        const tRelayAction& action = actions[i];
        switch (action.type) {
        case tAction::kSettle: settle(call, status); break;
        case tAction::kPassThrough: break;
        case tAction::kDelay:
        case tAction::kGenerateTrigger:
        case tAction::kWaitForTrigger: raiseStatus200193(call.state.getDeviceGUID(status), status); break;
        case tAction::kOpenRelay:
        case tAction::kCloseRelay: {
            // Noted before the drive, so a relay action counts as the last action for settle even
            // when the relay was already in the wanted state.
            lastRelayActionType_ = action.type;
            u32 relay = relayNumberOf(names, action, status);
            // A non-latching bank takes all its changes in one word.
            u64 end = i + 1;
            // Extends the run over relay actions of the same card and bank, stepping over
            // pass-throughs. For close, pass-through, open in one bank and then a close in
            // another, end stops at the fourth action. Latching cards skip the loop and get one
            // action per drive.
            while (call.nonLatching && end < actions.size() && status.isNotFatal()) {
                const tRelayAction& next = actions[end];
                if (next.type != tAction::kPassThrough) {
                    if (!isRelayAction(next.type)) break;
                    u32 other = relayNumberOf(names, next, status);
                    if (cardOf(other) != cardOf(relay) || bankOnCardOf(other) != bankOnCardOf(relay)) break;
                }
                ++end;
            }
            result = drive(call, i, end, status);
            // Set even when drive changed nothing and appended no word, so the marker still
            // follows.
            if (call.nonLatching) call.pendingMarker = true;
            // The whole run is done; continue skips the ++i below, which would drop the action
            // after the run.
            i = end;
            continue;
        }
        default:
            // Ends the call at once, with no marker; what earlier drives booked goes back.
            setError(status, kStatusInvalidArgument);
            takeBackPower(call, status);
            return 0;
        }
        ++i;
    }
    if (call.pendingMarker) appendMarker(call.commands, status);
    // Uses the tally in call.booked and not the relay state, which still holds the call's changes
    // at this point.
    if (result != 0 || status.isFatal()) takeBackPower(call, status);
    return result;
}

void tTesselDeviceCommand::settle(tCall& call, tStatus2& status) noexcept
{
    // The marker for the earlier relay words must precede the settle word, otherwise the settle
    // would come before the end of those drives.
    if (call.pendingMarker) {
        appendMarker(call.commands, status);
        call.pendingMarker = false;
    }
    // Repeated settles collapse: only the first after a relay action, or the first on a new
    // object, appends a settle marker.
    if (call.nonLatching) {
        if (lastRelayActionType_ != tAction::kSettle)
            appendWord(call.commands, bus_->makeSettleMarkerCommand(status), status);
    } else {
        u32 closeTime = 0;
        u32 openTime = 0;
        bus_->getMaxRelayTimes(&closeTime, &openTime, status);
        const tTimingInfo& timing = call.state.getTimingInfoRef(status);
        // pulse has already waited the relay's own open or close time, so only the part of the
        // settling time beyond it is added. With no earlier action there is no direction to pick a
        // time for, and a settle marker is used.
        switch (lastRelayActionType_) {
        case kNoLastType: appendWord(call.commands, bus_->makeSettleMarkerCommand(status), status); break;
        case tAction::kSettle: break;
        case tAction::kOpenRelay:
            appendDelay(beyond(timing.getOpenSettlingTime(), openTime), call.commands, status);
            break;
        case tAction::kCloseRelay:
            appendDelay(beyond(timing.getCloseSettlingTime(), closeTime), call.commands, status);
            break;
        default: setError(status, kStatusInvalidArgument); break;
        }
    }
    lastRelayActionType_ = tAction::kSettle;
}

// Drives the actions [first, end) of one card and bank.
u32 tTesselDeviceCommand::drive(tCall& call, u64 first, u64 end, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    // The latching path books nothing and pulses a single relay per drive; generate keeps to this
    // by never extending a latching run.
    if (!call.nonLatching && end - first > 1) {
        setError(status, kStatusInvalidArgument);
        return 0;
    }
    const tRelayNamesAndID& names = call.state.getRelayNamesAndIDRef(status);
    const tRelayState& relays = call.edit.relays();
    tCodes codes = {kNoChange, kNoChange, kNoChange, kNoChange};
    u32 card = 0;
    u32 bankOnCard = 0;
    bool changed = false;
    // Taken before the loop changes anything. All actions of the run are on one card, so the later
    // difference in this total is that card's change.
    u32 closedBefore = relays.getClosedCount();
    for (u64 k = first; k < end && status.isNotFatal(); ++k) {
        const tRelayAction& action = call.actions[k];
        if (action.type == tAction::kPassThrough) continue;
        if (!isRelayAction(action.type)) {
            setError(status, kStatusInvalidArgument);
            return 0;
        }
        u32 relay = relayNumberOf(names, action, status);
        u32 bank = relays.getBankOfRelay(relay, status);
        u32 index = relays.getIndexInBank(relay, status);
        if (status.isFatal()) return 0;
        card = cardOf(relay);
        bankOnCard = bankOnCardOf(relay);
        bool closing = action.type == tAction::kCloseRelay;
        // Collects over the run whether a relay changed state; one change is enough to send the
        // word.
        changed |= call.edit.setStateOfRelayInBank(bank, index, closing ? kClosed : kOpen, call.counting, status) != 0;
        // A counted open that leaves the relay closed (another route still uses it) must not let
        // it go.
        if (!closing && (call.edit.closedRelaysOf(bank, status) >> index & 1) != 0) continue;
        // When a relay appears twice in a run, the later action wins: a close followed by an open
        // that really opens it leaves kRelease.
        codes[index] = closing ? kSetCoil : (call.nonLatching ? kRelease : kResetCoil);
    }
    // Nothing moved, so neither a word nor a booking is needed. This also skips the check of the
    // drive limit override below.
    if (!changed || status.isFatal()) return 0;

    if (call.nonLatching) {
        appendRelayWord(card, bankOnCard, codes, call.commands, status);
    } else {
        for (u32 position = 0; position < codes.size(); ++position)
            pulse(card, bankOnCard, position, codes[position], false, call.commands, status);
    }
    // The limit is looked at after the words are appended and the changes recorded. A non-zero
    // answer is what makes the caller empty the list and undo them.
    i32 limit = call.state.getRelayDriveLimitOverrideRef(status);
    if (status.isFatal() || limit == tRelayState::kNoDriveLimit) return 0;
    if (limit != kPowerCheck) {
        setError(status, kStatusDriveLimitOverrideTooLow);
        return 1;
    }
    if (!call.nonLatching) return 0;
    // relays refers to the state being edited, so its count now includes this run. Signed
    // arithmetic keeps the direction: 5 before and 3 after gives -2, a release.
    return book(call, card, i64{relays.getClosedCount()} - closedBefore, status) ? 0 : 1;
}

// Each drive books its power at once, so that no word holds more relays closed than the budgets
// allow when it runs, whatever the later words of the call give back.
bool tTesselDeviceCommand::book(tCall& call, u32 card, i64 change, tStatus2& status) noexcept
{
    // Closing one relay and opening another in the same run leaves the card's draw unchanged, so
    // the budgets are not touched.
    if (change == 0) return true;
    if (call.caps == nullptr) call.caps = capabilities(status);
    if (call.caps == nullptr) return false;
    u64 amount = static_cast<u64>(change < 0 ? -change : change) * call.caps->powerPerClosedRelay;
    // The bus takes 32-bit amounts; a larger product would be cut off by the cast and book too
    // little.
    if (amount > 0xFFFFFFFF) {
        setError(status, kStatusCarrierRefused);
        return false;
    }
    u32 granted = change > 0 ? bus_->reservePower(card, kOnlySupply, static_cast<u32>(amount), status)
                             : bus_->releasePower(card, kOnlySupply, static_cast<u32>(amount), status);
    // A grant of 0 is a refusal even when the status is fine; drive turns the false into a
    // non-zero answer.
    if (status.isFatal() || granted == 0) return false;
    // Added only after the bus agreed, so the tally never includes a refused booking. A
    // reservation and an equal release on one card cancel to 0 and need no take-back.
    call.booked[card] += change;
    return true;
}

// A refused or failed call takes back every booking it made, reservations first, so that the
// budgets stay as the restored relay state says. The take-back leaves the fault flags as the
// refusal set them: the driver names the budget that refused from them.
void tTesselDeviceCommand::takeBackPower(tCall& call, tStatus2& status) noexcept
{
    // Runs on a status of its own, because the call's status may already be fatal here.
    runAlways(status, [&](tStatus2& own) {
        for (bool reserved : {true, false}) {
            for (u32 card = 1; card <= kMostCards; ++card) {
                i64 change = call.booked[card];
                // With +3 on card 1 and -2 on card 2, the first pass handles card 1 and the second
                // card 2.
                if (change == 0 || (change > 0) != reserved) continue;
                auto amount = static_cast<u32>((change < 0 ? -change : change) * call.caps->powerPerClosedRelay);
                bus_->takeBackPower(card, kOnlySupply,
                    reserved ? nQVTESSEL100::tPowerBooking::kReserved : nQVTESSEL100::tPowerBooking::kReleased, amount,
                    own);
            }
        }
    });
}

// The transition.

void tTesselDeviceCommand::getSwitchStateTransitionCommands(tCommandList& commands, tSwitchState& switchState,
    tSwitchStateTransition, tSwitchStateTransitionOptimizationType, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    commands.clear();
    if (!hasBus(status)) return;
    const tRelayState& relays = switchState.getRelayStateRef(status);
    bool nonLatching = switchState.getIsNonLatchingSwitchRef(status) != 0;
    const auto& banks = relays.getBanks().map();
    // A bank without relays is left alone: a word for it would change nothing.
    auto present = [&](const tRelayBankState& bank) { return bank.getPresentRelays(status) & 0xF; };
    // Every bank is checked before the first word is appended. The card also indexes the two
    // arrays below, which end at kMostCards: bank 0x2000 would be card 33.
    for (const auto& entry : banks) {
        if (cardOfBank(entry.key) > kMostCards) return setError(status, kStatusInvalidArgument);
    }
    // Latching coils may still be energised from before, so all are released and given time to let
    // go before the first pulse.
    if (!nonLatching) {
        for (const auto& entry : banks)
            if (present(entry.value) != 0)
                appendRelayWord(cardOfBank(entry.key), bankOnCardOfBank(entry.key),
                    {kRelease, kRelease, kRelease, kRelease}, commands, status);
        appendMarker(commands, status);
        appendDelay(kCoilReleaseDelay, commands, status);
    }
    std::array<u32, kMostCards + 1> closedOnCard{};
    std::array<bool, kMostCards + 1> noted{};
    for (const auto& entry : banks) {
        if (status.isFatal()) return;
        u32 relaysPresent = present(entry.value);
        if (relaysPresent == 0) continue;
        // Masks out closed bits of positions without a relay, which would otherwise be counted as
        // drawing power.
        u32 closed = entry.value.getClosedRelays(status) & relaysPresent;
        u32 card = cardOfBank(entry.key);
        u32 bank = bankOnCardOfBank(entry.key);
        // Noted even when none of its relays is closed, so that the card's old booking is still
        // released below.
        noted[card] = true;
        closedOnCard[card] += bitCount(closed);
        tCodes codes{};
        // Relays present 0111 and closed 0101 give, from position 0: set, release (reset when
        // latching), set, no change.
        for (u32 position = 0; position < codes.size(); ++position) {
            if ((relaysPresent >> position & 1) == 0)
                codes[position] = kNoChange;
            else if ((closed >> position & 1) != 0)
                codes[position] = kSetCoil;
            else
                codes[position] = nonLatching ? kRelease : kResetCoil;
        }
        if (nonLatching) {
            appendRelayWord(card, bank, codes, commands, status);
        } else {
            for (u32 position = 0; position < codes.size(); ++position)
                pulse(card, bank, position, codes[position], true, commands, status);
        }
    }
    if (nonLatching) {
        const nQVTESSEL100::tTesselCapabilities* caps = nullptr;
        for (u32 card = 1; card <= kMostCards && status.isNotFatal(); ++card) {
            if (!noted[card]) continue;
            // The old booking goes first; reserving on top of it would count relays that stay
            // closed twice. A card with nothing closed ends with no booking. Unlike drive, this
            // does not depend on the drive limit override.
            bus_->releaseAllPower(card, kOnlySupply, status);
            if (closedOnCard[card] == 0) continue;
            if (caps == nullptr) caps = capabilities(status);
            if (caps == nullptr) break;
            u64 amount = u64{closedOnCard[card]} * caps->powerPerClosedRelay;
            // The booking follows the relay state; a refusal only shows in the slot's fault flags.
            if (amount != 0)
                bus_->reservePower(card, kOnlySupply, static_cast<u32>(std::min<u64>(amount, 0xFFFFFFFF)), status);
        }
    }
    // For non-latching cards this is the only marker, and it covers the words of all banks.
    appendMarker(commands, status);
}

}  // namespace nQVKOR100
