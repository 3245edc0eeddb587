#include "command/tPXIA1Command.h"

#include "command/commandList.h"
#include "command/tActionTableSpecification.h"
#include "command/tRelayStateEdit.h"
#include "connectionState/tSwitchState.h"

namespace nQVKOR100 {

namespace {

// Bits 8 to 13 of a word: the bank of a relay word, or one of the codes below.
constexpr u32 kCodeShift = 8;
constexpr u32 kCodeMask = 0x3F;
constexpr u32 kBankCodes = 48;  // codes 0 to 47 are banks
constexpr u32 kWaitCode = 50;
constexpr u32 kFlagCarrierCode = 56;  // changes no relay
constexpr u32 kTriggerFlag = 1u << 14;  // generate a trigger after this word
constexpr u32 kSettleFlag = 1u << 15;  // let the relays settle after this word

constexpr u32 kWaitWord = kWaitCode << kCodeShift;
constexpr u32 kSettleWord = kFlagCarrierCode << kCodeShift | kSettleFlag;
constexpr u32 kTriggerWord = kFlagCarrierCode << kCodeShift | kTriggerFlag;

constexpr u32 codeOf(u32 word) noexcept { return word >> kCodeShift & kCodeMask; }
constexpr u32 relayWord(u32 bank, u32 closed) noexcept { return bank << kCodeShift | (closed & 0xFF); }
constexpr bool isPlainRelayWord(u32 word) noexcept
{
    return codeOf(word) < kBankCodes && (word & (kSettleFlag | kTriggerFlag)) == 0;
}
constexpr bool canTakeFlag(u32 word) noexcept { return codeOf(word) < kBankCodes || codeOf(word) == kFlagCarrierCode; }

// A bank that the word's code field and the relay state both hold.
const tRelayBankState* encodableBank(const tRelayStateEdit& edit, u64 bank, tStatus2& status) noexcept
{
    if (bank < kBankCodes) return edit.findBank(static_cast<u32>(bank), status);
    if (status.isNotFatal()) setError(status, kStatusInvalidArgument);
    return nullptr;
}

// Replaces the word of the same bank within the run of plain relay words at the end of the list;
// a settle, trigger or wait ends the run.
void appendBankWord(tCommandList& commands, u32 word, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    for (u64 i = commands.size(); i-- > 0 && isPlainRelayWord(commands[i]);) {
        if (codeOf(commands[i]) == codeOf(word)) {
            commands[i] = word;
            return;
        }
    }
    appendWord(commands, word, status);
}

void markFlag(tCommandList& commands, u32 flag, u32 carrier, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if (!commands.empty() && canTakeFlag(commands.back()) && (commands.back() & flag) == 0)
        commands.back() |= flag;
    else
        appendWord(commands, carrier, status);
}

void markSettle(tCommandList& commands, tStatus2& status) noexcept
{
    markFlag(commands, kSettleFlag, kSettleWord, status);
}

}  // namespace

u32 tPXIA1Command::getImmediateCommands(
    const tRelayActions& actions, tCommandList& commands, tSwitchState& switchState, u32, tStatus2& status) noexcept
{
    generate(actions, nullptr, commands, switchState, status);
    return 0;
}

void tPXIA1Command::getScanningCommands(const tRelayActions& actions, tActionTableSpecification* specification,
    tCommandList& commands, tSwitchState& switchState, tStatus2& status) noexcept
{
    generate(actions, specification, commands, switchState, status);
}

void tPXIA1Command::generate(const tRelayActions& actions, tActionTableSpecification* specification,
    tCommandList& commands, tSwitchState& switchState, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tActionTableSpecificationCommandAdaptor adaptor(specification, commands);
    const tRelayNamesAndID& names = switchState.getRelayNamesAndIDRef(status);
    editRelayState(switchState.getRelayStateRef(status), commands, status, [&](tRelayStateEdit& edit) {
        commands.clear();
        for (const tRelayAction& action : actions) {
            if (status.isFatal()) break;
            switch (action.type) {
            case tAction::kSettle: markSettle(commands, status); break;
            case tAction::kDelay:
                // The delay's time goes into the timing info only; in the list it is a settle.
                markSettle(commands, status);
                switchState.getTimingInfoRef(status).setAdvCompleteDelay(action.time, status);
                break;
            case tAction::kGenerateTrigger:
                markSettle(commands, status);
                markFlag(commands, kTriggerFlag, kTriggerWord, status);
                break;
            case tAction::kWaitForTrigger: appendWord(commands, kWaitWord, status); break;
            case tAction::kOpenRelay:
            case tAction::kCloseRelay: {
                u32 relay = names.getRelayNumber(action.relay.str(), status);
                changeRelay(relay, action.type == tAction::kCloseRelay, edit, commands, status);
                break;
            }
            default: break;
            }
            adaptor.actionProcessed(status);
        }
        return 0u;
    });
}

void tPXIA1Command::changeRelay(
    u32 relay, bool close, tRelayStateEdit& edit, tCommandList& commands, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    u32 bank = relay >> 3;
    const tRelayBankState* state = encodableBank(edit, bank, status);
    if (state == nullptr) return;
    u32 bit = 1u << (relay & 7);
    u32 closed = state->getClosedRelays(status);
    closed = close ? closed | bit : closed & ~bit;
    appendBankWord(commands, relayWord(bank, closed), status);
    edit.setClosedRelaysOfBank(bank, closed, status);
}

void tPXIA1Command::getImmediateCommands(u32 registerWord, u32 mask, u32 values, tSwitchState& switchState,
    tCommandList& commands, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    commands.clear();
    editRelayState(switchState.getRelayStateRef(status), commands, status, [&](tRelayStateEdit& edit) {
        // Every bank is checked before anything is recorded.
        for (u32 bit = 0; bit < 32; ++bit)
            if ((mask >> bit & 1) != 0) encodableBank(edit, (u64{registerWord} * 32 + bit) >> 3, status);
        for (u32 bit = 0; bit < 32; ++bit)
            if ((mask >> bit & 1) != 0)
                changeRelay(registerWord * 32 + bit, (values >> bit & 1) != 0, edit, commands, status);
        return 0u;
    });
}

void tPXIA1Command::getSwitchStateTransitionCommands(tCommandList& commands, tSwitchState& switchState,
    tSwitchStateTransition, tSwitchStateTransitionOptimizationType, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    const tRelayBankStateMap& banks = switchState.getRelayStateRef(status).getBanks();
    commands.clear();
    for (const auto& bank : banks.map())
        if (bank.key >= kBankCodes) setError(status, kStatusInvalidArgument);
    for (const auto& bank : banks.map()) appendWord(commands, relayWord(bank.key, 0), status);
    markSettle(commands, status);
    for (const auto& bank : banks.map())
        appendWord(commands, relayWord(bank.key, bank.value.getClosedRelays(status)), status);
    markSettle(commands, status);
}

}  // namespace nQVKOR100
