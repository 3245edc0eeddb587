#include "tests/switchDriver/driverFixture.h"

#include "host/topology/tSwitchStateImage.h"
#include "registry/registries.h"

namespace {

using namespace nQVTest;
using nQVHost::tDriverRequests;
using nQVHost::tPathAnswer;
using nQVHost::tRelayRequest;
using nQVHost::tText;
using nQVTESK100::tStatus2;
namespace nType = nQVHost::nActionType;

constexpr u32 kPathAvailable = 10431;
constexpr u32 kPathExists = 10432;
constexpr u32 kPathUnsupported = 10433;
constexpr u32 kResourceInUse = 10434;

// Someone else (a scan) holds the switch state for the length of the scope.
class tHeldSwitchState {
public:
    tHeldSwitchState() : state_(nQVKOR100::switchStateRegistry().get(kDriverGUID, nullptr, status_)) { }
    ~tHeldSwitchState() { nQVKOR100::switchStateRegistry().release(kDriverGUID, state_, status_); }

private:
    tStatus2 status_;
    nQVKOR100::tSwitchState* state_;
};

TEST_F(DriverTest, NegotiatedAnswersAskForTheRoomTheyNeed)
{
    tCreatedDriver driver = configured();
    tStatus2 status;
    u32 needed = driver->neededSize(1003, std::nullopt, status);
    ASSERT_EQ(status.getCode(), 0);
    std::vector<u8> stream = topology.stream();
    EXPECT_EQ(needed, 4 + stream.size());
    std::vector<u8> answer = driver->send(1003, std::nullopt, needed, status);
    ASSERT_EQ(status.getCode(), 0);
    // As loaded, with the driver's GUID as the device's.
    nQVHost::tSwitchStateImage expected = topology.image();
    expected.deviceGUID = kDriverGUID.bytes();
    EXPECT_EQ(nQVHost::normalized(nQVHost::decode(std::vector<u8>(answer.begin() + 4, answer.end()))),
        nQVHost::normalized(expected));
    EXPECT_EQ(driver->topologyName(status), u"Matrix/2x4");
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(DriverTest, ConnectsDisconnectsAndResetsToTheLoadedState)
{
    tCreatedDriver driver = configured();
    tStatus2 status;
    driver->connect(u"r0", u"c1", status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(driver->findPath(u"r0", u"c1", status).capability, kPathExists);
    EXPECT_EQ(driver->topologyAndPaths(0, status).paths,
        (std::vector<std::vector<u32>>{{topology.indexOf(u"r0"), topology.indexOf(u"c1")}}));
    bench.control().log.clear();
    driver->disconnect(u"r0", u"c1", status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(writes(bench.control().log), (std::vector<std::string>{write({kOpenWord | relay(u"kr0c1")})}));

    driver->connect(u"r1", u"c2", status);
    bench.control().log.clear();
    driver->resetSwitch(status);
    ASSERT_EQ(status.getCode(), 0);
    // The loaded state, all open, driven to the hardware.
    EXPECT_EQ(writes(bench.control().log), (std::vector<std::string>{write({kResetWord})}));
    EXPECT_EQ(driver->relayStates({u"kr1c2"}, status).at(0).position, nQVHost::kRelayOpen);
    EXPECT_EQ(driver->findPath(u"r1", u"c2", status).capability, kPathAvailable);
    EXPECT_TRUE(driver->topologyAndPaths(0, status).paths.empty());
    EXPECT_EQ(status.getCode(), 0);
}

// An analog-bus reservation whose lock brackets every list of requests, as a carrier's does.
class tLockingReservation final : public nQVKOR100::iAnalogBusReservation {
public:
    u32 isLockNeeded(tStatus2&) noexcept override { return 1; }
    void lock(tStatus2& status) noexcept override { bench().hook("lock", status); }
    void unlock(tStatus2& status) noexcept override { bench().hook("unlock", status); }
    void reserveLine(u32, nQVKOR100::tReservationMode, tStatus2& status) noexcept override
    {
        bench().hook("reserve line", status);
    }
    void unreserveLine(u32, tStatus2& status) noexcept override { bench().hook("unreserve line", status); }
    u32 getLineConflict(u32, nQVKOR100::tReservationMode, tStatus2&) noexcept override { return 0; }
    void releaseAllLines(tStatus2& status) noexcept override { bench().hook("release all lines", status); }
};

TEST_F(DriverTest, AResetHoldsTheReservationsLockAroundItsWork)
{
    tLockingReservation reservation;
    bench.control().reservation = &reservation;
    tCreatedDriver driver = configured();
    tStatus2 status;
    driver->resetSwitch(status);
    EXPECT_EQ(status.getCode(), 0);
    // Kept as it is: a state not known to be in the hardware is reset first, then the loaded state
    // is driven.
    EXPECT_EQ(bench.control().log,
        (tCallLog{"lock", "release all lines", "invalidate", "transition", write({kResetWord}), "transition",
            write({kResetWord}), "unlock"}));

    // A lock that is refused: nothing is released or driven, and nothing is unlocked. A reset that
    // fails once it holds the lock still gives it back. The state is in the hardware now, so the
    // reset drives only the loaded state.
    struct tCase {
        const char* failing;
        tCallLog log;
    };
    const tCase cases[] = {
        {"lock", {"lock"}},
        {"release all lines", {"lock", "release all lines", "unlock"}},
        {"transition", {"lock", "release all lines", "transition", "unlock"}},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.failing);
        bench.control().log.clear();
        bench.control().failures = {{c.failing, -7}};
        tStatus2 failed;
        driver->resetSwitch(failed);
        EXPECT_EQ(failed.getCode(), -7);
        EXPECT_EQ(bench.control().log, c.log);
    }
    bench.control().failures.clear();
}

// Whatever stops an encoding, the routing is taken back: the model never says that channels are
// connected when no word reached the module.
TEST_F(DriverTest, AConnectThatIsNotWrittenLeavesTheModelAsItWas)
{
    struct tCase {
        const char* what;
        u32 driveLimit;
        i32 encodeError;
        i32 error;
    };
    const tCase cases[] = {
        {"the drive limit", 0, 0, -200671},
        {"an encoder error", 0xFFFFFFFF, -7, -7},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.what);
        tCreatedDriver driver = configured();
        bench.control().driveLimit = c.driveLimit;
        if (c.encodeError != 0) bench.control().failures["encode"] = c.encodeError;
        tStatus2 status;
        driver->connect(u"r0", u"c1", status);
        EXPECT_EQ(status.getCode(), c.error);
        EXPECT_EQ(writes(bench.control().log), (std::vector<std::string>{write({kResetWord})}));
        bench.control().driveLimit = 0xFFFFFFFF;
        bench.control().failures.clear();
        tStatus2 after;
        EXPECT_EQ(driver->findPath(u"r0", u"c1", after).capability, kPathAvailable);
        EXPECT_TRUE(driver->topologyAndPaths(0, after).paths.empty());
        // Not a failed command: the next connect goes through.
        driver->connect(u"r0", u"c1", after);
        EXPECT_EQ(after.getCode(), 0);
    }
}

// A list taken back for the drive limit puts a route it disconnected back at its own place, so the
// recorded paths and the switch-state stream are as before the request.
TEST_F(DriverTest, ATakeBackKeepsTheOrderOfTheRecordedPaths)
{
    tCreatedDriver driver = configured();
    tStatus2 status;
    driver->connect(u"r0", u"c0", status);
    driver->connect(u"r1", u"c1", status);
    ASSERT_EQ(status.getCode(), 0);
    const std::vector<std::vector<u32>> paths = {
        {topology.indexOf(u"r0"), topology.indexOf(u"c0")}, {topology.indexOf(u"r1"), topology.indexOf(u"c1")}};
    ASSERT_EQ(driver->topologyAndPaths(0, status).paths, paths);
    // The stream as the switch state holds it, less the relay actions it caches for its hops.
    auto model = [&] {
        std::vector<u8> answer = driver->send(1003, std::nullopt, tDriverRequests::kGrowable, status);
        return nQVHost::withoutCachedActions(nQVHost::decode(std::vector<u8>(answer.begin() + 4, answer.end())));
    };
    const nQVHost::tSwitchStateImage before = model();
    bench.control().driveLimit = 0;
    tStatus2 refused;
    driver->execute({{nType::kDisconnect, u"r0", u"c0"}, {nType::kConnect, u"r0", u"c2"}}, refused);
    EXPECT_EQ(refused.getCode(), -200671);
    EXPECT_EQ(driver->topologyAndPaths(0, status).paths, paths);
    EXPECT_EQ(model(), before);
    EXPECT_EQ(status.getCode(), 0);
}

// The relay-action requests refuse a list past the drive limit alike: nothing is written, and the
// driver is not marked as failed.
TEST_F(DriverTest, RelayActionsPastTheDriveLimitAreNotWritten)
{
    const std::vector<tRelayRequest> close = {{nType::kCloseRelay, u"kr0c1"}};
    for (u32 code : {1009u, 1010u, 1011u}) {
        SCOPED_TRACE(code);
        tCreatedDriver driver = configured();
        bench.control().driveLimit = 0;
        tStatus2 status;
        driver->send(code, tDriverRequests::relayActionStream(close), tDriverRequests::kGrowable, status);
        EXPECT_EQ(status.getCode(), -200671);
        EXPECT_EQ(writes(bench.control().log), (std::vector<std::string>{write({kResetWord})}));
        EXPECT_EQ(driver.bench().hasCommandFailed(), 0u);
        bench.control().driveLimit = 0xFFFFFFFF;
        tStatus2 after;
        driver->executeRelayActions(close, after);
        EXPECT_EQ(after.getCode(), 0);
        EXPECT_EQ(driver->relayStates({u"kr0c1"}, after).at(0).position, nQVHost::kRelayClosed);
    }
}

TEST_F(DriverTest, SettledRequestsWriteThenWaitOrTest)
{
    tCreatedDriver driver = configured();
    tStatus2 status;
    driver->executeSettled({{nType::kCloseRelay, u"kr0c1"}}, status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(bench.control().log,
        (tCallLog{"invalidate", "transition", write({kResetWord}), "encode 1 usage 0",
            write({kCloseWord | relay(u"kr0c1")}), "settle"}));

    bench.control().log.clear();
    bench.control().busy = 1;
    EXPECT_EQ(driver->executeAndTestSettled({{nType::kOpenRelay, u"kr0c1"}}, status), 0u);
    EXPECT_EQ(bench.control().log,
        (tCallLog{"encode 1 usage 0", write({kOpenWord | relay(u"kr0c1")}), "check module", "busy test"}));
    bench.control().busy = 0;
    EXPECT_EQ(driver->executeAndTestSettled({}, status), 1u);
    EXPECT_EQ(status.getCode(), 0);

    // A settling timeout does not mark the driver; another failed wait does.
    for (i32 code : {-200221, -7}) {
        bench.control().failures["settle"] = code;
        tStatus2 wait;
        driver->executeSettled({}, wait);
        EXPECT_EQ(wait.getCode(), code);
        EXPECT_EQ(driver.bench().hasCommandFailed(), code == -200221 ? 0u : 1u);
    }
    bench.control().failures.clear();
    tStatus2 next;
    driver->executeSettled({}, next);
    EXPECT_EQ(next.getCode(), -200674);
}

// A switch state that a scan holds: nothing is written or waited for. The third configuration value
// decides the code: 0 the driver's own -200176, 1 the registry's -200022.
TEST_F(DriverTest, ASettledRequestOnAHeldSwitchStateWritesNothing)
{
    for (u32 busyIsError : {0u, 1u}) {
        SCOPED_TRACE(busyIsError);
        nQVHost::tConfiguration configuration = tDriverBench::configuration();
        configuration.immediateExecuteTime = busyIsError;
        tCreatedDriver driver = configured(configuration);
        bench.control().log.clear();
        tHeldSwitchState scan;
        tStatus2 status;
        driver->executeSettled({{nType::kCloseRelay, u"kr0c1"}}, status);
        EXPECT_EQ(status.getCode(), busyIsError == 0 ? -200176 : -200022);
        EXPECT_TRUE(bench.control().log.empty());
    }
}

// Unlike the wait, a write that fails marks the driver whatever the error, a settling timeout too.
TEST_F(DriverTest, ASettledWriteThatFailsMarksTheDriver)
{
    for (i32 code : {-200221, -7}) {
        SCOPED_TRACE(code);
        tCreatedDriver driver = configured();
        static_cast<tRecordingImmediate*>(bench.control().made.immediateMode)->writeCode = code;
        tStatus2 status;
        driver->executeSettled({{nType::kCloseRelay, u"kr0c1"}}, status);
        EXPECT_EQ(status.getCode(), code);
        EXPECT_EQ(driver.bench().hasCommandFailed(), 1u);
    }
}

TEST_F(DriverTest, AFindPathOfNothingAnswersUnsupported)
{
    tCreatedDriver driver = configured();
    tStatus2 status;
    tPathAnswer answer = driver->findPath(std::vector<nQVHost::tTerminalRequest>{}, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(answer.capability, kPathUnsupported);
    EXPECT_TRUE(answer.actions.empty());

    answer = driver->findPath(u"r0", u"c3", status);
    EXPECT_EQ(answer.capability, kPathAvailable);
    ASSERT_EQ(answer.actions.size(), 1u);
    EXPECT_EQ(answer.actions[0].path, (std::vector<tText>{u"r0", u"c3"}));
}

// A MUX common com over the routing channels b0 and b1: once com joins b0, no road joins it to b1
// as well, whichever end com is and whether the route is searched or given.
TEST_F(DriverTest, NoRoadJoinsAMUXCommonToASecondInput)
{
    topology = nQVHost::tTopology();
    for (const char16_t* channel : {u"com", u"ch0", u"ch5", u"b0", u"b1"}) topology.channel(channel);
    topology.reserveForRouting({u"b0", u"b1"});
    u32 number = 0;
    for (auto [a, b] : {std::pair{u"com", u"b0"}, {u"com", u"b1"}, {u"b0", u"ch0"}, {u"b1", u"ch5"}}) {
        const tText relay = tText(u"k") + a + b;
        topology.relay(relay, number++);
        topology.connection(a, b).relays(relay);
    }
    topology.mux(u"com", {u"b0", u"b1"});
    tCreatedDriver driver = configured();
    tStatus2 status;
    driver->connect(u"com", u"ch0", status);
    ASSERT_EQ(status.getCode(), 0);
    bench.control().log.clear();
    for (auto [a, b] : {std::pair{u"com", u"ch5"}, {u"ch5", u"com"}}) {
        tStatus2 refused;
        driver->connect(a, b, refused);
        EXPECT_EQ(refused.getCode(), -200180);
        tStatus2 asked;
        EXPECT_EQ(driver->findPath(a, b, asked).capability, kResourceInUse);
        EXPECT_EQ(asked.getCode(), 0);
    }
    tStatus2 given;
    driver->execute({{nType::kConnectPath, u"", u"", {u"com", u"b1", u"ch5"}}}, given);
    EXPECT_EQ(given.getCode(), -200200);
    EXPECT_TRUE(writes(bench.control().log).empty());
    const std::vector<std::vector<u32>> comToCh0 = {
        {topology.indexOf(u"com"), topology.indexOf(u"b0"), topology.indexOf(u"ch0")}};
    EXPECT_EQ(driver->topologyAndPaths(0, status).paths, comToCh0);

    // Free again, com takes b1.
    driver->disconnect(u"com", u"ch0", status);
    EXPECT_EQ(driver->findPath(u"ch5", u"com", status).actions.at(0).path, (std::vector<tText>{u"ch5", u"b1", u"com"}));
    driver->connect(u"com", u"ch5", status);
    EXPECT_EQ(status.getCode(), 0);
}

// A MUX whose hops have only lazy relay lists: a disconnect leaves the relay closed, and the
// driver remembers the path until a connect through the same common channel, or a reset.
class LazyMUXPaths : public DriverTest {
protected:
    LazyMUXPaths()
    {
        topology = nQVHost::tTopology();
        topology.multiplexer({.inputs = 2});
        topology.connection(u"com", u"ch0").relays(u"").lazyClose(u"kch0");
        topology.connection(u"com", u"ch1").relays(u"").lazyClose(u"kch1");
    }
    std::vector<std::vector<u32>> lazyPaths(tCreatedDriver& driver)
    {
        tStatus2 status;
        auto paths = driver->topologyAndPaths(1, status).paths;
        EXPECT_EQ(status.getCode(), 0);
        return paths;
    }
    std::vector<std::vector<u32>> comToCh0() { return {{topology.indexOf(u"com"), topology.indexOf(u"ch0")}}; }
};

TEST_F(LazyMUXPaths, ADisconnectIsRememberedUntilAConnectThroughTheCommonChannel)
{
    tCreatedDriver driver = configured();
    tStatus2 status;
    driver->connect(u"com", u"ch0", status);
    driver->disconnect(u"com", u"ch0", status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(lazyPaths(driver), comToCh0());

    // A connect that the drive limit takes back changes nothing.
    bench.control().driveLimit = 0;
    driver->connect(u"com", u"ch1", status);
    EXPECT_EQ(status.getCode(), -200671);
    EXPECT_EQ(lazyPaths(driver), comToCh0());

    bench.control().driveLimit = 0xFFFFFFFF;
    tStatus2 through;
    driver->connect(u"com", u"ch1", through);
    ASSERT_EQ(through.getCode(), 0);
    EXPECT_TRUE(lazyPaths(driver).empty());
}

TEST_F(LazyMUXPaths, AResetForgetsThemOnlyWhenItResets)
{
    tCreatedDriver driver = configured();
    tStatus2 status;
    driver->connect(u"com", u"ch0", status);
    driver->disconnect(u"com", u"ch0", status);
    {
        tHeldSwitchState scan;
        tStatus2 refused;
        driver->resetSwitch(refused);
        EXPECT_EQ(refused.getCode(), -200176);
    }
    EXPECT_EQ(lazyPaths(driver), comToCh0());
    driver->resetSwitch(status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_TRUE(lazyPaths(driver).empty());
    tStatus2 selector;
    driver->topologyAndPaths(2, selector);
    EXPECT_EQ(selector.getCode(), -223100);
}

TEST_F(DriverTest, SettingsOfTheModelAndTheDriver)
{
    tCreatedDriver driver = configured();
    tStatus2 status;
    // The relay drive limit override: -2 and above are taken.
    driver->setI32(1036, -2, status);
    EXPECT_EQ(status.getCode(), 0);
    driver->setI32(1036, -3, status);
    EXPECT_EQ(status.getCode(), -200077);
    tStatus2 override;
    EXPECT_EQ(driver->getI32(1035, override), -2);
    {
        tHeldSwitchState scan;
        tStatus2 held;
        driver->getI32(1035, held);
        EXPECT_EQ(held.getCode(), -200176);
        tStatus2 refused;
        driver->setU32(1012, 250, refused);
        EXPECT_EQ(refused.getCode(), -200176);
        EXPECT_EQ(bench.control().timing.getCloseSettlingTime(), nQVKOR100::tTimingInfo::kNotSet);
    }

    // A simulation mode that cannot be set is set back.
    bench.control().failures["set simulated 0"] = -7;
    tStatus2 mode;
    driver->setU32(1017, 0, mode);
    EXPECT_EQ(mode.getCode(), -7);
    EXPECT_EQ(bench.control().log, (tCallLog{"set simulated 0", "set simulated 1"}));
    tStatus2 simulated;
    EXPECT_EQ(driver->getU32(1018, simulated), 1u);

    // The close settling time reaches the timing primitive and the switch state.
    tStatus2 timing;
    driver->setU32(1012, 250, timing);
    EXPECT_EQ(timing.getCode(), 0);
    EXPECT_EQ(bench.control().timing.getCloseSettlingTime(), 250u);
    EXPECT_EQ(driver->getU32(1013, timing), 250u);

    // Relay counts through the relay-count primitive.
    driver->setForName(1028, u"kr0c1", 12, timing);
    EXPECT_EQ(driver->relayCounts({u"kr0c1"}, timing).at(0).count, 12u);
    EXPECT_EQ(timing.getCode(), 0);
}

TEST_F(DriverTest, TheImmediateExecuteTimeComesFromTheCommand)
{
    bench.control().executeTime = 40;
    nQVHost::tConfiguration configuration = tDriverBench::configuration();
    configuration.immediateExecuteTime = 5;
    tCreatedDriver driver = configured(configuration);
    tStatus2 status;
    // The third configuration value, as it came.
    EXPECT_EQ(driver->getU32(1027, status), 5u);
    auto* immediate = static_cast<tRecordingImmediate*>(bench.control().made.immediateMode);
    EXPECT_EQ(immediate->executeTime, 40u);
    EXPECT_EQ(immediate->executeTimeBase, 1000000u);

    // Re-created primitives are given it again.
    bench.control().executeTime = 55;
    driver->deploy(status);
    driver->recreatePrimitives(status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(static_cast<tRecordingImmediate*>(bench.control().made.immediateMode)->executeTime, 55u);
}

// A driver that answers for itself whether it wants the execute time decides, not the setting.
TEST_F(DriverTest, TheDriversOwnAnswerDecidesOnTheExecuteTime)
{
    struct tCase {
        u32 setting;
        u32 wanted;
        u32 executeTime;
    };
    const tCase cases[] = {{0, 1, 40}, {5, 0, 0}};
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.setting);
        bench.control().executeTime = 40;
        bench.control().executeTimeWanted = c.wanted;
        nQVHost::tConfiguration configuration = tDriverBench::configuration();
        configuration.immediateExecuteTime = c.setting;
        tCreatedDriver driver = configured(configuration);
        EXPECT_EQ(static_cast<tRecordingImmediate*>(bench.control().made.immediateMode)->executeTime, c.executeTime);
        tStatus2 status;
        EXPECT_EQ(driver->getU32(1027, status), c.setting);
    }
}

}  // namespace
