// The K21, K22 and K23 drivers created by name on modelled K2X modules in a VOLX chassis: the
// digital resource they publish whatever the configured port count, its reservation by deploy,
// the relays driven through it, and what each model does differently.
#include "host/models/tChassisModules.h"
#include "platform/fenra/resourcePoolControl.h"
#include "platform/wex/digitalResources.h"
#include "tests/supervisors/scanBench.h"
#include "tests/support/hardwareBench.h"
#include "tests/support/leakCheck.h"
#include "tests/switchDriver/architectureBench.h"

namespace {

using namespace nQVTest;
using nQVFENRA100::nTest::tPoolOperation;
using nQVHost::tK2XRegisters;
using nQVTESK100::tStatus2;

struct tModel {
    const char* driver;
    const char* command;
    bool activeLow;
    u32 qualifier;
    // What register 1 holds once relay 1 alone is closed.
    u32 relay1Closed;
};

const tModel kK21{"nQVKOR100::tK21Driver", "nQVKOR100::tK2XCommand", false, 0, 0x2};
const tModel kK22{"nQVKOR100::tK22Driver", "nQVKOR100::tK2XCommand", false, 2, 0x2};
// The K23's image starts with every relay released (all ones): closing relay 1 clears its bit.
const tModel kK23{"nQVKOR100::tK23Driver", "nQVKOR100::tK23Command", true, 0, 0xFFFFFFFD};

class K2XDriver : public tVirtualClockTest, public ::testing::WithParamInterface<const tModel*> {
protected:
    K2XDriver() { nQVFENRA100::nTest::resetResourcePool(); }
    ~K2XDriver() override { nQVFENRA100::nTest::resetResourcePool(); }
    tCreatedDriver configured(u32 simulated, tStatus2& status)
    {
        tCreatedDriver driver = createNamedDriver(GetParam()->driver, tVOLXBench::kModuleDeviceID);
        nQVHost::tConfiguration configuration = realConfiguration(GetParam()->command, tVOLXBench::kModuleID);
        configuration.simulated = simulated;
        driver->configure(configuration, topology, status);
        return driver;
    }

    tRegistriesWarm warm;
    tLeakCheck leaks;
    tK2XRegisters registers{GetParam()->activeLow};
    tVOLXBench bench{registers};
    nQVHost::tTopology topology = multiplexerOf(0, 8, u"k2x mux");
};

TEST_P(K2XDriver, PublishesItsPortWithoutAPortCountAndDrivesTheRelaysThroughIt)
{
    {
        tStatus2 status;
        tCreatedDriver driver = configured(0, status);
        ASSERT_EQ(status.getCode(), 0);
        auto entries = nQVFENRA100::nTest::resourceEntries(kDriverGUID);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].name, nQVWEX100::kImmedDigPrimName);
        EXPECT_EQ(entries[0].number, 0u);

        driver->connect(u"com", u"ch1", status);
        ASSERT_EQ(status.getCode(), 0);
        EXPECT_TRUE(registers.isClosed(1));
        EXPECT_FALSE(registers.isClosed(0));
        EXPECT_EQ(registers.writesTo(tK2XRegisters::kRelays).back(), GetParam()->relay1Closed);
        for (const nQVTOLM100::tAddress& address : bench.chassis.addresses())
            EXPECT_EQ(address.qualifier, GetParam()->qualifier);

        u32 reservedByLists = nQVFENRA100::nTest::calls(tPoolOperation::kReserve);
        driver->deploy(status);
        EXPECT_EQ(status.getCode(), 0);
        EXPECT_EQ(nQVFENRA100::nTest::calls(tPoolOperation::kReserve), reservedByLists + 1);
        ASSERT_EQ(entries[0].resource, nQVFENRA100::nTest::resourceEntries(kDriverGUID)[0].resource);
        EXPECT_EQ(entries[0].resource->isReserved(), 1u) << "held by the deployed driver";
    }
    EXPECT_TRUE(nQVFENRA100::nTest::resourceEntries().empty()) << "removed with the primitives";
}

