/*
 * Builds the command words for switches whose relays are handled as latching, and prepares their
 * terminal-action lists. The generator walks the relay actions once and looks one action ahead: a
 * relay word whose next action is a settle leaves the settle delay and power-down word to that
 * action, while any other relay word gets both at once. Two flags, skip and timingSeen, carry what
 * earlier words did into later delay and wait actions.
 */
#include "command/tCA2CommandLatchingMicrowave.h"

#include "command/commandList.h"
#include "command/tActionTableSpecification.h"
#include "connectionState/tSwitchState.h"

namespace nQVKOR100 {

using namespace nCA1And2Words;

namespace {

// In field order: drive limit, command time, typical immediate time and template word. A delay
// action of 20000 leaves 5000 for the delay word after the template here, and 10000 with the
// command time below.
constexpr tCommandParameters kXX52Parameters = {8, 15000, 416, 0x2A1F0000};
constexpr tCommandParameters kXX53Parameters = {8, 10000, 416, 0x2A1F0000};

bool isConnectOrDisconnect(u32 type) noexcept { return type >= tAction::kConnect && type <= tAction::kDisconnectPath; }

}  // namespace

tXX52Command::tXX52Command() noexcept : tBrokerClass(kXX52Parameters) { }
tXX53Command::tXX53Command() noexcept : tBrokerClass(kXX53Parameters) { }

u32 tCA2CommandLatchingMicrowave::generateCommands(tRun& run, const tRelayActions& actions, tStatus2& status) noexcept
{
    tCommandList& commands = run.commands;
    const tTimingInfo& timing = run.switchState.getTimingInfoRef(status);
    bool scanning = run.mode == tMode::kScanning;
    run.latching = true;
    commands.clear();
    u32 skip = 0;
    bool timingSeen = false;  // a settle, delay or trigger output since the last relay word
    // A relay word whose settle delay and power-down word the next action, a settle, will supply.
    bool settlePending = false;
    for (u64 i = 0; i < actions.size() && status.isNotFatal(); ++i) {
        const tRelayAction& action = actions[i];
        switch (action.type) {
        case tAction::kOpenRelay:
        case tAction::kCloseRelay:
            appendRelayActionWord(run, action, status);
            skip = 0;
            timingSeen = false;
            if (i + 1 < actions.size() && actions[i + 1].type == tAction::kSettle) {
                settlePending = true;
            } else if (!settlePending) {
                emitSettleDelay(timing, commands, status);
                appendWord(commands, wordOf(kPowerDown), status);
            }
            break;
        case tAction::kSettle:
            emitSettleDelay(timing, commands, status);
            skip = 1;
            timingSeen = true;
            if (scanning) {
                appendWord(commands, wordOf(kPowerDown), status);
                skip = 0;
            } else if (run.switchState.getPwrDownLatchRelaysAfterSettling(status) != 0) {
                appendWord(commands, wordOf(kPowerDown), status);
                // A second settle delay follows the power-down word, and skip stays 1, so a short
                // delay action next still goes in without the template.
                emitSettleDelay(timing, commands, status);
            } else if (settlePending) {
                appendWord(commands, wordOf(kPowerDown), status);
                skip = 0;
            }
            settlePending = false;
            break;
        case tAction::kDelay:
            // With skip set, a delay of 4000, shorter than the command time, becomes one delay
            // word of 4000; with skip 0 it becomes the template word and a delay word of 0.
            emitCommandWithDelay(timing, action, commands, commandTemplate(), skip, status);
            skip = 1;
            timingSeen = true;
            if (scanning) {
                appendWord(commands, wordOf(kPowerDown), status);
                skip = 0;
            }
            break;
        case tAction::kGenerateTrigger:
            emitSettleDelay(timing, commands, status);
            skip = 1;
            timingSeen = true;
            emitGenerateTriggerWord(action, commands, status);
            break;
        case tAction::kWaitForTrigger:
            emitWaitForTriggerWord(action, commands, status);
            // timingSeen stays set until the next relay word, so each wait in between is followed
            // by a power-down word.
            if (timingSeen) {
                appendWord(commands, wordOf(kPowerDown), status);
                skip = 0;
            }
            break;
        default: break;
        }
        run.adaptor.actionProcessed(status);
    }
    return 0;
}

void tCA2CommandLatchingMicrowave::getCommandExpandedTerminalActions(
    const tAction::tType& typeAfterLast, tTerminalActions& actions, tStatus2& status) noexcept
{
    for (u64 i = 0; i < actions.size() && status.isNotFatal(); ++i) {
        if (!isConnectOrDisconnect(actions[i].type)) continue;
        // For the last action the caller's typeAfterLast decides: connect, disconnect with a
        // settle to follow becomes connect, settle, disconnect, with nothing added at the end.
        u32 next = i + 1 < actions.size() ? actions[i + 1].type : static_cast<u32>(typeAfterLast);
        if (next == tAction::kSettle) continue;
        tTerminalAction settle;
        settle.type = tAction::kSettle;
        settle.trigger = 0;
        settle.time = 0;
        if (!actions.insert(i + 1, std::move(settle))) {
            setOutOfMemory(status);
            return;
        }
        // Steps over the settle just inserted.
        ++i;
    }
}

}  // namespace nQVKOR100
