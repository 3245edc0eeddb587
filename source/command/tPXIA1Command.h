// The command class of the PXIA1 modules. Their command words are 16 bits wide: one word sets the
// closed mask of one bank of eight relays and may carry two flags, settle after this word and
// generate a trigger after it. Consecutive changes of one bank collapse into one word, and settle
// and trigger requests ride on the last word where they can. Immediate lists and scan lists are
// made alike.
#pragma once

#include "interfaces/iCommand.h"

namespace nQVKOR100 {

class tRelayStateEdit;

class tPXIA1Command final : public nQVULM100::tBrokerClass<tPXIA1Command, iCommand> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tPXIA1Command";

    void getImmediateCommands(u32 registerWord, u32 mask, u32 values, tSwitchState& switchState, tCommandList& commands,
        nQVTESK100::tStatus2& status) noexcept override;
    // No drive limit applies: answers 0.
    u32 getImmediateCommands(const tRelayActions& actions, tCommandList& commands, tSwitchState& switchState,
        u32 usageCounting, nQVTESK100::tStatus2& status) noexcept override;
    void getScanningCommands(const tRelayActions& actions, tActionTableSpecification* specification,
        tCommandList& commands, tSwitchState& switchState, nQVTESK100::tStatus2& status) noexcept override;
    // Opens every bank, settles, then writes every bank's recorded state and settles.
    void getSwitchStateTransitionCommands(tCommandList& commands, tSwitchState& switchState,
        tSwitchStateTransition transition, tSwitchStateTransitionOptimizationType optimization,
        nQVTESK100::tStatus2& status) noexcept override;

private:
    void generate(const tRelayActions& actions, tActionTableSpecification* specification, tCommandList& commands,
        tSwitchState& switchState, nQVTESK100::tStatus2& status) noexcept;
    void changeRelay(
        u32 relay, bool close, tRelayStateEdit& edit, tCommandList& commands, nQVTESK100::tStatus2& status) noexcept;
};

}  // namespace nQVKOR100
