// The numbered control requests of a switch driver as the user-mode half of the driver sends them:
// typed in, typed out. Streams are written and read here item by item, from the format's side, so
// that a request reads as its caller would write it:
//
//     tDriverRequests driver(*created);
//     driver.configure(configuration, topology, status);
//     driver.connect(u"r0", u"c1", status);
//     std::vector<tRelayPosition> positions = driver.relayStates({u"kr0c1"}, status);
//
// Answers of variable size are negotiated as the driver expects: first with room for two u32, then
// again with a block of the size that the driver asked for.
#pragma once

#include "host/topology/tTopology.h"
#include "platform/fenra/iDriver.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace nQVHost {

// What configure carries before the switch state: nine values, the command class, the value for
// the primitives and (from the topology) the relay-state class.
struct tConfiguration {
    u32 productID = 0;
    u32 simulated = 1;
    u32 immediateExecuteTime = 0;
    u32 digitalPorts = 0;
    u32 frontTrigger = 0;
    u32 setting6 = 0;
    u32 setting7 = 0;
    u32 setting8 = 0;
    u32 setting9 = 0;
    std::string commandClass;
    u32 primitiveCreationValue = 0;
};

// A terminal action: connect or disconnect two channels, or along a path.
struct tTerminalRequest {
    u32 type = 0;
    tText first;
    tText second;
    std::vector<tText> path = {};
    u32 trigger = kResetTrigger;
    u32 time = 0;
    friend bool operator==(const tTerminalRequest&, const tTerminalRequest&) = default;
};

// A relay action: open or close a relay, or a timing step.
struct tRelayRequest {
    u32 type = 0;
    tText relay;
    u32 trigger = kResetTrigger;
    u32 time = 0;
};

// A relay-state action: the relay asked about, its position and its count.
struct tRelayPosition {
    tText relay;
    u32 position = 0;
    u32 count = 0;
    friend bool operator==(const tRelayPosition&, const tRelayPosition&) = default;
};

struct tPathAnswer {
    u32 capability = 0;
    std::vector<tTerminalRequest> actions;
};

struct tTopologyAndPaths {
    tText topologyName;
    std::vector<std::vector<u32>> paths;
};

// Action types of the streams.
namespace nActionType {
inline constexpr u32 kWaitForTrigger = 5;
inline constexpr u32 kOpenRelay = 6;
inline constexpr u32 kCloseRelay = 7;
inline constexpr u32 kConnect = 8;
inline constexpr u32 kDisconnect = 9;
inline constexpr u32 kConnectPath = 10;
inline constexpr u32 kDisconnectPath = 11;
}  // namespace nActionType

// Positions of relay-state actions.
inline constexpr u32 kRelayOpen = 10437;
inline constexpr u32 kRelayClosed = 10438;

// What the framework hands a FIFO supervisor for a scan, as the user-mode half writes it: the device,
// the topology it must have, the scan's terminal actions and the command class that encodes them.
struct tScanSettings {
    u32 runtimePrimitiveID = 0;
    std::vector<tTerminalRequest> actions;
    std::vector<tText> accessoryTerminals = {};
    tText topologyName;
    std::string commandClass;
    u32 maxEntryExecuteTime = 0;  // microseconds
    u32 continuous = 1;
    u32 startWaitsForTrigger = 0;
    u32 reserveHVAB = 0;  // take the global scan lock
    std::array<u8, 16> deviceGUID{};
    u32 breakMode = 10110;
};

class tDriverRequests {
public:
    explicit tDriverRequests(nQVFENRA100::iDriver& driver) : driver_(driver) { }

