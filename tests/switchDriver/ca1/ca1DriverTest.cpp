// The CA1 driver created by name on a modelled CA1 module in a VOLX chassis: bring-up with its
// chassis registration, endpoint and routing node, the identity it publishes, simulation, and a scan
// through the FIFO supervisor.
#include "host/models/tCARegisters.h"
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
using nQVHost::tCARegisters;
using nQVTESK100::tStatus2;

// Brings the driver up against models of the registers and the chassis, then reads relay
// positions, register writes and platform resources back from those models. Every test goes
// through configured(), where the expected module number and the simulated flag decide which path
// the bring-up takes. The driver it returns owns what the bring-up acquired, so its lifetime
// decides when registration, endpoint and routing node must be gone. Requests reach the relays
// either directly or through a scan that finds the driver by its GUID.
constexpr const char* kDriver = "nQVKOR100::tCA1Driver";
constexpr const char* kCommand = "nQVKOR100::tCA1Command";

class CA1Driver : public tVirtualClockTest {
protected:
    CA1Driver()
    {
        // Routing nodes are looked up by GUID outside the fixture, so they are cleared before a
        // test expects one to be present or absent. The node's GUID block must be in place before
        // configured() runs, because the endpoint is made from it.
        nQVGARN210::nTest::resetRouting();
        giveGUID(bench.device());
        // Revision 0x0203 at 0, serial number 0x0A0B0C0D at 2, least significant byte first.
        std::vector<u8>& identity = bench.chassis.eeprom(tVOLXBench::kSlot, 3);
        const u8 bytes[] = {0x03, 0x02, 0x0D, 0x0C, 0x0B, 0x0A};
        std::copy(std::begin(bytes), std::end(bytes), identity.begin());
    }
    u32 attribute(u32 id, tStatus2& status) { return bench.device()->getU32Attribute(id, status); }
    // The status reports only the configuring; createNamedDriver checks creation and
    // initialisation itself. The expected module number travels as the configuration's primitive
    // creation value.
    tCreatedDriver configured(u32 expectedModule, u32 simulated, tStatus2& status)
    {
        tCreatedDriver driver = createNamedDriver(kDriver, tVOLXBench::kModuleDeviceID);
        nQVHost::tConfiguration configuration = realConfiguration(kCommand, expectedModule);
        configuration.simulated = simulated;
        driver->configure(configuration, topology, status);
        return driver;
    }

    // The order of the members matters: the registries are warmed before the leak check starts
    // counting, and the bench, which refers to the registers, is destroyed before them and before
    // the check ends.
    tRegistriesWarm warm;
    tLeakCheck leaks;
    tCARegisters registers{nQVHost::tCAArchitecture::kCA1, false};
    tVOLXBench bench{registers};
    // Input n uses relay kn, as the first relay is 0: connecting com to ch2 closes k2. Relays k4
    // to k7 belong to no connection.
    nQVHost::tTopology topology = multiplexerOf(0, 8, u"ca1 mux");
};

TEST_F(CA1Driver, ComesUpInItsChassisPublishesItsIdentityAndConnects)
{
    {
        tStatus2 status;
        tCreatedDriver driver = configured(tVOLXBench::kModuleID, 0, status);
        ASSERT_EQ(status.getCode(), 0);
        EXPECT_EQ(attribute(nQVKOR100::kSerialNumberAttribute, status), 0x0A0B0C0Du);
        EXPECT_EQ(attribute(nQVKOR100::kRevisionCodeAttribute, status), 0x0203u);
        // The mode bits 3 to 7 reach the module with the first write of register 1, the EEPROM load.
        ASSERT_FALSE(registers.writesTo(tCARegisters::kControl).empty());
        // The shift binds before the mask: 18 is binary 10010, so of bits 3 to 7 only bits 4 and 7
        // are set, which is 0x90 in the register.
        EXPECT_EQ(registers.writesTo(tCARegisters::kControl).front() >> 3 & 0x1F, 18u);
        EXPECT_EQ(nQVTOLM100::nTest::interconnectRegistrations(tVOLXBench::kCommunicator), 1u);
        EXPECT_EQ(nQVSARP_1_4::nTest::liveEndpoints(), 1u);
        EXPECT_NE(nQVGARN210::nTest::pooledNode(kDriverGUID), nullptr);

        driver->connect(u"com", u"ch2", status);
        ASSERT_EQ(status.getCode(), 0);
        EXPECT_TRUE(registers.isClosed(2));
        EXPECT_EQ(driver->getU32(1032, status), 1u);
        EXPECT_EQ(driver->getU32(1018, status), 0u);
        EXPECT_EQ(status.getCode(), 0);
        // The expected error goes into a status of its own, apart from the one that the other
        // requests use.
        tStatus2 counts;
        driver->relayCounts({u"k2"}, counts);
        EXPECT_EQ(counts.getCode(), -200193) << "no relay counters";
    }
    // The driver went out of scope with the inner block while the bench still lives, so these
    // checks see what its destruction gave back.
    EXPECT_EQ(nQVTOLM100::nTest::interconnectRegistrations(tVOLXBench::kCommunicator), 0u);
    EXPECT_EQ(nQVSARP_1_4::nTest::liveEndpoints(), 0u);
    EXPECT_EQ(nQVGARN210::nTest::pooledNode(kDriverGUID), nullptr);
}

