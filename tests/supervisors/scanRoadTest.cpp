// Scans from their settings to their one is-done event, through the FIFO supervisor and the FIFO
// primitive of each architecture, on modelled modules: the modelled relays follow the scan under
// software and hardware triggers, and stop, abort and cancel end it. Afterwards the registry
// entries, the trigger routes and the scan lock are free again. The poll timer runs on the virtual
// clock.
#include "hwPrimitives/interconnect/nSARPHelpers.h"
#include "lib/utils/nVekTree.h"
#include "platform/sarp/interconnectControl.h"
#include "supervisors/scanLock.h"
#include "supervisors/tFIFOSupervisor.h"
#include "tests/hwPrimitives/fifo/fifoBenches.h"
#include "tests/supervisors/scanBench.h"
#include "tests/support/leakCheck.h"
#include "topography/tCA1And2RoutableResource.h"

namespace {

using namespace nQVKOR100;
using namespace nQVTest;
using nQVFENRA100::tPrimitiveTask;
using nQVFENRA100::tSupervisorMap;
using nQVFENRA110::tSoftwareAction;
using nQVFENRA110::tSoftwareActionStream;
using nQVHost::tCAArchitecture;
using nQVHost::tTopology;
using nQVULM100::brokerCast;
using tEvents = std::vector<tSoftwareActionStream::tEvent>;

constexpr tSoftwareActionStream::tEvent kIsDone{tSoftwareAction::tKind::kIsDoneEvent, 0};

// Trigger fields of terminal actions: 1 the scan's routed trigger, 1000 a software trigger.
constexpr u32 kRoutedTrigger = 1;
constexpr u32 kSoftwareTrigger = 1000;
constexpr u32 kLine5 = 116;  // trigger lines are 111 to 118

tTerminalAction action(u32 type, u32 trigger = 111) { return request(type, u"", u"", {}, trigger); }

// A multiplexer com over ch0 to ch3 whose relays are `relayName(first + input)`.
tTopology multiplexer(u32 first, u32 relays, std::u16string topologyName)
{
    tTopology device;
    device.topologyName(std::move(topologyName));
    for (u32 n = 0; n < relays; ++n) device.relay(relayName(n), n);
    device.channel(u"com");
    for (u32 input = 0; input < 4; ++input) {
        nQVHost::tText channel = nQVHost::numbered(u"ch", input);
        device.channel(channel);
        device.connection(u"com", channel).relays(relayName(first + input));
    }
    device.timing().closeSettling = 300;
    device.nonLatchingSwitch(1);
    return device;
}

tFIFOSettings settingsFor(const tGUID& guid, std::u16string_view topology, const char* commandClass,
    const tTerminalActions& actions, u32 continuous)
{
    tFIFOSettings settings;
    tStatus2 status;
    settings.setDeviceGUID(guid, status);
    settings.setTopologyName(topology, status);
    settings.setCommandClass(commandClass, status);
    settings.setTerminalPathActions(actions, status);
    settings.setContinuous(continuous, status);
    settings.setMaxScanlistEntryExecuteTime(5000, status);
    return settings;
}

class ScanRoad : public tVirtualClockTest {
protected:
    void run(tPrimitiveTask& task, u32 code)
    {
        tStatus2 status;
        task.control(code, status);
        ASSERT_EQ(status.getCode(), 0) << "control " << code;
    }
    static tSoftwareActionStream& stream(tPrimitiveTask& task) { return task.facade().stream(); }

    // The scan of com to ch0, a software trigger, com to ch1 and a wait for line 2, from its start to
    // its one is-done event.
    template <class tModule> void runToTheEnd(tPrimitiveTask& task, tModule& module)
    {
        tStatus2 status;
        run(task, tFIFOSupervisor::kStart);
        EXPECT_TRUE(module.registers.isClosed(0));
        EXPECT_FALSE(module.registers.isClosed(1));
        EXPECT_EQ(task.control(tFIFOSupervisor::kIsWaitingForTrigger, status), 1u);
        letThreadsRun();
        advance(31);
        EXPECT_TRUE(stream(task).events().empty());

        run(task, tFIFOSupervisor::kSoftwareTrigger);
        EXPECT_FALSE(module.registers.isClosed(0));
        EXPECT_TRUE(module.registers.isClosed(1));
        advance(31);
        EXPECT_TRUE(stream(task).events().empty()) << "waiting for line 2";
        module.sequencer().pulseLine(2);
        advance(31);
        advance(100);
        EXPECT_EQ(stream(task).events(), tEvents{kIsDone}) << "exactly one is-done event";
    }

    tRegistriesWarm ready;
    tLeakCheck leaks;
    const tGUID guid{std::array<u8, 16>{0x5C, 0xA0}};
    tSupervisorMap map;
};

class CAScanRoad : public ScanRoad, public ::testing::WithParamInterface<tCAArchitecture> { };

// A CA2 module on an interconnect bus, where a scan takes its trigger lines, with a K41 MUX "mux4"
// registered under the test's device GUID. Members go in reverse order: the device before the
// bus's endpoint.
struct tCA2OnInterconnect {
    static constexpr const char* kCommandClass = "nQVKOR100::nCA2CommandSeeds::tK41Command";