TEST_P(K2XDriver, SimulatedItWritesNothingToTheModule)
{
    tStatus2 status;
    tCreatedDriver driver = configured(1, status);
    ASSERT_EQ(status.getCode(), 0);
    driver->connect(u"com", u"ch2", status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(driver->getU32(1018, status), 1u);
    EXPECT_TRUE(registers.log().empty());
    EXPECT_EQ(nQVFENRA100::nTest::resourceEntries(kDriverGUID).size(), 1u);
}

TEST_P(K2XDriver, KnowsNoSimulationModeBeforeItsHardware)
{
    tCreatedDriver driver = createNamedDriver(GetParam()->driver, tVOLXBench::kModuleDeviceID);
    tStatus2 status;
    driver->getU32(1018, status);
    EXPECT_EQ(status.getCode(), -223100);
}

// A deploy whose reservation is refused took nothing, and gives nothing back.
TEST_P(K2XDriver, ARefusedReservationFailsTheDeployAndReleasesNothing)
{
    tStatus2 status;
    tCreatedDriver driver = configured(0, status);
    ASSERT_EQ(status.getCode(), 0);
    nQVFENRA100::nTest::refuseNext(tPoolOperation::kReserve, -51034);
    driver->deploy(status);
    EXPECT_EQ(status.getCode(), -51034);
    EXPECT_EQ(nQVFENRA100::nTest::calls(tPoolOperation::kRelease), 0u);
}

// The pair of words has bits for relays 0 to 31 only: relay 33 would move relay 1, and a fifth bank
// would land on the first. Each road refuses before anything reaches the module or the record.
TEST_P(K2XDriver, ARelayBeyondTheWordIsRefusedOnEveryRoad)
{
    topology = multiplexerOf(32, 40, u"k2x mux");  // ch1 through k33, relays k0 to k39 in five banks
    topology.hardwareStateValid(1);
    tStatus2 status;
    tCreatedDriver driver = configured(0, status);
    ASSERT_EQ(status.getCode(), 0);
    const u64 written = registers.log().size();
    auto k33 = [&] { return driver->relayStates({u"k33"}, status).at(0).position; };

    driver->connect(u"com", u"ch1", status);
    EXPECT_EQ(status.getCode(), -223100);
    status.clear();
    EXPECT_EQ(k33(), nQVHost::kRelayOpen);
    driver->executeRelayActions({{nQVHost::nActionType::kCloseRelay, u"k33"}}, status);
    EXPECT_EQ(status.getCode(), -223100);
    status.clear();
    EXPECT_EQ(k33(), nQVHost::kRelayOpen);
    driver->resetSwitch(status);
    EXPECT_EQ(status.getCode(), -223100);
    EXPECT_EQ(registers.log().size(), written) << "nothing reached the module";
}

// A relay beyond the word in a bank of its own: the transition that brings the module to the record
// would put that bank in the second place, so that recorded k40 would close relay 8.
TEST_P(K2XDriver, ARecordedRelayBeyondTheWordIsRefusedByTheTransition)
{
    topology.relay(u"k40", 40).closed();
    tStatus2 status;
    tCreatedDriver driver = configured(0, status);
    ASSERT_EQ(status.getCode(), 0);
    const u64 written = registers.log().size();
    driver->connect(u"com", u"ch1", status);  // the module is first brought to the record
    EXPECT_EQ(status.getCode(), -223100);
    EXPECT_EQ(registers.log().size(), written) << "nothing reached the module";
}

INSTANTIATE_TEST_SUITE_P(, K2XDriver, ::testing::Values(&kK21, &kK22, &kK23), [](const auto& test) {
    std::string name = test.param->driver;
    return name.substr(name.rfind(':') + 2, 3);
});

}  // namespace
