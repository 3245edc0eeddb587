// The VOLXA1 driver created by name on a modelled K53 in a VOLX chassis: the identity it
// publishes, its control words, and simulation.
#include "host/models/tChassisModules.h"
#include "platform/fenra/resourcePoolControl.h"
#include "switchDriver/moduleAttributes.h"
#include "tests/supervisors/scanBench.h"
#include "tests/support/hardwareBench.h"
#include "tests/support/leakCheck.h"
#include "tests/switchDriver/architectureBench.h"

namespace {

using namespace nQVTest;
using nQVHost::tK53Registers;
using nQVTESK100::tStatus2;

constexpr const char* kDriver = "nQVKOR100::tVOLXA1Driver";
constexpr const char* kCommand = "nQVKOR100::tVOLXA1K53Command";

// The registries are warmed before the leak check is constructed, so what they set up already
// exists when it starts. The registers precede the bench, which is built on them and is destroyed
// before them.
class VOLXA1Driver : public tVirtualClockTest {
protected:
    VOLXA1Driver()
    {
        // Revision 0x0107 at 0, serial number 0x00C0FFEE at 2, least significant byte first.
        std::vector<u8>& identity = bench.chassis.eeprom(tVOLXBench::kSlot, 3);
        // All six bytes differ, so a wrong offset or byte order would change the value read back.
        const u8 bytes[] = {0x07, 0x01, 0xEE, 0xFF, 0xC0, 0x00};
        std::copy(std::begin(bytes), std::end(bytes), identity.begin());
    }
    // Only the module ID in the configuration varies; the driver is always created for the same
    // device ID. The status is left for the caller to check.
    tCreatedDriver configured(u32 expectedModule, u32 simulated, tStatus2& status)
    {
        tCreatedDriver driver = createNamedDriver(kDriver, tVOLXBench::kModuleDeviceID);
        nQVHost::tConfiguration configuration = realConfiguration(kCommand, expectedModule);
        configuration.simulated = simulated;
        driver->configure(configuration, topology, status);
        return driver;
    }
    // Reads from the bench's device rather than the driver, since that is where configure
    // publishes the identity.
    u32 attribute(u32 id, tStatus2& status) { return bench.device()->getU32Attribute(id, status); }

    tRegistriesWarm warm;
    tLeakCheck leaks;
    tK53Registers registers;
    tVOLXBench bench{registers};
    nQVHost::tTopology topology = multiplexerOf(0, 8, u"k53 mux");
};

TEST_F(VOLXA1Driver, PublishesItsIdentityAndDrivesItsRelaysByControlWords)
{
    tStatus2 status;
    tCreatedDriver driver = configured(tVOLXBench::kModuleID, 0, status);
    ASSERT_EQ(status.getCode(), 0);
    // Read before any connect, so configure alone must have published both values.
    EXPECT_EQ(attribute(nQVKOR100::kSerialNumberAttribute, status), 0x00C0FFEEu);
    EXPECT_EQ(attribute(nQVKOR100::kRevisionCodeAttribute, status), 0x0107u);
    driver->connect(u"com", u"ch3", status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_TRUE(registers.isClosed(3));
    EXPECT_EQ(registers.unknownWords, 0u);
    EXPECT_EQ(driver->getU32(1018, status), 0u);
    // The refusal is expected, so it gets a status of its own.
    tStatus2 counts;
    driver->relayCounts({u"k3"}, counts);
    EXPECT_EQ(counts.getCode(), -200193) << "no relay counters";
}

// Neither a simulated module nor another one in the slot publishes an identity.
TEST_F(VOLXA1Driver, PublishesNoIdentityWhenSimulatedOrForAnotherModule)
{
    // The first pair has the right module but is simulated; the second is real but expects an ID
    // one higher than the bench's. Configure succeeds in both, so a missing identity is not
    // reported as an error there.
    for (auto [expected, simulated] : {std::pair{tVOLXBench::kModuleID, 1u}, {tVOLXBench::kModuleID + 1, 0u}}) {
        tStatus2 status;
        tCreatedDriver driver = configured(expected, simulated, status);
        ASSERT_EQ(status.getCode(), 0);
        tStatus2 lookup;
        attribute(nQVKOR100::kSerialNumberAttribute, lookup);
        EXPECT_NE(lookup.getCode(), 0) << "no serial number";
        // The EEPROM must not even be read, which is stricter than reading it and discarding the
        // result.
        EXPECT_TRUE(bench.chassis.eepromLog().empty());
    }
}

// Three configured ports publish one, port 0; none configured publish none, and deploy reserves
// nothing.
TEST_F(VOLXA1Driver, PublishesOnePortWhenAnyIsConfigured)
{
    for (u32 ports : {3u, 0u}) {
        // Entries and call counts from the previous round would otherwise spoil the checks on this
        // one.
        nQVFENRA100::nTest::resetResourcePool();
        {
            // The driver lives in an inner scope so that its destruction, which must withdraw the
            // published port, happens before the pool is checked for being empty.
            tCreatedDriver driver = createNamedDriver(kDriver, tVOLXBench::kModuleDeviceID);
            nQVHost::tConfiguration configuration = realConfiguration(kCommand, tVOLXBench::kModuleID);
            configuration.simulated = 1;
            configuration.digitalPorts = ports;
            tStatus2 status;
            driver->configure(configuration, topology, status);
            ASSERT_EQ(status.getCode(), 0);
            auto entries = nQVFENRA100::nTest::resourceEntries(kDriverGUID);
            // Three ports and one entry show that the configured count acts only as a yes or no.
            ASSERT_EQ(entries.size(), ports == 0 ? 0u : 1u) << ports;
            for (const auto& entry : entries) EXPECT_EQ(entry.number, 0u);
            driver->deploy(status);
            EXPECT_EQ(status.getCode(), 0);
            // This holds for both rounds: even with port 0 published, deploying this simulated
            // driver makes no reservation.
            EXPECT_EQ(nQVFENRA100::nTest::calls(nQVFENRA100::nTest::tPoolOperation::kReserve), 0u);
        }
        EXPECT_TRUE(nQVFENRA100::nTest::resourceEntries().empty());
    }
}

TEST_F(VOLXA1Driver, SimulatedItsStatusReadsIdle)
{
    tStatus2 status;
    tCreatedDriver driver = configured(tVOLXBench::kModuleID, 1, status);
    driver->connect(u"com", u"ch1", status);
    EXPECT_EQ(status.getCode(), 0) << "a status of 0 would be busy for ever";
    EXPECT_EQ(driver->getU32(1018, status), 1u);
    // An empty log means that the idle status was supplied without touching the module's
    // registers.
    EXPECT_TRUE(registers.log().empty());
}

}  // namespace
