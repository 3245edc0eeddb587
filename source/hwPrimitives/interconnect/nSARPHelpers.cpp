/*
 * Asks the platform's libraries for bus names and endpoints on behalf of a device, passing one
 * status through each chain of calls. After a call to the interconnect library, translateStatus
 * runs last, so that its table sees the code the call left. The name of the chassis interconnect
 * bus comes from the chassis driver instead, and its codes are not translated.
 */
#include "hwPrimitives/interconnect/nSARPHelpers.h"

#include "lib/utils/nVekTree.h"
#include "platform/tolm/chassisDriver.h"
#include "platform/vek/guid.h"

namespace nSARPHelpers {

using namespace nQVKOR100;
using nQVVEK100::tNString;

namespace {

// Trigger-bus naming: the bus kind and its default, four characters each.
constexpr u32 kTriggerBusKind = 0x74726967;  // "trig"
constexpr u32 kDefaultBusKind = 0x64666C74;  // "dflt"
constexpr u32 kAllowDefault = 1;

// Ranges of the library's codes and the driver's code for each.
struct tTranslation {
    // Both ends belong to the range, so a single code is a row with equal ends.
    i32 lowest;
    i32 highest;
    i32 code;
};
constexpr tTranslation kTranslations[] = {
    {-54023, -54020, kStatusTriggerRouteRefused},
    {-54012, -54012, kStatusTriggerRouteTaken},
    {-54011, -54011, kStatusTriggerRouteRefused},
    {-54010, -54010, kStatusTriggerRouteTaken},
    {-54002, -54000, kStatusTriggerRouteRefused},
    {-50000, -50000, kStatusInterconnectFailed},
};

}  // namespace

void translateStatus(const nQVULM100::tGUID& guid, tStatus2& status) noexcept
{
    i32 held = status.getCode();
    for (const tTranslation& row : kTranslations) {
        // The ranges do not overlap, so the order of the rows is free. For example, -54001 lies in
        // the row from -54002 to -54000 and becomes kStatusTriggerRouteRefused, while -54003 and 0
        // match no row and stay.
        if (held < row.lowest || held > row.highest) continue;
        // The held code has to go first, so that the one raised next takes its place.
        status.clear();
        raise(row.code, guid, {}, status, __FILE__, __LINE__);
        return;
    }
}

tNString getInterconnectBusName(nQVVEK100::iDevice* device, tStatus2& status) noexcept
{
    tNString name;
    nQVTOLM100::tCommunicatorIdentifier identifier =
        nQVTOLM100::tHWDriver::getCommunicatorIdentifierFromParent(device, status);
    u32 chassis = nQVTOLM100::tModuleDriver::getChassisAddress(device, status);
    if (name.failed()) setOutOfMemory(status);
    nQVTOLM100::tChassisDriver::getInterconnectBusName(identifier, chassis, name, status);
    return name;
}

tNString getTriggerBusName(const nQVSARP100::tInterconnectBusEndpoint* endpoint, tStatus2& status) noexcept
{
    tNString name;
    if (status.isFatal() || endpoint == nullptr) return name;
    tNString answer;
    nQVSARP_1_4::iDeviceInterconnectManager::getInstance().getBusName(
        *endpoint, kTriggerBusKind, kDefaultBusKind, kAllowDefault, answer, status);
    name.assign(answer.str());
    // No device is known here, so the null GUID is passed and the report gets no GUID item.
    translateStatus(nQVULM100::tGUID(), status);
    return name;
}

nQVSARP100::tInterconnectBusEndpoint* createInterconnectBusEndpoint(
    nQVVEK100::iDevice* device, tStatus2& status) noexcept
{
    nQVULM100::tGUID guid = nQVVEK100::tSSGUID::generateGUID(status);
    nQVULM100::tGUID fromNode;
    nVekTree::readGUIDAttribute(device, fromNode, status);
    // The generated GUID gives way to the node's unless the status holds an error. The reader's
    // -50104 matches no row of the table, so translateStatus below hands it on unchanged.
    if (status.isNotFatal()) guid = fromNode;
    tNString name;
    tNString kind;
    tNString location;
    nQVSARP100::tInterconnectBusEndpoint* endpoint =
        nQVSARP100::tInterconnectBusEndpointFactory::createByDevicePointer(device, status, guid, name, kind, location);
    translateStatus(guid, status);
    return endpoint;
}

}  // namespace nSARPHelpers
