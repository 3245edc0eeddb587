// The driver's only contact with the device-interconnect library: a module's endpoint on the
// interconnect bus, the names of a chassis interconnect bus and of an endpoint's trigger bus, and
// the translation of the library's codes into the driver's own.
#pragma once

#include "platform/sarp/interconnect.h"
#include "platform/vek/deviceTree.h"
#include "platform/vek/tString.h"
#include "status/raisers.h"

namespace nSARPHelpers {

using nQVKOR100::tStatus2;

// The interconnect bus of the chassis that holds the module of `device`.
nQVVEK100::tNString getInterconnectBusName(nQVVEK100::iDevice* device, tStatus2& status) noexcept;
// The trigger bus of the endpoint; empty, and the status untouched, without an endpoint.
nQVVEK100::tNString getTriggerBusName(const nQVSARP100::tInterconnectBusEndpoint* endpoint, tStatus2& status) noexcept;
// The endpoint of the module, under the GUID of its device-tree node. A node without one leaves the
// reader's -50104, and with it no endpoint. The caller owns the endpoint and destroys it through the
// library's factory.
nQVSARP100::tInterconnectBusEndpoint* createInterconnectBusEndpoint(
    nQVVEK100::iDevice* device, tStatus2& status) noexcept;
// Replaces a code of the library by the driver's, with the GUID as report item unless it is null;
// every other code stays.
void translateStatus(const nQVULM100::tGUID& guid, tStatus2& status) noexcept;

}  // namespace nSARPHelpers
