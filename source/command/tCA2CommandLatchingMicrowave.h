// The command classes of latching microwave switches: CA2 modules whose relays are always treated
// as latching. Every relay word is followed by a settle delay and a power-down word, at once or
// through the settle action that follows it, and terminal-action lists get a settle after every
// connect and disconnect. The two models differ only in their parameters.
#pragma once

#include "command/tCA2Command.h"

namespace nQVKOR100 {

class tCA2CommandLatchingMicrowave : public nQVULM100::tBrokerClass<tCA2CommandLatchingMicrowave, tCA2Command> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tCA2CommandLatchingMicrowave";

    // Inserts a settle after each connect or disconnect that is not followed by one.
    void getCommandExpandedTerminalActions(
        const tAction::tType& typeAfterLast, tTerminalActions& actions, nQVTESK100::tStatus2& status) noexcept override;

protected:
    explicit tCA2CommandLatchingMicrowave(const tCommandParameters& parameters) noexcept : tBrokerClass(parameters) { }

    // Never refuses a close: the closed-relay limit does not apply.
    u32 generateCommands(tRun& run, const tRelayActions& actions, nQVTESK100::tStatus2& status) noexcept override;
};

class tXX52Command final : public nQVULM100::tBrokerClass<tXX52Command, tCA2CommandLatchingMicrowave> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tXX52Command";
    tXX52Command() noexcept;
};

class tXX53Command final : public nQVULM100::tBrokerClass<tXX53Command, tCA2CommandLatchingMicrowave> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tXX53Command";
    tXX53Command() noexcept;
};

}  // namespace nQVKOR100
