// Seeded random requests on each architecture's modelled module, sent through the control requests
// as the user-mode half sends them: connects and disconnects by channel and along given paths,
// relay actions by name, disconnecting everything at once, resets and drive-limit changes, with
// refusals among them (busy and routing channels, MUX conflicts, source conflicts, unknown names,
// relays past the drive limit or beyond what the module can drive). After each request:
// - the module's relays are the driver's relay state, unless the driver asks for a reset (-200674,
//   the failure of an earlier command, answered by the next request);
// - no MUX has two of its inputs joined;
// - a refused request moves no relay, and leaves the driver's switch state as it was.
// A failure names the architecture, the seed and the request, so that the run can be repeated.
#include "host/models/tChassisModules.h"
#include "host/models/tPXIA1Registers.h"
#include "platform/garn/routingControl.h"
#include "platform/sarp/interconnectControl.h"
#include "status/codes.h"
#include "switchDriver/controlCodes.h"
#include "tests/support/leakCheck.h"
#include "tests/support/registriesReady.h"
#include "tests/switchDriver/modelledDriver.h"

#include <random>
#include <set>
#include <sstream>

namespace {

using nQVHost::tCAArchitecture;
using nQVHost::tRelayRequest;
using nQVHost::tTerminalRequest;
using nQVHost::tText;
using nQVHost::tTopology;
using nQVTESK100::tStatus2;
using namespace nQVTest;
using namespace nQVKOR100;
namespace nType = nQVHost::nActionType;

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
    u32 relays = 16;  // relays the module has, from 0 on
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
        tModel::kVOLXA2, 0, 16, 64},
    {"K53", "nQVKOR100::tVOLXA1Driver", tModuleBus::kVOLX, tCAArchitecture::kCA2, "nQVKOR100::tVOLXA1K53Command",
        tModel::kK53, 0, 8},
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

struct tMUX {
    tText common;
    std::vector<tText> relays;  // the relay of each input
};

// The device the requests run on, with the names they are drawn from:
// - a matrix of rows r0, r1 and columns c0 to c2 (c1 on a module of eight relays), whose last
//   column is reserved for routing, so that the two rows are connected through it; r0 is a source;
// - a MUX com over inputs ch0 to ch3 (ch0 to ch2 on eight relays);
// - with sixteen relays, a MUX bus over b0 to b2 whose common is reserved for routing and joined to
//   c0 (relay kbus), so that routes to c0 pass it and must never pass from one input to another;
//   b0 is a source, which conflicts with r0;
// - single relays k0 (com0 to no0) and, with sixteen relays, k1;
// - when the module has one, a relay it cannot drive, kfar, joining r1 to far.
struct tDevice {
    tTopology topology;
    std::vector<tText> channels;
    std::vector<tText> endpoints;  // the channels not reserved for routing
    std::vector<tText> relays;
    std::vector<u32> numbers;
    std::vector<tText> looseRelays;  // relays that raw relay actions move: none of a MUX
    std::vector<tMUX> muxes;
};

tDevice deviceFor(const tArchitecture& row)
{
    tDevice device;
    tTopology& t = device.topology;
    t.topologyName(u"random");
    bool small = row.relays < 16;
    nQVHost::tMatrixNames m = t.matrix({.rows = 2, .columns = small ? 2u : 3u});
    t.reserveForRouting({m.columns.back()});
    t.channel(u"r0").sourceChannel();
    for (const auto& crosspoints : m.relays)
        device.looseRelays.insert(device.looseRelays.end(), crosspoints.begin(), crosspoints.end());

    nQVHost::tMultiplexerNames com = t.multiplexer({.inputs = small ? 3u : 4u});
    device.muxes.push_back({com.common, com.relays});
    if (!small) {
        nQVHost::tMultiplexerNames bus = t.multiplexer({.common = u"bus", .inputs = 3, .inputPrefix = u"b"});
        device.muxes.push_back({bus.common, bus.relays});
        t.reserveForRouting({bus.common});
        t.channel(u"b0").sourceChannel();
        t.relay(u"kbus", t.nextRelayNumber());
        t.connection(u"bus", u"c0").relays(u"kbus");
        device.looseRelays.push_back(u"kbus");
    }
    nQVHost::tIndependentNames single = t.independentRelays({.relays = small ? 1u : 2u});
    device.looseRelays.insert(device.looseRelays.end(), single.relays.begin(), single.relays.end());
    if (row.undrivable != 0) {
        t.relay(u"kfar", row.undrivable);
        t.channel(u"far");
        t.connection(u"r1", u"far").relays(u"kfar");
        device.looseRelays.push_back(u"kfar");
    }
    if (row.model == tModel::kVOLXA2) {
        // The A2 multiplexer's select relays of bank 7.
        t.relay(u"cjtemp", 56);
        t.relay(u"1wire", 57);
        t.relay(u"hlselect", 58);
    }
    t.timing().closeSettling = 300;
    t.nonLatchingSwitch(1);
    t.hardwareStateValid(1);

    device.channels = t.channelsByIndex();
    for (const nQVHost::tChannelImage& channel : t.image().channels)
        if (channel.usage != nQVHost::kReservedForRouting) device.endpoints.push_back(channel.name);
    nQVHost::tSwitchStateImage image = t.image();
    for (const auto& relay : image.relays) {
        device.relays.push_back(relay.name);
        device.numbers.push_back(relay.number);
    }
    return device;
}

