// The route searches against plain recursive versions of the two searches, on seeded random
// topologies with MUXes, busy routing channels and blocked analog-bus lines; and topologies on
// which the recursive searches would not end in any useful time.
#include "host/topology/routeGadgets.h"
#include "pathManager/tUnsupportedAnalogBusReservation.h"
#include "tests/pathManager/pathFixtures.h"
#include "tests/support/leakCheck.h"

#include <random>

namespace {

using namespace nQVTest;
using nQVHost::tMatrixNames;
using nQVHost::tTopology;
using nQVKOR100::tNameView;
using nQVMARL100::kReservedForRouting;

// The two searches written as plain recursive functions, on the same matrix, MUX list, channels,
// direct connections, relay directory and reservation.
class tRecursiveSearch {
public:
    explicit tRecursiveSearch(tDevice& device)
        : matrix_(device.state->getConnectionStateMatrixRef(status)),
          mux_(device.state->getMUXListRef(status)),
          channels_(device.state->getSwitchChannelsRef(status)),
          direct_(device.state->getRelayActionsForDirectConnectionRef(status)),
          relays_(device.state->getRelayNamesAndIDRef(status)),
          reservation_(device.reservation)
    {
    }

    bool linesFree(tNameView a, tNameView b)
    {
        std::vector<u32> lines;
        for (const auto& action : direct_.getRelayActionsForConnect(a, b, status))
            for (u32 line : relays_.getRelayInformation(action.relay, status).lines.lines()) lines.push_back(line);
        if (status.isFatal()) return false;
        lastClaims_.clear();
        if (lines.empty()) return true;
        const bool sharing = channels_.getSwitchChannelDataRef(a, status).analogBusSharing != 0 ||
            channels_.getSwitchChannelDataRef(b, status).analogBusSharing != 0;
        if (sharing && lines.size() > 2) {
            status.setCode(-223100, "reference", __FILE__, __LINE__);
            return false;
        }
        const u32 mode = !sharing ? 1 : lines.size() == 1 ? 2 : 3;
        // The route's own earlier hops hold their lines in their modes; one owner holds a line in
        // one mode only.
        for (u32 line : lines)
            for (auto [heldLine, heldMode] : held_)
                if (heldLine == line && heldMode != mode) return false;
        lastClaims_.clear();
        for (u32 line : lines) lastClaims_.push_back({line, mode});
        bool free = true;
        for (u32 line : lines)
            if (reservation_.getLineConflict(line, static_cast<nQVKOR100::tReservationMode>(mode), status) != 0)
                free = false;
        return free && status.isNotFatal();
    }

    bool findShortestRoute(tNameView from, tNameView to, u32 bound, u32& length, tRouteText& route)
    {
        if (matrix_.canConnectDirectly(from, to) != 0) {
            if (joinsSecondInput(from, to) || !linesFree(from, to)) return false;
            route = {tText(from), tText(to)};
            length = 1;
            return true;
        }
        if (bound == 1) return false;
        u32 next = bound - 1;
        bool found = false;
        u32 last = 0;
        for (auto& entry : channels_.getMapRef().map()) {
            if (status.isFatal()) break;
            const tNameView c = entry.name().str();
            const nQVKOR100::tSwitchChannelData& data = entry.value();
            if (data.usage != kReservedForRouting || !data.routedFrom.empty() ||
                matrix_.canConnectDirectly(from, c) == 0 || joinsSecondInput(from, c) || !linesFree(from, c) ||
                matrix_.isNotVisited(c) == 0)
                continue;
            matrix_.setVisited(c);
            const u32 common = muxStep(c, from);
            const size_t heldBefore = held_.size();
            held_.insert(held_.end(), lastClaims_.begin(), lastClaims_.end());
            u32 sub = 0;
            const bool reached = status.isNotFatal() && findShortestRoute(c, to, next, sub, route);
            held_.resize(heldBefore);
            muxUndo(common, c, from);
            matrix_.clearVisited(c);
            if (!reached) continue;
            route.insert(route.begin(), tText(from));
            found = true;
            next = sub - 1;
            last = sub;
            if (sub == 1) break;
        }
        if (!found) return false;
        length = last + 1;
        return true;
    }

