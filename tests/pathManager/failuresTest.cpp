// What a failing request leaves behind: nothing. Routes that fail part of the way are taken back,
// the requests before a failing one are undone last first, and the analog-bus lines that blocked a
// route are named.
#include "pathManager/tUnsupportedAnalogBusReservation.h"
#include "tests/pathManager/pathFixtures.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"

#include <functional>

namespace {

using namespace nQVTest;
using nQVHost::tMatrixNames;
using nQVHost::tTopology;
namespace nUsage = nQVKOR100::nUsage;

std::vector<std::string> tail(const std::vector<std::string>& log, size_t n)
{
    return std::vector<std::string>(log.end() - static_cast<std::ptrdiff_t>(std::min(n, log.size())), log.end());
}

TEST(PathManagerFailures, TheRequestsBeforeAFailingOneAreUndoneLastFirst)
{
    tLeakCheck leaks;
    tTopology device;
    device.multiplexer({.common = u"com", .inputs = 2});
    device.independentRelays({.relays = 1});
    device.establish({u"com", u"ch0"});
    device.establish({u"com0", u"no0"});  // recorded after com-ch0, which goes back before it
    tDevice d(device);
    const nQVHost::tSwitchStateImage before = d.content();
    tTerminalActions list = requests({disconnect(u"com", u"ch0"), connect(u"com", u"ch1"), connect(u"com", u"nope")});
    d.run(list);
    EXPECT_EQ(d.status.getCode(), -200181);
    // Undone in list order, the disconnect would come back first and meet the MUX conflict of ch1.
    EXPECT_EQ(relayActionsOf(d.relayActions),
        (std::vector<std::string>{"open kch0", "close kch1", "open kch1", "close kch0"}));
    EXPECT_EQ(d.content(), before);
}

// A connect claims the lines of every relay it moves, the lazy ones too; taken back, it has moved
// none and gives every one back. A real disconnect leaves the lazy relay closed on its line.
TEST(PathManagerFailures, ATakeBackGivesBackTheLinesOfLazyRelays)
{
    tLeakCheck leaks;
    tTopology device;
    device.channel(u"a");
    device.channel(u"b");
    device.relay(u"kab", 0).lines({3});
    device.relay(u"kbus", 1).lines({4});
    device.connection(u"a", u"b").relays(u"kab").lazyClose(u"kbus");
    tDevice d(device);
    const nQVHost::tSwitchStateImage before = d.content();

    tTerminalActions refused = requests({connect(u"a", u"b"), connect(u"a", u"nope")});
    d.run(refused);
    EXPECT_EQ(d.status.getCode(), -200181);
    EXPECT_TRUE(d.reservation.held.empty());
    EXPECT_EQ(d.content(), before);

    d.status.clear();
    tTerminalActions list = requests({connect(u"a", u"b")});
    d.run(list);
    ASSERT_EQ(d.status.getCode(), 0);
    EXPECT_EQ(d.reservation.held, (std::map<u32, u32>{{3, 1}, {4, 1}}));
    d.reverse(list);
    EXPECT_EQ(d.status.getCode(), 0);
    EXPECT_TRUE(d.reservation.held.empty());
    EXPECT_EQ(d.content(), before);

    d.run(connect(u"a", u"b"));
    d.run(disconnect(u"a", u"b"));
    EXPECT_EQ(d.status.getCode(), 0);
    EXPECT_EQ(d.reservation.held, (std::map<u32, u32>{{4, 1}}));
}

// A disconnect kept the lazy relay's line, so taking the disconnect back claims again only the
// lines that it gave back.
TEST(PathManagerFailures, ATakenBackDisconnectClaimsOnlyTheLinesItGaveBack)
{
    tLeakCheck leaks;
    tTopology device;
    device.channel(u"a");
    device.channel(u"b");
    device.relay(u"kab", 0).lines({3});
    device.relay(u"kbus", 1).lines({4});
    device.connection(u"a", u"b").relays(u"kab").lazyClose(u"kbus");
    tDevice d(device);
    d.run(connect(u"a", u"b"));
    ASSERT_EQ(d.status.getCode(), 0);
    const std::map<u32, u32> connected = {{3, 1}, {4, 1}};
    const nQVHost::tSwitchStateImage before = d.content();

    tTerminalActions refused = requests({disconnect(u"a", u"b"), connect(u"a", u"nope")});
    d.run(refused);
    EXPECT_EQ(d.status.getCode(), -200181);
    EXPECT_EQ(d.reservation.held, connected);
    EXPECT_EQ(d.content(), before);

    d.status.clear();
    tTerminalActions list = requests({disconnect(u"a", u"b")});
    d.run(list);
    ASSERT_EQ(d.status.getCode(), 0);
    d.reverse(list);
    EXPECT_EQ(d.status.getCode(), 0);
    EXPECT_EQ(d.reservation.held, connected);
    EXPECT_EQ(d.content(), before);
}

// The claims of one owner on a pool of lines as the carrier judges them: a line is free, held
// exclusively, or shared in one of two modes, and the owner may claim it again only in that mode.
class tOneOwnerPool final : public nQVKOR100::iAnalogBusReservation {
public:
    using tMode = nQVKOR100::tReservationMode;
    u32 isLockNeeded(nQVTESK100::tStatus2&) noexcept override { return 0; }
    void lock(nQVTESK100::tStatus2&) noexcept override { }
    void unlock(nQVTESK100::tStatus2&) noexcept override { }
    void reserveLine(u32 line, tMode mode, nQVTESK100::tStatus2& status) noexcept override
    {
        if (getLineConflict(line, mode, status) != 0) return status.setCode(-201352, "pool", __FILE__, __LINE__);
        held[line].first = static_cast<u32>(mode);
        ++held[line].second;
    }
    void unreserveLine(u32 line, nQVTESK100::tStatus2&) noexcept override
    {
        if (--held[line].second == 0) held.erase(line);
    }
    u32 getLineConflict(u32 line, tMode mode, nQVTESK100::tStatus2&) noexcept override
    {
        auto claim = held.find(line);
        if (claim == held.end() || claim->second.first == static_cast<u32>(mode)) return 0;
        return claim->second.first == 1 || mode == tMode::kExclusive ? 1 : 2;
    }
    void releaseAllLines(nQVTESK100::tStatus2&) noexcept override { held.clear(); }

