// CA2 devices on eight threads at once, each created by name from the module's classes, configured
// on a modelled PXI module of its own, switched and destroyed, over and over: the registries, the
// broker, the device tree and the stand-in's allocator are shared by all of them.
#include "platform/vek/deviceTreeControl.h"
#include "platform/vek/threadControl.h"
#include "platform/vek/timeControl.h"
#include "tests/support/leakCheck.h"
#include "tests/switchDriver/modelledDriver.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using nQVTESK100::tStatus2;
using namespace nQVTest;

constexpr u32 kThreads = 8;
constexpr u32 kFirstDeviceID = 100;

nQVHost::tConfiguration realConfiguration()
{
    nQVHost::tConfiguration configuration;
    configuration.simulated = 0;
    configuration.setting8 = 1;
    configuration.commandClass = "nQVKOR100::nCA2CommandSeeds::tK41Command";
    return configuration;
}

// A modelled CA2 module in a PXI slot of its own, as device kFirstDeviceID + n.
struct tThreadModule {
    explicit tThreadModule(u8 n) : id(kFirstDeviceID + n)
    {
        nQVVEK100::nTest::addDevice(id, nQVVEK100::kNoDeviceID, nQVVEK100::nTest::tDeviceBus::kModel, &model);
        std::vector<u8> guid(nVekTree::kGUIDBlockBytes, n);
        tStatus2 status;
        nQVVEK100::iDeviceTree::getDeviceTree()
            .getDevice(id, status)
            ->setBlockAttribute(nVekTree::kGUIDAttribute, guid.data(), guid.size(), status);
    }
    ~tThreadModule() { nQVVEK100::nTest::removeDevice(id); }
    tThreadModule(const tThreadModule&) = delete;
    tThreadModule& operator=(const tThreadModule&) = delete;

    u32 id;
    nQVHost::tCARegisters registers{nQVHost::tCAArchitecture::kCA2, false};
    nQVHost::tPXIModuleModel model{registers, 32};
};

// One life of a device: each connect closes the input's relay on the module and its disconnect
// opens it again. The first error ends the life; its code is the answer.
i32 deviceLife(u8 n, tThreadModule& module)
{
    const nQVULM100::tGUID guid(std::array<u8, 16>{0x7E, n, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, n});
    nQVHost::tNamedDriver driver("nQVKOR100::tCA2DriverPXI");
    if (!driver) return -1;
    tStatus2 status;
    driver.requests->initialize(guid, module.id, status);
    driver.requests->configure(realConfiguration(), multiplexer(), status);
    for (u32 input = 0; input < 4 && status.isNotFatal(); ++input) {
        nQVHost::tText channel = nQVHost::numbered(u"ch", input);
        driver.requests->connect(u"com", channel, status);
        if (status.isNotFatal() && !module.registers.isClosed(input)) return -2;
        driver.requests->disconnect(u"com", channel, status);
        if (status.isNotFatal() && module.registers.isClosed(input)) return -3;
    }
    return status.getCode();
}

// Every thread runs `lives` lives on its own module; the codes of all of them, by thread.
std::vector<std::vector<i32>> runOnEightThreads(u32 lives)
{
    std::vector<std::vector<i32>> codes(kThreads);
    std::vector<std::thread> threads;
    for (u8 n = 0; n < kThreads; ++n)
        threads.emplace_back([n, lives, &codes] {
            tThreadModule module(n);
            for (u32 life = 0; life < lives; ++life) codes[n].push_back(deviceLife(n, module));
        });
    for (std::thread& thread : threads) thread.join();
    return codes;
}

TEST(CA2DevicesOnThreads, EightThreadsConfigureSwitchAndDestroyDevicesAndNothingIsLeftHeld)
{
    nQVVEK100::nTest::useVirtualClock(true);
    // The first round grows the registries' tables to eight devices; they keep them until unload.
    runOnEightThreads(1);
    {
        tLeakCheck leaks;
        const std::vector<i32> allGood(5, 0);
        for (const std::vector<i32>& codes : runOnEightThreads(5)) EXPECT_EQ(codes, allGood);
        EXPECT_EQ(nQVVEK100::nTest::heldBuses(), 0u);
        EXPECT_EQ(nQVVEK100::nTest::heldLocks(), 0u);
    }
    nQVVEK100::nTest::useVirtualClock(false);
}

}  // namespace
