// Every driver class through its whole life, created by name as the framework creates it, once
// simulated and once on its modelled module: initialize, configure, connect, query, deploy,
// re-create, reload and destroy. Afterwards nothing is held: no kernel block, registry entry, bus,
// endpoint, interconnect registration or routing node. On the model, the writes of the bring-up
// are those of the architecture, and whichever allocation of configure fails, it leaves nothing.
#include "host/models/tChassisModules.h"
#include "host/models/tPXIA1Registers.h"
#include "platform/garn/routingControl.h"
#include "platform/sarp/interconnectControl.h"
#include "platform/tolm/chassisControl.h"
#include "platform/vek/deviceTreeControl.h"
#include "registry/registries.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"
#include "tests/support/registriesWarm.h"
#include "tests/switchDriver/modelledDriver.h"

namespace {

using nQVHost::tCAArchitecture;
using nQVHost::tCARegisters;
using nQVHost::tConfiguration;
using nQVTESK100::tStatus2;
using namespace nQVTest;

constexpr u32 kControlGetArchitectureGeneration = 1032;

struct tWrite {
    u32 reg;
    u32 value;
    friend bool operator==(const tWrite&, const tWrite&) = default;
};

std::ostream& operator<<(std::ostream& out, const tWrite& write)
{
    return out << "r" << write.reg << "=0x" << std::hex << write.value << std::dec;
}

enum class tModel { kCA, kPXIA1, kVOLXA2, kK53, kK2X, kK23 };

// One driver class: where its module sits, how it is configured, what a connect of com to ch1
// must close, and the writes its bring-up makes to the watched registers before the first command
// word (to the command register).
struct tDriverRow {
    const char* className;
    tModuleBus bus;
    tCAArchitecture architecture;
    const char* commandClass;
    u32 generation;
    std::vector<tWrite> bringUpWrites;
    u32 signature = 0;  // what a PXI module shows as its identification
    tModel model = tModel::kCA;
    bool endpoint = false;
    std::vector<u32> watched = {1, 61};
    u32 commandRegister = tCARegisters::kCommand;
    bool routing = true;
};

// The writes to registers 1 and 61 of a CA2 bring-up. On PXI: the reset (bit 1 of register 1 set,
// the bit-8 pulse, the flush after it), the trigger-line mask and timing-mode fields of register 61
// made, the timing primitive's timing mode; then the FIFO primitive's start bit 0, which carries
// the cleared bit 1 of the reset to the module, and the relay-count primitive's mode field (bits 3
// to 7: 18). In a VOLX chassis the sixth configuration value is 0, so there is no reset, and the
// module has no register 61.
constexpr u32 kRelayCountMode = 18 << 3;
const std::vector<tWrite> kCA3BringUp = {{61, 0}, {61, 0}, {61, 0}, {1, 0}, {1, 0}};
const tDriverRow kRows[] = {
    {"nQVKOR100::tCA2DriverPXI", tModuleBus::kPXI, tCAArchitecture::kCA2, "nQVKOR100::nCA2CommandSeeds::tK41Command", 2,
        {{1, 0x2}, {1, 0x102}, {1, 0x2}, {61, 0}, {61, 0}, {61, 0}, {1, 0}, {1, kRelayCountMode}}},
    {"nQVKOR100::tCA2DriverVOLX", tModuleBus::kVOLX, tCAArchitecture::kCA2, "nQVKOR100::nCA2CommandSeeds::tK41Command",
        2, {{1, 0}, {1, kRelayCountMode}}, 0, tModel::kCA, true},
    // A CA3 is not reset without the sixth value: the two fields and the timing mode on register 61,
    // the FIFO primitive's start bit, the relay-count primitive's cleared access request.
    {"nQVKOR100::tCA3Driver", tModuleBus::kPXI, tCAArchitecture::kCA3, "nQVKOR100::nCA2CommandSeeds::tM46Command", 3,
        kCA3BringUp},
    // Through the loader, a module with the CA3 identification; the loader answers 1032 itself.
    {"nQVKOR100::tCA2AndCA3DriverLoader", tModuleBus::kPXI, tCAArchitecture::kCA3,
        "nQVKOR100::nCA2CommandSeeds::tM46Command", 0x80000003, kCA3BringUp, 0x40133133},
    // The CA1 sets its mode field (bits 3 to 7: 18) in register 1, which the FIFO primitive's
    // start bit carries to the module; then the identity is read, each of its two fields after a
    // load request (bit 1 set, then cleared).
    {"nQVKOR100::tCA1Driver", tModuleBus::kVOLX, tCAArchitecture::kCA1, "nQVKOR100::tCA1Command", 1,
        {{1, kRelayCountMode}, {1, kRelayCountMode | 0x2}, {1, kRelayCountMode}, {1, kRelayCountMode | 0x2},
            {1, kRelayCountMode}},
        0, tModel::kCA, true},
    // The PXIA1 sets bit 0 of register 4 once; it has an endpoint but no chassis.
    {"nQVKOR100::tPXIA1Driver", tModuleBus::kPXI, tCAArchitecture::kCA2, "nQVKOR100::tPXIA1Command", 1, {{4, 1}}, 0,
        tModel::kPXIA1, true, {4}, nQVHost::tPXIA1Registers::kCommand},
    // A VOLXA2 of another module id than 5 never asks for its variant.
    {"nQVKOR100::tVOLXA2Driver", tModuleBus::kVOLX, tCAArchitecture::kCA2, "nQVKOR100::tVOLXA2Command", 1, {}, 0,
        tModel::kVOLXA2, false, {40}, nQVHost::tVOLXA2Registers::kBanks0To3},
    // A K53 of the A1 architecture is written only by its command words.
    {"nQVKOR100::tVOLXA1Driver", tModuleBus::kVOLX, tCAArchitecture::kCA2, "nQVKOR100::tVOLXA1K53Command", 1, {}, 0,
        tModel::kK53, false, {2}, nQVHost::tK53Registers::kControl, false},
    // The K2X modules are written only through their digital port, register 1 (and 6 on a K23).
    {"nQVKOR100::tK21Driver", tModuleBus::kVOLX, tCAArchitecture::kCA2, "nQVKOR100::tK2XCommand", 1, {}, 0,
        tModel::kK2X, false, {6}, nQVHost::tK2XRegisters::kRelays, false},
    {"nQVKOR100::tK22Driver", tModuleBus::kVOLX, tCAArchitecture::kCA2, "nQVKOR100::tK2XCommand", 1, {}, 0,
        tModel::kK2X, false, {6}, nQVHost::tK2XRegisters::kRelays, false},
    {"nQVKOR100::tK23Driver", tModuleBus::kVOLX, tCAArchitecture::kCA2, "nQVKOR100::tK23Command", 1, {}, 0,
        tModel::kK23, false, {6}, nQVHost::tK2XRegisters::kRelays, false},
};

// The registers of a row's module other than a CA module; null for a CA module.
std::unique_ptr<nQVHost::tLoggedRegisters> otherModelOf(const tDriverRow& row)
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

// A row's module in its place.
struct tRowModule {
    explicit tRowModule(const tDriverRow& row) : other(otherModelOf(row))
    {
        if (other == nullptr)
            module.emplace(row.bus, row.architecture);
        else
            module.emplace(row.bus, *other, row.model == tModel::kPXIA1 ? 16 : 32);
    }
    bool isClosed(const tDriverRow& row, u32 relay)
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

