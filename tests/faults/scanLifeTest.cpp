// A scan's whole life through a CA2 driver on its modelled PXI module, from the module's load to its
// unload, under faults: every allocation failing in turn (alone, and with all later ones), and the
// module reading all ones or staying busy from each of its register accesses on. The driver is
// configured, a two-step scan is set up, started, triggered and run to its end, stopped and ended,
// the supervisor released and the driver destroyed. A request that reports success has done its
// work on the model; a scan that started posts one event, is-done or an error; every request ends in
// bounded virtual time; afterwards the registry entries, the scan lock and the threads are free, and
// after the unload nothing is held.
#include "platform/sarp/interconnectControl.h"
#include "platform/vek/threadControl.h"
#include "supervisors/scanLock.h"
#include "supervisors/tFIFOSupervisor.h"
#include "tests/faults/hardwareFaults.h"
#include "tests/supervisors/configuredDriverScan.h"
#include "tests/supervisors/scanBench.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"
#include "tests/support/module.h"
#include "tests/switchDriver/driverLives.h"

#include <functional>
#include <string_view>

namespace {

using namespace nQVKOR100;
using namespace nQVTest;
using nQVFENRA100::tPrimitiveTask;
using nQVFENRA100::tSupervisorMap;
using nQVFENRA110::tSoftwareAction;

// What one life watches: whether the module still answers, and hooks after every request and after
// one that failed.
struct tScanWatch {
    std::function<bool()> moduleAnswers = [] { return true; };
    std::function<void(const char*, u64)> tookNs = [](const char*, u64) {};
    std::function<void(const char*, i32)> failedWith = [](const char*, i32) {};
};

// How a started scan ends: one is-done event, after a status event with its error when it failed.
bool endsOnce(const std::vector<nQVFENRA110::tSoftwareActionStream::tEvent>& events)
{
    using tKind = tSoftwareAction::tKind;
    if (events.empty() || events.size() > 2 || events.back().kind != tKind::kIsDoneEvent) return false;
    return events.size() == 1 || (events[0].kind == tKind::kStatusEvent && events[0].code < 0);
}

class ScanLife : public tVirtualClockTest {
protected:
    tModuleUnloaded unloaded;

