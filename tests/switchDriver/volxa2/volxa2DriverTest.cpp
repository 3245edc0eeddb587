// The VOLXA2 driver created by name on modelled A2 modules in one VOLX chassis: bring-up with its
// registration on the interconnect bus, the chassis bus shared by the modules of id 5 that need it,
// simulation, and a scan through the FIFO supervisor.
#include "host/models/tChassisModules.h"
#include "host/models/tVOLXChassisModel.h"
#include "platform/sarp/interconnectControl.h"
#include "platform/tolm/chassisControl.h"
#include "platform/vek/deviceTreeControl.h"
#include "platform/vek/threadControl.h"
#include "supervisors/tFIFOSettings.h"
#include "supervisors/tFIFOSupervisor.h"
#include "switchDriver/volxa2/chassisBusUsers.h"
#include "tests/supervisors/scanBench.h"
#include "tests/support/faultSweep.h"
#include "tests/support/hardwareBench.h"
#include "tests/support/leakCheck.h"
#include "tests/switchDriver/architectureBench.h"

#include <atomic>
#include <thread>

namespace {

using namespace nQVTest;
using nQVHost::tVOLXA2Registers;
using nQVSARP_1_4::nTest::tAttributeSet;
using nQVTESK100::tStatus2;
using tAttributes = std::vector<tAttributeSet>;

constexpr const char* kDriver = "nQVKOR100::tVOLXA2Driver";
constexpr const char* kCommand = "nQVKOR100::tVOLXA2Command";
constexpr u32 kCommunicator = 5;
constexpr u32 kChassisID = 30;
constexpr u32 kChassisAddress = 2;
constexpr const char* kChassisBus = "chassis5.2";
constexpr tAttributeSet kTaken{4, 2};
constexpr tAttributeSet kGiven{3, 2};

const nQVULM100::tGUID kFirst(std::array<u8, 16>{0xA2, 1});
const nQVULM100::tGUID kSecond(std::array<u8, 16>{0xA2, 2});

// A chassis with two A2 modules, in slots 1 and 2 (devices 31 and 32), and its interconnect bus.
class tTwoModuleChassis {
public:
    static constexpr u32 kDevice[2] = {31, 32};

    explicit tTwoModuleChassis(u32 moduleID)
    {
        using namespace nQVVEK100::nTest;
        nQVSARP_1_4::nTest::resetInterconnect();
        nQVSARP_1_4::nTest::addChassisBus(kChassisBus);
        nQVTOLM100::nTest::attachChassis(kCommunicator, &chassis);
        addDevice(kChassisID, nQVVEK100::kNoDeviceID, tDeviceBus::kNone);
        tStatus2 status;
        nQVVEK100::iDeviceTree& tree = nQVVEK100::iDeviceTree::getDeviceTree();
        tree.getDevice(kChassisID, status)->setU32Attribute(nQVTOLM100::kCommunicatorAttribute, kCommunicator, status);
        for (u32 n = 0; n < 2; ++n) {
            chassis.insert(n + 1, moduleID, modules[n]);
            nQVVEK100::iDevice* module = addDevice(kDevice[n], kChassisID, tDeviceBus::kNone);
            module->setU32Attribute(nQVTOLM100::kChassisAddressAttribute, kChassisAddress, status);
            module->setU32Attribute(nQVTOLM100::kSlotAttribute, n + 1, status);
            giveGUID(module, n == 0 ? kFirst : kSecond);
        }
    }
    ~tTwoModuleChassis()
    {
        for (u32 id : kDevice) nQVVEK100::nTest::removeDevice(id);
        nQVVEK100::nTest::removeDevice(kChassisID);
        nQVTOLM100::nTest::attachChassis(kCommunicator, nullptr);
        nQVSARP_1_4::nTest::resetInterconnect();
    }
    tTwoModuleChassis(const tTwoModuleChassis&) = delete;
    tTwoModuleChassis& operator=(const tTwoModuleChassis&) = delete;

    tVirtualClock clock;
    tVOLXA2Registers modules[2];
    nQVHost::tVOLXChassisModel chassis;
};

nQVHost::tTopology a2Multiplexer()
{
    nQVHost::tTopology topology = multiplexerOf(1, 32, u"K31/2-Wire 32x1 Mux");
    topology.relay(u"cjtemp", 56);
    topology.relay(u"1wire", 57);
    topology.relay(u"hlselect", 58);
    return topology;
}

tAttributes busAttributes() { return nQVSARP_1_4::nTest::busAttributes(kChassisBus); }

class VOLXA2Driver : public tVirtualClockTest {
protected:
    tCreatedDriver configured(u32 slot, u32 moduleID, tStatus2& status)
    {
        tCreatedDriver driver =
            createNamedDriver(kDriver, tTwoModuleChassis::kDevice[slot], slot == 0 ? kFirst : kSecond);
        driver->configure(realConfiguration(kCommand, moduleID), topology, status);
        return driver;
    }

