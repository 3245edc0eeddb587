// The driver classes as rows, and the life that every one of them lives as the framework drives
// it: created by name, initialized, configured on its module (simulated or modelled), connected,
// asked about a relay, disconnected, deployed, its primitives re-created, reloaded, connected again
// and destroyed.
// A step that reports success must have done all of its work, which the life checks on the model;
// the life ends at the first step that fails, as a framework would end it.
#pragma once

#include "host/models/tChassisModules.h"
#include "host/models/tPXIA1Registers.h"
#include "platform/garn/routingControl.h"
#include "platform/sarp/interconnectControl.h"
#include "platform/tolm/chassisControl.h"
#include "platform/vek/deviceTreeControl.h"
#include "platform/vek/threadControl.h"
#include "platform/vek/timeControl.h"
#include "tests/support/registriesWarm.h"
#include "tests/switchDriver/modelledDriver.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>

namespace nQVTest {

inline constexpr u32 kControlGetArchitectureGeneration = 1032;

struct tWrite {
    u32 reg;
    u32 value;
    friend bool operator==(const tWrite&, const tWrite&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const tWrite& write)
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
    nQVHost::tCAArchitecture architecture;
    const char* commandClass;
    u32 generation;
    std::vector<tWrite> bringUpWrites;
    u32 signature = 0;  // what a PXI module shows as its identification
    tModel model = tModel::kCA;
    bool endpoint = false;
    std::vector<u32> watched = {1, 61};
    u32 commandRegister = nQVHost::tCARegisters::kCommand;
    bool routing = true;
};

// The writes to registers 1 and 61 of a CA2 bring-up. On PXI: the reset (bit 1 of register 1 set,
// the bit-8 pulse, the flush after it), the trigger-line mask and timing-mode fields of register 61
// made, the timing primitive's timing mode; then the FIFO primitive's start bit 0, which carries
// the cleared bit 1 of the reset to the module, and the relay-count primitive's mode field (bits 3
// to 7: 18). In a VOLX chassis the sixth configuration value is 0, so there is no reset, and the
// module has no register 61.
inline constexpr u32 kRelayCountMode = 18 << 3;
inline const std::vector<tWrite> kCA3BringUp = {{61, 0}, {61, 0}, {61, 0}, {1, 0}, {1, 0}};
inline const tDriverRow kRows[] = {
    {"nQVKOR100::tCA2DriverPXI", tModuleBus::kPXI, nQVHost::tCAArchitecture::kCA2,
        "nQVKOR100::nCA2CommandSeeds::tK41Command", 2,
        {{1, 0x2}, {1, 0x102}, {1, 0x2}, {61, 0}, {61, 0}, {61, 0}, {1, 0}, {1, kRelayCountMode}}},
    {"nQVKOR100::tCA2DriverVOLX", tModuleBus::kVOLX, nQVHost::tCAArchitecture::kCA2,
        "nQVKOR100::nCA2CommandSeeds::tK41Command", 2, {{1, 0}, {1, kRelayCountMode}}, 0, tModel::kCA, true},
    // A CA3 is not reset without the sixth value: the two fields and the timing mode on register 61,
    // the FIFO primitive's start bit, the relay-count primitive's cleared access request.
    {"nQVKOR100::tCA3Driver", tModuleBus::kPXI, nQVHost::tCAArchitecture::kCA3,
        "nQVKOR100::nCA2CommandSeeds::tM46Command", 3, kCA3BringUp},
    // Through the loader, a module with the CA3 identification; the loader answers 1032 itself.
    {"nQVKOR100::tCA2AndCA3DriverLoader", tModuleBus::kPXI, nQVHost::tCAArchitecture::kCA3,
        "nQVKOR100::nCA2CommandSeeds::tM46Command", 0x80000003, kCA3BringUp, 0x40133133},
    // The CA1 sets its mode field (bits 3 to 7: 18) in register 1, which the FIFO primitive's
    // start bit carries to the module; then the identity is read, each of its two fields after a
    // load request (bit 1 set, then cleared).
    {"nQVKOR100::tCA1Driver", tModuleBus::kVOLX, nQVHost::tCAArchitecture::kCA1, "nQVKOR100::tCA1Command", 1,
        {{1, kRelayCountMode}, {1, kRelayCountMode | 0x2}, {1, kRelayCountMode}, {1, kRelayCountMode | 0x2},
            {1, kRelayCountMode}},
        0, tModel::kCA, true},
    // The PXIA1 sets bit 0 of register 4 once; it has an endpoint but no chassis.
    {"nQVKOR100::tPXIA1Driver", tModuleBus::kPXI, nQVHost::tCAArchitecture::kCA2, "nQVKOR100::tPXIA1Command", 1,
        {{4, 1}}, 0, tModel::kPXIA1, true, {4}, nQVHost::tPXIA1Registers::kCommand},
    // A VOLXA2 of another module id than 5 never asks for its variant.
    {"nQVKOR100::tVOLXA2Driver", tModuleBus::kVOLX, nQVHost::tCAArchitecture::kCA2, "nQVKOR100::tVOLXA2Command", 1, {},
        0, tModel::kVOLXA2, false, {40}, nQVHost::tVOLXA2Registers::kBanks0To3},
    // A K53 of the A1 architecture is written only by its command words.
    {"nQVKOR100::tVOLXA1Driver", tModuleBus::kVOLX, nQVHost::tCAArchitecture::kCA2, "nQVKOR100::tVOLXA1K53Command", 1,
        {}, 0, tModel::kK53, false, {2}, nQVHost::tK53Registers::kControl, false},
    // The K2X modules are written only through their digital port, register 1 (and 6 on a K23).
    {"nQVKOR100::tK21Driver", tModuleBus::kVOLX, nQVHost::tCAArchitecture::kCA2, "nQVKOR100::tK2XCommand", 1, {}, 0,
        tModel::kK2X, false, {6}, nQVHost::tK2XRegisters::kRelays, false},
    {"nQVKOR100::tK22Driver", tModuleBus::kVOLX, nQVHost::tCAArchitecture::kCA2, "nQVKOR100::tK2XCommand", 1, {}, 0,
        tModel::kK2X, false, {6}, nQVHost::tK2XRegisters::kRelays, false},
    {"nQVKOR100::tK23Driver", tModuleBus::kVOLX, nQVHost::tCAArchitecture::kCA2, "nQVKOR100::tK23Command", 1, {}, 0,
        tModel::kK23, false, {6}, nQVHost::tK2XRegisters::kRelays, false},
};

// The registers of a row's module other than a CA module; null for a CA module.
inline std::unique_ptr<nQVHost::tLoggedRegisters> otherModelOf(const tDriverRow& row)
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

// A row's module in its place, showing the row's identification on PXI.
struct tRowModule {
    explicit tRowModule(const tDriverRow& row) : other(otherModelOf(row))
    {
        if (other == nullptr)
            module.emplace(row.bus, row.architecture);
        else
            module.emplace(row.bus, *other, row.model == tModel::kPXIA1 ? 16 : 32);
        if (other == nullptr && module->pxiModel() != nullptr) module->pxiModel()->signature = row.signature;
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
    // The registers of the module, whichever it is.
    nQVHost::tLoggedRegisters& registers() { return other != nullptr ? *other : module->registers; }

    std::unique_ptr<nQVHost::tLoggedRegisters> other;
    std::optional<tModelledModule> module;
};

// The multiplexer; the A2 multiplexer has its three select relays of bank 7 besides.
inline nQVHost::tTopology topologyOf(const tDriverRow& row)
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
inline std::vector<tWrite> bringUpWrites(const nQVHost::tLoggedRegisters& registers, const tDriverRow& row)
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

// How a row's driver is configured.
inline nQVHost::tConfiguration configurationOf(const tDriverRow& row, bool simulated)
{
    nQVHost::tConfiguration configuration;
    configuration.simulated = simulated ? 1 : 0;
    configuration.frontTrigger = 1;
    configuration.setting8 = 1;
    configuration.commandClass = row.commandClass;
    configuration.primitiveCreationValue = tVOLXBench::kModuleID;
    return configuration;
}

// What the life watches besides the answers: whether the module still answers, so that a request
// that reports success must have done its work on the model, and a hook around every request.
struct tLifeChecks {
    std::function<bool()> moduleAnswers = [] { return true; };
    std::function<void()> beforeRequest = [] {};
    std::function<void(const char*)> afterRequest = [](const char*) {};
};

// The requests of one life, up to the first that fails; its name, or "" when none did.
inline std::string requestALife(nQVHost::tDriverRequests& requests, const tDriverRow& row, bool simulated,
    tRowModule& placed, nQVTESK100::tStatus2& status, const tLifeChecks& checks)
{
    bool published = !simulated && row.routing;
    // Runs one request; true when it failed.
    auto failed = [&](const char* step, const auto& request) {
        checks.beforeRequest();
        request();
        checks.afterRequest(step);
        if (status.isNotFatal()) return false;
        EXPECT_FALSE(anyEntryTaken(kModelledDriverGUID)) << "after a failed " << step;
        EXPECT_EQ(nQVVEK100::nTest::heldLocks(), 0u) << "after a failed " << step;
        return true;
    };
    // Relay 1 closed or open, as the module shows it; a simulated module is never written.
    auto relayIs = [&](bool closed) {
        nQVVEK100::nTest::advanceVirtualClock(1000000);  // a CA3 works through its queue meanwhile
        if (!checks.moduleAnswers()) return;
        EXPECT_EQ(placed.isClosed(row, 1), closed && !simulated);
        EXPECT_FALSE(placed.isClosed(row, 0));
    };

    if (failed("initialize", [&] { requests.initialize(kModelledDriverGUID, placed.module->deviceID(), status); }))
        return "initialize";
    if (failed("configure", [&] { requests.configure(configurationOf(row, simulated), topologyOf(row), status); }))
        return "configure";
    if (!simulated && checks.moduleAnswers()) {
        EXPECT_EQ(bringUpWrites(placed.module->placed(), row), row.bringUpWrites);
    }
    EXPECT_EQ(nQVGARN210::nTest::pooledNodes(), published ? 1u : 0u);
    EXPECT_EQ(nQVSARP_1_4::nTest::liveEndpoints(), !simulated && row.endpoint ? 1u : 0u);

    if (failed("connect", [&] { requests.connect(u"com", u"ch1", status); })) return "connect";
    relayIs(true);
    std::vector<nQVHost::tRelayPosition> positions;
    if (failed("relay states", [&] { positions = requests.relayStates({u"k1"}, status); })) return "relay states";
    EXPECT_EQ(positions, (std::vector<nQVHost::tRelayPosition>{{u"k1", nQVHost::kRelayClosed, 0}}));
    u32 generation = 0;
    if (failed("generation", [&] { generation = requests.getU32(kControlGetArchitectureGeneration, status); }))
        return "generation";
    EXPECT_EQ(generation, row.generation);
    nQVHost::tText name;
    if (failed("topology name", [&] { name = requests.topologyName(status); })) return "topology name";
    EXPECT_EQ(name, u"mux4");
    if (failed("disconnect", [&] { requests.disconnect(u"com", u"ch1", status); })) return "disconnect";
    relayIs(false);

    if (failed("deploy", [&] { requests.deploy(status); })) return "deploy";
    EXPECT_EQ(nQVGARN210::nTest::reservations(kModelledDriverGUID), published ? 1u : 0u);
    if (failed("re-create", [&] { requests.recreatePrimitives(status); })) return "re-create";
    EXPECT_EQ(nQVGARN210::nTest::pooledNodes(), published ? 1u : 0u);
    if (failed("reload", [&] { requests.reload(configurationOf(row, simulated), topologyOf(row), status); }))
        return "reload";
    EXPECT_EQ(nQVGARN210::nTest::pooledNodes(), published ? 1u : 0u);
    EXPECT_EQ(nQVGARN210::nTest::liveComponents(), published ? 1u : 0u) << "one device, one decompression";
    // A reload and a re-creation that reported success left a driver that still switches.
    if (failed("connect after reload", [&] { requests.connect(u"com", u"ch2", status); }))
        return "connect after reload";
    nQVVEK100::nTest::advanceVirtualClock(1000000);
    if (checks.moduleAnswers()) {
        EXPECT_EQ(placed.isClosed(row, 2), !simulated);
        EXPECT_FALSE(placed.isClosed(row, 1));
    }
    return "";
}

// One life of a row's driver on its placed module. Returns the name of the step that failed ("" when
// none did), with the step's status in `status`; the driver is destroyed on return, which the checks
// watch as one more request.
inline std::string liveALife(const tDriverRow& row, bool simulated, tRowModule& placed, nQVTESK100::tStatus2& status,
    const tLifeChecks& checks = {})
{
    std::optional<nQVHost::tNamedDriver> driver(std::in_place, row.className);
    if (!*driver) return "create";
    std::string stopped = requestALife(*(*driver).requests, row, simulated, placed, status, checks);
    checks.beforeRequest();
    driver.reset();
    checks.afterRequest("destroy");
    return stopped;
}

// True when nothing that a driver takes is still held: registry entries, locks, routing nodes and
// components, endpoints, interconnect registrations, buses.
inline bool nothingHeld()
{
    return nothingRegistered(kModelledDriverGUID) && nQVVEK100::nTest::heldLocks() == 0 &&
        nQVGARN210::nTest::pooledNodes() == 0 && nQVGARN210::nTest::liveComponents() == 0 &&
        nQVSARP_1_4::nTest::liveEndpoints() == 0 &&
        nQVTOLM100::nTest::interconnectRegistrations(tVOLXBench::kCommunicator) == 0 &&
        nQVVEK100::nTest::heldBuses() == 0;
}

}  // namespace nQVTest