// The codes by which a request is refused; any other error fails the run.
const std::set<i32> kRefusals = {kStatusAlreadyConnected, kStatusNoFreeRoute, kStatusChannelUnknown,
    kStatusNotConnected, kStatusPathRevisits, kStatusHopConnected, kStatusHopImpossible, kStatusHopNotRouting,
    kStatusSameChannel, kStatusSourceConflict, kStatusEndpointRouting, kStatusPathNotEstablished, kStatusChannelInUse,
    kStatusRelayUnknown, kStatusDriveLimitExceeded, kStatusInvalidArgument};

// The model in a switch-state stream: its image with every map in key order, and without the
// relay actions that the direct connections cache when they are first asked for.
nQVHost::tSwitchStateImage modelOf(const std::vector<u8>& stream)
{
    nQVHost::tSwitchStateImage image = nQVHost::normalized(nQVHost::decode(stream));
    for (auto& connection : image.directConnections) {
        connection.connectActions.clear();
        connection.disconnectActions.clear();
    }
    return image;
}

// What differs between the models of two switch-state streams: the parts, and each pair byte of
// the matrix that changed.
std::string differences(const std::vector<u8>& before, const std::vector<u8>& after)
{
    nQVHost::tSwitchStateImage a = modelOf(before), b = modelOf(after);
    if (a == b) return {};
    std::ostringstream out;
    if (a.relayState != b.relayState) out << " relay state;";
    if (a.channels != b.channels) out << " channels;";
    if (a.matrix.paths != b.matrix.paths || a.matrix.pathTexts != b.matrix.pathTexts) out << " paths;";
    for (u32 i = 0; i < a.matrix.rows && a.matrix.rows == b.matrix.rows; ++i)
        for (u32 j = i; j < a.matrix.rows; ++j)
            if (a.matrix.pairByte(i, j) != b.matrix.pairByte(i, j))
                out << " pair " << nQVHost::narrow(a.matrix.names.at(i)) << "-" << nQVHost::narrow(a.matrix.names.at(j))
                    << " " << u32{a.matrix.pairByte(i, j)} << " to " << u32{b.matrix.pairByte(i, j)} << ";";
    std::string text = out.str();
    return text.empty() ? " elsewhere" : text;
}

// What one request may change, taken before it and compared after a refusal.
struct tSnapshot {
    std::vector<bool> module;
    std::vector<u32> driver;
    std::vector<u8> switchState;
    friend bool operator==(const tSnapshot&, const tSnapshot&) = default;
};

class tRandomRun {
public:
    tRandomRun(const tArchitecture& row, u32 seed) : row_(row), device_(deviceFor(row)), random_(seed) { }