// The module is registered on its chassis's bus, but its node's GUID block is cut short, so no
// endpoint is made: the failed bring-up still takes the registration back.
TEST_F(CA1Driver, ABringUpWithoutAnEndpointUnregistersAgain)
{
    tStatus2 status;
    const u8 shortBlock[] = {0, 0, 0, 0};
    // Replaces the full 24-byte block from the fixture's constructor with its first u32 alone; the
    // length and the 16 GUID bytes are missing.
    bench.device()->setBlockAttribute(nVekTree::kGUIDAttribute, shortBlock, sizeof shortBlock, status);
    tCreatedDriver driver = configured(tVOLXBench::kModuleID, 0, status);
    EXPECT_EQ(status.getCode(), -50104);
    // The driver is still alive here, so the failed configuring itself must have removed the
    // registration, not the destructor.
    EXPECT_EQ(nQVTOLM100::nTest::interconnectRegistrations(tVOLXBench::kCommunicator), 0u);
    EXPECT_EQ(nQVSARP_1_4::nTest::liveEndpoints(), 0u);
}

TEST_F(CA1Driver, AnotherModuleInTheSlotPublishesNothingAndIsNoError)
{
    tStatus2 status;
    // The expected number is one above that of the module in the slot, so the bring-up meets a
    // module it was not configured for.
    tCreatedDriver driver = configured(tVOLXBench::kModuleID + 1, 0, status);
    EXPECT_EQ(status.getCode(), 0);
    tStatus2 lookup;
    attribute(nQVKOR100::kSerialNumberAttribute, lookup);
    EXPECT_NE(lookup.getCode(), 0) << "no serial number";
    // The identity was not even read from the EEPROM, so the mismatch has to be noticed before
    // that step.
    EXPECT_TRUE(bench.chassis.eepromLog().empty());
}

TEST_F(CA1Driver, SimulatedItStaysOffTheChassis)
{
    tStatus2 status;
    // The module number matches, so only the simulated flag keeps the driver off the hardware.
    tCreatedDriver driver = configured(tVOLXBench::kModuleID, 1, status);
    ASSERT_EQ(status.getCode(), 0);
    driver->connect(u"com", u"ch1", status);
    EXPECT_EQ(status.getCode(), 0) << "the simulated status reads idle";
    // The same item reads 0 for the driver on the modelled hardware in the first test.
    EXPECT_EQ(driver->getU32(1018, status), 1u);
    EXPECT_TRUE(registers.log().empty());
    EXPECT_EQ(nQVTOLM100::nTest::interconnectRegistrations(tVOLXBench::kCommunicator), 0u);
    EXPECT_EQ(nQVSARP_1_4::nTest::liveEndpoints(), 0u);
    EXPECT_EQ(nQVGARN210::nTest::pooledNode(kDriverGUID), nullptr);
}

TEST_F(CA1Driver, AConfiguredDriverRunsAScanUnderASoftwareTrigger)
{
    tStatus2 status;
    tCreatedDriver driver = configured(tVOLXBench::kModuleID, 0, status);
    ASSERT_EQ(status.getCode(), 0);
    // The GUID is the one createNamedDriver gives the driver by default. The topology name differs
    // in case from the fixture's, and the reservation must still succeed. The wait splits the
    // list: com to ch0 is joined before the trigger, and the other two actions run after it.
    nQVKOR100::tFIFOSettings settings = scanOf(kDriverGUID, u"CA1 MUX", kCommand,
        requests({connect(u"com", u"ch0"), request(nQVKOR100::tAction::kWaitForTrigger, u"", u"", {}, 1000),
            disconnect(u"com", u"ch0"), connect(u"com", u"ch3")}));
    // Declared before the task so that it outlives it.
    nQVFENRA100::tSupervisorMap map;
    nQVFENRA100::tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
    task.configure(&settings, status);
    task.reserve(map, status);
    ASSERT_EQ(status.getCode(), 0);
    task.control(nQVKOR100::tFIFOSupervisor::kLoad, status);
    task.control(nQVKOR100::tFIFOSupervisor::kStart, status);
    ASSERT_EQ(status.getCode(), 0);
    // The scan now stands at the wait, with k0 closed.
    EXPECT_TRUE(registers.isClosed(0));
    task.control(nQVKOR100::tFIFOSupervisor::kSoftwareTrigger, status);
    EXPECT_EQ(status.getCode(), 0);
    // Nothing waits between the trigger and these checks, so k0 must have opened and k3 closed by
    // the time the control call returns.
    EXPECT_FALSE(registers.isClosed(0));
    EXPECT_TRUE(registers.isClosed(3));
    // The scan is stopped and ended before the task gives up its reservation, and the driver
    // outlives all three steps.
    task.control(nQVKOR100::tFIFOSupervisor::kStop, status);
    task.control(nQVKOR100::tFIFOSupervisor::kEndScan, status);
    task.release(status);
    EXPECT_EQ(status.getCode(), 0);
}

}  // namespace
