/*
 * Drives one switch driver through configure, reload, deploy, re-creation and reset, and checks
 * what stays behind when a step fails. Requests go to the driver; the bench control records the
 * hook calls they cause in `log`, and an entry put in its `failures` map makes the hook of that
 * text fail. What the driver holds is looked up in the global registries under `kDriverGUID`. The
 * log runs on until it is cleared, so a test clears it just before the request whose calls it
 * compares. A status that took a failure is left alone, and the next request gets a fresh one.
 */
#include "tests/switchDriver/driverFixture.h"

#include "connectionState/tSwitchState.h"
#include "platform/vek/deviceTreeControl.h"
#include "registry/registries.h"
#include "tests/support/faultSweep.h"
#include "tests/support/streams.h"

#include <functional>

namespace {

using namespace nQVTest;
using nQVHost::tText;
using nQVTESK100::tStatus2;

TEST_F(DriverTest, ConfigureLoadsRegistersAndConnectsEndToEnd)
{
    // The driver is made by hand here because `configured()` would clear the log that this test
    // compares.
    tCreatedDriver driver = tDriverBench::createDriver();
    tStatus2 status;
    driver->configure(tDriverBench::configuration(), topology, status);
    ASSERT_EQ(status.getCode(), 0);
    // Hardware comes before primitives; the 1 follows the `simulated` value, and a real device
    // logs 0.
    EXPECT_EQ(bench.control().log, (tCallLog{"initialize hardware 1", "create primitives 7"}));
    EXPECT_NE(nQVKOR100::switchStateRegistry().peek(kDriverGUID), nullptr);

    // Without this the configure entries would still be in the log; `writes` would filter them
    // out, but the log should hold the connect alone.
    bench.control().log.clear();
    driver->connect(u"r0", u"c1", status);
    ASSERT_EQ(status.getCode(), 0);
    // The loaded state is not known to be in the hardware: it is driven first.
    EXPECT_EQ(writes(bench.control().log),
        (std::vector<std::string>{write({kResetWord}), write({kCloseWord | relay(u"kr0c1")})}));
    // The answers are compared in the order of the names asked. kr1c1 was never part of the path
    // and must read open, so a driver that reports everything closed fails here.
    auto positions = driver->relayStates({u"kr0c1", u"kr1c1"}, status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(positions,
        (std::vector<nQVHost::tRelayPosition>{
            {u"kr0c1", nQVHost::kRelayClosed, 0}, {u"kr1c1", nQVHost::kRelayOpen, 0}}));
}

}  // namespace

namespace {

using namespace nQVTest;
using nQVHost::tConfiguration;
using nQVHost::tDriverRequests;
using nQVTESK100::tStatus2;

// True when none of the seven registries holds an entry of the driver.
bool nothingRegistered()
{
    using namespace nQVKOR100;
    // `peek` is compared with null and nothing is released afterwards, so the check itself leaves
    // no hold behind in a registry.
    return switchStateRegistry().peek(kDriverGUID) == nullptr && fifoPrimitiveRegistry().peek(kDriverGUID) == nullptr &&
        timingPrimitiveRegistry().peek(kDriverGUID) == nullptr && moduleStatusRegistry().peek(kDriverGUID) == nullptr &&
        immediateModePrimitiveRegistry().peek(kDriverGUID) == nullptr &&
        relayCountRegistry().peek(kDriverGUID) == nullptr && readHWRelayStateRegistry().peek(kDriverGUID) == nullptr;
}

// The refusal has its own code. The stream ends right after the header, so a driver that went on
// to the switch state before looking at the device would answer end-of-data instead of -50002.
TEST_F(DriverTest, ARealDeviceWithoutIdIsRefusedAfterTheWholeHeaderWasRead)
{
    tCreatedDriver driver = tDriverBench::createDriver();
    tConfiguration configuration = tDriverBench::configuration();
    // Not simulated, while `createDriver()` was given no device id: the combination that is
    // refused.
    configuration.simulated = 0;
    tStatus2 status;
    // The header alone: nine values and the class name, nothing after it.
    std::vector<u8> stream = tDriverRequests::configurationStream(configuration, topology);
    // The switch state is the tail of the configuration stream, so dropping as many bytes as it
    // takes alone leaves exactly the header.
    std::vector<u8> header(stream.begin(),
        stream.end() - static_cast<long>(tDriverRequests::switchStateStream(configuration, topology).size()));
    driver->send(1004, header, std::nullopt, status);
    EXPECT_EQ(status.getCode(), -50002);
    // An empty log means the refusal came before the first hardware hook, so there was nothing to
    // release either.
    EXPECT_TRUE(bench.control().log.empty());
    EXPECT_TRUE(nothingRegistered());
}

// The values land in their members as they are read: a block cut after the third keeps that one.
TEST_F(DriverTest, ConfigurationValuesAreTakenAsTheyAreRead)
{
    tCreatedDriver driver = tDriverBench::createDriver();
    tConfiguration configuration = tDriverBench::configuration();
    // A value other than the bench's default of 0, so that the answer to 1027 below can only come
    // from this stream.
    configuration.immediateExecuteTime = 5;
    std::vector<u8> stream = tDriverRequests::configurationStream(configuration, topology);
    tStatus2 status;
    // Fourteen bytes reach past the third value but not to the end of the header: the read fails,
    // yet 1027 then answers 5.
    driver->send(1004, std::vector<u8>(stream.begin(), stream.begin() + 14), std::nullopt, status);
    EXPECT_EQ(status.getCode(), nQVULM100::kStatusEndOfData);
    tStatus2 answer;
    EXPECT_EQ(driver->getU32(1027, answer), 5u);
    EXPECT_TRUE(bench.control().log.empty());
}

// A configured driver refuses another configuration before it reads any of it, and keeps its own.
TEST_F(DriverTest, ASecondConfigureIsRefusedBeforeItIsRead)
{
    // `configured()` leaves the log empty, so a single entry after the second configure would show
    // that it touched the hardware.
    tCreatedDriver driver = configured();
    tConfiguration configuration = tDriverBench::configuration();
    configuration.immediateExecuteTime = 5;
    tStatus2 status;
    driver->configure(configuration, topology, status);
    EXPECT_EQ(status.getCode(), -223100);
    EXPECT_TRUE(bench.control().log.empty());
    tStatus2 after;
    // Still 0 from the first configuration; a 5 would mean that the refused stream had been read
    // into the members.
    EXPECT_EQ(driver->getU32(1027, after), 0u);
    driver->connect(u"r0", u"c1", after);
    EXPECT_EQ(after.getCode(), 0);
}

TEST_F(DriverTest, ARealDeviceWithAnIdIsConfigured)
{
    // The device has to be in the tree before the driver is created with its id, since initialize
    // looks the id up and fails for one it can't find.
    nQVVEK100::nTest::addDevice(5);
    tCreatedDriver driver = tDriverBench::createDriver(5);
    tConfiguration configuration = tDriverBench::configuration();
    configuration.simulated = 0;
    tStatus2 status;
    driver->configure(configuration, topology, status);
    EXPECT_EQ(status.getCode(), 0);
    // The 0 is the `simulated` value passed on to the hardware hook.
    EXPECT_EQ(bench.control().log.front(), "initialize hardware 0");
    // The device tree is shared state, so the device is taken out again and later tests don't find
    // it.
    nQVVEK100::nTest::removeDevice(5);

    tCreatedDriver unknown = tDriverBench::createDriver();
    tStatus2 lookup;
    // Id 6 was never added, so the failure comes from initialize itself, before any configure.
    unknown->initialize(kDriverGUID, 6, lookup);
    EXPECT_EQ(lookup.getCode(), nQVVEK100::kStatusUnknownDevice);
}

// A load that fails takes back everything it made, whatever step fails, and the next configure
// goes through.
TEST_F(DriverTest, AFailedConfigureLeavesNothingAndCanBeRepeated)
{
    // One way for a load to fail: either the stream is faulty, or `failingHook` names the log
    // entry whose hook returns -7. `log` is the full sequence expected, including the teardown.
    struct tCase {
        const char* what;
        std::function<std::vector<u8>()> stream;
        std::string failingHook;
        i32 error;
        tCallLog log;
    };
    const tConfiguration configuration = tDriverBench::configuration();
    const std::vector<u8> good = tDriverRequests::configurationStream(configuration, topology);
    const std::vector<u8> stateStream = tDriverRequests::switchStateStream(configuration, topology);
    const std::vector<u8> header(good.begin(), good.end() - static_cast<long>(stateStream.size()));
    // Rebuilds the switch state part with another class name and keeps the creation value, the
    // topology and the header as they are, so the name is the only thing that can make the load
    // fail.
    auto withRelayStateClass = [&](std::string_view name) {
        tBytes b;
        b.u32(configuration.primitiveCreationValue).str(name);
        std::vector<u8> s = header;
        s.insert(s.end(), b.bytes().begin(), b.bytes().end());
        std::vector<u8> state = topology.stream();
        s.insert(s.end(), state.begin(), state.end());
        return s;
    };
    // The logs show how far each load came. A bad switch state is found after the hardware is up
    // but before primitives exist, so only the hardware is released. Failed primitives are
    // destroyed as well, and hardware that failed to initialize is still released.
    const std::vector<tCase> cases = {
        {"an unregistered relay-state class", [&] { return withRelayStateClass("nQVKOR100::tNoSuchState"); }, "",
            nQVULM100::kStatusClassNotFound, {"initialize hardware 1", "release hardware"}},
        {"a class that is no relay state", [&] { return withRelayStateClass("nQVKOR100::tRelayBankState"); }, "",
            -89000, {"initialize hardware 1", "release hardware"}},
        {"a switch state cut short", [&] { return std::vector<u8>(good.begin(), good.end() - 9); }, "",
            nQVULM100::kStatusEndOfData, {"initialize hardware 1", "release hardware"}},
        {"primitives that fail", [&] { return good; }, "create primitives", -7,
            {"initialize hardware 1", "create primitives 7", "destroy primitives", "release hardware"}},
        {"hardware that fails", [&] { return good; }, "initialize hardware 1", -7,
            {"initialize hardware 1", "release hardware"}},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.what);
        tCreatedDriver driver = tDriverBench::createDriver();
        // The repeated configure of the previous round left its entries in the log.
        bench.control().log.clear();
        if (!c.failingHook.empty()) bench.control().failures[c.failingHook] = -7;
        tStatus2 status;
        driver->send(1004, c.stream(), std::nullopt, status);
        EXPECT_EQ(status.getCode(), c.error);
        EXPECT_EQ(bench.control().log, c.log);
        EXPECT_TRUE(nothingRegistered());
        // With the failure still set, the repeated configure would fail in the same way.
        bench.control().failures.clear();
        tStatus2 again;
        // The same driver object is used again: a failed load must not count as a configuration,
        // or this would be refused with -223100.
        driver->configure(configuration, topology, again);
        EXPECT_EQ(again.getCode(), 0);
    }
}

TEST_F(DriverTest, EveryFailedAllocationOfConfigureLeavesNothing)
{
    const tConfiguration configuration = tDriverBench::configuration();
    u64 points = sweepAllocations([&](tFaultPoint point) {
        // Declared before the driver, so it is destroyed after it, when the driver has given back
        // what it holds.
        tLeakCheck runLeaks;
        tCreatedDriver driver = tDriverBench::createDriver();
        tStatus2 status;
        // Armed only now, so that creating the driver can't use up the failure meant for
        // configure.
        point.arm();
        driver->configure(configuration, topology, status);
        // No allocation failed in this run, so configure was not disturbed and there is no failure
        // to check.
        if (nQVVEK100::nTest::injectedFailures() == 0) return;
        EXPECT_TRUE(status.isFatal()) << "allocation " << point.n;
        EXPECT_TRUE(nothingRegistered()) << "allocation " << point.n;
        tStatus2 again;
        driver->configure(configuration, topology, again);
        EXPECT_EQ(again.getCode(), 0) << "allocation " << point.n;
    });
    // Guards against a sweep that ends after a few points and passes without having tested much.
    EXPECT_GT(points, 10u);
}

TEST_F(DriverTest, AFailedReloadLeavesNothingAndCanBeRepeated)
{
    tCreatedDriver driver = configured();
    tConfiguration configuration = tDriverBench::configuration();
    std::vector<u8> stream = tDriverRequests::switchStateStream(configuration, topology);
    tStatus2 status;
    // 1002 is sent with the switch state alone, without the header. Three bytes short, it fails at
    // the very end, when the old state is already given up.
    driver->send(1002, std::vector<u8>(stream.begin(), stream.end() - 3), tDriverRequests::kGrowable, status);
    EXPECT_EQ(status.getCode(), nQVULM100::kStatusEndOfData);
    EXPECT_TRUE(nothingRegistered());
    tStatus2 again;
    // A new name, so that the last check can tell the reloaded topology from the one configured
    // first.
    topology.topologyName(u"Other");
    bench.control().log.clear();
    // The answer is 1, a changed topology: the failed reload left no old state to compare with,
    // and the name differs too.
    EXPECT_EQ(driver->reload(configuration, topology, again), 1u);
    EXPECT_EQ(again.getCode(), 0);
    // Without a switch state to look at, the teardown still takes down what a driver may hold.
    EXPECT_EQ(bench.control().log,
        (tCallLog{"destroy primitives", "release hardware", "initialize hardware 1", "create primitives 7",
            "invalidate", "transition", write({kResetWord})}));
    EXPECT_EQ(driver->topologyName(again), u"Other");
}

// A reload is what a reset goes back to from then on; the topology name counts as unchanged when the
// old state was in the hardware and has the same name.
TEST_F(DriverTest, AReloadReplacesWhatAResetRestores)
{
    tCreatedDriver driver = configured();
    tStatus2 status;
    // Closes kr0c0 and brings the state into the hardware, which the comparison of names in the
    // reload depends on.
    driver->connect(u"r0", u"c0", status);
    ASSERT_EQ(status.getCode(), 0);
    nQVHost::tTopology loaded = smallMatrix();
    loaded.establish({u"r0", u"c1"});
    // 0 stands for unchanged: both topologies are named Matrix/2x4, though the loaded one already
    // has the path r0 to c1.
    EXPECT_EQ(driver->reload(tDriverBench::configuration(), loaded, status), 0u);
    ASSERT_EQ(status.getCode(), 0);

    // Adds a path that the loaded state doesn't have, so the reset has something to undo.
    driver->connect(u"r1", u"c2", status);
    driver->resetSwitch(status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(driver->topologyAndPaths(0, status).paths,
        (std::vector<std::vector<u32>>{{loaded.indexOf(u"r0"), loaded.indexOf(u"c1")}}));
    // kr0c0 was closed before the reload and kr1c2 after it; both must be open, and only the
    // loaded path's kr0c1 closed.
    auto positions = driver->relayStates({u"kr0c0", u"kr0c1", u"kr1c2"}, status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(positions,
        (std::vector<nQVHost::tRelayPosition>{{u"kr0c0", nQVHost::kRelayOpen, 0}, {u"kr0c1", nQVHost::kRelayClosed, 0},
            {u"kr1c2", nQVHost::kRelayOpen, 0}}));
}

TEST_F(DriverTest, DeployHoldsEverythingAndRecreateGivesItBack)
{
    tCreatedDriver driver = configured();
    tStatus2 status;
    // Nothing to give back before a deploy.
    driver->recreatePrimitives(status);
    ASSERT_EQ(status.getCode(), 0);
    driver->deploy(status);
    ASSERT_EQ(status.getCode(), 0);
    // The log holds the two reservations alone, which also shows that the re-creation before the
    // deploy called no hook.
    EXPECT_EQ(bench.control().log, (tCallLog{"reserve resources", "reserve routing"}));
    // A second deploy does nothing.
    driver->deploy(status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(bench.control().log, (tCallLog{"reserve resources", "reserve routing"}));
    driver->connect(u"r0", u"c1", status);
    EXPECT_EQ(status.getCode(), -200022);
    // Must stop the test when null, because the next line dereferences the item.
    ASSERT_NE(guidItem(status), nullptr);
    EXPECT_EQ(guidItem(status)->guid(), kDriverGUID);

    tStatus2 reload;
    driver->reload(tDriverBench::configuration(), topology, reload);
    // A reload is refused while deployed too, with a code different from that of a connect.
    EXPECT_EQ(reload.getCode(), -200324);

    bench.control().log.clear();
    tStatus2 recreate;
    driver->recreatePrimitives(recreate);
    ASSERT_EQ(recreate.getCode(), 0);
    EXPECT_EQ(bench.control().log,
        (tCallLog{
            "destroy primitives", "release hardware", "initialize hardware 1", "create primitives 7", "invalidate"}));
    // Connect and reload were both refused while deployed; that both go through now shows that the
    // re-creation ended the deployment.
    tStatus2 after;
    driver->connect(u"r0", u"c1", after);
    EXPECT_EQ(after.getCode(), 0);
    driver->reload(tDriverBench::configuration(), topology, after);
    EXPECT_EQ(after.getCode(), 0);
}

TEST_F(DriverTest, AFailedDeployGivesBackWhatItTook)
{
    // `holdRelayCount` makes the test itself hold the relay-count entry, for a failure that comes
    // after both reservations succeeded and that no hook can produce.
    struct tCase {
        std::string failingHook;
        bool holdRelayCount;
        tCallLog log;
    };
    const tCase cases[] = {
        {"reserve routing", false, {"reserve resources", "reserve routing", "release resources"}},
        // Holding fails on the relay-count entry that someone else holds.
        {"", true, {"reserve resources", "reserve routing", "release resources"}},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.failingHook);
        tCreatedDriver driver = configured();
        if (!c.failingHook.empty()) bench.control().failures[c.failingHook] = -7;
        tStatus2 other;
        nQVKOR100::iRelayCount* held =
            c.holdRelayCount ? nQVKOR100::relayCountRegistry().get(kDriverGUID, nullptr, other) : nullptr;
        tStatus2 status;
        driver->deploy(status);
        EXPECT_TRUE(status.isFatal());
        EXPECT_EQ(bench.control().log, c.log);
        EXPECT_EQ(driver.bench().isDeployed(), 0u);
        // The test's own hold has to go before the second deploy below, which would otherwise fail
        // on it again.
        nQVKOR100::relayCountRegistry().release(kDriverGUID, held, other);
        bench.control().failures.clear();
        tStatus2 works;
        driver->connect(u"r0", u"c1", works);
        EXPECT_EQ(works.getCode(), 0);
        driver->deploy(works);
        EXPECT_EQ(works.getCode(), 0);
    }
}

// A re-creation that fails leaves the switch state pointing at nothing that was deleted, creates
// nothing once a step before it failed, and stays deployed; the next re-creation goes through.
TEST_F(DriverTest, AFailedRecreateCanBeRetried)
{
    struct tCase {
        std::string failingHook;
        tCallLog log;
    };
    // A failing teardown step doesn't stop the ones after it: with "destroy primitives" failing,
    // the hardware is still released and initialized, and only the creation is left out. When the
    // creation itself fails, a second "destroy primitives" takes down what it may have made.
    const tCase cases[] = {
        {"create primitives",
            {"destroy primitives", "release hardware", "initialize hardware 1", "create primitives 7",
                "destroy primitives"}},
        {"destroy primitives", {"destroy primitives", "release hardware", "initialize hardware 1"}},
        {"initialize hardware 1", {"destroy primitives", "release hardware", "initialize hardware 1"}},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.failingHook);
        tCreatedDriver driver = configured();
        tStatus2 status;
        // Needed first, because a re-creation without a deploy does nothing and the failing hook
        // would never be reached.
        driver->deploy(status);
        bench.control().log.clear();
        bench.control().failures[c.failingHook] = -7;
        driver->recreatePrimitives(status);
        EXPECT_EQ(status.getCode(), -7);
        EXPECT_EQ(bench.control().log, c.log);
        EXPECT_EQ(driver.bench().isDeployed(), 1u);
        nQVKOR100::tSwitchState* state = nQVKOR100::switchStateRegistry().peek(kDriverGUID);
        ASSERT_NE(state, nullptr);
        // The old primitives are deleted by now, so a pointer kept here would dangle.
        EXPECT_EQ(state->getImmediateModePrimitive(), nullptr);
        EXPECT_EQ(state->getModuleStatus(), nullptr);
        EXPECT_EQ(nQVKOR100::immediateModePrimitiveRegistry().peek(kDriverGUID), nullptr);

        bench.control().failures.clear();
        tStatus2 retry;
        driver->recreatePrimitives(retry);
        ASSERT_EQ(retry.getCode(), 0);
        EXPECT_EQ(driver.bench().isDeployed(), 0u);
        // `state` was looked up before the retry and is still used: a re-creation replaces the
        // primitives, while the switch state object stays and is pointed at the new ones.
        EXPECT_EQ(state->getImmediateModePrimitive(), bench.control().made.immediateMode);
        driver->connect(u"r0", u"c1", retry);
        EXPECT_EQ(retry.getCode(), 0);
    }
}

TEST_F(DriverTest, AFailedWriteMarksTheDriverUntilReset)
{
    // `wholeList` tells whether the write got through all its words, and `nextRequest` is the code
    // the following connect must give. The same -200221 gives 0 after a whole list and -200674
    // after a partial one; -7 marks the driver even with a whole list.
    struct tCase {
        i32 writeError;
        u32 wholeList;
        i32 nextRequest;
    };
    // A settling timeout after the last word is no failed command; one that stopped the list
    // short of it is.
    const tCase cases[] = {{-200221, 1, 0}, {-200221, 0, -200674}, {-7, 1, -200674}};
    for (const tCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.writeError << " whole " << c.wholeList);
        tCreatedDriver driver = configured();
        tStatus2 first;
        // One good connect first, so that the failing write is not the first one after the load.
        driver->connect(u"r0", u"c0", first);
        ASSERT_EQ(first.getCode(), 0);
        auto* immediate = static_cast<tRecordingImmediate*>(bench.control().made.immediateMode);
        immediate->writeCode = c.writeError;
        immediate->wholeList = c.wholeList;
        tStatus2 status;
        driver->connect(u"r0", u"c1", status);
        EXPECT_EQ(status.getCode(), c.writeError);
        // Writes work again from here, so a refusal of the next connect can only come from the
        // mark the driver kept.
        immediate->writeCode = 0;
        bench.control().log.clear();
        tStatus2 next;
        driver->connect(u"r1", u"c2", next);
        EXPECT_EQ(next.getCode(), c.nextRequest);
        if (c.nextRequest != 0) {
            // The module was checked, and nothing was routed.
            EXPECT_EQ(bench.control().log, (tCallLog{"check module"}));
            tStatus2 reset;
            // The reset must be accepted although the driver is marked, since it is what clears
            // the mark; the same connect then goes through.
            driver->resetSwitch(reset);
            EXPECT_EQ(reset.getCode(), 0);
            driver->connect(u"r1", u"c2", reset);
            EXPECT_EQ(reset.getCode(), 0);
        }
    }
}

// A reload puts a new switch state and new primitives in place: what failed before is gone with them.
TEST_F(DriverTest, AReloadThatSucceedsClearsTheFailedMark)
{
    tCreatedDriver driver = configured();
    tStatus2 failed;
    driver->connect(u"r0", u"c0", failed);
    ASSERT_EQ(failed.getCode(), 0);
    // This primitive belongs to the driver as configured; the reload below replaces it, so the
    // pointer must not be used after that.
    auto* immediate = static_cast<tRecordingImmediate*>(bench.control().made.immediateMode);
    immediate->writeCode = -7;
    driver->connect(u"r0", u"c1", failed);
    EXPECT_EQ(failed.getCode(), -7);
    immediate->writeCode = 0;
    // The mark outlasts the error code being set back to 0; without this check the 0 after the
    // reload would prove nothing.
    ASSERT_EQ(driver.bench().hasCommandFailed(), 1u);

    tStatus2 status;
    driver->reload(tDriverBench::configuration(), topology, status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(driver.bench().hasCommandFailed(), 0u);
    driver->connect(u"r1", u"c2", status);
    EXPECT_EQ(status.getCode(), 0);
}

}  // namespace
