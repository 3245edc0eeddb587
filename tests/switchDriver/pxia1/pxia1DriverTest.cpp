// The PXIA1 driver created by name, on a modelled module and simulated: bring-up, connect, the
// requests it refuses, its serial number, a scan through the FIFO supervisor, and what it leaves.
#include "host/models/tPXIA1Registers.h"
#include "platform/fenra/resourcePoolControl.h"
#include "platform/garn/routingControl.h"
#include "platform/sarp/interconnectControl.h"
#include "supervisors/tFIFOSettings.h"
#include "supervisors/tFIFOSupervisor.h"
#include "switchDriver/moduleAttributes.h"
#include "tests/supervisors/scanBench.h"
#include "tests/support/hardwareBench.h"
#include "tests/support/leakCheck.h"
#include "tests/switchDriver/architectureBench.h"

namespace {

using namespace nQVTest;
using nQVHost::tPXIA1Registers;
using nQVTESK100::tStatus2;

// Drives the PXIA1 driver through its requests on a modelled 16-bit PXI module and checks where it
// leaves traces: the module's registers, the device's serial number attribute, and the shared
// records of endpoints, routing nodes, reservations and ports. Apart from the test of a driver
// without hardware, a test creates the driver by name and configures it before anything else,
// since connect, deploy, reload and the scan build on that. Simulated, the same requests succeed
// but leave no such traces.
constexpr const char* kDriver = "nQVKOR100::tPXIA1Driver";
constexpr const char* kCommand = "nQVKOR100::tPXIA1Command";
// Four different bytes, so that a reversed order shows: 0x11223344 becomes 0x44332211.
constexpr u32 kSerialNumber = 0x11223344;

class PXIA1Driver : public tVirtualClockTest {
protected:
    // The body runs after the members below are built, so the bench already has its device. The
    // GUID and serial number must be on it before a test configures a driver.
    PXIA1Driver()
    {
        nQVGARN210::nTest::resetRouting();
        giveGUID(bench.device());
        tStatus2 status;
        bench.device()->setU32Attribute(nQVKOR100::kSerialNumberAttribute, kSerialNumber, status);
    }
    // Reads the attribute from the device and not through the driver, so it shows what the driver
    // wrote back there.
    u32 serialNumber()
    {
        tStatus2 status;
        return bench.device()->getU32Attribute(nQVKOR100::kSerialNumberAttribute, status);
    }

