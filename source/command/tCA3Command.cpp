/*
 * Writes the command words of modules for which a settle is a zero-length delay word and a delay
 * action is shortened by the longest settling time. The generator walks the actions in order,
 * updates the relay state through the run's edit, and stops at the first close that passes the
 * drive limit of a non-latching switch. Power-down words go only to latching switches.
 */
#include "command/tCA3Command.h"

#include "command/commandList.h"
#include "command/tActionTableSpecification.h"
#include "command/tRelayStateEdit.h"
#include "connectionState/tSwitchState.h"

namespace nQVKOR100 {

using namespace nCA1And2Words;

// Pure in the class to make it abstract, yet defined here because every derived destructor calls
// it.
tCA3Command::~tCA3Command() = default;

void tCA3Command::emitSettleDelay(const tTimingInfo&, tCommandList& commands, tStatus2& status) noexcept
{
    // The delay word goes in without a template before it, so the end of the list has to be
    // prepared first.
    keepBankWordApartFromDelay(commands, status);
    appendWord(commands, wordOf(kDelay), status);
}

void tCA3Command::emitCommandWithDelay(const tTimingInfo& timing, const tAction& action, tCommandList& commands,
    u32 word, u32 skip, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    // With neither settling time set the delay keeps all of its time.
    u32 settling = settlingTimeOrZero(timing.getMaxSettlingTime());
    u32 time = action.time;
    // With a settling time of 5000, a delay of 3000 becomes one delay word of 3000 when skip is
    // set, else the template and a delay of 0; a delay of 8000 becomes the template and 3000.
    if (skip != 0 && time < settling) {
        keepBankWordApartFromDelay(commands, status);
        appendDelay(commands, time, status);
        return;
    }
    appendWord(commands, word, status);
    appendDelay(commands, time > settling ? time - settling : 0, status);
}

// The CA2 generator's steps with the CA3 timing: no second settle delay after a power-down word,
// and a power-down word never clears the skip flag.
u32 tCA3Command::generateCommands(tRun& run, const tRelayActions& actions, tStatus2& status) noexcept
{
    tCommandList& commands = run.commands;
    const tTimingInfo& timing = run.switchState.getTimingInfoRef(status);
    bool scanning = run.mode == tMode::kScanning;
    run.latching = run.switchState.getIsNonLatchingSwitchRef(status) == 0;
    commands.clear();
    u32 refused = 0;
    u32 skip = 0;
    bool timingSeen = false;
    for (const tRelayAction& action : actions) {
        if (status.isFatal() || refused != 0) break;
        switch (action.type) {
        case tAction::kSettle:
            emitSettleDelay(timing, commands, status);
            timingSeen = true;
            skip = 1;
            if (run.latching && (scanning || run.switchState.getPwrDownLatchRelaysAfterSettling(status) != 0))
                appendWord(commands, wordOf(kPowerDown), status);
            break;
        case tAction::kDelay:
            emitCommandWithDelay(timing, action, commands, commandTemplate(), skip, status);
            timingSeen = true;
            skip = 1;
            if (run.latching && scanning) appendWord(commands, wordOf(kPowerDown), status);
            break;
        case tAction::kGenerateTrigger:
            emitSettleDelay(timing, commands, status);
            timingSeen = true;
            skip = 1;
            emitGenerateTriggerWord(action, commands, status);
            break;
        case tAction::kWaitForTrigger:
            emitScanWait(scanning, action, commands, status);
            // A wait straight after a relay word gets no power-down word, as no settle, delay or
            // trigger output has come since.
            if (run.latching && timingSeen) appendWord(commands, wordOf(kPowerDown), status);
            break;
        case tAction::kOpenRelay:
        case tAction::kCloseRelay:
            appendRelayActionWord(run, action, status);
            timingSeen = false;
            skip = 0;
            // Checked after the relay word, when the edit already counts this close. The loop ends
            // before the next action, and the non-zero result tells runGenerator of the refusal.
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

}  // namespace nQVKOR100