    // One life from the module's load to its unload; `prepare` sets the fault on the module just
    // before the driver is created. Returns the accesses that the module saw.
    template <class F> u64 live(F&& prepare)
    {
        nQVGARN210::nTest::resetRouting();
        nQVSARP_1_4::nTest::resetInterconnect();
        tLeakCheck leaks;
        EXPECT_EQ(testModule().load(), 0);
        u64 accesses = 0;
        {
            tModelledModule module(tModuleBus::kPXI, nQVHost::tCAArchitecture::kCA2);
            tScanWatch watch = prepare(module.registers);
            scan(module, watch);
            accesses = module.registers.accesses();
        }
        EXPECT_TRUE(nothingHeld()) << "after the life";
        EXPECT_TRUE(nQVSARP_1_4::nTest::liveRoutes().empty()) << "no trigger line stays routed";
        testModule().unload();
        return accesses;
    }

private:
    void scan(tModelledModule& module, const tScanWatch& watch)
    {
        tStatus2 status;
        // Runs one request; true when it failed.
        auto failed = [&](const char* step, const auto& request) {
            u64 startedNs = nQVVEK100::nTest::virtualNowNs();
            request();
            watch.tookNs(step, nQVVEK100::nTest::virtualNowNs() - startedNs);
            if (status.isFatal()) watch.failedWith(step, status.getCode());
            return status.isFatal();
        };
        nQVHost::tNamedDriver driver("nQVKOR100::tCA2DriverPXI");
        if (!driver) return;
        if (failed("initialize", [&] { driver.requests->initialize(kModelledDriverGUID, module.deviceID(), status); }))
            return;
        if (failed("configure", [&] { driver.requests->configure(scanDriverConfiguration(), multiplexer(), status); }))
            return;
        tFIFOSettings settings = scanDriverSettings(status);
        if (status.isFatal()) return watch.failedWith("settings", status.getCode());
        {
            tSupervisorMap map;
            tPrimitiveTask task("nQVKOR100::tFIFOSupervisor");
            if (task.supervisor() == nullptr) return;  // not made
            [&] {
                if (failed("supervisor", [&] { task.configure(&settings, status); })) return;
                if (failed("reserve", [&] { task.reserve(map, status); })) return;
                if (failed("load", [&] { task.control(tFIFOSupervisor::kLoad, status); })) return;
                if (failed("start", [&] { task.control(tFIFOSupervisor::kStart, status); })) return;
                if (watch.moduleAnswers()) {
                    EXPECT_TRUE(module.registers.isClosed(0));
                    EXPECT_FALSE(module.registers.isClosed(1));
                }
                advance(31);
                if (failed("trigger", [&] { task.control(tFIFOSupervisor::kSoftwareTrigger, status); })) return;
                advance(31);
                advance(31);
                auto events = task.facade().stream().events();
                ASSERT_TRUE(endsOnce(events)) << ::testing::PrintToString(events);
                if (events.size() == 1 && watch.moduleAnswers()) {
                    EXPECT_FALSE(module.registers.isClosed(0));
                    EXPECT_TRUE(module.registers.isClosed(1));
                }
                if (failed("stop", [&] { task.control(tFIFOSupervisor::kStop, status); })) return;
                failed("end", [&] { task.control(tFIFOSupervisor::kEndScan, status); });
            }();
            tStatus2 released;
            task.release(released);
            letThreadsRun();
            advance(100);
            // A scan released before its end may post nothing, but never a second end.
            auto events = task.facade().stream().events();
            EXPECT_TRUE(events.empty() || endsOnce(events)) << ::testing::PrintToString(events);
            EXPECT_EQ(nQVVEK100::nTest::liveThreads(), 0u);
            EXPECT_FALSE(anyEntryTaken(kModelledDriverGUID));
            tStatus2 lock;
            EXPECT_EQ(scanLock()->tryAcquire(lock), 1u) << "the scan lock is free";
            scanLock()->release();
        }
    }
};

TEST_F(ScanLife, EveryFailedAllocationEndsInAnErrorOrInTheWholeScan)
{
    for (bool andAllLater : {false, true}) {
        u64 points = sweepAllocations(
            [&](const tFaultPoint& point) {
                live([&](nQVHost::tCARegisters&) {
                    point.arm();
                    tScanWatch watch;
                    // The settings answer -223100 when their command object cannot be made.
                    watch.failedWith = [&](const char* step, i32 code) {
                        bool commandNotMade = std::string_view(step) == "supervisor" && code == kStatusInvalidArgument;
                        EXPECT_TRUE(isAllocationFailure(code) || commandNotMade)
                            << code << " from " << step << ", failing allocation " << point.n
                            << (andAllLater ? " and later" : "");
                    };
                    return watch;
                });
            },
            andAllLater);
        RecordProperty(andAllLater ? "allocationPointsAndLater" : "allocationPoints", std::to_string(points));
        EXPECT_GT(points, 100u);
    }
}

TEST_F(ScanLife, HardwareThatFailsFromAnyAccessOnEndsEveryRequestInBoundedTime)
{
    tSweepClock coarse;
    for (const tHardwareFault& fault : kHardwareFaults) {
        u64 accesses = sweepAccesses([&](u64 n) {
            SCOPED_TRACE(std::string(fault.what) + " from access " + std::to_string(n));
            return live([&](nQVHost::tCARegisters& registers) {
                registers.faultsFromAccess(n, fault.faults);
                tScanWatch watch;
                watch.moduleAnswers = [&registers, n] { return registers.accesses() < n; };
                watch.tookNs = [&, n](const char* step, u64 ns) {
                    EXPECT_LE(ns, kRequestBoundNs) << step << ", " << fault.what << " from access " << n;
                };
                return watch;
            }) >= n;
        });
        RecordProperty(std::string(fault.what) + ": accesses", std::to_string(accesses));
        EXPECT_GT(accesses, 0u);
    }
}

}  // namespace
