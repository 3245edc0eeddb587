// The whole life of each driver family on its modelled module, from the module's load to its
// unload, under faults: every allocation failing in turn (alone, and with all later ones), and the
// module reading all ones or staying busy from each of its register accesses on. Every request
// ends in an error or in its whole work, a hardware wait ends in bounded virtual time, no registry
// entry stays taken after a failure, and after the unload nothing is held.
#include "tests/switchDriver/driverLives.h"
#include "platform/vek/timeControl.h"
#include "status/codes.h"
#include "tests/faults/hardwareFaults.h"
#include "tests/support/faultSweep.h"
#include "tests/support/leakCheck.h"
#include "tests/support/module.h"

#include <string_view>

namespace {

using namespace nQVTest;
using nQVTESK100::tStatus2;

// One row of each family: the K22 is a K21 with another name.
std::vector<const tDriverRow*> families()
{
    std::vector<const tDriverRow*> rows;
    for (const tDriverRow& row : kRows)
        if (std::string_view(row.className) != "nQVKOR100::tK22Driver") rows.push_back(&row);
    return rows;
}

struct tLifeEnd {
    std::string stopped;  // the step that failed; "" when none did
    i32 code = 0;  // of the step that failed
    u64 accesses = 0;  // of the module's registers
};

class DriverLives : public ::testing::TestWithParam<const tDriverRow*> {
protected:
    // One life on the model from the module's load to its unload. `prepare` is given the placed
    // module just before the driver is created, sets the fault, and returns what the life watches.
    template <class F> tLifeEnd live(F&& prepare)
    {
        nQVGARN210::nTest::resetRouting();
        nQVSARP_1_4::nTest::resetInterconnect();
        tLeakCheck leaks;
        EXPECT_EQ(testModule().load(), 0);
        tLifeEnd end;
        {
            tRowModule placed(*GetParam());
            tLifeChecks checks = prepare(placed);
            tStatus2 status;
            end.stopped = liveALife(*GetParam(), false, placed, status, checks);
            end.code = status.getCode();
            end.accesses = placed.registers().accesses();
        }
        EXPECT_TRUE(nothingHeld()) << "after the life";
        testModule().unload();
        return end;
    }

    tModuleUnloaded unloaded;
};

TEST_P(DriverLives, EveryFailedAllocationEndsInAnErrorOrInTheWholeWork)
{
    for (bool andAllLater : {false, true}) {
        u64 points = sweepAllocations(
            [&](const tFaultPoint& point) {
                tLifeEnd end = live([&](tRowModule&) {
                    point.arm();
                    return tLifeChecks{};
                });
                if (!end.stopped.empty() && end.stopped != "create") {
                    EXPECT_TRUE(isAllocationFailure(end.code))
                        << end.code << " from " << end.stopped << ", failing allocation " << point.n
                        << (andAllLater ? " and later" : "");
                }
            },
            andAllLater);
        RecordProperty(andAllLater ? "allocationPointsAndLater" : "allocationPoints", std::to_string(points));
        EXPECT_GT(points, 100u);
    }
}

TEST_P(DriverLives, HardwareThatFailsFromAnyAccessOnEndsEveryRequestInBoundedTime)
{
    tSweepClock coarse;
    for (const tHardwareFault& fault : kHardwareFaults) {
        u64 longestNs = 0;
        u64 accesses = sweepAccesses([&](u64 n) {
            u64 startedNs = 0;
            tLifeEnd end = live([&](tRowModule& placed) {
                placed.registers().faultsFromAccess(n, fault.faults);
                tLifeChecks checks;
                checks.moduleAnswers = [&placed, n] { return placed.registers().accesses() < n; };
                checks.beforeRequest = [&] { startedNs = nQVVEK100::nTest::virtualNowNs(); };
                checks.afterRequest = [&](const char* step) {
                    u64 tookNs = nQVVEK100::nTest::virtualNowNs() - startedNs;
                    longestNs = std::max(longestNs, tookNs);
                    EXPECT_LE(tookNs, kRequestBoundNs) << step << ", " << fault.what << " from access " << n;
                };
                return checks;
            });
            return end.accesses >= n;
        });
        RecordProperty(std::string(fault.what) + ": accesses", std::to_string(accesses));
        RecordProperty(std::string(fault.what) + ": longest request (us)", std::to_string(longestNs / 1000));
        EXPECT_GT(accesses, 0u) << fault.what;
    }
}

INSTANTIATE_TEST_SUITE_P(, DriverLives, ::testing::ValuesIn(families()), [](const auto& test) {
    std::string name = test.param->className;
    return name.substr(name.rfind(':') + 1);
});

}  // namespace