    // Runs the requests; false after the first broken rule.
    bool run(u32 requests, nQVHost::tDriverRequests& driver, tPlacedModule& placed)
    {
        driver_ = &driver;
        placed_ = &placed;
        for (request_ = 0; request_ < requests; ++request_) {
            tSnapshot before = snapshot();
            if (::testing::Test::HasFailure()) return false;
            std::string what;
            tStatus2 status;
            send(what, status);
            settle();
            i32 code = status.getCode();
            if (code < 0 && code != kStatusPreviousCommandFailed && kRefusals.count(code) == 0) {
                ADD_FAILURE() << where(what) << ": unexpected " << code;
                return false;
            }
            ++answered_[code < 0 ? "refused " + std::to_string(code) : "done"];
            if (!checkAfter(what, code, before)) return false;
        }
        return true;
    }
    const std::map<std::string, u32>& answered() const { return answered_; }

private:
    std::string where(const std::string& what) const
    {
        std::ostringstream out;
        out << row_.name << ", seed " << seed_ << ", request " << request_ << " (" << what << ")";
        return out.str();
    }
    u32 pick(u32 n) { return std::uniform_int_distribution<u32>(0, n - 1)(random_); }
    bool chance(u32 percent) { return pick(100) < percent; }
    // Mostly an end of a connection; now and then a routing channel, or a name that is none.
    tText channel()
    {
        if (chance(4)) return u"nowhere";
        if (chance(8)) return device_.channels[pick(device_.channels.size())];
        return device_.endpoints[pick(device_.endpoints.size())];
    }
    tText looseRelay()
    {
        return chance(5) ? tText(u"knothing") : device_.looseRelays[pick(device_.looseRelays.size())];
    }

    // The established paths, by name.
    std::vector<std::vector<tText>> establishedPaths()
    {
        tStatus2 status;
        std::vector<std::vector<tText>> paths;
        for (const auto& indices : driver_->topologyAndPaths(0, status).paths) {
            std::vector<tText>& path = paths.emplace_back();
            for (u32 index : indices) path.push_back(device_.channels.at(index));
        }
        return paths;
    }

    void send(std::string& what, tStatus2& status)
    {
        auto paths = establishedPaths();
        switch (pick(12)) {
        case 0:
        case 1:
        case 2: {
            tText a = channel(), b = channel();
            what = "connect";
            driver_->connect(a, b, status);
            break;
        }
        case 3:
        case 4: {
            // Mostly the two ends of an established path, in either order.
            tText a = channel(), b = channel();
            if (!paths.empty() && chance(70)) {
                const auto& path = paths[pick(paths.size())];
                a = path.front();
                b = path.back();
                if (chance(50)) std::swap(a, b);
            }
            what = "disconnect";
            driver_->disconnect(a, b, status);
            break;
        }
        case 5: {
            // A route that find-path offers, now and then reversed or cut short; else any channels.
            std::vector<tText> path;
            tStatus2 asked;
            auto answer = driver_->findPath(channel(), channel(), asked);
            if (asked.isNotFatal() && !answer.actions.empty() && answer.actions[0].type == nType::kConnectPath)
                path = answer.actions[0].path;
            if (path.empty() || chance(20))
                for (u32 n = 2 + pick(3); n > 0; --n) path.push_back(channel());
            if (chance(20)) std::reverse(path.begin(), path.end());
            if (path.size() > 2 && chance(10)) path.pop_back();
            what = "connect along a path";
            driver_->execute({{.type = nType::kConnectPath, .first = {}, .second = {}, .path = path}}, status);
            break;
        }
        case 6: {
            std::vector<tText> path;
            if (!paths.empty()) path = paths[pick(paths.size())];
            if (path.empty() || chance(15))
                for (u32 n = 2 + pick(2); n > 0; --n) path.push_back(channel());
            if (chance(40)) std::reverse(path.begin(), path.end());
            what = "disconnect along a path";
            driver_->execute({{.type = nType::kDisconnectPath, .first = {}, .second = {}, .path = path}}, status);
            break;
        }
        case 7:
        case 8: {
            std::vector<tRelayRequest> actions;
            for (u32 n = 1 + pick(3); n > 0; --n)
                actions.push_back({.type = chance(60) ? nType::kCloseRelay : nType::kOpenRelay, .relay = looseRelay()});
            what = "relay actions";
            driver_->executeRelayActions(actions, status);
            break;
        }
        case 9: {
            // Two requests in one list: when the second is refused, the first is taken back.
            what = "two connects";
            driver_->execute({{.type = nType::kConnect, .first = channel(), .second = channel()},
                                 {.type = nType::kConnect, .first = channel(), .second = channel()}},
                status);
            break;
        }
        case 10: {
            std::vector<tTerminalRequest> all;
            for (const auto& path : paths)
                all.push_back({.type = nType::kDisconnect, .first = path.front(), .second = path.back()});
            what = "disconnect all";
            driver_->execute(all, status);
            break;
        }
        default:
            if (chance(50)) {
                what = "reset";
                driver_->resetSwitch(status);
            } else {
                // Two and three closed relays allowed, no limit, or the class's own.
                const i32 limits[] = {2, 3, -1, -2};
                i32 limit = limits[pick(4)];
                what = "drive limit " + std::to_string(limit);
                driver_->setI32(kControlSetRelayDriveLimitOverride, limit, status);
            }
        }
    }