    std::unique_ptr<nQVHost::tLoggedRegisters> other;
    std::optional<tModelledModule> module;
};

// The multiplexer; the A2 multiplexer has its three select relays of bank 7 besides.
nQVHost::tTopology topologyOf(const tDriverRow& row)
{
    nQVHost::tTopology device = multiplexer();
    if (row.model == tModel::kVOLXA2) {
        device.relay(u"cjtemp", 56);
        device.relay(u"1wire", 57);
        device.relay(u"hlselect", 58);
    }
    return device;
}

// The writes to the watched registers that reached the module before its first command word.
std::vector<tWrite> bringUpWrites(const nQVHost::tLoggedRegisters& registers, const tDriverRow& row)
{
    std::vector<tWrite> writes;
    for (const nQVHost::tRegisterAccess& access : registers.log()) {
        if (!access.write) continue;
        if (access.reg == row.commandRegister) break;
        if (std::find(row.watched.begin(), row.watched.end(), access.reg) != row.watched.end())
            writes.push_back({access.reg, access.value});
    }
    return writes;
}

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
    tConfiguration configuration() const
    {
        tConfiguration configuration;
        configuration.simulated = GetParam().simulated ? 1 : 0;
        configuration.frontTrigger = 1;
        configuration.setting8 = 1;
        configuration.commandClass = GetParam().row->commandClass;
        configuration.primitiveCreationValue = tVOLXBench::kModuleID;
        return configuration;
    }
};

