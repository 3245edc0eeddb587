// Seeded random requests on each architecture's modelled module and on a Tessel card of a modelled
// carrier (see randomRequests.h for the requests and the rules). A failure names the architecture,
// the seed and the request, so that the run can be repeated.
#include "tests/faults/randomRequests.h"
#include "platform/garn/routingControl.h"
#include "platform/sarp/interconnectControl.h"
#include "status/codes.h"
#include "switchDriver/controlCodes.h"
#include "tests/faults/hardwareFaults.h"
#include "tests/support/leakCheck.h"
#include "tests/support/registriesWarm.h"
#include "tests/support/tesselDeviceBench.h"
#include "tests/switchDriver/driverLives.h"

#include <iostream>

namespace {

using nQVHost::tCAArchitecture;
using nQVHost::tTopology;
using nQVTESK100::tStatus2;
using namespace nQVTest;
using namespace nQVTest::nRandomRequests;
using namespace nQVKOR100;

// One architecture on its module: a driver row of the lives' table by its class. An undrivable
// relay is a relay number that the module's command class refuses to encode while it still resets
// the module (0: none; where every bank must be encodable for a reset, a relay beyond them would
// make the device unable to reset).
struct tArchitecture {
    const char* name;
    const char* className;
    bool small = false;  // eight relays, not sixteen
    u32 undrivable = 0;

