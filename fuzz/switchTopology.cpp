/*
 * Builds a fresh topology and configuration on each call, and keeps the modelled module in the
 * device tree while a tModuleInSlot lives.
 */
#include "fuzz/switchTopology.h"

#include "platform/vek/deviceTreeControl.h"

namespace nQVFuzz {

nQVHost::tTopology matrixTopology()
{
    nQVHost::tTopology topology;
    topology.topologyName(u"matrix4x4");
    topology.matrix({.rows = 4, .columns = 4});
    topology.reserveForRouting({u"c3"});
    topology.timing().closeSettling = 300;
    topology.nonLatchingSwitch(1);
    topology.hardwareStateValid(1);
    return topology;
}

nQVHost::tConfiguration matrixConfiguration()
{
    nQVHost::tConfiguration configuration;
    configuration.simulated = 0;
    configuration.setting8 = 1;
    configuration.commandClass = kCommandClass;
    return configuration;
}

tModuleInSlot::tModuleInSlot()
{
    // The tree gets the address of the member slot_, so this object must outlive the drivers on
    // the device; the targets declare it before them.
    nQVVEK100::nTest::addDevice(kDeviceID, nQVVEK100::kNoDeviceID, nQVVEK100::nTest::tDeviceBus::kModel, &slot_);
}

tModuleInSlot::~tModuleInSlot() { nQVVEK100::nTest::removeDevice(kDeviceID); }

}  // namespace nQVFuzz
