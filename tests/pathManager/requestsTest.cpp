// The entry operations of the path manager on loaded devices: routes and their relay actions, the
// rewritten requests, the checks with their report items, and the reservation's lock.
#include "tests/pathManager/pathFixtures.h"
#include "tests/support/leakCheck.h"

#include <functional>

namespace {

using namespace nQVTest;
using nQVHost::tMatrixNames;
using nQVHost::tTopology;
namespace nUsage = nQVKOR100::nUsage;

// The tests count the GUID items of a report and don't compare the bytes, so the value itself
// doesn't matter.
constexpr std::array<u8, 16> kDevice = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// A relay of its own for the hop a-b: "k" + a + b.

std::string closing(std::u16string_view row, std::u16string_view column)
{
    // The row comes first because the matrix names its relays that way: r0 and c2 give "close
    // kr0c2". With the arguments swapped the text would match no relay.
    return "close " + nQVHost::narrow(joined({u"k", row, column}));
}
std::string opening(std::u16string_view row, std::u16string_view column)
{
    return "open " + nQVHost::narrow(joined({u"k", row, column}));
}

// What the topology holds once the route is established, but for the relay state, which the
// command object keeps and the path manager never touches.
nQVHost::tSwitchStateImage establishedContent(tTopology device, const tRouteText& route, const tDevice& loaded)
{
    // The topology was passed by value, so the route is marked in a copy and the caller can go on
    // using its own as the state before the connect.
    device.establish(route);
    nQVHost::tSwitchStateImage image = nQVHost::withoutCachedActions(nQVHost::normalized(device.image()));
    // Taken from the loaded device itself, the relay state compares equal whatever it is. The
    // comparison is decided by the rest of the image.
    image.relayState = loaded.content().relayState;
    return image;
}

TEST(PathManagerRequests, ConnectAlongTheFirstShortestFreeRouteAndDisconnectItAgain)
{
    // Declared before the topology and the device, so it is destroyed after them, when they have
    // given their memory back.
    tLeakCheck leaks;
    tTopology device;
    tMatrixNames m = device.matrix({.rows = 2, .columns = 3});
    device.reserveForRouting(m.rows);
    device.channel(u"c0").sourceChannel();
    tDevice d(device);
    const nQVHost::tSwitchStateImage before = d.content();
    // Both rows are free and give routes of two hops, so the order of the channel map decides
    // between them. The test asks for that order instead of assuming that r0 comes first.
    const tText row = d.firstInMapOrder({u"r0", u"r1"});

    d.run(connect(u"c0", u"c2"));
    ASSERT_EQ(d.status.getCode(), 0);
    // This refers into `last`, which the next run replaces, so it must not be read after the
    // disconnect below.
    const tTerminalAction& connected = d.last[0];
    // A connect by names comes back as a connect by path: the type changes, both names are emptied
    // and the route holds the ends. Trigger and time stay as request() set them by default, 111
    // and 0.
    EXPECT_EQ(connected.type, tAction::kConnectPath);
    EXPECT_EQ(connected.trigger, 111u);
    EXPECT_EQ(connected.time, 0u);
    EXPECT_TRUE(connected.first.empty() && connected.second.empty());
    EXPECT_EQ(routeOf(connected.path), (tRouteText{u"c0", row, u"c2"}));
    EXPECT_EQ(relayActionsOf(d.relayActions), (std::vector{closing(row, u"c0"), closing(row, u"c2")}));
    EXPECT_EQ(d.content(), establishedContent(device, {u"c0", row, u"c2"}, d));

    // From the far end the routed-from marks lead nowhere; the route is found from the near end.
    d.relayActions.clear();
    d.run(disconnect(u"c2", u"c0"));
    ASSERT_EQ(d.status.getCode(), 0);
    EXPECT_EQ(d.last[0].type, tAction::kDisconnectPath);
    EXPECT_EQ(routeOf(d.last[0].path), (tRouteText{u"c0", row, u"c2"}));
    EXPECT_EQ(relayActionsOf(d.relayActions), (std::vector{opening(row, u"c0"), opening(row, u"c2")}));
    EXPECT_EQ(d.content(), before);
}

TEST(PathManagerRequests, TwoChannelsWithADirectConnectionTakeTheirOwnHop)
{
    tTopology device;
    device.channel(u"a");
    device.channel(u"b");
    routing(device, {u"r"});
    hop(device, u"a", u"r");
    hop(device, u"r", u"b");
    hop(device, u"a", u"b");
    tDevice d(device);
    // The capital A finds channel a, so names are matched without regard to case. The route below
    // keeps the caller's spelling, while the relay keeps the name from the topology.
    d.run(connect(u"b", u"A"));
    ASSERT_EQ(d.status.getCode(), 0);
    EXPECT_EQ(routeOf(d.last[0].path), (tRouteText{u"b", u"A"}));
    // The single relay kab shows that the direct hop was taken; the way through r would have
    // closed kar and krb.
    EXPECT_EQ(relayActionsOf(d.relayActions), (std::vector<std::string>{"close kab"}));
}

TEST(PathManagerRequests, SourcesSpreadOverANewRouteAndAreHandedOnAfreshWhenItGoes)
{
    tTopology device;
    device.channel(u"s").sourceChannel();
    device.channel(u"x");
    device.channel(u"y");
    routing(device, {u"r1", u"r2"});
    hop(device, u"s", u"r1");
    hop(device, u"r1", u"r2");
    hop(device, u"r2", u"x");
    hop(device, u"s", u"y");
    device.establish({u"s", u"y"});  // y carries s over a route of its own
    tDevice d(device);
    // Established from x, whose source is empty: the source spreads back from the far end.
    d.run(connect(u"x", u"s"));
    ASSERT_EQ(d.status.getCode(), 0);
    // The route runs from the first channel of the request, here x, although the source sits at
    // the other end.
    EXPECT_EQ(routeOf(d.last[0].path), (tRouteText{u"x", u"r2", u"r1", u"s"}));
    for (auto channel : {u"x", u"r1", u"r2", u"y", u"s"}) EXPECT_EQ(d.channel(channel).source.str(), u"s");
    d.run(disconnect(u"s", u"x"));
    ASSERT_EQ(d.status.getCode(), 0);
    // x, r1 and r2 are now cut off from s and must lose it. y still hangs on s by its own hop, so
    // clearing every channel that carried s would be wrong.
    for (auto channel : {u"x", u"r1", u"r2"}) EXPECT_TRUE(d.channel(channel).source.empty());
    EXPECT_EQ(d.channel(u"y").source.str(), u"s");
}

TEST(PathManagerRequests, AShorterRouteFoundLaterReplacesALongerOne)
{
    // Whichever of p and q the search takes first, the two-hop route through the short branch wins.
    for (auto [longBranch, shortBranch] : {std::pair{u"p", u"q"}, {u"q", u"p"}}) {
        tTopology device;
        device.channel(u"s");
        device.channel(u"t");
        // The long way s, longBranch, x, t has three hops and the short one two. p is the long
        // branch in the first pass and the short one in the second, so the test needs no knowledge
        // of the map order.
        routing(device, {longBranch, u"x", shortBranch});
        hop(device, u"s", longBranch);
        hop(device, longBranch, u"x");
        hop(device, u"x", u"t");
        hop(device, u"s", shortBranch);
        hop(device, shortBranch, u"t");
        tDevice d(device);
        d.run(connect(u"s", u"t"));
        ASSERT_EQ(d.status.getCode(), 0);
        EXPECT_EQ(routeOf(d.last[0].path), (tRouteText{u"s", shortBranch, u"t"}));
    }
}

TEST(PathManagerRequests, TimingStepsBecomeRelayActionsAndRelayRequestsNothing)
{
    tTopology device;
    tDevice d(device);
    tTerminalActions list;
    // Types 8 to 11 are left out: among them are the connects, 8 by names and 10 by path, which
    // would look for channels x and y that this device doesn't have.
    for (u32 type = 0; type <= 12; ++type)
        if (type < 8 || type == 12) list.pushBack(request(type, u"x", u"y", {}, 20 + type, 40 + type));
    d.run(list);
    ASSERT_EQ(d.status.getCode(), 0);
    // Nine requests go in and five actions come out: types 1 to 5 are passed on, while 0, 6, 7 and
    // 12 are accepted and add nothing.
    ASSERT_EQ(d.relayActions.size(), 5u);
    for (u32 i = 0; i < 5; ++i) {
        // Action 0 comes from the request of type 1, with trigger 20 + 1 = 21 and time 40 + 1 =
        // 41. The names x and y are not carried over, so the relay stays empty.
        EXPECT_EQ(d.relayActions[i].type, i + 1);
        EXPECT_EQ(d.relayActions[i].trigger, 21 + i);
        EXPECT_EQ(d.relayActions[i].time, 41 + i);
        EXPECT_TRUE(d.relayActions[i].relay.empty());
    }
}

// The device of the refusals: a matrix whose two rows route, c2 joined to c3 through r0, two
// source channels, a multiplexer whose common joins ch0, a channel with no connection and one that
// only the busy row reaches.
tTopology refusalDevice()
{
    tTopology device;
    tMatrixNames m = device.matrix({.rows = 2, .columns = 4});
    device.reserveForRouting(m.rows);
    device.channel(u"c0").sourceChannel();
    device.channel(u"c1").sourceChannel();
    device.multiplexer({.common = u"com", .inputs = 3});
    device.channel(u"lone");
    device.channel(u"side");
    // r0 is taken by the route c2 to c3 below, so a route from c0 to side exists in the topology
    // but isn't free. That differs from lone, which no relay reaches, and the path query answers
    // the two differently.
    hop(device, u"r0", u"side");
    device.establish({u"com", u"ch0"});
    device.establish({u"c2", u"r0", u"c3"});
    device.deviceGUID(kDevice);
    return device;
}

TEST(PathManagerRequests, RefuseRequestsWithTheirReportItemsAndChangeNothing)
{
    struct tCase {
        tTerminalAction action;
        i32 code;
        u32 usage;  // of the report item besides the device GUID
        std::vector<tText> texts;
        // Filled for the source conflict alone, where each end brings a source of its own. The
        // other cases leave it empty, which also checks that they report no sources.
        std::vector<tText> sources = {};
    };
    // Some cases fix which check answers. The path c2, r1, c2 is refused for its equal ends, not
    // for its hops. Disconnecting c2, r1, c3 gives -200190 because those ends are joined, but
    // through r0; c0, r1, c1 gives -200182 because its ends are not joined at all. The MUX
    // conflict names com whichever end the caller puts first.
    const tCase cases[] = {
        {connect(u"c0", u"nope"), -200181, nUsage::kChannel, {u"nope"}},
        {connect(u"nope", u"c0"), -200181, nUsage::kChannel, {u"nope"}},
        {connect(u"c3", u"c2"), -200179, nUsage::kChannelPair, {u"c3", u"c2"}},
        {connect(u"c0", u"C0"), -200187, nUsage::kChannel, {u"c0"}},
        {connect(u"c0", u"c1"), -200188, nUsage::kChannelPair, {u"c0", u"c1"}, {u"c0", u"c1"}},
        {connect(u"r1", u"c2"), -200189, nUsage::kChannel, {u"r1"}},
        {connect(u"c2", u"r1"), -200189, nUsage::kChannel, {u"r1"}},
        {connect(u"com", u"ch1"), -200200, nUsage::kChannel, {u"com"}},
        {connect(u"ch1", u"com"), -200200, nUsage::kChannel, {u"com"}},
        {connect(u"c0", u"lone"), -200180, nUsage::kChannelPair, {u"c0", u"lone"}},
        {disconnect(u"c0", u"c1"), -200182, nUsage::kChannelPair, {u"c0", u"c1"}},
        {disconnect(u"c0", u"nope"), -200181, nUsage::kChannel, {u"nope"}},
        {connectPath({}), -223100, nUsage::kChannel, {}},
        {disconnectPath({}), -223100, nUsage::kChannel, {}},
        {connectPath({u"c1"}), -200187, nUsage::kChannel, {u"c1"}},
        {connectPath({u"c2", u"r1", u"c2"}), -200187, nUsage::kChannel, {u"c2"}},
        {disconnectPath({u"c2", u"r1", u"c3"}), -200190, nUsage::kChannel, {}},
        {disconnectPath({u"c0", u"r1", u"c1"}), -200182, nUsage::kChannelPair, {u"c0", u"c1"}},
        {disconnectPath({u"c2", u"nope", u"c3"}), -200181, nUsage::kChannel, {u"nope"}},
    };
    tTopology device = refusalDevice();
    for (const tCase& c : cases) {
        tLeakCheck leaks;
        // Each case loads a device of its own, so no case depends on what an earlier one left in
        // the state, the status or the action list.
        tDevice d(device);
        const nQVHost::tSwitchStateImage before = d.content();
        d.run(c.action);
        const std::string what = "case " + std::to_string(&c - cases);
        EXPECT_EQ(d.status.getCode(), c.code) << what;
        // reportedTexts gives an empty list when there is no item of that usage, so cases with
        // empty texts check that nothing was reported under it.
        EXPECT_EQ(reportedTexts(d.status, c.usage), c.texts) << what;
        EXPECT_EQ(reportedTexts(d.status, nUsage::kPairSources), c.sources) << what;
        // The device GUID is attached once, on the way out, to an error raised with report items.
        const bool described = c.code != -223100 && c.code != -200190;
        EXPECT_EQ(itemCount(d.status, nUsage::kDriverGUID), described ? 1u : 0u) << what;
        EXPECT_EQ(d.content(), before) << what;
        EXPECT_TRUE(d.relayActions.empty()) << what;
        EXPECT_EQ(d.last[0].type, c.action.type) << "a refused request is not rewritten";
    }
}

TEST(PathManagerRequests, CheckAGivenPathHopByHop)
{
    tTopology device;
    for (auto channel : {u"x", u"y", u"e"}) device.channel(channel);
    // e is left out on purpose: it has hops to x and y but isn't reserved for routing, so it may
    // be an end of a path and not a channel in its middle.
    routing(device, {u"p", u"q", u"w", u"v"});
    for (auto [a, b] : {std::pair{u"x", u"p"}, {u"p", u"q"}, {u"q", u"w"}, {u"w", u"p"}, {u"p", u"y"}, {u"q", u"y"},
             {u"x", u"e"}, {u"e", u"y"}, {u"p", u"v"}, {u"v", u"y"}})
        hop(device, a, b);
    device.channel(u"v").routedFrom(u"q");  // v is a hop of some route
    // The byte marks the pair as connected although no routed-from mark leads over it, so the hop
    // itself is refused with -200184 while q and y remain usable.
    device.pairByte(u"q", u"y", nQVHost::kDirectlyConnected);  // and so is q-y
    struct tCase {
        tRouteText path;
        i32 code;
        u32 usage;
        std::vector<tText> texts;
    };
    // Each path breaks the rule under test while its other hops exist. In x, p, x, y the step back
    // to x is refused as a hop in use, before x is judged as a repeated channel. In x, p, x the
    // equal ends are found first, which gives -200187.
    const tCase cases[] = {
        {{u"x", u"p", u"q", u"w", u"p", u"y"}, -200183, nUsage::kChannel, {u"p"}},  // comes back to p
        {{u"x", u"p", u"x", u"y"}, -200184, nUsage::kChannelPair, {u"p", u"x"}},  // back over the hop just taken
        {{u"x", u"q", u"y"}, -200185, nUsage::kChannelPair, {u"x", u"q"}},
        {{u"x", u"e", u"y"}, -200186, nUsage::kChannel, {u"e"}},
        {{u"x", u"p", u"v", u"y"}, -200200, nUsage::kChannel, {u"v"}},
        {{u"x", u"p", u"q", u"y"}, -200184, nUsage::kChannelPair, {u"q", u"y"}},
        {{u"x", u"p", u"x"}, -200187, nUsage::kChannel, {u"x"}},
        {{u"x", u"p", u"y"}, 0, nUsage::kChannel, {}},
    };
    for (const tCase& c : cases) {
        tDevice d(device);
        const nQVHost::tSwitchStateImage before = d.content();
        d.run(connectPath(c.path));
        const std::string what = std::to_string(c.code);
        EXPECT_EQ(d.status.getCode(), c.code) << what;
        EXPECT_EQ(reportedTexts(d.status, c.usage), c.texts) << what;
        if (c.code != 0) {
            EXPECT_EQ(d.content(), before) << what;
            continue;
        }
        EXPECT_EQ(relayActionsOf(d.relayActions), (std::vector<std::string>{"close kxp", "close kpy"}));
        EXPECT_EQ(d.content(), establishedContent(device, c.path, d));
        // A given path is taken as it is, and it is disconnected in either direction.
        EXPECT_EQ(d.last[0].type, tAction::kConnectPath);
        // The channels are given in the opposite order to the connect, and the state must still
        // return to what it was before.
        d.run(disconnectPath({u"y", u"p", u"x"}));
        EXPECT_EQ(d.status.getCode(), 0);
        EXPECT_EQ(d.content(), before);
    }
}

TEST(PathManagerRequests, AGivenPathCannotPassFromOneInputOfAMUXToAnother)
{
    tTopology device;
    device.channel(u"i0");
    device.channel(u"i1");
    device.channel(u"y");
    routing(device, {u"m", u"r"});
    hop(device, u"m", u"i0");
    hop(device, u"m", u"i1");
    hop(device, u"m", u"r");
    hop(device, u"r", u"y");
    device.mux(u"m", {u"i0", u"i1"});
    tDevice d(device);
    const nQVHost::tSwitchStateImage before = d.content();
    // m to i1 has a relay of its own, yet the hop is refused with the code of a missing
    // connection: entering m from i0 blocks its other inputs for the rest of the path.
    d.run(connectPath({u"i0", u"m", u"i1"}));
    EXPECT_EQ(d.status.getCode(), -200185);
    EXPECT_EQ(reportedTexts(d.status, nUsage::kChannelPair), (std::vector<tText>{u"m", u"i1"}));
    // A path that fails after the MUX step leaves the MUX unblocked.
    d.status.clear();
    // r and i1 have no connection, so the path fails at its last hop, after m was entered from i0
    // and its other input blocked.
    d.run(connectPath({u"i0", u"m", u"r", u"i1"}));
    EXPECT_EQ(d.status.getCode(), -200185);
    // An answer of 1 for both inputs shows that the block is lifted. If it stayed, later requests
    // through i1 would be refused although nothing is connected.
    EXPECT_EQ(d.matrix().canConnectDirectly(u"m", u"i1"), 1u);
    EXPECT_EQ(d.matrix().canConnectDirectly(u"m", u"i0"), 1u);
    EXPECT_EQ(d.content(), before);
    d.status.clear();
    // r is not an input of m, so leaving the MUX towards it is allowed, and the earlier failures
    // must not stand in the way.
    d.run(connectPath({u"i0", u"m", u"r", u"y"}));
    EXPECT_EQ(d.status.getCode(), 0);
}

TEST(PathManagerRequests, FindPathJudgesEachRequestWithoutConnecting)
{
    using namespace nQVMARL100;
    struct tCase {
        std::vector<tTerminalAction> list;
        tPathCapability capability;
        std::vector<u32> types;  // of the actions afterwards
        tRouteText path = {};  // of the first action
    };
    // Type 8 is a connect left as it was, 10 one rewritten to its route, and 0 one that was
    // refused. A refusal ends the walk, so in the case that starts with c0 to c0 the second
    // request stays 8. A request whose routes are all busy also stays 8, but the walk goes on, and
    // the capability is that of the last request judged: the same three kinds of answer end in
    // kResourceInUse or kPathAvailable depending on their order.
    const tCase cases[] = {
        {{connect(u"c0", u"C0")}, kPathUnsupported, {0}},
        {{connect(u"c3", u"c2")}, kPathExists, {10}, {u"c2", u"r0", u"c3"}},
        {{connect(u"c0", u"lone")}, kPathUnsupported, {0}},
        {{connect(u"c0", u"c1")}, kSourceConflict, {0}},
        {{connect(u"c0", u"r1")}, kChannelNotAvailable, {0}},
        {{connect(u"com", u"ch1")}, kResourceInUse, {0}},
        {{connect(u"c0", u"c2")}, kPathAvailable, {10}, {u"c0", u"r1", u"c2"}},
        // Every action is judged on the same state, and the list goes on past one without a free route.
        {{connect(u"c0", u"c2"), connect(u"c1", u"c3"), connect(u"c0", u"side")}, kResourceInUse, {10, 10, 8},
            {u"c0", u"r1", u"c2"}},
        {{connect(u"c0", u"c2"), connect(u"c0", u"side"), connect(u"c1", u"c2")}, kPathAvailable, {10, 8, 10}},
        {{connect(u"c0", u"c0"), connect(u"c1", u"c2")}, kPathUnsupported, {0, 8}},
        {{}, kSourceConflict, {}},
    };
    tTopology device = refusalDevice();
    for (const tCase& c : cases) {
        tDevice d(device);
        const nQVHost::tSwitchStateImage before = d.content();
        tTerminalActions list;
        for (const tTerminalAction& action : c.list) list.pushBack(action);
        // The capability starts at a value that the empty list must hand back unchanged, while the
        // other cases overwrite it. The one case that expects the same value is told apart by its
        // action type, 0.
        EXPECT_EQ(d.find(list, kSourceConflict), c.capability);
        // A request that cannot be met is an answer of the query and not an error, so the status
        // stays clear in every case.
        EXPECT_EQ(d.status.getCode(), 0);
        ASSERT_EQ(list.size(), c.types.size());
        for (u64 i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].type, c.types[i]) << "action " << i;
        if (!c.path.empty()) {
            EXPECT_EQ(routeOf(list[0].path), c.path);
        }
        EXPECT_EQ(d.content(), before);
    }
}