    struct tEndpoint {
        tEndpoint(tCAScanModule& module, const tGUID& guid)
        {
            tStatus2 status;
            nQVSARP_1_4::nTest::resetInterconnect();
            endpoint = nQVSARP100::tInterconnectBusEndpointFactory::createByDevicePointer(
                module.device(), status, guid, {}, {}, {});
        }
        ~tEndpoint() { nQVSARP100::tInterconnectBusEndpointFactory::destroy(endpoint); }
        nQVSARP100::tInterconnectBusEndpoint* endpoint = nullptr;
    };

    explicit tCA2OnInterconnect(const tGUID& guid)
        : bus(module, guid),
          device(guid, multiplexer(0, 8, u"mux4"), kCommandClass, *module.moduleStatus,
              module.makePrimitive(made, bus.endpoint))
    {
    }
    nQVSARP100::tInterconnectBusEndpoint* endpoint() const { return bus.endpoint; }

    tCAScanModule module{tCAArchitecture::kCA2};
    tEndpoint bus;
    tStatus2 made;
    tRegisteredDevice device;
};

// com to ch0, a software trigger, com to ch1, a trigger out on line 5, the routed trigger (line 2),
// the end. The module sits on an interconnect bus, where the scan takes line 5 for itself.
TEST_P(CAScanRoad, RunsUnderASoftwareAndAHardwareTriggerToOneIsDoneEvent)
{
    bool ca3 = GetParam() == tCAArchitecture::kCA3;
    const char* commandClass =
        ca3 ? "nQVKOR100::nCA2CommandSeeds::tM46Command" : "nQVKOR100::nCA2CommandSeeds::tK41Command";
    tCAScanModule module(GetParam());
    tStatus2 status;
    nQVSARP_1_4::nTest::resetInterconnect();
    nQVSARP100::tInterconnectBusEndpoint* endpoint =
        nQVSARP100::tInterconnectBusEndpointFactory::createByDevicePointer(module.device(), status, guid, {}, {}, {});
    auto* fifo = module.makePrimitive(status, endpoint);
    {
        tRegisteredDevice device(guid, multiplexer(0, 8, u"mux4"), commandClass, *module.moduleStatus, fifo);
        // The routing library chooses trigger line 2 (source 41) for the scan's wait.
        std::unique_ptr<tHWStorageWithSimulation, nQVVEK100::tKernelDelete> routing(
            createSimulatedStorage(32, iHWStorage::kWriteOnly, iHWStorage::kNotVolatile, status));
        tCA1And2RoutableResource resource(routing.get(), nullptr, nullptr, &*module.mask, fifo, &guid);
        resource.setRoutingAttribute(19, 41, status);

        tFIFOSettings settings = settingsFor(guid, u"MUX4", commandClass,
            requests({connect(u"com", u"ch0"), action(tAction::kWaitForTrigger, kSoftwareTrigger),
                disconnect(u"com", u"ch0"), connect(u"com", u"ch1"), action(tAction::kGenerateTrigger, kLine5),
                action(tAction::kWaitForTrigger, kRoutedTrigger)}),
            0);
        settings.setReserveHVAB(1, status);
        tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
        task.configure(&settings, status);
        task.reserve(map, status);
        ASSERT_EQ(status.getCode(), 0);

        run(task, tFIFOSupervisor::kLoad);
        ASSERT_EQ(nQVSARP_1_4::nTest::liveRoutes().size(), 1u);
        EXPECT_EQ(nQVSARP_1_4::nTest::liveRoutes()[0].line, 5u);
        runToTheEnd(task, module);
        EXPECT_EQ(task.control(tFIFOSupervisor::kIsDone, status), 1u);
        EXPECT_EQ(module.sequencer().pulsedLines(), std::vector<u32>{5});

        run(task, tFIFOSupervisor::kStop);
        run(task, tFIFOSupervisor::kEndScan);
        EXPECT_TRUE(nQVSARP_1_4::nTest::liveRoutes().empty()) << "the trigger line is given back";
        task.release(status);
        EXPECT_EQ(status.getCode(), 0);
        EXPECT_FALSE(device.anythingTaken());
        EXPECT_EQ(nQVVEK100::nTest::liveThreads(), 0u);
        tStatus2 lock;
        ASSERT_EQ(scanLock()->tryAcquire(lock), 1u) << "the scan lock is free";
        scanLock()->release();
        EXPECT_TRUE(module.registers.isClosed(1)) << "a finished scan leaves the relays where it put them";
    }
    nQVSARP100::tInterconnectBusEndpointFactory::destroy(endpoint);
}

TEST_P(CAScanRoad, CancelOfARunningScanStopsAbortsAndPostsOneIsDoneEvent)
{
    const char* commandClass = GetParam() == tCAArchitecture::kCA3 ? "nQVKOR100::nCA2CommandSeeds::tM46Command"
                                                                   : "nQVKOR100::nCA2CommandSeeds::tK41Command";
    tCAScanModule module(GetParam());
    tStatus2 status;
    auto* fifo = module.makePrimitive(status);
    tRegisteredDevice device(guid, multiplexer(0, 8, u"mux4"), commandClass, *module.moduleStatus, fifo);
    tFIFOSettings settings = settingsFor(guid, u"mux4", commandClass,
        requests({connect(u"com", u"ch2"), action(tAction::kWaitForTrigger, kSoftwareTrigger)}), 1);
    tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
    task.configure(&settings, status);
    task.reserve(map, status);
    run(task, tFIFOSupervisor::kLoad);
    run(task, tFIFOSupervisor::kStart);
    EXPECT_TRUE(module.registers.isClosed(2));

    // An abort while the sequencer runs finds the module busy: the idle wait runs out.
    tStatus2 abort;
    task.control(tFIFOSupervisor::kAbort, abort);
    EXPECT_EQ(abort.getCode(), kStatusTimeout);
    EXPECT_EQ(stream(task).events(), (tEvents{{tSoftwareAction::tKind::kStatusEvent, kStatusTimeout}, kIsDone}));

    run(task, tFIFOSupervisor::kStop);
    run(task, tFIFOSupervisor::kStart);
    stream(task).clearEvents();
    task.cancel(status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(stream(task).events(), tEvents{kIsDone});
    EXPECT_FALSE(module.sequencer().isRunning());
    EXPECT_EQ(device.log.size(), 2u) << "each abort restored the switch state through the immediate-mode primitive";
    task.release(status);
    EXPECT_FALSE(device.anythingTaken());
}

INSTANTIATE_TEST_SUITE_P(, CAScanRoad, ::testing::Values(tCAArchitecture::kCA2, tCAArchitecture::kCA3),
    [](const auto& test) { return test.param == tCAArchitecture::kCA2 ? "CA2" : "CA3"; });

// A CA1 module in a VOLX chassis, with its endpoint on the chassis interconnect bus as the CA1
// driver makes it: com to ch0, a software trigger, com to ch1, a trigger out on line 5, the routed
// trigger (line 2), the end; then the same scan loaded and run once more from the start, and a third
// time, cancelled.
TEST_F(ScanRoad, CA1InAVOLXChassisRunsUnderASoftwareAndAHardwareTriggerToOneIsDoneEvent)
{
    const char* commandClass = "nQVKOR100::tCA1Command";
    tCA1ScanModule module(guid);
    tStatus2 status;
    nQVSARP_1_4::nTest::resetInterconnect();
    std::vector<u8> guidBlock = {0, 0, 0, 0, 16, 0, 0, 0};
    for (u8 byte : guid.bytes()) guidBlock.push_back(byte);
    module.device()->setBlockAttribute(nVekTree::kGUIDAttribute, guidBlock.data(), guidBlock.size(), status);
    nQVSARP100::tInterconnectBusEndpoint* endpoint =
        nSARPHelpers::createInterconnectBusEndpoint(module.device(), status);
    ASSERT_NE(endpoint, nullptr);
    auto* fifo = module.makePrimitive(status, endpoint);
    {
        tRegisteredDevice device(guid, multiplexer(0, 8, u"mux4"), commandClass, *module.moduleStatus, fifo);
        // The routing library chooses trigger line 2 (source 41) for the scan's wait; the routing
        // register is the strobe register.
        tCA1And2RoutableResource resource(
            module.strobe.get(), module.auxiliary.get(), nullptr, &*module.mask, fifo, &guid);
        resource.setRoutingAttribute(19, 41, status);

        tFIFOSettings settings = settingsFor(guid, u"MUX4", commandClass,
            requests({connect(u"com", u"ch0"), action(tAction::kWaitForTrigger, kSoftwareTrigger),
                disconnect(u"com", u"ch0"), connect(u"com", u"ch1"), action(tAction::kGenerateTrigger, kLine5),
                action(tAction::kWaitForTrigger, kRoutedTrigger)}),
            0);
        settings.setReserveHVAB(1, status);
        settings.setStartEnforcesWaitingForTrigger(1, status);
        tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
        task.configure(&settings, status);
        task.reserve(map, status);
        ASSERT_EQ(status.getCode(), 0);

        for (u32 round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            stream(task).clearEvents();
            run(task, tFIFOSupervisor::kLoad);
            ASSERT_EQ(nQVSARP_1_4::nTest::liveRoutes().size(), 1u);
            EXPECT_EQ(nQVSARP_1_4::nTest::liveRoutes()[0].line, 5u);
            EXPECT_EQ(nQVSARP_1_4::nTest::liveRoutes()[0].kind, nQVSARP100::iIntent::tKind::kWriter);
            EXPECT_EQ(module.sequencer().words().back(), 0x2C000000u) << "one end word, after the scan's words";
            runToTheEnd(task, module);
            EXPECT_EQ(task.control(tFIFOSupervisor::kIsDone, status), 1u);
            EXPECT_EQ(status.getCode(), 0);

            run(task, tFIFOSupervisor::kStop);
            run(task, tFIFOSupervisor::kEndScan);
            EXPECT_TRUE(nQVSARP_1_4::nTest::liveRoutes().empty()) << "the trigger line is given back";
        }
        EXPECT_EQ(module.sequencer().pulsedLines(), (std::vector<u32>{5, 5}));

        // A third run, cancelled while it waits for the software trigger: stopped, aborted, its
        // line given back, and one is-done event.
        stream(task).clearEvents();
        run(task, tFIFOSupervisor::kLoad);
        run(task, tFIFOSupervisor::kStart);
        ASSERT_EQ(nQVSARP_1_4::nTest::liveRoutes().size(), 1u);
        task.cancel(status);
        EXPECT_EQ(status.getCode(), 0);
        EXPECT_EQ(stream(task).events(), tEvents{kIsDone});
        EXPECT_FALSE(module.sequencer().isRunning());
        EXPECT_TRUE(nQVSARP_1_4::nTest::liveRoutes().empty());
        advance(100);
        EXPECT_EQ(stream(task).events(), tEvents{kIsDone}) << "and no second one from the timer";
        EXPECT_EQ(module.registers.unknownWords, 0u);
        task.release(status);
        EXPECT_EQ(status.getCode(), 0);
        EXPECT_FALSE(device.anythingTaken());
        EXPECT_EQ(nQVVEK100::nTest::liveThreads(), 0u);
        tStatus2 lock;
        ASSERT_EQ(scanLock()->tryAcquire(lock), 1u) << "the scan lock is free";
        scanLock()->release();
    }
    nQVSARP100::tInterconnectBusEndpointFactory::destroy(endpoint);
    EXPECT_EQ(nQVSARP_1_4::nTest::liveEndpoints(), 0u);
}

// A CA1 module that stays busy, or another module in its slot: the start fails with the stated
// code within its bounded wait, nothing is armed or posted, and the release gives everything back.
TEST_F(ScanRoad, CA1InAVOLXChassisThatCannotStartPostsNothing)
{
    struct tCase {
        const char* what;
        void (*fault)(nQVHost::tFaults&);
        i32 code;
    };
    const tCase cases[] = {
        {"stays busy", [](nQVHost::tFaults& f) { f.staysBusy = true; }, kStatusTimeout},
        {"another module", [](nQVHost::tFaults& f) { f.otherModule = true; }, kStatusModuleMismatch},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.what);
        tCA1ScanModule module(guid);
        tStatus2 status;
        auto* fifo = module.makePrimitive(status);
        tRegisteredDevice device(
            guid, multiplexer(0, 8, u"mux4"), "nQVKOR100::tCA1Command", *module.moduleStatus, fifo);
        tFIFOSettings settings = settingsFor(guid, u"mux4", "nQVKOR100::tCA1Command",
            requests({connect(u"com", u"ch0"), action(tAction::kWaitForTrigger, kSoftwareTrigger)}), 0);
        tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
        task.configure(&settings, status);
        task.reserve(map, status);
        run(task, tFIFOSupervisor::kLoad);
        c.fault(module.registers.faults);
        u64 before = tVirtualClock::nowUs();
        tStatus2 start;
        task.control(tFIFOSupervisor::kStart, start);
        EXPECT_EQ(start.getCode(), c.code);
        EXPECT_LT(tVirtualClock::nowUs() - before, 25000u);
        letThreadsRun();
        advance(100);
        EXPECT_TRUE(stream(task).events().empty());
        task.release(status);
        EXPECT_EQ(status.getCode(), 0);
        EXPECT_FALSE(device.anythingTaken());
        EXPECT_EQ(nQVVEK100::nTest::liveThreads(), 0u);
    }
}

TEST_F(ScanRoad, PXIA1StepsUnderItsTriggersAndAnAbortEndsIt)
{
    tPXIA1ScanModule module;
    tStatus2 status;
    auto* fifo = module.makePrimitive(status);
    tRegisteredDevice device(
        guid, multiplexer(0, 8, u"pxia1 mux"), "nQVKOR100::tPXIA1Command", *module.moduleStatus, fifo);
    tFIFOSettings settings = settingsFor(guid, u"PXIA1 Mux", "nQVKOR100::tPXIA1Command",
        requests({connect(u"com", u"ch0"), action(tAction::kWaitForTrigger), disconnect(u"com", u"ch0"),
            connect(u"com", u"ch3"), action(tAction::kWaitForTrigger)}),
        0);
    tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
    task.configure(&settings, status);
    task.reserve(map, status);
    run(task, tFIFOSupervisor::kLoad);
    run(task, tFIFOSupervisor::kStart);
    EXPECT_TRUE(module.registers.isClosed(0));
    EXPECT_EQ(task.control(tFIFOSupervisor::kIsWaitingForTrigger, status), 1u);
    run(task, tFIFOSupervisor::kSoftwareTrigger);
    EXPECT_FALSE(module.registers.isClosed(0));
    EXPECT_TRUE(module.registers.isClosed(3));
    module.registers.pulseTrigger();
    EXPECT_FALSE(module.registers.isRunning()) << "the module has run to its end";
    letThreadsRun();
    advance(31);
    EXPECT_TRUE(stream(task).events().empty()) << "which the run bit of the driver's image does not show";

    run(task, tFIFOSupervisor::kAbort);
    EXPECT_EQ(stream(task).events(), tEvents{kIsDone});
    run(task, tFIFOSupervisor::kStop);
    run(task, tFIFOSupervisor::kEndScan);
    EXPECT_TRUE(module.registers.fifo().empty());
    task.release(status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_FALSE(device.anythingTaken());
}

TEST_F(ScanRoad, VOLXA2StepsItsSelectsAndACancelEndsTheScan)
{
    const tGUID volxa2{std::array<u8, 16>{0x5C, 0xA2}};
    tVOLXA2ScanModule module(volxa2);
    tStatus2 status;
    tCommandPtr fifoCommand = createCommand("nQVKOR100::tVOLXA2Command");
    auto* fifo = module.makePrimitive(fifoCommand.get(), status);
    tTopology topology = multiplexer(1, 32, u"K31/2-Wire 32x1 Mux");
    topology.relay(u"cjtemp", 56);
    topology.relay(u"1wire", 57);
    topology.relay(u"hlselect", 58);
    tRegisteredDevice device(volxa2, topology, "nQVKOR100::tVOLXA2Command", *module.moduleStatus, fifo);
    tTerminalActions scan = requests({connect(u"com", u"ch0"), action(tAction::kGenerateTrigger),
        action(tAction::kWaitForTrigger), disconnect(u"com", u"ch0"), action(tAction::kSettle), connect(u"com", u"ch1"),
        action(tAction::kGenerateTrigger), action(tAction::kWaitForTrigger)});
    tFIFOSettings settings = settingsFor(volxa2, u"K31/2-Wire 32x1 Mux", "nQVKOR100::tVOLXA2Command", scan, 1);
    tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
    task.configure(&settings, status);
    task.reserve(map, status);
    ASSERT_EQ(status.getCode(), 0);
    run(task, tFIFOSupervisor::kLoad);
    run(task, tFIFOSupervisor::kStart);
    // Channels 1 and 2 are the relays k1 and k2 of the connections.
    EXPECT_EQ(module.registers.selects(), (std::vector<u32>{1, 2}));
    EXPECT_EQ(module.registers.selected(), 1u);
    EXPECT_EQ(task.control(tFIFOSupervisor::kIsWaitingForTrigger, status), 1u) << "no hardware FIFO: after a sleep";
    run(task, tFIFOSupervisor::kSoftwareTrigger);
    EXPECT_EQ(module.registers.selected(), 2u);
    run(task, tFIFOSupervisor::kSoftwareTrigger);
    EXPECT_EQ(module.registers.selected(), 1u);
    letThreadsRun();
    advance(31);
    EXPECT_TRUE(stream(task).events().empty()) << "a VOLXA2 scan is never done";

    task.cancel(status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(stream(task).events(), tEvents{kIsDone});
    task.release(status);
    EXPECT_FALSE(device.anythingTaken());
}

// A start runs only a list that its load accepted: after a refused load, or with no load since the
// reservation, it is refused and moves nothing, on every family. Each refused load is one the
// primitive takes part way: the CA2 FIFO keeps the words before an unroutable wait and has no end
// word, the PXIA1 FIFO keeps what fits of an over-long list, and the VOLXA2 list is refused before
// it is taken.
TEST_F(ScanRoad, AStartRunsOnlyWhatItsLoadAccepted)
{
    auto refusedStart = [&](tPrimitiveTask& task) {
        tStatus2 start;
        task.control(tFIFOSupervisor::kStart, start);
        EXPECT_EQ(start.getCode(), kStatusInvalidArgument);
        tStatus2 armed;
        task.control(tFIFOSupervisor::kIsWaitingForTrigger, armed);
        EXPECT_EQ(armed.getCode(), kStatusFIFONotReady) << "nothing started";
        letThreadsRun();
        advance(100);
        EXPECT_TRUE(stream(task).events().empty());
    };
    {
        SCOPED_TRACE("CA2");
        const char* commandClass = "nQVKOR100::nCA2CommandSeeds::tK41Command";
        tCAScanModule module(tCAArchitecture::kCA2);
        tStatus2 status;
        auto* fifo = module.makePrimitive(status);
        tRegisteredDevice device(guid, multiplexer(0, 8, u"mux4"), commandClass, *module.moduleStatus, fifo);
        // No routable resource has chosen a trigger for the routed wait.
        tFIFOSettings settings = settingsFor(guid, u"mux4", commandClass,
            requests({connect(u"com", u"ch0"), action(tAction::kWaitForTrigger, kRoutedTrigger),
                disconnect(u"com", u"ch0"), connect(u"com", u"ch1")}),
            0);
        tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
        task.configure(&settings, status);
        task.reserve(map, status);
        ASSERT_EQ(status.getCode(), 0);
        refusedStart(task);  // no load since the reservation
        tStatus2 load;
        task.control(tFIFOSupervisor::kLoad, load);
        EXPECT_EQ(load.getCode(), kStatusNoWaitTriggerWord);
        EXPECT_EQ(module.sequencer().words().size(), 1u) << "the words before the wait, and no end word";
        refusedStart(task);
        EXPECT_FALSE(module.sequencer().isRunning());
        EXPECT_FALSE(module.registers.isClosed(0));
        task.release(status);
        EXPECT_EQ(status.getCode(), 0);
        EXPECT_FALSE(device.anythingTaken());
    }
    {
        SCOPED_TRACE("PXIA1");
        tPXIA1ScanModule module;
        tStatus2 status;
        auto* fifo = module.makePrimitive(status);
        tRegisteredDevice device(
            guid, multiplexer(0, 8, u"pxia1 mux"), "nQVKOR100::tPXIA1Command", *module.moduleStatus, fifo);
        // 600 steps of two words: a bank word and a wait; 1201 words with the end word.
        tTerminalActions steps;
        for (u32 step = 0; step < 600; ++step) {
            steps.pushBack(step % 2 == 0 ? connect(u"com", u"ch0") : disconnect(u"com", u"ch0"));
            steps.pushBack(action(tAction::kWaitForTrigger));
        }
        tFIFOSettings settings = settingsFor(guid, u"pxia1 mux", "nQVKOR100::tPXIA1Command", steps, 0);
        tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
        task.configure(&settings, status);
        task.reserve(map, status);
        ASSERT_EQ(status.getCode(), 0);
        ASSERT_EQ(brokerCast<tFIFOSupervisor>(task.object())->scanWords().size(), 1200u);
        tStatus2 load;
        task.control(tFIFOSupervisor::kLoad, load);
        EXPECT_EQ(load.getCode(), kStatusFIFOWordLimit);
        EXPECT_EQ(module.registers.fifo().size(), 1024u) << "what fits, without the end word";
        refusedStart(task);
        EXPECT_FALSE(module.registers.isRunning());
        EXPECT_FALSE(module.registers.isClosed(0));
        task.release(status);
        EXPECT_FALSE(device.anythingTaken());
    }
    {
        SCOPED_TRACE("VOLXA2");
        const tGUID volxa2{std::array<u8, 16>{0x5C, 0xA2}};
        tVOLXA2ScanModule module(volxa2);
        tStatus2 status;
        tCommandPtr fifoCommand = createCommand("nQVKOR100::tVOLXA2Command");
        auto* fifo = module.makePrimitive(fifoCommand.get(), status);
        tTopology topology = multiplexer(1, 32, u"K31/2-Wire 32x1 Mux");
        topology.relay(u"cjtemp", 56);
        topology.relay(u"1wire", 57);
        topology.relay(u"hlselect", 58);
        tRegisteredDevice device(volxa2, topology, "nQVKOR100::tVOLXA2Command", *module.moduleStatus, fifo);
        auto scanOf = [&](std::u16string_view first, std::u16string_view second, u32 continuous) {
            return settingsFor(volxa2, u"K31/2-Wire 32x1 Mux", "nQVKOR100::tVOLXA2Command",
                requests({connect(u"com", first), action(tAction::kGenerateTrigger), action(tAction::kWaitForTrigger),
                    disconnect(u"com", first), action(tAction::kSettle), connect(u"com", second),
                    action(tAction::kGenerateTrigger), action(tAction::kWaitForTrigger)}),
                continuous);
        };
        {
            tFIFOSettings settings = scanOf(u"ch0", u"ch1", 1);
            tPrimitiveTask first("nQVKOR100::tFIFOSupervisor");
            first.configure(&settings, status);
            first.reserve(map, status);
            for (u32 code :
                {tFIFOSupervisor::kLoad, tFIFOSupervisor::kStart, tFIFOSupervisor::kStop, tFIFOSupervisor::kEndScan})
                run(first, code);
            EXPECT_TRUE(module.registers.selects().empty()) << "the stop empties the module's list";
            first.release(status);
            ASSERT_EQ(status.getCode(), 0);
        }
        // A scan that is not continuous: refused by the load, and not run in place of the last one.
        tFIFOSettings settings = scanOf(u"ch3", u"ch2", 0);
        tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
        task.configure(&settings, status);
        task.reserve(map, status);
        ASSERT_EQ(status.getCode(), 0);
        tStatus2 load;
        task.control(tFIFOSupervisor::kLoad, load);
        EXPECT_EQ(load.getCode(), kStatusFIFOLoadMode);
        refusedStart(task);
        EXPECT_TRUE(module.registers.selects().empty());
        task.release(status);
        EXPECT_FALSE(device.anythingTaken());
    }
}

// Words that the CA sequencer takes for the end of its list are refused when the scan is prepared,
// before anything is reserved or loaded: a wait on a trigger that maps to no source is the final
// end word, and a CA1 word of bank 43 starts the list over.
TEST_F(ScanRoad, ScanWordsThatWouldEndTheListAreRefusedWhenTheScanIsPrepared)
{
    {
        SCOPED_TRACE("a wait on no source");
        const char* commandClass = "nQVKOR100::nCA2CommandSeeds::tK41Command";
        tCAScanModule module(tCAArchitecture::kCA2);
        tStatus2 status;
        auto* fifo = module.makePrimitive(status);
        tRegisteredDevice device(guid, multiplexer(0, 8, u"mux4"), commandClass, *module.moduleStatus, fifo);
        tFIFOSettings settings = settingsFor(guid, u"mux4", commandClass,
            requests({connect(u"com", u"ch0"), action(tAction::kWaitForTrigger, 2), disconnect(u"com", u"ch0"),
                connect(u"com", u"ch1")}),
            0);
        tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
        task.configure(&settings, status);
        EXPECT_EQ(status.getCode(), kStatusInvalidArgument);
        EXPECT_TRUE(brokerCast<tFIFOSupervisor>(task.object())->scanWords().empty());
        EXPECT_FALSE(device.anythingTaken());
        EXPECT_TRUE(module.sequencer().words().empty());
    }
    {
        SCOPED_TRACE("CA1 bank 43");
        tCA1ScanModule module(guid);
        tStatus2 status;
        auto* fifo = module.makePrimitive(status);
        // com over ch0 to ch3 on the relays 344 to 347, the first four of bank 43.
        tRegisteredDevice device(
            guid, multiplexer(344, 348, u"mux4"), "nQVKOR100::tCA1Command", *module.moduleStatus, fifo);
        tFIFOSettings settings = settingsFor(guid, u"mux4", "nQVKOR100::tCA1Command",
            requests({connect(u"com", u"ch0"), action(tAction::kWaitForTrigger, kSoftwareTrigger),
                disconnect(u"com", u"ch0"), connect(u"com", u"ch1"),
                action(tAction::kWaitForTrigger, kSoftwareTrigger)}),
            1);
        tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
        task.configure(&settings, status);
        EXPECT_EQ(status.getCode(), kStatusInvalidArgument);
        EXPECT_TRUE(brokerCast<tFIFOSupervisor>(task.object())->scanWords().empty());
        EXPECT_FALSE(device.anythingTaken());
    }
}

// Lines 5 and 6 driven by one scan on a module of an interconnect bus. A load refused because
// another holder drives line 6 keeps no line; once line 6 is free the same load goes through, and
// loading it again after a stop finds its own lines given back first.
TEST_F(ScanRoad, ALoadHoldsOnlyTheLinesOfItsOwnAcceptedList)
{
    const char* commandClass = tCA2OnInterconnect::kCommandClass;
    tStatus2 status;
    {
        tCA2OnInterconnect bench(guid);
        ASSERT_EQ(bench.made.getCode(), 0);
        tFIFOSettings settings = settingsFor(guid, u"mux4", commandClass,
            requests({connect(u"com", u"ch0"), action(tAction::kGenerateTrigger, kLine5),
                action(tAction::kGenerateTrigger, kLine5 + 1), action(tAction::kWaitForTrigger, kSoftwareTrigger)}),
            0);
        tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
        task.configure(&settings, status);
        task.reserve(map, status);
        ASSERT_EQ(status.getCode(), 0);

        auto& manager = nQVSARP_1_4::iDeviceInterconnectManager::getInstance();
        nQVVEK100::tNString bus = nSARPHelpers::getTriggerBusName(bench.endpoint(), status);
        nQVSARP100::tIntentWriter writer;
        nQVSARP_1_4::tRouteHandle other = manager.requestRoute(bus.str(), 6, writer, status);
        ASSERT_EQ(status.getCode(), 0);
        tStatus2 refused;
        task.control(tFIFOSupervisor::kLoad, refused);
        EXPECT_EQ(refused.getCode(), kStatusTriggerRouteTaken);
        ASSERT_EQ(nQVSARP_1_4::nTest::liveRoutes().size(), 1u) << "line 5 is given back";
        EXPECT_EQ(bench.module.mask->fifoPart(), 0u);
        manager.undoRoute(other, status);
        manager.returnRoute(other);

        run(task, tFIFOSupervisor::kLoad);
        EXPECT_EQ(nQVSARP_1_4::nTest::liveRoutes().size(), 2u);
        run(task, tFIFOSupervisor::kStart);
        run(task, tFIFOSupervisor::kStop);
        run(task, tFIFOSupervisor::kLoad);
        EXPECT_EQ(nQVSARP_1_4::nTest::liveRoutes().size(), 2u);
        run(task, tFIFOSupervisor::kStart);
        run(task, tFIFOSupervisor::kSoftwareTrigger);
        EXPECT_EQ(bench.module.sequencer().pulsedLines(), (std::vector<u32>{5, 6, 5, 6}));
        run(task, tFIFOSupervisor::kStop);
        run(task, tFIFOSupervisor::kEndScan);
        EXPECT_TRUE(nQVSARP_1_4::nTest::liveRoutes().empty());
        task.release(status);
        EXPECT_EQ(status.getCode(), 0);
        EXPECT_FALSE(bench.device.anythingTaken());
    }
}

// A supervisor deleted while its scan runs stops the sequencer and gives back its line, as a cancel
// does: the next scan on the device loads and runs.
TEST_F(ScanRoad, ASupervisorDeletedWhileItsScanRunsEndsTheScan)
{
    const char* commandClass = tCA2OnInterconnect::kCommandClass;
    tStatus2 status;
    {
        tCA2OnInterconnect bench(guid);
        ASSERT_EQ(bench.made.getCode(), 0);
        tFIFOSettings settings = settingsFor(guid, u"mux4", commandClass,
            requests({connect(u"com", u"ch0"), action(tAction::kGenerateTrigger, kLine5),
                action(tAction::kWaitForTrigger, kSoftwareTrigger)}),
            1);
        settings.setReserveHVAB(1, status);
        {
            tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
            task.configure(&settings, status);
            task.reserve(map, status);
            run(task, tFIFOSupervisor::kLoad);
            run(task, tFIFOSupervisor::kStart);
            ASSERT_TRUE(bench.module.sequencer().isRunning());
            task.destroy();
        }
        EXPECT_FALSE(bench.module.sequencer().isRunning());
        EXPECT_TRUE(nQVSARP_1_4::nTest::liveRoutes().empty());
        EXPECT_FALSE(bench.device.anythingTaken());
        EXPECT_EQ(nQVVEK100::nTest::liveThreads(), 0u);

        tPrimitiveTask next("nQVKOR100::tFIFOSupervisor");
        next.configure(&settings, status);
        next.reserve(map, status);
        ASSERT_EQ(status.getCode(), 0) << "the scan lock is free";
        run(next, tFIFOSupervisor::kLoad);
        run(next, tFIFOSupervisor::kStart);
        EXPECT_TRUE(bench.module.sequencer().isRunning());
        next.cancel(status);
        next.release(status);
        EXPECT_EQ(status.getCode(), 0);
    }
}

// The end of a scan gives its lines back, so its list needs a new load before it runs again: a start
// after the end is refused and drives no line, which another holder may have taken meanwhile.
TEST_F(ScanRoad, AStartAfterTheEndOfTheScanNeedsANewLoad)
{
    const char* commandClass = tCA2OnInterconnect::kCommandClass;
    tStatus2 status;
    {
        tCA2OnInterconnect bench(guid);
        ASSERT_EQ(bench.made.getCode(), 0);
        tFIFOSettings settings = settingsFor(guid, u"mux4", commandClass,
            requests({connect(u"com", u"ch0"), action(tAction::kGenerateTrigger, kLine5),
                action(tAction::kWaitForTrigger, kSoftwareTrigger)}),
            0);
        tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
        task.configure(&settings, status);
        task.reserve(map, status);
        for (u32 code :
            {tFIFOSupervisor::kLoad, tFIFOSupervisor::kStart, tFIFOSupervisor::kStop, tFIFOSupervisor::kEndScan})
            run(task, code);
        EXPECT_TRUE(nQVSARP_1_4::nTest::liveRoutes().empty());
        auto& manager = nQVSARP_1_4::iDeviceInterconnectManager::getInstance();
        nQVVEK100::tNString bus = nSARPHelpers::getTriggerBusName(bench.endpoint(), status);
        nQVSARP100::tIntentWriter writer;
        nQVSARP_1_4::tRouteHandle other = manager.requestRoute(bus.str(), 5, writer, status);
        ASSERT_EQ(status.getCode(), 0);
        tStatus2 start;
        task.control(tFIFOSupervisor::kStart, start);
        EXPECT_EQ(start.getCode(), kStatusInvalidArgument);
        EXPECT_FALSE(bench.module.sequencer().isRunning());
        EXPECT_EQ(bench.module.sequencer().pulsedLines(), std::vector<u32>{5}) << "only the first run drove line 5";
        manager.undoRoute(other, status);
        manager.returnRoute(other);
        run(task, tFIFOSupervisor::kLoad);
        run(task, tFIFOSupervisor::kStart);
        EXPECT_EQ(bench.module.sequencer().pulsedLines(), (std::vector<u32>{5, 5})) << "a new load runs again";
        task.cancel(status);
        task.release(status);
        EXPECT_EQ(status.getCode(), 0);
        EXPECT_FALSE(bench.device.anythingTaken());
        EXPECT_TRUE(nQVSARP_1_4::nTest::liveRoutes().empty());
    }
}

}  // namespace