    bool isRoutePossible(tNameView from, tNameView to, u32 bound)
    {
        if (matrix_.canConnectDirectly(from, to) != 0) return true;
        if (bound == 1) return false;
        for (const auto& name : matrix_.getNames().elements()) {
            const tNameView c = name.str();
            if (matrix_.canConnectDirectly(from, c) == 0 || matrix_.isNotVisited(c) == 0) continue;
            if (channels_.getSwitchChannelDataRef(c, status).getUsage(status) != kReservedForRouting) continue;
            matrix_.setVisited(c);
            const u32 common = muxStep(c, from);
            const bool reached = status.isNotFatal() && isRoutePossible(c, to, bound);
            muxUndo(common, c, from);
            matrix_.clearVisited(c);
            if (reached) return true;
        }
        return false;
    }

    nQVTESK100::tStatus2 status;

private:
    // A hop from one input of a MUX to its common channel, or back, while the common channel joins
    // an input already.
    bool joinsSecondInput(tNameView a, tNameView b)
    {
        auto joined = [&](tNameView common, tNameView input) {
            if (mux_.isMUXInputChannelInList(common, input, status) == 0) return false;
            for (const auto& other : *mux_.getMapRef().find(common))
                if (matrix_.areDirectlyConnected(common, other.str()) != 0) return true;
            return false;
        };
        return joined(a, b) || joined(b, a);
    }

    // 1: c's inputs blocked, 2: from's inputs blocked.
    u32 muxStep(tNameView c, tNameView from)
    {
        if (mux_.isMUXInputChannelInList(c, from, status) != 0) {
            mux_.reserveMUXInputChannels(c, matrix_, status);
            return 1;
        }
        if (mux_.isMUXInputChannelInList(from, c, status) != 0) {
            mux_.reserveMUXInputChannels(from, matrix_, status);
            return 2;
        }
        return 0;
    }
    void muxUndo(u32 common, tNameView c, tNameView from)
    {
        if (common == 1) mux_.unreserveMUXInputChannels(c, matrix_, status);
        if (common == 2) mux_.unreserveMUXInputChannels(from, matrix_, status);
    }

    nQVKOR100::tConnectionStateMatrix& matrix_;
    nQVKOR100::tMUXList& mux_;
    nQVKOR100::tSwitchChannels& channels_;
    nQVKOR100::tRelayActionsForDirectConnection& direct_;
    const nQVKOR100::tRelayNamesAndID& relays_;
    nQVKOR100::iAnalogBusReservation& reservation_;
    std::vector<std::pair<u32, u32>> held_;  // line and mode of each claim of the route so far
    std::vector<std::pair<u32, u32>> lastClaims_;  // of the hop that linesFree judged last
};

// A random device: a few endpoints and routing channels, hops between random pairs (some of whose
// relays use one of four analog-bus lines), some routing channels busy, some channels sharing the
// bus, and a MUX or two over the neighbours of a channel. The reservation blocks some lines.
struct tRandomDevice {
    explicit tRandomDevice(u32 seed)
    {
        std::mt19937 random(seed);
        auto chance = [&](u32 percent) { return random() % 100 < percent; };
        const u32 endpoints = 3 + random() % 3;
        const u32 routing = 2 + random() % 8;
        for (u32 i = 0; i < endpoints; ++i) names.push_back(nQVHost::numbered(u"e", i));
        for (u32 i = 0; i < routing; ++i) {
            names.push_back(nQVHost::numbered(u"r", i));
            device.channel(names.back()).reservedForRouting();
            if (chance(15)) device.channel(names.back()).routedFrom(u"e0");
        }
        for (u32 i = 0; i < endpoints; ++i) {
            device.channel(names[i]);
            if (chance(15)) device.channel(names[i]).sharingCapable().analogBusSharing();
        }
        const u32 density = 20 + random() % 40;
        std::vector<std::vector<tText>> neighbours(names.size());
        for (u32 a = 0; a < names.size(); ++a) {
            for (u32 b = a + 1; b < names.size(); ++b) {
                if (!chance(density)) continue;
                const tText relay = joined({u"k", names[a], u"_", names[b]});
                std::vector<u32> lines;
                if (chance(30)) lines.push_back(random() % 4);
                if (chance(10)) lines.push_back(random() % 4);
                device.relay(relay, device.nextRelayNumber()).lines(lines);
                device.connection(names[a], names[b]).relays(relay);
                neighbours[a].push_back(names[b]);
                neighbours[b].push_back(names[a]);
            }
        }
        for (u32 m = random() % 3; m > 0; --m) {
            const u32 common = random() % names.size();
            std::vector<tText> inputs;
            for (const tText& n : neighbours[common])
                if (chance(70)) inputs.push_back(n);
            if (inputs.size() >= 2) device.mux(names[common], inputs);
        }
        for (u32 line = 0; line < 4; ++line)
            if (chance(25)) blocked[line] = chance(50) ? 1 : 2;
    }