    // One request: the input bytes (none: no input block) and an output block of that capacity
    // (none: no output block; kGrowable: any size). Returns what the driver wrote.
    static constexpr u64 kGrowable = ~u64{0};
    std::vector<u8> send(u32 code, const std::optional<std::vector<u8>>& input, std::optional<u64> outputCapacity,
        nQVTESK100::tStatus2& status);
    // A negotiated request; the payload that follows the leading u32 1.
    std::vector<u8> negotiated(u32 code, const std::optional<std::vector<u8>>& input, nQVTESK100::tStatus2& status);
    // The size that the driver asks for when the output block has room for two u32 only; 0 when it
    // answered at once.
    u32 neededSize(u32 code, const std::optional<std::vector<u8>>& input, nQVTESK100::tStatus2& status);

    void initialize(const nQVULM100::tGUID& guid, u32 deviceID, nQVTESK100::tStatus2& status);
    void configure(const tConfiguration& configuration, const tTopology& topology, nQVTESK100::tStatus2& status);
    // 1 when the topology name changed.
    u32 reload(const tConfiguration& configuration, const tTopology& topology, nQVTESK100::tStatus2& status);
    void deploy(nQVTESK100::tStatus2& status);
    void recreatePrimitives(nQVTESK100::tStatus2& status);

    void connect(std::u16string_view a, std::u16string_view b, nQVTESK100::tStatus2& status);
    void disconnect(std::u16string_view a, std::u16string_view b, nQVTESK100::tStatus2& status);
    void execute(const std::vector<tTerminalRequest>& actions, nQVTESK100::tStatus2& status);
    tPathAnswer findPath(std::u16string_view a, std::u16string_view b, nQVTESK100::tStatus2& status);
    tPathAnswer findPath(const std::vector<tTerminalRequest>& actions, nQVTESK100::tStatus2& status);
    void resetSwitch(nQVTESK100::tStatus2& status);

    void executeRelayActions(const std::vector<tRelayRequest>& actions, nQVTESK100::tStatus2& status);
    void executeSettled(const std::vector<tRelayRequest>& actions, nQVTESK100::tStatus2& status);
    // 1 when the relays have settled.
    u32 executeAndTestSettled(const std::vector<tRelayRequest>& actions, nQVTESK100::tStatus2& status);

    std::vector<tRelayPosition> relayStates(const std::vector<tText>& relays, nQVTESK100::tStatus2& status);
    std::vector<tRelayPosition> relayCounts(const std::vector<tText>& relays, nQVTESK100::tStatus2& status);

    // The serialised switch state (1003).
    std::vector<u8> switchState(nQVTESK100::tStatus2& status);
    tText topologyName(nQVTESK100::tStatus2& status);
    // Selector 0: the established paths; 1: the lazy MUX paths.
    tTopologyAndPaths topologyAndPaths(i32 selector, nQVTESK100::tStatus2& status);

    // Requests with one value in, or one value out.
    void setU32(u32 code, u32 value, nQVTESK100::tStatus2& status);
    void setI32(u32 code, i32 value, nQVTESK100::tStatus2& status);
    u32 getU32(u32 code, nQVTESK100::tStatus2& status);
    i32 getI32(u32 code, nQVTESK100::tStatus2& status);
    // A request on one channel or relay: its name and a u32.
    void setForName(u32 code, std::u16string_view name, u32 value, nQVTESK100::tStatus2& status);

    // The input of configure (1004) and of reload (1002).
    static std::vector<u8> configurationStream(const tConfiguration& configuration, const tTopology& topology);
    static std::vector<u8> switchStateStream(const tConfiguration& configuration, const tTopology& topology);
    static std::vector<u8> terminalActionStream(const std::vector<tTerminalRequest>& actions);
    static std::vector<u8> relayActionStream(const std::vector<tRelayRequest>& actions);
    static std::vector<u8> relayStateActionStream(const std::vector<tText>& relays);
    // The settings as a whole object: its class name, then its items. A reader's readObject makes it.
    static std::vector<u8> scanSettingsStream(const tScanSettings& settings);

private:
    std::vector<tRelayPosition> relayPositions(
        u32 code, const std::vector<tText>& relays, nQVTESK100::tStatus2& status);

    nQVFENRA100::iDriver& driver_;
};

}  // namespace nQVHost
