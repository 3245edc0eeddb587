// The command class of the A2 architecture of the chassis family (the K31 and K32 relay
// multiplexers). Immediate relay actions and transitions become register words that carry a bank's
// whole closed mask; scan lists become channel-select words of the module's software-stepped scan
// list, under a state machine that accepts only break-before-make multiplexer scans.
//
// Unlike the other command classes, the object keeps what a scan list leaves recorded (the
// connected channel, a pending four-wire pair, the select relays) from one scan-list build to the
// next; the FIFO supervisor builds a fresh object for every scan list.
#pragma once

#include "interfaces/iCommand.h"

namespace nQVKOR100 {

class tVOLXA2Command final : public nQVULM100::tBrokerClass<tVOLXA2Command, iCommand> {
public:
    static constexpr const char* kClassName = "nQVKOR100::tVOLXA2Command";

    enum tWireMode : u32 {
        kOneWire = 0,  // 64x1: 32 channel relays, "hlselect" picks channels 0 to 31 or 32 to 63
        kTwoWire = 1,  // 32x1
        kFourWire = 2,  // 16x1: channel k is the relay pair k, k + 16
    };
    // States of a tracked relay or channel.
    enum tTracked : u32 {
        kTrackedOpen = 0,
        kTrackedClosed = 1,
        kTrackedUnknown = 2,
    };

    // What a scan list leaves recorded, and the relays that it reads from the topology.
    struct tScanTracking {
        u32 hlselectRelay = 0;
        u32 cjtempRelay = 0;
        u32 oneWireRelay = 0;
        u32 closedChannel = 0;  // valid while channelState is kTrackedClosed
        u32 pairPending = 0;  // between the first and the second relay of a four-wire channel
        u32 channelState = kTrackedUnknown;
        u32 hlselectState = kTrackedUnknown;
        u32 oneWireState = kTrackedUnknown;
        u32 wireMode = kOneWire;
    };

    // Not supported: -223100.
    void getImmediateCommands(u32 registerWord, u32 mask, u32 values, tSwitchState& switchState, tCommandList& commands,
        nQVTESK100::tStatus2& status) noexcept override;
    // No drive limit or usage counting applies: answers 0.
    u32 getImmediateCommands(const tRelayActions& actions, tCommandList& commands, tSwitchState& switchState,
        u32 usageCounting, nQVTESK100::tStatus2& status) noexcept override;
    // Appends to the list without emptying it.
    void getScanningCommands(const tRelayActions& actions, tActionTableSpecification* specification,
        tCommandList& commands, tSwitchState& switchState, nQVTESK100::tStatus2& status) noexcept override;
    // Appends the words that drive all eight banks to the recorded state.
    void getSwitchStateTransitionCommands(tCommandList& commands, tSwitchState& switchState,
        tSwitchStateTransition transition, tSwitchStateTransitionOptimizationType optimization,
        nQVTESK100::tStatus2& status) noexcept override;

    const tScanTracking& scanTracking() const noexcept { return tracking_; }

private:
    tScanTracking tracking_;
};

// The words of the A2 architecture. Bits 29 to 31 hold the word's kind.
namespace nVOLXA2Words {

inline constexpr u32 kBankShift = 26;  // register words: bits 26 to 28 the bank, bits 0 to 7 its closed mask
inline constexpr u32 kBanks = 8;
inline constexpr u32 kTriggerOutput = 0x20000000;
inline constexpr u32 kChannelSelect = 0x40000000;  // bits 0 to 5 the channel, then the flags below
inline constexpr u32 kDelayStep = 0x60000000;  // wait for the scan delay of the timing info
inline constexpr u32 kWaitPoint = 0x80000000;  // wait for a trigger
inline constexpr u32 kSettleMarker = 0xA0000000;

inline constexpr u32 kColdJunctionSelect = 0x40;
inline constexpr u32 kOneWireSelect = 0x80;
inline constexpr u32 kFourWireSelect = 0x100;
inline constexpr u32 kHighChannels = 32;  // one-wire channels with "hlselect" closed

constexpr u32 registerWord(u32 bank, u32 closed) noexcept { return bank << kBankShift | (closed & 0xFF); }

}  // namespace nVOLXA2Words

}  // namespace nQVKOR100
