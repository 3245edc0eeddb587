// The command class of a Tessel device: one or more relay cards in the slots of a carrier. It does
// not know the word format: the device's bus builds every word (relay word, marker, settle marker,
// delay), and the class decides which words are needed and in which order.
//
// Non-latching cards hold a relay closed while its coil is energised, so one relay word drives a
// whole bank, and every closed relay draws power from the budgets of its slot and of the carrier.
// Latching cards are pulsed on the set or the reset coil, one relay at a time, and then released;
// they draw no lasting power. Scan lists are not supported.
//
// Relay numbers: bits 0-1 the relay in its bank, 2-9 the bank on the card, 10-14 the card minus 1.
//
// The bus is borrowed: the device driver hands it over with setDevice and takes it away (null)
// before it closes it. The type of the last settle, open or close is kept from call to call, so a
// settle at the start of a call depends on the previous call.
#pragma once

#include "caps/tTesselCapabilities.h"
#include "interfaces/iCommand.h"
#include "interfaces/iTesselBus.h"

#include <array>

namespace nQVKOR100 {

using nQVTESK100::tStatus2;

class tRelayStateEdit;

class tTesselDeviceCommand final : public nQVULM100::tBrokerClass<tTesselDeviceCommand, iCommand> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tTesselDeviceCommand";

    // A second call replaces the bus; null forgets it. Without a bus every generating operation is
    // -223156.
    void setDevice(nQVTESSEL100::iTesselBus* bus, tStatus2& status) noexcept;

    // Not supported: -200193.
    void getImmediateCommands(u32 registerWord, u32 mask, u32 values, tSwitchState& switchState, tCommandList& commands,
        tStatus2& status) noexcept override;
    // Non-zero when the carrier's power accounting refused a drive; each drive books its power at
    // once. A refused or failed call leaves
    // the relay state and the power as they were, and the list empty.
    u32 getImmediateCommands(const tRelayActions& actions, tCommandList& commands, tSwitchState& switchState,
        u32 usageCounting, tStatus2& status) noexcept override;
    void getScanningCommands(const tRelayActions& actions, tActionTableSpecification* specification,
        tCommandList& commands, tSwitchState& switchState, tStatus2& status) noexcept override;
    // Drives every bank to its recorded state and books the power of every card anew.
    void getSwitchStateTransitionCommands(tCommandList& commands, tSwitchState& switchState,
        tSwitchStateTransition transition, tSwitchStateTransitionOptimizationType optimization,
        tStatus2& status) noexcept override;
    // -223100.
    u32 getMaxTypicalImmediateCommandExecuteTimeInMicroseconds(tStatus2& status) noexcept override;

    // The largest card number that a relay number can carry.
    static constexpr u32 kMostCards = 32;

private:
    using tCodes = std::array<u32, 4>;
    // Each card's change of its count of closed relays over one call.
    using tClosedChanges = std::array<i64, kMostCards + 1>;

    struct tCall;

    u32 generate(tCall& call, tStatus2& status) noexcept;
    void settle(tCall& call, tStatus2& status) noexcept;
    u32 drive(tCall& call, u64 first, u64 end, tStatus2& status) noexcept;
    bool book(tCall& call, u32 card, i64 change, tStatus2& status) noexcept;
    void takeBackPower(tCall& call, tStatus2& status) noexcept;
    void pulse(u32 card, u32 bank, u32 position, u32 code, bool inTransition, tCommandList& commands,
        tStatus2& status) noexcept;
    void appendRelayWord(u32 card, u32 bank, const tCodes& codes, tCommandList& commands, tStatus2& status) noexcept;
    void appendMarker(tCommandList& commands, tStatus2& status) noexcept;
    void appendDelay(u64 time, tCommandList& commands, tStatus2& status) noexcept;
    const nQVTESSEL100::tTesselCapabilities* capabilities(tStatus2& status) noexcept;
    bool hasBus(tStatus2& status) const noexcept;

    u32 lastRelayActionType_ = 0;
    nQVTESSEL100::iTesselBus* bus_ = nullptr;
};

}  // namespace nQVKOR100
