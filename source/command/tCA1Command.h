// The command class of the CA1 architecture. A relay word drives a whole bank to its new state, so
// consecutive actions on one bank collapse into one word; scan lists are word for word the same as
// immediate lists. Bank 34 is a register of its own that takes the bank's closed mask.
#pragma once

#include "command/tCommonCA1AndCA2Command.h"

namespace nQVKOR100 {

class tRelayStateEdit;

class tCA1Command : public nQVULM100::tBrokerClass<tCA1Command, tCommonCA1AndCA2Command> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tCA1Command";

    tCA1Command() noexcept;

    // CA1 modules have no raw register form: -223100.
    void getImmediateCommands(u32 registerWord, u32 mask, u32 values, tSwitchState& switchState, tCommandList& commands,
        nQVTESK100::tStatus2& status) noexcept override;
    // Enforces no drive limit and keeps no usage counts: answers 0.
    u32 getImmediateCommands(const tRelayActions& actions, tCommandList& commands, tSwitchState& switchState,
        u32 usageCounting, nQVTESK100::tStatus2& status) noexcept override;
    void getScanningCommands(const tRelayActions& actions, tActionTableSpecification* specification,
        tCommandList& commands, tSwitchState& switchState, nQVTESK100::tStatus2& status) noexcept override;
    // Optimisation type 1 opens the open relays bank by bank; any other resets the module first.
    void getSwitchStateTransitionCommands(tCommandList& commands, tSwitchState& switchState,
        tSwitchStateTransition transition, tSwitchStateTransitionOptimizationType optimization,
        nQVTESK100::tStatus2& status) noexcept override;
    // The command time, not the typical immediate time: the driver hands this to the immediate-mode
    // primitive as the time of one command.
    u32 getMaxTypicalImmediateCommandExecuteTimeInMicroseconds(nQVTESK100::tStatus2& status) noexcept override;

private:
    void generate(const tRelayActions& actions, tActionTableSpecification* specification, tCommandList& commands,
        tSwitchState& switchState, nQVTESK100::tStatus2& status) noexcept;
    void appendRelayActionWord(const tRelayAction& action, tRelayStateEdit& edit, tCommandList& commands,
        tSwitchState& switchState, nQVTESK100::tStatus2& status) noexcept;
};

}  // namespace nQVKOR100
