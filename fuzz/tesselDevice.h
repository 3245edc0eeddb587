// The Tessel device that the Tessel target configures: cards of type 29968 in slots 2 and 4 of the
// carrier model, one bank of non-latching relays each; the common channels of the first card own
// their relays, which use analog-bus line 3, so that a route also reserves a line on the carrier.
#pragma once

#include "host/requests/tDriverRequests.h"
#include "host/topology/tTopology.h"
#include "tests/support/tesselDeviceBench.h"

#include <vector>

namespace nQVFuzz {

inline const std::vector<u32> kTesselSlots = {2, 4};

inline nQVHost::tTopology tesselTopology()
{
    using nQVTest::tTesselDeviceBench;
    nQVHost::tTopology topology(nQVHost::tRelayStateKind::kTessel);
    topology.topologyName(u"tessel2x4");
    topology.nonLatchingSwitch(1);
    tTesselDeviceBench::describeCard(topology, 1, 1, {3}, true);
    tTesselDeviceBench::describeCard(topology, 2, 1, {});
    return topology;
}

inline nQVHost::tConfiguration tesselConfiguration()
{
    nQVHost::tConfiguration configuration;
    configuration.productID = nQVTest::tTesselDeviceBench::kCardType;
    configuration.simulated = 0;
    configuration.commandClass = nQVTest::tTesselDeviceBench::kCommandClass;
    return configuration;
}

}  // namespace nQVFuzz