    const tDriverRow& row() const
    {
        return *std::find_if(std::begin(kRows), std::end(kRows),
            [&](const tDriverRow& row) { return std::string_view(row.className) == className; });
    }
};

const tArchitecture kArchitectures[] = {
    {"CA1", "nQVKOR100::tCA1Driver"},
    {"CA2PXI", "nQVKOR100::tCA2DriverPXI"},
    {"CA2VOLX", "nQVKOR100::tCA2DriverVOLX"},
    {"CA3", "nQVKOR100::tCA2AndCA3DriverLoader"},
    {"PXIA1", "nQVKOR100::tPXIA1Driver"},
    {"VOLXA2", "nQVKOR100::tVOLXA2Driver", false, 64},
    {"K53", "nQVKOR100::tVOLXA1Driver", true},
    {"K21", "nQVKOR100::tK21Driver"},
    {"K23", "nQVKOR100::tK23Driver"},
};

tLayout layoutOf(const tArchitecture& row)
{
    return {.small = row.small, .undrivable = row.undrivable, .a2SelectRelays = row.row().model == tModel::kVOLXA2};
}

void report(const std::string& name, u32 seed, const tRandomRun& run)
{
    std::cout << name << ", seed " << seed << ":";
    for (const auto& [answer, count] : run.answered()) std::cout << " " << answer << " " << count;
    std::cout << "\n";
}

class RandomRequests : public ::testing::TestWithParam<const tArchitecture*> {
protected:
    void SetUp() override
    {
        nQVGARN210::nTest::resetRouting();
        nQVSARP_1_4::nTest::resetInterconnect();
    }
};

constexpr u32 kSeeds[] = {1, 2026, 90210};
constexpr u32 kRequests = 300;
constexpr u32 kTesselRequests = 150;  // each asks about five times as many relays

// Each seed's requests on a freshly configured driver of the row's architecture; with trouble, the
// module is busy, or does not answer, for a stretch in the middle of a list now and then (see
// randomRequests.h).
void runEachSeed(const tArchitecture& row, bool trouble)
{
    tRegistriesWarm ready;
    tDevice device = deviceFor(layoutOf(row));
    for (u32 seed : kSeeds) {
        tLeakCheck leaks;
        tRowModule placed(row.row());
        tNamedDriver driver(row.className);
        tStatus2 status;
        nQVHost::tConfiguration configuration;
        configuration.simulated = 0;
        configuration.commandClass = row.row().commandClass;
        configuration.primitiveCreationValue = tVOLXBench::kModuleID;
        driver.requests->initialize(kModelledDriverGUID, placed.module->deviceID(), status);
        driver.requests->configure(configuration, device.topology, status);
        ASSERT_EQ(status.getCode(), 0) << row.name << ": configure";
        tRandomRun run(row.name, device, seed);
        if (trouble) run.troubleOn(placed.registers());
        bool kept = run.run(kRequests, *driver.requests, [&](u32 relay) { return placed.isClosed(row.row(), relay); });
        report(row.name + std::string(trouble ? " in trouble" : ""), seed, run);
        if (!kept) return;
    }
}

TEST_P(RandomRequests, KeepTheModuleAndTheModelTogether) { runEachSeed(*GetParam(), false); }

TEST_P(RandomRequests, KeepTheModuleAndTheModelTogetherThroughTrouble)
{
    tSweepClock coarse;
    runEachSeed(*GetParam(), true);
}

// A card of 112 relays on a carrier, whose slot's power budget (power class 2) holds 78 closed. Its
// override is the power check (-2) or refused (5); no limit (-1) would leave the relays it closes
// unbooked, so that opening them later is refused until a reset books the power again.
TEST_F(RandomRequests, KeepTheTesselCardAndTheModelTogether)
{
    tTesselCachesWarm warm;
    tDevice device =
        deviceFor({.kind = nQVHost::tRelayStateKind::kTessel, .bulk = 96, .driveLimits = {-2, -2, -2, -2, -2, 5}});
    for (u32 seed : kSeeds) {
        tLeakCheck leaks;
        tTesselDeviceBench card({3}, {.powerClass = 2, .banks = 28});
        card.topology = device.topology;
        tStatus2 status;
        card.configure(status);
        ASSERT_EQ(status.getCode(), 0) << "configure";
        tRandomRun run("Tessel", device, seed);
        bool kept = run.run(kTesselRequests, *card.requests, [&](u32 relay) { return card.closed(1, relay); });
        report("Tessel", seed, run);
        if (!kept) return;
    }
}

// A relay beyond the PXIA1's 48 banks makes every reset fail after the model has been put back to
// the loaded state: the module still holds what was closed, so the driver asks for a reset rather
// than go on from a relay state that the module does not have.
TEST_F(RandomRequests, AResetThatCannotDriveTheModuleAsksForAnother)
{
    tRegistriesWarm ready;
    tLeakCheck leaks;
    const tDriverRow& pxia1 = *std::find_if(
        std::begin(kRows), std::end(kRows), [](const tDriverRow& row) { return row.model == tModel::kPXIA1; });
    tRowModule placed(pxia1);
    tTopology topology = multiplexer();
    topology.relay(u"kfar", 48 * 8);
    tNamedDriver driver(pxia1.className);
    tStatus2 status;
    nQVHost::tConfiguration configuration;
    configuration.simulated = 0;
    configuration.commandClass = pxia1.commandClass;
    driver.requests->initialize(kModelledDriverGUID, placed.module->deviceID(), status);
    driver.requests->configure(configuration, topology, status);
    driver.requests->connect(u"com", u"ch1", status);
    nQVVEK100::nTest::advanceVirtualClock(10'000'000);
    ASSERT_EQ(status.getCode(), 0);
    ASSERT_TRUE(placed.isClosed(pxia1, 1));

    tStatus2 reset;
    driver.requests->resetSwitch(reset);
    EXPECT_EQ(reset.getCode(), kStatusInvalidArgument);
    EXPECT_TRUE(placed.isClosed(pxia1, 1)) << "nothing reached the module";
    tStatus2 next;
    driver.requests->connect(u"com", u"ch2", next);
    EXPECT_EQ(next.getCode(), kStatusPreviousCommandFailed);
    EXPECT_FALSE(placed.isClosed(pxia1, 2));
}

std::vector<const tArchitecture*> architectures()
{
    std::vector<const tArchitecture*> all;
    for (const tArchitecture& row : kArchitectures) all.push_back(&row);
    return all;
}

INSTANTIATE_TEST_SUITE_P(, RandomRequests, ::testing::ValuesIn(architectures()),
    [](const auto& test) { return std::string(test.param->name); });

}  // namespace
