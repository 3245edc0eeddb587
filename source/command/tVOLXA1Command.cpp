/*
 * Builds the words for devices where one control word carries the state of all the relays it
 * covers. An action is first recorded through tRelayStateEdit, and the word is then computed from
 * the resulting relay state, so the order of these two steps matters. tVOLXA1K51Command translates
 * each group of four relays through a code table, and tVOLXA1K52Command supplies another table;
 * tVOLXA1K53Command sends the closed mask of bank 0 with its complement. Consecutive control words
 * merge into the latest one, and a settle word keeps those before and after it apart.
 */
#include "command/tVOLXA1Command.h"

#include "command/commandList.h"
#include "command/tRelayStateEdit.h"
#include "connectionState/tSwitchState.h"
#include "status/raisers.h"

#include <bit>

namespace nQVKOR100 {

namespace {

constexpr tVOLXA1K51Command::tGroupCodes kK51Codes = {{0, 1, 2, 6}, {6, 2, 1, 0}};
constexpr tVOLXA1K51Command::tGroupCodes kK52Codes = {{1, 2, 4, 8}, {8, 4, 2, 1}};

constexpr u32 kControlWord = 0xFFFF0000;  // the high half marks a control word; below it, a settle
constexpr u32 kSettleWord = 0;
constexpr u32 kGroups = 4;
constexpr u32 kGroupBits = 4;
// A bank's eight relays form two groups of four; bit 2 of the relay number picks the high one.
constexpr u32 kLowGroupMask = 0x0F;
constexpr u32 kHighGroupMask = 0xF0;

// A control word replaces the last word when that is a control word too.
void appendControlWord(tCommandList& commands, u32 word, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // Each control word holds the full state, so the newer one makes the older redundant. A settle
    // word has a zero high half and never matches: close, close, settle, close gives control,
    // settle, control.
    if (!commands.empty() && commands.back() >> 16 == word >> 16)
        commands.back() = word;
    else
        appendWord(commands, word, status);
}

// A bank that the relay state does not hold reads as all open, without an error.
u32 recordedMask(const tRelayState& relays, u32 bank, tStatus2& status) noexcept
{
    const tRelayBankState* found = relays.getBanks().map().find(bank);
    return found == nullptr ? 0 : found->getClosedRelays(status);
}

// Example: closed mask 0x05 gives 0xFFFFFA05, the mask in the low byte and its complement 0xFA
// above it.
u32 k53ControlWord(const tRelayState& relays, tStatus2& status) noexcept
{
    u32 closed = recordedMask(relays, 0, status) & 0xFF;
    return kControlWord | (~closed & 0xFF) << 8 | closed;
}

}  // namespace

tVOLXA1K51Command::tVOLXA1K51Command() noexcept : tVOLXA1K51Command(kK51Codes) { }
tVOLXA1K52Command::tVOLXA1K52Command() noexcept : tBrokerClass(kK52Codes) { }

// Fails unless each of the four groups has exactly one closed relay. The word returned after a
// failure is incomplete, so callers must go by the status.
u32 tVOLXA1K51Command::controlWord(const tRelayState& relays, tStatus2& status) const noexcept
{
    // Groups 0 and 1 come from bank 0, groups 2 and 3 from bank 1.
    u32 image = recordedMask(relays, 1, status) << 8 | recordedMask(relays, 0, status);
    u32 word = kControlWord;
    for (u32 group = 0; group < kGroups && status.isNotFatal(); ++group) {
        u32 closed = image >> (kGroupBits * group) & 0xF;
        // Clearing the lowest set bit leaves 0 only for a single bit: 0100 & 0011 is 0, while 0110
        // & 0101 is 0100 and is refused.
        if (closed == 0 || (closed & (closed - 1)) != 0) {  // not exactly one relay closed
            setError(status, kStatusInvalidArgument);
            break;
        }
        u32 relay = static_cast<u32>(std::countr_zero(closed));
        // Even groups are the low half of a bank and odd ones the high half, each with its own
        // codes.
        u32 field = group % 2 == 0 ? codes_.low[relay] : codes_.high[relay];
        word |= field << (kGroupBits * group);
    }
    return word;
}

void tVOLXA1K51Command::getImmediateCommands(u32, u32, u32, tSwitchState&, tCommandList&, tStatus2& status) noexcept
{
    if (status.isNotFatal()) setError(status, kStatusInvalidArgument);
}

u32 tVOLXA1K51Command::getImmediateCommands(
    const tRelayActions& actions, tCommandList& commands, tSwitchState& switchState, u32, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    const tRelayNamesAndID& names = switchState.getRelayNamesAndIDRef(status);
    bool incompleteGroup = false;
    // Used directly and not through editRelayState, because one kind of failure must keep its
    // changes.
    tRelayStateEdit edit(switchState.getRelayStateRef(status));
    commands.clear();
    for (const tRelayAction& action : actions) {
        if (status.isFatal()) break;
        if (action.type == tAction::kSettle) {
            appendWord(commands, kSettleWord, status);
        } else if (action.type == tAction::kOpenRelay) {
            // A group needs one closed relay, so a relay is opened only by closing another of its
            // group.
            raiseStatus200193(switchState.getDeviceGUID(status), status);
        } else if (action.type == tAction::kCloseRelay) {
            u32 relay = names.getRelayNumber(action.relay.str(), status);
            u32 bank = relay >> 3;
            u32 group = (relay & 4) != 0 ? kHighGroupMask : kLowGroupMask;
            // Closing replaces the group's closed relay and keeps the other group. Relay 13 is bit
            // 5 of bank 1, in the high group: mask 0x81 becomes 0x21.
            u32 closed = (edit.closedRelaysOf(bank, status) & ~group) | 1u << (relay & 7);
            edit.setClosedRelaysOfBank(bank, closed, status);
            if (status.isFatal()) break;
            u32 word = controlWord(edit.relays(), status);
            // Tells a failure of controlWord from all others; a failed lookup or recording leaves
            // it false and is undone.
            incompleteGroup = status.isFatal();
            appendControlWord(commands, word, status);
        }
    }
    // A group left without its closed relay keeps the update that made it so.
    if (status.isFatal() && !incompleteGroup) runAlways(status, [&](tStatus2& own) { edit.undo(own); });
    return 0;
}

void tVOLXA1K51Command::getScanningCommands(
    const tRelayActions&, tActionTableSpecification*, tCommandList&, tSwitchState&, tStatus2& status) noexcept
{
    if (status.isNotFatal()) setError(status, kStatusInvalidArgument);
}

void tVOLXA1K51Command::getSwitchStateTransitionCommands(tCommandList& commands, tSwitchState& switchState,
    tSwitchStateTransition, tSwitchStateTransitionOptimizationType, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    commands.clear();
    // Fails when a group of the recorded state does not have exactly one relay closed.
    appendWord(commands, controlWord(switchState.getRelayStateRef(status), status), status);
    appendWord(commands, kSettleWord, status);
}

// Reads the mask through the edit, so several changes in one call build on each other.
void tVOLXA1K53Command::changeRelay(
    u32 relay, bool close, tRelayStateEdit& edit, tCommandList& commands, tStatus2& status) noexcept
{
    u32 bank = relay >> 3;
    u32 bit = 1u << (relay & 7);
    u32 closed = edit.closedRelaysOf(bank, status);
    edit.setClosedRelaysOfBank(bank, close ? closed | bit : closed & ~bit, status);
    // A relay beyond bank 0 changes the relay state, but the word shows bank 0 only.
    appendControlWord(commands, k53ControlWord(edit.relays(), status), status);
}

void tVOLXA1K53Command::getImmediateCommands(u32 registerWord, u32 mask, u32 values, tSwitchState& switchState,
    tCommandList& commands, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    commands.clear();
    editRelayState(switchState.getRelayStateRef(status), commands, status, [&](tRelayStateEdit& edit) {
        // Every bank is checked before anything is recorded.
        for (u32 bit = 0; bit < 32; ++bit) {
            // Register 1, bit 9 is relay 41, in bank 5. The 64-bit product and the clamp below
            // keep a large register from wrapping round to a low bank.
            u64 bank = (u64{registerWord} * 32 + bit) >> 3;
            if ((mask >> bit & 1) != 0) edit.findBank(bank > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<u32>(bank), status);
        }
        // The control words merge, so a mask with many bits still leaves one word; a zero mask
        // leaves the list empty.
        for (u32 bit = 0; bit < 32; ++bit)
            if ((mask >> bit & 1) != 0)
                changeRelay(registerWord * 32 + bit, (values >> bit & 1) != 0, edit, commands, status);
        return 0u;
    });
}

u32 tVOLXA1K53Command::getImmediateCommands(
    const tRelayActions& actions, tCommandList& commands, tSwitchState& switchState, u32, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    const tRelayNamesAndID& names = switchState.getRelayNamesAndIDRef(status);
    // The lambda answers 0, so only a fatal status makes editRelayState undo the changes.
    editRelayState(switchState.getRelayStateRef(status), commands, status, [&](tRelayStateEdit& edit) {
        commands.clear();
        for (const tRelayAction& action : actions) {
            if (status.isFatal()) break;
            if (action.type == tAction::kSettle) appendWord(commands, kSettleWord, status);
            if (action.type == tAction::kOpenRelay || action.type == tAction::kCloseRelay) {
                u32 relay = names.getRelayNumber(action.relay.str(), status);
                if (status.isNotFatal())
                    changeRelay(relay, action.type == tAction::kCloseRelay, edit, commands, status);
            }
        }
        return 0u;
    });
    return 0;
}

void tVOLXA1K53Command::getScanningCommands(
    const tRelayActions&, tActionTableSpecification*, tCommandList&, tSwitchState&, tStatus2& status) noexcept
{
    if (status.isNotFatal()) setError(status, kStatusInvalidArgument);
}

void tVOLXA1K53Command::getSwitchStateTransitionCommands(tCommandList& commands, tSwitchState& switchState,
    tSwitchStateTransition, tSwitchStateTransitionOptimizationType, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    commands.clear();
    // Any combination of closed relays is accepted here, as there are no groups. If bank 0 is not
    // held, the word is 0xFFFFFF00, all open.
    appendWord(commands, k53ControlWord(switchState.getRelayStateRef(status), status), status);
    appendWord(commands, kSettleWord, status);
}

}  // namespace nQVKOR100
