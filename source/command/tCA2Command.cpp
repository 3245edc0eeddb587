/*
 * Builds CA2 command lists from relay actions, from raw register bits or from the recorded switch
 * state, and updates the recorded state along the way. A relay action becomes a word that drives
 * one relay, is merged into the last word if that is for the same bank, and is then applied to the
 * closed and driven masks. Latching switches have their energised coils tracked, with hold and
 * power-down words added; non-latching ones are checked against a limit on closed relays. Wherever
 * a delay word may follow, a bank word equal to the command template is first split in two.
 */
#include "command/tCA2Command.h"

#include "command/commandList.h"
#include "command/tActionTableSpecification.h"
#include "command/tRelayStateEdit.h"
#include "connectionState/tSwitchState.h"
#include "status/raisers.h"

#include <iterator>

namespace nQVKOR100 {

using namespace nCA2BankWord;
using nCA1And2Words::kHold;
using nCA1And2Words::kindOf;
using nCA1And2Words::kPayloadMask;
using nCA1And2Words::kPowerDown;
using nCA1And2Words::kReleaseAll;
using nCA1And2Words::kResetAll;
using nCA1And2Words::wordOf;

namespace {

// The relay drive limit override of the switch state: this value defers to the class's limit.
constexpr i32 kUseClassLimit = -2;

// The trigger words that a scan never loads into the FIFO: a wait on source 4 and an output on no
// line.
constexpr u32 kUnloadedWait = wordOf(nCA1And2Words::kTriggerWait, 4);
constexpr u32 kUnloadedOutput = wordOf(nCA1And2Words::kTriggerOutput, 0);
// The waits that the FIFO runs after a delay word of its own (source 3), and the wait that takes the
// routed source, which may be that one or one that the FIFO drops.
constexpr u32 kPrefixedWait = wordOf(nCA1And2Words::kTriggerWait, 3);
constexpr u32 kRoutedWait = wordOf(nCA1And2Words::kTriggerWait, 6);

// A bank the word format and the relay state both hold.
const tRelayBankState* encodableBank(const tRelayStateEdit& edit, u32 bank, tStatus2& status) noexcept
{
    if (bank <= kHighestBank) return edit.findBank(bank, status);
    if (status.isNotFatal()) setError(status, kStatusInvalidArgument);
    return nullptr;
}

// Codes toward the bank's recorded state: one code for its closed relays, one for its open ones;
// indices that the bank does not have are left alone.
u32 bankCodes(const tRelayBankState& bank, tCode closedCode, tCode openCode, tStatus2& status) noexcept
{
    u32 present = bank.getPresentRelays(status);
    u32 closed = bank.getClosedRelays(status);
    u32 codes = kLeaveAll;
    // Present relays 0 and 1 with only relay 0 closed give closedCode at index 0 and openCode at
    // index 1; indices 2 to 7 keep kLeave.
    for (u32 index = 0; index < 8; ++index)
        if ((present >> index & 1) != 0)
            codes = withCode(codes, index, (closed >> index & 1) != 0 ? closedCode : openCode);
    return codes;
}

bool isLatching(tSwitchState& switchState, tStatus2& status) noexcept
{
    return switchState.getIsNonLatchingSwitchRef(status) == 0;
}

}  // namespace

tCA2Command::~tCA2Command() = default;

u32 tCA2Command::getMaxTypicalImmediateCommandExecuteTimeInMicroseconds(tStatus2&) noexcept
{
    return maxTypicalImmediateTime();
}

u32 tCA2Command::getImmediateCommands(const tRelayActions& actions, tCommandList& commands, tSwitchState& switchState,
    u32 usageCounting, tStatus2& status) noexcept
{
    u32 refused = runGenerator(tMode::kImmediate, usageCounting, actions, nullptr, commands, switchState, status);
    // The module holds a list's last word until the next one comes, and the next list may begin with a
    // delay word.
    keepBankWordApartFromDelay(commands, status);
    // 1 means that a close on a non-latching switch went past the drive limit and ended the
    // generation early; 0 does not by itself mean success, as failures are in the status.
    return refused;
}

void tCA2Command::getScanningCommands(const tRelayActions& actions, tActionTableSpecification* specification,
    tCommandList& commands, tSwitchState& switchState, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // A scan has no usage counting argument, so the flag recorded with the relay state decides.
    u32 usageCounting = switchState.getRelayStateRef(status).getUsageCountingFlag();
    // This method returns nothing, so a refusal has to be turned into a status.
    if (runGenerator(tMode::kScanning, usageCounting, actions, specification, commands, switchState, status) != 0)
        raiseStatus200671(switchState.getDeviceGUID(status), status);
    nCA1And2Words::refuseListEnds(commands, status);
}

u32 tCA2Command::runGenerator(tMode mode, u32 usageCounting, const tRelayActions& actions,
    tActionTableSpecification* specification, tCommandList& commands, tSwitchState& switchState,
    tStatus2& status) noexcept
{
    if (status.isFatal()) return 0;
    tActionTableSpecificationCommandAdaptor adaptor(specification, commands);
    return editRelayState(switchState.getRelayStateRef(status), commands, status, [&](tRelayStateEdit& edit) {
        // The true is only a starting value for latching; generateCommands sets it from the switch
        // state before anything reads it.
        tRun run{mode, usageCounting, true, switchState, edit, commands, adaptor};
        return generateCommands(run, actions, status);
    });
}

u32 tCA2Command::generateCommands(tRun& run, const tRelayActions& actions, tStatus2& status) noexcept
{
    tCommandList& commands = run.commands;
    const tTimingInfo& timing = run.switchState.getTimingInfoRef(status);
    bool scanning = run.mode == tMode::kScanning;
    run.latching = isLatching(run.switchState, status);
    commands.clear();
    u32 refused = 0;
    // Handed to emitCommandWithDelay: 0 at the start and after a relay action or a power-down
    // word, 1 after a settle, delay or trigger output. A wait leaves it alone unless it adds a
    // power-down word.
    u32 skip = 0;
    bool timingSeen = false;  // a settle, delay or trigger output since the last relay word
    for (const tRelayAction& action : actions) {
        // A refusal stops the loop only here, so the action that was refused has still been
        // reported to the adaptor.
        if (status.isFatal() || refused != 0) break;
        switch (action.type) {
        case tAction::kSettle:
            emitSettleDelay(timing, commands, status);
            timingSeen = true;
            skip = 1;
            // Leaves the switch, not the loop. A non-latching relay stays closed only while its
            // coil is driven, so a power-down word is for latching switches alone.
            if (!run.latching) break;
            if (scanning) {
                appendWord(commands, wordOf(kPowerDown), status);
                skip = 0;
            } else if (run.switchState.getPwrDownLatchRelaysAfterSettling(status) != 0) {
                // An immediate list powers down only if the switch state asks for it, and then
                // settles once more; skip stays 1 because a delay is the last thing emitted.
                appendWord(commands, wordOf(kPowerDown), status);
                emitSettleDelay(timing, commands, status);
            }
            break;
        case tAction::kDelay:
            emitCommandWithDelay(timing, action, commands, commandTemplate(), skip, status);
            timingSeen = true;
            skip = 1;
            if (run.latching && scanning) {
                appendWord(commands, wordOf(kPowerDown), status);
                skip = 0;
            }
            break;
        case tAction::kGenerateTrigger:
            emitSettleDelay(timing, commands, status);
            timingSeen = true;
            skip = 1;
            emitGenerateTriggerWord(action, commands, status);
            break;
        case tAction::kWaitForTrigger:
            emitScanWait(scanning, action, commands, status);
            // A wait directly after a relay word adds no power-down: nothing emitted since then
            // has given the relays time to settle. Unlike the settle and delay cases, this one
            // applies to immediate lists too.
            if (run.latching && timingSeen) {
                appendWord(commands, wordOf(kPowerDown), status);
                skip = 0;
            }
            break;
        case tAction::kOpenRelay:
        case tAction::kCloseRelay:
            appendRelayActionWord(run, action, status);
            timingSeen = false;
            skip = 0;
            // Checked after the close is recorded, so the count includes it. Latching switches are
            // left out because their coils are limited through hold words instead.
            if (action.type == tAction::kCloseRelay && !run.latching &&
                isDriveLimitExceeded(run.edit.relays(), run.switchState, status))
                refused = 1;
            break;
        default: break;
        }
        run.adaptor.actionProcessed(status);
    }
    return refused;
}

tCA2Command::tMerged tCA2Command::appendBankWord(u32 word, tCommandList& commands, tStatus2& status) noexcept
{
    u64 size = commands.size();
    if (size != 0) {
        u64 target = size - 1;
        // A hold word belongs to the bank word before it, so one is stepped over; it then stays
        // behind the merged word.
        if (kindOf(commands[target]) == kHold && size >= 2) target = size - 2;
        u32 earlier = commands[target];
        if (kindOf(earlier) == kindOf(word) && kindOf(earlier) == nCA1And2Words::kBank &&
            bankOf(earlier) == bankOf(word)) {
            // Only the fields that the new word drives are replaced. Closing relay 0 and then
            // relay 1 leaves one word that closes both; opening relay 0 next overwrites just its
            // close code.
            u32 driven = 0;  // the code fields that the new word drives
            for (u32 index = 0; index < 8; ++index)
                if (codeAt(word, index) != kLeave) driven |= kCodeMask << codeShift(index);
            commands[target] = (earlier & ~driven) | (word & driven);
            return {target, earlier};
        }
    }
    appendWord(commands, word, status);
    // A new word has no earlier codes, hence kLeave for each relay. If the append failed, the
    // entry lies past the end of the list, so callers test the status before they index with it.
    return {size, bankWord(bankOf(word), kLeaveAll)};
}

void tCA2Command::appendRelayActionWord(tRun& run, const tRelayAction& action, tStatus2& status) noexcept
{
    u32 relay = run.switchState.getRelayNamesAndIDRef(status).getRelayNumber(action.relay.str(), status);
    if (status.isFatal()) return;
    // Relay 13 is index 5 of bank 1.
    u32 bank = relay >> 3;
    u32 index = relay & 7;
    if (encodableBank(run.edit, bank, status) == nullptr) return;
    // Opening takes a driven coil on a latching switch, but only the end of the drive on a
    // non-latching one.
    tCode code = action.type == tAction::kCloseRelay ? kClose : run.latching ? kLatchOpen : kRelease;
    u32 word = singleRelayWord(bank, index, code);
    tMerged merged = appendBankWord(word, run.commands, status);
    if (status.isFatal()) return;
    // Only a counted release asks whether it changed the bank.
    const bool countedRelease = run.usageCounting != 0 && code == kRelease;
    // Has to be read before updateRelayState changes the mask, or the comparison below would find
    // no difference.
    const u32 closedBefore = countedRelease ? run.edit.closedRelaysOf(bank, status) : 0;
    // With counting, earlier actions of the merged word are counted already.
    u32 limitHit = updateRelayState(run, bank, run.usageCounting != 0 ? word : run.commands[merged.entry], status);
    if (status.isFatal()) return;
    if (countedRelease && run.edit.closedRelaysOf(bank, status) == closedBefore) {
        // Another connection still uses the relay: the word keeps the relay's earlier code instead.
        u32 field = kCodeMask << codeShift(index);
        // In a word just appended the earlier code is kLeave, so the word stays in the list and
        // does nothing to this relay; after a merge with a close, the close code comes back.
        run.commands[merged.entry] = (run.commands[merged.entry] & ~field) | (merged.earlier & field);
    }
    // The hold word follows the word whose coils passed the limit, while that word ends the list.
    if (limitHit != 0 && merged.entry + 1 == run.commands.size()) appendHoldWord(run.commands, status);
}

u32 tCA2Command::updateRelayState(tRun& run, u32 bank, u32 word, tStatus2& status) noexcept
{
    const tRelayBankState* state = run.edit.findBank(bank, status);
    if (state == nullptr) return 0;
    u32 closed = state->getClosedRelays(status);
    u32 driven = state->getDrivenRelays(status);
    u32 touched = 0;
    // Coils whose drive this word changes. With relay 0 closed and driven, a merged word closing
    // relays 0 and 1 gives closed 0x03 and driven 0x03 but a change of only 0x02, so applying
    // relay 0's code again has no effect.
    u32 driveChanged = 0;
    u32 wasDriven = driven;
    for (u32 index = 0; index < 8; ++index) {
        u32 bit = 1u << index;
        switch (codeAt(word, index)) {
        case kClose:
            closed |= bit;
            touched |= bit;
            if ((wasDriven & bit) == 0) {
                driven |= bit;
                driveChanged |= bit;
            }
            break;
        case kLatchOpen:
            // Only a latching switch has a coil for opening, so the code changes nothing on
            // others.
            if (!run.latching) break;
            closed &= ~bit;
            if ((wasDriven & bit) == 0) {
                driven |= bit;
                driveChanged |= bit;
            }
            break;
        case kRelease:
            touched |= bit;
            if (run.latching) break;
            closed &= ~bit;
            if ((wasDriven & bit) != 0) {
                driven &= ~bit;
                driveChanged |= bit;
            }
            break;
        default: break;
        }
    }
    if (run.usageCounting == 0) {
        run.edit.setClosedRelaysOfBank(bank, closed, status);
        if (!run.latching) return 0;
    } else if (run.latching) {
        // Usage counting exists only for non-latching switches.
        setError(status, kStatusInvalidArgument);
        return 0;
    } else {
        // The touched mask tells which relays to count. A merged word would count its earlier
        // relays again, which is why the caller passes the single-relay word when counting is on.
        run.edit.setRelaysOfBankWithUsageCount(bank, closed, touched, status);
        return 0;
    }
    // Scan lists do not track driven coils, so they get no hold words from here.
    if (run.mode != tMode::kImmediate) return 0;
    return run.edit.setDrivenRelaysOfBank(bank, driveChanged, driven, relayDriveLimit(), status);
}

bool tCA2Command::isDriveLimitExceeded(const tRelayState& relays, tSwitchState& switchState, tStatus2& status) noexcept
{
    if (status.isFatal()) return false;
    u32 closed = relays.getClosedCount();
    i32 override = switchState.getRelayDriveLimitOverrideRef(status);
    if (override == tRelayState::kNoDriveLimit) return false;
    // The limit itself is still allowed: with a limit of 40, 40 closed relays pass and 41 exceed
    // it.
    i32 limit = override == kUseClassLimit ? relayDriveLimit() : override;
    return closed > static_cast<u32>(limit);
}

void tCA2Command::appendHoldWord(tCommandList& commands, tStatus2& status) noexcept
{
    // With a command time of 0 there is nothing to hold for, and callers need not check for that.
    if (commandTime() != 0) appendWord(commands, wordOf(kHold, commandTime() & kPayloadMask), status);
}

void tCA2Command::emitSettleDelay(const tTimingInfo& timing, tCommandList& commands, tStatus2& status) noexcept
{
    keepBankWordApartFromDelay(commands, status);
    // The class name is needed: an unqualified call would come back to this method without end.
    tCommonCA1AndCA2Command::emitSettleDelay(timing, commands, status);
}

void tCA2Command::emitScanWait(bool scanning, const tAction& action, tCommandList& commands, tStatus2& status) noexcept
{
    u32 wait = nCA1And2Words::triggerWaitWord(action.trigger);
    // The word for the routed source does not show which source it will be, so it is treated as
    // one that gets a delay word.
    if (scanning && (wait == kPrefixedWait || wait == kRoutedWait)) keepBankWordApartFromDelay(commands, status);
    emitWaitForTriggerWord(action, commands, status);
}

void tCA2Command::keepBankWordApartFromDelay(tCommandList& commands, tStatus2& status) const noexcept
{
    // The two halves of a bank's codes: relays 0 to 3, and relays 4 to 7.
    constexpr u32 kLowRelays = 0x00FF;
    constexpr u32 kHighRelays = 0xFF00;
    u32 twin = commandTemplate();
    // If the template is not a bank word, no bank word can equal it.
    if (status.isFatal() || kindOf(twin) != nCA1And2Words::kBank) return;
    // Trigger words that the FIFO never gets cannot separate the bank word from a delay, so the
    // search looks past them.
    u64 at = commands.size();
    while (at != 0 && (commands[at - 1] == kUnloadedWait || commands[at - 1] == kUnloadedOutput)) --at;
    if (at == 0 || commands[at - 1] != twin) return;
    // Both halves differ from the template: each leaves the other half's codes at 3.
    commands[at - 1] = twin | kHighRelays;
    // Goes directly behind the first half and before the trigger words passed over. With template
    // codes 0x1234 the pair has 0xFF34 and 0x12FF, which together drive the same eight relays.
    // Neither equals the template, so a second call finds nothing to split.
    if (!commands.insert(at, twin | kLowRelays)) setOutOfMemory(status);
}

void tCA2Command::getImmediateCommands(u32 registerWord, u32 mask, u32 values, tSwitchState& switchState,
    tCommandList& commands, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tRelayState& relays = switchState.getRelayStateRef(status);
    commands.clear();
    // Raw register bits name no connection to count, so this form is refused while counting is on;
    // the list is already empty by then.
    if (relays.getUsageCountingFlag() != 0) {
        setError(status, kStatusInvalidArgument);
        return;
    }
    bool latching = isLatching(switchState, status);
    tActionTableSpecificationCommandAdaptor noTable(nullptr, commands);
    editRelayState(relays, commands, status, [&](tRelayStateEdit& edit) {
        // Every bank is checked before anything is recorded.
        for (u32 bit = 0; bit < 32; ++bit) {
            // Computed in 64 bits because a large register word would wrap: 0x08000000 * 32 is 0
            // in 32 bits and would pass as bank 0. A bank that is too high is cut to kHighestBank
            // + 1, which encodableBank refuses.
            u64 bank = (u64{registerWord} * 32 + bit) >> 3;
            if ((mask >> bit & 1) != 0)
                encodableBank(edit, bank > kHighestBank ? kHighestBank + 1 : static_cast<u32>(bank), status);
        }
        tRun run{tMode::kImmediate, 0, latching, switchState, edit, commands, noTable};
        // A fatal status from the check above keeps this loop from starting. Bits run upward, so
        // the eight bits of a bank are neighbours and merge into one word.
        for (u32 bit = 0; bit < 32 && status.isNotFatal(); ++bit) {
            if ((mask >> bit & 1) == 0) continue;
            // Register word 1, bit 5 is relay 37: bank 4, index 5.
            u32 relay = registerWord * 32 + bit;
            tCode code = (values >> bit & 1) != 0 ? kClose : latching ? kLatchOpen : kRelease;
            tMerged merged = appendBankWord(singleRelayWord(relay >> 3, relay & 7, code), commands, status);
            if (status.isFatal()) break;
            u32 limitHit = updateRelayState(run, relay >> 3, commands[merged.entry], status);
            // A hold word already behind this entry means that it is not the last one, so no
            // second hold is added.
            if (limitHit != 0 && merged.entry + 1 == commands.size()) appendHoldWord(commands, status);
        }
        return 0u;
    });
    keepBankWordApartFromDelay(commands, status);
}

void tCA2Command::getSwitchStateTransitionCommands(tCommandList& commands, tSwitchState& switchState,
    tSwitchStateTransition, tSwitchStateTransitionOptimizationType optimization, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    tRelayState& relays = switchState.getRelayStateRef(status);
    const tTimingInfo& timing = switchState.getTimingInfoRef(status);
    tRelayStateEdit edit(relays);
    tTransition transition{switchState, edit, commands, isLatching(switchState, status)};
    commands.clear();
    // The returned pointer is not needed; the call puts a bank that cannot be encoded into the
    // status before any word is built.
    for (const auto& bank : relays.getBanks().map()) encodableBank(edit, bank.key, status);
    if (optimization == tSwitchStateTransitionOptimizationType::kExplicit) {
        if (transition.latching) {
            appendWord(commands, wordOf(kReleaseAll), status);
            // The record follows the release word just appended, so the coil tracking below starts
            // with no driven relay.
            relays.clearDrivenRelays(status);
        }
        // Opening pass: closed relays keep kLeave, and the settle delay after the loop separates
        // the openings from the closures.
        for (const auto& bank : relays.getBanks().map()) {
            u32 word =
                bankWord(bank.key, bankCodes(bank.value, kLeave, transition.latching ? kLatchOpen : kRelease, status));
            appendWord(commands, word, status);
            trackDrive(transition, bank.key, word, status);
        }
        emitSettleDelay(timing, commands, status);
    } else {
        appendWord(commands, wordOf(transition.latching ? kResetAll : kReleaseAll), status);
        relays.clearDrivenRelays(status);
    }
    // Every bank gets its word, also one with nothing to close (all codes 3).
    for (const auto& bank : relays.getBanks().map()) {
        u32 word = appendTransitionBankWord(transition, bank.key, kCloseClosed, status);
        trackDrive(transition, bank.key, word, status);
    }
    emitSettleDelay(timing, commands, status);
}

void tCA2Command::trackDrive(tTransition& transition, u32 bank, u32 word, tStatus2& status) noexcept
{
    if (!transition.latching) return;
    const tRelayBankState* state = transition.edit.findBank(bank, status);
    if (state == nullptr) return;
    u32 driven = state->getDrivenRelays(status);
    u32 energised = 0;
    for (u32 index = 0; index < 8; ++index) {
        u32 code = codeAt(word, index);
        // Coils already driven are not counted again: with 0x01 driven, a word closing relays 0
        // and 2 gives 0x04.
        if ((code == kClose || code == kLatchOpen) && (driven >> index & 1) == 0) energised |= 1u << index;
    }
    if (transition.edit.setDrivenRelaysOfBank(bank, energised, energised, relayDriveLimit(), status) != 0)
        appendHoldWord(transition.commands, status);
}

void tCA2Command::appendLatchingWordWithDriveTracking(
    tTransition& transition, u32 relay, tCode code, tStatus2& status) noexcept
{
    u32 bank = relay >> 3;
    if (status.isFatal() || encodableBank(transition.edit, bank, status) == nullptr) return;
    tMerged merged = appendBankWord(singleRelayWord(bank, relay & 7, code), transition.commands, status);
    // The merged word may repeat codes tracked earlier; trackDrive drops those whose coils are
    // already driven, so only the new relay can add to the count.
    if (status.isNotFatal()) trackDrive(transition, bank, transition.commands[merged.entry], status);
}

u32 tCA2Command::appendTransitionBankWord(tTransition& transition, u32 bank, u32 form, tStatus2& status) noexcept
{
    struct tForm {
        tCode closed;
        tCode open;
    };
    // In the order of tTransitionForm.
    static constexpr tForm kForms[] = {
        {kClose, kLeave}, {kLeave, kLatchOpen}, {kClose, kRelease}, {kRelease, kLatchOpen}, {kClose, kLatchOpen}};
    const tRelayBankState* state = encodableBank(transition.edit, bank, status);
    if (state == nullptr) return 0;
    // The form is an index into the table, so the table must stay in the enum's order. The first
    // entry closes the closed relays and leaves the open ones alone.
    u32 codes = form < std::size(kForms) ? bankCodes(*state, kForms[form].closed, kForms[form].open, status) : 0;
    u32 word = bankWord(bank, codes);
    appendWord(transition.commands, word, status);
    // The caller passes the word on to trackDrive, which reads from its codes which coils it
    // energises.
    return word;
}

}  // namespace nQVKOR100
