// The command classes of the K51, K52 and K53 modules of the A1 architecture of the chassis family.
// These modules take one 32-bit control word that describes the whole relay image, so every relay
// change makes a new complete control word, and consecutive changes collapse into one. A settle is
// the word 0. None of them makes scan lists.
//
// K51 and K52: 16 relays in four groups of four, exactly one relay closed in each; closing a relay
// opens the others of its group. Each group is encoded into a 4-bit field; the two modules differ
// only in the codes of those fields. K53: eight independent relays.
#pragma once

#include "interfaces/iCommand.h"

namespace nQVKOR100 {

class tRelayState;
class tRelayStateEdit;

class tVOLXA1K51Command : public nQVULM100::tBrokerClass<tVOLXA1K51Command, iCommand> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tVOLXA1K51Command";

    // The field codes of a group's four relays (closed relay 0 to 3): for the groups in the low
    // nibble of a bank, and for those in the high nibble.
    struct tGroupCodes {
        u32 low[4];
        u32 high[4];
    };

    tVOLXA1K51Command() noexcept;

    // Not supported: -223100.
    void getImmediateCommands(u32 registerWord, u32 mask, u32 values, tSwitchState& switchState, tCommandList& commands,
        nQVTESK100::tStatus2& status) noexcept override;
    // Only closes: a relay opens when another of its group closes (-200193 for an open). Answers 0.
    u32 getImmediateCommands(const tRelayActions& actions, tCommandList& commands, tSwitchState& switchState,
        u32 usageCounting, nQVTESK100::tStatus2& status) noexcept override;
    // Not supported: -223100.
    void getScanningCommands(const tRelayActions& actions, tActionTableSpecification* specification,
        tCommandList& commands, tSwitchState& switchState, nQVTESK100::tStatus2& status) noexcept override;
    // The control word of the recorded state, then a settle.
    void getSwitchStateTransitionCommands(tCommandList& commands, tSwitchState& switchState,
        tSwitchStateTransition transition, tSwitchStateTransitionOptimizationType optimization,
        nQVTESK100::tStatus2& status) noexcept override;

protected:
    explicit tVOLXA1K51Command(const tGroupCodes& codes) noexcept : codes_(codes) { }

private:
    // -223100 for a group without exactly one closed relay.
    u32 controlWord(const tRelayState& relays, nQVTESK100::tStatus2& status) const noexcept;

    const tGroupCodes& codes_;
};

class tVOLXA1K52Command final : public nQVULM100::tBrokerClass<tVOLXA1K52Command, tVOLXA1K51Command> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tVOLXA1K52Command";
    tVOLXA1K52Command() noexcept;
};

class tVOLXA1K53Command final : public nQVULM100::tBrokerClass<tVOLXA1K53Command, iCommand> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tVOLXA1K53Command";

    void getImmediateCommands(u32 registerWord, u32 mask, u32 values, tSwitchState& switchState, tCommandList& commands,
        nQVTESK100::tStatus2& status) noexcept override;
    // Answers 0.
    u32 getImmediateCommands(const tRelayActions& actions, tCommandList& commands, tSwitchState& switchState,
        u32 usageCounting, nQVTESK100::tStatus2& status) noexcept override;
    // Not supported: -223100.
    void getScanningCommands(const tRelayActions& actions, tActionTableSpecification* specification,
        tCommandList& commands, tSwitchState& switchState, nQVTESK100::tStatus2& status) noexcept override;
    void getSwitchStateTransitionCommands(tCommandList& commands, tSwitchState& switchState,
        tSwitchStateTransition transition, tSwitchStateTransitionOptimizationType optimization,
        nQVTESK100::tStatus2& status) noexcept override;

private:
    void changeRelay(
        u32 relay, bool close, tRelayStateEdit& edit, tCommandList& commands, nQVTESK100::tStatus2& status) noexcept;
};

}  // namespace nQVKOR100
