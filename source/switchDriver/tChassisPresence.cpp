/*
 * Obtains the bus registration and endpoint selected by bits, and later gives back what it holds.
 * The members registered_ and endpoint_ are the record that release goes by, so bringUp sets each
 * only as it obtains that part.
 */
#include "switchDriver/tChassisPresence.h"

namespace nQVKOR100 {

tChassisPresence::~tChassisPresence()
{
    // The driver releases before it goes; an endpoint left here has no registration to undo.
    nQVSARP100::tInterconnectBusEndpointFactory::destroy(endpoint_);
}

void tChassisPresence::bringUp(nQVVEK100::iDevice* device, u32 parts, tStatus2& status) noexcept
{
    if (status.isFatal()) return;
    if ((parts & kChassisRegistration) != 0) {
        communicator_ = nQVTOLM100::tHWDriver::getCommunicatorIdentifierFromParent(device, status);
        nQVTOLM100::tModuleDriver::registerWithInterconnectBus(communicator_, device, status);
        if (status.isFatal()) return;
        registered_ = 1;
    }
    if ((parts & kEndpoint) == 0) return;
    // With an endpoint left over, parts 7 raises the error, while parts 3 keeps the old endpoint
    // and reports nothing.
    if (endpoint_ != nullptr) {
        if ((parts & kRefuseSecondEndpoint) != 0) setError(status, kStatusInvalidArgument);
        return;
    }
    endpoint_ = nSARPHelpers::createInterconnectBusEndpoint(device, status);
}

void tChassisPresence::release(nQVVEK100::iDevice* device, tStatus2& status) noexcept
{
    if (registered_ != 0) {
        runAlways(status, [&](tStatus2& own) {
            nQVTOLM100::tModuleDriver::unregisterWithInterconnectBus(communicator_, device, own);
        });
        // Cleared even when unregistering failed, so a second release does not try again.
        registered_ = 0;
    }
    if (endpoint_ != nullptr) {
        nQVSARP100::tInterconnectBusEndpointFactory::destroy(endpoint_);
        endpoint_ = nullptr;
    }
}

}  // namespace nQVKOR100
