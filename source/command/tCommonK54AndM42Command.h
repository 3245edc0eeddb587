// The command classes of the K54 chassis module and the M42 PXI module: CA2 modules whose
// transitions treat every relay as latching and drive the banks in an order of their own. In their
// independent topology they also read the relays "kd0" to "kd11" back from the hardware and repair
// the pairs that disagree with the relay state. One implementation; the two models differ only in
// their banks and relays, which are rows of a table.
#pragma once

#include "command/tCA2Command.h"

#include <span>
#include <string_view>

namespace nQVKOR100 {

class iReadHWRelayState;

class tCommonK54AndM42Command : public nQVULM100::tBrokerClass<tCommonK54AndM42Command, tCA2Command> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tCommonK54AndM42Command";

    enum tModel : u32 {
        kK54 = 0,
        kM42 = 1,
    };

    // In an independent topology a scan needs every relay open, unless the switch state says
    // otherwise: -200199.
    void getScanningCommands(const tRelayActions& actions, tActionTableSpecification* specification,
        tCommandList& commands, tSwitchState& switchState, nQVTESK100::tStatus2& status) noexcept override;
    // The independent transition after a reset or in the model's own independent topology, the
    // banked one otherwise. The optimisation type is not used.
    void getSwitchStateTransitionCommands(tCommandList& commands, tSwitchState& switchState,
        tSwitchStateTransition transition, tSwitchStateTransitionOptimizationType optimization,
        nQVTESK100::tStatus2& status) noexcept override;

protected:
    tCommonK54AndM42Command(tModel model, const tCommandParameters& parameters) noexcept
        : tBrokerClass(parameters), model_(model)
    {
    }

private:
    void appendBankedTransition(tTransition& transition, nQVTESK100::tStatus2& status) noexcept;
    void appendIndependentTransition(tTransition& transition, nQVTESK100::tStatus2& status) noexcept;
    void appendBankWords(
        tTransition& transition, std::span<const u32> banks, u32 form, nQVTESK100::tStatus2& status) noexcept;
    void repairPair(tTransition& transition, iReadHWRelayState& readBack, std::u16string_view first,
        std::u16string_view second, u32& bankState, nQVTESK100::tStatus2& status) noexcept;
    void drive(tTransition& transition, std::u16string_view relay, nQVTESK100::tStatus2& status) noexcept;
    void settle(tTransition& transition, nQVTESK100::tStatus2& status) noexcept;

    tModel model_;
};

class tCA2K54Command final : public nQVULM100::tBrokerClass<tCA2K54Command, tCommonK54AndM42Command> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tCA2K54Command";
    tCA2K54Command() noexcept;
};

class tCA2M42Command final : public nQVULM100::tBrokerClass<tCA2M42Command, tCommonK54AndM42Command> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tCA2M42Command";
    tCA2M42Command() noexcept;
};

}  // namespace nQVKOR100
