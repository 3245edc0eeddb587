// The command class of the CA3 modules. They take the CA2 words but settle on their own: a settle
// costs a zero-length delay word, and the rest of a delay action is measured against the relays'
// settling time instead of the command time. Abstract: each CA3 model is a seed.
#pragma once

#include "command/tCA2Command.h"

namespace nQVKOR100 {

class tCA3Command : public nQVULM100::tBrokerClass<tCA3Command, tCA2Command> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tCA3Command";

    // Abstract: only the seeds of its models are created.
    ~tCA3Command() override = 0;

protected:
    explicit tCA3Command(const tCommandParameters& parameters) noexcept : tBrokerClass(parameters) { }

    void emitCommandWithDelay(const tTimingInfo& timing, const tAction& action, tCommandList& commands, u32 word,
        u32 skip, nQVTESK100::tStatus2& status) noexcept override;
    void emitSettleDelay(
        const tTimingInfo& timing, tCommandList& commands, nQVTESK100::tStatus2& status) noexcept override;
    u32 generateCommands(tRun& run, const tRelayActions& actions, nQVTESK100::tStatus2& status) noexcept override;
};

}  // namespace nQVKOR100
