#include "command/tK2XCommand.h"

#include "command/commandList.h"
#include "command/tRelayStateEdit.h"
#include "connectionState/tSwitchState.h"

namespace nQVKOR100 {

namespace {

// The pair of words has one bit for each of relays 0 to 31, four banks of eight.
constexpr u32 kRelayBits = 32;
constexpr u32 kBanksInWord = kRelayBits / 8;

// A recorded bank whose relays lie beyond the word: a transition would put it in the place of a bank
// within it.
bool holdsBankBeyondWord(const tRelayBankStateMap& banks) noexcept
{
    for (const auto& bank : banks.map())
        if (bank.key >= kBanksInWord) return true;
    return false;
}

}  // namespace

void tK2XCommand::setLevel(u32& levels, u32 bits, bool close) const noexcept
{
    if (close == (polarity_ == kActiveHigh))
        levels |= bits;
    else
        levels &= ~bits;
}

void tK2XCommand::getImmediateCommands(u32, u32, u32, tSwitchState&, tCommandList&, tStatus2& status) noexcept
{
    if (status.isNotFatal()) setError(status, kStatusInvalidArgument);
}

u32 tK2XCommand::getImmediateCommands(
    const tRelayActions& actions, tCommandList& commands, tSwitchState& switchState, u32, tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    const tRelayNamesAndID& names = switchState.getRelayNamesAndIDRef(status);
    tRelayState& relays = switchState.getRelayStateRef(status);
    // A relay beyond the word would drive the relay 32 below it: refused before anything is recorded.
    for (const tRelayAction& action : actions) {
        if (action.type != tAction::kOpenRelay && action.type != tAction::kCloseRelay) continue;
        u32 relay = names.getRelayNumber(action.relay.str(), status);
        if (status.isFatal()) return 0;
        if (relay >= kRelayBits) {
            setError(status, kStatusInvalidArgument);
            return 0;
        }
    }
    editRelayState(relays, commands, status, [&](tRelayStateEdit& edit) {
        u32 levels = initialLevels();
        u32 mask = 0;
        commands.clear();
        for (const tRelayAction& action : actions) {
            if (status.isFatal()) break;
            switch (action.type) {
            case tAction::kSettle:
                appendWord(commands, mask, status);
                appendWord(commands, levels, status);
                // The levels restart from 0 for both polarities, K23 included.
                mask = 0;
                levels = 0;
                break;
            case tAction::kOpenRelay:
            case tAction::kCloseRelay: {
                bool close = action.type == tAction::kCloseRelay;
                u32 relay = names.getRelayNumber(action.relay.str(), status);
                u32 bank = relays.getBankOfRelay(relay, status);
                u32 index = relays.getIndexInBank(relay, status);
                if (status.isFatal()) break;
                mask |= 1u << relay;
                setLevel(levels, 1u << relay, close);
                edit.setStateOfRelayInBank(bank, index, close ? kClosed : kOpen, 0, status);
                break;
            }
            default: break;
            }
        }
        if (mask != 0) {
            appendWord(commands, mask, status);
            appendWord(commands, levels, status);
        }
        return 0u;
    });
    return 0;
}

void tK2XCommand::getScanningCommands(
    const tRelayActions&, tActionTableSpecification*, tCommandList&, tSwitchState&, tStatus2&) noexcept
{
}

void tK2XCommand::getSwitchStateTransitionCommands(tCommandList& commands, tSwitchState& switchState,
    tSwitchStateTransition, tSwitchStateTransitionOptimizationType, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    u32 levels = initialLevels();
    u32 mask = 0;
    commands.clear();
    const tRelayBankStateMap& banks = switchState.getRelayStateRef(status).getBanks();
    if (status.isNotFatal() && holdsBankBeyondWord(banks)) return setError(status, kStatusInvalidArgument);
    u32 position = 0;  // the bank's place in ascending order, not its number
    for (const auto& bank : banks.map()) {
        u32 shift = 8 * position++;
        setLevel(levels, bank.value.getClosedRelays(status) << shift, true);
        mask |= 0xFFu << shift;
    }
    appendWord(commands, mask, status);
    appendWord(commands, levels, status);
}

}  // namespace nQVKOR100