    // A CA3 works through its queue; every module settles.
    void settle() { nQVVEK100::nTest::advanceVirtualClock(10'000'000); }

    tSnapshot snapshot()
    {
        tSnapshot now;
        for (u32 number : device_.numbers) now.module.push_back(placed_->isClosed(number));
        tStatus2 status;
        for (const auto& position : driver_->relayStates(device_.relays, status))
            now.driver.push_back(position.position);
        now.switchState = driver_->switchState(status);
        EXPECT_EQ(status.getCode(), 0) << where("the relay state and switch state");
        return now;
    }

    bool checkAfter(const std::string& what, i32 code, const tSnapshot& before)
    {
        tStatus2 status;
        driver_->topologyAndPaths(0, status);
        if (status.getCode() == kStatusPreviousCommandFailed) {
            // The driver asks for a reset; until then its relay state need not be the module's.
            ++answered_["reset asked"];
            tStatus2 reset;
            driver_->resetSwitch(reset);
            settle();
            EXPECT_EQ(reset.getCode(), 0) << where(what) << ": reset";
        }
        tSnapshot after = snapshot();
        for (size_t i = 0; i < device_.relays.size(); ++i) {
            u32 expected = after.module.at(i) ? nQVHost::kRelayClosed : nQVHost::kRelayOpen;
            EXPECT_EQ(after.driver.at(i), expected) << where(what) << ": relay " << nQVHost::narrow(device_.relays[i]);
        }
        for (const tMUX& mux : device_.muxes) {
            u32 joined = 0;
            for (const tText& relay : mux.relays) joined += after.module.at(relayIndex(relay)) ? 1 : 0;
            EXPECT_LE(joined, 1u) << where(what) << ": inputs of a MUX joined";
        }
        if (code < 0) {
            EXPECT_EQ(after.module, before.module)
                << where(what) << ": a refused request moved relays (" << code << ")";
            EXPECT_EQ(after.driver, before.driver) << where(what) << ": a refused request changed the relay state";
            EXPECT_EQ(differences(before.switchState, after.switchState), "")
                << where(what) << ": a refused request changed the switch state (" << code << ")";
        }
        return !::testing::Test::HasFailure();
    }
    size_t relayIndex(const tText& relay) const
    {
        return std::find(device_.relays.begin(), device_.relays.end(), relay) - device_.relays.begin();
    }

    const tArchitecture& row_;
    tDevice device_;
    std::mt19937 random_;
    u32 seed_ = 0;
    u32 request_ = 0;
    nQVHost::tDriverRequests* driver_ = nullptr;
    tPlacedModule* placed_ = nullptr;
    std::map<std::string, u32> answered_;

public:
    tDevice& device() { return device_; }
    void seed(u32 seed) { seed_ = seed; }
};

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

TEST_P(RandomRequests, KeepTheModuleAndTheModelTogether)
{
    const tArchitecture& row = *GetParam();
    tRegistriesReady ready;
    for (u32 seed : kSeeds) {
        tLeakCheck leaks;
        tPlacedModule placed(row);
        tRandomRun run(row, seed);
        run.seed(seed);
        tNamedDriver driver(row.className);
        tStatus2 status;
        nQVHost::tConfiguration configuration;
        configuration.simulated = 0;
        configuration.commandClass = row.commandClass;
        configuration.primitiveCreationValue = tVOLXBench::kModuleID;
        driver.requests->initialize(kModelledDriverGUID, placed.module->deviceID(), status);
        driver.requests->configure(configuration, run.device().topology, status);
        ASSERT_EQ(status.getCode(), 0) << row.name << ": configure";
        bool kept = run.run(kRequests, *driver.requests, placed);
        std::ostringstream counts;
        for (const auto& [answer, count] : run.answered()) counts << " " << answer << " " << count;
        std::cout << row.name << ", seed " << seed << ":" << counts.str() << "\n";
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
