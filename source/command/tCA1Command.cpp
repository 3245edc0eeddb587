/*
 * Turns relay actions into CA1 command words and keeps the recorded relay state in step with them.
 * Immediate and scanning requests share one generator: for a relay action it finds the bank,
 * builds the word for the whole bank from the state recorded so far, records the new closed mask
 * and then appends or merges the word. That order is what lets a later word stand in for an
 * earlier one. Switch state transitions take another path: they only read the recorded state and
 * append the words that bring the module to it.
 */
#include "command/tCA1Command.h"

#include "command/commandList.h"
#include "command/tActionTableSpecification.h"
#include "command/tRelayStateEdit.h"
#include "connectionState/tSwitchState.h"

namespace nQVKOR100 {

using namespace nCA1And2Words;

namespace {

constexpr tCommandParameters kCA1Parameters = {24, 4000, 416, 0x23000000};
constexpr u32 kBank34 = 34;
constexpr u32 kHighestBank = kKindMask;

// Two bits per relay index in bits 0 to 15.
enum tCA1Code : u32 {
    kNoCode = 0,  // not driven; also every relay index the bank does not have
    kClosedCode = 1,
    kOpenCode = 2,
};
constexpr u32 kCodeMask = 3;
// Relay index 5 has its code in bits 10 and 11.
constexpr u32 codeShift(u32 index) noexcept { return 2 * index; }

// The bank's words carry its number in the kind field, which they share with the other words.
bool isEncodableBank(u32 bank, tStatus2& status) noexcept
{
    // The bank number itself becomes the word's kind, so a number above the mask does not fit, and
    // one that is already a word kind would be read as that other word.
    if (bank <= kHighestBank && !isWordKind(bank)) return true;
    setError(status, kStatusInvalidArgument);
    return false;
}

// Codes of the bank's present relays: `closedCode` for closed ones, `openCode` for open ones.
u32 bankCodes(const tRelayBankState& bank, u32 closedCode, u32 openCode, tStatus2& status) noexcept
{
    u32 present = bank.getPresentRelays(status);
    u32 closed = bank.getClosedRelays(status);
    // With relays 0 to 2 present, only relay 1 closed, and the codes 1 for closed and 2 for open,
    // the result is 2 | 1 << 2 | 2 << 4 = 0x26.
    u32 codes = 0;
    for (u32 index = 0; index < 8; ++index) {
        if ((present >> index & 1) == 0) continue;
        codes |= ((closed >> index & 1) != 0 ? closedCode : openCode) << codeShift(index);
    }
    return codes;
}

u32 bankWord(u32 bank, u32 codes) noexcept { return bank << kKindShift | codes; }

// A word replaces the last word of its kind (the last word, or the one before a hold word); the
// new word already carries the earlier one's effect, being built from the relay state.
void appendMerged(tCommandList& commands, u32 word, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    u64 size = commands.size();
    if (size != 0) {
        u64 target = size - 1;
        // A hold word in last place is stepped over and stays behind the replaced word.
        if (kindOf(commands[target]) == kHold && size >= 2) target = size - 2;
        if (kindOf(commands[target]) == kindOf(word)) {
            commands[target] = word;
            return;
        }
    }
    appendWord(commands, word, status);
}

}  // namespace

tCA1Command::tCA1Command() noexcept : tBrokerClass(kCA1Parameters) { }

void tCA1Command::getImmediateCommands(u32, u32, u32, tSwitchState&, tCommandList&, tStatus2& status) noexcept
{
    if (status.isNotFatal()) setError(status, kStatusInvalidArgument);
}

u32 tCA1Command::getImmediateCommands(
    const tRelayActions& actions, tCommandList& commands, tSwitchState& switchState, u32, tStatus2& status) noexcept
{
    generate(actions, nullptr, commands, switchState, status);
    return 0;
}

void tCA1Command::getScanningCommands(const tRelayActions& actions, tActionTableSpecification* specification,
    tCommandList& commands, tSwitchState& switchState, tStatus2& status) noexcept
{
    generate(actions, specification, commands, switchState, status);
    // Bank 43 shares its number with the kind that starts a FIFO over.
    refuseListEnds(commands, status);
}

u32 tCA1Command::getMaxTypicalImmediateCommandExecuteTimeInMicroseconds(tStatus2&) noexcept { return commandTime(); }

void tCA1Command::generate(const tRelayActions& actions, tActionTableSpecification* specification,
    tCommandList& commands, tSwitchState& switchState, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tActionTableSpecificationCommandAdaptor adaptor(specification, commands);
    const tTimingInfo& timing = switchState.getTimingInfoRef(status);
    editRelayState(switchState.getRelayStateRef(status), commands, status, [&](tRelayStateEdit& edit) {
        // The adaptor counts its first row from word 0, so the list must be empty before the first
        // action is processed.
        commands.clear();
        for (const tRelayAction& action : actions) {
            if (status.isFatal()) break;
            switch (action.type) {
            case tAction::kSettle: emitSettleDelay(timing, commands, status); break;
            case tAction::kDelay: emitCommandWithDelay(timing, action, commands, commandTemplate(), 0, status); break;
            case tAction::kGenerateTrigger:
                emitSettleDelay(timing, commands, status);
                emitGenerateTriggerWord(action, commands, status);
                break;
            case tAction::kWaitForTrigger: emitWaitForTriggerWord(action, commands, status); break;
            case tAction::kOpenRelay:
            case tAction::kCloseRelay: appendRelayActionWord(action, edit, commands, switchState, status); break;
            default: break;
            }
            // A row whose only action merges into the word of the row before has appended nothing
            // and gets the count 0.
            adaptor.actionProcessed(status);
        }
        return 0u;
    });
}

void tCA1Command::appendRelayActionWord(const tRelayAction& action, tRelayStateEdit& edit, tCommandList& commands,
    tSwitchState& switchState, tStatus2& status) noexcept
{
    u32 relay = switchState.getRelayNamesAndIDRef(status).getRelayNumber(action.relay.str(), status);
    if (status.isFatal()) return;
    // Relay 275 is index 3 of bank 34, since 34 * 8 + 3 = 275.
    u32 bank = relay >> 3;
    u32 index = relay & 7;
    const tRelayBankState* state =
        bank == kBank34 || isEncodableBank(bank, status) ? edit.findBank(bank, status) : nullptr;
    if (state == nullptr) return;
    bool close = action.type == tAction::kCloseRelay;
    u32 closed = state->getClosedRelays(status);
    u32 word = 0;
    if (bank == kBank34) {
        // Bank 34 takes one bit per relay instead of a two-bit code: with 0x05 closed, closing
        // index 1 gives 0x07 and opening index 2 gives 0x01.
        closed = close ? closed | 1u << index : closed & ~(1u << index);
        word = wordOf(kCA1Bank34, closed & 0xFF);
    } else {
        // The relay's old code is cleared before the new one goes in, as OR alone would mix the
        // two. From 0x26, closing index 2 gives 0x06 and then 0x16.
        u32 codes = bankCodes(*state, kClosedCode, kOpenCode, status) & ~(kCodeMask << codeShift(index));
        codes |= (close ? kClosedCode : kOpenCode) << codeShift(index);
        word = bankWord(bank, codes);
        // The closed mask is read back from the finished codes, so the record matches what the
        // word drives; an index with no code keeps its recorded bit.
        for (u32 i = 0; i < 8; ++i) {
            u32 code = codes >> codeShift(i) & kCodeMask;
            if (code == kClosedCode) closed |= 1u << i;
            if (code == kOpenCode) closed &= ~(1u << i);
        }
    }
    // The next action on this bank builds its word from this mask. Without the record, a merge
    // would lose the present action.
    edit.setClosedRelaysOfBank(bank, closed, status);
    appendMerged(commands, word, status);
}

void tCA1Command::getSwitchStateTransitionCommands(tCommandList& commands, tSwitchState& switchState,
    tSwitchStateTransition, tSwitchStateTransitionOptimizationType optimization, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    const tTimingInfo& timing = switchState.getTimingInfoRef(status);
    const tRelayBankStateMap& banks = switchState.getRelayStateRef(status).getBanks();
    commands.clear();
    // Called for the status alone, so that a bank without a word form is reported before the first
    // word is appended.
    for (const auto& bank : banks.map())
        if (bank.key != kBank34) isEncodableBank(bank.key, status);
    if (optimization == tSwitchStateTransitionOptimizationType::kExplicit) {
        for (const auto& bank : banks.map()) {
            if (bank.key == kBank34) {
                emitSettleDelay(timing, commands, status);
                // The mask sets the whole bank at once, closures included, so the settle delay
                // goes between it and the opening words already in the list.
                appendWord(commands, wordOf(kCA1Bank34, bank.value.getClosedRelays(status) & 0xFF), status);
            } else {
                // Closed relays get no code here. The word is appended without merging, because
                // with a single bank the closing word below would otherwise replace it.
                appendWord(commands, bankWord(bank.key, bankCodes(bank.value, kNoCode, kOpenCode, status)), status);
            }
        }
    } else {
        appendWord(commands, wordOf(kResetAll), status);
    }
    // The closing words follow the opening words or the reset. For the bank coded 0x26 above, the
    // opening word has the codes 0x22 and the closing word 0x04.
    for (const auto& bank : banks.map())
        if (bank.key != kBank34)
            appendWord(commands, bankWord(bank.key, bankCodes(bank.value, kClosedCode, kNoCode, status)), status);
    emitSettleDelay(timing, commands, status);
}

}  // namespace nQVKOR100
