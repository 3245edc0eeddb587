// Every driver class through its whole life, created by name as the framework creates it, once
// simulated and once on its modelled module: initialize, configure, connect, query, deploy,
// re-create, reload and destroy. Afterwards nothing is held: no kernel block, registry entry, bus,
// endpoint, interconnect registration or routing node. On the model, the writes of the bring-up
// are those of the architecture.
#include "host/models/tCARegisters.h"
#include "host/models/tChassisModules.h"
#include "host/models/tPXIA1Registers.h"
#include "host/requests/tDriverRequests.h"
#include "lib/utils/nVekTree.h"
#include "platform/garn/routingControl.h"
#include "platform/sarp/interconnectControl.h"
#include "platform/tolm/chassisControl.h"
#include "platform/vek/deviceTreeControl.h"
#include "registry/registries.h"
#include "tests/support/hardwareBench.h"
#include "tests/support/leakCheck.h"
#include "tests/support/registriesReady.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <variant>

namespace {

using nQVHost::tCAArchitecture;
using nQVHost::tCARegisters;
using nQVHost::tConfiguration;
using nQVHost::tTopology;
using nQVTESK100::tStatus2;
using namespace nQVTest;

const nQVULM100::tGUID kGUID(std::array<u8, 16>{0xC2, 0xA2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});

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

enum class tBus { kPXI, kVOLX };
enum class tModel { kCA, kPXIA1, kVOLXA2, kK53 };

// One driver class: where its module sits, how it is configured, what a connect of com to ch1
// must close, and the writes its bring-up makes to the watched registers before the first command
// word (to the command register).
struct tDriverRow {
    const char* className;
    tBus bus;
    tCAArchitecture architecture;
    const char* commandClass;
    u32 generation;
    std::vector<tWrite> bringUpWrites;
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
const tDriverRow kRows[] = {
    {"nQVKOR100::tCA2DriverPXI", tBus::kPXI, tCAArchitecture::kCA2, "nQVKOR100::nCA2CommandSeeds::tK41Command", 2,
        {{1, 0x2}, {1, 0x102}, {1, 0x2}, {61, 0}, {61, 0}, {61, 0}, {1, 0}, {1, kRelayCountMode}}},
    {"nQVKOR100::tCA2DriverVOLX", tBus::kVOLX, tCAArchitecture::kCA2, "nQVKOR100::nCA2CommandSeeds::tK41Command", 2,
        {{1, 0}, {1, kRelayCountMode}}, tModel::kCA, true},
    // The CA1 sets its mode field (bits 3 to 7: 18) in register 1, which the FIFO primitive's
    // start bit carries to the module; then the identity is read, each of its two fields after a
    // load request (bit 1 set, then cleared).
    {"nQVKOR100::tCA1Driver", tBus::kVOLX, tCAArchitecture::kCA1, "nQVKOR100::tCA1Command", 1,
        {{1, kRelayCountMode}, {1, kRelayCountMode | 0x2}, {1, kRelayCountMode}, {1, kRelayCountMode | 0x2},
            {1, kRelayCountMode}},
        tModel::kCA, true},
    // The PXIA1 sets bit 0 of register 4 once; it has an endpoint but no chassis.
    {"nQVKOR100::tPXIA1Driver", tBus::kPXI, tCAArchitecture::kCA2, "nQVKOR100::tPXIA1Command", 1, {{4, 1}},
        tModel::kPXIA1, true, {4}, nQVHost::tPXIA1Registers::kCommand},
    // A VOLXA2 of another module id than 5 never asks for its variant.
    {"nQVKOR100::tVOLXA2Driver", tBus::kVOLX, tCAArchitecture::kCA2, "nQVKOR100::tVOLXA2Command", 1, {},
        tModel::kVOLXA2, false, {40}, nQVHost::tVOLXA2Registers::kBanks0To3},
    // A K53 of the A1 architecture is written only by its command words.
    {"nQVKOR100::tVOLXA1Driver", tBus::kVOLX, tCAArchitecture::kCA2, "nQVKOR100::tVOLXA1K53Command", 1, {},
        tModel::kK53, false, {2}, nQVHost::tK53Registers::kControl, false},
};

// A multiplexer com over ch0 to ch3 through relays 0 to 3; the A2 multiplexer has its three select
// relays of bank 7 besides.
tTopology multiplexer(const tDriverRow& row)
{
    tTopology device;
    device.topologyName(u"mux4");
    for (u32 n = 0; n < 4; ++n) device.relay(nQVHost::numbered(u"k", n), n);
    device.channel(u"com");
    for (u32 input = 0; input < 4; ++input) {
        nQVHost::tText channel = nQVHost::numbered(u"ch", input);
        device.channel(channel);
        device.connection(u"com", channel).relays(nQVHost::numbered(u"k", input));
    }
    device.timing().closeSettling = 300;
    device.nonLatchingSwitch(1);
    device.hardwareStateValid(1);
    if (row.model == tModel::kVOLXA2) {
        device.relay(u"cjtemp", 56);
        device.relay(u"1wire", 57);
        device.relay(u"hlselect", 58);
    }
    return device;
}

std::unique_ptr<nQVHost::tLoggedRegisters> modelOf(const tDriverRow& row)
{
    switch (row.model) {
    case tModel::kPXIA1: return std::make_unique<nQVHost::tPXIA1Registers>();
    case tModel::kVOLXA2: return std::make_unique<nQVHost::tVOLXA2Registers>();
    case tModel::kK53: return std::make_unique<nQVHost::tK53Registers>();
    default: return std::make_unique<tCARegisters>(row.architecture, false);
    }
}

// The modelled module of a row, in its place, with the GUID and the serial number that its
// device-tree node carries.
class tModelledModule {
public:
    explicit tModelledModule(const tDriverRow& row) : model_(row.model), registersOf_(modelOf(row))
    {
        if (row.bus == tBus::kPXI)
            place_.emplace<std::unique_ptr<tPXIBench>>(
                std::make_unique<tPXIBench>(*registersOf_, row.model == tModel::kPXIA1 ? 16 : 32));
        else
            place_.emplace<std::unique_ptr<tVOLXBench>>(std::make_unique<tVOLXBench>(*registersOf_));
        std::vector<u8> guid(nVekTree::kGUIDBlockBytes, 0x47);
        tStatus2 status;
        device()->setBlockAttribute(nVekTree::kGUIDAttribute, guid.data(), guid.size(), status);
        device()->setU32Attribute(3, 0x1234, status);
    }
    bool isClosed(u32 relay)
    {
        switch (model_) {
        case tModel::kPXIA1: return static_cast<nQVHost::tPXIA1Registers&>(*registersOf_).isClosed(relay);
        case tModel::kVOLXA2: return static_cast<nQVHost::tVOLXA2Registers&>(*registersOf_).isClosed(relay);
        case tModel::kK53: return static_cast<nQVHost::tK53Registers&>(*registersOf_).isClosed(relay);
        default: return static_cast<tCARegisters&>(*registersOf_).isClosed(relay);
        }
    }
    const nQVHost::tLoggedRegisters& registers() const { return *registersOf_; }
    nQVVEK100::iDevice* device()
    {
        if (auto* pxi = std::get_if<std::unique_ptr<tPXIBench>>(&place_)) return (*pxi)->device();
        return std::get<std::unique_ptr<tVOLXBench>>(place_)->device();
    }
    u32 deviceID() { return device()->getDeviceID(); }

private:
    tModel model_;
    std::unique_ptr<nQVHost::tLoggedRegisters> registersOf_;
    std::variant<std::monostate, std::unique_ptr<tPXIBench>, std::unique_ptr<tVOLXBench>> place_;
};

// A driver created by name and destroyed through its class.
class tNamedDriver {
public:
    explicit tNamedDriver(const char* className)
    {
        i32 code = 0;
        nQVULM100::tObject* object = nQVULM100::tClass::forName(className, code).newInstance(code);
        driver_ = nQVULM100::brokerCast<nQVFENRA100::iDriver>(object);
        EXPECT_NE(driver_, nullptr) << className;
        requests.emplace(*driver_);
    }
    ~tNamedDriver()
    {
        if (driver_ == nullptr) return;
        i32 code = 0;
        nQVULM100::tObject* object = driver_->___ULMGetTObject();
        object->getClass(code).deleteInstance(object, code);
    }
    tNamedDriver(const tNamedDriver&) = delete;
    tNamedDriver& operator=(const tNamedDriver&) = delete;