    tTopology device;
    std::vector<tText> names;  // endpoints first
    std::map<u32, u32> blocked;
};

TEST(PathManagerRouteSearch, FindsTheRoutesOfTheRecursiveSearchesOnRandomTopologies)
{
    tLeakCheck leaks;
    u64 judged = 0;
    u64 routed = 0;
    for (u32 seed = 1; seed <= 2000; ++seed) {
        tRandomDevice random(seed);
        tDevice d(random.device);
        ASSERT_EQ(d.loadStatus.getCode(), 0) << "seed " << seed;
        d.reservation.conflicts = random.blocked;
        tRecursiveSearch reference(d);
        const u32 endpoints = static_cast<u32>(
            std::count_if(random.names.begin(), random.names.end(), [](const tText& n) { return n[0] == u'e'; }));
        auto compare = [&] {
            for (u32 a = 0; a < endpoints; ++a) {
                // The other endpoints, and one routing channel, which only the existence test may judge.
                for (u32 b = 0; b < endpoints + 1 && b < random.names.size(); ++b) {
                    if (a == b) continue;
                    const tText& from = random.names[a];
                    const tText& to = random.names[b];
                    const bool routingEnd = b == endpoints;
                    const bool possible = reference.isRoutePossible(from, to, 0);
                    u32 length = 0;
                    tRouteText route;
                    const bool found = !routingEnd && reference.findShortestRoute(from, to, 0, length, route);
                    ASSERT_EQ(reference.status.getCode(), 0) << "seed " << seed;

                    tTerminalActions list = requests({connect(from, to)});
                    const nQVMARL100::tPathCapability capability = d.find(list);
                    ASSERT_EQ(d.status.getCode(), 0) << "seed " << seed;
                    const std::string what =
                        "seed " + std::to_string(seed) + " " + nQVHost::narrow(from) + " to " + nQVHost::narrow(to);
                    ++judged;
                    if (d.matrix().areConnected(from, to) != 0) {
                        EXPECT_EQ(capability, nQVMARL100::kPathExists) << what;
                    } else if (!possible) {
                        EXPECT_EQ(capability, nQVMARL100::kPathUnsupported) << what;
                    } else if (routingEnd) {
                        EXPECT_EQ(capability, nQVMARL100::kChannelNotAvailable) << what;
                    } else if (!found) {
                        EXPECT_EQ(capability, nQVMARL100::kResourceInUse) << what;
                    } else {
                        ++routed;
                        EXPECT_EQ(capability, nQVMARL100::kPathAvailable) << what;
                        EXPECT_EQ(routeOf(list[0].path), route) << what;
                        EXPECT_EQ(route.size(), length + 1u) << what;
                    }
                }
            }
        };
        compare();
        // Connecting along the route found and disconnecting again leaves the device as it was;
        // the searches agree with the route in place too.
        if (seed % 10 != 0) continue;
        const nQVHost::tSwitchStateImage before = d.content();
        tTerminalActions list = requests({connect(random.names[0], random.names[1])});
        d.run(list);
        if (d.status.isNotFatal()) {
            compare();
            list = requests({disconnect(random.names[1], random.names[0])});
            d.run(list);
            EXPECT_EQ(d.status.getCode(), 0) << "seed " << seed;
        }
        d.status.clear();
        EXPECT_EQ(d.content(), before) << "seed " << seed;
    }
    // The topologies exercise both answers.
    EXPECT_GT(routed, judged / 10);
    EXPECT_LT(routed, judged - judged / 10);
}

TEST(PathManagerRouteSearch, AWalkThroughAMUXCommonTwiceDoesNotShortenTheRoute)
{
    // From i0 the MUX common m leads only back to itself (over r) before it may reach i1; the
    // distance over such walks is a bound below the shortest route, which the search must reach.
    tTopology device;
    device.channel(u"i0");
    device.channel(u"i1");
    routing(device, {u"m", u"r", u"p", u"q", u"s", u"u"});
    for (auto [a, b] : {std::pair{u"i0", u"m"}, {u"i1", u"m"}, {u"m", u"r"}, {u"i0", u"p"}, {u"p", u"q"}, {u"q", u"s"},
             {u"s", u"u"}, {u"u", u"i1"}})
        hop(device, a, b);
    device.mux(u"m", {u"i0", u"i1"});
    tDevice d(device);
    tRecursiveSearch reference(d);
    u32 length = 0;
    tRouteText route;
    ASSERT_TRUE(reference.findShortestRoute(u"i0", u"i1", 0, length, route));
    EXPECT_EQ(route, (tRouteText{u"i0", u"p", u"q", u"s", u"u", u"i1"}));
    d.run(connect(u"i0", u"i1"));
    ASSERT_EQ(d.status.getCode(), 0);
    EXPECT_EQ(routeOf(d.last[0].path), route);
}

TEST(PathManagerRouteSearch, ChecksTheLinesOfNoHopThatTheRecursiveSearchLeavesAlone)
{
    // The recursive search takes s, r1, t and never looks at the lined hops beyond r1, which a
    // reservation that refuses every line would fail: one towards the target, one between routing
    // channels.
    tTopology device;
    device.channel(u"s");
    device.channel(u"t");
    routing(device, {u"r1", u"r2", u"r3"});
    hop(device, u"s", u"r1");
    hop(device, u"r1", u"t");
    hop(device, u"r1", u"r2", {0});
    hop(device, u"r2", u"r3");
    hop(device, u"r3", u"t", {1});
    tDevice d(device);
    nQVKOR100::tUnsupportedAnalogBusReservation unsupported;
    tTerminalActions list = requests({connect(u"s", u"t")});
    nQVKOR100::tPathManager::getRelayActions(list, d.relayActions, *d.state, unsupported, d.status);
    ASSERT_EQ(d.status.getCode(), 0);
    EXPECT_EQ(routeOf(list[0].path), (tRouteText{u"s", u"r1", u"t"}));
}

// Eight rows and thirty-two columns reserved for routing, reached from s through r0: enumerating
// their simple paths takes about 2e16 steps.
tTopology routingMatrix(bool targetReachable, bool targetBlocked)
{
    tTopology device;
    tMatrixNames m = device.matrix({.rows = 8, .columns = 32});
    device.reserveForRouting(m.rows);
    device.reserveForRouting(m.columns);
    device.channel(u"s");
    device.channel(u"t");
    device.relay(u"ks", device.nextRelayNumber());
    device.connection(u"s", u"r0").relays(u"ks");
    if (targetReachable) {
        device.relay(u"kt", device.nextRelayNumber()).lines({targetBlocked ? 9u : 8u});
        device.connection(u"c31", u"t").relays(u"kt");
    }
    return device;
}

TEST(PathManagerRouteSearch, AnswersAtOnceWhereTheRecursiveSearchWouldNotEnd)
{
    {
        tDevice d(routingMatrix(false, false));
        tTerminalActions list = requests({connect(u"s", u"t")});
        EXPECT_EQ(d.find(list), nQVMARL100::kPathUnsupported);
        d.run(connect(u"s", u"t"));
        EXPECT_EQ(d.status.getCode(), -200180);
    }
    {
        tDevice d(routingMatrix(true, true));
        d.reservation.conflicts = {{9, 1}};
        tTerminalActions list = requests({connect(u"s", u"t")});
        EXPECT_EQ(d.find(list), nQVMARL100::kResourceInUse);
        d.run(connect(u"s", u"t"));
        EXPECT_EQ(d.status.getCode(), -200180);
    }
    {
        tDevice d(routingMatrix(true, false));
        d.run(connect(u"s", u"t"));
        ASSERT_EQ(d.status.getCode(), 0);
        EXPECT_EQ(routeOf(d.last[0].path), (tRouteText{u"s", u"r0", u"c31", u"t"}));
    }
    {
        // t is an input of the MUX whose common m joins c31, another input, and a routing spur x: a
        // walk c31, m, x, m, t reaches t, but a route cannot pass m twice.
        tTopology device = routingMatrix(false, false);
        routing(device, {u"m", u"x"});
        hop(device, u"c31", u"m");
        hop(device, u"m", u"t");
        hop(device, u"m", u"x");
        device.mux(u"m", {u"c31", u"t"});
        tDevice d(device);
        tTerminalActions list = requests({connect(u"s", u"t")});
        EXPECT_EQ(d.find(list), nQVMARL100::kPathUnsupported);
        d.run(connect(u"s", u"t"));
        EXPECT_EQ(d.status.getCode(), -200180);
    }
}

TEST(PathManagerRouteSearch, AMUXEnteredFromAnInputWithinAnotherMUXsDistanceRulesTheRouteOut)
{
    // Twelve routing channels in the clique: enumerating the simple paths within the bounds that
    // the walks allow takes hours.
    tDevice d(nQVHost::muxGadget(12));
    const nQVHost::tSwitchStateImage before = d.content();
    tTerminalActions list = requests({connect(u"s", u"t")});
    EXPECT_EQ(d.find(list), nQVMARL100::kPathUnsupported);
    EXPECT_EQ(d.status.getCode(), 0);
    d.run(connect(u"s", u"t"));
    EXPECT_EQ(d.status.getCode(), -200180);
    d.status.clear();
    EXPECT_EQ(d.content(), before);
}

// The first hop out of s claims line 3 shared and the only hop into t claims it exclusively: no
// route, but only the walk through every order of the clique shows it. The search gives up with
// the channel pair and leaves the device as it was.
TEST(PathManagerRouteSearch, ASearchThatRunsOutOfWorkSaysSoAndChangesNothing)
{
    tLeakCheck leaks;
    const tTopology device = nQVHost::claimGadget(0, 14);
    tDevice d(device);
    const nQVHost::tSwitchStateImage before = d.content();
    d.run(connect(u"s", u"t"));
    EXPECT_EQ(d.status.getCode(), nQVKOR100::kStatusRouteSearchTooLong);
    EXPECT_EQ(reportedTexts(d.status, nQVKOR100::nUsage::kChannelPair), (std::vector<tText>{u"s", u"t"}));
    EXPECT_TRUE(d.relayActions.empty());
    EXPECT_TRUE(d.reservation.held.empty());
    d.status.clear();
    EXPECT_EQ(d.content(), before);
    tTerminalActions list = requests({connect(u"s", u"t")});
    d.find(list);
    EXPECT_EQ(d.status.getCode(), nQVKOR100::kStatusRouteSearchTooLong);
    d.status.clear();
    EXPECT_EQ(d.content(), before);
}

}  // namespace
