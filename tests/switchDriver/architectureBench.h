// What the tests of the architecture drivers share: a driver of the module's classes created by
// name, a device GUID as the platform gives it to a module's node, and a multiplexer topology.
#pragma once

#include "host/topology/tTopology.h"
#include "lib/utils/nVekTree.h"
#include "supervisors/tFIFOSettings.h"
#include "tests/support/driverBench.h"

#include <gtest/gtest.h>

namespace nQVTest {

// A driver of the class, created as the framework creates one and initialised on the device.
inline tCreatedDriver createNamedDriver(const char* className, u32 deviceID, const nQVULM100::tGUID& guid = kDriverGUID)
{
    tCreatedDriver created;
    i32 code = 0;
    nQVULM100::tObject* object = nQVULM100::tClass::forName(className, code).newInstance(code);
    created.driver = nQVULM100::brokerCast<nQVFENRA100::iDriver>(object);
    EXPECT_NE(created.driver, nullptr) << className;
    created.requests = std::make_unique<nQVHost::tDriverRequests>(*created.driver);
    nQVTESK100::tStatus2 status;
    created.requests->initialize(guid, deviceID, status);
    EXPECT_EQ(status.getCode(), 0) << "initialize";
    return created;
}

// The GUID block of a module's node: a u32 0, a u32 16, the 16 bytes.
inline void giveGUID(nQVVEK100::iDevice* device, const nQVULM100::tGUID& guid = kDriverGUID)
{
    std::vector<u8> block = {0, 0, 0, 0, 16, 0, 0, 0};
    for (u8 b : guid.bytes()) block.push_back(b);
    nQVTESK100::tStatus2 status;
    device->setBlockAttribute(nVekTree::kGUIDAttribute, block.data(), block.size(), status);
    EXPECT_EQ(status.getCode(), 0);
}

// A multiplexer com over ch0 to ch3 whose relays are k<first + input>, among relays k0 to
// k<relays - 1>.
inline nQVHost::tTopology multiplexerOf(u32 first, u32 relays, std::u16string topologyName)
{
    nQVHost::tTopology device;
    device.topologyName(std::move(topologyName));
    for (u32 n = 0; n < relays; ++n) device.relay(nQVHost::numbered(u"k", n), n);
    device.channel(u"com");
    for (u32 input = 0; input < 4; ++input) {
        nQVHost::tText channel = nQVHost::numbered(u"ch", input);
        device.channel(channel);
        device.connection(u"com", channel).relays(nQVHost::numbered(u"k", first + input));
    }
    device.timing().closeSettling = 300;
    device.nonLatchingSwitch(1);
    return device;
}

inline nQVHost::tConfiguration realConfiguration(const char* commandClass, u32 creationValue = 0)
{
    nQVHost::tConfiguration configuration;
    configuration.simulated = 0;
    configuration.commandClass = commandClass;
    configuration.primitiveCreationValue = creationValue;
    return configuration;
}

// The settings of a scan of the actions on the device, run once.
inline nQVKOR100::tFIFOSettings scanOf(const nQVULM100::tGUID& guid, std::u16string_view topologyName,
    const char* commandClass, const nQVKOR100::tTerminalActions& actions, u32 continuous = 0)
{
    nQVKOR100::tFIFOSettings settings;
    nQVTESK100::tStatus2 status;
    settings.setDeviceGUID(guid, status);
    settings.setTopologyName(topologyName, status);
    settings.setCommandClass(commandClass, status);
    settings.setTerminalPathActions(actions, status);
    settings.setContinuous(continuous, status);
    settings.setMaxScanlistEntryExecuteTime(5000, status);
    EXPECT_EQ(status.getCode(), 0) << "scan settings";
    return settings;
}

}  // namespace nQVTest