    tRegistriesWarm warm;
    tLeakCheck leaks;
    nQVHost::tTopology topology = a2Multiplexer();
};

TEST_F(VOLXA2Driver, TwoModulesOfId5ShareTheChassisBusUntilTheLastIsDeployed)
{
    tTwoModuleChassis chassis(5);
    tStatus2 status;
    tCreatedDriver first = configured(0, 5, status);
    tCreatedDriver second = configured(1, 5, status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(busAttributes(), (tAttributes{kTaken, kTaken}));
    EXPECT_EQ(chassis.modules[0].writesTo(tVOLXA2Registers::kQuery), std::vector<u32>{12});
    EXPECT_EQ(nQVTOLM100::nTest::interconnectRegistrations(kCommunicator), 2u);

    first->deploy(status);
    EXPECT_EQ(busAttributes(), (tAttributes{kTaken, kTaken})) << "the second still uses it";
    second->deploy(status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(busAttributes(), (tAttributes{kTaken, kTaken, kGiven}));
    EXPECT_EQ(nQVSARP_1_4::nTest::liveBusHandles(), 0u);
}

// The last user gives the bus back while a second module of the chassis takes it: the second
// waits until the release is done, so that its use is counted after it and not lost with it.
TEST_F(VOLXA2Driver, AnAcquisitionWaitsForARelease)
{
    tTwoModuleChassis chassis(5);
    tStatus2 status;
    tCreatedDriver first = configured(0, 5, status);
    ASSERT_EQ(status.getCode(), 0);
    tCreatedDriver second = createNamedDriver(kDriver, tTwoModuleChassis::kDevice[1], kSecond);
    tStatus2 secondStatus;
    std::atomic<bool> secondDone{false};
    std::thread configuring;
    nQVSARP_1_4::nTest::beforeNextBusAttribute([&] {
        configuring = std::thread([&] {
            second->configure(realConfiguration(kCommand, 5), topology, secondStatus);
            secondDone = true;
        });
        // Until the second configure is blocked on a lock, or has run through.
        while (!secondDone && nQVVEK100::nTest::mutexWaiters() == 0) std::this_thread::yield();
    });
    first->deploy(status);
    configuring.join();
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(secondStatus.getCode(), 0);
    EXPECT_EQ(busAttributes(), (tAttributes{kTaken, kGiven, kTaken}));
    second->deploy(status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(busAttributes(), (tAttributes{kTaken, kGiven, kTaken, kGiven})) << "the second use was counted";
}

// Which modules take the chassis bus; one that takes it and is destroyed undeployed gives it back.
TEST_F(VOLXA2Driver, OnlyAModuleOfId5WhoseVariantNeedsItTakesTheChassisBus)
{
    struct tCase {
        u32 moduleID;
        u32 variant;
        tAttributes whileConfigured;
        u32 queries;
    };
    const tCase cases[] = {
        {5, 0x0D05, {kTaken}, 1},
        {5, 0x0C05, {}, 1},
        {7, 0x0D05, {}, 0},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.variant);
        tTwoModuleChassis chassis(c.moduleID);
        chassis.modules[0].variant = c.variant;
        {
            tStatus2 status;
            tCreatedDriver driver = configured(0, c.moduleID, status);
            ASSERT_EQ(status.getCode(), 0);
            EXPECT_EQ(busAttributes(), c.whileConfigured);
            EXPECT_EQ(chassis.modules[0].writesTo(tVOLXA2Registers::kQuery).size(), c.queries);
        }
        tAttributes after = c.whileConfigured;
        if (!after.empty()) after.push_back(kGiven);
        EXPECT_EQ(busAttributes(), after);
        EXPECT_EQ(nQVTOLM100::nTest::interconnectRegistrations(kCommunicator), 0u);
    }
}

TEST_F(VOLXA2Driver, ARefusedChassisBusFailsTheConfigureWithTheDriversCode)
{
    tTwoModuleChassis chassis(5);
    nQVSARP_1_4::nTest::refuseNextBusAttribute(-54021);
    tStatus2 status;
    tCreatedDriver driver = configured(0, 5, status);
    EXPECT_EQ(status.getCode(), -200224);
    EXPECT_EQ(nQVTOLM100::nTest::interconnectRegistrations(kCommunicator), 0u) << "the hardware was released";
    EXPECT_EQ(nQVSARP_1_4::nTest::liveBusHandles(), 0u);
}

// A configure that fails after the primitives took the chassis bus gives it back, so that the
// driver's next configure counts it once and its deploy gives the bus back to the chassis.
TEST_F(VOLXA2Driver, AFailedConfigureGivesTheChassisBusBack)
{
    tTwoModuleChassis chassis(5);
    tCreatedDriver driver = createNamedDriver(kDriver, tTwoModuleChassis::kDevice[0], kFirst);
    // A command class without an execute time of its own: refused once the primitives are made.
    nQVHost::tConfiguration refused = realConfiguration("nQVKOR100::tTesselDeviceCommand", 5);
    refused.immediateExecuteTime = 1;
    tStatus2 failed;
    driver->configure(refused, topology, failed);
    EXPECT_EQ(failed.getCode(), nQVKOR100::kStatusInvalidArgument);
    EXPECT_EQ(busAttributes(), (tAttributes{kTaken, kGiven}));

    tStatus2 status;
    driver->configure(realConfiguration(kCommand, 5), topology, status);
    driver->deploy(status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(busAttributes(), (tAttributes{kTaken, kGiven, kTaken, kGiven}));
    EXPECT_EQ(nQVSARP_1_4::nTest::liveBusHandles(), 0u);
}

// Whichever allocation of a configure or of a re-creation (1023) fails, the chassis bus is given
// back when the step fails, and the driver's use of it is gone with the driver.
TEST_F(VOLXA2Driver, EveryFailedAllocationGivesTheChassisBusBack)
{
    for (bool recreate : {false, true}) {
        u64 points = sweepAllocations([&](const tFaultPoint& point) {
            tTwoModuleChassis chassis(5);
            {
                tCreatedDriver driver = createNamedDriver(kDriver, tTwoModuleChassis::kDevice[0], kFirst);
                tStatus2 status;
                if (recreate) {
                    driver->configure(realConfiguration(kCommand, 5), topology, status);
                    driver->deploy(status);
                    ASSERT_EQ(status.getCode(), 0);
                }
                point.arm();
                if (recreate)
                    driver->recreatePrimitives(status);
                else
                    driver->configure(realConfiguration(kCommand, 5), topology, status);
                tAttributes now = busAttributes();
                if (status.isFatal()) {
                    EXPECT_TRUE(now.empty() || now.back() == kGiven) << "failing allocation " << point.n;
                }
            }
            // Its use is given back whatever the release could do to the bus (the failing
            // allocation may be the release's own look-up of the bus name).
            EXPECT_EQ(nQVKOR100::chassisBusUsers()->counts.find(kChassisAddress), nullptr)
                << "failing allocation " << point.n;
            EXPECT_EQ(nQVSARP_1_4::nTest::liveBusHandles(), 0u);
        });
        EXPECT_GT(points, 10u) << (recreate ? "re-creation" : "configure");
    }
}

// A second driver of a module is refused by the chassis bus; going, it leaves the first driver's
// registration alone.
TEST_F(VOLXA2Driver, ADriverWhoseRegistrationFailedUnregistersNothing)
{
    tTwoModuleChassis chassis(3);
    tStatus2 status;
    tCreatedDriver first = configured(0, 3, status);
    ASSERT_EQ(status.getCode(), 0);
    {
        tCreatedDriver second = createNamedDriver(kDriver, tTwoModuleChassis::kDevice[0], kSecond);
        tStatus2 refused;
        second->configure(realConfiguration(kCommand, 3), topology, refused);
        EXPECT_NE(refused.getCode(), 0);
    }
    EXPECT_EQ(nQVTOLM100::nTest::interconnectRegistrations(kCommunicator), 1u);
}

TEST_F(VOLXA2Driver, SimulatedItNeverReachesTheChassisBus)
{
    tTwoModuleChassis chassis(5);
    tCreatedDriver driver = createNamedDriver(kDriver, tTwoModuleChassis::kDevice[0], kFirst);
    nQVHost::tConfiguration configuration = realConfiguration(kCommand, 5);
    configuration.simulated = 1;
    tStatus2 status;
    driver->configure(configuration, topology, status);
    ASSERT_EQ(status.getCode(), 0);
    driver->connect(u"com", u"ch1", status);
    EXPECT_EQ(status.getCode(), 0) << "the simulated status reads idle";
    EXPECT_EQ(driver->getU32(1018, status), 1u);
    driver->deploy(status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_TRUE(busAttributes().empty());
    EXPECT_TRUE(chassis.modules[0].log().empty());
    EXPECT_EQ(nQVTOLM100::nTest::interconnectRegistrations(kCommunicator), 0u);
}

// 1015 and 1016 reach the analog-bus flag of the A2's FIFO primitive, which no other driver has.
TEST_F(VOLXA2Driver, TheFIFOOptionIsTheAnalogBusFlagOfItsFIFOPrimitive)
{
    tTwoModuleChassis chassis(3);
    tStatus2 status;
    tCreatedDriver driver = configured(0, 3, status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(driver->getU32(1016, status), 0u) << "0 after construction";
    driver->setU32(1015, 1, status);
    EXPECT_EQ(driver->getU32(1016, status), 1u);
    driver->setU32(1015, 0, status);
    EXPECT_EQ(driver->getU32(1016, status), 0u);
    EXPECT_EQ(status.getCode(), 0);
}

TEST_F(VOLXA2Driver, AConfiguredDriverConnectsAndStepsAScan)
{
    tTwoModuleChassis chassis(3);
    tStatus2 status;
    tCreatedDriver driver = configured(0, 3, status);
    ASSERT_EQ(status.getCode(), 0);
    driver->connect(u"com", u"ch2", status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_TRUE(chassis.modules[0].isClosed(3));
    driver->disconnect(u"com", u"ch2", status);

    nQVKOR100::tFIFOSettings settings = scanOf(kFirst, u"K31/2-Wire 32x1 Mux", kCommand,
        requests({connect(u"com", u"ch0"), request(nQVKOR100::tAction::kGenerateTrigger, u"", u"", {}, 111),
            request(nQVKOR100::tAction::kWaitForTrigger, u"", u"", {}, 111), disconnect(u"com", u"ch0"),
            request(nQVKOR100::tAction::kSettle, u"", u"", {}, 111), connect(u"com", u"ch1"),
            request(nQVKOR100::tAction::kGenerateTrigger, u"", u"", {}, 111),
            request(nQVKOR100::tAction::kWaitForTrigger, u"", u"", {}, 111)}),
        1);
    nQVFENRA100::tSupervisorMap map;
    nQVFENRA100::tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
    task.configure(&settings, status);
    task.reserve(map, status);
    ASSERT_EQ(status.getCode(), 0);
    task.control(nQVKOR100::tFIFOSupervisor::kLoad, status);
    task.control(nQVKOR100::tFIFOSupervisor::kStart, status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(chassis.modules[0].selects(), (std::vector<u32>{1, 2}));
    EXPECT_EQ(chassis.modules[0].selected(), 1u);
    task.control(nQVKOR100::tFIFOSupervisor::kSoftwareTrigger, status);
    EXPECT_EQ(chassis.modules[0].selected(), 2u);
    task.cancel(status);
    task.release(status);
    EXPECT_EQ(status.getCode(), 0);
}

// The analog bus of a scan is the one its words were built for: with 1015 set to 1 after the
// settings were applied, the start is refused and moves nothing, rather than run without the bus
// that 1016 reports; settings applied again build the bus into the scan, and its start closes ab0.
TEST_F(VOLXA2Driver, AScanRunsWithTheAnalogBusItsWordsWereBuiltFor)
{
    tTwoModuleChassis chassis(3);
    topology.relay(u"ab0", 40);
    tStatus2 status;
    tCreatedDriver driver = configured(0, 3, status);
    ASSERT_EQ(status.getCode(), 0);
    driver->setU32(1015, 0, status);
    nQVKOR100::tFIFOSettings settings = scanOf(kFirst, u"K31/2-Wire 32x1 Mux", kCommand,
        requests({connect(u"com", u"ch0"), request(nQVKOR100::tAction::kGenerateTrigger, u"", u"", {}, 111),
            request(nQVKOR100::tAction::kWaitForTrigger, u"", u"", {}, 111)}),
        1);
    nQVFENRA100::tSupervisorMap map;
    {
        nQVFENRA100::tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
        task.configure(&settings, status);
        driver->setU32(1015, 1, status);
        EXPECT_EQ(driver->getU32(1016, status), 1u);
        task.reserve(map, status);
        task.control(nQVKOR100::tFIFOSupervisor::kLoad, status);
        ASSERT_EQ(status.getCode(), 0);
        tStatus2 start;
        task.control(nQVKOR100::tFIFOSupervisor::kStart, start);
        EXPECT_EQ(start.getCode(), nQVKOR100::kStatusInvalidArgument);
        EXPECT_TRUE(chassis.modules[0].selects().empty()) << "nothing moved";
        EXPECT_FALSE(chassis.modules[0].isClosed(40));
        task.release(status);
    }
    nQVFENRA100::tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
    task.configure(&settings, status);
    task.reserve(map, status);
    task.control(nQVKOR100::tFIFOSupervisor::kLoad, status);
    task.control(nQVKOR100::tFIFOSupervisor::kStart, status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_TRUE(chassis.modules[0].isClosed(40)) << "the analog bus is connected";
    EXPECT_EQ(chassis.modules[0].selects(), std::vector<u32>{1});
    task.cancel(status);
    task.release(status);
    EXPECT_EQ(status.getCode(), 0);
}

}  // namespace