    std::map<u32, std::pair<u32, u32>> held;  // line -> mode, claims
};

// a shares the bus and b does not: a-r claims line 3 shared and r-b would claim it exclusively,
// which one owner cannot hold together. The path query and the connect both take the longer way.
TEST(PathManagerFailures, ARouteIsJudgedWithTheClaimsOfItsOwnEarlierHops)
{
    tLeakCheck leaks;
    tTopology device;
    device.channel(u"a").sharingCapable().analogBusSharing();
    device.channel(u"b");
    routing(device, {u"r", u"r2", u"r3"});
    hop(device, u"a", u"r", {3});
    hop(device, u"r", u"b", {3});
    hop(device, u"a", u"r2");
    hop(device, u"r2", u"r3");
    hop(device, u"r3", u"b");
    tDevice d(device);
    tOneOwnerPool pool;
    const tRouteText longer = {u"a", u"r2", u"r3", u"b"};
    tTerminalActions asked = requests({connect(u"a", u"b")});
    nQVMARL100::tPathCapability capability{};
    nQVKOR100::tPathManager::findPath(asked, capability, *d.state, pool, d.status);
    EXPECT_EQ(capability, nQVMARL100::kPathAvailable);
    EXPECT_EQ(routeOf(asked[0].path), longer);
    tTerminalActions list = requests({connect(u"a", u"b")});
    nQVKOR100::tPathManager::getRelayActions(list, d.relayActions, *d.state, pool, d.status);
    EXPECT_EQ(d.status.getCode(), 0);
    EXPECT_EQ(routeOf(list[0].path), longer);
    EXPECT_TRUE(pool.held.empty());
}

TEST(PathManagerFailures, ARouteThatFailsOnALaterHopIsTakenBackWhole)
{
    tTopology device;
    tMatrixNames m = device.matrix({.rows = 1, .columns = 2, .columnLines = {3, 4}});
    device.reserveForRouting(m.rows);
    device.channel(u"c0").sourceChannel();
    for (const tTerminalAction& action : {connect(u"c0", u"c1"), connectPath({u"c0", u"r0", u"c1"})}) {
        tLeakCheck leaks;
        tDevice d(device);
        const nQVHost::tSwitchStateImage before = d.content();
        d.reservation.reservesBeforeFailure = 2;
        d.run(action);
        EXPECT_EQ(d.status.getCode(), -223100);
        EXPECT_EQ(tail(d.reservation.log, 3),
            (std::vector<std::string>{"reserve 3 mode 1", "reserve 4 mode 1", "unreserve 3"}));
        EXPECT_TRUE(d.reservation.held.empty());
        EXPECT_TRUE(d.relayActions.empty());
        EXPECT_EQ(d.content(), before);
    }
}

TEST(PathManagerFailures, ADisconnectThatFailsOnALaterHopIsTakenBackWhole)
{
    tTopology device;
    tMatrixNames m = device.matrix({.rows = 1, .columns = 2, .columnLines = {3, 4}});
    device.reserveForRouting(m.rows);
    device.channel(u"c0").sourceChannel();
    device.establish({u"c0", u"r0", u"c1"});
    for (const tTerminalAction& action : {disconnect(u"c1", u"c0"), disconnectPath({u"c1", u"r0", u"c0"})}) {
        tDevice d(device);
        const nQVHost::tSwitchStateImage before = d.content();
        d.reservation.held = {{3, 1}, {4, 1}};
        d.reservation.unreservesBeforeFailure = 2;
        d.run(action);
        EXPECT_EQ(d.status.getCode(), -223100);
        EXPECT_EQ(d.reservation.held, (std::map<u32, u32>{{3, 1}, {4, 1}}));
        EXPECT_TRUE(d.relayActions.empty());
        EXPECT_EQ(d.content(), before);
    }
}

TEST(PathManagerFailures, RoutedFromMarksThatLoopEndTheWalkWithAnError)
{
    tTopology device;
    device.channel(u"a");
    device.channel(u"b");
    routing(device, {u"r1", u"r2"});
    hop(device, u"a", u"r1");
    hop(device, u"r1", u"r2");
    hop(device, u"r2", u"a");
    for (auto [x, y] : {std::pair{u"a", u"r1"}, {u"r1", u"r2"}, {u"r2", u"a"}})
        device.pairByte(x, y, nQVHost::kDirectlyConnected);
    device.pairByte(u"a", u"b", nQVHost::kConnected | nQVHost::kNoDirectConnection);
    device.channel(u"r1").routedFrom(u"a");
    device.channel(u"r2").routedFrom(u"r1");
    device.channel(u"a").routedFrom(u"r2");
    tDevice d(device);
    const nQVHost::tSwitchStateImage before = d.content();
    d.run(disconnect(u"a", u"b"));
    EXPECT_EQ(d.status.getCode(), -223100);
    EXPECT_EQ(d.content(), before);
    d.status.clear();
    tTerminalActions list = requests({connect(u"b", u"a")});
    d.find(list);
    EXPECT_EQ(d.status.getCode(), -223100);
}

// Channels whose own relays use analog-bus lines that the reservation holds elsewhere.
TEST(PathManagerFailures, ABlockedRouteNamesTheLinesOfTheEndThatUsesThem)
{
    struct tCase {
        std::map<u32, u32> conflicts;
        bool endpointRelays;
        i32 code;
        std::vector<u32> lines;
    };
    const tCase cases[] = {
        {{{5, 1}}, true, -201352, {5}}, {{{5, 2}}, true, -201436, {5}},
        {{{6, 1}}, true, -201352, {6}},  // c1 explains, after c0 found nothing of its own
        {{{5, 1}}, false, -200180, {}}, {{{5, 7}}, true, -223100, {}},  // an answer that is neither free nor a conflict
    };
    for (const tCase& c : cases) {
        tTopology device;
        tMatrixNames m = device.matrix({.rows = 1, .columns = 2, .columnLines = {5, 6}});
        device.reserveForRouting(m.rows);
        if (c.endpointRelays) {
            device.channel(u"c0").relays({u"kr0c0"});
            device.channel(u"c1").relays({u"kr0c1"});
        }
        tDevice d(device);
        d.reservation.conflicts = c.conflicts;
        d.run(connect(u"c0", u"c1"));
        EXPECT_EQ(d.status.getCode(), c.code);
        EXPECT_EQ(reportedValues(d.status, nUsage::kAnalogBusLine), c.lines);
    }
}

TEST(PathManagerFailures, AHopWithoutLinesLeavesTheReservationAlone)
{
    tTopology device;
    tMatrixNames m = device.matrix({.rows = 2, .columns = 2});
    device.reserveForRouting(m.rows);
    tDevice d(device);
    nQVKOR100::tUnsupportedAnalogBusReservation unsupported;
    tTerminalActions list = requests({connect(u"c0", u"c1"), disconnect(u"c1", u"c0")});
    nQVKOR100::tPathManager::getRelayActions(list, d.relayActions, *d.state, unsupported, d.status);
    EXPECT_EQ(d.status.getCode(), 0);
    EXPECT_EQ(d.relayActions.size(), 4u);

    // A line on such a device fails the first hop check that meets it.
    tTopology lined;
    tMatrixNames n = lined.matrix({.rows = 1, .columns = 2, .columnLines = {0, 1}});
    lined.reserveForRouting(n.rows);
    tDevice e(lined);
    list = requests({connect(u"c0", u"c1")});
    nQVKOR100::tPathManager::getRelayActions(list, e.relayActions, *e.state, unsupported, e.status);
    EXPECT_EQ(e.status.getCode(), -223100);
}

TEST(PathManagerFailures, AHopThatSharesTheBusOverThreeLinesIsAnError)
{
    tTopology device;
    tMatrixNames m = device.matrix({.rows = 1, .columns = 2});
    device.reserveForRouting(m.rows);
    device.relay(u"kr0c0").lines({1, 2, 3});
    device.channel(u"c0").sharingCapable().analogBusSharing();
    tDevice d(device);
    const nQVHost::tSwitchStateImage before = d.content();
    d.run(connect(u"c0", u"c1"));
    EXPECT_EQ(d.status.getCode(), -223100);
    EXPECT_EQ(d.content(), before);

    // Two lines with sharing claim them in the two-line mode, one line without in the exclusive mode.
    device.relay(u"kr0c0").lines({1, 2});
    tDevice e(device);
    e.run(connect(u"c0", u"c1"));
    EXPECT_EQ(e.status.getCode(), 0);
    EXPECT_EQ(tail(e.reservation.log, 2), (std::vector<std::string>{"reserve 1 mode 3", "reserve 2 mode 3"}));
}

// Every allocation of a request list fails in turn: the list either succeeds or changes nothing,
// leaves no MUX blocked and leaks nothing.
void sweepRequests(const tTopology& device, const std::function<tTerminalActions()>& list,
    const std::function<void(tDevice&)>& unblocked)
{
    tLeakCheck leaks;
    tDevice reference(device);
    const nQVHost::tSwitchStateImage before = reference.content();
    tTerminalActions done = list();
    reference.run(done);
    ASSERT_EQ(reference.status.getCode(), 0);
    const nQVHost::tSwitchStateImage after = reference.content();

    u64 failed = 0;
    u64 points = sweepAllocations([&](const tFaultPoint& point) {
        tDevice d(device);
        tTerminalActions actions = list();
        point.arm();
        d.run(actions);
        if (nQVVEK100::nTest::injectedFailures() == 0) return;  // the list ran out before the failure: done
        const std::string what = "allocation " + std::to_string(point.n);
        unblocked(d);
        if (d.status.isFatal()) {
            ++failed;
            EXPECT_EQ(d.status.getCode(), -50352) << what;
            EXPECT_EQ(d.content(), before) << what;
        } else {
            EXPECT_EQ(d.content(), after) << what;
        }
    });
    EXPECT_GT(points, 10u);
    EXPECT_GT(failed, 0u);
}

TEST(PathManagerFailures, AnAllocationThatFailsAnywhereInAListChangesNothing)
{
    tTopology device;
    tMatrixNames m = device.matrix({.rows = 2, .columns = 3, .columnLines = {0, 1, 2}});
    device.reserveForRouting(m.rows);
    device.channel(u"c0").sourceChannel();
    device.multiplexer({.common = u"com", .inputs = 2});
    device.establish({u"c1", u"r0", u"c2"});
    device.establish({u"com", u"ch0"});
    sweepRequests(
        device,
        [] {
            return requests({disconnect(u"c2", u"c1"), connect(u"c0", u"c1"), disconnectPath({u"com", u"ch0"}),
                connectPath({u"com", u"ch1"})});
        },
        [](tDevice&) {});
}

TEST(PathManagerFailures, AnAllocationThatFailsInASearchLeavesNoMUXBlocked)
{
    // The route a, m, r, b enters the routing MUX common m from its input a.
    tTopology device;
    for (auto channel : {u"a", u"b", u"i1"}) device.channel(channel);
    routing(device, {u"m", u"r"});
    hop(device, u"a", u"m", {1});
    hop(device, u"i1", u"m");
    hop(device, u"m", u"r", {2});
    hop(device, u"r", u"b", {3});
    device.mux(u"m", {u"a", u"i1"});
    sweepRequests(
        device, [] { return requests({connect(u"a", u"b")}); },
        [](tDevice& d) { EXPECT_EQ(d.matrix().canConnectDirectly(u"m", u"i1"), 1u); });
}

}  // namespace