TEST(PathManagerRequests, ABusyRoutingChannelStillCountsForWhetherARouteCouldExist)
{
    tTopology device;
    tMatrixNames m = device.matrix({.rows = 1, .columns = 4});
    device.reserveForRouting(m.rows);
    device.establish({u"c0", u"r0", u"c1"});
    tDevice d(device);
    tTerminalActions list = requests({connect(u"c2", u"c3")});
    // The only row, r0, carries c0 to c1. The query still counts it as a possible way, which gives
    // kResourceInUse rather than kPathUnsupported. The connect makes no such difference: it fails
    // with -200180, the code that a channel without any connection gets too.
    EXPECT_EQ(d.find(list), nQVMARL100::kResourceInUse);
    d.run(connect(u"c2", u"c3"));
    EXPECT_EQ(d.status.getCode(), -200180);
}

TEST(PathManagerRequests, TheReverseOfAListTakesItsRoutesBackLastFirst)
{
    tTopology device;
    tMatrixNames m = device.matrix({.rows = 2, .columns = 4});
    device.reserveForRouting(m.rows);
    tDevice d(device);
    const nQVHost::tSwitchStateImage before = d.content();
    tTerminalActions list = requests({connect(u"c0", u"c1"), connect(u"c2", u"c3")});
    d.run(list);
    ASSERT_EQ(d.status.getCode(), 0);
    // Both names are copied out before the list is handed to the reverse call, which takes it by
    // reference and may change it.
    const tText first(list[0].path[1].str());
    const tText second(list[1].path[1].str());
    // Within one run the second request sees the hops that the first has taken, so it must use the
    // other row. A path query, which connects nothing, would offer the same row to both.
    EXPECT_NE(first, second);
    d.reverse(list);
    ASSERT_EQ(d.status.getCode(), 0);
    // The reverse call appends to the actions of the run, so the list holds four closes and then
    // four opens. The requests are undone last first, but inside a route the hops keep their
    // order: c2 opens before c3.
    EXPECT_EQ(relayActionsOf(d.relayActions),
        (std::vector{closing(first, u"c0"), closing(first, u"c1"), closing(second, u"c2"), closing(second, u"c3"),
            opening(second, u"c2"), opening(second, u"c3"), opening(first, u"c0"), opening(first, u"c1")}));
    EXPECT_EQ(d.content(), before);
}

