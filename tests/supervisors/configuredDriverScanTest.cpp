// A scan through a CA2 driver as the framework runs one: the driver is configured on its modelled
// PXI module and not deployed, and the FIFO supervisor takes the switch state and the FIFO
// primitive that configure registered, from its settings to the one is-done event.
#include "tests/supervisors/configuredDriverScan.h"
#include "supervisors/scanLock.h"
#include "supervisors/tFIFOSupervisor.h"
#include "tests/supervisors/scanBench.h"
#include "tests/support/leakCheck.h"
#include "tests/switchDriver/modelledDriver.h"

namespace {

using namespace nQVKOR100;
using namespace nQVTest;
using nQVFENRA100::tPrimitiveTask;
using nQVFENRA100::tSupervisorMap;
using nQVFENRA110::tSoftwareAction;
using nQVFENRA110::tSoftwareActionStream;
using tEvents = std::vector<tSoftwareActionStream::tEvent>;

class ConfiguredDriverScan : public tVirtualClockTest {
protected:
    void run(tPrimitiveTask& task, u32 code)
    {
        tStatus2 status;
        task.control(code, status);
        ASSERT_EQ(status.getCode(), 0) << "control " << code;
    }

    tRegistriesWarm ready;
    tLeakCheck leaks;
    tSupervisorMap map;
};

TEST_F(ConfiguredDriverScan, RunsFromItsSettingsToOneIsDoneEventAndGivesEverythingBack)
{
    tModelledModule module(tModuleBus::kPXI, nQVHost::tCAArchitecture::kCA2);
    tNamedDriver driver("nQVKOR100::tCA2DriverPXI");
    tStatus2 status;
    driver.requests->initialize(kModelledDriverGUID, module.deviceID(), status);
    driver.requests->configure(scanDriverConfiguration(), multiplexer(), status);
    ASSERT_EQ(status.getCode(), 0) << "configure";

    tFIFOSettings settings = scanDriverSettings(status);
    tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
    task.configure(&settings, status);
    task.reserve(map, status);
    ASSERT_EQ(status.getCode(), 0) << "reserve";

    run(task, tFIFOSupervisor::kLoad);
    run(task, tFIFOSupervisor::kStart);
    EXPECT_TRUE(module.registers.isClosed(0));
    EXPECT_FALSE(module.registers.isClosed(1));
    advance(31);
    EXPECT_TRUE(task.facade().stream().events().empty()) << "waiting for the software trigger";
    run(task, tFIFOSupervisor::kSoftwareTrigger);
    advance(31);
    advance(31);
    EXPECT_EQ(task.facade().stream().events(), (tEvents{{tSoftwareAction::tKind::kIsDoneEvent, 0}}));
    EXPECT_FALSE(module.registers.isClosed(0));
    EXPECT_TRUE(module.registers.isClosed(1));

    run(task, tFIFOSupervisor::kStop);
    run(task, tFIFOSupervisor::kEndScan);
    task.release(status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(nQVVEK100::nTest::liveThreads(), 0u);
    EXPECT_FALSE(tScanDevice::taken(switchStateRegistry(), kModelledDriverGUID));
    EXPECT_FALSE(tScanDevice::taken(fifoPrimitiveRegistry(), kModelledDriverGUID));
    EXPECT_FALSE(tScanDevice::taken(timingPrimitiveRegistry(), kModelledDriverGUID));
    tStatus2 lock;
    ASSERT_EQ(scanLock()->tryAcquire(lock), 1u) << "the scan lock is free";
    scanLock()->release();

    // The driver has its switch state back: a connect of its own goes through.
    driver.requests->connect(u"com", u"ch3", status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_TRUE(module.registers.isClosed(3));
}

}  // namespace
