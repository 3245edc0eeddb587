// Seeded random requests on each architecture's modelled module and on a Tessel card of a modelled
// carrier (see randomRequests.h for the requests and the rules). A failure names the architecture,
// the seed and the request, so that the run can be repeated.
#include "tests/faults/randomRequests.h"
#include "host/models/tChassisModules.h"
#include "host/models/tPXIA1Registers.h"
#include "platform/garn/routingControl.h"
#include "platform/sarp/interconnectControl.h"
#include "status/codes.h"
#include "switchDriver/controlCodes.h"
#include "tests/support/leakCheck.h"
#include "tests/support/registriesReady.h"
#include "tests/support/tesselDeviceBench.h"
#include "tests/switchDriver/modelledDriver.h"

#include <iostream>

namespace {

using nQVHost::tCAArchitecture;
using nQVHost::tTopology;
using nQVTESK100::tStatus2;
using namespace nQVTest;
using namespace nQVTest::nRandomRequests;
using namespace nQVKOR100;

enum class tModel { kCA, kPXIA1, kVOLXA2, kK53, kK2X, kK23 };

// One architecture on its module. An undrivable relay is a relay number that the module's command
// class refuses to encode while it still resets the module (0: none; where every bank must be
// encodable for a reset, a relay beyond them would make the device unable to reset).
struct tArchitecture {
    const char* name;
    const char* className;
    tModuleBus bus;
    tCAArchitecture architecture;
    const char* commandClass;
    tModel model = tModel::kCA;
    u32 signature = 0;  // the identification a PXI module shows
    bool small = false;  // eight relays, not sixteen
    u32 undrivable = 0;
};

const tArchitecture kArchitectures[] = {
    {"CA1", "nQVKOR100::tCA1Driver", tModuleBus::kVOLX, tCAArchitecture::kCA1, "nQVKOR100::tCA1Command"},
    {"CA2PXI", "nQVKOR100::tCA2DriverPXI", tModuleBus::kPXI, tCAArchitecture::kCA2,
        "nQVKOR100::nCA2CommandSeeds::tK41Command"},
    {"CA2VOLX", "nQVKOR100::tCA2DriverVOLX", tModuleBus::kVOLX, tCAArchitecture::kCA2,
        "nQVKOR100::nCA2CommandSeeds::tK41Command"},
    {"CA3", "nQVKOR100::tCA2AndCA3DriverLoader", tModuleBus::kPXI, tCAArchitecture::kCA3,
        "nQVKOR100::nCA2CommandSeeds::tM46Command", tModel::kCA, 0x40133133},
    {"PXIA1", "nQVKOR100::tPXIA1Driver", tModuleBus::kPXI, tCAArchitecture::kCA2, "nQVKOR100::tPXIA1Command",
        tModel::kPXIA1},
    {"VOLXA2", "nQVKOR100::tVOLXA2Driver", tModuleBus::kVOLX, tCAArchitecture::kCA2, "nQVKOR100::tVOLXA2Command",
        tModel::kVOLXA2, 0, false, 64},
    {"K53", "nQVKOR100::tVOLXA1Driver", tModuleBus::kVOLX, tCAArchitecture::kCA2, "nQVKOR100::tVOLXA1K53Command",
        tModel::kK53, 0, true},
    {"K21", "nQVKOR100::tK21Driver", tModuleBus::kVOLX, tCAArchitecture::kCA2, "nQVKOR100::tK2XCommand", tModel::kK2X},
    {"K23", "nQVKOR100::tK23Driver", tModuleBus::kVOLX, tCAArchitecture::kCA2, "nQVKOR100::tK23Command", tModel::kK23},
};

std::unique_ptr<nQVHost::tLoggedRegisters> otherModelOf(const tArchitecture& row)
{
    switch (row.model) {
    case tModel::kPXIA1: return std::make_unique<nQVHost::tPXIA1Registers>();
    case tModel::kVOLXA2: return std::make_unique<nQVHost::tVOLXA2Registers>();
    case tModel::kK53: return std::make_unique<nQVHost::tK53Registers>();
    case tModel::kK2X: return std::make_unique<nQVHost::tK2XRegisters>();
    case tModel::kK23: {
        // At rest every active-low output is high: every relay is open.
        auto k23 = std::make_unique<nQVHost::tK2XRegisters>(true);
        k23->poke(nQVHost::tK2XRegisters::kRelays, 0xFFFFFFFF);
        return k23;
    }
    default: return nullptr;
    }
}

// The architecture's module in its place, and what its relays show.
struct tPlacedModule {
    explicit tPlacedModule(const tArchitecture& architecture) : row(architecture), other(otherModelOf(architecture))
    {
        if (other == nullptr)
            module.emplace(row.bus, row.architecture);
        else
            module.emplace(row.bus, *other, row.model == tModel::kPXIA1 ? 16 : 32);
        if (module->pxiModel() != nullptr) module->pxiModel()->signature = row.signature;
    }
    bool isClosed(u32 relay)
    {
        switch (row.model) {
        case tModel::kPXIA1: return static_cast<nQVHost::tPXIA1Registers&>(*other).isClosed(relay);
        case tModel::kVOLXA2: return static_cast<nQVHost::tVOLXA2Registers&>(*other).isClosed(relay);
        case tModel::kK53: return static_cast<nQVHost::tK53Registers&>(*other).isClosed(relay);
        case tModel::kK2X:
        case tModel::kK23: return static_cast<nQVHost::tK2XRegisters&>(*other).isClosed(relay);
        default: return module->registers.isClosed(relay);
        }
    }