    tRegistriesWarm warm;
    tLeakCheck leaks;
    // Must stand before bench, which is built on a reference to it.
    tPXIA1Registers registers;
    tPXIBench bench{registers, 16};
    nQVHost::tTopology topology = multiplexerOf(0, 8, u"pxia1 mux");
};

TEST_F(PXIA1Driver, ComesUpOnItsModuleConnectsAndLeavesNothing)
{
    {
        // The inner scope destroys the driver before the last two checks, which look at what
        // remains without it.
        tCreatedDriver driver = createNamedDriver(kDriver, tPXIBench::kDeviceID);
        tStatus2 status;
        driver->configure(realConfiguration(kCommand), topology, status);
        ASSERT_EQ(status.getCode(), 0);
        // The whole list is compared: bring-up writes the control register exactly once, with 1.
        EXPECT_EQ(registers.writesTo(tPXIA1Registers::kControlOffset), std::vector<u32>{1});
        EXPECT_EQ(nQVSARP_1_4::nTest::liveEndpoints(), 1u);
        EXPECT_EQ(serialNumber(), 0x44332211u) << "the bytes in their order";
        EXPECT_NE(nQVGARN210::nTest::pooledNode(kDriverGUID), nullptr) << "published for routing";

        driver->connect(u"com", u"ch1", status);
        ASSERT_EQ(status.getCode(), 0);
        EXPECT_TRUE(registers.isClosed(1));
        EXPECT_FALSE(registers.isClosed(0));
        EXPECT_EQ(driver->getU32(1018, status), 0u) << "not simulated";
        EXPECT_EQ(driver->getU32(1032, status), 1u) << "the first generation";
        ASSERT_EQ(status.getCode(), 0);

        // A reload makes the primitives again; the serial number stays in its order.
        driver->reload(realConfiguration(kCommand), topology, status);
        EXPECT_EQ(status.getCode(), 0);
        // Reversing the bytes on every bring-up would turn 0x44332211 back into 0x11223344 here,
        // so a reload has to leave an already reversed number alone.
        EXPECT_EQ(serialNumber(), 0x44332211u);
        EXPECT_EQ(nQVSARP_1_4::nTest::liveEndpoints(), 1u) << "the old endpoint went with the old hardware";

        for (u32 code : {1025u, 1029u, 1033u}) {
            // A status for each code keeps the expected refusals apart from one another and out of
            // status, which deploy uses below.
            tStatus2 refused;
            driver->setU32(code, 1, refused);
            EXPECT_NE(refused.getCode(), 0) << code;
        }
        tStatus2 counts;
        driver->relayCounts({u"k1"}, counts);
        EXPECT_EQ(counts.getCode(), -200193) << "no relay counters";

        driver->deploy(status);
        EXPECT_EQ(status.getCode(), 0);
        // Deploying on the real module holds one routing reservation under the driver's GUID; the
        // simulated driver below holds none.
        EXPECT_EQ(nQVGARN210::nTest::reservations(kDriverGUID), 1u);
    }
    EXPECT_EQ(nQVSARP_1_4::nTest::liveEndpoints(), 0u);
    EXPECT_EQ(nQVGARN210::nTest::pooledNode(kDriverGUID), nullptr);
}

TEST_F(PXIA1Driver, SimulatedItTouchesNeitherModuleNorDevice)
{
    tCreatedDriver driver = createNamedDriver(kDriver, tPXIBench::kDeviceID);
    nQVHost::tConfiguration configuration = realConfiguration(kCommand);
    // Only this field differs from the real configuration; the driver is still created with the ID
    // of the modelled module, so an access by mistake would reach the register log.
    configuration.simulated = 1;
    tStatus2 status;
    driver->configure(configuration, topology, status);
    ASSERT_EQ(status.getCode(), 0);
    driver->connect(u"com", u"ch2", status);
    EXPECT_EQ(status.getCode(), 0) << "the simulated status register reads idle";
    EXPECT_EQ(driver->getU32(1018, status), 1u);
    EXPECT_TRUE(registers.log().empty());
    EXPECT_EQ(nQVSARP_1_4::nTest::liveEndpoints(), 0u);
    // The number keeps its first byte order, because the reversal belongs to the bring-up of real
    // hardware.
    EXPECT_EQ(serialNumber(), kSerialNumber);
    EXPECT_EQ(nQVGARN210::nTest::pooledNode(kDriverGUID), nullptr);
    driver->deploy(status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(nQVGARN210::nTest::reservations(kDriverGUID), 0u) << "nothing to reserve";
}

// However many ports are configured, the module has one: relays 0 to 31 as port 0.
TEST_F(PXIA1Driver, FourConfiguredPortsPublishOnePortZero)
{
    // The last check asks for the entries of the whole pool, not of one GUID, so a leftover from
    // an earlier test would fail it.
    nQVFENRA100::nTest::resetResourcePool();
    {
        tCreatedDriver driver = createNamedDriver(kDriver, tPXIBench::kDeviceID);
        nQVHost::tConfiguration configuration = realConfiguration(kCommand);
        configuration.digitalPorts = 4;
        tStatus2 status;
        driver->configure(configuration, topology, status);
        ASSERT_EQ(status.getCode(), 0);
        auto entries = nQVFENRA100::nTest::resourceEntries(kDriverGUID);
        // Four ports configured, one entry published, numbered 0.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].number, 0u);
    }
    EXPECT_TRUE(nQVFENRA100::nTest::resourceEntries().empty());
}

// A routing node that cannot be given back fails the reload; the port leaves the pool all the same,
// so that nothing published drives the command object that goes.
TEST_F(PXIA1Driver, ItsPortLeavesThePoolAlsoWhenTheRoutingNodeStays)
{
    nQVFENRA100::nTest::resetResourcePool();
    tCreatedDriver driver = createNamedDriver(kDriver, tPXIBench::kDeviceID);
    nQVHost::tConfiguration configuration = realConfiguration(kCommand);
    configuration.digitalPorts = 1;
    tStatus2 status;
    driver->configure(configuration, topology, status);
    // Shows that the port was published at all; without this the empty pool at the end would prove
    // nothing.
    ASSERT_EQ(nQVFENRA100::nTest::resourceEntries(kDriverGUID).size(), 1u);
    // Armed only after configure, so that the removal which fails is the one made by the reload.
    // Its code must come back from reload unchanged.
    nQVGARN210::nTest::failNextRemove(-52013);
    driver->reload(configuration, topology, status);
    EXPECT_EQ(status.getCode(), -52013);
    EXPECT_TRUE(nQVFENRA100::nTest::resourceEntries(kDriverGUID).empty());
}

TEST_F(PXIA1Driver, BeforeItsHardwareItKnowsNoSimulationMode)
{
    // Created for the module but not configured, so the driver cannot yet say whether it is
    // simulated and answers with an error instead of 0 or 1.
    tCreatedDriver driver = createNamedDriver(kDriver, tPXIBench::kDeviceID);
    tStatus2 status;
    driver->getU32(1018, status);
    EXPECT_EQ(status.getCode(), -223100);
}

TEST_F(PXIA1Driver, AConfiguredDriverRunsAScanUnderItsTriggers)
{
    const nQVULM100::tGUID guid = kDriverGUID;
    tCreatedDriver driver = createNamedDriver(kDriver, tPXIBench::kDeviceID);
    tStatus2 status;
    driver->configure(realConfiguration(kCommand), topology, status);
    ASSERT_EQ(status.getCode(), 0);

    // The wait splits the list in two. Start closes relay 0 for ch0 and stops at the wait; the
    // trigger then opens relay 0 before relay 3 closes for ch3, so the two channels are not joined
    // at com.
    nQVKOR100::tFIFOSettings settings = scanOf(guid, u"PXIA1 MUX", kCommand,
        requests({connect(u"com", u"ch0"), request(nQVKOR100::tAction::kWaitForTrigger, u"", u"", {}, 111),
            disconnect(u"com", u"ch0"), connect(u"com", u"ch3")}));
    // Declared outside the block so that it outlives the task that reserves with it.
    nQVFENRA100::tSupervisorMap map;
    {
        nQVFENRA100::tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
        task.configure(&settings, status);
        task.reserve(map, status);
        ASSERT_EQ(status.getCode(), 0);
        task.control(nQVKOR100::tFIFOSupervisor::kLoad, status);
        task.control(nQVKOR100::tFIFOSupervisor::kStart, status);
        ASSERT_EQ(status.getCode(), 0);
        // Relay 0 closed and relay 3 open shows that the list stands at the wait and has not run
        // past it.
        EXPECT_TRUE(registers.isClosed(0));
        EXPECT_FALSE(registers.isClosed(3));
        task.control(nQVKOR100::tFIFOSupervisor::kSoftwareTrigger, status);
        EXPECT_EQ(status.getCode(), 0);
        EXPECT_FALSE(registers.isClosed(0));
        EXPECT_TRUE(registers.isClosed(3));
        EXPECT_FALSE(registers.isRunning()) << "the list ran to its end";
        // Winds the scan down before the task is released and destroyed. The steps share one
        // status, so the single check after release covers them all.
        task.control(nQVKOR100::tFIFOSupervisor::kStop, status);
        task.control(nQVKOR100::tFIFOSupervisor::kEndScan, status);
        task.release(status);
        EXPECT_EQ(status.getCode(), 0);
    }
    // The driver has its device back.
    driver->connect(u"com", u"ch1", status);
    // Uses the driver configured before the scan, with no reload in between: the scan must give
    // the device back in a state the driver can go on from.
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_TRUE(registers.isClosed(1));
}

}  // namespace