    std::optional<nQVHost::tDriverRequests> requests;

private:
    nQVFENRA100::iDriver* driver_ = nullptr;
};

bool nothingRegistered()
{
    using namespace nQVKOR100;
    return switchStateRegistry().peek(kGUID) == nullptr && fifoPrimitiveRegistry().peek(kGUID) == nullptr &&
        timingPrimitiveRegistry().peek(kGUID) == nullptr && moduleStatusRegistry().peek(kGUID) == nullptr &&
        immediateModePrimitiveRegistry().peek(kGUID) == nullptr && relayCountRegistry().peek(kGUID) == nullptr &&
        readHWRelayStateRegistry().peek(kGUID) == nullptr;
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
        tModelledModule module(row);
        tNamedDriver driver(row.className);
        auto& requests = *driver.requests;
        tStatus2 status;
        requests.initialize(kGUID, module.deviceID(), status);
        requests.configure(configuration(), multiplexer(row), status);
        ASSERT_EQ(status.getCode(), 0) << "configure";
        if (!simulated) {
            EXPECT_EQ(bringUpWrites(module.registers(), row), row.bringUpWrites);
        }
        bool published = !simulated && row.routing;
        EXPECT_EQ(nQVGARN210::nTest::pooledNodes(), published ? 1u : 0u);
        EXPECT_EQ(nQVSARP_1_4::nTest::liveEndpoints(), !simulated && row.endpoint ? 1u : 0u);

        requests.connect(u"com", u"ch1", status);
        ASSERT_EQ(status.getCode(), 0) << "connect";
        EXPECT_EQ(module.isClosed(1), !simulated) << "a simulated module is never written";
        EXPECT_FALSE(module.isClosed(0));
        auto positions = requests.relayStates({u"k1"}, status);
        ASSERT_EQ(positions.size(), 1u);
        EXPECT_EQ(positions[0].position, nQVHost::kRelayClosed);
        EXPECT_EQ(requests.getU32(kControlGetArchitectureGeneration, status), row.generation);
        EXPECT_EQ(requests.topologyName(status), u"mux4");
        ASSERT_EQ(status.getCode(), 0) << "queries";

        requests.deploy(status);
        ASSERT_EQ(status.getCode(), 0) << "deploy";
        EXPECT_EQ(nQVGARN210::nTest::reservations(kGUID), published ? 1u : 0u);
        requests.recreatePrimitives(status);
        ASSERT_EQ(status.getCode(), 0) << "re-create";
        EXPECT_EQ(nQVGARN210::nTest::pooledNodes(), published ? 1u : 0u);
        requests.reload(configuration(), multiplexer(row), status);
        ASSERT_EQ(status.getCode(), 0) << "reload";
        EXPECT_EQ(nQVGARN210::nTest::pooledNodes(), published ? 1u : 0u);
        EXPECT_EQ(nQVGARN210::nTest::liveComponents(), published ? 1u : 0u) << "one device, one decompression";
    }
    EXPECT_TRUE(nothingRegistered());
    EXPECT_EQ(nQVGARN210::nTest::pooledNodes(), 0u);
    EXPECT_EQ(nQVGARN210::nTest::liveComponents(), 0u);
    EXPECT_EQ(nQVSARP_1_4::nTest::liveEndpoints(), 0u);
    EXPECT_EQ(nQVTOLM100::nTest::interconnectRegistrations(tVOLXBench::kCommunicator), 0u);
    EXPECT_EQ(nQVVEK100::nTest::heldBuses(), 0u);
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
