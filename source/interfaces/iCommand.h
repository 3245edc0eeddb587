// A command object turns relay-level work into hardware command words for one module architecture
// or model: it is the only place that knows how a relay operation is encoded. It never touches the
// hardware: it fills a command list, which an immediate-mode or FIFO primitive writes to the module,
// and while it encodes it updates the relay state of the switch state it is given.
//
// Command classes are object-broker classes created by name. A driver owns its command object and
// deletes it through the broker; the switch state only refers to it. Every operation takes the
// status last and does nothing when it already holds an error.
#pragma once

#include "parser/tAction.h"
#include "platform/tesk/tStatus2.h"
#include "platform/ulm/tObject.h"
#include "platform/vek/tVector.h"

namespace nQVKOR100 {

class tSwitchState;
class tActionTableSpecification;

// Command words in execution order. Architectures with 16-bit words keep one word per entry, in the
// low half. The caller owns the list.
using tCommandList = nQVVEK100::tVector<u32>;

// Whether the hardware's present relay state is known when a transition is asked for.
enum class tSwitchStateTransition : u32 {
    kFromKnownState = 0,
    kFromUnknownState = 1,
};

// How a command object may shape a transition: a reset first, or every bank driven explicitly.
// Each class says what the values change; values other than these pass through unchanged.
enum class tSwitchStateTransitionOptimizationType : u32 {
    kReset = 0,
    kExplicit = 1,
};

class iCommand : public nQVULM100::tBrokerClass<iCommand, nQVULM100::tObject> {
public:
    static constexpr const char* kClassName = "nQVKOR100::iCommand";

    // Words that drive up to 32 relays at once: relay = registerWord * 32 + bit. A relay whose mask
    // bit is set is closed when its value bit is 1 and opened when it is 0.
    virtual void getImmediateCommands(u32 registerWord, u32 mask, u32 values, tSwitchState& state,
        tCommandList& commands, nQVTESK100::tStatus2& status) noexcept = 0;
    // Words that carry out relay actions at once. Non-zero when a close exceeded the module's relay
    // drive limit: the list is then empty and the relay state as it was.
    virtual u32 getImmediateCommands(const tRelayActions& actions, tCommandList& commands, tSwitchState& state,
        u32 usageCounting, nQVTESK100::tStatus2& status) noexcept = 0;
    // Words of a scan list for the module's command FIFO. The row table may be null; when given, each
    // action's row gets the count of the words that it made.
    virtual void getScanningCommands(const tRelayActions& actions, tActionTableSpecification* specification,
        tCommandList& commands, tSwitchState& state, nQVTESK100::tStatus2& status) noexcept = 0;
    // Words that bring the hardware to the relay state recorded in the switch state, bank by bank.
    virtual void getSwitchStateTransitionCommands(tCommandList& commands, tSwitchState& state,
        tSwitchStateTransition transition, tSwitchStateTransitionOptimizationType optimization,
        nQVTESK100::tStatus2& status) noexcept = 0;
    // The typical worst-case time of one immediate command, a constant of the class; 0 where a class
    // sets none.
    virtual u32 getMaxTypicalImmediateCommandExecuteTimeInMicroseconds(nQVTESK100::tStatus2&) noexcept { return 0; }
    // Lets a class insert actions of its own into a terminal-action list; `typeAfterLast` is the type
    // of the action that will follow the list. Exported for other modules; most classes add nothing.
    virtual void getCommandExpandedTerminalActions(
        const tAction::tType& /*typeAfterLast*/, tTerminalActions& /*actions*/, nQVTESK100::tStatus2&) noexcept
    {
    }
};

}  // namespace nQVKOR100
