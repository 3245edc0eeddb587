// The scan of a configured CA2 driver on its modelled PXI module, as the framework sets it up: the
// driver's configuration, and the FIFO settings of a scan on the multiplexer, com to ch0, a wait
// for a software trigger, then com to ch1.
#pragma once

#include "host/requests/tDriverRequests.h"
#include "supervisors/tFIFOSettings.h"
#include "tests/pathManager/pathFixtures.h"
#include "tests/switchDriver/modelledDriver.h"

namespace nQVTest {

inline constexpr const char* kScanCommandClass = "nQVKOR100::nCA2CommandSeeds::tK41Command";
inline constexpr u32 kScanSoftwareTrigger = 1000;

inline nQVHost::tConfiguration scanDriverConfiguration()
{
    nQVHost::tConfiguration configuration;
    configuration.simulated = 0;
    configuration.setting8 = 1;
    configuration.commandClass = kScanCommandClass;
    return configuration;
}

inline nQVKOR100::tFIFOSettings scanDriverSettings(nQVKOR100::tStatus2& status)
{
    nQVKOR100::tFIFOSettings settings;
    settings.setDeviceGUID(kModelledDriverGUID, status);
    settings.setTopologyName(u"mux4", status);
    settings.setCommandClass(kScanCommandClass, status);
    settings.setTerminalPathActions(
        requests(
            {connect(u"com", u"ch0"), request(nQVKOR100::tAction::kWaitForTrigger, u"", u"", {}, kScanSoftwareTrigger),
                disconnect(u"com", u"ch0"), connect(u"com", u"ch1")}),
        status);
    settings.setContinuous(0, status);
    settings.setMaxScanlistEntryExecuteTime(5000, status);
    return settings;
}

}  // namespace nQVTest
