// The dispatch of the numbered control requests: one table row for each code from 1000 to 1046.
#include "switchDriver/controlCodes.h"
#include "switchDriver/tDriver.h"

namespace nQVKOR100 {
namespace {

// Pairs a request code with the member function that serves it. The pointer has the parameter list
// that all handlers share, so a new handler must take both blocks and the status even if it
// ignores one of them.
struct tRow {
    u32 code;
    void (tDriver::*handler)(iControlParameterBlock*, iControlParameterBlock*, tStatus2&);
};

}  // namespace

// The lifecycle codes and 1044 and 1045 go through the virtual operations, so that a concrete
// driver's override is the one that runs. Codes without a row here go to handleUnknownControl.
tDriver::tHandler tDriver::getControlHandler(u32 code) noexcept
{
    // Static and constexpr, so a call sets nothing up. A pointer to a virtual member resolves by
    // the object's class at the time of the call, which is how an override is reached from this
    // one table. The code for the architecture generation has no row: a CA loader answers it
    // before forwarding, and a driver asked directly passes it to handleUnknownControl.
    static constexpr tRow kRows[] = {
        {kControlNothing, &tDriver::acceptQuietly},
        {kControlNothingEither, &tDriver::acceptQuietly},
        {kControlReload, &tDriver::reload},
        {kControlSerializeSwitchState, &tDriver::serializeSwitchState},
        {kControlConfigure, &tDriver::configure},
        {kControlDeploy, &tDriver::deploy},
        {kControlGetRelayStates, &tDriver::getRelayStates},
        {kControlGetRelayCounts, &tDriver::getRelayCounts},
        {kControlExecuteTerminalActions, &tDriver::executeTerminalActions},
        {kControlExecuteRelayActions, &tDriver::executeRelayActions},
        {kControlExecuteSettled, &tDriver::executeSettled},
        {kControlExecuteAndTestSettled, &tDriver::executeAndTestSettled},
        {kControlFindPath, &tDriver::findPath},
        {kControlSetSimulationMode, &tDriver::setSimulationMode},
        {kControlGetSimulated, &tDriver::getSimulated},
        {kControlSetChannelUsage, &tDriver::setChannelUsage},
        {kControlResetSwitch, &tDriver::resetSwitch},
        {kControlGetTopologyName, &tDriver::getTopologyName},
        {kControlRecreatePrimitives, &tDriver::recreatePrimitives},
        {kControlGetTopologyAndPaths, &tDriver::getTopologyAndPaths},
        {kControlGetPowerDownLatch, &tDriver::getPwrDownLatchRelaysAfterSettlingHandler},
        {kControlSetPowerDownLatch, &tDriver::setPwrDownLatchRelaysAfterSettlingHandler},
        {kControlRelayCountOperation, &tDriver::relayCountOperation},
        {kControlGetRelayDriveLimitOverride, &tDriver::getRelayDriveLimitOverride},
        {kControlSetRelayDriveLimitOverride, &tDriver::setRelayDriveLimitOverride},
        {kControlSetAnalogBusSharing, &tDriver::setAnalogBusSharing},
        {kControlGetAnalogBusSharing, &tDriver::getAnalogBusSharing},
        {kControlGetChannelUsage, &tDriver::getChannelUsage},
        {kControlGetChannelCount, &tDriver::getChannelCount},
        {kControlReadMeasuredValue, &tDriver::readMeasuredValue},
        {kControlGetInsertionLoss, &tDriver::getInsertionLoss},
        {kControlGetRelayUsageCount, &tDriver::getRelayUsageCount},
    };
    // A plain search in which the first match wins, so the order of the rows does not matter as
    // long as no code appears twice; a second row for the same code would never be reached.
    for (const tRow& row : kRows)
        if (row.code == code) return row.handler;
    // Null is the signal for control to fall back to handleUnknownControl; it is not an error by
    // itself.
    return nullptr;
}

// Looks up the handler and runs it on this object. The incoming status is not tested first, so a
// handler also runs when the caller passes in an earlier error and has to deal with that itself.
void tDriver::control(u32 code, iControlParameterBlock* in, iControlParameterBlock* out, tStatus2& status) noexcept
{
    if (tHandler handler = getControlHandler(code))
        (this->*handler)(in, out, status);
    else
        handleUnknownControl(code, in, out, status);
    // Every error leaves with a description; one that came without gets the driver GUID.
    if (status.isFatal() && status.getDescription() == nullptr) {
        // Trouble while building the description goes to the builder's own status, so it does not
        // mix with the error being described.
        tStatus2DescriptionBuilder description;
        nQVTESK100::tGUIDReportable item(driverGUID, description.status);
        description.addReportItem(nUsage::kDriverGUID, item, description.status);
        status.setDescription(description);
    }
}

// Leaves the status and both blocks untouched, so the two codes mapped to it succeed without an
// answer, even with null blocks.
void tDriver::acceptQuietly(iControlParameterBlock*, iControlParameterBlock*, tStatus2&) noexcept { }

}  // namespace nQVKOR100