    const tArchitecture& row;
    std::unique_ptr<nQVHost::tLoggedRegisters> other;
    std::optional<tModelledModule> module;
};

tLayout layoutOf(const tArchitecture& row)
{
    return {.small = row.small, .undrivable = row.undrivable, .a2SelectRelays = row.model == tModel::kVOLXA2};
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

TEST_P(RandomRequests, KeepTheModuleAndTheModelTogether)
{
    const tArchitecture& row = *GetParam();
    tRegistriesReady ready;
    tDevice device = deviceFor(layoutOf(row));
    for (u32 seed : kSeeds) {
        tLeakCheck leaks;
        tPlacedModule placed(row);
        tNamedDriver driver(row.className);
        tStatus2 status;
        nQVHost::tConfiguration configuration;
        configuration.simulated = 0;
        configuration.commandClass = row.commandClass;
        configuration.primitiveCreationValue = tVOLXBench::kModuleID;
        driver.requests->initialize(kModelledDriverGUID, placed.module->deviceID(), status);
        driver.requests->configure(configuration, device.topology, status);
        ASSERT_EQ(status.getCode(), 0) << row.name << ": configure";
        tRandomRun run(row.name, device, seed);
        bool kept = run.run(kRequests, *driver.requests, [&](u32 relay) { return placed.isClosed(relay); });
        report(row.name, seed, run);
        if (!kept) return;
    }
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
    tRegistriesReady ready;
    tLeakCheck leaks;
    const tArchitecture& pxia1 = *std::find_if(std::begin(kArchitectures), std::end(kArchitectures),
        [](const tArchitecture& row) { return row.model == tModel::kPXIA1; });
    tPlacedModule placed(pxia1);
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
    ASSERT_TRUE(placed.isClosed(1));

    tStatus2 reset;
    driver.requests->resetSwitch(reset);
    EXPECT_EQ(reset.getCode(), kStatusInvalidArgument);
    EXPECT_TRUE(placed.isClosed(1)) << "nothing reached the module";
    tStatus2 next;
    driver.requests->connect(u"com", u"ch2", next);
    EXPECT_EQ(next.getCode(), kStatusPreviousCommandFailed);
    EXPECT_FALSE(placed.isClosed(2));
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
