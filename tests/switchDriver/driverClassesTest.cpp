// Every driver class through its whole life, created by name as the framework creates it, once
// simulated and once on its modelled module: initialize, configure, connect, query, deploy,
// re-create, reload and destroy. Afterwards nothing is held: no kernel block, registry entry, bus,
// endpoint, interconnect registration or routing node. On the model, the writes of the bring-up
// are those of the architecture, and whichever allocation of configure fails, it leaves nothing.
#include "platform/garn/routingControl.h"
#include "platform/sarp/interconnectControl.h"
#include "platform/tolm/chassisControl.h"
#include "platform/vek/deviceTreeControl.h"
#include "registry/registries.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"
#include "tests/support/registriesReady.h"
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

// One driver class: where its module sits, how it is configured, what a connect of com to ch1
// must close, and the writes its bring-up makes before the first command word.
struct tDriverRow {
    const char* className;
    tModuleBus bus;
    tCAArchitecture architecture;
    const char* commandClass;
    u32 generation;
    std::vector<tWrite> bringUpWrites;
    u32 signature = 0;  // what a PXI module shows as its identification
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
        2, {{1, 0}, {1, kRelayCountMode}}},
    // A CA3 is not reset without the sixth value: the two fields and the timing mode on register 61,
    // the FIFO primitive's start bit, the relay-count primitive's cleared access request.
    {"nQVKOR100::tCA3Driver", tModuleBus::kPXI, tCAArchitecture::kCA3, "nQVKOR100::nCA2CommandSeeds::tM46Command", 3,
        kCA3BringUp},
    // Through the loader, a module with the CA3 identification; the loader answers 1032 itself.
    {"nQVKOR100::tCA2AndCA3DriverLoader", tModuleBus::kPXI, tCAArchitecture::kCA3,
        "nQVKOR100::nCA2CommandSeeds::tM46Command", 0x80000003, kCA3BringUp, 0x40133133},
};

// The writes that reached the module before its first command word (register 55).
std::vector<tWrite> bringUpWrites(const tCARegisters& registers)
{
    std::vector<tWrite> writes;
    for (const nQVHost::tRegisterAccess& access : registers.log()) {
        if (!access.write) continue;
        if (access.reg == tCARegisters::kCommand) break;
        if (access.reg == 1 || access.reg == 61) writes.push_back({access.reg, access.value});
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
    tRegistriesReady ready;
    tLeakCheck leaks;
    {
        tModelledModule module(row.bus, row.architecture);
        if (module.pxiModel() != nullptr) module.pxiModel()->signature = row.signature;
        tNamedDriver driver(row.className);
        auto& requests = *driver.requests;
        tStatus2 status;
        requests.initialize(kModelledDriverGUID, module.deviceID(), status);
        requests.configure(configuration(), multiplexer(), status);
        ASSERT_EQ(status.getCode(), 0) << "configure";
        if (!simulated) {
            EXPECT_EQ(bringUpWrites(module.registers), row.bringUpWrites);
        }
        EXPECT_EQ(nQVGARN210::nTest::pooledNodes(), simulated ? 0u : 1u);
        EXPECT_EQ(nQVSARP_1_4::nTest::liveEndpoints(), !simulated && row.bus == tModuleBus::kVOLX ? 1u : 0u);

        requests.connect(u"com", u"ch1", status);
        ASSERT_EQ(status.getCode(), 0) << "connect";
        nQVVEK100::nTest::advanceVirtualClock(1000000);  // a CA3 works through its queue meanwhile
        EXPECT_EQ(module.registers.isClosed(1), !simulated) << "a simulated module is never written";
        EXPECT_FALSE(module.registers.isClosed(0));
        auto positions = requests.relayStates({u"k1"}, status);
        ASSERT_EQ(positions.size(), 1u);
        EXPECT_EQ(positions[0].position, nQVHost::kRelayClosed);
        EXPECT_EQ(requests.getU32(kControlGetArchitectureGeneration, status), row.generation);
        EXPECT_EQ(requests.topologyName(status), u"mux4");
        ASSERT_EQ(status.getCode(), 0) << "queries";

        requests.deploy(status);
        ASSERT_EQ(status.getCode(), 0) << "deploy";
        EXPECT_EQ(nQVGARN210::nTest::reservations(kModelledDriverGUID), simulated ? 0u : 1u);
        requests.recreatePrimitives(status);
        ASSERT_EQ(status.getCode(), 0) << "re-create";
        EXPECT_EQ(nQVGARN210::nTest::pooledNodes(), simulated ? 0u : 1u);
        requests.reload(configuration(), multiplexer(), status);
        ASSERT_EQ(status.getCode(), 0) << "reload";
        EXPECT_EQ(nQVGARN210::nTest::pooledNodes(), simulated ? 0u : 1u);
        EXPECT_EQ(nQVGARN210::nTest::liveComponents(), simulated ? 0u : 1u) << "one device, one decompression";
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
    tRegistriesReady ready;
    tModelledModule module(row.bus, row.architecture);
    u64 points = sweepAllocations([&](const tFaultPoint& point) {
        tLeakCheck leaks;
        {
            tNamedDriver driver(row.className);
            auto& requests = *driver.requests;
            tStatus2 status;
            requests.initialize(kModelledDriverGUID, module.deviceID(), status);
            auto stream = nQVHost::tDriverRequests::configurationStream(configuration(), multiplexer());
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
