// Benches that put a modelled module behind the driver's storage factories: a PXI device in the
// device tree whose bus forwards to a module model, or a module in a slot of a modelled VOLX chassis
// reached through its communicator. A bench runs on the virtual clock and, when it ends, takes its
// devices and chassis away; declare it after the leak check and before the objects under test.
#pragma once

#include "host/models/tCARegisters.h"
#include "host/models/tPXIModuleModel.h"
#include "host/models/tVOLXChassisModel.h"
#include "platform/tolm/chassisControl.h"
#include "platform/vek/deviceTreeControl.h"
#include "platform/vek/time.h"
#include "platform/vek/timeControl.h"
#include "registers/tPXIHWStorageFactory.h"
#include "registers/tVOLXHWStorageFactory.h"

#include <gtest/gtest.h>

#include <memory>

namespace nQVTest {

using nQVTOLM100::iHWStorage;

// Switches to the virtual clock for the scope.
class tVirtualClock {
public:
    tVirtualClock() { nQVVEK100::nTest::useVirtualClock(true); }
    ~tVirtualClock() { nQVVEK100::nTest::useVirtualClock(false); }
    tVirtualClock(const tVirtualClock&) = delete;
    tVirtualClock& operator=(const tVirtualClock&) = delete;
    static u64 nowUs() { return nQVVEK100::currentTime(nQVVEK100::tTimeUnit::kMicroseconds); }
};

// For the scope, a clock read moves the virtual clock by `readNs` and a yield by `yieldNs`: a wait
// of seconds then takes thousands of looks, not millions.
class tCoarseClock {
public:
    tCoarseClock(u64 readNs, u64 yieldNs) { nQVVEK100::nTest::setVirtualSteps(readNs, yieldNs); }
    ~tCoarseClock()
    {
        nQVVEK100::nTest::setVirtualSteps(nQVVEK100::nTest::kVirtualStepNs, nQVVEK100::nTest::kVirtualStepNs);
    }
    tCoarseClock(const tCoarseClock&) = delete;
    tCoarseClock& operator=(const tCoarseClock&) = delete;
};

// For the scope, the context may not sleep: the sleeping time waster refuses to wait, as it does
// where a kernel may not block.
class tSleepingRefused {
public:
    tSleepingRefused() { nQVVEK100::nTest::allowSleeping(false); }
    ~tSleepingRefused() { nQVVEK100::nTest::allowSleeping(true); }
    tSleepingRefused(const tSleepingRefused&) = delete;
    tSleepingRefused& operator=(const tSleepingRefused&) = delete;
};

// A PXI device (id kDeviceID) whose bus reaches `module`.
class tPXIBench {
public:
    static constexpr u32 kDeviceID = 7;

    tPXIBench(nQVHost::iRegisterSide& registers, u32 registerBits) : model(registers, registerBits)
    {
        nQVVEK100::nTest::addDevice(kDeviceID, nQVVEK100::kNoDeviceID, nQVVEK100::nTest::tDeviceBus::kModel, &model);
    }
    ~tPXIBench() { nQVVEK100::nTest::removeDevice(kDeviceID); }
    tPXIBench(const tPXIBench&) = delete;
    tPXIBench& operator=(const tPXIBench&) = delete;

    nQVVEK100::iDevice* device()
    {
        nQVKOR100::tStatus2 status;
        return nQVVEK100::iDeviceTree::getDeviceTree().getDevice(kDeviceID, status);
    }

    tVirtualClock clock;
    nQVHost::tPXIModuleModel model;
};

// A chassis (device kChassisID, communicator kCommunicator) with a module device (kModuleID) in
// slot kSlot of chassis address kChassisAddress.
class tVOLXBench {
public:
    static constexpr u32 kChassisID = 20;
    static constexpr u32 kModuleDeviceID = 21;
    static constexpr u32 kCommunicator = 5;
    static constexpr u32 kChassisAddress = 2;
    static constexpr u32 kSlot = 4;
    static constexpr u32 kModuleID = 0x3141;

    explicit tVOLXBench(nQVHost::tLoggedRegisters& registers)
    {
        using namespace nQVVEK100::nTest;
        chassis.insert(kSlot, kModuleID, registers);
        nQVTOLM100::nTest::attachChassis(kCommunicator, &chassis);
        addDevice(kChassisID, nQVVEK100::kNoDeviceID, tDeviceBus::kNone);
        addDevice(kModuleDeviceID, kChassisID, tDeviceBus::kNone);
        nQVKOR100::tStatus2 status;
        nQVVEK100::iDeviceTree& tree = nQVVEK100::iDeviceTree::getDeviceTree();
        tree.getDevice(kChassisID, status)->setU32Attribute(nQVTOLM100::kCommunicatorAttribute, kCommunicator, status);
        nQVVEK100::iDevice* module = tree.getDevice(kModuleDeviceID, status);
        module->setU32Attribute(nQVTOLM100::kChassisAddressAttribute, kChassisAddress, status);
        module->setU32Attribute(nQVTOLM100::kSlotAttribute, kSlot, status);
    }
    ~tVOLXBench()
    {
        nQVVEK100::nTest::removeDevice(kModuleDeviceID);
        nQVVEK100::nTest::removeDevice(kChassisID);
        nQVTOLM100::nTest::attachChassis(kCommunicator, nullptr);
    }
    tVOLXBench(const tVOLXBench&) = delete;
    tVOLXBench& operator=(const tVOLXBench&) = delete;

    nQVVEK100::iDevice* device()
    {
        nQVKOR100::tStatus2 status;
        return nQVVEK100::iDeviceTree::getDeviceTree().getDevice(kModuleDeviceID, status);
    }

    tVirtualClock clock;
    nQVHost::tVOLXChassisModel chassis;
};

// Owns the storages a test made through a factory.
struct tStorageDeleter {
    void operator()(nQVKOR100::tHWStorageWithSimulation* storage) const { delete storage; }
};
using tStoragePtr = std::unique_ptr<nQVKOR100::tHWStorageWithSimulation, tStorageDeleter>;

inline tStoragePtr makeStorage(
    nQVKOR100::iHWStorageFactory& factory, u32 reg, iHWStorage::tAccess access, u32 width = 32)
{
    nQVKOR100::tStatus2 status;
    auto volatility = access == iHWStorage::kWriteOnly ? iHWStorage::kNotVolatile : iHWStorage::kVolatile;
    tStoragePtr storage(factory.createStorage(width, access, volatility, reg, status));
    EXPECT_EQ(status.getCode(), 0);
    return storage;
}

}  // namespace nQVTest
