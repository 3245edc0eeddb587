// The command classes of the K2X chassis modules and of their K23 variant. These modules have at
// most 32 relays, driven through a digital resource that takes one pair of words at a time: the
// relays to drive, and their new levels. The two differ only in polarity: on K2X a level of 1
// closes a relay, on K23 a level of 0 does (active-low outputs). Neither makes scan lists.
#pragma once

#include "interfaces/iCommand.h"

namespace nQVKOR100 {

class tK2XCommand : public nQVULM100::tBrokerClass<tK2XCommand, iCommand> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tK2XCommand";

    tK2XCommand() noexcept : tK2XCommand(kActiveHigh) { }

    // Not supported: -223100.
    void getImmediateCommands(u32 registerWord, u32 mask, u32 values, tSwitchState& switchState, tCommandList& commands,
        nQVTESK100::tStatus2& status) noexcept override;
    // Pairs of (relays driven, levels), one for each run of actions between settles. Answers 0.
    u32 getImmediateCommands(const tRelayActions& actions, tCommandList& commands, tSwitchState& switchState,
        u32 usageCounting, nQVTESK100::tStatus2& status) noexcept override;
    // These modules have no scan lists: does nothing, and the list stays as it was.
    void getScanningCommands(const tRelayActions& actions, tActionTableSpecification* specification,
        tCommandList& commands, tSwitchState& switchState, nQVTESK100::tStatus2& status) noexcept override;
    // One pair that drives every recorded bank, the n-th bank in the relays 8n to 8n + 7.
    void getSwitchStateTransitionCommands(tCommandList& commands, tSwitchState& switchState,
        tSwitchStateTransition transition, tSwitchStateTransitionOptimizationType optimization,
        nQVTESK100::tStatus2& status) noexcept override;

protected:
    // The level that closes a relay.
    enum tPolarity : u32 {
        kActiveLow = 0,
        kActiveHigh = 1,
    };
    explicit tK2XCommand(tPolarity polarity) noexcept : polarity_(polarity) { }

private:
    u32 initialLevels() const noexcept { return polarity_ == kActiveHigh ? 0 : 0xFFFFFFFF; }
    void setLevel(u32& levels, u32 bits, bool close) const noexcept;

    tPolarity polarity_;
};

class tK23Command final : public nQVULM100::tBrokerClass<tK23Command, tK2XCommand> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tK23Command";

    tK23Command() noexcept : tBrokerClass(kActiveLow) { }
};

}  // namespace nQVKOR100
