// A minimal register-based driver with recording primitives, created by name as the framework
// creates drivers, and the bench that watches it: every hook of the driver and every call on its
// primitives is logged in order into one log, and each hook can be told to fail.
//
// The command class encodes a relay action as one word: 0x06000000 | relay number to open,
// 0x07000000 | relay number to close, type << 24 | time for the rest; a transition is the one word
// kResetWord. It moves the relay state as a module would.
//
//     tDriverBench bench;                    // registers the classes, unregisters at the end
//     auto driver = bench.createDriver();    // by name, initialised with kDriverGUID
//     driver.requests.configure(bench.configuration(), topology, status);
#pragma once

#include "host/requests/tDriverRequests.h"
#include "hwPrimitives/moduleStatus/tModuleStatus.h"
#include "interfaces/iFIFOPrimitive.h"
#include "interfaces/iReadHWRelayState.h"
#include "interfaces/iRelayCount.h"
#include "interfaces/iTimingPrimitive.h"
#include "switchDriver/tRegisterBasedSwitchDriver.h"
#include "tests/support/primitiveDoubles.h"
#include "tests/support/registriesWarm.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace nQVTest {

using nQVKOR100::tNameView;

inline const nQVULM100::tGUID kDriverGUID(std::array<u8, 16>{0xD1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
inline constexpr u32 kResetWord = 0x3E000000;
inline constexpr u32 kOpenWord = 0x06000000;
inline constexpr u32 kCloseWord = 0x07000000;

// What the hooks of the driver and its primitives do; one per test.
struct tBenchControl {
    tCallLog log;
    // A hook named here ends with the code (negative: an error).
    std::map<std::string, i32> failures;
    // More closes than this in one list pass the relay drive limit.
    u32 driveLimit = 0xFFFFFFFF;
    u32 busy = 0;
    u32 simulatedAnswer = 1;
    u32 executeTime = 0;
    // When set, the driver's own answer to whether the immediate execute time is wanted.
    std::optional<u32> executeTimeWanted;
    std::map<nQVHost::tText, u32> relayCounts;
    nQVKOR100::tTimingInfo timing;
    // The primitives that the last createPrimitives made; the registries own them.
    nQVKOR100::tPrimitiveSet made;
    // When set, the driver's analog-bus reservation in place of the one that refuses everything.
    nQVKOR100::iAnalogBusReservation* reservation = nullptr;

    // Logs the call and ends it with the code named for it, if any.
    void hook(const std::string& call, nQVTESK100::tStatus2& status);
};

tBenchControl& bench();

class tBenchCommand final : public nQVULM100::tBrokerClass<tBenchCommand, nQVKOR100::iCommand> {
public:
    static constexpr const char* kClassName = "nQVTest::tBenchCommand";

    void getImmediateCommands(
        u32, u32, u32, nQVKOR100::tSwitchState&, nQVKOR100::tCommandList&, nQVTESK100::tStatus2&) noexcept override
    {
    }
    u32 getImmediateCommands(const nQVKOR100::tRelayActions& actions, nQVKOR100::tCommandList& commands,
        nQVKOR100::tSwitchState& state, u32 usageCounting, nQVTESK100::tStatus2& status) noexcept override;
    void getScanningCommands(const nQVKOR100::tRelayActions&, nQVKOR100::tActionTableSpecification*,
        nQVKOR100::tCommandList&, nQVKOR100::tSwitchState&, nQVTESK100::tStatus2&) noexcept override
    {
    }
    void getSwitchStateTransitionCommands(nQVKOR100::tCommandList& commands, nQVKOR100::tSwitchState&,
        nQVKOR100::tSwitchStateTransition, nQVKOR100::tSwitchStateTransitionOptimizationType,
        nQVTESK100::tStatus2& status) noexcept override;
    u32 getMaxTypicalImmediateCommandExecuteTimeInMicroseconds(nQVTESK100::tStatus2&) noexcept override;
};

class tBenchModuleStatus final : public nQVKOR100::tModuleStatus {
public:
    explicit tBenchModuleStatus(nQVKOR100::iTimingPrimitive& timing) noexcept : tModuleStatus(timing) { }
    void waitUntilSettled(u64 limit, nQVTESK100::tStatus2& status) noexcept override;
    void waitUntilSettled(nQVTESK100::tStatus2& status) noexcept override;
    void waitUntilNotBusy(u64, nQVTESK100::tStatus2& status) noexcept override { bench().hook("not busy", status); }
    u32 isExpectedModule(nQVTESK100::tStatus2&) noexcept override { return 1; }
    void checkModule(nQVTESK100::tStatus2& status) noexcept override { bench().hook("check module", status); }
    void invalidate(nQVTESK100::tStatus2& status) noexcept override { bench().hook("invalidate", status); }
    void restartSettleTimer(nQVTESK100::tStatus2& status) noexcept override { bench().hook("restart", status); }
    u32 isBusy(nQVTESK100::tStatus2& status) noexcept override;
};

class tBenchFIFO final : public nQVULM100::tCastableClass<tBenchFIFO, nQVKOR100::iFIFOPrimitive> {
public:
    void prepareScanSwitchState(nQVKOR100::tSwitchState&, nQVTESK100::tStatus2&) noexcept override { }
    void loadCommands(const nQVKOR100::tCommandList&, u32, nQVTESK100::tStatus2&) noexcept override { }
    void start(nQVTESK100::tStatus2&) noexcept override { }
    u32 isArmed(nQVTESK100::tStatus2&) noexcept override { return 0; }
    void stop(nQVTESK100::tStatus2&) noexcept override { }
    void waitUntilIdle(u32, nQVTESK100::tStatus2&) noexcept override { }
    void endScan(nQVTESK100::tStatus2&) noexcept override { }
    u32 hasHardwareFIFO(nQVTESK100::tStatus2&) noexcept override { return 1; }
    u32 isWaitingForTrigger(nQVTESK100::tStatus2&) noexcept override { return 0; }
    u32 isDone(nQVTESK100::tStatus2&) noexcept override { return 1; }
    void softwareTrigger(nQVTESK100::tStatus2&) noexcept override { }
    // 3 words loaded, 29 free, 32 bits each.
    void getFIFOSpace(u32& used, u32& free, u32& bits, nQVTESK100::tStatus2& status) noexcept override;
};

class tBenchTiming final : public nQVKOR100::iTimingPrimitive {
public:
    void setTimingInfo(const nQVKOR100::tTimingInfo& timing) noexcept override { bench().timing = timing; }
    nQVKOR100::tTimingInfo& getTimingInfoRef(nQVTESK100::tStatus2&) noexcept override { return bench().timing; }
    void applyTiming(nQVTESK100::tStatus2& status) noexcept override { bench().hook("apply timing", status); }
};

class tBenchRelayCount final : public nQVKOR100::iRelayCount {
public:
    u32 getRelayCount(
        tNameView relay, const nQVKOR100::tRelayNamesAndID& relays, nQVTESK100::tStatus2& status) noexcept override;
    void setRelayCount(tNameView relay, const nQVKOR100::tRelayNamesAndID& relays, u32 count,
        nQVTESK100::tStatus2& status) noexcept override;
    void endAccess(nQVTESK100::tStatus2&) noexcept override { }
    void beginAccess(nQVTESK100::tStatus2&) noexcept override { }
    void storeCounters(nQVTESK100::tStatus2&) noexcept override { }
};

class tBenchReadBack final : public nQVKOR100::iReadHWRelayState {
public:
    u32 getStateOfBank(u32, nQVTESK100::tStatus2&) noexcept override { return 0; }
    nQVKOR100::tState getStateOfRelay(
        tNameView, const nQVKOR100::tRelayNamesAndID&, nQVTESK100::tStatus2&) noexcept override;
    nQVKOR100::tState getStateOfRelayFromBankState(
        tNameView, const nQVKOR100::tRelayNamesAndID&, u32, nQVTESK100::tStatus2&) noexcept override;
    void setStateOfRelayOnBankState(
        tNameView, const nQVKOR100::tRelayNamesAndID&, u32&, nQVKOR100::tState, nQVTESK100::tStatus2&) noexcept override
    {
    }
};

// The minimal driver: every hook logs itself and can be told to fail.
class tBenchDriver final : public nQVULM100::tBrokerClass<tBenchDriver, nQVKOR100::tRegisterBasedSwitchDriver> {
public:
    static constexpr const char* kClassName = "nQVTest::tBenchDriver";

    // As the architecture drivers: the primitives are destroyed, the entries removed, the hardware
    // released.
    ~tBenchDriver() override;

    void initialize(const nQVULM100::tGUID& guid, u32 deviceID, nQVTESK100::tStatus2& status) noexcept override;
    void initializeHardware(u32 simulatedValue, nQVTESK100::tStatus2& status) noexcept override;
    void releaseHardware(nQVTESK100::tStatus2& status) noexcept override;
    void createPrimitives(u32 simulatedValue, nQVKOR100::tPrimitiveSet& set, u32 creationValue,
        const nQVKOR100::tTimingInfo& timing, nQVTESK100::tStatus2& status) noexcept override;
    void destroyPrimitives(nQVTESK100::tStatus2& status) noexcept override;
    u32 isSimulated(nQVTESK100::tStatus2& status) noexcept override;
    void setSimulated(u32 value, nQVTESK100::tStatus2& status) noexcept override;
    void reserveRouting(nQVTESK100::tStatus2& status) noexcept override;
    void reserveResources(nQVTESK100::tStatus2& status) noexcept override;
    void releaseResources(nQVTESK100::tStatus2& status) noexcept override;
    nQVKOR100::iAnalogBusReservation* getAnalogBusReservation(nQVTESK100::tStatus2& status) noexcept override;
    u32 isImmediateExecuteTimeEnabled(nQVTESK100::tStatus2& status) noexcept override;
    // Logged, then refused as by a driver without them.
    void setArchitectureFlag(u32 value, nQVTESK100::tStatus2& status) noexcept override;
    u32 getArchitectureFlag(nQVTESK100::tStatus2& status) noexcept override;
};

// A driver created by name and initialised, with its typed requests; destroyed through its class.
struct tCreatedDriver {
    nQVFENRA100::iDriver* driver = nullptr;
    std::unique_ptr<nQVHost::tDriverRequests> requests;
    tCreatedDriver() = default;
    tCreatedDriver(tCreatedDriver&& other) noexcept
        : driver(std::exchange(other.driver, nullptr)), requests(std::move(other.requests))
    {
    }
    tCreatedDriver& operator=(tCreatedDriver&&) = delete;
    ~tCreatedDriver();
    nQVHost::tDriverRequests* operator->() const { return requests.get(); }
    tBenchDriver& bench() const;
};

// Registers the bench's classes and starts a fresh control; withdraws them at the end.
class tDriverBench {
public:
    tDriverBench();
    ~tDriverBench();
    tDriverBench(const tDriverBench&) = delete;
    tDriverBench& operator=(const tDriverBench&) = delete;

    tBenchControl& control() const { return bench(); }
    // A simulated configuration with the bench's command class.
    static nQVHost::tConfiguration configuration();
    static tCreatedDriver createDriver(u32 deviceID = 0xFFFFFFFF);
};

}  // namespace nQVTest
