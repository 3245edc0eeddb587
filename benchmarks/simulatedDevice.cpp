/*
 * Builds the simulated driver that the benchmarks send requests to, and the topology,
 * configuration and scan stream that go with it. Constructing a device first loads the module,
 * once per process, then builds or takes over a topology, creates the driver by class name, and
 * initialises and optionally configures it. The device node, driver GUID, command class and
 * topology name are shared, so a scan stream made here matches a device made here from a matrix
 * shape.
 */
#include "benchmarks/simulatedDevice.h"

#include "host/loader/tModuleLoader.h"
#include "platform/vek/allocatorControl.h"
#include "platform/vek/deviceTreeControl.h"
#include "platform/vek/timeControl.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace nQVBench {

namespace {

constexpr u32 kDeviceID = 7;
constexpr const char* kDriverClass = "nQVKOR100::tCA2DriverPXI";
constexpr const char* kCommandClass = "nQVKOR100::nCA2CommandSeeds::tK41Command";
const nQVULM100::tGUID kDriverGUID(std::array<u8, 16>{0xBE, 0x22, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
constexpr u32 kBlockedLine = 1;

nQVHost::tText column(u32 number)
{
    std::string digits = std::to_string(number);
    return u"c" + nQVHost::tText(digits.begin(), digits.end());
}

}  // namespace

void loadModule()
{
    // The static's initialiser runs once, on the first call. The loader is never deleted, so the
    // module stays loaded until the process ends.
    static nQVHost::tModuleLoader* module = [] {
        nQVVEK100::nTest::useVirtualClock(true);
        // A simulated device needs no bus, only its place in the device tree.
        nQVVEK100::nTest::addDevice(kDeviceID, nQVVEK100::kNoDeviceID, nQVVEK100::nTest::tDeviceBus::kNone);
        auto* loaded = new nQVHost::tModuleLoader;
        if (loaded->load() != 0) {
            std::fprintf(stderr, "DllInitialize failed\n");
            std::abort();
        }
        return loaded;
    }();
    (void)module;
}

u64 bytesHeld() { return nQVVEK100::nTest::allocatorCounts().liveBytes; }

nQVHost::tTopology matrixTopology(const tMatrixShape& shape)
{
    nQVHost::tTopology topology;
    topology.topologyName(u"bench");
    nQVHost::tMatrixLayout layout{.rows = shape.rows, .columns = shape.columns};
    if (shape.rowLine) {
        layout.rowLines.assign(shape.rows, 0);
        // Indexes row 1, so a shape with rowLine needs at least two rows.
        layout.rowLines[1] = kBlockedLine;
    }
    nQVHost::tMatrixNames names = topology.matrix(layout);
    if (shape.routing) {
        // Needs at least three rows. With 16 x 132 this reserves r3 to r15 and all columns, 13 +
        // 132 = 145 channels.
        std::vector<nQVHost::tText> routing(names.rows.begin() + 3, names.rows.end());
        routing.insert(routing.end(), names.columns.begin(), names.columns.end());
        topology.reserveForRouting(routing);
    }
    if (shape.mux)
        for (const nQVHost::tText& column : names.columns) topology.mux(column, names.rows);
    if (shape.sources) {
        topology.channel(names.rows[0]).sourceChannel();
        topology.channel(names.rows[2]).sourceChannel();
    }
    topology.hardwareStateValid(1);
    return topology;
}

nQVHost::tConfiguration simulatedConfiguration()
{
    nQVHost::tConfiguration configuration;
    configuration.simulated = 1;
    configuration.commandClass = kCommandClass;
    return configuration;
}

// The comma operator loads the module before the topology is built. The driver is created after
// that because topology_ is declared before driver_; swapping the members would break this order.
tSimulatedDevice::tSimulatedDevice(const tMatrixShape& shape, bool configure)
    : topology_((loadModule(), matrixTopology(shape))), driver_(kDriverClass)
{
    nQVTESK100::tStatus2 status;
    driver_.requests->initialize(kDriverGUID, kDeviceID, status);
    if (configure) driver_.requests->configure(simulatedConfiguration(), topology_, status);
    // Without configure, this is the code that initialize left.
    configured_ = status.getCode();
}

tSimulatedDevice::tSimulatedDevice(nQVHost::tTopology topology)
    : topology_((loadModule(), std::move(topology))), driver_(kDriverClass)
{
    topology_.hardwareStateValid(1);
    nQVTESK100::tStatus2 status;
    driver_.requests->initialize(kDriverGUID, kDeviceID, status);
    driver_.requests->configure(simulatedConfiguration(), topology_, status);
    configured_ = status.getCode();
}

tSimulatedDevice::~tSimulatedDevice() = default;

std::vector<u8> scanSettings(u32 steps)
{
    using namespace nQVHost::nActionType;
    nQVHost::tScanSettings scan;
    for (u32 step = 0; step < steps; ++step) {
        // Steps 0 and 1 connect and disconnect c0, steps 2 and 3 c1; step 64 returns to c0, so the
        // device needs 32 columns.
        scan.actions.push_back(
            {.type = step % 2 == 0 ? kConnect : kDisconnect, .first = u"r0", .second = column(step / 2 % 32)});
    }
    // Must equal the name set in matrixTopology, since the supervisor refuses a device of another
    // topology.
    scan.topologyName = u"bench";
    scan.commandClass = kCommandClass;
    scan.continuous = 0;
    scan.maxEntryExecuteTime = 5000;
    scan.deviceGUID = kDriverGUID.bytes();
    return nQVHost::tDriverRequests::scanSettingsStream(scan);
}

}  // namespace nQVBench