TEST(PathManagerRequests, TheLockBracketsEachListWhenTheReservationAsksForIt)
{
    tTopology device;
    tMatrixNames m = device.matrix({.rows = 1, .columns = 2});
    device.reserveForRouting(m.rows);
    // All three calls succeed on a device with nothing connected; the last one does because the
    // reverse of a disconnect is a connect.
    const std::function<void(tDevice&)> calls[] = {
        [](tDevice& d) { d.run(connect(u"c0", u"c1")); },
        [](tDevice& d) {
            tTerminalActions list = requests({connect(u"c0", u"c1")});
            d.find(list);
        },
        [](tDevice& d) {
            tTerminalActions list = requests({disconnect(u"c0", u"c1")});
            d.reverse(list);
        },
    };
    for (const auto& call : calls) {
        tDevice quiet(device);
        call(quiet);
        // The matrix has no analog-bus lines, so no reserve or conflict calls mix into the log and
        // it can be compared as a whole.
        EXPECT_EQ(quiet.reservation.log, (std::vector<std::string>{"lock needed?"}));

        tDevice locked(device);
        locked.reservation.lockNeeded = 1;
        locked.reservation.unlockError = -7;  // dropped
        call(locked);
        // The list was done before the unlock failed, and the -7 must not turn that success into
        // an error.
        EXPECT_EQ(locked.status.getCode(), 0);
        EXPECT_EQ(locked.reservation.log, (std::vector<std::string>{"lock needed?", "lock", "unlock"}));

        tDevice refused(device);
        refused.reservation.lockNeeded = 1;
        refused.reservation.lockError = -9;
        const nQVHost::tSwitchStateImage before = refused.content();
        call(refused);
        EXPECT_EQ(refused.status.getCode(), -9);
        // A lock that was not obtained is not released either, and no request of the list is
        // carried out: the content stays as it was.
        EXPECT_EQ(refused.reservation.log, (std::vector<std::string>{"lock needed?", "lock"}));
        EXPECT_EQ(refused.content(), before);
    }
}

}  // namespace
