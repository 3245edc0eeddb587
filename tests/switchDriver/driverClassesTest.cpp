// Every driver class through its whole life, created by name as the framework creates it, once
// simulated and once on its modelled module: initialize, configure, connect, query, disconnect,
// deploy, re-create, reload and destroy. Afterwards nothing is held: no kernel block, registry entry, bus,
// endpoint, interconnect registration or routing node. On the model, the writes of the bring-up
// are those of the architecture, and whichever allocation of configure fails, it leaves nothing.
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"
#include "tests/support/registriesWarm.h"
#include "tests/switchDriver/driverLives.h"

namespace {

using nQVTESK100::tStatus2;
using namespace nQVTest;

struct tCase {
    const tDriverRow* row;
    bool simulated;
};

void PrintTo(const tCase& test, std::ostream* out)
{
    *out << test.row->className << (test.simulated ? ", simulated" : ", on its model");
}

class DriverClasses : public ::testing::TestWithParam<tCase> {
protected:
    void SetUp() override
    {
        nQVGARN210::nTest::resetRouting();
        nQVSARP_1_4::nTest::resetInterconnect();
    }
    nQVHost::tConfiguration configuration() const { return configurationOf(*GetParam().row, GetParam().simulated); }
};

TEST_P(DriverClasses, LiveFromConfigureToDestructionAndLeaveNothingHeld)
{
    const tDriverRow& row = *GetParam().row;
    tRegistriesWarm ready;
    tLeakCheck leaks;
    {
        tRowModule placed(row);
        tStatus2 status;
        EXPECT_EQ(liveALife(row, GetParam().simulated, placed, status), "") << status.getCode();
    }
    EXPECT_TRUE(nothingRegistered(kModelledDriverGUID));
    EXPECT_EQ(nQVGARN210::nTest::pooledNodes(), 0u);
    EXPECT_EQ(nQVGARN210::nTest::liveComponents(), 0u);
    EXPECT_EQ(nQVSARP_1_4::nTest::liveEndpoints(), 0u);
    EXPECT_EQ(nQVTOLM100::nTest::interconnectRegistrations(tVOLXBench::kCommunicator), 0u);
    EXPECT_EQ(nQVVEK100::nTest::heldBuses(), 0u);
}

// Whichever allocation of the bring-up fails, configure reports it and gives back what it took, on
// the chassis, the interconnect bus and in the routing library as well.
TEST_P(DriverClasses, AFailedAllocationOfConfigureLeavesNothingHeld)
{
    const tDriverRow& row = *GetParam().row;
    tRegistriesWarm ready;
    tRowModule placed(row);
    tModelledModule& module = *placed.module;
    u64 points = sweepAllocations([&](const tFaultPoint& point) {
        tLeakCheck leaks;
        {
            tNamedDriver driver(row.className);
            auto& requests = *driver.requests;
            tStatus2 status;
            requests.initialize(kModelledDriverGUID, module.deviceID(), status);
            auto stream = nQVHost::tDriverRequests::configurationStream(configuration(), topologyOf(row));
            point.arm();
            requests.send(1004, stream, std::nullopt, status);
            if (status.isFatal()) {
                EXPECT_TRUE(nothingRegistered(kModelledDriverGUID)) << "failing allocation " << point.n;
                EXPECT_EQ(nQVGARN210::nTest::pooledNodes(), 0u) << "failing allocation " << point.n;
                EXPECT_EQ(nQVSARP_1_4::nTest::liveEndpoints(), 0u) << "failing allocation " << point.n;
                EXPECT_EQ(nQVTOLM100::nTest::interconnectRegistrations(tVOLXBench::kCommunicator), 0u)
                    << "failing allocation " << point.n;
            }
        }
        EXPECT_EQ(nQVGARN210::nTest::pooledNodes(), 0u);
        EXPECT_EQ(nQVGARN210::nTest::liveComponents(), 0u);
        EXPECT_EQ(nQVSARP_1_4::nTest::liveEndpoints(), 0u);
        EXPECT_EQ(nQVVEK100::nTest::heldBuses(), 0u);
    });
    EXPECT_GT(points, 100u);
}

std::vector<tCase> cases()
{
    std::vector<tCase> all;
    for (const tDriverRow& row : kRows)
        for (bool simulated : {true, false}) all.push_back({&row, simulated});
    return all;
}

INSTANTIATE_TEST_SUITE_P(, DriverClasses, ::testing::ValuesIn(cases()), [](const auto& test) {
    std::string name = test.param.row->className;
    name = name.substr(name.rfind(':') + 1);
    return name + (test.param.simulated ? "Simulated" : "OnItsModel");
});

}  // namespace