TEST_P(DriverClasses, LiveFromConfigureToDestructionAndLeaveNothingHeld)
{
    const tDriverRow& row = *GetParam().row;
    bool simulated = GetParam().simulated;
    tRegistriesWarm ready;
    tLeakCheck leaks;
    {
        tRowModule placed(row);
        tModelledModule& module = *placed.module;
        if (row.model == tModel::kCA && module.pxiModel() != nullptr) module.pxiModel()->signature = row.signature;
        tNamedDriver driver(row.className);
        auto& requests = *driver.requests;
        tStatus2 status;
        requests.initialize(kModelledDriverGUID, module.deviceID(), status);
        requests.configure(configuration(), topologyOf(row), status);
        ASSERT_EQ(status.getCode(), 0) << "configure";
        if (!simulated) {
            EXPECT_EQ(bringUpWrites(module.placed(), row), row.bringUpWrites);
        }
        bool published = !simulated && row.routing;
        EXPECT_EQ(nQVGARN210::nTest::pooledNodes(), published ? 1u : 0u);
        EXPECT_EQ(nQVSARP_1_4::nTest::liveEndpoints(), !simulated && row.endpoint ? 1u : 0u);

        requests.connect(u"com", u"ch1", status);
        ASSERT_EQ(status.getCode(), 0) << "connect";
        nQVVEK100::nTest::advanceVirtualClock(1000000);  // a CA3 works through its queue meanwhile
        EXPECT_EQ(placed.isClosed(row, 1), !simulated) << "a simulated module is never written";
        EXPECT_FALSE(placed.isClosed(row, 0));
        auto positions = requests.relayStates({u"k1"}, status);
        ASSERT_EQ(positions.size(), 1u);
        EXPECT_EQ(positions[0].position, nQVHost::kRelayClosed);
        EXPECT_EQ(requests.getU32(kControlGetArchitectureGeneration, status), row.generation);
        EXPECT_EQ(requests.topologyName(status), u"mux4");
        ASSERT_EQ(status.getCode(), 0) << "queries";

        requests.deploy(status);
        ASSERT_EQ(status.getCode(), 0) << "deploy";
        EXPECT_EQ(nQVGARN210::nTest::reservations(kModelledDriverGUID), published ? 1u : 0u);
        requests.recreatePrimitives(status);
        ASSERT_EQ(status.getCode(), 0) << "re-create";
        EXPECT_EQ(nQVGARN210::nTest::pooledNodes(), published ? 1u : 0u);
        requests.reload(configuration(), topologyOf(row), status);
        ASSERT_EQ(status.getCode(), 0) << "reload";
        EXPECT_EQ(nQVGARN210::nTest::pooledNodes(), published ? 1u : 0u);
        EXPECT_EQ(nQVGARN210::nTest::liveComponents(), published ? 1u : 0u) << "one device, one decompression";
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
