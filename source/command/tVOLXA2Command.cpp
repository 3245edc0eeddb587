/*
 * Turns relay actions and whole-state transitions into register words. The immediate path runs
 * inside one relay-state edit: a relay number is split into bank and bit, the bank's closed mask
 * is read from the edit, changed, stored back and sent whole, so the recorded state and the words
 * move together. The transition path edits nothing; it reads the recorded masks and replays them
 * bank by bank, with settles between the stages.
 */
#include "command/tVOLXA2Command.h"

#include "command/commandList.h"
#include "command/tRelayStateEdit.h"
#include "connectionState/tSwitchState.h"

namespace nQVKOR100 {

using namespace nVOLXA2Words;

namespace {

// The banks of a transition after the select bank 7: channels first, then the rest.
constexpr u32 kChannelBanks[] = {0, 1, 2, 3};
// Bank 6 stands here with its recorded mask because the transition has opened it entirely at its
// start.
constexpr u32 kOtherBanks[] = {6, 4, 5};
constexpr u32 kSelectBank = 7;
// Equals registerWord(6, 0), that is 0x18000000: an empty closed mask for the bank.
constexpr u32 kOpenBank6 = 6 << kBankShift;

// A bank the relay state does not hold counts as open here: no relay of it is named.
u32 recordedMask(const tRelayState& relays, u32 bank, tStatus2& status) noexcept
{
    const tRelayBankState* found = relays.getBanks().map().find(bank);
    return found == nullptr ? 0 : found->getClosedRelays(status);
}

}  // namespace

void tVOLXA2Command::getImmediateCommands(u32, u32, u32, tSwitchState&, tCommandList&, tStatus2& status) noexcept
{
    if (status.isNotFatal()) setError(status, kStatusInvalidArgument);
}

u32 tVOLXA2Command::getImmediateCommands(
    const tRelayActions& actions, tCommandList& commands, tSwitchState& switchState, u32, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    const tRelayNamesAndID& names = switchState.getRelayNamesAndIDRef(status);
    editRelayState(switchState.getRelayStateRef(status), commands, status, [&](tRelayStateEdit& edit) {
        commands.clear();
        for (const tRelayAction& action : actions) {
            if (status.isFatal()) break;
            switch (action.type) {
            case tAction::kSettle: appendWord(commands, kSettleMarker, status); break;
            case tAction::kGenerateTrigger: appendWord(commands, kTriggerOutput, status); break;
            case tAction::kOpenRelay:
            case tAction::kCloseRelay: {
                u32 relay = names.getRelayNumber(action.relay.str(), status);
                u32 bank = relay >> 3;
                // Relays 0 to 63 fit the eight banks; a bank of 8 would spill from bits 26 to 28
                // into bit 29, which belongs to the word's kind.
                if (status.isNotFatal() && bank >= kBanks) setError(status, kStatusInvalidArgument);
                u32 closed = edit.closedRelaysOf(bank, status);
                u32 bit = 1u << (relay & 7);
                // Closing relay 19 means bank 2, bit 0x08. With relay 16 already closed, the mask
                // goes from 0x01 to 0x09 and the word is 0x08000009; sending 0x08 alone would open
                // relay 16.
                closed = action.type == tAction::kCloseRelay ? closed | bit : closed & ~bit;
                edit.setClosedRelaysOfBank(bank, closed, status);
                appendWord(commands, registerWord(bank, closed), status);
                break;
            }
            default: break;
            }
        }
        return 0u;
    });
    return 0;
}

void tVOLXA2Command::getSwitchStateTransitionCommands(tCommandList& commands, tSwitchState& switchState,
    tSwitchStateTransition, tSwitchStateTransitionOptimizationType, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    const tRelayNamesAndID& names = switchState.getRelayNamesAndIDRef(status);
    const tRelayState& relays = switchState.getRelayStateRef(status);
    appendWord(commands, kOpenBank6, status);
    // When both select relays are recorded alike, bank 7 first passes through "1wire" closed and
    // "hlselect" open.
    tState oneWire = relays.getStateOfRelay(u"1wire", names, status);
    tState hlselect = relays.getStateOfRelay(u"hlselect", names, status);
    u32 selectMask = recordedMask(relays, kSelectBank, status);
    // Either branch puts one settle before the channel banks. Alike, it separates the intermediate
    // word from the recorded one; otherwise it follows the recorded word directly.
    bool alike = status.isNotFatal() && oneWire == hlselect;
    if (alike) {
        u32 oneWireBit = 1u << (names.getRelayNumber(u"1wire", status) & 7);
        u32 hlselectBit = 1u << (names.getRelayNumber(u"hlselect", status) & 7);
        appendWord(commands, registerWord(kSelectBank, (selectMask | oneWireBit) & ~hlselectBit), status);
        appendWord(commands, kSettleMarker, status);
    }
    appendWord(commands, registerWord(kSelectBank, selectMask), status);
    if (!alike) appendWord(commands, kSettleMarker, status);
    for (u32 bank : kChannelBanks) appendWord(commands, registerWord(bank, recordedMask(relays, bank, status)), status);
    appendWord(commands, kSettleMarker, status);
    for (u32 bank : kOtherBanks) appendWord(commands, registerWord(bank, recordedMask(relays, bank, status)), status);
    appendWord(commands, kSettleMarker, status);
}

}  // namespace nQVKOR100
