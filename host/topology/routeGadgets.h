// Topologies on which a route search that only enumerates simple paths within a bound would not end
// in any useful time: a clique of routing channels hangs off a MUX common channel x, and every walk
// that seems to lead from x to the target t passes a MUX common channel twice. Shared by the tests
// and the benchmarks.
#pragma once

#include "host/topology/tTopology.h"

#include <string>
#include <vector>

namespace nQVHost {

namespace nGadget {

inline void hop(tTopology& device, std::u16string_view a, std::u16string_view b, std::vector<u32> lines = {})
{
    tText relay = u"k";
    relay.append(a).append(u"_").append(b);
    device.relay(relay, device.nextRelayNumber()).lines(std::move(lines));
    device.connection(a, b).relays(relay);
}

// Endpoints s and t, the routing channels, the hops, the MUXes x over {p, q} and y over {a, b}, and
// `clique` routing channels n0, n1, ... joined to x and to each other.
inline tTopology build(std::initializer_list<std::u16string_view> routing,
    std::initializer_list<std::pair<std::u16string_view, std::u16string_view>> hops, u32 clique)
{
    tTopology device;
    device.topologyName(u"gadget");
    device.channel(u"s");
    device.channel(u"t");
    for (std::u16string_view channel : routing) device.channel(channel).reservedForRouting();
    for (auto [a, b] : hops) hop(device, a, b);
    std::vector<tText> members;
    for (u32 i = 0; i < clique; ++i) {
        tText member = u"n";
        for (char digit : std::to_string(i)) member.push_back(static_cast<char16_t>(digit));
        members.push_back(member);
        device.channel(members.back()).reservedForRouting();
        hop(device, u"x", members.back());
        for (u32 j = 0; j < i; ++j) hop(device, members[j], members.back());
    }
    device.mux(u"x", {u"p", u"q"});
    device.mux(u"y", {u"a", u"b"});
    return device;
}

}  // namespace nGadget

// Hops s-p, p-x, q-x, x-a, a-y, y-b, b-t and y-z. No route from s to t: entered from p, x may not
// go on to q, and entered from a, y may not go on to b. A walk y, z, y, b looks like a way on from
// y, and so from x into the clique, unless y's distance is measured without y.
inline tTopology muxGadget(u32 clique)
{
    return nGadget::build({u"p", u"q", u"x", u"a", u"y", u"b", u"z"},
        {{u"s", u"p"}, {u"p", u"x"}, {u"q", u"x"}, {u"x", u"a"}, {u"a", u"y"}, {u"y", u"b"}, {u"b", u"t"},
            {u"y", u"z"}},
        clique);
}

// s shares the bus: its hop to c0 claims line 3 shared, and the only hop into t, z-t, claims it
// exclusively, which one owner cannot hold together. No route, but the distances do not see it:
// s, a chain c0 ... c(chain - 1) whose hops claim line 4, then a clique r0, r1, ... whose hops,
// and theirs to z, claim line 5. Every order of the clique leads to z.
inline tTopology claimGadget(u32 chain, u32 clique)
{
    tTopology device;
    device.topologyName(u"claims");
    device.channel(u"s").sharingCapable().analogBusSharing();
    device.channel(u"t");
    device.channel(u"z").reservedForRouting();
    nGadget::hop(device, u"z", u"t", {3});
    tText last = u"s";
    for (u32 i = 0; i < chain; ++i) {
        const tText link = numbered(u"c", i);
        device.channel(link).reservedForRouting();
        nGadget::hop(device, last, link, {i == 0 ? 3u : 4u});
        last = link;
    }
    std::vector<tText> members;
    for (u32 i = 0; i < clique; ++i) {
        members.push_back(numbered(u"r", i));
        device.channel(members.back()).reservedForRouting();
        nGadget::hop(device, members.back(), u"z", {5});
        for (u32 j = 0; j < i; ++j) nGadget::hop(device, members[j], members.back(), {5});
    }
    nGadget::hop(device, last, members.front(), {last == u"s" ? 3u : 4u});
    return device;
}

}  // namespace nQVHost
